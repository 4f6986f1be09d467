// Time of the program's start on 10,000 exported images, from the main
// window's construction until the scanning flag clears (offscreen), beside
// the bare folder-database scan of the same folder served by the same event
// loop. Fifteen runs of each, interleaved in random order so that a change
// in the machine's load weighs on both alike; the summary gives the medians
// and their ratio (target: the start within 1.15x of the bare scan).
//
// Each run is a single start of some 110 ms, and the first start of the
// process also loads what a process loads once (the DICOM dictionary, the
// first window's fonts and style: 30-60 ms more). With five runs that first
// start plus two runs slowed by the machine's load made the median (one run
// in nine came out at 1.24 while the others lay within 0.97-1.12); with
// fifteen the medians of both sides lie on their ordinary runs.
//
// And the start at a practice's scale: the program's start on 200,000
// exported images (the practice bench's folder, made once: see
// PracticeFolders.h; QL_FIRST_SCREEN_IMAGES picks another count, 0 none)
// from the main window's construction to its first screen, the first paint
// of the patient search's list with the patients in it, beside reading every
// file of the folder the plainest way (qlbench::ReadFolderFloor) on the
// scan's reader count (target: 2.5). Five runs of each, interleaved; the
// search is closed after its first paint, so that the start ends. And the
// peak resident memory of the start per image: a fresh process (this program
// run again with --first-screen-memory=N) takes its resident set after a
// start on an empty folder, then its peak resident set (VmHWM) once the
// first screen is painted; the difference over N (target: 2.5 KB).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QAbstractItemModel>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../database/PracticeFolders.h"
#include "../support/BenchReport.h"
#include "FormMain.h"
#include "ViewerComponents.h"
#include "coretal/ProcessorCount.h"
#include "patients/qt/FormPatientSearch.h"
#include "container/RQComponentContainer.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "settings/MainThreadInvoker.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "tools/MldWriter.h"

namespace {

constexpr int kPatients = 2000;
constexpr int kSeriesPerPatient = 5;

std::string g_folder;
std::string g_program;

void MakeFolders()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "shellbench_XXXXXX").string();
    std::string root = mkdtemp(pattern.data());
    g_folder = root + "/images";
    g_program = root + "/program/";
    std::filesystem::create_directories(g_folder);
    std::filesystem::create_directories(g_program);
    CMldWriter::WriteFile(g_program + "Translations.mld", CMldWriter().Build());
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
        writer.WritePatientExport("p" + std::to_string(p), series, {}, patient, study);
    }
}

// Runs the event loop until done() holds.
void RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(1);
    loop.exec();
}

void BM_BareScan(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TRQLiteDatabase database;
        database.SetDatabaseFolder(g_folder);
        database.StartInit();
        RunUntil([&] { return database.IsInitialized(); });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["patients"] = database.GetPatientCount();
    }
}

void BM_ProgramStart(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TRQMainFormOptions options;
        options.ProgramFolder = g_program;
        options.Parameters = {"-p" + g_folder};
        TFormMain form(options);
        form.show();
        RunUntil([&] { return form.StartEnded() || form.TerminationRequested(); });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["patients"] = form.GetContainer()->GetDatabase()->GetPatientCount();
    }
}

std::string g_self;

int FirstScreenImages()
{
    const char* text = std::getenv("QL_FIRST_SCREEN_IMAGES");
    return text && *text ? std::atoi(text) : 200000;
}

// Counts the paints of a widget.
class CPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Starts the program on the folder until its first screen: the first paint
// of the patient search's list with rows in it (`painted` is called then),
// and on until the start has ended, the search closed after that paint and
// any other window that waits for an answer (a message) answered. True when
// the first screen came.
bool StartToFirstScreen(const std::string& folder, const std::function<void()>& painted)
{
    TRQMainFormOptions options;
    options.ProgramFolder = g_program;
    options.Parameters = {"-p" + folder};
    // The program's own components, its patient search among them.
    options.FillCreators = FillViewerCreators;
    TFormMain form(options);
    form.show();
    bool shown = false;
    CPaintCounter counter;
    TFormPatientSearch* watched = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* search = qobject_cast<TFormPatientSearch*>(modal);
        if (search && !shown) {
            if (watched != search) {
                watched = search;
                counter.Paints = 0;
                search->ListView()->viewport()->installEventFilter(&counter);
            }
            // A paint of the list since it holds its rows.
            if (search->ListView()->model()->rowCount() == 0) {
                counter.Paints = 0;
            } else if (counter.Paints > 0) {
                shown = true;
                painted();
                search->ListView()->viewport()->removeEventFilter(&counter);
                search->ButtonClose()->click();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && !search) {
            dialog->reject();
        }
    });
    poll.start(1);
    RunUntil([&] { return form.StartEnded() || form.TerminationRequested(); });
    return shown;
}

