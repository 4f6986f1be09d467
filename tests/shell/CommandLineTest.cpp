/*
 * Runs a table of argument lists through ParseCommandLine and compares the folder, mask, recursive
 * flag, list of rejected arguments and return value, which is true exactly when nothing was
 * rejected.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, Table)
{
    struct Row {
        std::vector<std::string> parameters;
        std::string folder;
        std::string mask;
        bool recursive;
        std::vector<std::string> unknown;
    };
    const Row rows[] = {
        {{}, "/prog/", "*.*", false, {}},
        {{"-p/data/x", "-m*.d32", "-r"}, "/data/x", "*.d32", true, {}},
        {{"-P/data/x"}, "/prog/", "*.*", false, {"-P/data/x"}},
        {{"-rx", "-p/a"}, "/a", "*.*", false, {"-rx"}},
        {{"-p dir"}, " dir", "*.*", false, {}},
        {{"-p", "dir"}, "", "*.*", false, {"dir"}},
        {{"-p/a", "-p/b", "-x", "-r"}, "/b", "*.*", true, {"-x"}},
    };
    for (const Row& row : rows) {
        TRQCommandLine line;
        // Set before parsing, so rows without -p show the preset folder surviving, while a bare -p
        // overwrites it with an empty string.
        line.ImageFolder = "/prog/";
        bool ok = ParseCommandLine(row.parameters, line);
        EXPECT_EQ(line.ImageFolder, row.folder);
        EXPECT_EQ(line.FileMask, row.mask);
        EXPECT_EQ(line.Recursive, row.recursive);
        EXPECT_EQ(line.Unknown, row.unknown);
        EXPECT_EQ(ok, row.unknown.empty());
    }
}
