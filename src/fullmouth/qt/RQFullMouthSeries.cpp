#include "fullmouth/qt/RQFullMouthSeries.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <vector>

#include "controls/qt/BitmapHelpers.h"
#include "coretal/WorkerPool.h"
#include "database/LiteDatabaseTypes.h"
#include "documents/DocumentMessages.h"
#include "fullmouth/TemplateRecord.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "processing/Currency.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"
#include "view/qt/UberImage.h"

namespace {

std::uint32_t ToTColor(const QColor& colour)
{
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

// The size at which a view draws its image now (zoomed), within the view.
QSize DrawnImageSize(TRQUberImage* view)
{
    if (!view || !view->GetWorkingImage().Get()) {
        return QSize(0, 0);
    }
    TRQImageStub& display = view->ShownDisplay();
    const double zoom = CurrencyToDouble(display.GetZoomPercentage()) / 100.0;
    const int w = static_cast<int>(display.GetOriginalWidth() * zoom);
    const int h = static_cast<int>(display.GetOriginalHeight() * zoom);
    return QSize(std::min(w, view->width()), std::min(h, view->height()));
}

// Delivers the resize events that a hidden widget and those inside it hold
// until they are drawn, each widget's before those of its children (whose
// sizes its own event may set). With placeLayouts each widget's layout is
// placed first, as showing or drawing the window would: nothing changes that
// the first paint would not do itself.
void SendPendingResizeEvents(QWidget* widget, bool placeLayouts = false)
{
    if (QLayout* layout = placeLayouts ? widget->layout() : nullptr)
        layout->activate();
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &event);
    }
    const QObjectList children = widget->children();
    for (QObject* child : children) {
        if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow())
            SendPendingResizeEvents(inner, placeLayouts);
    }
}

// Lays out a window as showing or drawing it would: a hidden one, or a
// shown one whose layout waits for the event loop (a bar just hidden).
void SettleLayout(QWidget* widget) { SendPendingResizeEvents(widget, true); }

// Whether a slot's view works on a copy of its image (an unsaved series).
bool FmsSlotKeepsOriginal(const CSafePtr<CImageSeries>& series)
{
    return series.Get() && GetSeriesSaveStatus(series->GetInfo()) == rqsvUnsaved;
}

// Whether a slot's view shows its image in grey (all but photographs); a
// series that cannot tell counts as not grey.
bool FmsSlotShowsGrey(const CSafePtr<CImageSeries>& series)
{
    try {
        return series.Get() && series->GetImageCount() > 0 && GetImageModality(series->GetImageInfo(0)) != rqitPhoto;
    } catch (...) {
        return false;
    }
}

// Threads for the slots' preparation: as many as the pixel library uses
// (FILTRIX_THREADS when set), else the program's workers (as many as the
// processors the process may use).
unsigned FmsPrepareThreadLimit()
{
    if (const char* text = std::getenv("FILTRIX_THREADS")) {
        const int wanted = std::atoi(text);
        if (wanted >= 1)
            return static_cast<unsigned>(std::min(wanted, 64));
    }
    return TWorkerPool::Shared().Size();
}

// Prepares the slots' images (TRQUberImage::PrepareImage) on the program's
// workers while the GUI thread loads the next slots; the GUI thread then only
// hands the finished work to the views. The workers are those that read the
// slots' files ahead: a preparation goes before the reads still waiting, so
// that each slot is ready while later files are read. While every worker
// still reads, the GUI thread, which would wait for the preparation, runs it
// itself (TryRun); whoever comes first runs it, the other skips it.
class TFmsSlotPreparation {
public:
    TFmsSlotPreparation(const TImagePtr& image, bool keepOriginal, bool createThumbnail, bool turnForGreyDisplay,
                        std::shared_ptr<TRQUberImage::TTurnedRows> rows)
        : Task([image, keepOriginal, createThumbnail, turnForGreyDisplay, rows] {
              return TRQUberImage::PrepareImage(image, keepOriginal, createThumbnail, turnForGreyDisplay, rows.get());
          })
    {
    }
    std::future<TRQUberImage::TPrepared> GetFuture() { return Task.get_future(); }
    // Runs the preparation unless it has been begun; false when it had.
    bool TryRun()
    {
        if (Taken.exchange(true))
            return false;
        Task();
        return true;
    }

private:
    std::packaged_task<TRQUberImage::TPrepared()> Task;
    std::atomic<bool> Taken{false};
};

// The result is taken before the job is handed over.
std::shared_ptr<TFmsSlotPreparation> SubmitFmsSlotPreparation(const TImagePtr& image, bool keepOriginal,
                                                              bool createThumbnail, bool turnForGreyDisplay,
                                                              std::shared_ptr<TRQUberImage::TTurnedRows> rows,
                                                              std::future<TRQUberImage::TPrepared>& result)
{
    auto job = std::make_shared<TFmsSlotPreparation>(image, keepOriginal, createThumbnail, turnForGreyDisplay,
                                                     std::move(rows));
    result = job->GetFuture();
    TWorkerPool::Shared().Submit([job] { job->TryRun(); }, TJobPlace::Urgent);
    return job;
}

}  // namespace

// ---- image list ----

bool TRQFMSImageDataList::Add(TRQUberImage* image, TRQTemplateSlot* slot, int slotIndex)
{
    Items.push_back({image, slot, slotIndex});
    return true;
}

bool TRQFMSImageDataList::AddInSlotOrder(TRQUberImage* image, TRQTemplateSlot* slot, int slotIndex)
{
    const auto later = std::find_if(Items.begin(), Items.end(),
                                    [slotIndex](const TRQFMSImageData& item) { return item.SlotIndex > slotIndex; });
    Items.insert(later, {image, slot, slotIndex});
    return true;
}

