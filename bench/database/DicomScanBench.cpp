// The folder scan of 2,000 MR-like DICOM files of another maker (64 x 64
// 16-bit pictures under about 150 KB of private header each, written by
// WriteMrLikeFiles), from the start to the finished tree, beside a baseline
// that lists the folder and reads the header of every file with the DICOM
// library's own load (DcmFileFormat::loadFile, values longer than 4 KB left
// in the file), on the same threads: the scan's readers (the processor
// count, at most four), the files handed out one by one, the calling thread
// among them; and both on one thread. Target: the scan within 2x of the
// header reads on both rows.
//
// And the memory a file costs the scan: a fresh process (this program run
// again with --dicom-memory) resets its peak resident set, takes its
// resident set, scans the folder and takes the peak again once the tree is
// there; the growth over the files, and what the finished tree keeps
// resident beside it, for information.
//
// The same rows for folders whose files are shaped as modalities write them
// (ModalityFiles.h): classic CT slices under long private groups and
// sequences, and enhanced MR and CT images whose per-frame functional groups
// describe hundreds of frames, each kind checked for what a real file of it
// holds before it is timed.
//
// The row (target: at most 16 KB a file) is the growth of each file after
// the first eight: the peak of the same scan over a folder of the first
// eight files alone (as many as start every reader), taken from the whole
// folder's, over the other files. What the first files cost (the libraries'
// code, the DICOM dictionaries, each reader's room for the data set it
// reads) is the same for eight files as for thousands, about 7.5 MB; a
// folder of a few dozen large files would divide it among few and give a
// figure of the folder's size rather than of its files. Each peak is the
// median of nine fresh processes; over the enhanced folders' 40 further
// files a few pages more or less in one peak move the row by about 1 KB.
//
// The folders are private temporary ones, removed at the end.

#include "coretal/ProcessorCount.h"

#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchReport.h"
#include "ModalityFiles.h"
#include "MrLikeFiles.h"
#include "ScanThreadRun.h"

#include "coretal/FolderListing.h"
#include "database/LiteDBInitThread.h"
#include "database/RQLiteDatabase.h"
#include "image/dicom/ImageDcm.h"
#include "settings/MainThreadInvoker.h"

namespace {

constexpr int kMrLikeFiles = 2000;
constexpr double kTargetKilobytesPerFile = 16;

// The folder the memory run scans.
std::string g_folder;

// The scan's reader count for a large folder.
unsigned ScanReaders() { return std::clamp(UsableProcessorCount(), 1u, 4u); }

// The folder scan as the program starts it, on the program's own reader
// count; the database once its tree is there.
std::unique_ptr<TRQLiteDatabase> Scan(const std::string& folder)
{
    auto database = std::make_unique<TRQLiteDatabase>();
    database->SetDatabaseFolder(folder);
    database->StartInit();
    // Serve the scan's hand-offs as the GUI's event loop does: sleep until a
    // call is queued.
    GetMainThreadInvoker().WaitServing([&] { return database->IsInitialized(); });
    return database;
}

// The baseline on state.range(0) threads taking the files one by one.
void BM_DcmtkHeaderRead(benchmark::State& state, const std::string& folder, int files)
{
    const unsigned threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        // Listed as the scan lists it, its entries looked at on as many
        // threads.
        std::vector<TFolderListingFailure> failures;
        const std::vector<std::string> paths = ListFolderFiles(folder, "*.*", false, failures, threads);
        std::atomic<std::size_t> next{0};
        std::atomic<int> read{0};
        qlbench::RunOnThreads(threads, [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
                DcmFileFormat file;
                read += file.loadFile(paths[i].c_str(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect).good() ? 1 : 0;
            }
        });
        if (read.load() != files)
            state.SkipWithError("not every header was read");
        state.counters["files"] = read.load();
    }
}

// The scan on the program's reader count; the tree is freed outside the
// timing: the program keeps it until the folder is closed.
void BM_DicomFolderScan(benchmark::State& state, const std::string& folder)
{
    for (auto _ : state) {
        std::unique_ptr<TRQLiteDatabase> database = Scan(folder);
        state.PauseTiming();
        const int patients = database->GetPatientCount();
        if (patients <= 0)
            state.SkipWithError("the scan placed no patient");
        state.counters["patients"] = patients;
        database.reset();
        state.ResumeTiming();
    }
}

// The scan's worker thread with one reader, from the start to the tree.
void BM_DicomFolderScanOneReader(benchmark::State& state, const std::string& folder)
{
    qlbench::TimeScanThread(state, folder, 1);
}

// A kilobyte figure of /proc/self/status.
std::size_t StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        std::getline(status, word);
    }
    return 0;
}

