// The image dialog opened on one patient of 500 intraoral images: the time
// from opening the form to the first visible row filled and to every
// thumbnail placed, beside the same previews decoded and scaled one after the
// other on one thread without the dialog (the dialog also decodes on one
// thread, its worker). Each run starts from a freshly scanned folder, so no
// preview is cached; the runs of the three measurements are interleaved. Prints the medians, their ratios (targets: all
// thumbnails within 1.3x of the baseline, the first visible row before 10 %
// of that) and the longest hand-over the main thread ran.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../support/BenchReport.h"

#include "database/RQLiteDatabase.h"
#include "metadata/XmlFields.h"
#include "settings/MainThreadInvoker.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageListView.h"
#include "thumbnails/qt/RQImageSlot.h"
#include "thumbnails/qt/RQImageSlotList.h"

namespace {

constexpr int kImages = 500;
constexpr unsigned kWidth = 640;
constexpr unsigned kHeight = 480;

std::unique_ptr<qlbench::TempFolder> g_temp;
std::shared_ptr<CQueuedMainThreadInvoker> g_qtInvoker;
double g_longestHandOver = 0;

void MakeFolder()
{
    g_temp = std::make_unique<qlbench::TempFolder>();
    dbsample::CExportFolderWriter writer(g_temp->Path());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Bench", "Patient", "B500", "1980-01-01", "other");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-01-01", "Bench");
    std::vector<dbsample::ExportSeries> series;
    for (int i = 0; i < kImages; ++i) {
        series.push_back(dbsample::MakeExportSeries(
            rqitIntra, {dbsample::MakeIntraoralImage(kWidth, kHeight, static_cast<unsigned>(i))}, "2024-01-01"));
    }
    writer.WritePatientExport("p", series, {}, patient, study);
}

// A freshly scanned folder: records without any cached preview.
struct Scanned {
    std::unique_ptr<TRQLiteDatabase> Database;
    CSafePtr<CPatient> Patient;
    TSeriesList Series;
};

Scanned Scan()
{
    Scanned s;
    s.Database = std::make_unique<TRQLiteDatabase>();
    s.Database->SetDatabaseFolder(g_temp->Path());
    s.Database->StartInit();
    GetMainThreadInvoker().WaitServing([&] { return s.Database->IsInitialized(); });
    std::list<CSafePtr<CPatient>> patients;
    s.Database->GetPatientList(patients);
    if (!patients.empty())
        s.Patient = patients.front();
    std::list<CSafePtr<CImageSeries>> series;
    s.Database->GetSeries(series, s.Patient, false);
    s.Series.assign(series.begin(), series.end());
    // The program writes each image's size into its XML; the sample writer
    // does not, so it is added here, outside the timed part.
    for (const auto& one : s.Series) {
        CSafePtr<CXmlTreeNode> xml = one->GetImageInfo(0);
        xmlfields::WriteGroupAttr(xml, "general", "width", std::to_string(kWidth));
        xmlfields::WriteGroupAttr(xml, "general", "height", std::to_string(kHeight));
    }
    return s;
}

// Times every call that the worker hands to the main thread.
class TimingInvoker : public IRQMainThreadInvoker {
public:
    explicit TimingInvoker(IRQMainThreadInvoker& inner) : Inner(inner) {}
    bool Post(std::function<void()> call) override { return Inner.Post(Timed(std::move(call))); }
    bool Invoke(std::function<void()> call) override { return Inner.Invoke(Timed(std::move(call))); }
    std::function<void()> Timed(std::function<void()> call)
    {
        return [this, call = std::move(call)] {
            const auto start = std::chrono::steady_clock::now();
            call();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Longest = std::max(Longest.load(), s);
            Total = Total.load() + s;
        };
    }
    bool IsMainThread() const override { return Inner.IsMainThread(); }
    int ProcessPending() override { return Inner.ProcessPending(); }
    void WaitServing(const std::function<bool()>& done) override { Inner.WaitServing(done); }
    void Notify() override { Inner.Notify(); }
    IRQMainThreadInvoker& Inner;
    std::atomic<double> Longest{0};
    std::atomic<double> Total{0};
};

int FilledSlots(TRQImageSlotList* row, int limit)
{
    int n = 0;
    for (int i = 0; i < std::min(limit, row->GetSlotCount()); ++i)
        n += row->Slot(i)->IsEmpty() ? 0 : 1;
    return n;
}

// Slots that lie (at least partly) inside the scroll area's viewport.
int VisibleSlots(TRQImageListView* view, TRQImageSlotList* row)
{
    const int width = view->ScrollArea()->viewport()->width();
    int n = 0;
    while (n < row->GetSlotCount() && row->Slot(n)->x() < width)
        ++n;
    return n;
}

void RunDialog(benchmark::State& state, bool firstRowOnly)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scanned scanned = Scan();
        TRQImageDialog dialog;
        // The dialog as the viewer shows it: every type has its row.
        dialog.Patient = scanned.Patient;
        dialog.OnGetSeriesList = [&](void*, TPatientPtr, TStudyPtr, TSeriesList& list) { list = scanned.Series; };
        TimingInvoker invoker(*g_qtInvoker);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto form = std::make_unique<TFormImageDialog>(&dialog, nullptr, &invoker);
        form->resize(1200, 700);
        form->show();
        TRQImageListView* view = form->ListView();
        TRQImageSlotList* row = view->Row(form->Model().ListIndex(rqttIntra));
        const int visible = std::max(1, VisibleSlots(view, row));
        const int target = firstRowOnly ? visible : row->GetSlotCount();
        while (FilledSlots(row, target) < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.PauseTiming();
        g_longestHandOver = std::max(g_longestHandOver, invoker.Longest.load());
        state.counters["slots"] = target;
        state.counters["handover_ms"] = invoker.Total.load() * 1e3;
        form.reset();
        state.ResumeTiming();
    }
}

void BM_DialogAllThumbnails(benchmark::State& state) { RunDialog(state, false); }
void BM_DialogFirstVisibleRow(benchmark::State& state) { RunDialog(state, true); }

void BM_DecodeAndScaleAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scanned scanned = Scan();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        int made = 0;
        for (const auto& series : scanned.Series)
            made += series->GetPreviewImage().Get() ? 1 : 0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["previews"] = made;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_qtInvoker = MakeQtMainThreadInvoker(&app);
    SetMainThreadInvoker(g_qtInvoker);
    MakeFolder();
    if (!g_temp->Valid()) {
        std::fprintf(stderr, "thumbnails_bench: no temporary folder\n");
        return 1;
    }
    qlbench::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("DecodeAndScaleAlone", BM_DecodeAndScaleAlone)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("DialogAllThumbnails", BM_DialogAllThumbnails)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("DialogFirstVisibleRow", BM_DialogFirstVisibleRow)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double all = reporter.Median("DialogAllThumbnails");
    qlbench::Summarize(
        {{"image dialog, 500 intraoral thumbnails vs decode + scale alone", all, reporter.Median("DecodeAndScaleAlone"),
          1.3},
         {"image dialog, first visible row vs all thumbnails", reporter.Median("DialogFirstVisibleRow"), all, 0.1},
         {"image dialog, longest main-thread hand-over (info)", g_longestHandOver, -1, 0}});
    benchmark::Shutdown();
    g_temp.reset();
    return 0;
}
