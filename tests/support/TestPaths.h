#pragma once
// The folders the tests reach (fixtures, sample folders, stand-in programs,
// the build graph) given relative to the source or the build folder and made
// whole at run time. The build force-includes this header into the test
// programs (cmake/QL.cmake, ql_test_paths), whose definitions then read
// QL_FIXTURES_DIR=ql::testpaths::InSource("tests/fixtures"): no compile unit
// carries the clone's own path, so a clone at another place builds its tests
// from the compiler cache the first one filled.
//
// The build folder is the nearest folder above the running program that holds
// CMakeCache.txt (every test program and stand-in lies inside it); the source
// folder is the one that cache names. QL_BUILD_ROOT and QL_SOURCE_ROOT in the
// environment take precedence, for a program copied out of the build.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace ql::testpaths {

[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "test paths: %s\n", what.c_str());
    std::abort();
}

inline const std::string& BuildRoot()
{
    static const std::string root = [] {
        if (const char* env = std::getenv("QL_BUILD_ROOT"); env && *env)
            return std::string(env);
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            Fail("cannot read /proc/self/exe");
        std::string dir(exe, static_cast<size_t>(n));
        for (auto slash = dir.rfind('/'); slash != std::string::npos && slash > 0; slash = dir.rfind('/')) {
            dir.erase(slash);
            if (access((dir + "/CMakeCache.txt").c_str(), F_OK) == 0)
                return dir;
        }
        Fail("no CMakeCache.txt above " + std::string(exe, static_cast<size_t>(n)) +
             " (set QL_BUILD_ROOT to the build folder)");
    }();
    return root;
}

inline const std::string& SourceRoot()
{
    static const std::string root = [] {
        if (const char* env = std::getenv("QL_SOURCE_ROOT"); env && *env)
            return std::string(env);
        std::ifstream cache(BuildRoot() + "/CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);)
            if (line.compare(0, key.size(), key) == 0)
                return line.substr(key.size());
        Fail("CMakeCache.txt in " + BuildRoot() + " names no source folder (set QL_SOURCE_ROOT)");
    }();
    return root;
}

// The whole path of REL under ROOT, kept for the program's lifetime so that
// callers may hold the pointer as they held the string literal it replaces.
inline const char* Whole(const std::string& root, const char* rel)
{
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    const std::string key = root + '\n' + rel;
    std::lock_guard<std::mutex> hold(lock);
    auto [at, added] = paths.try_emplace(key);
    if (added)
        at->second = *rel ? root + '/' + rel : root;
    return at->second.c_str();
}

inline const char* InSource(const char* rel) { return Whole(SourceRoot(), rel); }
inline const char* InBuild(const char* rel) { return Whole(BuildRoot(), rel); }

} // namespace ql::testpaths
