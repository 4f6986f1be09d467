// The library exports exactly the names listed in filtrix/exports.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Compares two sets of names, the dynamic symbols that nm finds in the built library and the
// entries of the list file, in both directions, so that a missing export and an unlisted one each
// fail with the name.
std::set<std::string> ExportedNames()
{
    std::set<std::string> names;
    const std::string command = std::string("nm -D --defined-only '") + FILTRIX_SO_PATH + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
    {
        std::istringstream fields(line);
        std::string address, type, name;
        // A line counts only if it has address, type and name; others are skipped.
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

std::set<std::string> ListedNames()
{
    std::set<std::string> names;
    std::ifstream file(FILTRIX_EXPORTS_LIST);
    std::string line;
    while (std::getline(file, line))
    {
        const auto begin = line.find_first_not_of(" \t\r");
        // Blank lines and lines whose first visible character is # are no entries.
        if (begin == std::string::npos || line[begin] == '#')
            continue;
        const auto end = line.find_last_not_of(" \t\r");
        names.insert(line.substr(begin, end - begin + 1));
    }
    return names;
}

TEST(FiltrixExports, LibraryExportsExactlyTheListedNames)
{
    const auto listed = ListedNames();
    // Two empty sets would match, so an unreadable list or a failed nm has to stop the test here.
    ASSERT_FALSE(listed.empty());
    const auto exported = ExportedNames();
    ASSERT_FALSE(exported.empty()) << "nm found no symbols in " << FILTRIX_SO_PATH;
    for (const auto& name : listed)
        EXPECT_TRUE(exported.count(name)) << "not exported: " << name;
    for (const auto& name : exported)
        EXPECT_TRUE(listed.count(name)) << "exported but not listed: " << name;
}

}  // namespace