void BM_FirstScreen(benchmark::State& state)
{
    const std::string folder = qlpractice::FolderOf(g_self, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double seconds = -1;
        const bool shown = StartToFirstScreen(folder, [&] {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        if (!shown) {
            state.SkipWithError("no first screen");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FirstScreenFloor(benchmark::State& state)
{
    const std::string folder = qlpractice::FolderOf(g_self, static_cast<int>(state.range(0)));
    const unsigned readers = std::clamp(UsableProcessorCount(), 1u, 4u);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const qlbench::FolderRead read = qlbench::ReadFolderFloor(folder, readers);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["files"] = static_cast<double>(read.files);
    }
}

// The resident set (or with "VmHWM:" its peak) in bytes, from the process's
// status.
std::size_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return static_cast<std::size_t>(std::atoll(line.c_str() + std::strlen(field))) * 1024;
    return 0;
}

// In a fresh process: prints the resident set after a start on an empty
// folder and the peak once a start on the folder of `images` showed its
// first screen.
int MeasureFirstScreenMemory(int images)
{
    const std::string empty = std::filesystem::path(g_folder).parent_path().string() + "/empty";
    std::filesystem::create_directories(empty);
    StartToFirstScreen(empty, [] {});
    const std::size_t before = StatusBytes("VmRSS:");
    std::size_t peak = 0;
    const bool shown =
        StartToFirstScreen(qlpractice::FolderOf(g_self, images), [&] { peak = StatusBytes("VmHWM:"); });
    std::printf("%d %zu %zu %d\n", images, before, peak, shown ? 1 : 0);
    return 0;
}

// Runs this program again to measure the memory of a start on `images`;
// the peak bytes per image over the empty start, negative when it failed.
double FirstScreenMemoryPerImage(int images, std::size_t& before, std::size_t& peak)
{
    const std::string command = "'" + g_self + "' --first-screen-memory=" + std::to_string(images);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    int n = 0, shown = 0;
    const int fields = std::fscanf(pipe, "%d %zu %zu %d", &n, &before, &peak, &shown);
    ::pclose(pipe);
    if (fields != 4 || n != images || !shown || peak < before)
        return -1;
    return static_cast<double>(peak - before) / images;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    QApplication application(argc, argv);
    SetMainThreadInvoker(MakeQtMainThreadInvoker(&application));
    RegisterAllImageFormats();
    MakeFolders();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--first-screen-memory=", 22) == 0) {
            const int result = MeasureFirstScreenMemory(std::atoi(argv[i] + 22));
            std::error_code error;
            std::filesystem::remove_all(std::filesystem::path(g_folder).parent_path(), error);
            return result;
        }
    const int practice = FirstScreenImages();
    if (practice > 0 && !qlpractice::MakeFolder(g_self, practice)) {
        std::fprintf(stderr, "shell_bench: cannot make the folder of %d images\n", practice);
        return 1;
    }
    qlbench::Initialize(&argc, argv, 15);
    benchmark::RegisterBenchmark("BareScan", BM_BareScan)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ProgramStart", BM_ProgramStart)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    if (practice > 0) {
        // Five runs a side: a start on 200,000 images takes seconds.
        benchmark::RegisterBenchmark("FirstScreenFloor", BM_FirstScreenFloor)
            ->Arg(practice)
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark("FirstScreen", BM_FirstScreen)
            ->Arg(practice)
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<qlbench::Row> rows = {{"program start on 10,000 exported images vs bare folder scan",
                                       reporter.Median("ProgramStart"), reporter.Median("BareScan"), 1.15}};
    if (practice > 0) {
        const std::string arg = "/" + std::to_string(practice);
        rows.push_back({"program start on " + std::to_string(practice) +
                            " exported images to its first screen (the patient list painted) vs reading every file",
                        reporter.Median("FirstScreen" + arg), reporter.Median("FirstScreenFloor" + arg), 2.5});
    }
    qlbench::Summarize(rows);
    if (practice > 0) {
        // The memory row: KB an image against 2.5 KB, the median of three
        // fresh processes.
        std::vector<double> perImage;
        std::size_t before = 0, peak = 0;
        for (int run = 0; run < 3; ++run)
            perImage.push_back(FirstScreenMemoryPerImage(practice, before, peak));
        std::sort(perImage.begin(), perImage.end());
        const double median = perImage[1];
        const bool met = median >= 0 && median <= 2.5 * 1024;
        char line[320];
        std::snprintf(line, sizeof line,
                      "| peak resident memory per image of the program's start on %d images to its first screen (KB, "
                      "median of 3 fresh processes, %.2f-%.2f; over an empty start's %.1f MB) | %.2f | - | - | 2.50 | "
                      "%s |",
                      practice, perImage.front() / 1024, perImage.back() / 1024, static_cast<double>(before) / 1048576.0,
                      median / 1024, met ? "yes" : "NO");
        std::printf("\n| memory | KB an image | | | target | met |\n|---|---|---|---|---|---|\n%s\n", line);
        if (const char* path = std::getenv("QL_BENCH_SUMMARY"); path && *path)
            if (std::FILE* file = std::fopen(path, "a")) {
                std::fprintf(file, "%s\n", line);
                std::fclose(file);
            }
    }
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(g_folder).parent_path(), error);
    return 0;
}
