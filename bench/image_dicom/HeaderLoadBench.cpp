// Reads the header of 1,000 DICOM files the way the folder scan does
// (LoadDicomInfo) and, over the same files, with the DICOM library's bare
// loadFile at the same maximum read length. The header load should stay
// within 1.5 times the bare load; the ratio of the medians of the same run is
// printed at the end.

#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include "../support/BenchReport.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace {

constexpr int kFileCount = 1000;

// The files, written once per run: 256 x 256 12-bit images with a patient and
// study header, a sequence and the program's private block.
class Corpus
{
public:
    static Corpus& Get()
    {
        static Corpus corpus;
        return corpus;
    }
    const std::vector<std::string>& Files() const { return files; }

private:
    Corpus()
    {
        const std::string embedded =
            "<image><general><Attribute name=\"comment\">bench</Attribute>"
            "<Attribute name=\"saved_orientation\">7</Attribute></general></image>";
        for (int i = 0; i < kFileCount; ++i) {
            dicomtest::ImageSpec spec;
            spec.width = 256;
            spec.height = 256;
            spec.bitsAllocated = 16;
            spec.bitsStored = 12;
            spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.9." + std::to_string(i);
            auto file = dicomtest::MakeImage(spec);
            DcmDataset* data = file->getDataset();
            data->putAndInsertString(DCM_StudyDate, "20240131");
            data->putAndInsertString(DCM_StudyDescription, "Bitewing series");
            data->putAndInsertString(DCM_Manufacturer, "Bench");
            dicomtest::AddSequence(*data, DcmTagKey(0x0040, 0x0275), 1, [](DcmItem& item, int) {
                item.putAndInsertString(DcmTagKey(0x0040, 0x0009), "SPS");
            });
            dicomtest::AddPrivateBlock(*data, 0x000D, 0x10, "QUENTAR_PRIVATE_IDENT_CODE", embedded);
            files.push_back(folder.File("f" + std::to_string(i) + ".dcm"));
            dicomtest::SaveFile(*file, files.back());
        }
    }
    dicomtest::TempFolder folder;
    std::vector<std::string> files;
};

void BM_HeaderLoad(benchmark::State& state)
{
    const auto& files = Corpus::Get().Files();
    for (auto _ : state)
        for (const std::string& file : files)
            benchmark::DoNotOptimize(LoadDicomInfo(file.c_str()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_BareLoadFile(benchmark::State& state)
{
    const auto& files = Corpus::Get().Files();
    for (auto _ : state)
        for (const std::string& file : files) {
            DcmFileFormat format;
            benchmark::DoNotOptimize(
                format.loadFile(file.c_str(), EXS_Unknown, EGL_noChange, kDicomMaxReadLength, ERM_fileOnly));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

}  // namespace

BENCHMARK(BM_BareLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaderLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({{"DICOM header load of 1,000 files vs bare loadFile", reporter.Median("BM_HeaderLoad"),
                         reporter.Median("BM_BareLoadFile"), 1.5}});
    benchmark::Shutdown();
    return 0;
}
