// Time of the folder scan over 10,000 small exported images, from the start
// to the finished tree, beside its floor with the program's own XML scanner:
// the folder listed and every file read the plainest way
// (qlbench::ReadFolderFilesFloor), and the image XML each file carries
// scanned, while it is in the reading thread's buffer, by the reading the
// scan itself starts every file with (ParseXmlFlatKeepingBlock: the flat
// blocks of the description and of its export entry, one pair a thread, as
// the scan's readers keep theirs). Shown beside it for information: the
// plain read of every file alone, and open + expat per file.
// Both sides on equal threads in all:
// - "N readers each": the scan with N read threads in all (the processor
//   count, at most four), its own scan thread among them (it reads runs of
//   files and places the files read into the tree); the baselines hand their
//   files out one by one to N threads, the calling thread among them. Both
//   list the folder looking at its entries on as many threads. The
//   main thread only sleeps until the scan's end (and takes its percentage
//   hand-offs, at most 100), as the baseline's caller waits for its threads.
// - "one thread each": the scan's thread reads and builds alone; the
//   baselines read and scan on the calling thread.
// The scan produces and keeps the whole record tree (patients, studies,
// series, image XML); the baselines keep nothing, which is the cost the
// target allows for. The scan threads are kept from one scan to the next,
// as in the program: after a process's first scan, a scan on the same thread
// finds its heap grown already (the program's one scan at start pays for
// readying it once, in large steps). The helpers of the "N readers" row and
// the baselines' threads are started anew each time. Prints the medians of
// the repetitions and their ratios
// (target: the scan within 2x of the read and scan of every file on both
// rows), each taken in five fresh processes (below). The finished tree is
// freed outside the timing. The folder is a private temporary one, removed
// at the end.

#include "coretal/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "../support/BenchReport.h"
#include "ExportedImageXml.h"
#include "ScanThreadRun.h"

#include "coretal/FolderListing.h"
#include "coretal/XmlFlatBlock.h"
#include "database/RQLiteDatabase.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace {

constexpr int kPatients = 2000;
constexpr int kSeriesPerPatient = 5;

std::unique_ptr<qlbench::TempFolder> g_temp;
std::string g_folder;

void MakeFolder()
{
    g_temp = std::make_unique<qlbench::TempFolder>();
    g_folder = g_temp->Path();
    dbsample::CExportFolderWriter writer(g_folder);
    for (int p = 0; p < kPatients; ++p) {
        CSafePtr<CPatient> patient =
            dbsample::MakePatient("First" + std::to_string(p), "Last" + std::to_string(p), "ID" + std::to_string(p),
                                  "1980-01-01", "other");
        CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-01-01", "Bench");
        std::vector<dbsample::ExportSeries> series;
        for (int s = 0; s < kSeriesPerPatient; ++s) {
            series.push_back(dbsample::MakeExportSeries(
                rqitIntra, {dbsample::MakeIntraoralImage(16, 12, static_cast<unsigned>(p * 7 + s))}, "2024-01-01"));
        }
        // Appended rather than "p" + to_string(p): GCC 12 warns falsely
        // (-Wrestrict) on a literal joined to a temporary string.
        std::string prefix = "p";
        prefix += std::to_string(p);
        writer.WritePatientExport(prefix, series, {}, patient, study);
    }
}

// Parses the image XML that a file carries with expat alone.
bool ParseEmbeddedXml(const std::string& path)
{
    const qlbench::FileBytes bytes = qlbench::ReadWholeFile(path);
    const std::string_view xml = qlbench::ExportedImageXml(bytes.data.get(), bytes.size);
    if (xml.empty()) {
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    int elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); },
        [](void*, const XML_Char*) {});
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return ok && elements > 0;
}

// The scan's reader count for a large folder.
unsigned ScanReaders() { return std::clamp(UsableProcessorCount(), 1u, 4u); }

// The baseline on state.range(0) threads taking the files one by one.
void BM_ExpatBaseline(benchmark::State& state)
{
    const unsigned threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        // Listed as the scan lists it, its entries looked at on as many
        // threads.
        std::vector<TFolderListingFailure> failures;
        const std::vector<std::string> paths = ListFolderFiles(g_folder, "*.*", false, failures, threads);
        std::atomic<std::size_t> next{0};
        std::atomic<int> parsed{0};
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();)
                parsed += ParseEmbeddedXml(paths[i]) ? 1 : 0;
        };
        qlbench::RunOnThreads(threads, work);
        state.counters["files"] = parsed.load();
    }
}

// The floor of the scan: every file of the folder read whole the plainest
// way (qlbench::ReadFolderFloor) on state.range(0) threads.
void BM_ReadFloor(benchmark::State& state)
{
    const unsigned threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        state.counters["files"] = static_cast<double>(qlbench::ReadFolderFloor(g_folder, threads).files);
}

