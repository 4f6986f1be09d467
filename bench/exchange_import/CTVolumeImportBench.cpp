// The CT volume import of the file manager against DCMTK reading the same
// 300 files and copying their pixels into one buffer, one thread each, the
// repetitions of both sides interleaved; one summary row (for information:
// this path has no target of its own).

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "database/Study.h"
#include "exchange/FileManager.h"
#include "formats/FormatCommon.h"
#include "../support/BenchReport.h"
#include "support/dicom/DicomFixtures.h"

namespace fs = std::filesystem;

namespace {

// Writes a synthetic CT series of 512 x 512 slices to a temporary folder and times two ways of
// turning it into one volume. Both benchmarks take the same file list from one shared series
// object, which main builds before the runs so that writing the files is not timed. The import
// side has to report an image of 300 frames or its run is marked as failed; the DCMTK side fills
// one buffer file by file.
constexpr int kSlices = 300;
constexpr unsigned kSize = 512;

struct TBenchSeries {
    fs::path folder;
    std::vector<std::string> files;
    TBenchSeries()
    {
        const fs::path shm = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps concurrent runs out of each other's folder, which the destructor
        // deletes.
        folder = shm / ("ql_ct_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (int n = 1; n <= kSlices; ++n) {
            dicomtest::ImageSpec spec;
            spec.width = spec.height = kSize;
            spec.bitsAllocated = 16;
            spec.bitsStored = 12;
            spec.sopClassUid = "1.2.840.10008.5.1.4.1.1.2";
            spec.sopInstanceUid = "1.2.826.0.1.3680043.9.7.8." + std::to_string(n);
            spec.samples.resize(kSize * kSize);
            for (std::size_t i = 0; i < spec.samples.size(); ++i) {
                // The modulus keeps samples within the 12 stored bits, and n shifts the pattern so
                // that neighbouring slices differ: pixel 0 is 13 in slice 1 and 26 in slice 2.
                spec.samples[i] = static_cast<std::int32_t>((i * 7 + static_cast<std::size_t>(n) * 13) % 4096);
            }
            auto file = dicomtest::MakeImage(spec);
            DcmDataset* data = file->getDataset();
            data->putAndInsertString(DCM_InstanceNumber, std::to_string(n).c_str());
            data->putAndInsertString(DCM_ImagesInAcquisition, std::to_string(kSlices).c_str());
            data->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
            data->putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(n * 0.3)).c_str());
            data->putAndInsertString(DCM_PixelSpacing, "0.3\\0.3");
            // Extensionless names in an order unlike the instances'.
            const fs::path path = folder / ("s" + std::to_string((n * 149) % kSlices + 1000));
            // 149 and 300 share no factor, so no file overwrites another: n = 1 gives s1149, n = 2
            // s1298, n = 3 s1147. The list itself stays in instance order.
            dicomtest::SaveFile(*file, path);
            files.push_back(path.string());
        }
    }
    ~TBenchSeries() { fs::remove_all(folder); }
};

TBenchSeries& Series()
{
    // Built on the first call and destroyed at normal program exit, which removes the folder.
    static TBenchSeries series;
    return series;
}

void BM_FileManagerVolumeImport(benchmark::State& state)
{
    RegisterAllImageFormats();
    TBenchSeries& bench = Series();
    CSafePtr<CStudy> study(new CStudy());
    for (auto _ : state) {
        TRQFileManager manager;
        unsigned frames = 0;
        manager.Events().OnSeriesImported = [&](IRQFileManagerComponent*, TSeriesPtr, TImagePtr image) {
            frames = image->frameCount;
        };
        const bool ok = manager.ImportImageFiles(bench.files, rqitUnknown, study);
        // Success alone is not enough: slices imported as separate images would leave another
        // frame count here.
        if (!ok || frames != kSlices) {
            state.SkipWithError("the volume was not built");
        }
    }
}

void BM_DcmtkLoadAndCopy(benchmark::State& state)
{
    TBenchSeries& bench = Series();
    for (auto _ : state) {
        std::vector<Uint16> volume(static_cast<std::size_t>(kSize) * kSize * kSlices);
        std::size_t frame = 0;
        for (const std::string& file : bench.files) {
            DcmFileFormat format;
            // Points into the dataset owned by format, so the copy must finish before format is
            // destroyed at the end of this pass.
            const Uint16* pixels = nullptr;
            if (format.loadFile(file.c_str()).good() &&
                format.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels).good() && pixels) {
                std::memcpy(volume.data() + frame * kSize * kSize, pixels, kSize * kSize * sizeof(Uint16));
            }
            // Advances even when a file cannot be read; its slot then keeps the vector's zeros and
            // later slices stay in place.
            ++frame;
        }
        benchmark::DoNotOptimize(volume.data());
    }
}

}  // namespace

// With one iteration per repetition, each timed import gets a new study, as the study is created
// outside the timed loop.
BENCHMARK(BM_FileManagerVolumeImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DcmtkLoadAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    Series();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"File manager import of a 300-slice CT folder (512x512, 16-bit) as one volume vs DCMTK reading and copying "
         "the same pixels (information)",
         reporter.Median("BM_FileManagerVolumeImport"), reporter.Median("BM_DcmtkLoadAndCopy"), 0},
    });
    return 0;
}
