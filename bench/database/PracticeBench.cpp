// The start at a practice's scale: the folder database's start on 10,000,
// 50,000 and 200,000 exported images (patients of five single-image series
// each, as a practice's exports are), from the start to the finished tree,
// beside a baseline that lists the folder and reads every file whole
// (qlbench::ReadFolderFloor: the names with readdir, each file opened by its
// name in the open folder and read into a buffer its thread keeps) on the
// same threads: the scan's readers (the processor count, at most four), the
// files handed out one by one. Target: the start within 2x of the reads on
// every size, so that the cost stays linear in the images. For information,
// the start beside the floor of any start that reads this XML: the same
// listing and reads, and expat run over every file's XML with empty handlers
// while it is in the reading thread's buffer; and the same with the
// program's own scanner of the plain XML it writes in place of expat.
//
// The times of each size are taken in five fresh processes (this program run
// again with --practice-times=N), each giving the medians of eleven samples
// of every side, interleaved. A row gives the figures of the process whose
// ratio is the median of the five, and their range. The medians of one
// process sit where that process's state (where its threads run, how its
// heaps lie) puts them: for the same build, the ratio on 10,000 images came
// out anywhere within 1.74-2.20 from one process to the next, when eleven
// samples within a process lay within a few per cent.
//
// And the resident memory that the start leaves per image: a fresh process
// (this program run again with --practice-memory=N) takes its resident set
// after a start on an empty folder, then starts on the folder of N images and
// takes it again once the tree is there and the scan's thread has ended (it
// frees what it read after handing the tree over); the difference over N,
// the median of five such processes, is the row (target: at most 2.5 KB an
// image). What the readers held before it was placed stays resident in
// their heaps (the program keeps freed memory for its next pictures), so a
// busy machine, which lets the readers run further ahead, moves the figure
// of a small folder by a few tenths of a kilobyte.
//
// The folders are made once (about 4 KB a file: 789 MB for 200,000 images)
// under $QL_PRACTICE_FOLDERS, by default a folder "practice-folders" beside
// this program, and kept for the next run; a folder is made anew when its
// mark of completion is missing. QL_PRACTICE_SIZES (e.g. "10000,50000")
// picks the sizes. With QL_PRACTICE_DIAG set, the memory run also prints the
// allocator's bytes in use and free, and the resident set once the free
// pages have been given back, and leaves without freeing the tree (for a
// heap profiler's list of what is still held).

#include "coretal/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../support/BenchReport.h"
#include "ExportedImageXml.h"
#include "PracticeFolders.h"

#include "coretal/PictureMemory.h"
#include "coretal/XmlQuickScan.h"
#include "database/RQLiteDatabase.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace {

using qlpractice::kSeriesPerPatient;

std::string g_programPath;

std::vector<int> Sizes()
{
    std::vector<int> sizes;
    const char* text = std::getenv("QL_PRACTICE_SIZES");
    std::stringstream list(text && *text ? text : "10000,50000,200000");
    for (std::string item; std::getline(list, item, ',');)
        if (const int n = std::atoi(item.c_str()); n >= kSeriesPerPatient)
            sizes.push_back(n);
    return sizes;
}

// The processor time of the whole process so far (every thread), in
// microseconds: on a shared machine the steadier measure of the work a row
// does per file.
double ProcessCpuMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

std::string FolderOf(int images) { return qlpractice::FolderOf(g_programPath, images); }

bool MakeFolder(int images) { return qlpractice::MakeFolder(g_programPath, images); }

unsigned ScanReaders() { return std::clamp(UsableProcessorCount(), 1u, 4u); }

// The baseline: every file of the folder read whole the plainest way
// (qlbench::ReadFolderFloor) on the scan's reader count of threads.
void BM_ReadEveryFile(benchmark::State& state)
{
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    const unsigned threads = ScanReaders();
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuMicroseconds();
        const qlbench::FolderRead read = qlbench::ReadFolderFloor(folder, threads);
        state.counters["cpu_us/file"] = (ProcessCpuMicroseconds() - cpuBefore) / static_cast<double>(std::max<std::size_t>(read.files, 1));
        state.counters["files"] = static_cast<double>(read.files);
        state.counters["MB"] = static_cast<double>(read.bytes) / 1e6;
    }
}

