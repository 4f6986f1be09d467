// The full-screen viewer repainting a 4000 x 3000 picture (a 16-bit grey
// picture turned 32-bit) into a 1920 x 1080 window, at the fitting zoom and
// zoomed in by a click, against one QPainter::drawImage of the same source
// rectangle of the same picture into a same-size QImage (unsmoothed),
// medians of the same run. While the whole picture is on screen (the
// fitting zoom) the viewer shows on each repaint what its first one scaled,
// so there the baseline does the same: the rectangle scaled once, then drawn
// unscaled on every repaint; zoomed in, both scale on every repaint. Both
// paint the window's black margins around the picture.
//
// A fit-zoom repaint moves about 14 MB (the scaled picture read, the window
// written, the margins filled) in 0.3 ms, so its time follows the memory
// traffic of whatever else runs on the machine: back to back, the two sides
// take the same time within 1%, but both run at 0.28 ms for a while and then
// at 0.35 ms, in spells of a tenth of a second to several seconds. Medians of
// five samples of half a second each, each side's taken in different spells,
// came out 0.88 to 1.21 apart; samples of two seconds hardly help, as the
// spells are as long. Each side is therefore measured in thirty short
// samples (0.15 s, some 500 repaints at the fitting zoom), interleaved at
// random with the other side's, so that both medians are taken over the same
// mixture of spells.

#include "options/qt/FullScreenViewer.h"

#include "../support/BenchReport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <memory>

namespace {

const QSize kWindow(1920, 1080);
QImage* g_picture = nullptr;

QImage MakePicture()
{
    // A 16-bit ramp with noise, windowed to 8 bits the way a view shows it.
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int value16 = (x * 13 + y * 7 + static_cast<int>(seed >> 22)) & 0xFFFF;
            const int grey = value16 >> 8;
            row[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

// The window as the program opens it: with the picture and the reduced
// copy the viewer makes of a large one (for the fitting zoom where it
// covers the window, and for the navigation thumbnail).
struct TViewer {
    TRQFullScreenViewer Component;
    TRQFullScreenView View;
    std::unique_ptr<TFormFullScreenViewer> Form;
    explicit TViewer(bool zoomed)
    {
        Component.SetImage(g_picture);
        Form = std::make_unique<TFormFullScreenViewer>(Component.GetImage(), Component.GetKludgeImage(), View);
        Form->Open(QRect(QPoint(0, 0), kWindow));
        if (zoomed)
            View.MouseDown(vmbLeft, kWindow.width() / 2, kWindow.height() / 2);
    }
};

void BM_ViewerRepaint(benchmark::State& state)
{
    TViewer viewer(state.range(0) != 0);
    QImage target(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        viewer.Form->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_PlainDrawImage(benchmark::State& state)
{
    TViewer viewer(state.range(0) != 0);
    const TRQFullScreenView::TPaint paint = viewer.View.Layout();
    const QRect destination(paint.Destination.Left, paint.Destination.Top, paint.Destination.Width(),
                            paint.Destination.Height());
    const QRect source(paint.Source.Left, paint.Source.Top, paint.Source.Width(), paint.Source.Height());
    QImage target(kWindow, QImage::Format_RGB32);
    const bool zoomed = state.range(0) != 0;
    QImage scaledOnce;
    if (!zoomed) {
        scaledOnce = QImage(destination.size(), QImage::Format_RGB32);
        QPainter painter(&scaledOnce);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(QPoint(0, 0), destination.size()), *viewer.Component.GetImage(), source);
    }
    // What the window shows around the picture is black, as the viewer
    // paints it: only those margins are filled.
    const QRegion margins = QRegion(QRect(QPoint(0, 0), kWindow)).subtracted(QRegion(destination));
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (const QRect& margin : margins)
            painter.fillRect(margin, Qt::black);
        if (zoomed)
            painter.drawImage(destination, *viewer.Component.GetImage(), source);
        else
            painter.drawImage(destination.topLeft(), scaledOnce);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImage picture = MakePicture();
    g_picture = &picture;
    qlbench::Initialize(&argc, argv, 30);
    for (int zoomed : {0, 1}) {
        benchmark::RegisterBenchmark("ViewerRepaint", BM_ViewerRepaint)
            ->Arg(zoomed)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.15);
        benchmark::RegisterBenchmark("PlainDrawImage", BM_PlainDrawImage)
            ->Arg(zoomed)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.15);
    }
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({{"full-screen viewer repaint, fit zoom, vs drawing the rectangle scaled once",
                         reporter.Median("ViewerRepaint/0"), reporter.Median("PlainDrawImage/0"), 1.2},
                        {"full-screen viewer repaint after a zooming click, vs drawImage of the same rectangle",
                         reporter.Median("ViewerRepaint/1"), reporter.Median("PlainDrawImage/1"), 1.2}});
    benchmark::Shutdown();
    return 0;
}