// The memory run (a fresh process): prints the resident set before the
// scan, the peak during it and the resident set with the tree kept, in KB,
// and the patients placed.
int MeasureMemory()
{
    GetMainThreadInvoker();
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t before = StatusKilobytes("VmRSS:");
    std::unique_ptr<TRQLiteDatabase> database = Scan(g_folder);
    const std::size_t peak = StatusKilobytes("VmHWM:");
    const std::size_t kept = StatusKilobytes("VmRSS:");
    std::printf("%zu %zu %zu %d\n", before, peak, kept, database->GetPatientCount());
    std::fflush(stdout);
    std::_Exit(0);
}

struct TMemory {
    double PeakPerFile = -1;  // KB
    double KeptPerFile = -1;  // KB
};

TMemory MemoryPerFileOnce(const std::string& program, const std::string& folder, int files)
{
    TMemory memory;
    const std::string command = "'" + program + "' --dicom-memory='" + folder + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return memory;
    std::size_t before = 0, peak = 0, kept = 0;
    int patients = 0;
    const int fields = std::fscanf(pipe, "%zu %zu %zu %d", &before, &peak, &kept, &patients);
    ::pclose(pipe);
    if (fields != 4 || patients <= 0 || peak < before)
        return memory;
    memory.PeakPerFile = static_cast<double>(peak - before) / files;
    memory.KeptPerFile = kept >= before ? static_cast<double>(kept - before) / files : 0;
    return memory;
}

// The median of nine processes' figures (each peak taken in its own
// process: the readers' heaps grow with how far each ran ahead).
TMemory MemoryPerFile(const std::string& program, const std::string& folder, int files)
{
    constexpr int kProcesses = 9;
    std::vector<double> peaks, kept;
    for (int i = 0; i < kProcesses; ++i) {
        const TMemory once = MemoryPerFileOnce(program, folder, files);
        if (once.PeakPerFile < 0)
            return TMemory();
        peaks.push_back(once.PeakPerFile);
        kept.push_back(once.KeptPerFile);
    }
    std::sort(peaks.begin(), peaks.end());
    std::sort(kept.begin(), kept.end());
    return {peaks[kProcesses / 2], kept[kProcesses / 2]};
}

// One folder of the benchmark: where it is, its files and its rows' words.
struct TScanFolder
{
    std::string Path;
    int Files = 0;
    std::string Label;  // "2,000 MR-like DICOM files"
    std::string Key;    // names its benchmarks: "" for the MR-like folder
};

constexpr int kFirstFiles = 8;

// A folder beside `path` of hard links to (or copies of) its first files in
// name order; empty when it cannot be made.
std::string LinkFirstFiles(const std::string& path, const std::string& into)
{
    std::error_code error;
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    if (names.size() <= static_cast<std::size_t>(kFirstFiles) || !std::filesystem::create_directory(into, error))
        return std::string();
    for (int i = 0; i < kFirstFiles; ++i) {
        const std::filesystem::path target = std::filesystem::path(into) / names[static_cast<std::size_t>(i)].filename();
        std::filesystem::create_hard_link(names[static_cast<std::size_t>(i)], target, error);
        if (error && !std::filesystem::copy_file(names[static_cast<std::size_t>(i)], target, error))
            return std::string();
    }
    return into;
}

