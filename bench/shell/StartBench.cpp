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

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../support/BenchReport.h"
#include "FormMain.h"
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetMainThreadInvoker(MakeQtMainThreadInvoker(&application));
    RegisterAllImageFormats();
    MakeFolders();
    qlbench::Initialize(&argc, argv, 15);
    benchmark::RegisterBenchmark("BareScan", BM_BareScan)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ProgramStart", BM_ProgramStart)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({{"program start on 10,000 exported images vs bare folder scan", reporter.Median("ProgramStart"),
                         reporter.Median("BareScan"), 1.15}});
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(g_folder).parent_path(), error);
    return 0;
}
