// What every slider move costs: rebuilding the LUT chain of a 16-bit image
// after one window change, and applying the chain to a 3000 x 1500 16-bit
// image, beside the plain lookup of the same table (the fastest plain form;
// checked to give the same bytes) and, for information, a plain copy of the
// same buffer. Equal threads: the program
// runs once on one thread and once on all (the apply follows
// FILTRIX_THREADS, the plain lookup and the copy are spread over as many
// threads). The rebuild
// has no threaded form, so its ratio to the apply is targeted in the
// one-thread run only.
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"
#include "../support/PlainLookup.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Image.h"
#include "processing/LutGenerator.h"

namespace {

constexpr unsigned kWidth = 3000;
constexpr unsigned kHeight = 1500;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

CSafePtr<CImage> MakeImage()
{
    CSafePtr<CImage> image(new CImage(kWidth, kHeight, 16, 2, CImage::TypeGrey));
    auto* pixels = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < kPixels; ++i) {
        state = state * 1664525u + 1013904223u;
        pixels[i] = static_cast<std::uint16_t>((i % kWidth) * 21 + (state >> 24));
    }
    return image;
}

struct Fixture
{
    CSafePtr<CImage> image = MakeImage();
    CLutGenerator generator;
    std::vector<std::uint8_t> display = std::vector<std::uint8_t>(kPixels);
    std::vector<std::uint16_t> copy = std::vector<std::uint16_t>(kPixels);
    std::vector<std::uint8_t> plain = std::vector<std::uint8_t>(kPixels);
    int step = 0;

    Fixture()
    {
        generator.SetImage(image, true);
        generator.SetContrast(20);
        generator.Gamma = CurrencyFromDouble(1.4);
        generator.GenerateLuts();
    }

    void MoveWindow()
    {
        step = (step + 1) % 200;
        generator.SetBrightness(40 + step / 10);
        generator.SetContrast(10 + step % 30);
        generator.GenerateLuts();
    }

    const std::uint16_t* Pixels() { return reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0)); }

    void Apply() { generator.GetLut()->ApplyTo16BitData(Pixels(), display.data(), static_cast<int>(kPixels), false); }

    // The chain's table applied the plain way, on the same threads.
    void PlainApply()
    {
        const CLut& lut = *generator.GetLut();
        qlbench::PlainLookup16To8(Pixels(), plain.data(), kPixels, lut.Table, lut.First, lut.Last, lut.IsHistogram ? 0u : lut.ClampValue,
                                  qlbench::ThreadCountOfThisRun());
    }

    void Copy()
    {
        qlbench::CopyOnThreads(copy.data(), Pixels(), kPixels * sizeof(std::uint16_t), qlbench::ThreadCountOfThisRun());
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_LutChainRebuildAfterWindowChange(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        f.MoveWindow();
        benchmark::DoNotOptimize(f.generator.Lut->Table);
    }
}
BENCHMARK(BM_LutChainRebuildAfterWindowChange);

void BM_ApplyLutChainTo16BitImage(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        f.Apply();
        benchmark::DoNotOptimize(f.display.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 2);
}
BENCHMARK(BM_ApplyLutChainTo16BitImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyOf16BitImageBuffer(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        f.Copy();
        benchmark::DoNotOptimize(f.copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 2);
}
BENCHMARK(BM_CopyOf16BitImageBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The four measured side by side, interleaved; every step's time is kept,
// and the summary compares the medians: rebuild / apply (target below 0.1),
// apply / the plain lookup of the same table (target below 1.15) and, for
// information, apply / copy. A lookup of 16-bit pixels through a table of
// every input takes two loads a pixel from a 64 KiB table that does not fit
// the 32 KiB first-level cache, so a copy is below its reach: the plain
// lookup is its floor.
std::vector<double> g_rebuild, g_apply, g_plain, g_copy;
bool g_plainDiffers = false, g_checked = false;

void BM_TargetRatios(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Fixture& f = Shared();
    bool plainFirst = false;
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.MoveWindow();
        auto t1 = Clock::now();
        // The library's apply and the plain lookup take turns at going
        // first, so that neither always finds the other's data in the caches.
        double apply = 0, plain = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool plainNow = (turn == 0) == plainFirst;
            const auto from = Clock::now();
            if (plainNow)
                f.PlainApply();
            else
                f.Apply();
            benchmark::ClobberMemory();
            (plainNow ? plain : apply) = std::chrono::duration<double>(Clock::now() - from).count();
        }
        plainFirst = !plainFirst;
        if (!g_checked) {
            g_checked = true;
            g_plainDiffers = f.plain != f.display;
        }
        // The copy warmed as in a loop of copies (the Filtrix row's
        // baseline): its destination has just been written once.
        f.Copy();
        benchmark::ClobberMemory();
        auto t3 = Clock::now();
        f.Copy();
        benchmark::ClobberMemory();
        auto t4 = Clock::now();
        g_rebuild.push_back(std::chrono::duration<double>(t1 - t0).count());
        g_apply.push_back(apply);
        g_plain.push_back(plain);
        g_copy.push_back(std::chrono::duration<double>(t4 - t3).count());
    }
    if (g_plainDiffers)
        state.SkipWithError("the plain lookup differs from the LUT chain's output");
}
BENCHMARK(BM_TargetRatios)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const int threads = qlbench::ThreadCountOfThisRun();
    if (threads < 1)
        return qlbench::RunOnceForEachThreadCount(argv);
    std::printf("apply and copy on %d thread%s\n", threads, threads == 1 ? "" : "s");
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double rebuild = qlbench::MedianReporter::MedianOf(g_rebuild);
    const double apply = qlbench::MedianReporter::MedianOf(g_apply);
    const double copy = qlbench::MedianReporter::MedianOf(g_copy);
    const double plain = g_plainDiffers ? -1 : qlbench::MedianReporter::MedianOf(g_plain);
    const std::string suffix = threads == 1 ? ", 1 thread" : ", " + std::to_string(threads) + " threads";
    // The rebuild runs on the calling thread only; the apply follows the
    // thread count. Their ratio is a target only where both run on the same
    // single thread; on more threads it is shown for information.
    const std::string rebuildLabel = threads == 1 ? "LUT chain rebuild after a window move vs applying the chain" + suffix
                                                  : "LUT chain rebuild after a window move (1 thread) vs applying the chain" +
                                                        suffix + " (unequal threads: for information)";
    qlbench::Summarize({
        {rebuildLabel, rebuild, apply, threads == 1 ? 0.1 : 0},
        {"LUT chain applied to 3000 x 1500 16-bit vs the best plain lookup of its table" + suffix, apply, plain, 1.15},
        {"LUT chain applied to 3000 x 1500 16-bit vs a copy of the buffer (information: below the lookup's floor)" +
             suffix,
         apply, copy, 0},
        {"best plain lookup of the chain's table vs a copy of the buffer (the floor, information)" + suffix, plain,
         copy, 0},
    });
    benchmark::Shutdown();
    return 0;
}
