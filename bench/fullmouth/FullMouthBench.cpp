// The full-mouth series window opening a stored series of fourteen
// 1600 x 1200 12-bit intraoral images from an exported folder, timed until
// every slot is painted, beside the same files decoded by the image library
// alone and each drawn once, scaled, into a slot-sized picture, each side
// keeping the fourteen decoded frames as the window does. The program
// runs itself in five fresh processes per thread count (FILTRIX_THREADS,
// which the display chain follows), each handing on its medians; a row
// gives the process whose ratio is the median, and the range (one process's
// medians sit where its state puts them: the window against its floor on
// eight threads came out within 1.05-1.20 from one process to the next).
// The baseline spreads its files over as many threads. Also
// prints the 1024-pixel picture of the series (for printing and the
// clipboard). Targets: the floor below (all the pixel work the window must
// do, fused, and the bare widget cost) within 1.5x of the baseline, and the
// window within 1.15x of that floor; the window against the baseline itself
// is shown for information.
//
// For information, the floor of the widget work: a bare window of the
// form's size with fourteen child widgets that each paint a ready
// slot-sized picture, made and grabbed on the same processors; what of the
// window's time no preparation of pixels can take away. And the window's
// own pixel work: what it does to each slot's pixels (read, turn and count,
// thumbnail, zoom, paint through a table) without a widget, on the
// baseline's threads.
//
// The floor of the whole window: the pixel work done the fastest honest way
// with the program's own pieces (the turn, the count of every pixel and the
// thumbnail's means in one pass over the rows, made by the load's copy of
// the rows, which turns them, as TRQUberImage::TTurnedRows prepares a slot;
// the thumbnail's table applied to the means; the zoom; a paint table over
// the range of values the frame uses, not one of 65536 entries), checked
// to give the window's histogram and thumbnail bytes, then the bare window
// showing the pictures it made, grabbed, timed as one run: the widgets work
// with the caches as the pixel work leaves them, as the window's do (the
// bare window alone, its pictures made just before, runs warm; the sum of
// the two timed apart is printed for information). Targets: that floor
// within 1.5x of the baseline, the window
// within 1.15x of that floor. (The window's read-ahead reads its files with
// that load too, and its preparation takes the counts it made.)
//
// Equal threads: the window runs its GUI thread beside its workers, the
// baseline only its pool, so each run keeps the whole process on as many
// processors as it has threads; both sides get the same processor time.
// Both sides run under the program's allocator settings (KeepFreedPictureMemory).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "../support/BenchReport.h"

#include "database/RQLiteDatabase.h"
#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"
#include "fullmouth/qt/RQFMSForm.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageResample.h"
#include "image/ImageSeries.h"
#include "metadata/TempData.h"
#include "settings/MainThreadInvoker.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "view/RQCustomImage.h"
#include "view/qt/UberImage.h"

