// The tooth map after one change: the chart rebuilt at picture size (32
// checked teeth inverted, four highlighted areas smudged in darken mode) and
// zoomed to 290 x 120 (averaging) and 1160 x 480 (stretching). The baseline
// does the least Qt work on the same pixels: one table-driven inversion pass
// over a copy of the 580 x 240 chart, QPainter drawing the four already
// turned smudges, and QImage::scaled (smooth) to the same size.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../support/BenchReport.h"
#include "controls/qt/BitmapHelpers.h"
#include "patients/qt/RQToothMap.h"

namespace {

// These numbers serve as indexes into the 256-entry mask further down, so a value above 255 would
// write past its end.
const int kCheckedTeeth[32] = {11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28,
                               31, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45, 46, 47, 48};
const int kAreas[4] = {1, 6, 7, 12};

// Each benchmark builds its own Chart, so neither sees the teeth or the display type that the
// other has changed.
struct Chart {
    TRQToothMapModel model;
    TRQToothMapArtwork artwork;
    Chart()
    {
        std::string error;
        LoadToothMapArtwork(artwork, error);
        model.SetPainter(&ToothMapQtPainter());
        model.SetArtwork(artwork);
        model.SetAreaDisplayType(rqadtDarken);
        for (int tooth : kCheckedTeeth) {
            model.SetChecked(tooth, true);
        }
        for (int area : kAreas) {
            model.SetHighlightVTArea(area, true);
        }
    }
};

void BM_ToothMapRebuildAndZoom(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Chart chart;
    // The first build of the whole picture happens here, outside the timing.
    chart.model.PrepareZoomed(width, height);
    int k = 0;
    for (auto _ : state) {
        // k is 1 on the first pass, so odd passes check tooth 11 and even ones clear it. Without
        // the flip, later passes would ask for a picture in which nothing had changed.
        chart.model.SetChecked(11, (++k & 1) != 0);  // one change
        const TRQToothMapBitmap* zoomed = chart.model.PrepareZoomed(width, height);
        benchmark::DoNotOptimize(zoomed->Pixels.data());
    }
}

void BM_QtInvertSmudgeScale(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Chart chart;
    chart.model.SetChecked(11, false);
    chart.model.SetAreaDisplayType(rqadtGrid);  // the plain chart, no smudges
    chart.model.UpdateCheckedBitmap();
    const QImage base = ToothMapBitmapToImage(chart.model.GetCheckedBitmap());
    const TRQToothMapCodes& codes = chart.artwork.AdultHitMap;
    // There is one entry for each possible 8-bit code, so the pixel loop needs no range check.
    // Codes that are not in the tooth list keep 0, and XOR with 0 leaves their pixels alone.
    std::array<std::uint32_t, 256> mask{};
    for (int tooth : kCheckedTeeth) {
        // Flips the three low bytes and keeps the top one: 0xFF102030 becomes 0xFFEFDFCF.
        mask[tooth] = 0x00FFFFFFu;
    }
    QImage smudge = ToothMapBitmapToImage(chart.artwork.Smudge);
    std::vector<QImage> turned;
    // Turned ahead of the loop, so the rotation is not timed. The order matters, since turned[i]
    // is drawn at places[i].
    for (double angle : {15.0, -15.0, 17.0, -17.0}) {
        QImage t;
        RotateBitmap(smudge, t, angle);
        turned.push_back(t);
    }
    const QPoint places[4] = {{402, 88}, {13, 86}, {402, -12}, {8, -12}};
    int k = 0;
    for (auto _ : state) {
        mask[11] = (++k & 1) ? 0x00FFFFFFu : 0;
        // Each pass needs a fresh deep copy, because the XOR works in place and would otherwise
        // flip back what the pass before had flipped.
        QImage chartImage = base.copy();
        // The flat index relies on 32-bit pixels, whose rows have no padding, and on one code per
        // pixel in the same row order.
        auto* pixel = reinterpret_cast<std::uint32_t*>(chartImage.bits());
        const std::uint8_t* code = codes.Codes.data();
        const std::size_t count = codes.Codes.size();
        for (std::size_t i = 0; i < count; ++i) {
            pixel[i] ^= mask[code[i]];
        }
        {
            // The inner block ends the painter before the image is read for scaling.
            QPainter painter(&chartImage);
            for (int i = 0; i < 4; ++i) {
                painter.drawImage(places[i], turned[i]);
            }
        }
        const QImage scaled = chartImage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}

}  // namespace

BENCHMARK(BM_ToothMapRebuildAndZoom)->Args({290, 120})->Args({1160, 480})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtInvertSmudgeScale)->Args({290, 120})->Args({1160, 480})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int missed = qlbench::Summarize({
        {"tooth map rebuild + zoom to 290 x 120 vs invert + smudges + QImage::scaled",
         reporter.Median("BM_ToothMapRebuildAndZoom/290/120"), reporter.Median("BM_QtInvertSmudgeScale/290/120"), 1.5},
        {"tooth map rebuild + zoom to 1160 x 480 vs invert + smudges + QImage::scaled",
         reporter.Median("BM_ToothMapRebuildAndZoom/1160/480"), reporter.Median("BM_QtInvertSmudgeScale/1160/480"),
         1.5},
    });
    benchmark::Shutdown();
    (void)missed;
    // The exit code stays 0 even when a target is missed, so a script has to read the table.
    return 0;
}