bool TRQFMSImageDataList::GetItem(int index, TRQFMSImageData& entry) const
{
    if (index < 0 || index >= GetCount()) {
        entry = TRQFMSImageData();
        return false;
    }
    entry = Items[static_cast<std::size_t>(index)];
    return true;
}

TRQUberImage* TRQFMSImageDataList::GetImage(int index) const
{
    return index >= 0 && index < GetCount() ? Items[static_cast<std::size_t>(index)].Image : nullptr;
}

CSafePtr<CImageSeries> TRQFMSImageDataList::GetImageSeries(int index) const
{
    TRQUberImage* image = GetImage(index);
    return image ? image->GetImageSeries() : CSafePtr<CImageSeries>();
}

TRQUberImage* TRQFMSImageDataList::FindImageBySeriesGuid(const std::string& guid) const
{
    TRQUberImage* found = nullptr;
    for (const TRQFMSImageData& item : Items) {
        if (item.Image && SameTextIgnoringCase(item.Image->GetSeriesGuidText(), guid)) {
            found = item.Image;
        }
    }
    return found;
}

TRQTemplateSlot* TRQFMSImageDataList::FindSlotBySeriesGuid(const std::string& guid) const
{
    TRQTemplateSlot* found = nullptr;
    for (const TRQFMSImageData& item : Items) {
        if (item.Image && SameTextIgnoringCase(item.Image->GetSeriesGuidText(), guid)) {
            found = item.Slot;
        }
    }
    return found;
}

TRQUberImage* TRQFMSImageDataList::FindImageBySlot(const TRQTemplateSlot* slot) const
{
    TRQUberImage* found = nullptr;
    for (const TRQFMSImageData& item : Items) {
        if (slot && item.Slot == slot) {
            found = item.Image;
        }
    }
    return found;
}

int TRQFMSImageDataList::FindSlotIndex(const TRQTemplateSlot* slot) const
{
    for (const TRQFMSImageData& item : Items) {
        if (slot && item.Slot == slot) {
            return item.SlotIndex;
        }
    }
    return -1;
}

bool TRQFMSImageDataList::ContainsSeriesGuid(const std::string& guid) const
{
    return std::any_of(Items.begin(), Items.end(), [&guid](const TRQFMSImageData& item) {
        return item.Image && SameTextIgnoringCase(item.Image->GetSeriesGuidText(), guid);
    });
}

bool TRQFMSImageDataList::RemoveBySeriesGuid(const std::string& guid)
{
    for (auto it = Items.begin(); it != Items.end(); ++it) {
        if (it->Image && SameTextIgnoringCase(it->Image->GetSeriesGuidText(), guid)) {
            Items.erase(it);
            return true;
        }
    }
    return false;
}

bool TRQFMSImageDataList::RemoveByImage(const TRQUberImage* image)
{
    for (auto it = Items.begin(); it != Items.end(); ++it) {
        if (it->Image == image) {
            Items.erase(it);
            return true;
        }
    }
    return false;
}

void TRQFMSImageDataList::SwapSlots(TRQTemplateSlot* source, TRQTemplateSlot* target, int slotIndex)
{
    TRQFMSImageData* moved = nullptr;
    TRQFMSImageData* occupant = nullptr;
    for (TRQFMSImageData& item : Items) {
        if (item.Slot == source) {
            moved = &item;
        }
        if (item.Slot == target) {
            occupant = &item;
        }
    }
    if (!moved) {
        return;
    }
    const int formerIndex = moved->SlotIndex;
    moved->Slot = target;
    moved->SlotIndex = slotIndex;
    if (occupant) {
        occupant->Slot = source;
        occupant->SlotIndex = formerIndex;
    }
}

// ---- control ----

TRQFullMouthSeries::TRQFullMouthSeries(QWidget* parent) : QWidget(parent), WindowSizeWhenMade(window()->size())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TemplateControl = new TRQTemplate(this);
    layout->addWidget(TemplateControl);
    TemplateControl->SetBackGroundColor(TemplateColor);
    TemplateControl->DefaultSlotBackGroundColor = SlotColor;
    TemplateControl->DefaultSlotColor = SlotColor;
    TemplateControl->SetShowDesignImages(false);
    TemplateControl->SetShowOrigo(false);
    TemplateControl->SetShowSlotNumbers(false);
    TemplateControl->SetShowSlotTitle(ShowSlotTitle);
    TemplateControl->SetMode(tmNormal);
    TemplateControl->OnError = [this](TRQTemplate* sender, const TRQError& error) { DoError(sender, error); };
    TemplateControl->OnSlotMouseDown = [this](TRQTemplate*, TRQTemplateSlot* slot, int index, Qt::MouseButton button,
                                              Qt::MouseButtons, int x,
                                              int y) { HandleSlotMouseDown(slot, index, button, x, y); };
    TemplateControl->OnSlotMouseMove = [this](TRQTemplate*, TRQTemplateSlot* slot, int, Qt::MouseButtons buttons, int x,
                                              int y) { HandleSlotMouseMove(slot, buttons, x, y); };
    TemplateControl->OnSlotMouseUp = [this](TRQTemplate*, TRQTemplateSlot* slot, int index, Qt::MouseButton button,
                                            Qt::MouseButtons, int x,
                                            int y) { HandleSlotMouseUp(slot, index, button, x, y); };
    TemplateControl->OnSlotGuidRequest = [this](TRQTemplate*, TRQTemplateSlot* slot, int, std::string& guid) {
        TRQUberImage* view = Images.FindImageBySlot(slot);
        guid = view ? view->GetSeriesGuidText() : std::string();
    };
    TemplateControl->OnSlotDragOver = [this](TRQTemplate*, TRQTemplateSlot* slot, int, const QMimeData* data,
                                             bool& accept) {
        accept = SlotDragOver(slot, TRQUberImage::FromMimeData(data));
    };
    TemplateControl->OnSlotDragDrop = [this](TRQTemplate*, TRQTemplateSlot* slot, int, const QMimeData* data) {
        SlotDragDrop(slot, TRQUberImage::FromMimeData(data));
    };
    TemplateControl->OnMouseDown = [this](TRQTemplate*, Qt::MouseButtons, int, int) {
        if (OnClicked) {
            OnClicked(this);
        }
    };
}