namespace {

constexpr int kSlots = 14;
constexpr unsigned kWidth = 1600;
constexpr unsigned kHeight = 1200;
constexpr int kFormWidth = 1400;
constexpr int kFormHeight = 700;

std::unique_ptr<qlbench::TempFolder> g_temp;
std::vector<std::string> g_files;
std::string g_fmsGuid;
CSafePtr<CPatient> g_patient;
CSafePtr<CStudy> g_study;
QSize g_slotSize(180, 135);
int g_threads = 1;

// The processor time of a timed run, beside its wall time: of the calling
// (GUI) thread and of the whole process, in milliseconds, which a busy
// machine disturbs less than the wall clock.
class TCpuClock {
public:
    TCpuClock() : Thread(Now(CLOCK_THREAD_CPUTIME_ID)), Process(Now(CLOCK_PROCESS_CPUTIME_ID)) {}
    void Report(benchmark::State& state) const
    {
        state.counters["gui_cpu_ms"] = (Now(CLOCK_THREAD_CPUTIME_ID) - Thread) * 1e3;
        state.counters["cpu_ms"] = (Now(CLOCK_PROCESS_CPUTIME_ID) - Process) * 1e3;
    }

private:
    static double Now(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double Thread;
    double Process;
};

void MakeFolder()
{
    g_temp = std::make_unique<qlbench::TempFolder>();
    dbsample::CExportFolderWriter writer(g_temp->Path());
    g_patient = dbsample::MakePatient("Bench", "Series", "B014", "1980-01-01", "other");
    g_study = dbsample::MakeStudy(g_patient, "2024-05-06", "Full-mouth status");
    std::vector<dbsample::ExportSeries> series;
    dbsample::ExportFms fms;
    fms.Guid = CGuid().GetString();
    fms.Layout = dbsample::TwoRowIntraoralLayout(7);
    for (int i = 0; i < kSlots; ++i) {
        series.push_back(dbsample::MakeExportSeries(
            rqitIntra, {dbsample::MakeIntraoralImage(kWidth, kHeight, static_cast<unsigned>(i + 1))}, "2024-05-06"));
        fms.SlotSeries.push_back(i);
    }
    writer.WritePatientExport("bench", series, {fms}, g_patient, g_study);
    g_fmsGuid = fms.Guid;
    for (const dbsample::ExportSeries& s : series)
        g_files.push_back(g_temp->Path() + "/" + s.FileNames.front());
}

struct Scanned {
    std::unique_ptr<TRQLiteDatabase> Database;
    CSafePtr<CFMSeries> Series;
};

Scanned Scan()
{
    Scanned s;
    s.Database = std::make_unique<TRQLiteDatabase>();
    s.Database->SetDatabaseFolder(g_temp->Path());
    // The slot files are read ahead on as many threads as the baseline has.
    s.Database->SetReadAheadThreads(static_cast<unsigned>(g_threads));
    s.Database->StartInit();
    GetMainThreadInvoker().WaitServing([&] { return s.Database->IsInitialized(); });
    std::list<CSafePtr<CPatient>> patients;
    s.Database->GetPatientList(patients);
    for (const CSafePtr<CPatient>& patient : patients) {
        std::list<CSafePtr<CFMSeries>> list;
        s.Database->GetFMS(list, patient);
        for (const CSafePtr<CFMSeries>& one : list) {
            if (one.Get() && one->GetGuid().GetString() == g_fmsGuid)
                s.Series = one;
        }
    }
    return s;
}

// The window as the program opens a stored series: slot series read from
// the folder database with their images, which it reads ahead, and marked
// as the program's form manager marks a series it hands from the database
// (received from it, saved, locked where asked). Unmarked, a slot series
// counts as not saved yet (a capture's): its view then works on a copy of
// the image, as the information row measures.
std::unique_ptr<TRQFMSForm> OpenForm(Scanned& scanned, bool markedStored = true)
{
    TRQLiteDatabase* database = scanned.Database.get();
    // As the program's form manager opens a stored series: its slots' files
    // are asked for before the window is made (no other window is open).
    database->ReadAheadSeries(GetFMSSlotSeriesGuids(*scanned.Series));
    auto form = std::make_unique<TRQFMSForm>();
    form->OnLoadSeriesByGuid = [database, markedStored](TRQImageDocument*, const std::string& guid,
                                                        CSafePtr<CImageSeries>& series, bool lock) {
        if (!database->GetSeriesByGuid(guid, series) || !series.Get())
            return false;
        if (markedStored) {
            SetSeriesReceivedFrom(series->GetInfo(), rqcsDatabase);
            SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
        }
        database->RefreshSeries(series);
        if (markedStored)
            SetSeriesReadOnly(series->GetInfo(), !lock);
        return true;
    };
    form->OnReadAheadSeries = [database](TRQImageDocument*, const std::vector<std::string>& guids) {
        database->ReadAheadSeries(guids);
    };
    form->resize(kFormWidth, kFormHeight);
    form->LoadFullMouthSeries(true, scanned.Series, g_study, g_patient);
    return form;
}

// afterAnother: opened after the same series was opened and closed from
// another scan of the folder, as the program opens a series some time after
// its database was read. Reading a database of many files gives the freed
// memory of every heap back to the system at its end, so that an opening
// right after it takes its pictures, tables and the grabbed window fresh
// from the system, page by page; this folder's 14 files are too few for
// that, and this row now shows what the main row does (the decode-and-draw
// baseline and the floors run without a read before them).
void OpenSeriesWindow(benchmark::State& state, bool markedStored, bool afterAnother = false)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scanned scanned = Scan();
        if (afterAnother) {
            Scanned other = Scan();
            std::unique_ptr<TRQFMSForm> before = OpenForm(other);
            benchmark::DoNotOptimize(before->grab().cacheKey());
        }
        state.ResumeTiming();
        const TCpuClock cpu;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<TRQFMSForm> form = OpenForm(scanned, markedStored);
        const auto opened = std::chrono::steady_clock::now();
        // Every slot painted: the window rendered once, as it is shown.
        const QPixmap painted = form->grab();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        cpu.Report(state);
        // Of that, the window's first rendering after its load (for
        // information: GUI-thread work after the last slot is set up).
        state.counters["grab_ms"] = std::chrono::duration<double, std::milli>(end - opened).count();
        state.PauseTiming();
        state.counters["slots"] = form->SeriesView()->GetImageCount();
        if (form->SeriesView()->GetImageCount() != kSlots) {
            state.SkipWithError("the series did not open with every slot filled");
            break;
        }
        if (form->SeriesView()->GetImageCount() > 0) {
            if (TRQTemplateSlot* slot = form->SeriesView()->GetSlot(1))
                g_slotSize = slot->size();
        }
        benchmark::DoNotOptimize(painted.cacheKey());
        form.reset();
        state.ResumeTiming();
    }
}

