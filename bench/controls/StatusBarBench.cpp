// 10,000 coordinate and grey-level updates of a 1920-pixel main status bar,
// each followed by rendering the changed part into a QImage, beside the same
// updates of a QStatusBar with three QLabels rendered the same way. One run of
// 10,000 updates per iteration; the medians of five repetitions are reported.
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include "controls/qt/RQStatusBarEx.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStatusBar>

namespace {

constexpr int kUpdates = 10000;
constexpr int kWidth = 1920;

// Made on the first call and never deleted, so no QApplication destructor runs at exit. argc and
// argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "controls_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void BM_MainStatusBar(benchmark::State& state)
{
    App();
    TRQStatusBarEx bar;
    bar.resize(kWidth, 20);
    bar.Model().SetCoordsEnabled(true);
    bar.Model().SetGraylevelEnabled(true);
    bar.Model().SetMessage("Ready");
    bar.show();
    // Handles the events of showing the bar here, so that they do not fall into the timed loop.
    QCoreApplication::processEvents();
    QImage target(kWidth, bar.height(), QImage::Format_RGB32);
    for (auto _ : state) {
        for (int i = 0; i < kUpdates; ++i) {
            // The values differ from one update to the next, so no update repeats the texts before
            // it: i = 5000 gives X 500, Y 500 and grey level 904.
            bar.Model().SetCoordinates(i % 1500, i % 900);
            bar.Model().SetGraylevel(i % 4096);
            // Asked for after both setters, so that one render serves the changes of both.
            const QRect dirty = bar.PendingUpdate();
            // render places the region's top left corner at the given offset; passing the region's
            // own corner paints it where it lies in the bar.
            bar.render(&target, dirty.topLeft(), QRegion(dirty));
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    // Counts single updates, so the reported rate is updates per second rather than passes of the
    // loop.
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void BM_QStatusBarWithLabels(benchmark::State& state)
{
    App();
    QStatusBar bar;
    bar.resize(kWidth, 20);
    auto* x = new QLabel("X:");
    auto* y = new QLabel("Y:");
    auto* grey = new QLabel("I:");
    for (QLabel* label : {x, y, grey}) {
        // A fixed width keeps the labels' geometry the same whatever the length of the number, so
        // no update moves its neighbours.
        label->setFixedWidth(46);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // The bar becomes the labels' parent and deletes them with itself. Permanent widgets also
        // stay visible beside the message shown below.
        bar.addPermanentWidget(label);
    }
    bar.showMessage("Ready");
    bar.show();
    QCoreApplication::processEvents();
    QImage target(kWidth, bar.height(), QImage::Format_RGB32);
    for (auto _ : state) {
        for (int i = 0; i < kUpdates; ++i) {
            x->setText("X: " + QString::number(i % 1500));
            y->setText("Y: " + QString::number(i % 900));
            grey->setText("I: " + QString::number(i % 4096));
            // Geometry is relative to the bar, which is what render expects. The region holds
            // three rectangles, so its bounding rectangle gives the offset.
            const QRegion dirty = QRegion(x->geometry()) + y->geometry() + grey->geometry();
            bar.render(&target, dirty.boundingRect().topLeft(), dirty);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

}  // namespace

BENCHMARK(BM_MainStatusBar)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QStatusBarWithLabels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The platform has to be chosen before the first benchmark calls App(), since QApplication loads
// its platform plugin when constructed. A value already set in the environment is kept.
int main(int argc, char** argv)
{
    // Runs without a display, as make bench does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({{"main status bar, 10,000 updates vs QStatusBar with three labels",
                         reporter.Median("BM_MainStatusBar"), reporter.Median("BM_QStatusBarWithLabels"), 0}});
    benchmark::Shutdown();
    return 0;
}