TRQFullMouthSeries::~TRQFullMouthSeries()
{
    // The views go before the template and its slots.
    ClearImages();
}

void TRQFullMouthSeries::ClearImages()
{
    for (int k = 0; k < Images.GetCount(); ++k) {
        TRQFMSImageData entry;
        Images.GetItem(k, entry);
        if (entry.Slot) {
            entry.Slot->DetachControls();
        }
        delete entry.Image;
    }
    Images.Clear();
    LastPopupSlot = nullptr;
    LastPopupSlotIndex = -1;
    LastPopupImage = nullptr;
}

void TRQFullMouthSeries::SetFullMouthSeries(const TFMSPtr& series)
{
    // A reload drops the views the old slots held before the slots go.
    ClearImages();
    Series = series;
    if (!Series.Get()) {
        TemplateControl->SetXml(std::string());
        return;
    }
    tXmlTreeNodePtr& root = Series->GetXmlPtr();
    if (!root.Get()) {
        root = tXmlTreeNodePtr(new CXmlTreeNode("full_mouth_series"));
    }
    const std::string text = root->GetOrAddChild("full_mouth_series_template")->GetXml();
    tXmlTreeNodePtr parsed(new CXmlTreeNode("full_mouth_series_template"));
    // The template read once, from this parse, for the slot count and the
    // template's slots (what its text gives it).
    const TRQTemplateReadResult read =
        parsed->ParseXml(text) ? ReadTemplateNode(*parsed) : ReadTemplateXml(std::string());
    int failures = 0;
    // The slots' files are asked for before the template builds its slot
    // widgets, so that the reads run while it does; the template makes one
    // slot for each slot it reads.
    const int count = static_cast<int>(read.Slots.size());
    // Read ahead, the slots' rows are flipped for the grey display as they
    // are copied from the files, and counted meanwhile (taken below).
    TRQUberImage::TTurnedRows::UseForDatabaseReadAhead();
    if (OnSlotSeriesAhead) {
        const std::vector<std::string> guids = ReadTemplateSlotSeriesGuids(*parsed);
        if (!guids.empty()) {
            OnSlotSeriesAhead(this, guids);
        }
    }
    TemplateControl->SetRecords(read);
    // A window whose size is known before its slots load (shown, or a
    // hidden window sized by its owner since this control was made; one
    // placed only after its load still has the size its constructor gave
    // it) has its slots laid out now, at the size they are drawn at, so that
    // each view zooms its image for its slot before the first paint: on a
    // single thread as soon as the image is prepared, while it is still in
    // the caches; beside workers, on them as each view gets its image (the
    // GUI thread zooms only those no worker has begun once every view has
    // its image). A window
    // sized only later zooms as it first paints (over the workers); one
    // resized later zooms again, as any resize does.
    QWidget* top = window();
    const bool sized =
        isVisible() || (!top->isVisible() && top->testAttribute(Qt::WA_Resized) && top->size() != WindowSizeWhenMade);
    if (sized)
        SettleLayout(top);
    const unsigned prepareThreads = FmsPrepareThreadLimit();
    const bool prepareHere = prepareThreads <= 1;
    // Beside workers, each view set up hands its zoom to them at once; the
    // GUI thread keeps to the views (it zooms only what no worker has begun
    // once every view is set up), and the views are kept to this load until
    // the batch is finished below. A zoom (a fraction of a read) is taken
    // only when no read or preparation waits: the workers left without a
    // read make the pictures while the others read. A zoom put before the
    // waiting reads held up every worker's next read, and queued behind them
    // it still held up the reads queued after it (each read hands on the
    // next one); the last reads, which hold up the window, ended later.
    TRQCustomImage::TCopyBatch zooms(prepareThreads, TJobPlace::WhenIdle);
    const auto zoom = [&zooms, prepareHere](TRQUberImage* view) {
        SendPendingResizeEvents(view);
        if (auto* display = dynamic_cast<TRQCustomImage*>(&view->ShownDisplay())) {
            if (prepareHere) {
                display->FollowControlSize();
                display->MakePendingCopy();
            } else {
                zooms.Add(display);
            }
        }
    };
    // The slots' series are looked up in order; each image is taken as its
    // read is done (in slot order when no read waits), its preparation then
    // starts on a worker, and each view (built when its series is found)
    // gets its image as soon as its preparation is done: a slot whose file
    // is read late holds up only its own view, not those of the slots after
    // it. The list of views and the progress stay in slot order.
    struct TLoadedSlot {
        int Index = 0;
        bool Success = false;
        CSafePtr<CImageSeries> Series;
        // An image still to be taken from its series.
        bool Untaken = false;
        bool Finished = false;
        std::future<TRQUberImage::TPrepared> Prepared;
        // The preparation handed to the workers, which the GUI thread runs
        // itself when it would wait for it.
        std::shared_ptr<TFmsSlotPreparation> Job;
        // The slot whose preparation this slot's image shares (an image in
        // two slots is prepared once), or -1.
        std::ptrdiff_t Owner = -1;
        // The slot's view, made as soon as its series is found (while the
        // files are still read), its image set once prepared.
        TRQUberImage* View = nullptr;
    };
    std::deque<TLoadedSlot> loaded;
    // Views built for slots that were never shown (a load given up) go
    // with this load.
    struct TUnshownViews {
        std::deque<TLoadedSlot>& Slots;
        ~TUnshownViews()
        {
            for (TLoadedSlot& entry : Slots)
                delete entry.View;
        }
    } unshown{loaded};
    std::map<const CImage*, std::ptrdiff_t> submitted;
    const auto finish = [&](TLoadedSlot& entry) {
        const int i = entry.Index;
        bool success = entry.Success;
        if (success && entry.Series.Get()) {
            TRQTemplateSlot* slot = TemplateControl->GetSlot(i);
            TRQUberImage* view = entry.View;
            entry.View = nullptr;
            try {
                if (!view)
                    view = CreateSlotImage(slot, entry.Series);
                if (entry.Prepared.valid()) {
                    // Zoomed on the workers below, the view's grey tables
                    // are built there too.
                    view->LeavePreparedTablesToZoom = sized && !prepareHere;
                    view->SetImageSeries(entry.Series, 0, entry.Prepared.get());
                    view->LeavePreparedTablesToZoom = false;
                } else {
                    view->SetImageSeries(entry.Series, 0);
                }
                Images.AddInSlotOrder(view, slot, i);
                slot->AttachControl(view);
                if (OnImageAddedToSlot) {
                    OnImageAddedToSlot(this, view);
                }
                // The last step: a view whose zoom is handed over is not
                // dropped below.
                if (sized)
                    zoom(view);
            } catch (...) {
                success = false;
                if (view) {
                    Images.RemoveByImage(view);
                    slot->DetachControls();
                    delete view;
                }
            }
        } else {
            success = false;
        }
        // A view made for a slot whose image could not be had goes unseen.
        delete entry.View;
        entry.View = nullptr;
        if (!success) {
            ++failures;
        }
        entry.Finished = true;
    };
    std::size_t reported = 0;
    const auto reportProgress = [&] {
        for (; reported < loaded.size() && loaded[reported].Finished; ++reported) {
            if (OnImageLoadProgress) {
                OnImageLoadProgress(this, static_cast<int>(std::trunc(loaded[reported].Index * 100.0 / count)));
            }
        }
    };
    // A slot with a preparation of its own is shown once that is done; one
    // without (an image shared with another slot, a failure) after the slots
    // before it and the slot it shares with.
    const auto mayFinish = [&](std::size_t k) {
        const TLoadedSlot& entry = loaded[k];
        if (entry.Untaken || entry.Finished)
            return false;
        if (entry.Prepared.valid())
            return entry.Prepared.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        return k == reported && (entry.Owner < 0 || loaded[static_cast<std::size_t>(entry.Owner)].Finished);
    };
    // Shows every slot whose work is done; false when none was.
    const auto showReady = [&] {
        bool any = false;
        for (std::size_t k = reported; k < loaded.size(); ++k) {
            if (mayFinish(k)) {
                finish(loaded[k]);
                reportProgress();
                any = true;
            }
        }
        return any;
    };
    const auto take = [&](std::size_t k) {
        TLoadedSlot& entry = loaded[k];
        entry.Untaken = false;
        try {
            // A read ahead's image with its rows flipped and counted is
            // taken so for a view in grey (the preparation gives a view
            // that keeps the original the flipped rows as its copy); the
            // claim gives any other back as the plain load gives it.
            TRQLiteTurnedClaim claim;
            TImagePtr image = entry.Series->GetImage(0);
            if (!image.Get()) {
                return;
            }
            const auto [owner, first] = submitted.emplace(image.Get(), static_cast<std::ptrdiff_t>(k));
            if (!first) {
                // An image in a second slot is not prepared again: its view
                // is made after the first one's, whose preparation it uses.
                entry.Owner = owner->second;
                return;
            }
            // A view that keeps the original makes its thumbnail when it is
            // asked for (the image stays as it is): none is made here.
            const bool keeps = FmsSlotKeepsOriginal(entry.Series);
            const bool grey = FmsSlotShowsGrey(entry.Series);
            const std::shared_ptr<TRQUberImage::TTurnedRows> rows =
                grey ? TRQUberImage::TTurnedRows::OfClaim(claim, image) : nullptr;
            if (!prepareHere) {
                // The worker also counts the histogram and makes the working
                // copy of a view that keeps the original, turned as the grey
                // display shows it: each of them was a pass over the pixels
                // on the GUI thread.
                entry.Job = SubmitFmsSlotPreparation(image, keeps, !keeps, grey, rows, entry.Prepared);
            } else {
                // With a single worker nothing would run beside the GUI
                // thread: it prepares the image itself, while it is fresh
                // from its file, so that the histogram is counted once for
                // the thumbnail and the display.
                std::promise<TRQUberImage::TPrepared> here;
                here.set_value(TRQUberImage::PrepareImage(image, keeps, !keeps, grey, rows.get()));
                entry.Prepared = here.get_future();
            }
            if (rows)
                claim.Keep();
        } catch (...) {
            // Shown without preparation.
        }
    };
    // The reads and preparations run on the program's workers: with nothing
    // to do, this thread sleeps until one of the workers' jobs ends (each of
    // them a read or a preparation, or a zoom) rather than looking again
    // every moment, which took processor time from the workers on a busy
    // machine. `ended` is the workers' count of ended jobs taken before the
    // work was last looked at.
    TWorkerPool& workers = TWorkerPool::Shared();
    constexpr std::chrono::milliseconds kJobEndWait(1);
    // While nothing is ready: a preparation no worker has begun is run here,
    // else one still running is waited for. False when none runs.
    const auto helpPreparations = [&](std::uint64_t ended) {
        for (std::size_t k = reported; k < loaded.size(); ++k) {
            if (!loaded[k].Finished && loaded[k].Job && loaded[k].Job->TryRun())
                return true;
        }
        for (std::size_t k = reported; k < loaded.size(); ++k) {
            TLoadedSlot& entry = loaded[k];
            if (!entry.Finished && entry.Prepared.valid() &&
                entry.Prepared.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                if (!workers.WaitForJobEnd(ended, kJobEndWait))
                    entry.Prepared.wait_for(std::chrono::microseconds(50));
                return true;
            }
        }
        return false;
    };
    for (int i = 1; i <= count; ++i) {
        tXmlTreeNodePtr slotNode = parsed->GetChildByAttribute("slot", "index", std::to_string(i));
        if (!slotNode.Get()) {
            continue;
        }
        const std::string guid = slotNode->GetAttributeChildValue("guid");
        if (guid.empty()) {
            continue;
        }
        TLoadedSlot entry;
        entry.Index = i;
        if (OnLoadSlotSeries) {
            OnLoadSlotSeries(this, guid, entry.Series, entry.Success);
        }
        entry.Untaken = entry.Success && entry.Series.Get() && entry.Series->GetImageCount() > 0;
        // The view is built now, while the files are read; it gets its image
        // and its place in the slot once the image is prepared (one that
        // cannot be built here is built then).
        if (entry.Untaken) {
            try {
                entry.View = CreateSlotImage(TemplateControl->GetSlot(i), entry.Series);
            } catch (...) {
                entry.View = nullptr;
            }
        }
        loaded.push_back(std::move(entry));
    }
    // The template's parse is let go now, while the files are read, rather
    // than after the last slot is shown.
    parsed.Reset();
    // The images are taken as their reads are done; while none is, the
    // slots whose preparation is done are shown, the views made are zoomed
    // and the preparations helped; with nothing else to do, the reads are
    // waited for (the first image still to take is read here when it has no
    // read ahead).
    for (;;) {
        const std::uint64_t ended = workers.JobsEnded();
        std::size_t first = loaded.size();
        std::size_t atHand = loaded.size();
        for (std::size_t k = 0; k < loaded.size() && atHand == loaded.size(); ++k) {
            if (!loaded[k].Untaken)
                continue;
            if (first == loaded.size())
                first = k;
            if (loaded[k].Series->IsImageAtHand(0))
                atHand = k;
        }
        if (first == loaded.size())
            break;
        if (atHand == loaded.size() && (showReady() || helpPreparations(ended)))
            continue;
        // Until a read ends: a later slot's read that ends first is taken
        // before the first one's. A read not given to the workers is waited
        // for a moment at a time.
        if (atHand == loaded.size() && (workers.WaitForJobEnd(ended, kJobEndWait) ||
                                        !loaded[first].Series->WaitImageAtHand(0, std::chrono::microseconds(50))))
            continue;
        take(atHand != loaded.size() ? atHand : first);
        showReady();
    }
    // Every image taken: the rest shown as their preparations end.
    while (reported < loaded.size()) {
        const std::uint64_t ended = workers.JobsEnded();
        if (showReady() || helpPreparations(ended))
            continue;
        // Only a preparation that failed to start could be left: shown
        // without waiting further.
        for (std::size_t k = reported; k < loaded.size(); ++k) {
            if (!loaded[k].Finished && loaded[k].Prepared.valid())
                loaded[k].Prepared.wait();
        }
        if (!showReady())
            break;
    }
    zooms.Finish();
    if (failures > 0) {
        docmsg::Show(Translate("Some images could not be opened."), docmsg::Error, docmsg::Ok);
    }
}

