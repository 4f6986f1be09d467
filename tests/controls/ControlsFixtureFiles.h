#pragma once
// The text of a file in the controls folder of the test fixtures.

#include <fstream>
#include <sstream>
#include <string>

namespace controlstest {

inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(QL_FIXTURES_DIR) + "/controls/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace controlstest
