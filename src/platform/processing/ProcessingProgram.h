#pragma once
// A processing step's program in place of a compiled processing library:
// "loading" checks that the file is a regular executable owned by root or
// the user and writable by neither group nor others, and reads the names it
// exports (what "program --exports" prints, one a line, within 5 s). Each
// entry point runs as "program <entry> <args...>" through posix_spawn with
// an argument vector (no shell), in the program's folder (the calling
// process never changes its own folder). Exit 0 is true, exit 1 false,
// anything else abnormal.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProcessingRunOutcome {
    enum Kind { True, False, Abnormal, NotStarted };
    Kind kind = NotStarted;
    int exitCode = -1;
    int signal = 0;
    // Ended by us: a stop was requested and the grace period ran out, or
    // the time limit of the run was reached.
    bool terminated = false;
};

struct ProcessingRunLimits {
    // After a stop request the child may end by itself within this time;
    // then SIGTERM, and SIGKILL killDelay later.
    std::chrono::milliseconds grace{10000};
    std::chrono::milliseconds killDelay{2000};
    // 0: no limit of its own (a stop request still ends the run).
    std::chrono::milliseconds timeLimit{0};
};

class ProcessingProgram {
public:
    // Empty when the file may be run, else what is wrong with it.
    static std::string CheckExecutable(const std::string& path);
    // Checks the file and reads its exports; false (and the problem) when
    // either fails. A loaded program stays loaded until Unload.
    bool Load(const std::string& path, std::string& problem);
    void Unload();
    bool IsLoaded() const { return loaded; }
    const std::string& Path() const { return path; }
    const std::vector<std::string>& Exports() const { return exports; }
    // Exact, case-sensitive match.
    bool HasExport(const std::string& name) const;

    // Runs the entry point; every line the child prints (standard output
    // and error) goes to output, on the calling thread. stop may be set
    // from another thread.
    ProcessingRunOutcome Run(const std::string& entry, const std::vector<std::string>& args,
                             const std::function<void(const std::string&)>& output,
                             const std::atomic<bool>* stop = nullptr,
                             const ProcessingRunLimits& limits = ProcessingRunLimits()) const;

    // The same for any program and argument vector (argv[0] is the path).
    static ProcessingRunOutcome RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                                           const std::string& folder,
                                           const std::function<void(const std::string&)>& output,
                                           const std::atomic<bool>* stop, const ProcessingRunLimits& limits);

    static constexpr std::chrono::milliseconds kExportsTimeLimit{5000};

private:
    std::string path;
    std::vector<std::string> exports;
    bool loaded = false;
};

}  // namespace platform