TRQUberImage* TRQFullMouthSeries::CreateSlotImage(TRQTemplateSlot* slot, const CSafePtr<CImageSeries>& series)
{
    TRQImageType modality = rqitUnknown;
    try {
        if (series.Get() && series->GetImageCount() > 0) {
            modality = GetImageModality(series->GetImageInfo(0));
        }
    } catch (...) {
        modality = rqitUnknown;
    }
    auto* view = new TRQUberImage(slot);
    view->installEventFilter(this);
    view->SetBackgroundColor(ToTColor(TemplateColor));
    view->SetForceToGrayscale(modality != rqitPhoto);
    view->SetKeepOriginalImage(FmsSlotKeepsOriginal(series));
    view->SetCreateOriginalThumbnails(true);
    view->SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
    view->SetFitToView(true);
    view->OnError = [this, view](void*, TRQError& error) { DoError(view, error); };
    view->OnImageModified = [this, view]() {
        if (OnImageModified) {
            OnImageModified(this, view);
        }
    };
    view->OnGetDefaultImageSettings = [this, view](TImagePtr image, bool initializing, TBaseOperation& baseOp,
                                                   TWindowingPriority& priority, int& brightness, int& contrast,
                                                   double& squeeze, double& gamma, bool& qa) {
        if (OnGetDefaultImageSettings) {
            OnGetDefaultImageSettings(view, image, initializing, baseOp, priority, brightness, contrast, squeeze, gamma,
                                      qa);
        }
    };
    view->OnGetRestoredImageSettings = view->OnGetDefaultImageSettings;
    view->OnGetDefaultCalibration = [this, view](TImagePtr image, double& w, double& h) {
        if (OnGetDefaultCalibration) {
            OnGetDefaultCalibration(view, image, w, h);
        }
    };
    view->OnGetSoftwareVersion = [this, view](std::string& version) {
        if (OnGetSoftwareVersion) {
            OnGetSoftwareVersion(view, version);
        }
    };
    view->OnRestoreImages = [this, view](TSeriesPtr restored) {
        if (OnRestoreImages) {
            OnRestoreImages(view, restored);
        }
    };
    view->OnMouseLeave = [this, view]() {
        if (OnImageMouseLeave) {
            OnImageMouseLeave(view);
        }
    };
    view->OnMouseMove = [this, view](bool over, int x, int y, int grey) {
        if (OnImageMouseMove) {
            OnImageMouseMove(view, over, x, y, grey);
        }
    };
    return view;
}

