/*
 * Looks up command line programs in PATH and runs them with their output captured. A run first
 * checks that the program can be found, then sends its output through a file in a temporary folder
 * that goes when the call returns.
 */
#include "DcmDirTestFiles.h"

#include <fcntl.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace dcmdirtest {

bool HasTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin; empty entries are skipped below.
    std::istringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool RunTool(const std::vector<std::string>& argv, std::string& output, int& exitCode)
{
    if (argv.empty() || !HasTool(argv[0]))
        return false;
    TTempFolder folder;
    const std::string outFile = folder / "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open of descriptor 1: stderr copies whatever 1 refers to at that moment, so
    // both streams land in the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and gives -1, though the call still returns
    // true.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return true;
}

}  // namespace dcmdirtest
