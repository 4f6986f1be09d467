// What every benchmark program shares: five repetitions unless the command
// line asks otherwise, medians of those repetitions taken from the same run,
// one summary table per program (also appended, as Markdown rows, to the file
// named by QL_BENCH_SUMMARY, from which `make bench` builds its closing
// table), work files in a private temporary folder that is removed again, and
// the plain whole-file read that file baselines use.
#pragma once

#include "coretal/ProcessorCount.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coretal/PictureMemory.h"

namespace qlbench {

// Runs work on `threads` threads at once, the calling thread among them.
template <class Work>
void RunOnThreads(unsigned threads, const Work& work)
{
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

// benchmark::Initialize with five repetitions (or the program's own count)
// added when the command line names no repetition count of its own, and the
// runs of all benchmarks interleaved in random order unless the command line
// says otherwise, so that a change in the machine's load during the run
// weighs on every side alike.
inline void Initialize(int* argc, char** argv, int repetitions = 5)
{
    // Both sides run under the allocator settings of the program's process.
    KeepFreedPictureMemory();
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    bool hasRepetitions = false, hasInterleaving = false;
    for (int i = 1; i < *argc; ++i) {
        hasRepetitions = hasRepetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        hasInterleaving = hasInterleaving || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    texts.assign(argv, argv + *argc);
    if (!hasRepetitions)
        texts.emplace_back("--benchmark_repetitions=" + std::to_string(repetitions));
    if (!hasInterleaving)
        texts.emplace_back("--benchmark_enable_random_interleaving=true");
    args.clear();
    for (auto& t : texts)
        args.push_back(t.data());
    args.push_back(nullptr);
    int count = static_cast<int>(texts.size());
    benchmark::Initialize(&count, args.data());
    benchmark::ReportUnrecognizedArguments(count, args.data());
}

// ---- Equal threads on both sides ----
// A program that compares all-thread work runs itself once per thread count:
// FILTRIX_THREADS (which the library's workers follow) names the count of
// this run, and the baseline uses as many threads.

// The thread count of this run; 0 when this is the first start, which runs
// the others.
inline int ThreadCountOfThisRun()
{
    const char* setting = std::getenv("FILTRIX_THREADS");
    return setting && std::atoi(setting) > 0 ? std::atoi(setting) : 0;
}

// The thread counts a program runs itself with: one, then all the
// processor's threads (at most eight).
inline std::vector<int> ThreadCountsToRun()
{
    const int all = static_cast<int>(std::max(1u, std::min(8u, UsableProcessorCount())));
    std::vector<int> counts{1};
    if (all > 1)
        counts.push_back(all);
    return counts;
}

// Runs this program again with FILTRIX_THREADS set to each of
// ThreadCountsToRun, waiting for each; the exit code.
inline int RunOnceForEachThreadCount(char** argv)
{
    bool ok = true;
    for (int threads : ThreadCountsToRun()) {
        const std::string setting = std::to_string(threads);
        setenv("FILTRIX_THREADS", setting.c_str(), 1);
        pid_t child = 0;
        const int started = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ);
        unsetenv("FILTRIX_THREADS");
        int status = 0;
        ok = started == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok ? 0 : 1;
}

// Keeps this process, and every thread it starts from now on, on `threads`
// of the processors it may run on (all of them when it may run on fewer):
// a side that runs more threads than the count, such as a window's GUI
// thread beside its workers, then gets no more processor time than a
// baseline that runs exactly that many. Call before any thread is started.
// The processors kept, or 0 when the mask could not be read or set.
inline int KeepToProcessors(int threads)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (threads < 1 || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && count < threads; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            ++count;
        }
    return count > 0 && sched_setaffinity(0, sizeof kept, &kept) == 0 ? count : 0;
}

// A pool of threads kept for the whole run (as the library keeps its
// workers), so that a baseline spread over threads does not pay for
// starting them on every call.
class ThreadPool {
public:
    explicit ThreadPool(int threads)
    {
        for (int t = 1; t < threads; ++t)
            workers_.emplace_back([this, t] { Serve(t); });
    }
    ~ThreadPool()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& w : workers_)
            w.join();
    }
    int Size() const { return static_cast<int>(workers_.size()) + 1; }
    // Runs job(part) for part 0 .. Size() - 1 at once, part 0 on the caller.
    void Run(const std::function<void(int)>& job)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            job_ = &job;
            pending_ = static_cast<int>(workers_.size());
            ++round_;
        }
        wake_.notify_all();
        job(0);
        std::unique_lock<std::mutex> guard(lock_);
        done_.wait(guard, [this] { return pending_ == 0; });
    }

private:
    void Serve(int part)
    {
        unsigned long seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [&] { return stop_ || round_ != seen; });
                if (stop_)
                    return;
                seen = round_;
                job = job_;
            }
            (*job)(part);
            {
                std::lock_guard<std::mutex> guard(lock_);
                --pending_;
            }
            done_.notify_one();
        }
    }
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int pending_ = 0;
    unsigned long round_ = 0;
    bool stop_ = false;
};