bool TRQFullMouthSeries::eventFilter(QObject* watched, QEvent* event)
{
    (void)watched;
    (void)event;
    return false;
}

void TRQFullMouthSeries::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The slots paint after this widget, one after another. The zoomed
    // copies they have not made yet are made here together, spread over the
    // workers, instead of each on the GUI thread as its slot paints.
    const unsigned threads = FmsPrepareThreadLimit();
    if (threads <= 1 || Images.GetCount() < 2)
        return;
    // Drawn while hidden (grabbed, printed, put on the clipboard), the
    // template, its slots and their views hold the resize events of the
    // layout until each is drawn: they are delivered here first, in the same
    // order, so that each view sizes its copy as it will paint it.
    SendPendingResizeEvents(TemplateControl);
    std::vector<TRQCustomImage*> displays;
    for (int i = 0; i < Images.GetCount(); ++i) {
        if (TRQUberImage* view = Images.GetImage(i))
            displays.push_back(dynamic_cast<TRQCustomImage*>(&view->ShownDisplay()));
    }
    TRQCustomImage::MakePendingCopies(displays, threads);
}

int TRQFullMouthSeries::GetImageSaveStatus(int index) const
{
    CSafePtr<CImageSeries> series = GetImageSeries(index);
    return series.Get() ? static_cast<int>(GetSeriesSaveStatus(series->GetInfo())) : 0;
}

