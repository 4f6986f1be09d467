// 1. One scroll step of a 3 x 3 slice matrix (900 x 900 panel) over a
//    generated 512 x 512 x 512 16-bit volume with the common LUT: the panel
//    moves by one slice and paints, the one newly shown slice going through
//    the LUT and the smooth reduction into its cell, and every cell painting
//    its information overlay (image number, bookmark). Beside it: copying that
//    slice (memcpy) and one QPainter::drawImage of a ready 8-bit QImage of it
//    into the same cell rectangle with smooth scaling.
// 2. One common-LUT build over all 512 slices (the histogram of every voxel)
//    and one LUT change after it, which takes the histogram from the cache.
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Image.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixArtwork.h"
#include "view/qt/InfoOverlayLayer.h"

namespace {

constexpr int Size = 512;
constexpr int Slices = 512;
constexpr int PanelSize = 900;

const std::vector<CSafePtr<CImage>>& Volume()
{
    static std::vector<CSafePtr<CImage>> volume = [] {
        std::vector<CSafePtr<CImage>> v;
        for (int z = 0; z < Slices; ++z) {
            CSafePtr<CImage> image(new CImage(Size, Size, 12, 2, CImage::TypeGrey));
            image->orientation = 7;
            auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
            for (int y = 0; y < Size; ++y)
                for (int x = 0; x < Size; ++x)
                    p[static_cast<std::size_t>(y) * Size + x] = static_cast<std::uint16_t>((x * 3 + y * 5 + z * 7) & 4095);
            v.push_back(image);
        }
        return v;
    }();
    return volume;
}

struct Matrix
{
    Matrix()
    {
        panel.resize(PanelSize, PanelSize);
        panel.SetCellBorderWidth(4);
        panel.SetMatrixSize(3, 3);
        panel.SetCommonLutForAllImages(true);
        panel.SetImages(Volume());
        // The overlays stand in for the image views while the matrix scrolls.
        const TRQIconList bookmark = ZQMArtworkIconList(ZQMBookmarkImage);
        for (auto& overlay : overlays)
            overlay.SetTopLeftImages(bookmark);
        panel.OnPaintOverCells = [this](QPainter& painter) {
            const TZQMMatrixPanelModel& model = panel.Model();
            for (int p = 0; p < 9; ++p) {
                const int index = model.FirstVisible() + p;
                if (index >= panel.GetCellCount())
                    break;
                const TZQMCellState& cell = model.Cell(index);
                const TZQMRect r = cell.Geometry.ImageRect();
                TRQImageInfoOverlay& overlay = overlays[p];
                overlay.SetTopLeftText(std::to_string(index + 1));
                overlay.Width = r.Width();
                overlay.Height = r.Height();
                painter.save();
                painter.translate(cell.Bounds.Left + r.Left, cell.Bounds.Top + r.Top);
                PaintOverlayPrimitives(painter, overlay.Draw(measurer, 0, 0), overlay);
                painter.restore();
            }
        };
        panel.render(&screen);
    }
    TRQImageInfoOverlay overlays[9];
    TRQQtTextMeasurer measurer;
    TZQMImageMatrixPanel panel;
    QImage screen{PanelSize, PanelSize, QImage::Format_RGB32};
};

void BM_ScrollStep_Matrix(benchmark::State& state)
{
    auto matrix = std::make_unique<Matrix>();
    int position = 0;
    for (auto _ : state) {
        if (++position > Slices - 9) {
            state.PauseTiming();
            matrix = std::make_unique<Matrix>();
            position = 1;
            state.ResumeTiming();
        }
        matrix->panel.SetPosition(position);
        matrix->panel.render(&matrix->screen);
        benchmark::DoNotOptimize(matrix->screen.constBits());
    }
}

void BM_ScrollStep_CopyAndDraw(benchmark::State& state)
{
    Matrix matrix; // for the same cell rectangle
    const TZQMRect r = matrix.panel.Model().Cell(0).Geometry.ImageRect();
    const QRect cell(r.Left, r.Top, r.Width(), r.Height());
    std::vector<std::uint16_t> copy(static_cast<std::size_t>(Size) * Size);
    QImage ready(Size, Size, QImage::Format_Grayscale8);
    for (int y = 0; y < Size; ++y) std::memset(ready.scanLine(y), y & 255, Size);
    QImage screen(PanelSize, PanelSize, QImage::Format_RGB32);
    int z = 0;
    for (auto _ : state) {
        z = (z + 1) % Slices;
        std::memcpy(copy.data(), Volume()[static_cast<std::size_t>(z)]->GetFrameBuffer(0), copy.size() * 2);
        benchmark::DoNotOptimize(copy.data());
        QPainter painter(&screen);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(cell, ready);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_CommonLut_AllSlices(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CLutGenerator::ClearOptimizedHistograms();
        CLutGenerator generator;
        CLutGenerator::TImageList list(Volume().begin(), Volume().end());
        state.ResumeTiming();
        generator.SetImages(list, 0, true);
        generator.GenerateLuts();
        benchmark::DoNotOptimize(generator.GetLut().Get());
    }
}

void BM_CommonLut_Change(benchmark::State& state)
{
    CLutGenerator::ClearOptimizedHistograms();
    CLutGenerator first;
    CLutGenerator::TImageList list(Volume().begin(), Volume().end());
    first.SetImages(list, 0, true);
    first.GenerateLuts();
    int k = 0;
    for (auto _ : state) {
        // What the panel does when the view settings change: new settings on
        // its one generator and the LUTs rebuilt.
        first.SetContrast(10 + (++k & 15));
        first.GenerateLuts();
        benchmark::DoNotOptimize(first.GetLut().Get());
    }
}

} // namespace

BENCHMARK(BM_ScrollStep_Matrix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_ScrollStep_CopyAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommonLut_AllSlices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CommonLut_Change)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"matrix scroll step (one new 512x512 slice, 3x3) vs memcpy + smooth drawImage",
         reporter.Median("BM_ScrollStep_Matrix"), reporter.Median("BM_ScrollStep_CopyAndDraw"), 3},
        {"common LUT change after the 512-slice build vs the build itself", reporter.Median("BM_CommonLut_Change"),
         reporter.Median("BM_CommonLut_AllSlices"), 0},
    });
    benchmark::Shutdown();
    return 0;
}