std::string Thousands(int n)
{
    return n >= 1000 ? std::to_string(n / 1000) + "," + std::to_string(n % 1000 + 1000).substr(1) : std::to_string(n);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--dicom-memory=", 15) == 0) {
            g_folder = argv[i] + 15;
            return MeasureMemory();
        }
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    qlbench::TempFolder temp;
    if (!temp.Valid()) {
        std::fprintf(stderr, "dicom_scan_bench: no temporary folder\n");
        return 1;
    }
    std::vector<TScanFolder> folders;
    {
        const std::string path = temp.Path() + "/mr-like";
        std::filesystem::create_directory(path);
        const std::vector<std::string> written = qlbench::WriteMrLikeFiles(path, kMrLikeFiles);
        // What one such file is: its size and that of the description the
        // scan reads of it (the image XML with the part of the data set it
        // keeps, as text).
        sDicomFileContent content;
        const tXmlTreeNodePtr scanned = LoadDicomScanXml(written.front().c_str(), content);
        std::printf("MR-like DICOM file: %.1f KB, its description as the scan reads it %.1f KB\n",
                    static_cast<double>(std::filesystem::file_size(written.front())) / 1024,
                    static_cast<double>(scanned.Get() ? scanned->GetXml().size() : 0) / 1024);
        folders.push_back({path, kMrLikeFiles, Thousands(kMrLikeFiles) + " MR-like DICOM files", ""});
    }
    for (const qlbench::TModalityFolder& kind : qlbench::ModalityFolders()) {
        std::string key = kind.Name;
        for (char& c : key)
            c = c == ' ' ? '_' : c;
        const std::string path = temp.Path() + "/" + key;
        std::filesystem::create_directory(path);
        const std::vector<std::string> written = qlbench::WriteModalityFiles(path, kind);
        // Every kind holds what a real file of it holds, or it is not timed.
        for (const std::string& file : {written.front(), written.back()})
            if (const std::string missing = qlbench::CheckModalityFile(file, kind); !missing.empty()) {
                std::fprintf(stderr, "dicom_scan_bench: the %s file %s: %s\n", kind.Name, file.c_str(),
                             missing.c_str());
                return 1;
            }
        sDicomFileContent content;
        const tXmlTreeNodePtr scanned = LoadDicomScanXml(written.front().c_str(), content);
        std::printf("%s DICOM file (%d frame%s): %.1f KB, its description as the scan reads it %.1f KB\n", kind.Name,
                    kind.Frames, kind.Frames == 1 ? "" : "s",
                    static_cast<double>(std::filesystem::file_size(written.front())) / 1024,
                    static_cast<double>(scanned.Get() ? scanned->GetXml().size() : 0) / 1024);
        folders.push_back({path, kind.Files, Thousands(kind.Files) + " " + kind.Name + " DICOM files", key + "/"});
    }
    GetMainThreadInvoker();
    qlbench::Initialize(&argc, argv);
    const unsigned readers = ScanReaders();
    for (const TScanFolder& folder : folders) {
        for (const unsigned threads : {readers, 1u}) {
            benchmark::RegisterBenchmark((folder.Key + "DcmtkHeaderRead").c_str(), BM_DcmtkHeaderRead, folder.Path,
                                         folder.Files)
                ->Arg(threads)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (readers == 1)
                break;
        }
        benchmark::RegisterBenchmark((folder.Key + "DicomFolderScan").c_str(), BM_DicomFolderScan, folder.Path)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (readers > 1)
            benchmark::RegisterBenchmark((folder.Key + "DicomFolderScanOneReader").c_str(),
                                         BM_DicomFolderScanOneReader, folder.Path)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string many = std::to_string(readers) + " reader" + (readers > 1 ? "s" : "");
    std::vector<qlbench::Row> rows;
    for (const TScanFolder& folder : folders) {
        rows.push_back({"folder scan of " + folder.Label + " vs DICOM library header read of each, " + many + " each",
                        reporter.Median(folder.Key + "DicomFolderScan"),
                        reporter.Median(folder.Key + "DcmtkHeaderRead/" + std::to_string(readers)), 2.0});
        if (readers > 1)
            rows.push_back({"folder scan of " + folder.Label + " vs DICOM library header read of each, one thread each",
                            reporter.Median(folder.Key + "DicomFolderScanOneReader"),
                            reporter.Median(folder.Key + "DcmtkHeaderRead/1"), 2.0});
    }
    qlbench::Summarize(rows);
    // The memory rows: KB a file against 16 KB.
    std::printf("\n| memory | KB a file | | | target | met |\n|---|---|---|---|---|---|\n");
    for (const TScanFolder& folder : folders) {
        const TMemory memory = MemoryPerFile(program, folder.Path, folder.Files);
        // The peak of the first files' scan, in KB: the per-file figure
        // times the count.
        const std::string first = LinkFirstFiles(folder.Path, folder.Path + "-first");
        const TMemory firstMemory = first.empty() ? TMemory() : MemoryPerFile(program, first, kFirstFiles);
        const bool measured = memory.PeakPerFile >= 0 && firstMemory.PeakPerFile >= 0;
        double further = -1;
        if (measured)
            further = (memory.PeakPerFile * folder.Files - firstMemory.PeakPerFile * kFirstFiles) /
                      (folder.Files - kFirstFiles);
        const bool met = measured && further <= kTargetKilobytesPerFile;
        char line[360];
        std::snprintf(line, sizeof line,
                      "| peak resident growth of each file after the first %d of the folder scan of %s (KB; the first "
                      "%d: %.0f KB) | %.2f | - | - | %.2f | %s |",
                      kFirstFiles, folder.Label.c_str(), kFirstFiles, firstMemory.PeakPerFile * kFirstFiles, further,
                      kTargetKilobytesPerFile, met ? "yes" : "NO");
        char information[360];
        std::snprintf(information, sizeof information,
                      "| peak resident growth per file of the folder scan of %s, the first files' cost divided among "
                      "all (KB; %.1f KB a file kept with the tree; information) | %.2f | - | - | - | - |",
                      folder.Label.c_str(), memory.KeptPerFile, memory.PeakPerFile);
        std::printf("%s\n%s\n", line, information);
        if (const char* path = std::getenv("QL_BENCH_SUMMARY"); path && *path)
            if (std::FILE* file = std::fopen(path, "a")) {
                std::fprintf(file, "%s\n%s\n", line, information);
                std::fclose(file);
            }
    }
    benchmark::Shutdown();
    return 0;
}