// memcpy spread over the given number of threads in equal parts (a pool
// kept per thread count).
inline void CopyOnThreads(void* to, const void* from, std::size_t bytes, int threads)
{
    if (threads <= 1) {
        std::memcpy(to, from, bytes);
        return;
    }
    static std::map<int, std::unique_ptr<ThreadPool>> pools;
    std::unique_ptr<ThreadPool>& pool = pools[threads];
    if (!pool)
        pool = std::make_unique<ThreadPool>(threads);
    const std::size_t part = (bytes + threads - 1) / threads;
    pool->Run([&](int t) {
        const std::size_t begin = std::min(bytes, part * t), end = std::min(bytes, begin + part);
        std::memcpy(static_cast<char*>(to) + begin, static_cast<const char*>(from) + begin, end - begin);
    });
}

// The console report as usual, and for every benchmark the median of its
// repetitions in seconds: the "median" aggregate where the library computed
// one (also with --benchmark_report_aggregates_only), else the median of the
// single runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_.push_back(Key(run));
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    medians_[Key(run)] = seconds;
            } else {
                singles_[Key(run)].push_back(seconds);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median real time in seconds of the benchmark "Function" or
    // "Function/args" (the name without /real_time and the like); negative
    // when it did not run or failed.
    double Median(const std::string& name) const
    {
        if (std::find(failed_.begin(), failed_.end(), name) != failed_.end())
            return -1;
        if (const auto it = medians_.find(name); it != medians_.end())
            return it->second;
        const auto it = singles_.find(name);
        if (it == singles_.end() || it->second.empty())
            return -1;
        return MedianOf(it->second);
    }

    static double MedianOf(std::vector<double> values)
    {
        if (values.empty())
            return -1;
        std::sort(values.begin(), values.end());
        const size_t half = values.size() / 2;
        return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
    }

private:
    static std::string Key(const Run& run)
    {
        return run.run_name.args.empty() ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> singles_;
    std::vector<std::string> failed_;
};

// One line of the summary: project median against baseline median, both in
// seconds. A target of 0 means the line is shown for information only.
struct Row {
    std::string benchmark;
    double project = -1;
    double baseline = -1;
    double target = 0;
};

inline std::string Milliseconds(double seconds)
{
    if (seconds < 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds * 1e3);
    return text;
}

// Prints the program's table and appends its rows to $QL_BENCH_SUMMARY;
// rows of which neither side ran (a --benchmark_filter) are left out.
// Returns the number of targets missed.
inline int Summarize(const std::vector<Row>& rows)
{
    int missed = 0;
    std::vector<std::string> lines;
    for (const Row& row : rows) {
        if (row.project < 0 && row.baseline < 0)
            continue;  // not run (filtered out)
        const bool measured = row.project >= 0 && row.baseline > 0;
        const double ratio = measured ? row.project / row.baseline : -1;
        char ratioText[32] = "n/a", targetText[32] = "-";
        if (measured)
            std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
        if (row.target > 0)
            std::snprintf(targetText, sizeof targetText, "%.2f", row.target);
        std::string met = "-";
        if (row.target > 0) {
            met = measured && ratio <= row.target ? "yes" : "NO";
            missed += met == "NO";
        }
        lines.push_back("| " + row.benchmark + " | " + Milliseconds(row.project) + " | " + Milliseconds(row.baseline) +
                        " | " + ratioText + " | " + targetText + " | " + met + " |");
    }
    std::printf("\n| benchmark | project median ms | baseline median ms | ratio | target | met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const auto& line : lines)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (const char* path = std::getenv("QL_BENCH_SUMMARY"); path && *path)
        if (std::FILE* file = std::fopen(path, "a")) {
            for (const auto& line : lines)
                std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    return missed;
}

// Runs this program (at `program`) again with `argument` and the command
// line's benchmark options, in a fresh process: what it prints goes on to
// this program's output, but for the line that carries `mark`, whose words
// after the mark are given back (empty when no such line came).
inline std::string RunAgainForMarkedLine(const std::string& program, const std::string& argument, int argc,
                                         char** argv, const char* mark)
{
    std::string command = "'" + program + "' " + argument;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0 && std::strchr(argv[i], '\'') == nullptr)
            command += std::string(" '") + argv[i] + "'";
    std::string words;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return words;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        // The console report may leave its colour's reset before the mark.
        if (const char* at = std::strstr(line, mark))
            words = at + std::strlen(mark);
        else
            std::fputs(line, stdout);
    }
    ::pclose(pipe);
    std::fflush(stdout);
    return words;
}

// Takes the first argument after the program's name that begins with
// `prefix` out of the command line (argv stays ended by a null); true with
// the rest of that argument in `value`, false (and argv as it was) when
// there is none.
inline bool TakeArgument(int& argc, char** argv, const char* prefix, std::string& value)
{
    const std::size_t length = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, length) != 0)
            continue;
        value = argv[i] + length;
        for (int k = i; k < argc; ++k)
            argv[k] = argv[k + 1];
        --argc;
        return true;
    }
    return false;
}

