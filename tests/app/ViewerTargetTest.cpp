// What `make run` builds: the build's `viewer` target holds the program and
// the device-sized sample folder it opens, and none of the test programs
// (read from the build's own Ninja graph, the commands a cold build of the
// target would run).

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#ifndef QL_BUILD_DIR
#error "QL_BUILD_DIR names the build folder"
#endif

namespace {

std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST(ViewerTarget, BuildsTheProgramAndItsSampleFolderButNoTestProgram)
{
    if (std::string(QL_BUILD_GENERATOR).find("Ninja") == std::string::npos)
        GTEST_SKIP() << "the build graph is read from Ninja's; this build uses " << QL_BUILD_GENERATOR;
    const std::string commands =
        CommandOutput("'" QL_MAKE_PROGRAM "' -C '" + std::string(QL_BUILD_DIR) + "' -t commands viewer 2>/dev/null");
    ASSERT_FALSE(commands.empty()) << "no commands for the viewer target";
    EXPECT_NE(commands.find("-o app/QuentarLite"), std::string::npos) << "the viewer target does not link the program";
    EXPECT_NE(commands.find("Translations.mld"), std::string::npos) << "the dictionary beside the program is not written";
#ifdef QL_WITH_REALISTIC_SAMPLES
    EXPECT_NE(commands.find("--realistic"), std::string::npos) << "the device-sized sample folder is not written";
#endif
    std::istringstream lines(commands);
    std::string line;
    const std::regex testProgram(R"(-o \S*_tests(\s|$))");
    while (std::getline(lines, line)) {
        std::smatch found;
        EXPECT_FALSE(std::regex_search(line, found, testProgram)) << "the viewer target builds " << found.str();
    }
}