// The scan's floor with the program's own XML scanner on state.range(0)
// threads: every file read as ReadFloor reads it, and its image XML scanned
// into the two flat blocks the scan's reading makes of it (copied into a
// text first, as the scan's reader copies it out of the file). A file whose
// XML does not scan fails the run: both sides must have read every file.
void BM_ReadAndScanFloor(benchmark::State& state)
{
    const unsigned threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::atomic<std::size_t> scanned{0};
        const qlbench::FolderRead read =
            qlbench::ReadFolderFilesFloor(g_folder, threads, [&](const char* data, std::size_t size) {
                static const std::string blockName("exported_images");
                thread_local std::string text;
                thread_local CXmlFlatBlock rest, block;
                text.assign(qlbench::ExportedImageXml(data, size));
                if (ParseXmlFlatKeepingBlock(text, blockName, rest, block))
                    scanned.fetch_add(1, std::memory_order_relaxed);
            });
        state.counters["files"] = static_cast<double>(read.files);
        state.counters["scanned"] = static_cast<double>(scanned.load());
        if (scanned.load() != read.files || read.files != kPatients * kSeriesPerPatient) {
            state.SkipWithError("not every file of the folder was read and scanned");
            break;
        }
    }
}

// The scan's worker thread with one reader, from the start to the tree. The
// tree is freed outside the timing: the program keeps it until the folder is
// closed.
void BM_FolderScanOneReader(benchmark::State& state)
{
    qlbench::TimeScanThread(state, g_folder, 1);
}

void BM_FolderScan(benchmark::State& state)
{
    for (auto _ : state) {
        auto database = std::make_unique<TRQLiteDatabase>();
        database->SetDatabaseFolder(g_folder);
        database->StartInit();
        // Serve the scan's hand-offs as the GUI's event loop does: sleep until
        // a call is queued.
        GetMainThreadInvoker().WaitServing([&] { return database->IsInitialized(); });
        state.PauseTiming();
        state.counters["patients"] = database->GetPatientCount();
        database.reset();
        state.ResumeTiming();
    }
}

constexpr const char* kTimesMark = "@scan-times";

// The benchmarks in the order of the medians a process prints.
const char* const kMedianNames[] = {"FolderScan", "FolderScanOneReader", "ReadAndScanFloor/R", "ReadAndScanFloor/1",
                                    "ReadFloor/R", "ReadFloor/1", "ExpatBaseline/R", "ExpatBaseline/1"};
constexpr std::size_t kMedianCount = sizeof kMedianNames / sizeof kMedianNames[0];

// In a fresh process: every benchmark over the folder, then their medians
// (in seconds, kMedianNames' order) on a line of their own.
int MeasureTimes(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    const std::string arg = std::to_string(ScanReaders());
    // The baselines, each on the scan's reader count of threads and on one.
    for (const auto& [name, baseline] : {std::pair{"ExpatBaseline", &BM_ExpatBaseline},
                                         std::pair{"ReadFloor", &BM_ReadFloor},
                                         std::pair{"ReadAndScanFloor", &BM_ReadAndScanFloor}}) {
        benchmark::RegisterBenchmark(name, baseline)
            ->Arg(ScanReaders())
            ->Arg(1)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("FolderScan", BM_FolderScan)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("FolderScanOneReader", BM_FolderScanOneReader)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%s", kTimesMark);
    for (const char* name : kMedianNames) {
        std::string key = name;
        if (key.size() > 2 && key.compare(key.size() - 2, 2, "/R") == 0)
            key = key.substr(0, key.size() - 1) + arg;
        std::printf(" %.9f", reporter.Median(key));
    }
    std::printf("\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

}  // namespace

// Each row is taken in five fresh processes over one folder (this program
// run again with --scan-times=FOLDER), each giving the medians of its
// repetitions of every benchmark: the row gives the figures of the process
// whose ratio is the median, and their range.
int main(int argc, char** argv)
{
    GetMainThreadInvoker();
    if (qlbench::TakeArgument(argc, argv, "--scan-times=", g_folder))
        return MeasureTimes(argc, argv);
    MakeFolder();
    if (!g_temp->Valid() || g_folder.find('\'') != std::string::npos) {
        std::fprintf(stderr, "database_bench: no temporary folder\n");
        return 1;
    }
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    constexpr int kProcesses = 5;
    std::vector<std::vector<double>> medians;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string words =
            qlbench::RunAgainForMarkedLine(program, "'--scan-times=" + g_folder + "'", argc, argv, kTimesMark);
        std::vector<double> values(kMedianCount, -1);
        std::istringstream in(words);
        for (double& value : values)
            if (!(in >> value))
                value = -1;
        medians.push_back(std::move(values));
    }
    auto row = [&](const std::string& words, std::size_t project, std::size_t baseline, double target) {
        std::vector<qlbench::ProcessMedians> processes;
        for (const std::vector<double>& values : medians)
            processes.push_back({values[project], values[baseline]});
        return qlbench::MedianProcessRow(words, processes, target);
    };
    const unsigned readers = ScanReaders();
    const std::string many = std::to_string(readers) + " reader" + (readers > 1 ? "s" : "");
    // The targets stand against reading every file and scanning its XML
    // with the program's scanner; the read alone and expat, which the scan
    // does not use, are shown beside them for information.
    qlbench::Summarize(
        {row("folder scan of 10,000 images vs reading every file and scanning its XML with the program's scanner, " +
                 many + " each",
             0, 2, 2.0),
         row("folder scan of 10,000 images vs reading every file and scanning its XML with the program's scanner, "
             "one thread each",
             1, 3, 2.0),
         row("folder scan of 10,000 images vs reading every file (information), " + many + " each", 0, 4, 0),
         row("folder scan of 10,000 images vs reading every file (information), one thread each", 1, 5, 0),
         row("folder scan of 10,000 images vs open + expat per file (information), " + many + " each", 0, 6, 0),
         row("folder scan of 10,000 images vs open + expat per file (information), one thread each", 1, 7, 0)});
    g_temp.reset();
    return 0;
}