TRQTemplateSlot* TRQFullMouthSeries::GetSlot(int index) const
{
    try {
        return TemplateControl->GetSlot(index);
    } catch (...) {
        return nullptr;
    }
}

bool TRQFullMouthSeries::FindSeries(const std::string& guid, CSafePtr<CImageSeries>& series, TRQUberImage*& image) const
{
    image = Images.FindImageBySeriesGuid(guid);
    series = image ? image->GetImageSeries() : CSafePtr<CImageSeries>();
    return series.Get() != nullptr;
}

bool TRQFullMouthSeries::FindSlotOfSeries(const std::string& guid, TRQTemplateSlot*& slot) const
{
    slot = Images.FindSlotBySeriesGuid(guid);
    return slot != nullptr;
}

bool TRQFullMouthSeries::GetSlotImage(const TRQTemplateSlot* slot, TRQUberImage*& image) const
{
    image = Images.FindImageBySlot(slot);
    return image != nullptr;
}

bool TRQFullMouthSeries::GetSlotIndex(const TRQTemplateSlot* slot, int& index) const
{
    index = Images.FindSlotIndex(slot);
    return index >= 0;
}

bool TRQFullMouthSeries::HasEmptySlot() const
{
    for (int i = 1; i <= TemplateControl->GetSlotCount(); ++i) {
        if (TemplateControl->GetSlot(i)->GetAttachedControlCount() == 0) {
            return true;
        }
    }
    return false;
}

bool TRQFullMouthSeries::FindEmptySlot(TRQSlotType type, TRQTemplateSlot*& slot, int& index) const
{
    const int count = TemplateControl->GetSlotCount();
    const int start = index >= 1 && index <= count ? index : 1;
    slot = nullptr;
    index = -1;
    for (int step = 0; step < count; ++step) {
        const int i = (start - 1 + step) % count + 1;
        TRQTemplateSlot* candidate = TemplateControl->GetSlot(i);
        if (candidate->GetSlotType() == type && candidate->GetAttachedControlCount() == 0) {
            slot = candidate;
            index = i;
            return true;
        }
    }
    return false;
}

bool TRQFullMouthSeries::AddImageToSlot(TRQTemplateSlot* slot, int slotIndex, const CSafePtr<CImageSeries>& series)
{
    if (!slot || !series.Get()) {
        return false;
    }
    TRQUberImage* view = nullptr;
    try {
        view = CreateSlotImage(slot, series);
        Images.Add(view, slot, slotIndex);
        view->SetImageSeries(series, 0);
        slot->AttachControl(view);
        if (OnImageAddedToSlot) {
            OnImageAddedToSlot(this, view);
        }
        return true;
    } catch (...) {
        if (view) {
            Images.RemoveByImage(view);
            slot->DetachControls();
            delete view;
        }
        return false;
    }
}

bool TRQFullMouthSeries::RemoveSeries(const std::string& guid)
{
    TRQTemplateSlot* slot = Images.FindSlotBySeriesGuid(guid);
    if (!slot) {
        return true;
    }
    TRQUberImage* view = Images.FindImageBySeriesGuid(guid);
    const bool removed = Images.RemoveBySeriesGuid(guid);
    if (LastPopupImage == view) {
        LastPopupImage = nullptr;
    }
    slot->FreeAttachedControls();
    return removed;
}

bool TRQFullMouthSeries::ReloadImageState(const std::string& guid)
{
    TRQUberImage* view = Images.FindImageBySeriesGuid(guid);
    TRQTemplateSlot* slot = Images.FindSlotBySeriesGuid(guid);
    if (view) {
        view->ClearUndoBuffers();
        view->UpdateFromImageXml();
    }
    if (slot) {
        slot->update();
    }
    return view != nullptr;
}

void TRQFullMouthSeries::ApplyFilter(const std::string& guid, int filterType)
{
    TRQUberImage* view = Images.FindImageBySeriesGuid(guid);
    if (!view) {
        return;
    }
    try {
        view->ApplyFilter(static_cast<TFilterType>(filterType));
    } catch (...) {
        DoError(view, TRQError("Unexpected error occurred while filtering.", 2, "TRQFullMouthSeries", "ApplyFilter", "",
                               false));
    }
}