void BM_OpenSeriesWindow(benchmark::State& state) { OpenSeriesWindow(state, true); }
void BM_OpenUnsavedSeriesWindow(benchmark::State& state) { OpenSeriesWindow(state, false); }
void BM_OpenSeriesWindowAfterAnother(benchmark::State& state) { OpenSeriesWindow(state, true, true); }

// One file decoded and drawn, scaled, into a slot-sized picture. Only the
// pixels are read: drawing needs none of the file's texts (nor does the
// window parse a file's information text: its database gives the image its
// own). The decoded image is handed back to be kept.
CSafePtr<CImage> DecodeAndDraw(const std::string& file, QImage& slot)
{
    CSafePtr<CImage> image = LoadD32ImagePixels(file.c_str());
    if (!image.Get())
        return image;
    QImage grey(static_cast<int>(image->width), static_cast<int>(image->height), QImage::Format_Grayscale8);
    std::vector<std::uint16_t> row(image->width);
    // The width read once: a call per pixel would keep the loop from
    // running on vectors and spend most of the baseline's time.
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        image->ReadRowPixels(0, static_cast<unsigned>(y), row.data(), static_cast<unsigned>(row.size() * 2));
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = static_cast<uchar>(std::min<unsigned>(255, row[static_cast<std::size_t>(x)] >> 4));
    }
    QPainter painter(&slot);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), slot.size()), grey);
    return image;
}

// Every side keeps the fourteen decoded frames until its clock stops, as
// the window keeps them for zooming, dragging, export and printing: 54 MB
// written to memory the caches cannot hold. `keep` false drops each frame
// once it is drawn, so that the next file's frame takes the same memory,
// still in the caches (information rows).
void BM_DecodeAndDrawAlone(benchmark::State& state, bool keep)
{
    static qlbench::ThreadPool pool(g_threads);
    for (auto _ : state) {
        std::vector<QImage> pictures(g_files.size());
        for (QImage& slot : pictures)
            slot = QImage(g_slotSize, QImage::Format_RGB888);
        std::vector<CSafePtr<CImage>> frames(g_files.size());
        const TCpuClock cpu;
        const auto start = std::chrono::steady_clock::now();
        pool.Run([&](int part) {
            for (std::size_t k = static_cast<std::size_t>(part); k < g_files.size();
                 k += static_cast<std::size_t>(pool.Size())) {
                CSafePtr<CImage> frame = DecodeAndDraw(g_files[k], pictures[k]);
                if (keep)
                    frames[k] = frame;
            }
        });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.Report(state);
        benchmark::DoNotOptimize(pictures.front().constBits());
        state.PauseTiming();
        frames.clear();
        state.ResumeTiming();
    }
}

// The window's per-slot pixel work without a widget, spread over as many
// threads as the baseline: each file read, turned as the grey display shows
// it and counted (the display's histogram and the thumbnail's) with its
// thumbnail made, as the window prepares a slot; then zoomed to the slot's
// size with the display's smoothing and painted through a table over the
// copy's values into a slot-sized picture, as the slot's display paints.
void BM_SlotPixelWorkAlone(benchmark::State& state)
{
    static qlbench::ThreadPool pool(g_threads);
    const int method = TRQCustomImage::GetAntiAliasingMethod();
    static const double kernel[9] = {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0};
    const double* k = method == 2 ? kernel : nullptr;
    const int kw = method == 2 ? 3 : (method == 1 ? -1 : 0);
    for (auto _ : state) {
        std::vector<QImage> pictures(g_files.size());
        for (QImage& slot : pictures)
            slot = QImage(g_slotSize, QImage::Format_RGB32);
        std::vector<CSafePtr<CImage>> frames(g_files.size());
        std::atomic<int> made{0};
        const TCpuClock cpu;
        const auto start = std::chrono::steady_clock::now();
        pool.Run([&](int part) {
            std::vector<std::uint16_t> copy;
            std::vector<std::uint32_t> table(65536);
            for (std::size_t n = static_cast<std::size_t>(part); n < g_files.size();
                 n += static_cast<std::size_t>(pool.Size())) {
                CSafePtr<CImage> image = LoadD32ImageWithoutInfo(g_files[n].c_str());
                if (!image.Get())
                    continue;
                const TRQUberImage::TPrepared prepared = TRQUberImage::PrepareImage(image, false, true, true);
                if (!prepared.Thumbnail.Get() || !prepared.Histogram.Get())
                    continue;
                QImage& slot = pictures[n];
                const double scale = std::min(static_cast<double>(slot.width()) / image->width,
                                              static_cast<double>(slot.height()) / image->height);
                const int cw = std::max(1, static_cast<int>(image->width * scale));
                const int ch = std::max(1, static_cast<int>(image->height * scale));
                copy.assign(static_cast<std::size_t>(cw) * ch, 0);
                Zoom16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0)),
                                 static_cast<int>(image->width), static_cast<int>(image->height), copy.data(), cw, ch,
                                 k, kw, kw);
                // A window over the counted range, as a table of opaque
                // greys over the values the copy holds.
                const int lo = prepared.Histogram->First;
                const int span = std::max(1, prepared.Histogram->Last - lo);
                const auto [least, most] = std::minmax_element(copy.begin(), copy.end());
                for (int v = *least; v <= *most; ++v) {
                    const int grey = std::clamp((v - lo) * 255 / span, 0, 255);
                    table[static_cast<std::size_t>(v)] = 0xFF000000u | static_cast<std::uint32_t>(grey) * 0x010101u;
                }
                for (int y = 0; y < ch; ++y) {
                    auto* line = reinterpret_cast<std::uint32_t*>(slot.scanLine(y));
                    const std::uint16_t* from = copy.data() + static_cast<std::size_t>(y) * cw;
                    for (int x = 0; x < cw; ++x)
                        line[x] = table[from[x]];
                }
                frames[n] = image;
                ++made;
            }
        });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.Report(state);
        if (made != static_cast<int>(g_files.size())) {
            state.SkipWithError("a slot's pixels were not prepared");
            break;
        }
        benchmark::DoNotOptimize(pictures.front().constBits());
        state.PauseTiming();
        frames.clear();
        state.ResumeTiming();
    }
}

