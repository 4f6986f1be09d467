// One 2000 x 2000 16-bit grey frame of sane-backends' test device through the
// whole TWAIN path (memory transfer in strips into CImage, the device record,
// the flip setting on) beside sane_start + sane_read of the same frame into
// one buffer. The native path (the whole frame as a bitmap) is printed too.

#include "../support/BenchReport.h"

#include <sane/sane.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "capture/SaneDsm.h"
#include "capture/TwainControl.h"
#include "image/Image.h"

namespace {

constexpr int kResolution = 254;  // 200 mm at 254 dpi: 2000 pixels

const qlbench::TempFolder& Folder()
{
    static const qlbench::TempFolder folder;
    return folder;
}

void Configure()
{
    std::ofstream(Folder().Path() + "/dll.conf") << "test\n";
    std::ofstream(Folder().Path() + "/test.conf") << "number_of_devices 1\nmode Gray\ndepth 16\n"
                                                  << "resolution " << kResolution << "\n"
                                                  << "test-picture \"Color pattern\"\n"
                                                  << "tl_x 0.0\ntl_y 0.0\nbr_x 200.0\nbr_y 200.0\n";
    ::setenv("SANE_CONFIG_DIR", Folder().Path().c_str(), 1);
}

void TwainPath(benchmark::State& state, std::uint16_t mech)
{
    for (auto _ : state) {
        std::vector<std::function<void()>> deferred;
        CTwainControl control([] { return std::make_shared<CSaneDsm>(); }, nullptr, true,
                              [&](std::function<void()> f) { deferred.push_back(std::move(f)); });
        control.RequestedXferMech = mech;
        control.ApplyDefaultParameters = true;
        CTwainControl::sDefaultParameters parameters;
        parameters.PixelType = twain::TWPT_GRAY;
        parameters.BitsPerSample = 16;
        parameters.XResolution.Whole = kResolution;
        control.SetDefaultParameters(parameters);
        if (!control.Acquire()) {
            state.SkipWithError("the TWAIN source did not start");
            return;
        }
        for (auto& f : deferred) {
            f();
        }
        CSafePtr<CImage> image;
        if (!control.GetImage(image) || image->width != 2000 || image->height != 2000 || image->bits != 16) {
            state.SkipWithError("no 2000 x 2000 16-bit frame");
            return;
        }
        benchmark::DoNotOptimize(image->GetFrameBuffer(0));
    }
}

void TwainMemoryPath(benchmark::State& state) { TwainPath(state, twain::TWSX_MEMORY); }
void TwainNativePath(benchmark::State& state) { TwainPath(state, twain::TWSX_NATIVE); }

void SaneReadAlone(benchmark::State& state)
{
    for (auto _ : state) {
        SANE_Int version = 0;
        SANE_Handle device = nullptr;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD || sane_open("test:0", &device) != SANE_STATUS_GOOD) {
            state.SkipWithError("no SANE test device");
            return;
        }
        if (sane_start(device) != SANE_STATUS_GOOD) {
            state.SkipWithError("sane_start failed");
            return;
        }
        SANE_Parameters p;
        sane_get_parameters(device, &p);
        // Uninitialised, as the frame the TWAIN path reads into.
        const std::size_t size = static_cast<std::size_t>(p.bytes_per_line) * p.lines;
        const std::unique_ptr<unsigned char[]> frame(new unsigned char[size]);
        std::size_t got = 0;
        for (;;) {
            SANE_Int length = 0;
            if (sane_read(device, frame.get() + got, static_cast<SANE_Int>(size - got), &length) !=
                    SANE_STATUS_GOOD ||
                got + static_cast<std::size_t>(length) >= size) {
                got += static_cast<std::size_t>(length);
                break;
            }
            got += static_cast<std::size_t>(length);
        }
        benchmark::DoNotOptimize(frame.get());
        sane_cancel(device);
        sane_close(device);
        sane_exit();
        if (p.pixels_per_line != 2000 || p.lines != 2000 || got != size) {
            state.SkipWithError("no 2000 x 2000 frame");
            return;
        }
    }
}

}  // namespace

BENCHMARK(TwainMemoryPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(TwainNativePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SaneReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // The test device hands its frame over from a reader thread through a
    // pipe: the same transfer takes from 5 to 25 ms depending on how soon
    // each side is woken, on both sides alike, so the medians are taken over
    // more repetitions than elsewhere.
    qlbench::Initialize(&argc, argv, 21);
    if (!Folder().Valid()) {
        std::fprintf(stderr, "capture_bench: no temporary folder\n");
        return 1;
    }
    Configure();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"TWAIN memory path of a 2000x2000 16-bit SANE frame vs sane_start + sane_read alone",
         reporter.Median("TwainMemoryPath"), reporter.Median("SaneReadAlone"), 1.3},
        {"TWAIN native path of the same frame vs sane_read alone (information)", reporter.Median("TwainNativePath"),
         reporter.Median("SaneReadAlone"), 0},
    });
    // A missed target is a row of the table, not a failure of the program.
    return 0;
}
