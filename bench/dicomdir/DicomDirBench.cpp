// The DICOMDIR writer against DCMTK's DicomDirInterface on the same 2,000
// files (one thread each); both write a complete DICOMDIR of the folder.
// Real time, so that waits for the file system count.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "../../tests/dicomdir/DcmDirTestFiles.h"
#include "dicomdir/DcmDirWriter.h"

#include "../support/BenchReport.h"

using namespace dcmdirtest;

namespace {

// Times two writers over one generated folder and prints their medians side by side. The folder is
// built on the first call of Folder() and kept for the whole run, so both benchmarks read the same
// files and the cost of making them stays out of the timed loops. Each benchmark writes under its
// own name in that folder, DICOMDIR or DICOMDIR2, so neither replaces the other's result. main has
// to run the benchmarks through the reporter before it asks for the medians.
constexpr int kFiles = 2000;

// 20 patients, 2 studies each, 5 series each, 10 images each.
struct TBenchFolder {
    TTempFolder folder;
    std::string list;
    std::vector<std::string> relative;

    TBenchFolder()
    {
        for (int i = 0; i < kFiles; ++i) {
            TFileSpec spec;
            // The numbers run on through the whole folder instead of restarting within each
            // parent: file 1234 gets patient 12, study 24, series 123 and, below, instance number
            // 5 (1234 % 10 + 1).
            const int patient = i / 100, study = i / 50, series = i / 10;
            spec.PatientId = "PAT" + std::to_string(patient);
            spec.PatientName = "Bench^" + std::to_string(patient);
            spec.StudyUid = "1.2.826.0.1.3680043.9.7.2." + std::to_string(study);
            spec.SeriesUid = spec.StudyUid + "." + std::to_string(series);
            spec.SopUid = spec.SeriesUid + "." + std::to_string(i);
            spec.InstanceNumber = std::to_string(i % 10 + 1);
            spec.Extra = {{DCM_StudyID, "S" + std::to_string(study)},
                          {DCM_SeriesNumber, std::to_string(series)},
                          {DCM_PatientSex, "O"},
                          {DCM_PatientBirthDate, "19700101"}};
            char name[32];
            // IM and six digits make eight characters, the longest component a DICOM file ID may
            // have.
            std::snprintf(name, sizeof(name), "IMG/IM%06d", i);
            WriteDicomFile(folder / name, spec);
            // One full path per line for the project's writer; DCMTK takes the folder and the
            // relative name separately.
            list += (folder / name) + "\n";
            relative.push_back(name);
        }
    }
};

TBenchFolder& Folder()
{
    static TBenchFolder folder;
    return folder;
}

void BM_DcmDirWriter(benchmark::State& state)
{
    TBenchFolder& bench = Folder();
    for (auto _ : state) {
        std::string errors;
        // Fresh counters in each pass, so that no pass goes on from the ids of the one before.
        TDcmDirIdCounters counters;
        if (!CreateDicomDirFile(bench.folder / "DICOMDIR", bench.list, errors, nullptr, counters))
            state.SkipWithError("writer failed");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_DcmtkDicomDirInterface(benchmark::State& state)
{
    TBenchFolder& bench = Folder();
    const std::string target = bench.folder / "DICOMDIR2";
    for (auto _ : state) {
        // Clears the result of the pass before, within the timed loop; when there is none, remove
        // just returns false.
        std::filesystem::remove(target);
        DicomDirInterface dir;
        dir.enableInventMode();
        dir.disableConsistencyCheck();
        if (dir.createNewDicomDir(DicomDirInterface::AP_GeneralPurpose, OFFilename(target.c_str()), "BENCH").bad())
            state.SkipWithError("create failed");
        for (const std::string& name : bench.relative)
            dir.addDicomFile(OFFilename(name.c_str()), OFFilename(bench.folder.Path().string().c_str()));
        if (dir.writeDicomDir(EET_ExplicitLength, EGL_withoutGL).bad())
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

}  // namespace

BENCHMARK(BM_DcmDirWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DcmtkDicomDirInterface)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // DCMTK's interface reports every file at the info level; keep the
    // output to the results.
    OFLog::configure(OFLogger::WARN_LOG_LEVEL);
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"DICOMDIR of 2,000 files vs DCMTK's DicomDirInterface (information)", reporter.Median("BM_DcmDirWriter"),
         reporter.Median("BM_DcmtkDicomDirInterface"), 0},
    });
    benchmark::Shutdown();
    return 0;
}