// The floor of the per-slot pixel work, on the baseline's threads: the same
// output as the window's (the display's histogram, the thumbnail, the slot's
// picture) made the fastest honest way. Each file read, its rows turned as
// the grey display shows them by the copy from the file, each counted (both
// histograms) and drawn into the thumbnail's means just after it is copied,
// while it is in the caches; the thumbnail's table applied to the means; the
// zoom to the slot's size with
// the display's smoothing, painted through a table over the values the
// frame holds (what a 12-bit slot uses, not 65536 entries).
struct TFloorSlot {
    CSafePtr<CLut> Histogram;
    TImagePtr Thumbnail;
};

class TFloorRows : public CImage::CRowVisitor {
public:
    TFloorRows(CWordFrameCounter& counter, CGrey16FitResampler& drawn, std::size_t rowBytes)
        : Counter(counter), Drawn(drawn), RowBytes(rowBytes)
    {
    }
    void VisitRow(const unsigned char* row, std::size_t bytes, unsigned index, const unsigned char* next) override
    {
        if (bytes != RowBytes)
            return;
        const auto* values = reinterpret_cast<const std::uint16_t*>(row);
        Counter.AddRow(values, static_cast<std::int32_t>(index), next);
        Drawn.AddRow(values, index);
    }

private:
    CWordFrameCounter& Counter;
    CGrey16FitResampler& Drawn;
    const std::size_t RowBytes;
};

// A slot's file read by the floor: the frame turned, both histograms
// counted and the thumbnail made.
struct TFloorRead {
    CSafePtr<CImage> Image;
    CSafePtr<CLut> Histogram;
    TImagePtr Thumbnail;
};

bool FloorRead(const std::string& file, TFloorRead& read)
{
    // The counter and the thumbnail's means made once the file's size is
    // known, fed by the load's copy of the rows, which turns them.
    std::unique_ptr<CWordFrameCounter> counter;
    std::unique_ptr<CGrey16FitResampler> drawn;
    std::unique_ptr<TFloorRows> rows;
    const auto rowsFor = [&](const CImage& loaded) -> CImage::CRowVisitor* {
        if (loaded.bytesPerPixel != 2 || loaded.width == 0 || loaded.height == 0)
            return nullptr;
        const double s = std::min(200.0 / loaded.height, 320.0 / loaded.width);
        const auto tw = std::max(1u, static_cast<unsigned>(std::round(loaded.width * s)));
        const auto th = std::max(1u, static_cast<unsigned>(std::round(loaded.height * s)));
        counter = std::make_unique<CWordFrameCounter>(static_cast<std::int32_t>(loaded.width),
                                                      static_cast<std::int32_t>(loaded.height), 3);
        drawn = std::make_unique<CGrey16FitResampler>(loaded.width, loaded.height, tw, th);
        rows = std::make_unique<TFloorRows>(*counter, *drawn, std::size_t{loaded.width} * 2);
        return rows.get();
    };
    bool flipped = false;
    CSafePtr<CImage> image =
        LoadD32ImagePixelsFlippedTo(file.c_str(), TRQImage::kSingleImageOrientation, rowsFor, flipped);
    if (!image.Get() || image->bytesPerPixel != 2 || image->frameCount == 0 || !flipped || !counter)
        return false;
    CSafePtr<CLut> histogram(new CLut());
    CLut inner;
    if (!counter->Finish(*histogram, inner))
        return false;
    TImagePtr thumbnail = TRQUberImage::MakeOriginalThumbnail(image, histogram.Get(), &inner, true, drawn.get());
    if (!thumbnail.Get())
        return false;
    read.Image = image;
    read.Histogram = histogram;
    read.Thumbnail = thumbnail;
    return true;
}