// One process's medians of the two sides of a row (negative: not had).
struct ProcessMedians {
    double project = -1;
    double baseline = -1;
};

// A row from the medians that several fresh processes took: the figures of
// the process whose ratio is the median, with the range of the ratios
// added to the words. The medians of one process sit where that process's
// state (where its threads run, how its heaps lie) puts them, so that one
// process's ratio moves by more than its samples do. A row without a
// baseline (none of the processes has one) gives the median of the
// processes' times. No figures when a process gave none.
inline Row MedianProcessRow(const std::string& words, const std::vector<ProcessMedians>& processes, double target)
{
    if (!processes.empty() && std::all_of(processes.begin(), processes.end(),
                                          [](const ProcessMedians& p) { return p.baseline < 0; })) {
        std::vector<double> times;
        for (const ProcessMedians& p : processes)
            times.push_back(p.project);
        std::sort(times.begin(), times.end());
        char median[64];
        std::snprintf(median, sizeof median, " (median of %zu processes)", times.size());
        return Row{words + median, times.front() < 0 ? -1 : times[times.size() / 2], -1, target};
    }
    std::vector<std::pair<double, std::size_t>> ratios;
    for (std::size_t p = 0; p < processes.size(); ++p) {
        if (processes[p].project < 0 || processes[p].baseline <= 0)
            return Row{words, -1, -1, target};
        ratios.push_back({processes[p].project / processes[p].baseline, p});
    }
    if (ratios.empty())
        return Row{words, -1, -1, target};
    std::sort(ratios.begin(), ratios.end());
    const ProcessMedians& median = processes[ratios[ratios.size() / 2].second];
    char range[96];
    std::snprintf(range, sizeof range, " (median of %zu processes, %.2f-%.2f)", ratios.size(), ratios.front().first,
                  ratios.back().first);
    return Row{words + range, median.project, median.baseline, target};
}

// The whole main of a program whose summary rows are made from its medians
// alone: Initialize, every benchmark run, the rows summarized. A missed
// target is a row of the table, not a failure of the program: 0.
inline int RunAndSummarize(int* argc, char** argv,
                           const std::function<std::vector<Row>(const MedianReporter&)>& rowsOf)
{
    Initialize(argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Summarize(rowsOf(reporter));
    benchmark::Shutdown();
    return 0;
}

// A private folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Valid() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole file in one buffer, read with one read() call (repeated only when
// the kernel returns less). Empty on failure.
// A file's bytes in a fresh buffer on a 64-byte boundary, as the program's
// frames are: the kernel copies into a cache-line-aligned buffer faster, so
// a baseline reading into one is the fastest honest form of the job.
struct AlignedBytesDelete {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{64}); }
};
struct FileBytes {
    std::unique_ptr<char[], AlignedBytesDelete> data;
    size_t size = 0;
};

inline FileBytes ReadWholeFile(const std::string& path)
{
    FileBytes out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        out.data.reset(static_cast<char*>(::operator new[](size, std::align_val_t{64})));
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, out.data.get() + got, size - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        out.size = got;
    }
    ::close(fd);
    return out;
}

// The plainest way to read every file of a folder, the floor of any start
// on it: the names listed once with readdir, whose entries tell their type
// (only regular files are read; an entry of unknown type is asked with one
// fstatat), then on `threads` threads each file opened by its name in the
// open folder (openat: the folder's path is not walked again) and read
// whole into a buffer each thread keeps, one read a file that fits it.
// `take(bytes, size)` (when given) gets each file's bytes on the thread that
// read them, while they are in that thread's buffer; a file larger than the
// buffer is read in the buffer's size and given only its last part.
struct FolderRead {
    std::size_t files = 0;
    std::size_t bytes = 0;
};

template <class TTake>
FolderRead ReadFolderFilesFloor(const std::string& folder, unsigned threads, TTake&& take)
{
    FolderRead result;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return result;
    const int fd = ::dirfd(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace_back(entry->d_name);
    }
    std::atomic<std::size_t> next{0}, bytes{0};
    RunOnThreads(std::max(threads, 1u), [&] {
        constexpr std::size_t kRoom = 1 << 20;
        std::unique_ptr<char[], AlignedBytesDelete> room(static_cast<char*>(::operator new[](kRoom, std::align_val_t{64})));
        std::size_t mine = 0;
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < names.size();) {
            const int file = ::openat(fd, names[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (file < 0)
                continue;
            std::size_t last = 0;
            for (ssize_t got; (got = ::read(file, room.get(), kRoom)) > 0;) {
                mine += static_cast<std::size_t>(got);
                last = static_cast<std::size_t>(got);
                if (last < kRoom)
                    break;  // a regular file reads short only at its end
            }
            ::close(file);
            take(static_cast<const char*>(room.get()), last);
        }
        bytes += mine;
    });
    ::closedir(dir);
    result.files = names.size();
    result.bytes = bytes.load();
    return result;
}

inline FolderRead ReadFolderFloor(const std::string& folder, unsigned threads)
{
    return ReadFolderFilesFloor(folder, threads, [](const char*, std::size_t) {});
}

}  // namespace qlbench
