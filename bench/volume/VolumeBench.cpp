// Reslicing a 256-slice 512 x 512 16-bit series along 256 planes turned by
// 17 degrees about y (trilinear, thickness 1), beside ITK's
// ResampleImageFilter with linear interpolation over the same planes, both
// on one thread, each keeping every plane in a fresh image of its own. Also the slice location map for N = 64, 128 and 256, whose
// work the row step keeps about constant in N.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <itkMultiThreaderBase.h>

#include "../../tests/volume/itk/ItkResample.h"
#include "../support/BenchReport.h"
#include "volume/Reslice.h"
#include "volume/SliceScoutData.h"

namespace {

constexpr unsigned kSize = 512;
constexpr unsigned kSlices = 256;
constexpr float kAngle = 17.0f;

const CSafePtr<CImage>& Volume()
{
    static const CSafePtr<CImage> volume = [] {
        CSafePtr<CImage> v(new CImage(kSize, kSize, 16, 2, kSlices, CImage::TypeGrey));
        for (unsigned z = 0; z < kSlices; ++z) {
            auto* p = reinterpret_cast<std::uint16_t*>(v->GetFrameBuffer(z));
            for (unsigned y = 0; y < kSize; ++y)
                for (unsigned x = 0; x < kSize; ++x)
                    p[std::size_t{y} * kSize + x] = static_cast<std::uint16_t>((x * 7 + y * 3 + z * 11 + x * y) & 0xFFF);
        }
        return v;
    }();
    return volume;
}

std::vector<ZQM::Slice> Slices()
{
    std::vector<ZQM::Slice> slices(kSlices);
    for (unsigned k = 0; k < kSlices; ++k) {
        slices[k].centre = ZQM::CPoint<float>(kSize / 2.0f, kSize / 2.0f, static_cast<float>(k));
        slices[k].rotation = ZQM::CPoint<float>(0, kAngle, 0);
    }
    return slices;
}

void Reslice(benchmark::State& state)
{
    const std::vector<ZQM::Slice> slices = Slices();
    std::vector<int> all(kSlices);
    for (unsigned k = 0; k < kSlices; ++k)
        all[k] = static_cast<int>(k);
    for (auto _ : state) {
        std::vector<CSafePtr<CImage>> images;
        if (!ResliceSeries(Volume(), slices, all, 1, images))
            state.SkipWithError("reslicing failed");
        benchmark::DoNotOptimize(images.data());
    }
}

void ItkResample(benchmark::State& state)
{
    itk::MultiThreaderBase::SetGlobalDefaultNumberOfThreads(1);
    volume_itk::PlaneResampler resampler(volume_itk::ToItk(Volume()), 1);
    const std::vector<ZQM::Slice> slices = Slices();
    std::vector<std::array<float, 9>> planes;
    for (const ZQM::Slice& slice : slices) {
        CBaseMatrix<float> origin, cu, cv, u, v;
        CalculateSlicePlane(Volume(), slice, origin, cu, cv, u, v);
        planes.push_back({origin.Get(0, 0), origin.Get(1, 0), origin.Get(2, 0), u.Get(0, 0), u.Get(1, 0),
                          u.Get(2, 0), v.Get(0, 0), v.Get(1, 0), v.Get(2, 0)});
    }
    const std::size_t pixelCount = std::size_t{kSize} * kSize;
    for (auto _ : state) {
        // Every plane's result kept in a fresh image of its own until the end
        // of the run, as the reslicing makes and keeps its images (256 of
        // 512 x 512 16-bit samples: 128 MB written to fresh memory).
        std::vector<std::unique_ptr<std::uint16_t[]>> kept;
        kept.reserve(planes.size());
        for (const auto& p : planes) {
            const std::uint16_t* pixels = resampler.Resample(&p[0], &p[3], &p[6], kSize, kSize);
            kept.emplace_back(new std::uint16_t[pixelCount]);
            std::memcpy(kept.back().get(), pixels, pixelCount * 2);
        }
        benchmark::DoNotOptimize(kept.data());
    }
}

void SliceLocationMap(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<float> planes(static_cast<std::size_t>(n) * 9);
    for (int s = 0; s < n; ++s) {
        const float values[9] = {0, 0, float(s), float(n), 0, float(s), 0, float(n), float(s)};
        std::copy(values, values + 9, planes.begin() + s * 9);
    }
    std::vector<float> rays(256 * 256 * 6);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float* r = rays.data() + (y * 256 + x) * 6;
            r[0] = r[3] = x / 256.0f;
            r[1] = r[4] = y / 256.0f;
            r[2] = x / 256.0f;
            r[5] = r[2] + 2.0f / n;
        }
    for (auto _ : state) {
        TIntPtr map = CalculateSliceLocationMapEx(n, planes.data(), rays.data());
        benchmark::DoNotOptimize(map.Get());
    }
}

}  // namespace

BENCHMARK(Reslice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ItkResample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SliceLocationMap)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    Volume();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"reslice 256 planes of 512 x 512 at 17 degrees vs ITK resample (1 thread each)", reporter.Median("Reslice"),
         reporter.Median("ItkResample"), 1.5},
        {"slice location map N = 256 vs N = 64", reporter.Median("SliceLocationMap/256"),
         reporter.Median("SliceLocationMap/64"), 0},
    });
    benchmark::Shutdown();
    return 0;
}
