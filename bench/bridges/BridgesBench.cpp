// The received CT folder of the outside 3D program: 300 slices of 512 x 512
// 16-bit pixels, imported to the built volume (headers read and checked,
// every slice loaded once into the volume) beside the DICOM toolkit reading
// the same files and copying their pixels into a buffer for each slice, as
// the volume holds them. Both sides run on the calling thread.

#include "../support/BenchReport.h"

#include "bridges/CBCTImportRules.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "support/dicom/DicomFixtures.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSlices = 300;
constexpr unsigned kSize = 512;

qlbench::TempFolder& Folder()
{
    static qlbench::TempFolder folder;
    return folder;
}

std::vector<std::string>& Files()
{
    static std::vector<std::string> files;
    return files;
}

void WriteSlices()
{
    const std::string series = "1.2.826.0.1.3680043.2.1143.500";
    for (int i = 0; i < kSlices; ++i) {
        dicomtest::ImageSpec spec;
        spec.width = spec.height = kSize;
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.sopClassUid = kCTImageStorageUid;
        spec.sopInstanceUid = series + "." + std::to_string(i + 1);
        spec.samples.resize(std::size_t{kSize} * kSize);
        for (std::size_t p = 0; p < spec.samples.size(); ++p)
            spec.samples[p] = static_cast<std::int32_t>((p * 7 + static_cast<std::size_t>(i) * 13) % 4096);
        auto file = dicomtest::MakeImage(spec);
        DcmDataset* data = file->getDataset();
        data->putAndInsertString(DCM_Modality, "CT");
        data->putAndInsertString(DCM_SeriesInstanceUID, series.c_str());
        data->putAndInsertString(DCM_InstanceNumber, std::to_string(i + 1).c_str());
        data->putAndInsertString(DCM_ImagesInAcquisition, std::to_string(kSlices).c_str());
        data->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
        data->putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(i * 0.25)).c_str());
        data->putAndInsertString(DCM_PixelSpacing, "0.25\\0.25");
        char name[32];
        std::snprintf(name, sizeof name, "slice%03d.dcm", i + 1);
        Files().push_back(Folder().File(name));
        dicomtest::SaveFile(*file, Files().back());
    }
}

void CTFolderImport(benchmark::State& state)
{
    for (auto _ : state) {
        TCBCTImportResult result;
        if (!ImportCBCTFolder(Folder().Path(), result) || !result.Volume.Get() ||
            result.Volume->frameCount != static_cast<unsigned>(kSlices)) {
            state.SkipWithError(("import failed: " + result.Message + " " + result.Details).c_str());
            break;
        }
        benchmark::DoNotOptimize(result.Volume->GetFrameBuffer(kSlices - 1));
    }
}

void ToolkitReadAndCopy(benchmark::State& state)
{
    const std::size_t frame = std::size_t{kSize} * kSize;
    for (auto _ : state) {
        // A buffer for each slice, as the volume holds its frames, not
        // zeroed first: each is copied over. (One block for all slices would
        // be fresh memory in every run, its pages cleared by the system; the
        // slices' buffers come back from the heap as the volume's do.)
        std::vector<std::unique_ptr<std::uint16_t[]>> volume(Files().size());
        for (std::size_t i = 0; i < Files().size(); ++i) {
            DcmFileFormat file;
            const Uint16* pixels = nullptr;
            unsigned long count = 0;
            if (file.loadFile(Files()[i].c_str()).bad() ||
                file.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels, &count).bad() || count < frame) {
                state.SkipWithError("toolkit read failed");
                break;
            }
            volume[i].reset(new std::uint16_t[frame]);
            std::memcpy(volume[i].get(), pixels, frame * 2);
        }
        benchmark::DoNotOptimize(volume.back().get());
    }
}

}  // namespace

BENCHMARK(CTFolderImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ToolkitReadAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    if (!Folder().Valid()) {
        std::fprintf(stderr, "bridges_bench: no temporary folder\n");
        return 1;
    }
    RegisterAllImageFormats();
    WriteSlices();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"Received CT folder of 300 slices (512x512, 16-bit) to the volume vs the DICOM toolkit reading and "
         "copying the same pixels",
         reporter.Median("CTFolderImport"), reporter.Median("ToolkitReadAndCopy"), 1.5},
    });
    // A missed target is a row of the table, not a failure of the program.
    return 0;
}
