// The image dialog opened on one patient of 500 intraoral images: the time
// from opening the form to the first visible row filled and to every
// thumbnail placed, beside the same previews made the plain way (each file
// read with one read(), its rows averaged down to 200 pixels of 8 bits) on
// two threads without the dialog. The whole process is kept to two
// processors, so that the dialog's GUI thread and its worker get no more
// processor time than the baseline's two threads. Each run starts from a freshly scanned folder, so no
// preview is cached; the runs of the three measurements are interleaved. Prints the medians, their ratios (targets: all
// thumbnails within 1.3x of the baseline, the first visible row before 10 %
// of that) and the longest hand-over the main thread ran.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "../support/BenchReport.h"

#include "coretal/FolderListing.h"
#include "database/RQLiteDatabase.h"
#include "image/ImageD32.h"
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

// Slots holding their picture. Asked of the row, not of the slot widgets: a
// row makes the widgets of slots far from the view only when they are asked
// for (Slot(i)) or scrolled to, and the count must not make them.
int FilledSlots(TRQImageSlotList* row, int limit)
{
    int n = 0;
    for (int i = 0; i < std::min(limit, row->GetSlotCount()); ++i)
        n += row->IsSlotEmpty(i) ? 0 : 1;
    return n;
}

// Slots that lie (at least partly) inside the scroll area's viewport.
int VisibleSlots(TRQImageListView* view, TRQImageSlotList* row)
{
    const int width = view->ScrollArea()->viewport()->width();
    int n = 0;
    while (n < row->GetSlotCount() && row->SlotRect(n).x() < width)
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
        // The GUI thread sleeps until the next event (a hand-over, a paint, a
        // timer): the overload with a time limit drops WaitForMoreEvents and
        // would spin on one of the two processors the worker needs.
        while (FilledSlots(row, target) < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// One preview made the plain way: the file read with one read() into the
// thread's buffer (grown once, reused for every file), its 16-bit rows
// (stored bottom up) averaged over blocks into at most 200 pixels on the
// longer side, top row first, the samples' used bits brought down to eight.
// The blocks' column bounds are worked out once per file; each source row
// is added into a row of column sums.
bool PlainPreview(const std::string& path, std::vector<char>& file, std::vector<std::uint8_t>& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    std::size_t size = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (file.size() < static_cast<std::size_t>(st.st_size))
            file.resize(static_cast<std::size_t>(st.st_size));
        while (size < static_cast<std::size_t>(st.st_size)) {
            const ssize_t n = ::read(fd, file.data() + size, static_cast<std::size_t>(st.st_size) - size);
            if (n <= 0)
                break;
            size += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    tD32Header h;
    if (size < sizeof h)
        return false;
    std::memcpy(&h, file.data(), sizeof h);
    const std::size_t start = std::max<std::uint32_t>(h.dataOffset, 44);
    if (h.width == 0 || h.height == 0 || start + std::size_t{h.width} * h.height * 2 > size)
        return false;
    const unsigned longer = std::max(h.width, h.height);
    const unsigned w = std::max(1u, h.width * 200 / longer), hh = std::max(1u, h.height * 200 / longer);
    const unsigned shift = h.bits > 8 && h.bits <= 16 ? h.bits - 8 : 8;
    const auto* rows = reinterpret_cast<const std::uint16_t*>(file.data() + start);
    out.assign(std::size_t{w} * hh, 0);
    std::vector<unsigned> bounds(w + 1);
    for (unsigned x = 0; x <= w; ++x)
        bounds[x] = x * h.width / w;
    std::vector<std::uint32_t> sums(w);
    for (unsigned y = 0; y < hh; ++y) {
        const unsigned y0 = y * h.height / hh, y1 = std::max(y0 + 1, (y + 1) * h.height / hh);
        std::fill(sums.begin(), sums.end(), 0u);
        for (unsigned sy = y0; sy < y1; ++sy) {
            const std::uint16_t* row = rows + std::size_t{h.height - 1 - sy} * h.width;
            for (unsigned x = 0; x < w; ++x) {
                const unsigned x0 = bounds[x], x1 = std::max(x0 + 1, bounds[x + 1]);
                std::uint32_t sum = 0;
                for (unsigned sx = x0; sx < x1; ++sx)
                    sum += row[sx];
                sums[x] += sum;
            }
        }
        for (unsigned x = 0; x < w; ++x) {
            const unsigned x0 = bounds[x], x1 = std::max(x0 + 1, bounds[x + 1]);
            const std::uint32_t mean = sums[x] / ((x1 - x0) * (y1 - y0));
            out[std::size_t{y} * w + x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, mean >> shift));
        }
    }
    return true;
}

// The baseline: the same previews made the plain way (PlainPreview) on as
// many threads as the dialog runs on the processors the process is kept to
// (its GUI thread beside its worker: two), the files taken one by one.
void BM_DecodeAndScaleAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scanned scanned = Scan();
        // The dialog has its records at hand: the files are listed outside the timing.
        const std::vector<std::string> paths = ListFolderFiles(g_temp->Path(), "*.d32", false);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::atomic<std::size_t> next{0};
        std::atomic<int> made{0};
        auto work = [&] {
            std::vector<char> file;
            std::vector<std::uint8_t> preview;
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();)
                made += PlainPreview(paths[i], file, preview) ? 1 : 0;
        };
        std::thread helper(work);
        work();
        helper.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["previews"] = made.load();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both sides on the same two processors: the dialog's GUI thread beside
    // its worker, the baseline's two threads.
    qlbench::KeepToProcessors(2);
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