// The read frame zoomed to the slot's size with the display's smoothing and
// painted through a table over the values the frame holds.
void FloorPaint(const TFloorRead& read, QImage& slot, std::vector<std::uint16_t>& copy,
                std::vector<std::uint32_t>& table)
{
    const CImage* image = read.Image.Get();
    const int method = TRQCustomImage::GetAntiAliasingMethod();
    static const double kernel[9] = {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0};
    const double* k = method == 2 ? kernel : nullptr;
    const int kw = method == 2 ? 3 : (method == 1 ? -1 : 0);
    const double scale =
        std::min(static_cast<double>(slot.width()) / image->width, static_cast<double>(slot.height()) / image->height);
    const int cw = std::max(1, static_cast<int>(image->width * scale));
    const int ch = std::max(1, static_cast<int>(image->height * scale));
    copy.assign(static_cast<std::size_t>(cw) * ch, 0);
    Zoom16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(read.Image->GetFrameBuffer(0)),
                     static_cast<int>(image->width), static_cast<int>(image->height), copy.data(), cw, ch, k, kw, kw);
    // The zoom's values lie between the frame's smallest and largest.
    const int lo = read.Histogram->First;
    const int hi = read.Histogram->Last;
    const int span = std::max(1, hi - lo);
    table.resize(static_cast<std::size_t>(hi - lo + 1));
    for (int v = lo; v <= hi; ++v) {
        const int grey = std::clamp((v - lo) * 255 / span, 0, 255);
        table[static_cast<std::size_t>(v - lo)] = 0xFF000000u | static_cast<std::uint32_t>(grey) * 0x010101u;
    }
    const std::uint32_t* used = table.data() - lo;
    for (int y = 0; y < ch; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(slot.scanLine(y));
        const std::uint16_t* from = copy.data() + static_cast<std::size_t>(y) * cw;
        for (int x = 0; x < cw; ++x)
            line[x] = used[from[x]];
    }
}

bool FloorSlot(const std::string& file, QImage& slot, std::vector<std::uint16_t>& copy,
               std::vector<std::uint32_t>& table, TFloorSlot* kept, CSafePtr<CImage>* frame = nullptr)
{
    TFloorRead read;
    if (!FloorRead(file, read))
        return false;
    FloorPaint(read, slot, copy, table);
    if (kept) {
        kept->Histogram = read.Histogram;
        kept->Thumbnail = read.Thumbnail;
    }
    if (frame)
        *frame = read.Image;
    return true;
}

// The floor's output against the window's preparation of the same file: the
// same histogram and the same thumbnail bytes.
bool FloorMatchesWindow(const std::string& file)
{
    QImage slot(g_slotSize, QImage::Format_RGB32);
    std::vector<std::uint16_t> copy;
    std::vector<std::uint32_t> table;
    TFloorSlot floor;
    if (!FloorSlot(file, slot, copy, table, &floor))
        return false;
    CSafePtr<CImage> image = LoadD32Image(file.c_str());
    if (!image.Get())
        return false;
    const TRQUberImage::TPrepared prepared = TRQUberImage::PrepareImage(image, false, true, true);
    const CLut* a = floor.Histogram.Get();
    const CLut* b = prepared.Histogram.Get();
    if (!a || !b || a->First != b->First || a->Last != b->Last || a->MaxValue != b->MaxValue ||
        !std::equal(a->Table, a->Table + (a->Last - a->First + 1), b->Table))
        return false;
    CImage* t = floor.Thumbnail.Get();
    CImage* u = prepared.Thumbnail.Get();
    return t && u && t->width == u->width && t->height == u->height && t->orientation == u->orientation &&
           std::memcmp(t->GetFrameBuffer(0), u->GetFrameBuffer(0), std::size_t{t->width} * t->height) == 0;
}

// A child widget that only paints its ready picture.
class TReadyPicture : public QWidget {
public:
    TReadyPicture(QWidget* parent, const QImage& picture) : QWidget(parent), Picture(picture) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), Picture);
    }

private:
    QImage Picture;
};

// The bare window: one of the form's size with a child per slot that paints
// its ready picture, as the form lays its slots out, made and grabbed. The
// window is handed back, to be dropped outside the timing.
struct TBareWindow {
    std::unique_ptr<QWidget> Window;
    QPixmap Painted;
};