bool TRQFullMouthSeries::StoreTemplateXml() { return StoreTemplateXmlTo(Series); }

bool TRQFullMouthSeries::StoreTemplateXmlTo(const TFMSPtr& series)
{
    if (!series.Get()) {
        return false;
    }
    const std::string text = TemplateControl->GetXml();
    tXmlTreeNodePtr& root = series->GetXmlPtr();
    if (!root.Get()) {
        return false;
    }
    tXmlTreeNodePtr& child = root->GetOrAddChild("full_mouth_series_template");
    if (!child.Get()) {
        return false;
    }
    return child->ParseXml(text, false);
}

bool TRQFullMouthSeries::HideDesignImages()
{
    TemplateControl->SetShowDesignImages(false);
    return true;
}

void TRQFullMouthSeries::SetSensorImageSetName(const std::string& name)
{
    TemplateControl->SetSensorImageSetName(name);
}

void TRQFullMouthSeries::SetTemplateColor(const QColor& colour)
{
    if (colour == TemplateColor) {
        return;
    }
    TemplateColor = colour;
    TemplateControl->SetBackGroundColor(colour);
    for (int k = 0; k < Images.GetCount(); ++k) {
        Images.GetImage(k)->SetBackgroundColor(ToTColor(colour));
    }
}

void TRQFullMouthSeries::SetSlotColor(const QColor& colour)
{
    if (colour == SlotColor) {
        return;
    }
    SlotColor = colour;
    for (int i = 1; i <= TemplateControl->GetSlotCount(); ++i) {
        TemplateControl->GetSlot(i)->SetBackGroundColor(colour);
        TemplateControl->GetSlot(i)->SetSlotColor(colour);
    }
}

void TRQFullMouthSeries::SetShowSlotTitle(bool value)
{
    if (value == ShowSlotTitle) {
        return;
    }
    ShowSlotTitle = value;
    TemplateControl->SetShowSlotTitle(value);
}

void TRQFullMouthSeries::SetCalcBrightnessFromContrast(bool value)
{
    if (value == CalcBrightnessFromContrast) {
        return;
    }
    CalcBrightnessFromContrast = value;
    for (int k = 0; k < Images.GetCount(); ++k) {
        Images.GetImage(k)->SetCalcBrightnessFromContrast(value);
    }
}

void TRQFullMouthSeries::DoError(QObject* sender, const TRQError& error)
{
    if (OnError) {
        OnError(sender, error);
    }
}

void TRQFullMouthSeries::HandleSlotMouseDown(TRQTemplateSlot* slot, int slotIndex, Qt::MouseButton button, int x, int y)
{
    if (OnClicked) {
        OnClicked(this);
    }
    if (button == Qt::LeftButton) {
        TRQUberImage* view = Images.FindImageBySlot(slot);
        if (view) {
            const QSize drawn = DrawnImageSize(view);
            if (x < drawn.width() && y < drawn.height() && OnOpenImageSlot) {
                bool success = false;
                OnOpenImageSlot(this, view, success);
            }
        } else if (OnSelectEmptyImageSlot) {
            OnSelectEmptyImageSlot(this, slot, slotIndex);
        }
    } else if (button == Qt::RightButton) {
        RightButton = true;
        RightButtonPoint = QPoint(x, y);
    }
}

void TRQFullMouthSeries::HandleSlotMouseMove(TRQTemplateSlot* slot, Qt::MouseButtons buttons, int x, int y)
{
    if (!(buttons & Qt::RightButton) || !RightButton || !slot->Dressing()->GetCaption().empty()) {
        return;
    }
    TRQUberImage* view = Images.FindImageBySlot(slot);
    if (!view) {
        return;
    }
    const double dx = x - RightButtonPoint.x();
    const double dy = y - RightButtonPoint.y();
    if (std::sqrt(dx * dx + dy * dy) >= 5.0) {
        RightButton = false;
        RightButtonPoint = QPoint();
        if (OnStartDrag) {
            OnStartDrag(view);
        } else {
            view->DoStartDrag();
        }
    }
}

void TRQFullMouthSeries::HandleSlotMouseUp(TRQTemplateSlot* slot, int slotIndex, Qt::MouseButton button, int x, int y)
{
    if (button != Qt::RightButton) {
        return;
    }
    RightButton = false;
    RightButtonPoint = QPoint();
    if (!PopupMenusEnabled) {
        return;
    }
    LastPopupSlot = slot;
    LastPopupSlotIndex = slotIndex;
    if (OnLastPopupSlotChanged) {
        OnLastPopupSlotChanged(this);
    }
    LastPopupImage = Images.FindImageBySlot(slot);
    QMenu* menu = LastPopupImage ? ImageSlotPopupMenu.data() : EmptySlotPopupMenu.data();
    if (menu && !menu->isEmpty()) {
        menu->popup(slot->mapToGlobal(QPoint(x, y)));
    }
}

bool TRQFullMouthSeries::SlotDragOver(TRQTemplateSlot* slot, TRQUberImage* view)
{
    if (!view || !slot) {
        return false;
    }
    bool accept = true;
    if (OnImageAcceptQuery) {
        OnImageAcceptQuery(this, view, slot, accept);
    }
    return accept;
}

