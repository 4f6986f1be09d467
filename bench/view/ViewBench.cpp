// Each pair runs in one program: the display chain and the fastest plain way
// of getting the same kind of picture on screen (medians of repetitions).
//
// 1. One window/level drag step on a 3000 x 1500 16-bit image at 100 % in a
//    host of that size (set contrast and brightness, rebuild the LUTs, apply,
//    paint into the backing image, draw the backing image), beside a ready
//    32-bit table applied to the same pixels into a QImage and one
//    QPainter::drawImage of it into another.
// 2. A pan step and a zoom step in a 1600 x 900 host on a 12000 x 6000 and a
//    3000 x 1500 image: the cost should follow the host, not the image.
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

#include "image/Image.h"
#include "view/RQImageEx.h"

namespace {

CSafePtr<CImage> MakeImage(int w, int h)
{
    CSafePtr<CImage> image(new CImage(w, h, 12, 2, 1));
    image->orientation = 7;
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>((x * 7 + y * 3) & 4095);
    return image;
}

QImage Wrap(TRQPixelBuffer& b)
{
    return QImage(reinterpret_cast<uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4, QImage::Format_RGB32);
}

struct Host
{
    Host(int w, int h, CSafePtr<CImage> image) : screen(w, h, QImage::Format_RGB32)
    {
        surface.Resize(w, h);
        surface.AddControl(&display);
        display.SetBounds(0, 0, w, h);
        display.SetImage(image);
        surface.PaintRect(TRect{0, 0, w, h});
    }
    void Show()
    {
        surface.PaintRect(TRect{0, 0, surface.Buffer().Width(), surface.Buffer().Height()});
        QPainter painter(&screen);
        painter.drawImage(0, 0, Wrap(surface.Buffer()));
    }
    TRQControlSurface surface;
    TRQImageEx display;
    QImage screen;
};

void BM_DragStep_Display(benchmark::State& state)
{
    Host host(3000, 1500, MakeImage(3000, 1500));
    int k = 0;
    for (auto _ : state) {
        ++k;
        host.display.SetCB(50 + (k & 7), 10 + (k & 15));
        host.Show();
        benchmark::DoNotOptimize(host.screen.constBits());
    }
}

void BM_DragStep_ReadyTable(benchmark::State& state)
{
    CSafePtr<CImage> image = MakeImage(3000, 1500);
    std::vector<std::uint32_t> table(65536);
    for (std::size_t v = 0; v < table.size(); ++v) table[v] = 0xFF000000u | ((v >> 4) & 0xFF) * 0x010101u;
    QImage picture(3000, 1500, QImage::Format_RGB32);
    QImage screen(3000, 1500, QImage::Format_RGB32);
    const auto* pixels = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    for (auto _ : state) {
        for (int y = 0; y < 1500; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
            const std::uint16_t* in = pixels + static_cast<std::size_t>(y) * 3000;
            for (int x = 0; x < 3000; ++x) out[x] = table[in[x]];
        }
        QPainter painter(&screen);
        painter.drawImage(0, 0, picture);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_PanStep(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    Host host(1600, 900, MakeImage(w, w / 2));
    host.display.SetZoomPercentage(CurrencyFromInt(100));
    int k = 0;
    for (auto _ : state) {
        ++k;
        host.display.SetPanPosX(100 + (k & 1) * 10);
        host.Show();
        benchmark::DoNotOptimize(host.screen.constBits());
    }
}

void BM_ZoomStep(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    Host host(1600, 900, MakeImage(w, w / 2));
    int k = 0;
    for (auto _ : state) {
        ++k;
        host.display.SetZoomPercentage((k & 1) ? CurrencyFromInt(100) : 769200); // one zoom-out step
        host.Show();
        benchmark::DoNotOptimize(host.screen.constBits());
    }
}

} // namespace

BENCHMARK(BM_DragStep_Display)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragStep_ReadyTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanStep)->Arg(12000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStep)->Arg(12000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"window/level drag step vs ready table + drawImage", reporter.Median("BM_DragStep_Display"),
         reporter.Median("BM_DragStep_ReadyTable"), 0},
        {"pan step, 12000 x 6000 image vs 3000 x 1500", reporter.Median("BM_PanStep/12000"),
         reporter.Median("BM_PanStep/3000"), 0},
        {"zoom step, 12000 x 6000 image vs 3000 x 1500", reporter.Median("BM_ZoomStep/12000"),
         reporter.Median("BM_ZoomStep/3000"), 0},
    });
    benchmark::Shutdown();
    return 0;
}