TBareWindow GrabBareWindow(const std::vector<QImage>& pictures)
{
    const int columns = (kSlots + 1) / 2;
    const int gapX = std::max(0, (kFormWidth - columns * g_slotSize.width()) / (columns + 1));
    const int gapY = std::max(0, (kFormHeight - 2 * g_slotSize.height()) / 3);
    TBareWindow bare;
    bare.Window = std::make_unique<QWidget>();
    bare.Window->resize(kFormWidth, kFormHeight);
    for (int i = 0; i < kSlots && i < static_cast<int>(pictures.size()); ++i) {
        auto* child = new TReadyPicture(bare.Window.get(), pictures[static_cast<std::size_t>(i)]);
        const int column = i % columns;
        const int row = i / columns;
        child->setGeometry(gapX + column * (g_slotSize.width() + gapX), gapY + row * (g_slotSize.height() + gapY),
                           g_slotSize.width(), g_slotSize.height());
    }
    bare.Painted = bare.Window->grab();
    return bare;
}

// The pixel work of every slot on the pool, then (`shown`) the bare window
// of the pictures it made, grabbed: the window's whole job the fastest
// honest way, with the caches as that work leaves them.
void BM_SlotPixelFloor(benchmark::State& state, bool keep, bool shown)
{
    static qlbench::ThreadPool pool(g_threads);
    static const bool same = FloorMatchesWindow(g_files.front()) && FloorMatchesWindow(g_files.back());
    if (!same) {
        state.SkipWithError("the floor's histogram or thumbnail differs from the window's");
        return;
    }
    for (auto _ : state) {
        std::vector<QImage> pictures(g_files.size());
        for (QImage& slot : pictures)
            slot = QImage(g_slotSize, QImage::Format_RGB32);
        std::vector<CSafePtr<CImage>> frames(g_files.size());
        std::atomic<int> made{0};
        const TCpuClock cpu;
        const auto start = std::chrono::steady_clock::now();
        // The slots' steps claimed one at a time by whichever thread is
        // free, so that the threads share the last round of reads and the
        // zooms as the window's workers do, instead of each taking whole
        // files in turn (14 files on 8 threads would then take two reads'
        // time): a read for each thread first, then each slot's zoom and
        // paint comes before the next read, as its read ends, while the
        // frame is in the caches (on one thread: read, paint, read, ...).
        const std::size_t count = g_files.size();
        std::vector<TFloorRead> reads(count);
        std::unique_ptr<std::atomic<int>[]> readState(new std::atomic<int>[count]);  // 0 reading, 1 read, -1 failed
        for (std::size_t n = 0; n < count; ++n)
            readState[n].store(0);
        // Steps below count are reads, the others paints (step - count).
        std::vector<std::size_t> steps;
        const std::size_t first = std::min(count, static_cast<std::size_t>(pool.Size()));
        for (std::size_t n = 0; n < first; ++n)
            steps.push_back(n);
        for (std::size_t n = 0; n < count; ++n) {
            steps.push_back(count + n);
            if (first + n < count)
                steps.push_back(first + n);
        }
        std::atomic<std::size_t> next{0};
        pool.Run([&](int) {
            std::vector<std::uint16_t> copy;
            std::vector<std::uint32_t> table;
            for (std::size_t claimed = next++; claimed < steps.size(); claimed = next++) {
                const std::size_t step = steps[claimed];
                if (step < count) {
                    readState[step].store(FloorRead(g_files[step], reads[step]) ? 1 : -1);
                    readState[step].notify_all();
                    continue;
                }
                const std::size_t n = step - count;
                readState[n].wait(0);
                if (readState[n].load() != 1)
                    continue;
                FloorPaint(reads[n], pictures[n], copy, table);
                if (keep)
                    frames[n] = reads[n].Image;
                reads[n] = TFloorRead();
                ++made;
            }
        });
        TBareWindow bare;
        if (shown && made == static_cast<int>(g_files.size()))
            bare = GrabBareWindow(pictures);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.Report(state);
        if (made != static_cast<int>(g_files.size())) {
            state.SkipWithError("a slot's pixels were not prepared");
            break;
        }
        benchmark::DoNotOptimize(pictures.front().constBits());
        benchmark::DoNotOptimize(bare.Painted.cacheKey());
        state.PauseTiming();
        bare.Window.reset();
        frames.clear();
        state.ResumeTiming();
    }
}

void BM_BareWindowOfReadyPictures(benchmark::State& state)
{
    // Slot-sized pictures with content, made before the clock starts.
    std::vector<QImage> pictures;
    for (int i = 0; i < kSlots; ++i) {
        QImage picture(g_slotSize, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                const int grey = (x * 7 + y * 3 + i * 11) & 255;
                line[x] = qRgb(grey, grey, grey);
            }
        }
        pictures.push_back(picture);
    }
    for (auto _ : state) {
        const TCpuClock cpu;
        const auto start = std::chrono::steady_clock::now();
        TBareWindow bare = GrabBareWindow(pictures);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.Report(state);
        benchmark::DoNotOptimize(bare.Painted.cacheKey());
        state.PauseTiming();
        bare.Window.reset();
        state.ResumeTiming();
    }
}