void TRQFullMouthSeries::SlotDragDrop(TRQTemplateSlot* slot, TRQUberImage* view)
{
    if (!view || !slot) {
        return;
    }
    const int slotIndex = TemplateControl->GetSlotIndex(slot);
    if (view->parentWidget() && Images.FindImageBySeriesGuid(view->GetSeriesGuidText()) == view) {
        // A move inside the series: the occupant goes to the dragged image's slot.
        TRQTemplateSlot* source = Images.FindSlotBySeriesGuid(view->GetSeriesGuidText());
        if (!source) {
            return;
        }
        source->DetachControls();
        if (source != slot) {
            TRQUberImage* occupant = Images.FindImageBySlot(slot);
            slot->DetachControls();
            if (occupant) {
                source->AttachControl(occupant);
            }
        }
        slot->AttachControl(view);
        Images.SwapSlots(source, slot, slotIndex);
        if (OnImageSlotChanged) {
            OnImageSlotChanged(this, view);
        }
        return;
    }
    // A view of another window: the occupant leaves for a window of its own,
    // the slot shows a copy of the dropped view.
    if (TRQUberImage* occupant = Images.FindImageBySlot(slot); occupant && OnExtractImage) {
        OnExtractImage(this, occupant);
    }
    if (Images.FindImageBySlot(slot)) {
        return;
    }
    TRQUberImage* copy = nullptr;
    try {
        copy = CreateSlotImage(slot, view->GetImageSeries());
        if (!copy->CopyFrom(view)) {
            throw 0;
        }
    } catch (...) {
        delete copy;
        return;
    }
    Images.Add(copy, slot, slotIndex);
    slot->AttachControl(copy);
    if (OnImageAttached) {
        OnImageAttached(this, view);
    }
}

bool TRQFullMouthSeries::GetSlotsExtent(int& width, int& height) const
{
    const int count = TemplateControl->GetSlotCount();
    if (count == 0) {
        width = 0;
        height = 0;
        return false;
    }
    int minLeft = TemplateControl->width();
    int minTop = TemplateControl->height();
    int maxRight = 0;
    int maxBottom = 0;
    for (int i = 1; i <= count; ++i) {
        const QRect g = TemplateControl->GetSlot(i)->geometry();
        minLeft = std::min(minLeft, g.left());
        minTop = std::min(minTop, g.top());
        maxRight = std::max(maxRight, g.left() + g.width());
        maxBottom = std::max(maxBottom, g.top() + g.height());
    }
    width = maxRight - minLeft;
    height = maxBottom - minTop;
    return true;
}

bool TRQFullMouthSeries::GetFitSize(int maxWidth, int maxHeight, int& width, int& height) const
{
    int w = 0;
    int h = 0;
    if (!GetSlotsExtent(w, h) || w <= 0 || h <= 0) {
        width = 0;
        height = 0;
        return false;
    }
    const double scale = std::min(static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h);
    width = static_cast<int>(w * scale);
    height = static_cast<int>(h * scale);
    return width > 0 && height > 0;
}

bool TRQFullMouthSeries::AllImagesPainted() const
{
    for (int k = 0; k < Images.GetCount(); ++k) {
        TRQUberImage* view = Images.GetImage(k);
        if (view && view->GetImageSeries().Get() && !view->GetWorkingImage().Get()) {
            return false;
        }
    }
    return true;
}

template <class Paint>
bool TRQFullMouthSeries::RenderFitted(int maxWidth, int maxHeight, const QColor& templateColour,
                                      const QColor& slotColour, Paint paint)
{
    int fitWidth = 0;
    int fitHeight = 0;
    if (!GetFitSize(maxWidth, maxHeight, fitWidth, fitHeight)) {
        return false;
    }
    // Updates stay on: a widget whose updates are off renders none of its
    // children (the slots' pictures), and the resize below is undone before
    // the event loop paints anything.
    const QColor oldTemplate = TemplateColor;
    const QColor oldSlot = SlotColor;
    const QSize oldSize = TemplateControl->size();
    auto* layout = this->layout();
    layout->removeWidget(TemplateControl);
    SetTemplateColor(templateColour);
    SetSlotColor(slotColour);
    TemplateControl->resize(fitWidth, fitHeight);
    bool result = false;
    try {
        result = paint();
    } catch (...) {
        result = false;
    }
    SetTemplateColor(oldTemplate);
    SetSlotColor(oldSlot);
    layout->addWidget(TemplateControl);
    TemplateControl->resize(oldSize);
    return result;
}

bool TRQFullMouthSeries::RenderToBitmap(QImage& bitmap, const QColor& colour, int maxWidth, int maxHeight)
{
    bitmap = QImage();
    if (!AllImagesPainted()) {
        return false;
    }
    return RenderFitted(maxWidth, maxHeight, colour, colour, [this, &bitmap]() {
        QImage picture(TemplateControl->size(), QImage::Format_RGB888);
        picture.fill(Qt::white);
        TemplateControl->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        if (!AllImagesPainted()) {
            return false;
        }
        bitmap = picture;
        return true;
    });
}

bool TRQFullMouthSeries::RenderAtNaturalSize(QImage& bitmap, const QColor& colour)
{
    int w = 0;
    int h = 0;
    if (!GetSlotsExtent(w, h)) {
        bitmap = QImage();
        return false;
    }
    return RenderToBitmap(bitmap, colour.isValid() ? colour : TemplateColor, w, h);
}

bool TRQFullMouthSeries::RenderWithImages(QImage& bitmap, int maxWidth, int maxHeight)
{
    bitmap = QImage();
    return RenderFitted(maxWidth, maxHeight, Qt::white, Qt::white, [this, &bitmap]() {
        QImage picture(TemplateControl->size(), QImage::Format_RGB888);
        picture.fill(Qt::white);
        TemplateControl->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        bitmap = picture;
        return true;
    });
}

bool TRQFullMouthSeries::RenderThumbnail(CSafePtr<CImage>& image, int maxWidth, int maxHeight)
{
    image.Reset();
    QImage bitmap;
    try {
        if (!RenderWithImages(bitmap, maxWidth, maxHeight) || !BitmapToImage(bitmap, image)) {
            image.Reset();
            return false;
        }
    } catch (...) {
        image.Reset();
        return false;
    }
    return image.Get() != nullptr;
}