using qlbench::ExportedImageXml;

void XMLCALL IgnoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL IgnoreEnd(void*, const XML_Char*) {}
void XMLCALL IgnoreText(void*, const XML_Char*, int) {}

// The floor of any start that reads this XML: the baseline's listing and
// reads on the same threads, and expat run over each file's XML with empty
// handlers while it is in the reading thread's buffer (one parser a thread,
// reset between files, a hash salt of its own so that expat asks the system
// for none, as the program's reader does).
void BM_ReadAndParseEveryFile(benchmark::State& state)
{
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    const unsigned threads = ScanReaders();
    for (auto _ : state) {
        std::atomic<std::size_t> parsed{0};
        const qlbench::FolderRead read = qlbench::ReadFolderFilesFloor(folder, threads, [&](const char* data, std::size_t size) {
            struct TParser {
                XML_Parser Parser = XML_ParserCreate(nullptr);
                unsigned long Salt = 0x9e3779b9ul;
                ~TParser() { XML_ParserFree(Parser); }
            };
            thread_local TParser mine;
            const std::string_view xml = ExportedImageXml(data, size);
            XML_ParserReset(mine.Parser, nullptr);
            XML_SetHashSalt(mine.Parser, mine.Salt += 0x9e3779b9ul);
            XML_SetElementHandler(mine.Parser, IgnoreStart, IgnoreEnd);
            XML_SetCharacterDataHandler(mine.Parser, IgnoreText);
            if (XML_Parse(mine.Parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK)
                parsed.fetch_add(1, std::memory_order_relaxed);
        });
        state.counters["files"] = static_cast<double>(read.files);
        state.counters["parsed"] = static_cast<double>(parsed.load());
    }
}

// The same floor with the program's scanner of the plain XML it writes
// (which the start uses for these files) in place of expat: every file's XML
// scanned into its element and text events, one event list a thread.
void BM_ReadAndScanEveryFile(benchmark::State& state)
{
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    const unsigned threads = ScanReaders();
    for (auto _ : state) {
        std::atomic<std::size_t> scanned{0};
        const qlbench::FolderRead read = qlbench::ReadFolderFilesFloor(folder, threads, [&](const char* data, std::size_t size) {
            thread_local CXmlQuickEvents events;
            if (ScanQuickXml(ExportedImageXml(data, size), events))
                scanned.fetch_add(1, std::memory_order_relaxed);
        });
        state.counters["files"] = static_cast<double>(read.files);
        state.counters["scanned"] = static_cast<double>(scanned.load());
    }
}

// The program's start on the folder, up to the finished tree; the tree is
// freed outside the timing. Its processor time per image (every thread, up
// to the finished tree) is given beside it.
void BM_Start(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    const std::string folder = FolderOf(images);
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuMicroseconds();
        auto database = std::make_unique<TRQLiteDatabase>();
        database->SetDatabaseFolder(folder);
        database->StartInit();
        GetMainThreadInvoker().WaitServing([&] { return database->IsInitialized(); });
        state.counters["cpu_us/file"] = (ProcessCpuMicroseconds() - cpuBefore) / images;
        state.PauseTiming();
        state.counters["patients"] = database->GetPatientCount();
        database.reset();
        state.ResumeTiming();
    }
}

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// In a fresh process: the resident bytes that a start on the folder of
// `images` leaves, beyond those of a start on an empty folder. Prints them.
int MeasureMemory(int images)
{
    KeepFreedPictureMemory();
    GetMainThreadInvoker();
    const qlbench::TempFolder empty;
    auto startOn = [](const std::string& folder) {
        auto database = std::make_unique<TRQLiteDatabase>();
        database->SetDatabaseFolder(folder);
        database->StartInit();
        GetMainThreadInvoker().WaitServing([&] { return database->IsInitialized(); });
        // The scan frees what it read after handing the tree over: the
        // resident set is taken once its thread has ended, as the program
        // goes on after its start.
        database->WaitForInitThread();
        return database;
    };
    std::unique_ptr<TRQLiteDatabase> none = startOn(empty.Path());
    const std::size_t before = ResidentBytes();
    std::unique_ptr<TRQLiteDatabase> database = startOn(FolderOf(images));
    const std::size_t after = ResidentBytes();
    std::printf("%d %zu %zu %d\n", images, before, after, database->GetPatientCount());
    if (std::getenv("QL_PRACTICE_DIAG")) {
        const struct mallinfo2 info = mallinfo2();
        std::fprintf(stderr, "in use %zu free %zu\n", info.uordblks, info.fordblks);
        const auto t0 = std::chrono::steady_clock::now();
        malloc_trim(0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "after trim rss %zu (%.1f ms)\n", ResidentBytes(), ms);
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}

// Runs this program again to measure the memory of a start on `images`;
// the bytes per image, or a negative value when it failed.
double MemoryPerImage(int images, std::size_t& before, std::size_t& after)
{
    const std::string command = "'" + g_programPath + "' --practice-memory=" + std::to_string(images);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    int n = 0, patients = 0;
    const int fields = std::fscanf(pipe, "%d %zu %zu %d", &n, &before, &after, &patients);
    ::pclose(pipe);
    if (fields != 4 || n != images || after < before)
        return -1;
    return static_cast<double>(after - before) / images;
}

// The benchmarks of one size; the medians of their samples, in seconds.
struct TSizeTimes {
    double Start = -1, Read = -1, Parse = -1, Scan = -1;
};

void RegisterSize(int n)
{
    benchmark::RegisterBenchmark("ReadEveryFile", BM_ReadEveryFile)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ReadAndParseEveryFile", BM_ReadAndParseEveryFile)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ReadAndScanEveryFile", BM_ReadAndScanEveryFile)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Start", BM_Start)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

constexpr const char* kTimesMark = "@practice-times";

// In a fresh process: the benchmarks of one size, eleven samples a side
// interleaved (a start on 10,000 images and its baseline take some 40-100 ms
// each, and one busier moment moves a median of five); their medians on a
// line of their own after the runs' report.
int MeasureTimes(int n, int argc, char** argv)
{
    GetMainThreadInvoker();
    RegisterSize(n);
    qlbench::Initialize(&argc, argv, 11);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string arg = "/" + std::to_string(n);
    std::printf("%s %d %.9f %.9f %.9f %.9f\n", kTimesMark, n, reporter.Median("Start" + arg),
                reporter.Median("ReadEveryFile" + arg), reporter.Median("ReadAndParseEveryFile" + arg),
                reporter.Median("ReadAndScanEveryFile" + arg));
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

// Runs this program again for the times of one size, passing on the command
// line's benchmark options; its report goes on to this program's output.
TSizeTimes TimesOfSize(int n, int argc, char** argv)
{
    const std::string words =
        qlbench::RunAgainForMarkedLine(g_programPath, "--practice-times=" + std::to_string(n), argc, argv, kTimesMark);
    TSizeTimes times;
    int size = 0;
    TSizeTimes read;
    if (std::sscanf(words.c_str(), "%d %lf %lf %lf %lf", &size, &read.Start, &read.Read, &read.Parse, &read.Scan) ==
            5 &&
        size == n)
        times = read;
    return times;
}

std::string Count(int n)
{
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    g_programPath = std::filesystem::canonical("/proc/self/exe").string();
    std::string value;
    if (qlbench::TakeArgument(argc, argv, "--practice-memory=", value))
        return MeasureMemory(std::atoi(value.c_str()));
    if (qlbench::TakeArgument(argc, argv, "--practice-times=", value))
        return MeasureTimes(std::atoi(value.c_str()), argc, argv);
    const std::vector<int> sizes = Sizes();
    for (int n : sizes)
        if (!MakeFolder(n)) {
            std::fprintf(stderr, "practice_bench: cannot make the folder of %d images\n", n);
            return 1;
        }
    constexpr int kTimeProcesses = 5;
    const unsigned readers = ScanReaders();
    const std::string many = std::to_string(readers) + " reader" + (readers > 1 ? "s" : "");
    std::vector<std::vector<TSizeTimes>> timesOf;
    for (int n : sizes) {
        std::vector<TSizeTimes> processes;
        for (int p = 0; p < kTimeProcesses; ++p)
            processes.push_back(TimesOfSize(n, argc, argv));
        timesOf.push_back(std::move(processes));
    }
    // A row of the start against one baseline: the process of the median
    // ratio, the range of the five beside it.
    auto row = [&](const std::string& words, const std::vector<TSizeTimes>& processes, double TSizeTimes::*baseline,
                   double target) {
        std::vector<qlbench::ProcessMedians> medians;
        for (const TSizeTimes& t : processes)
            medians.push_back({t.Start, t.*baseline});
        return qlbench::MedianProcessRow(words, medians, target);
    };
    std::vector<qlbench::Row> rows;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        rows.push_back(row("start on " + Count(sizes[i]) + " exported images vs reading every file, " + many + " each",
                           timesOf[i], &TSizeTimes::Read, 2.0));
    // For information: the start beside the floor of any start that reads
    // this XML.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        rows.push_back(row("start on " + Count(sizes[i]) +
                               " exported images vs reading every file and running expat over its XML with empty "
                               "handlers, " + many + " each",
                           timesOf[i], &TSizeTimes::Parse, 0));
    for (std::size_t i = 0; i < sizes.size(); ++i)
        rows.push_back(row("start on " + Count(sizes[i]) +
                               " exported images vs reading every file and scanning its XML with the program's scanner "
                               "of plain XML (information), " + many + " each",
                           timesOf[i], &TSizeTimes::Scan, 0));
    int missed = qlbench::Summarize(rows);
    // The memory rows: KB an image against 2.5 KB.
    std::vector<std::string> lines;
    for (int n : sizes) {
        // A start's memory depends on how far its readers ran ahead of the
        // placing (what they read stays in their heaps, kept for the next
        // pictures), which the machine's other work moves: the median of
        // five fresh processes, their range beside it.
        constexpr int kMemoryRuns = 5;
        struct TMemoryRun {
            double PerImage = -1;
            std::size_t Before = 0, After = 0;
        };
        std::vector<TMemoryRun> runs(kMemoryRuns);
        bool failed = false;
        for (TMemoryRun& run : runs) {
            run.PerImage = MemoryPerImage(n, run.Before, run.After);
            failed = failed || run.PerImage < 0;
        }
        std::sort(runs.begin(), runs.end(),
                  [](const TMemoryRun& a, const TMemoryRun& b) { return a.PerImage < b.PerImage; });
        const TMemoryRun& median = runs[kMemoryRuns / 2];
        const double perImage = failed ? -1 : median.PerImage;
        const std::size_t before = median.Before, after = median.After;
        char line[320];
        const bool met = perImage >= 0 && perImage <= 2.5 * 1024;
        missed += met ? 0 : 1;
        std::snprintf(line, sizeof line,
                      "| resident memory per image after the start on %s images (KB, median of %d fresh processes, "
                      "%.2f-%.2f; %.1f MB over an empty start's %.1f MB) | %.2f | - | - | 2.50 | %s |",
                      Count(n).c_str(), kMemoryRuns, runs.front().PerImage / 1024, runs.back().PerImage / 1024,
                      static_cast<double>(after - before) / 1048576.0, static_cast<double>(before) / 1048576.0,
                      perImage / 1024, met ? "yes" : "NO");
        lines.emplace_back(line);
    }
    std::printf("\n| memory | KB an image | | | target | met |\n|---|---|---|---|---|---|\n");
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    if (const char* path = std::getenv("QL_BENCH_SUMMARY"); path && *path)
        if (std::FILE* file = std::fopen(path, "a")) {
            for (const std::string& line : lines)
                std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    (void)missed;
    return 0;
}