void BM_SeriesPicture1024(benchmark::State& state)
{
    Scanned scanned = Scan();
    std::unique_ptr<TRQFMSForm> form = OpenForm(scanned);
    for (auto _ : state) {
        const TCpuClock cpu;
        const auto start = std::chrono::steady_clock::now();
        QImage picture;
        const bool made = form->RenderSeriesBitmap(1024, Qt::black, picture);
        if (!made) {
            state.SkipWithError("no picture");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.Report(state);
        state.counters["made"] = made ? 1 : 0;
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// How a row tells its run: " (8 threads on 8 processors)".
std::string ThreadsText(int threads, int processors)
{
    return " (" + std::to_string(threads) + " thread" + (threads == 1 ? "" : "s") + " on " +
           std::to_string(processors) + " processor" + (processors == 1 ? ")" : "s)");
}

// The summary's rows from one process's medians (`median` gives a
// benchmark's, negative when it did not run); `threads` tells the run.
std::vector<qlbench::Row> RowsOf(const std::function<double(const std::string&)>& median, const std::string& threads)
{
    // The floor: the pixel work, then the bare window of its pictures, in
    // one run (their separate medians summed, for information: the bare
    // window alone runs with its pictures in the caches).
    const double floor = median("SlotPixelFloor");
    const double pixelFloor = median("SlotPixelFloorUnshown");
    const double widgetFloor = median("BareWindowOfReadyPictures");
    const double summedFloor = pixelFloor >= 0 && widgetFloor >= 0 ? pixelFloor + widgetFloor : -1;
    const double droppingFloor = median("SlotPixelFloorDropping");
    return {{"full-mouth window, 14 slots of 1600x1200 vs decode + draw alone (information: targeted through the floor "
          "below)" +
              threads,
          median("OpenSeriesWindow"), median("DecodeAndDrawAlone"), 0},
         {"full-mouth window, slot series not saved yet (working copies; information)" + threads,
          median("OpenUnsavedSeriesWindow"), median("DecodeAndDrawAlone"), 0},
         {"the window's per-slot pixel work alone (read, turn and count, thumbnail, zoom, paint; no widget) vs "
          "decode + draw alone (information)" +
              threads,
          median("SlotPixelWorkAlone"), median("DecodeAndDrawAlone"), 0},
         {"floor: the pixel work fused (read, turn + count + thumbnail in one pass, zoom, paint through a table "
          "over the used range; the frames kept, as the window keeps them), then the bare window of its pictures "
          "grabbed, vs decode + draw alone (frames kept)" +
              threads,
          floor, median("DecodeAndDrawAlone"), 1.5},
         {"full-mouth window vs that floor" + threads, median("OpenSeriesWindow"), floor, 1.15},
         {"that floor vs its pixel work alone + the bare window alone, timed apart (information)" + threads, floor,
          summedFloor, 0},
         {"decode + draw alone, each frame dropped once drawn (so that the next reuses its memory in the caches) vs "
          "keeping them (information)" +
              threads,
          median("DecodeAndDrawDropping"), median("DecodeAndDrawAlone"), 0},
         {"floor with each frame dropped once drawn vs decode + draw alone dropping them too (information)" + threads,
          droppingFloor, median("DecodeAndDrawDropping"), 0},
         {"full-mouth window vs the floor dropping each frame (information)" + threads,
          median("OpenSeriesWindow"), droppingFloor, 0},
         {"full-mouth window opened after another (no database read just before it; information) vs that floor" +
              threads,
          median("OpenSeriesWindowAfterAnother"), floor, 0},
         {"bare Qt window of 14 ready pictures, grabbed (floor, information)" + threads,
          median("BareWindowOfReadyPictures"), -1, 0},
         {"full-mouth series picture, 1024 px (info)" + threads, median("SeriesPicture1024"), -1, 0}};
}

// The benchmarks whose medians a process hands on (--fullmouth-times).
const char* const kBenchmarks[] = {"OpenSeriesWindow",       "OpenSeriesWindowAfterAnother",
                                   "OpenUnsavedSeriesWindow", "DecodeAndDrawAlone",
                                   "DecodeAndDrawDropping",   "SlotPixelWorkAlone",
                                   "SlotPixelFloor",          "SlotPixelFloorUnshown",
                                   "SlotPixelFloorDropping",  "BareWindowOfReadyPictures",
                                   "SeriesPicture1024"};
constexpr const char* kTimesMark = "@fullmouth-times";

// One process's medians, by benchmark, and the processors it ran on.
struct TProcessTimes {
    int Processors = 0;
    std::map<std::string, double> Medians;
};

// The rows of several processes of one thread count (MedianProcessRow).
std::vector<qlbench::Row> MedianRows(const std::vector<TProcessTimes>& processes, int threads)
{
    std::vector<std::vector<qlbench::Row>> each;
    for (const TProcessTimes& times : processes)
        each.push_back(RowsOf(
            [&times](const std::string& name) {
                const auto found = times.Medians.find(name);
                return found != times.Medians.end() ? found->second : -1.0;
            },
            ThreadsText(threads, processes.front().Processors)));
    std::vector<qlbench::Row> rows;
    for (std::size_t r = 0; !each.empty() && r < each.front().size(); ++r) {
        const qlbench::Row& first = each.front()[r];
        std::vector<qlbench::ProcessMedians> figures;
        for (const std::vector<qlbench::Row>& one : each)
            figures.push_back({one[r].project, one[r].baseline});
        rows.push_back(qlbench::MedianProcessRow(first.benchmark, figures, first.target));
    }
    return rows;
}

// The first start: for one thread and for all the processor's threads (at
// most eight), five fresh processes of that count, each giving its medians;
// their rows summarized.
int RunProcessesForEachThreadCount(int argc, char** argv)
{
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    constexpr int kProcesses = 5;
    std::vector<qlbench::Row> rows;
    for (int threads : qlbench::ThreadCountsToRun()) {
        setenv("FILTRIX_THREADS", std::to_string(threads).c_str(), 1);
        std::vector<TProcessTimes> processes;
        for (int p = 0; p < kProcesses; ++p) {
            std::istringstream in(qlbench::RunAgainForMarkedLine(program, "--fullmouth-times", argc, argv, kTimesMark));
            TProcessTimes times;
            in >> times.Processors;
            for (const char* name : kBenchmarks) {
                double value = -1;
                if (!(in >> value))
                    value = -1;
                times.Medians[name] = value;
            }
            processes.push_back(std::move(times));
        }
        unsetenv("FILTRIX_THREADS");
        const std::vector<qlbench::Row> ofCount = MedianRows(processes, threads);
        rows.insert(rows.end(), ofCount.begin(), ofCount.end());
    }
    qlbench::Summarize(rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    g_threads = qlbench::ThreadCountOfThisRun();
    // Run with --fullmouth-times (and FILTRIX_THREADS) by the first start,
    // this process hands its medians on instead of summarizing them.
    std::string none;
    const bool timesOnly = qlbench::TakeArgument(argc, argv, "--fullmouth-times", none);
    if (g_threads == 0)
        return RunProcessesForEachThreadCount(argc, argv);
    const int processors = qlbench::KeepToProcessors(g_threads);
    // The program's allocator settings from the start, before the folder
    // and the application are made (qlbench::Initialize sets them too).
    KeepFreedPictureMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto invoker = MakeQtMainThreadInvoker(&app);
    SetMainThreadInvoker(invoker);
    MakeFolder();
    if (!g_temp->Valid()) {
        std::fprintf(stderr, "fullmouth_bench: no temporary folder\n");
        return 1;
    }
    // Each sample is one opening of a few milliseconds: 21 of them, taken
    // interleaved with the other rows', so that a spell of a busier machine
    // does not move a median.
    qlbench::Initialize(&argc, argv, 21);
    {
        // The slots' size once before any run, so that every benchmark
        // draws into slot-sized pictures whatever order they run in.
        Scanned scanned = Scan();
        std::unique_ptr<TRQFMSForm> form = OpenForm(scanned);
        benchmark::DoNotOptimize(form->grab().cacheKey());  // laid out as shown
        if (TRQTemplateSlot* slot = form->SeriesView()->GetSlot(1))
            g_slotSize = slot->size();
    }
    benchmark::RegisterBenchmark("OpenSeriesWindow", BM_OpenSeriesWindow)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("OpenSeriesWindowAfterAnother", BM_OpenSeriesWindowAfterAnother)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("OpenUnsavedSeriesWindow", BM_OpenUnsavedSeriesWindow)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("DecodeAndDrawAlone", BM_DecodeAndDrawAlone, true)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("DecodeAndDrawDropping", BM_DecodeAndDrawAlone, false)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("SlotPixelWorkAlone", BM_SlotPixelWorkAlone)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("SlotPixelFloor", BM_SlotPixelFloor, true, true)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("SlotPixelFloorUnshown", BM_SlotPixelFloor, true, false)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("SlotPixelFloorDropping", BM_SlotPixelFloor, false, true)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BareWindowOfReadyPictures", BM_BareWindowOfReadyPictures)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("SeriesPicture1024", BM_SeriesPicture1024)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (timesOnly) {
        // For the first start: this process's processors and medians.
        std::printf("%s %d", kTimesMark, processors);
        for (const char* name : kBenchmarks)
            std::printf(" %.9f", reporter.Median(name));
        std::printf("\n");
        std::fflush(stdout);
    } else {
        qlbench::Summarize(RowsOf([&reporter](const std::string& name) { return reporter.Median(name); },
                                  ThreadsText(g_threads, processors)));
    }
    benchmark::Shutdown();
    g_temp.reset();
    return 0;
}
