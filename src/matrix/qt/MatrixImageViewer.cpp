/*
 * Shows a series of images as a grid of cells, or as a single cell in stack mode. The panel draws
 * the cells, while a small pool of full-featured views lies over the visible ones: view p shows
 * the image at first visible index plus p. During a scroll the views are hidden and light overlays
 * are painted over the cells; when it ends, the views are attached to their new images. Settings
 * pass between views and cells through the image XML, so views write to it before they are emptied
 * or hidden. Views must exist before the panel gets its cells, and displayed indices differ from
 * series indices while just bookmarked images are shown.
 */
#include "matrix/qt/MatrixImageViewer.h"

#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>

#include <algorithm>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/MatrixXmlParameters.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixArtwork.h"
#include "matrix/qt/MatrixCustomImageIFImpl.h"
#include "matrix/qt/MatrixUberIFImpl.h"
#include "matrix/qt/ScrollBarEx.h"
#include "view/qt/InfoOverlayLayer.h"
#include "view/qt/UberImage.h"

// Adapts a QTimer to the timer interface the viewer state works with. It holds a reference, so the
// QTimer has to outlive it. The single-shot behaviour is not set here but on the QTimer itself, in
// the viewer's constructor.
class TZQMMatrixImageViewer::TTimer : public IZQMSingleShotTimer
{
public:
    explicit TTimer(QTimer& timer) : FTimer(timer) {}
    // Starting a running QTimer restarts it, so repeated calls push the timeout back and it fires
    // once, after the last of them.
    void Start(int ms) override { FTimer.start(ms); }
    void Stop() override { FTimer.stop(); }

private:
    QTimer& FTimer;
};

namespace
{
constexpr int ScrollBarHeight = 16;
constexpr int CellBorderWidth = 4;
constexpr const char* Component = "TZQMMatrixImageViewer";
} // namespace

// The order of construction matters. The panel and the timer port come before the state, which is
// built from both, and the callbacks and interfaces are in place before ForceMatrixSize creates
// the first views, because CreateUberImage hooks each cell view to FUberInterface.
TZQMMatrixImageViewer::TZQMMatrixImageViewer(QWidget* parent) : QWidget(parent)
{
    // Tells Qt that this widget paints all its pixels itself, so the background is not erased
    // before a paint, which avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 200);
    FColorMap = TColorMapPtr(new CColorMap());
    FBookmarkImages = ZQMArtworkIconList(ZQMBookmarkImage);
    FHourGlassImages = ZQMArtworkIconList(ZQMHourGlassImage);

    FProgressBar = new QProgressBar(this);
    FProgressBar->setTextVisible(false);
    FProgressBar->hide();
    FMatrixPanel = new TZQMImageMatrixPanel(this);
    FMatrixPanel->SetSelectOnClick(false);
    FMatrixPanel->SetCellBorderWidth(CellBorderWidth);
    FMatrixPanel->SetSelectionBorderColor(Qt::blue);
    FMatrixPanel->SetCommonLutForAllImages(FCommonLutForAllImages);
    // The overlays are not widgets. They are drawn with the panel's own painter, so making one
    // change on screen means repainting the panel.
    FMatrixPanel->OnPaintOverCells = [this](QPainter& painter) { PaintInfoOverlays(painter); };
    FScrollBar = new TScrollBarEx(Qt::Horizontal, this);
    FScrollBar->setRange(0, 0);

    // Without this the timer would repeat and report the end of the same scroll again and again.
    FEndScrollTimer.setSingleShot(true);
    FTimerPort = std::make_unique<TTimer>(FEndScrollTimer);
    FState = std::make_unique<TZQMMatrixViewerState>(FMatrixPanel->Model(), *FTimerPort);
    FUberInterface = std::make_unique<TZQMMatrixUberIFImpl>(this);
    FCustomImageInterface = std::make_unique<TZQMMatrixCustomImageIFImpl>(this);

    FImageStates.OnError = [this](const std::string& m, const std::string& f, const std::string& d) { Error(m, f, d); };
    // A changed image state, such as a bookmark, shows in the overlays of the views and of the
    // cells, and this one call refreshes both sets.
    FImageStates.OnStatesChanged = [this] { UpdateUberImageInfoOverlayContents(); };
    FPointers.OnError = [this](const std::string& m, const std::string& f, const std::string& d) { Error(m, f, d); };

    // The owner's progress handlers run whether or not the built-in bar is enabled, so an
    // application can show progress in its own way and leave FShowProgressBar off.
    FProgress.OnProgressStart = [this](int lo, int hi) {
        if (OnProgressStart)
            OnProgressStart(lo, hi);
        if (FShowProgressBar)
        {
            FProgressBar->setRange(lo, hi);
            FProgressBar->setValue(0);
            FProgressBar->show();
            // The bar was created before the panel, and Qt stacks later siblings on top, so
            // without raising it the panel would cover it.
            FProgressBar->raise();
        }
    };
    FProgress.OnProgress = [this](int position) {
        if (OnProgress)
            OnProgress(position);
        // QProgressBar ignores values outside its range. Clamping makes an overshoot show as full:
        // with a range of 0 to 10, position 12 sets 10 instead of leaving the old value.
        if (FShowProgressBar)
            FProgressBar->setValue(std::min(position, FProgressBar->maximum()));
    };
    FProgress.OnProgressEnd = [this] {
        if (OnProgressEnd)
            OnProgressEnd();
        if (FShowProgressBar)
        {
            FProgressBar->setValue(FProgressBar->maximum());
            FProgressBar->hide();
        }
    };

    // The tools are handed out again because a view-bound tool belongs to the active view alone,
    // and the active view has just changed.
    FState->OnLastSelectedImageChange = [this] {
        FMatrixPanel->update();
        UpdateUberImageActiveTools();
        if (OnLastSelectedImageChange)
            OnLastSelectedImageChange();
    };
    FState->OnViewChange = [this] {
        FMatrixPanel->update();
        if (OnViewChange)
            OnViewChange();
    };
    FState->OnUnselectGraphics = [this] { ForEachView("UnselectAllGraphicsItems", [](TRQUberImage& v) { v.UnselectAllGraphicsItems(); }); };
    FState->OnHighlightActiveCell = [this](int index) { HighlightActiveCell(index); };
    FState->OnScrollStart = [this] {
        // The cells read the view settings from the XML: let the views write
        // theirs before they hide.
        UpdateUberImageChangesToXml();
        // Has to follow the XML write above, or the cells would build their LUTs from settings
        // older than those the user just saw in the views.
        FMatrixPanel->UpdateCellLuts(true);
        SetAllUberImagesVisibility(false);
        SetAllInfoOverlaysVisibility(true);
        UpdateInfoOverlayContents();
    };
    FState->OnScrollEnd = [this](bool show) {
        // Forced, because the views are still hidden from the scroll start and an unforced call
        // would return early. It also has to precede the visibility call, which shows just those
        // views that already hold a series.
        UpdateVisibleCellUbers(true);
        SetAllUberImagesVisibility(show);
        // Overlays and views are shown in turn: when the views stay hidden (show is false), the
        // painted overlays remain to label the cells.
        SetAllInfoOverlaysVisibility(!show);
        UpdateInfoOverlayContents();
        FMatrixPanel->update();
    };

    FMatrixPanel->OnVisibleCellResize = [this](int index, const QRect& r) { MatrixVisibleCellResize(index, r); };
    FMatrixPanel->OnVisibleCellsChange = [this](int first, int last) { MatrixVisibleCellsChange(first, last); };
    FMatrixPanel->OnMatrixSizeChange = [this] { UpdateScrollBarRange(); };
    FMatrixPanel->OnCellMouseDown = [this](int index, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
        if (!OnCellMouseDown)
            return;
        // Buttons other than right and middle are reported as left.
        const TMouseButton b = button == Qt::RightButton ? mbRight : button == Qt::MiddleButton ? mbMiddle : mbLeft;
        TShiftState shift = 0;
        if (mods & Qt::ShiftModifier)
            shift |= ssShift;
        if (mods & Qt::ControlModifier)
            shift |= ssCtrl;
        if (mods & Qt::AltModifier)
            shift |= ssAlt;
        OnCellMouseDown(index, b, shift, x, y);
    };

    connect(&FEndScrollTimer, &QTimer::timeout, this, [this] { FState->EndScrollTimerFired(); });
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // UpdateScrollBarRange moves the bar from code. Without this guard that would come back
        // here as if the user had scrolled.
        if (!FUpdatingScrollBar)
        {
            FState->ScrollBarPositionChanged(value);
            UpdateInfoOverlayContents();
            FMatrixPanel->update();
        }
    });
    connect(FScrollBar, &QScrollBar::sliderReleased, this, [this] { FState->ScrollBarReleased(); });
    // Qt emits sliderReleased for the dragged handle. The bar's own release callback leads to the
    // same handler, so a release elsewhere on the bar can end a scroll too.
    FScrollBar->OnMouseRelease = [this] { FState->ScrollBarReleased(); };
    FScrollBar->OnButtonScrollEnd = [this] { FState->ScrollBarKeyStep(); };

    // Creates the first set of views and overlays. There is no series yet, so the count is simply
    // columns times rows.
    ForceMatrixSize(FMatrixSize.x(), FMatrixSize.y());
    // Renders and filters images no cell shows; it never shows on screen.
    FOffscreenUberImage = CreateUberImage(false);
    FOffscreenUberImage->setAttribute(Qt::WA_DontShowOnScreen);
}

// The views are deleted by hand. Left to their Qt parents they would go in the QWidget base
// destructor, after the interfaces, being members, were already destroyed. Deleting a child widget
// takes it off its parent, so nothing is freed twice.
TZQMMatrixImageViewer::~TZQMMatrixImageViewer()
{
    // No timeout may reach FState once the teardown has begun.
    FEndScrollTimer.stop();
    // The views go before the interface whose bridges they call.
    for (TRQUberImage* view : FUberImages)
        delete view;
    // Leaves no dangling pointers for code that walks the list while the offscreen view is being
    // deleted.
    FUberImages.clear();
    delete FOffscreenUberImage;
}

// The viewer keeps ownership, so the pointer is valid just as long as the viewer.
TRQCustomUberInterface* TZQMMatrixImageViewer::GetUberInterface()
{
    return FUberInterface.get();
}

// Builds the error on the stack and passes it on at once, so a handler must not keep its address.
// Without an OnErrorMessage handler the error is dropped.
void TZQMMatrixImageViewer::Error(const std::string& message, const std::string& function,
                                  const std::string& details, bool silent)
{
    TRQError error(message, 2, Component, function, details, silent);
    HandleErrorMessage(error);
}

void TZQMMatrixImageViewer::HandleErrorMessage(TRQError& error)
{
    if (OnErrorMessage)
        OnErrorMessage(error);
}

// Runs an action on the pooled views and turns exceptions into silent errors. The try block
// surrounds the whole loop, so the first view that throws ends it and the views after it are
// skipped.
void TZQMMatrixImageViewer::ForEachView(const char* function, const std::function<void(TRQUberImage&)>& action)
{
    // The action works through a copy of the list, so views may be added meanwhile without
    // breaking the loop. The copy holds bare pointers, so an action must not delete views that are
    // still to come.
    const std::vector<TRQUberImage*> views = FUberImages;
    try
    {
        for (TRQUberImage* view : views)
            if (view)
                action(*view);
    }
    catch (const std::exception& e)
    {
        Error("Unknown error.", function, e.what(), true);
    }
    catch (...)
    {
        Error("Unknown error.", function, "", true);
    }
}

// ---- Series ----

void TZQMMatrixImageViewer::ResetSeries(TSeriesPtr series)
{
    // Undo steps of another series must not strip this one's filters.
    FFilterUndoData.Clear();
    if (FCustomImageInterface)
        FCustomImageInterface->ClearOffscreenUndo();
    FPointers.Series = series;
    FPointers.FilteredSeries = {};
    FPointers.BookmarkedSeries = {};
    FPointers.BookmarkedFilteredSeries = {};
    // The bookmarked series has just been dropped, so the flag must go with it; other methods
    // choose the displayed series by this flag.
    FImageStates.DisplayOnlyBookmarked = false;
}

// Takes over a new series: resets the state, reads the per-image parameters, makes the views,
// fills the panel, and last attaches the views to their images. An invalid or empty series returns
// false, though the old pointers and states have been replaced by then.
bool TZQMMatrixImageViewer::SetSeries(TSeriesPtr series)
{
    ResetSeries(series);
    const int count = series.IsValid() ? int(series->GetImageCount()) : 0;
    FImageStates.Reset(count);
    std::vector<CSafePtr<CXmlTreeNode>> infos;
    infos.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        CSafePtr<CImage> image = series->GetImage(unsigned(i));
        // An image that is missing still adds an empty entry, so that infos[i] keeps belonging to
        // image i.
        infos.push_back(image.IsValid() ? image->info : CSafePtr<CXmlTreeNode>());
    }
    if (count > 0)
        ZQMReadImageSpecificParameters(FImageStates, infos);
    FState->UnSelectAllImages();
    // The panel reports the geometry of its cells to MatrixVisibleCellResize, which raises an
    // error for a cell without a view. The views therefore have to be there before SetImageSeries.
    if (count > 0)
        PrepareCellViews(series);
    const bool shown = count > 0 && FMatrixPanel->SetImageSeries(series);
    if (shown)
    {
        Relayout();
        // Forced even if the size is unchanged, because the number of views also depends on the
        // number of images in the new series.
        ForceMatrixSize(FMode == zqmivmMatrix ? FMatrixSize.x() : 1, FMode == zqmivmMatrix ? FMatrixSize.y() : 1);
        // A scroll that starts and ends at once. The scroll-end handler is where views get their
        // images and become visible, so this brings a new series into the same state as a finished
        // scroll.
        FState->StartScrolling();
        FState->EndScrolling(true);
        UpdateScrollBarRange();
    }
    // Sent for an empty series too, so that listeners let go of a selection that belonged to the
    // old one.
    if (OnLastSelectedImageChange)
        OnLastSelectedImageChange();
    if (shown)
        ApplyImageDefaultSettings(nullptr);
    return shown;
}

// Defaults are needed just when no image has stored processing. One image with an image_element
// under image_processing is enough to return false: in a series of 20 where image 7 has one, the
// loop stops there. Without a series the answer is true.
bool TZQMMatrixImageViewer::AreDefaultSettingsNeeded() const
{
    const TSeriesPtr series = FPointers.Series;
    if (series.IsValid())
        for (unsigned i = 0; i < series->GetImageCount(); ++i)
        {
            const CSafePtr<CImage> image = series->GetImage(i);
            if (!image.IsValid() || !image->info.IsValid())
                continue;
            const tXmlTreeNodePtr processing = image->info->GetChild("image_processing");
            if (processing.IsValid() && processing->GetChild("image_element").IsValid())
                return false;
        }
    return true;
}

// With a view, the defaults go to that view's image; with null, to the whole series through the
// viewer's own interface. A series that already has stored settings counts as success and is left
// as it is.
bool TZQMMatrixImageViewer::ApplyImageDefaultSettings(TRQUberImage* view)
{
    if (!view && !AreDefaultSettingsNeeded())
        return true;
    if (!OnGetDefaultImageSettings)
        return false;
    TImagePtr image;
    if (view)
        image = view->GetWorkingImage();
    else if (FPointers.Series.IsValid() && FPointers.Series->GetImageCount() > 0)
        image = FPointers.Series->GetImage(0);
    if (!image.IsValid())
        return false;
    // Start values for the handler below; those it leaves alone are applied as they are.
    TBaseOperation baseOp = boLinear;
    TWindowingPriority priority = wpKeepContrastBrightness;
    int brightness = 50, contrast = 0;
    double squeeze = 0.0, gamma = 1.0;
    bool qa = false;
    OnGetDefaultImageSettings(image, false, baseOp, priority, brightness, contrast, squeeze, gamma, qa);
    TRQCustomImageInterface* target = nullptr;
    // A view without a grayscale image gives no target, so the method returns false further down.
    if (view)
        target = view->GetGrayscaleImage() ? view->GetCustomImageInterface() : nullptr;
    else if (qa)
    {
        Error("Internal error: Q/A windowing is not allowed for VT reconstruction / VT projection series.",
              "ApplyImageDefaultSettings");
        return false;
    }
    else
        target = GetCustomImageInterface();
    if (!target)
        return false;
    // Gamma comes before squeeze here, the reverse of the handler call above. An automatic
    // windowing priority derives brightness from contrast even when that property is switched off.
    return target->SetFreeLUTPresets(baseOp, priority, brightness, contrast, 0, gamma, squeeze, false,
                                     FCalcBrightnessFromContrast || IsAutoWindowingPriority(priority));
}

// Moves views and cells to the series that is now displayed while keeping what the user sees: the
// same image in each view, and the same selection and scroll position in the panel.
void TZQMMatrixImageViewer::UpdateSeriesPtrToComponents()
{
    const TSeriesPtr shown = GetFilteredSeriesProperty();
    ForEachView("UpdateSeriesPtrToComponents", [&](TRQUberImage& view) {
        if (!view.GetImageSeries().IsValid())
            return;
        // Read before ClearImage, since an emptied view can no longer be relied on to know its
        // index.
        const int index = view.GetImageIndex();
        view.ClearImage();
        view.SetImageSeries(shown, index);
    });
    // In FilterOnTheFly mode the panel keeps its cells, and just the views change series.
    if (FPointers.FilterOnTheFly || !shown.IsValid())
        return;
    const int count = int(shown->GetImageCount());
    // The cells are replaced index by index, so differing counts would pair images with the wrong
    // cells. The panel is then left unchanged.
    if (count != FMatrixPanel->GetCellCount())
    {
        Error("Internal error: Image counts don't match.", "UpdateSeriesPtrToComponents",
              "SeriesImageCount: " + std::to_string(count) +
                  " MatrixImageCount: " + std::to_string(FMatrixPanel->GetCellCount()));
        return;
    }
    // A common LUT depends on all images together, so the panel takes the series as a whole, with
    // position and selection saved and put back around it. Otherwise the images are exchanged cell
    // by cell and neither needs saving.
    if (FCommonLutForAllImages)
    {
        std::vector<char> selected(std::size_t(count), 0);
        for (int i = 0; i < count; ++i)
            selected[std::size_t(i)] = FMatrixPanel->GetSelected(i);
        const double position = FMatrixPanel->GetPosition();
        FMatrixPanel->SetImageSeries(shown);
        FMatrixPanel->SetPosition(position);
        for (int i = 0; i < count; ++i)
            if (selected[std::size_t(i)])
                FMatrixPanel->SetSelected(i, true);
        // Selecting cells again can give them the plain selection colour, so the active cell's own
        // border is set last.
        HighlightActiveCell(FState->LastSelectedIndex());
    }
    else
        for (int i = 0; i < count; ++i)
            FMatrixPanel->SetCellImage(i, shown->GetImage(unsigned(i)));
}

std::string TZQMMatrixImageViewer::GetSeriesGuid() const
{
    return FPointers.Series.IsValid() ? FPointers.Series->GetGuid().GetString() : std::string();
}

// Adopts a new pointer to the series already loaded, recognised by its GUID. A different GUID, or
// no series on either side, returns false and changes nothing.
bool TZQMMatrixImageViewer::SeriesPtrChanged(TSeriesPtr series)
{
    if (!series.IsValid() || !FPointers.Series.IsValid())
        return false;
    std::string a = series->GetGuid().GetString(), b = GetSeriesGuid();
    // GUIDs are compared without regard to case, so "AB12" matches "ab12". The unsigned char
    // parameter matters because tolower is undefined for negative values other than EOF.
    auto lower = [](std::string& s) { std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); }); };
    lower(a);
    lower(b);
    if (a != b)
        return false;
    if (!FPointers.FilterOnTheFly)
        ZQMHookSeriesImagesToSameXmls(FPointers.Series, FPointers.FilteredSeries);
    FPointers.Series = series;
    UpdateSeriesPtrToComponents();
    return true;
}

// Views are emptied but stay in the pool for the next series. They are cleared before the panel's
// cells and the series pointers, so no view still shows an image of a series being let go.
void TZQMMatrixImageViewer::ClearEverything()
{
    ForEachView("ClearEverything", [](TRQUberImage& view) {
        if (view.GetImageSeries().IsValid())
            view.ClearImage();
    });
    FMatrixPanel->ClearCells();
    ResetSeries({});
    FImageStates.Reset(0);
    FState->UnSelectAllImages();
    if (OnLastSelectedImageChange)
        OnLastSelectedImageChange();
}

// Replaces one image in the original series, its cell, and its view if it has one. This is refused
// once a filtered series exists or in FilterOnTheFly mode, because what is displayed then no
// longer comes straight from the original series.
void TZQMMatrixImageViewer::SetImageAtIndex(int index, TImagePtr image)
{
    const TSeriesPtr series = GetOriginalSeries();
    if (!series.IsValid())
        return;
    if (FPointers.FilteredSeries.IsValid())
    {
        Error("Internal error: Illegal to replace images after filtering.", "SetImageAtIndex",
              "index=" + std::to_string(index));
        return;
    }
    if (FPointers.FilterOnTheFly)
    {
        Error("Internal error: Illegal to replace images in FilterOnTheFly-mode.", "SetImageAtIndex",
              "index=" + std::to_string(index));
        return;
    }
    // The sign is tested before the cast: -1 as unsigned would be a huge index. A negative result
    // of ReplaceImage means it failed.
    if (index < 0 || series->ReplaceImage(image, unsigned(index)) < 0)
    {
        Error("Error: Couldn't update image data.", "SetImageAtIndex", "index=" + std::to_string(index));
        return;
    }
    FMatrixPanel->SetCellImage(index, image);
    if (TRQUberImage* view = GetUberImageByIndex(index))
    {
        view->ClearImage();
        view->SetImageSeries(series, index);
        // Writes the view's settings into the XML of the new image.
        view->UpdateImageXml();
    }
    // The new image may have other dimensions, so the cell layout is worked out again.
    FMatrixPanel->UpdateLayout(true);
}

// ---- Mode and matrix size ----

void TZQMMatrixImageViewer::SetMode(TZQMImageViewerMode mode)
{
    // FInternalUpdate silences OnImageModified while the viewer itself changes the views. The
    // earlier value is put back instead of false, so that a nested call does not end the silence
    // of its caller.
    const bool saved = FInternalUpdate;
    FInternalUpdate = true;
    if (mode != FMode)
    {
        // Set before ForceMatrixSize, which reaches code that reads FMode to find the last visible
        // cell. FMatrixSize stays untouched in stack mode: a 3 by 2 matrix becomes 1 by 1 and
        // returns as 3 by 2.
        FMode = mode;
        FState->StackMode = mode == zqmivmStack;
        if (mode == zqmivmMatrix)
            ForceMatrixSize(FMatrixSize.x(), FMatrixSize.y());
        else
            ForceMatrixSize(1, 1);
        FState->EndScrolling(true);
        UpdateInfoOverlayContents();
        UpdateUberImageActiveTools();
        if (OnViewChange)
            OnViewChange();
    }
    FInternalUpdate = saved;
}

// In stack mode the new size is just remembered. An unchanged size returns before any work or
// event.
void TZQMMatrixImageViewer::SetMatrixSize(int columns, int rows)
{
    if (QPoint(columns, rows) == FMatrixSize)
        return;
    FMatrixSize = QPoint(columns, rows);
    if (FMode != zqmivmMatrix)
        return; // taken when the mode changes to matrix
    ForceMatrixSize(columns, rows);
    FState->EndScrolling(true);
    UpdateInfoOverlayContents();
    UpdateUberImageActiveTools();
    if (OnViewChange)
        OnViewChange();
}

// Applies a grid size without comparing it with the current one, so callers also use it to rebuild
// after a change of series. The order is fixed: save view edits, adjust the views and overlays,
// then resize the panel, then attach the views.
void TZQMMatrixImageViewer::ForceMatrixSize(int columns, int rows)
{
    ForEachView("ForceMatrixSize", [](TRQUberImage& v) { v.UnselectAllGraphicsItems(); });
    // UpdateUberImageCount empties the views, so edits not yet in the XML would be lost if this
    // came later.
    UpdateUberImageChangesToXml();
    const TSeriesPtr series = FImageStates.DisplayOnlyBookmarked ? FPointers.BookmarkedSeries : FPointers.Series;
    const int n = CellViewCount(columns, rows, series);
    // Views and overlays come before the panel's SetMatrixSize, because the panel reports its
    // cells and each reported cell needs a view.
    UpdateUberImageCount(n);
    UpdateInfoOverlayCount(n);
    // Zero or a negative number keeps the panel's present count in that direction.
    FMatrixPanel->SetMatrixSize(columns > 0 ? columns : FMatrixPanel->GetColumnCount(),
                                rows > 0 ? rows : FMatrixPanel->GetRowCount());
    UpdateDimensionDependentVariables(columns, rows);
    // Unforced: while the views are hidden this refreshes the overlays alone, and the end of the
    // scroll attaches the views.
    UpdateVisibleCellUbers(false);
    FMatrixPanel->UpdateLayout(true);
    UpdateScrollBarRange();
}

// Number of views a grid needs, which is no more than there are images. A 4 by 3 grid needs 12
// views for 20 images but 5 for 5 images. Without a series the grid alone counts, and negative
// sizes count as zero.
int TZQMMatrixImageViewer::CellViewCount(int columns, int rows, const TSeriesPtr& series)
{
    int n = std::max(0, columns) * std::max(0, rows);
    if (series.IsValid())
        n = std::min(n, int(series->GetImageCount()));
    return n;
}

// Makes room for a series about to enter the panel. It just grows the pools: with 4 views and a
// need of 12 it makes 8 more, while with a need of 2 it keeps the 4. ForceMatrixSize trims the
// surplus afterwards.
void TZQMMatrixImageViewer::PrepareCellViews(const TSeriesPtr& series)
{
    const int n = CellViewCount(FMode == zqmivmMatrix ? FMatrixSize.x() : 1, FMode == zqmivmMatrix ? FMatrixSize.y() : 1,
                                series);
    if (n > int(FUberImages.size()))
        UpdateUberImageCount(n);
    if (n > int(FInfoOverlays.size()))
        UpdateInfoOverlayCount(n);
}

void TZQMMatrixImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TZQMMatrixImageViewer::Relayout()
{
    // isVisible would be false as long as the viewer itself is not on screen. isVisibleTo tells
    // whether the bar will show with the viewer, so the layout is right from the start.
    const int bar = FScrollBar->isVisibleTo(this) ? ScrollBarHeight : 0;
    FScrollBar->setGeometry(0, height() - ScrollBarHeight, width(), ScrollBarHeight);
    // At a height of 200 the panel gets 184 with the bar and 200 without it. The lower bound keeps
    // a very small widget from producing a negative height.
    FMatrixPanel->setGeometry(0, 0, width(), std::max(0, height() - bar));
    FProgressBar->setGeometry(20, 0, std::max(0, width() - 20), 14);
}

void TZQMMatrixImageViewer::UpdateScrollBarRange()
{
    // Range and value changes emit valueChanged. The flag makes its handler ignore them, so
    // bringing the bar in line with the panel does not start a scroll.
    FUpdatingScrollBar = true;
    FScrollBar->setRange(0, FState->ScrollBarMaximum());
    // A page is one full grid, 12 for 4 by 3, and at least 1.
    FScrollBar->setPageStep(std::max(1, FMatrixPanel->GetColumnCount() * FMatrixPanel->GetRowCount()));
    // The panel's position can lie between whole steps while the bar counts in integers, so 5.7
    // becomes 5.
    FScrollBar->setValue(int(FMatrixPanel->GetPosition()));
    FUpdatingScrollBar = false;
}

// ---- Cell views ----

TRQUberImage* TZQMMatrixImageViewer::CreateUberImage(bool attachEvents)
{
    // A cell view is a child of the panel, so its geometry is in the panel's coordinates like the
    // cell rectangles. The offscreen view belongs to the viewer and gets no more than the error
    // handler and the current settings.
    auto* view = new TRQUberImage(attachEvents ? static_cast<QWidget*>(FMatrixPanel) : this);
    view->hide();
    // Parked out of sight until MatrixVisibleCellResize gives it the rectangle of its cell.
    view->move(-1000, -1000);
    view->SetBackgroundColor(clBlack);
    view->SetForceToGrayscale(true);
    view->SetKeepOriginalImage(false);
    view->SetCreateOriginalThumbnails(false);
    view->SetFilteringEnabled(false);
    view->SetUseTempImages(false);
    view->SetUseWholeSeriesForLutCreation(FCommonLutForAllImages);
    view->OnError = [this](void*, TRQError& error) { HandleErrorMessage(error); };
    if (!attachEvents)
    {
        SetUberImageToCurrentState(*view);
        return view;
    }
    view->OnMouseMove = [this](bool over, int x, int y, int gray) {
        if (OnImageMouseMove)
            OnImageMouseMove(over, x, y, gray);
    };
    // The captured pointer is the view that owns this handler, so it lives as long as the handler
    // does. It is needed to find the cell that was clicked.
    view->OnImageMouseDown = [this, view](TMouseButton button, TShiftState shift, bool& carryOn) {
        UberImageMouseDown(view, button, shift, carryOn);
    };
    view->OnStartDrag = [this, view](TRQUberImageMimeData& data) { UberImageDraggingStarted(view, data); };
    view->OnImageMouseUp = [this](TMouseButton button, TShiftState shift, bool&) {
        if (OnImageMouseUp)
        {
            // Listeners get the position within the viewer, not within the single view, so the
            // cursor is mapped from the screen.
            const QPoint p = mapFromGlobal(QCursor::pos());
            OnImageMouseUp(button, shift, p.x(), p.y());
        }
    };
    view->OnImageModified = [this] {
        // Changes made while the viewer is reattaching or resizing views are not edits by the user
        // and are not reported.
        if (!FInternalUpdate && OnImageModified)
            OnImageModified();
    };
    view->OnGraphicSelectionChanged = [this] {
        if (OnGraphicSelectionChanged)
            OnGraphicSelectionChanged();
    };
    view->OnOverlayDialogClosed = [this] {
        if (OnOverlayDialogClosed)
            OnOverlayDialogClosed();
    };
    view->OnGetDefaultCalibration = [this](TImagePtr image, double& w, double& h) {
        if (OnGetDefaultCalibration)
            OnGetDefaultCalibration(image, w, h);
    };
    view->OnGetSoftwareVersion = [this](std::string& version) {
        if (OnGetSoftwareVersion)
            OnGetSoftwareVersion(version);
    };
    SetUberImageToCurrentState(*view);
    FUberInterface->HookUberImageEvents(view);
    return view;
}

// Brings a newly made view to the settings the other views already have. A display property with a
// setter below needs a line here as well, or views added by a larger matrix would start without
// it.
void TZQMMatrixImageViewer::SetUberImageToCurrentState(TRQUberImage& view)
{
    view.SetFitToView(GetFitToView());
    view.SetViewOnly(FViewOnly);
    view.SetShowOverlayInfo(FShowOverlayInfo);
    view.SetUseDeviceSuggestions(FUseDeviceSuggestions);
    view.SetCalcBrightnessFromContrast(FCalcBrightnessFromContrast);
    view.SetColorMap(FColorMap);
    view.SetUseColorMap(FUseColorMap);
    view.SetDrawingsVisible(FDrawingsVisible);
    view.SetMeasurementsVisible(FMeasurementsVisible);
    view.SetRoisVisible(FRoisVisible);
    view.SetPseudoColorsVisible(FIsoDensityVisible);
    view.SetLineWidth(FLineWidth);
    view.SetDrawingColor(FDrawingColor);
    view.SetImplantsVisible(FImplantsVisible);
    view.SetMarkersVisible(FMarkersVisible);
    view.SetMeasurementUnit(FMeasurementUnit);
    view.SetActiveTool(FActiveTool);
    view.SetImageCursor(FCursor);
}

// Empties the views first, so their contents must be in the XML by then, and they need
// UpdateVisibleCellUbers afterwards to show images again.
void TZQMMatrixImageViewer::UpdateUberImageCount(int n)
{
    for (TRQUberImage* view : FUberImages)
        if (view->GetImageSeries().IsValid())
            view->ClearImage();
    n = std::max(0, n);
    while (int(FUberImages.size()) < n)
        FUberImages.push_back(CreateUberImage(true));
    // Surplus views are taken from the end, so the remaining ones keep their places and view p
    // still belongs to the p-th visible cell.
    while (int(FUberImages.size()) > n)
    {
        delete FUberImages.back();
        FUberImages.pop_back();
    }
}

void TZQMMatrixImageViewer::UpdateInfoOverlayCount(int n)
{
    n = std::max(0, n);
    while (int(FInfoOverlays.size()) < n)
    {
        auto overlay = std::make_unique<TRQImageInfoOverlay>();
        // A placeholder that stays until ApplyOverlayContent sets the real text.
        overlay->SetTopLeftText("Created");
        // An overlay has no window of its own, so a change in it repaints the panel, which draws
        // it.
        overlay->OnInvalidate = [this] { FMatrixPanel->update(); };
        FInfoOverlays.push_back(std::move(overlay));
    }
    FInfoOverlays.resize(std::size_t(n));
}

// Attaches each visible image to the view at its place and empties the rest. Without force it
// leaves hidden views alone, so a scroll in progress does not load full images into them.
void TZQMMatrixImageViewer::UpdateVisibleCellUbers(bool force)
{
    if (!force && !AreUberImagesVisible())
    {
        UpdateInfoOverlayContents();
        return;
    }
    const bool saved = FInternalUpdate;
    FInternalUpdate = true;
    const TSeriesPtr shown = GetFilteredSeriesProperty();
    const int first = GetMatPanFirstVisibleImageIndex();
    const int last = GetMatPanLastVisibleImageIndex();
    for (int i = first; i <= last; ++i)
    {
        // With image 12 first in the grid, image 14 belongs to view 2. Images without a view at
        // their place are skipped.
        const int p = i - first;
        if (p < 0 || p >= int(FUberImages.size()) || !FUberImages[std::size_t(p)])
            continue;
        TRQUberImage* view = FUberImages[std::size_t(p)];
        if (shown.IsValid())
            view->SetImageSeries(shown, i);
        // The view may have shown another image before, whose undo steps must not be applied to
        // this one.
        view->ClearUndoBuffers();
        FUberInterface->HookUberImageEvents(view);
        FCustomImageInterface->HookUberImage(view);
        const TRangePoint3D::TPart& point = FActiveImageLocation.Point;
        // The third coordinate is the image index, and negative values in the first two mean there
        // is no location. The marker thus appears in just the view that shows this image.
        const bool here = point[0] >= 0 && point[1] >= 0 && point[2] == i;
        view->SetTargetMarkerVisible(here);
        if (here)
            view->SetTargetMarkerPosition(FActiveImageLocation);
    }
    // Views beyond the visible range (a short last page) stay empty.
    for (std::size_t p = std::size_t(std::max(0, last - first + 1)); p < FUberImages.size(); ++p)
        if (FUberImages[p]->GetImageSeries().IsValid())
            FUberImages[p]->ClearImage();
    UpdateUberImageActiveTools();
    UpdateUberImageInfoOverlayContents();
    UpdateInfoOverlayContents();
    FInternalUpdate = saved;
}

// Showing is selective: a view appears if its place lies in the visible range and it holds a
// series, so the empty views of a short page stay hidden. Attach the series before calling this.
void TZQMMatrixImageViewer::SetAllUberImagesVisibility(bool visible)
{
    const int shown = FMatrixPanel->Model().LastVisible() - FMatrixPanel->Model().FirstVisible() + 1;
    for (std::size_t p = 0; p < FUberImages.size(); ++p)
    {
        TRQUberImage* view = FUberImages[p];
        const bool on = visible && int(p) < shown && view->GetImageSeries().IsValid();
        view->setVisible(on);
        if (on)
            view->raise();
    }
}

// The first view speaks for the whole pool, since they are shown and hidden together. It is also
// false while the window itself is not shown.
bool TZQMMatrixImageViewer::AreUberImagesVisible() const
{
    return !FUberImages.empty() && FUberImages.front()->isVisible();
}

// The panel calls this when a cell gets a new rectangle. The view and the overlay at the same
// place follow it; the overlay takes the size alone, as its position is worked out while painting.
void TZQMMatrixImageViewer::MatrixVisibleCellResize(int index, const QRect& rect)
{
    const int first = GetMatPanFirstVisibleImageIndex();
    const int last = GetMatPanLastVisibleImageIndex();
    const int p = index - first;
    // The views are made before the panel gets its cells, so every cell it
    // reports has one.
    if (p < 0 || p >= int(FUberImages.size()))
    {
        Error("Internal error: illegal cell index.", "MatrixVisibleCellResize",
              "resizecellindex=" + std::to_string(index) + " firstvisiblecellindex=" + std::to_string(first), false);
    }
    else if (index >= first && index <= last)
    {
        if (FUberImages[std::size_t(p)])
            FUberImages[std::size_t(p)]->setGeometry(rect);
    }
    else if (TRQUberImage* view = FUberImages[std::size_t(p)]; view && view->isVisible())
    {
        view->move(view->x(), 10000);  // a cell beyond the visible ones: out of sight
    }
    if (p >= 0 && p < int(FInfoOverlays.size()))
    {
        TRQImageInfoOverlay& overlay = *FInfoOverlays[std::size_t(p)];
        overlay.Width = rect.width();
        overlay.Height = rect.height();
    }
}

// Searches by displayed index, not series index. The pool covers just the visible cells, so null
// is the normal answer for an image that is scrolled out of view.
TRQUberImage* TZQMMatrixImageViewer::GetUberImageByIndex(int imageIndex) const
{
    for (TRQUberImage* view : FUberImages)
        if (view && view->GetImageSeries().IsValid() && view->GetImageIndex() == imageIndex)
            return view;
    return nullptr;
}

// Finds the view by its place in the grid. The selection survives scrolling, so the result is null
// whenever the selected image is not among the visible ones, and callers have to expect that.
TRQUberImage* TZQMMatrixImageViewer::GetLastSelectedUberImage() const
{
    const int index = FState->LastSelectedIndex();
    if (index < 0 || index >= FMatrixPanel->GetCellCount())
        return nullptr;
    const int p = index - FMatrixPanel->Model().FirstVisible();
    if (p < 0 || p >= int(FUberImages.size()) || index > FMatrixPanel->Model().LastVisible())
        return nullptr;
    return FUberImages[std::size_t(p)];
}

// The reverse of the place calculation: view 2 with first visible image 12 is cell 14. A view
// outside the pool, such as the offscreen one, gives -1.
int TZQMMatrixImageViewer::GetImageCellIndexByUberImage(const TRQUberImage* view) const
{
    const auto it = std::find(FUberImages.begin(), FUberImages.end(), view);
    if (it == FUberImages.end())
        return -1;
    return int(it - FUberImages.begin()) + FMatrixPanel->Model().FirstVisible();
}

void TZQMMatrixImageViewer::UberImageMouseDown(TRQUberImage* view, TMouseButton button, TShiftState shift,
                                               bool& carryOn)
{
    if (button == mbLeft)
    {
        const int cell = GetImageCellIndexByUberImage(view);
        if (cell >= 0)
        {
            // The state decides about selection from the modifiers and the tool. A false result
            // stops the view from handling the click further; a true one leaves carryOn as the
            // caller set it.
            const bool keepOn = FState->Click(cell, (shift & ssCtrl) != 0, (shift & ssShift) != 0, FActiveTool);
            if (!keepOn)
                carryOn = false;
            FMatrixPanel->update();
        }
    }
    if (OnImageMouseDown)
    {
        const QPoint p = mapFromGlobal(QCursor::pos());
        OnImageMouseDown(button, shift, p.x(), p.y());
    }
}

void TZQMMatrixImageViewer::HighlightActiveCell(int index)
{
    // Every selected cell gets the selection colour, the active one its own.
    FMatrixPanel->SetSelectionBorderColor(Qt::blue);
    FMatrixPanel->SetCellBorderColor(index, FActiveCellBorderColor);
}

void TZQMMatrixImageViewer::SetActiveCellBorderColor(const QColor& color)
{
    FActiveCellBorderColor = color;
    HighlightActiveCell(FState->LastSelectedIndex());
}

// The tool is not simply pushed to the views, because which view gets it depends on the tool and
// on the selection.
void TZQMMatrixImageViewer::SetActiveTool(TRQActiveTool tool)
{
    FActiveTool = tool;
    UpdateUberImageActiveTools();
}

void TZQMMatrixImageViewer::SetCursor(TCursor cursor)
{
    FCursor = cursor;
    ForEachView("SetCursor", [cursor](TRQUberImage& v) { v.SetImageCursor(cursor); });
}

// A view-bound tool goes to the active view, and the others fall back to the point tool in
// view-only mode. With other tools each view gets the tool and its normal view-only setting back.
// If the selected image is out of sight, a view-bound tool reaches no view.
void TZQMMatrixImageViewer::UpdateUberImageActiveTools()
{
    TRQUberImage* active = GetLastSelectedUberImage();
    const bool viewBound = ZQMIsViewBoundTool(FActiveTool);
    for (TRQUberImage* view : FUberImages)
    {
        if (!view)
            continue;
        if (viewBound && view != active)
        {
            view->SetActiveTool(rqatPoint);
            view->SetViewOnly(true);
        }
        else
        {
            view->SetActiveTool(FActiveTool);
            view->SetViewOnly(FViewOnly);
        }
    }
}

// ---- Selection and visible range ----

int TZQMMatrixImageViewer::GetLastSelectedImageIndex() const
{
    const int index = FState->LastSelectedIndex();
    return index < 0 ? -1 : FImageStates.DisplayedToSeries(index);
}

void TZQMMatrixImageViewer::SetLastSelectedImageIndex(int index, TZQMScrollIntoViewMode mode, int firstIndex,
                                                      bool force)
{
    FState->SetLastSelectedImageIndex(index, mode, firstIndex, force);
    // Bringing the image into view can move the panel, and the bar has to follow.
    UpdateScrollBarRange();
}

bool TZQMMatrixImageViewer::GetLastSelectedImageVisible() const
{
    const int index = FState->LastSelectedIndex();
    const int first = GetMatPanFirstVisibleImageIndex();
    const int last = GetMatPanLastVisibleImageIndex();
    return index >= 0 && first >= 0 && last >= 0 && index >= first && index <= last;
}

bool TZQMMatrixImageViewer::GetSelected(int cell) const
{
    return cell >= 0 && cell < FMatrixPanel->GetCellCount() && FMatrixPanel->GetSelected(cell);
}

// Panel index of the first visible cell, or -1 without cells. It counts displayed images;
// GetFirstVisibleImageIndex gives the same place as a series index.
int TZQMMatrixImageViewer::GetMatPanFirstVisibleImageIndex() const
{
    return FMatrixPanel->GetCellCount() > 0 ? FMatrixPanel->Model().FirstVisible() : -1;
}

int TZQMMatrixImageViewer::GetMatPanLastVisibleImageIndex() const
{
    const int cells = FMatrixPanel->GetCellCount();
    if (cells <= 0)
        return -1;
    const QPoint size = FMode == zqmivmMatrix ? FMatrixSize : QPoint(1, 1);
    // With fewer images than grid places the last image is the last visible one: 5 images in a 4
    // by 3 grid give 4.
    if (cells < size.x() * size.y())
        return cells - 1;
    return std::min(FMatrixPanel->Model().LastVisible(), cells - 1);
}

// Converts to a series index for callers outside, which differs from the panel's index while just
// bookmarked images are shown.
int TZQMMatrixImageViewer::GetFirstVisibleImageIndex() const
{
    const int first = GetMatPanFirstVisibleImageIndex();
    return first < 0 ? -1 : FImageStates.DisplayedToSeries(first);
}

int TZQMMatrixImageViewer::GetLastVisibleImageIndex() const
{
    const int last = GetMatPanLastVisibleImageIndex();
    return last < 0 ? -1 : FImageStates.DisplayedToSeries(last);
}

int TZQMMatrixImageViewer::GetScrollBarPosition() const
{
    return FScrollBar->value();
}

std::string TZQMMatrixImageViewer::GetCellText(int cell) const
{
    return FMatrixPanel->GetCellText(cell).toStdString();
}

void TZQMMatrixImageViewer::SetCellText(int cell, const std::string& text)
{
    FMatrixPanel->SetCellText(cell, QString::fromStdString(text));
}

// ---- Bookmark display ----

void TZQMMatrixImageViewer::SetDisplayOnlyBookmarkedImages(bool value)
{
    if (value != FImageStates.DisplayOnlyBookmarked)
        ForceDisplayOnlyBookmarkedImages(value);
}

// Switches between all images and the bookmarked ones, even if the flag already has this value.
// Without a single bookmark nothing happens, in either direction.
void TZQMMatrixImageViewer::ForceDisplayOnlyBookmarkedImages(bool value)
{
    if (FImageStates.BookmarkedCount() == 0)
        return;
    ForEachView("ForceDisplayOnlyBookmarkedImages", [](TRQUberImage& v) { v.UnselectAllGraphicsItems(); });
    // The views are emptied further down, so their edits are saved first, while they still belong
    // to the old displayed series.
    UpdateUberImageChangesToXml();
    // The bookmarked series is built (or dropped) before the flag turns, so
    // that nothing reads a displayed series that does not exist yet.
    if (value)
    {
        // If the bookmarked series cannot be built, the flag stays as it was and the display does
        // not change.
        if (!FPointers.PopulateBookmarkedSeriesPointers())
            return;
        FImageStates.DisplayOnlyBookmarked = true;
    }
    else
    {
        FImageStates.DisplayOnlyBookmarked = false;
        FPointers.UnPopulateBookmarkedSeriesPointers(false);
    }
    // The selection holds displayed indices, which mean other images after the switch.
    FState->UnSelectAllImages();
    for (TRQUberImage* view : FUberImages)
        if (view->GetImageSeries().IsValid())
            view->ClearImage();
    const TSeriesPtr shown = FPointers.FilterOnTheFly ? GetSeriesForFiltering() : GetFilteredSeriesProperty();
    // The views must exist before the panel takes the series, as in SetSeries.
    PrepareCellViews(shown);
    FMatrixPanel->SetImageSeries(shown);
    ForceMatrixSize(FMode == zqmivmMatrix ? FMatrixSize.x() : 1, FMode == zqmivmMatrix ? FMatrixSize.y() : 1);
    // The old scroll position has no meaning in the other set of images, so the display starts at
    // its first one.
    FMatrixPanel->ScrollIntoView(0, true, true);
    FState->StartScrolling();
    FState->EndScrolling(true);
    UpdateScrollBarRange();
}

// ---- Image and series XML ----

void TZQMMatrixImageViewer::WriteImageSpecificParametersToXml(const CSafePtr<CXmlTreeNode>& xml, int index)
{
    if (xml.IsValid())
        ZQMWriteImageSpecificParameters(xml, FImageStates, index);
}

// Takes a series index. If a view shows the image, the view writes its own settings; otherwise the
// viewer's common settings are written instead. The result is true just when a view wrote
// successfully, so an image out of sight gives false although its XML was updated.
bool TZQMMatrixImageViewer::UpdateImageXml(int index)
{
    const TSeriesPtr series = FPointers.Series;
    bool result = false;
    try
    {
        // The views show displayed indices.
        if (TRQUberImage* view = GetUberImageByIndex(FImageStates.SeriesToDisplayed(index)))
            result = view->UpdateImageXml();
    }
    catch (...)
    {
        Error("Unknown error.", "UpdateImageXml", "index=" + std::to_string(index));
    }
    if (!series.IsValid() || index < 0 || index >= int(series->GetImageCount()))
        return false;
    CSafePtr<CImage> image = series->GetImage(unsigned(index));
    if (!image.IsValid())
        return result;
    // The states are looked up by image index, so with differing counts another image's state
    // could be written here.
    if (int(series->GetImageCount()) != FImageStates.Count())
        Error("Internal error: Image counts don't match.", "WriteImageSpecificParametersToXml");
    else
        WriteImageSpecificParametersToXml(image->info, index);
    // Not done after a successful view update, as the common values would replace what the view
    // has just written.
    if (!result)
    {
        TZQMCommonViewSettings settings;
        settings.BadPixelCorrection = FBadPixelCorrection;
        settings.BadPixelCorrectionWidth = FBadPixelCorrectionWidth;
        settings.DrawingsVisible = FDrawingsVisible;
        settings.MeasurementsVisible = FMeasurementsVisible;
        settings.RoisVisible = FRoisVisible;
        settings.IsoDensityVisible = FIsoDensityVisible;
        settings.UseColorMap = FUseColorMap;
        settings.ColorMap = FColorMap.Get();
        ZQMWriteCommonParameters(image->info, settings);
    }
    return result;
}

bool TZQMMatrixImageViewer::UpdateImageXml()
{
    bool result = FPointers.Series.IsValid();
    if (result)
        for (int i = 0; i < int(FPointers.Series->GetImageCount()); ++i)
            result = UpdateImageXml(i) && result;
    WriteSeriesSpecificParametersToXml();
    return result;
}

// Saves the edits of the attached views, and is called before views are hidden or emptied. A view
// that fails does not stop the others, but an exception does and gives false without an error
// message. With no attached views the result is true.
bool TZQMMatrixImageViewer::UpdateUberImageChangesToXml()
{
    bool result = true;
    try
    {
        for (TRQUberImage* view : std::vector<TRQUberImage*>(FUberImages))
            if (view && view->GetImageSeries().IsValid())
                result = view->UpdateImageXml() && result;
    }
    catch (...)
    {
        return false;
    }
    return result;
}

// The opposite direction: the views read their settings back from the XML. The first view that
// fails ends the loop, so later views may still show their old settings.
bool TZQMMatrixImageViewer::UpdateView()
{
    try
    {
        for (TRQUberImage* view : std::vector<TRQUberImage*>(FUberImages))
            if (view && view->GetImageSeries().IsValid() && !view->UpdateFromImageXml())
                return false;
        return true;
    }
    catch (...)
    {
        Error("Unknown error.", "UpdateView");
        return false;
    }
}

// Just sets the flag and does not build the bookmarked series or change the display.
// ReadAndApplySeriesSpecificParametersFromXml does the full switch.
bool TZQMMatrixImageViewer::ReadSeriesSpecificParametersFromXml()
{
    if (!FPointers.Series.IsValid() || !FPointers.Series->GetInfo().IsValid())
        return false;
    bool state = false;
    ZQMReadSeriesBookmarkFilteringState(FPointers.Series->GetInfo(), state);
    FImageStates.DisplayOnlyBookmarked = state;
    return true;
}

void TZQMMatrixImageViewer::WriteSeriesSpecificParametersToXml()
{
    if (FPointers.Series.IsValid() && FPointers.Series->GetInfo().IsValid())
        ZQMWriteSeriesBookmarkFilteringState(FPointers.Series->GetInfo(), FImageStates.DisplayOnlyBookmarked);
}

bool TZQMMatrixImageViewer::ReadAndApplySeriesSpecificParametersFromXml()
{
    const bool before = FImageStates.DisplayOnlyBookmarked;
    if (!FPointers.Series.IsValid() || !FPointers.Series->GetInfo().IsValid())
        return false;
    bool stored = false;
    ZQMReadSeriesBookmarkFilteringState(FPointers.Series->GetInfo(), stored);
    // Switches just on a difference, since the switch clears the selection and scrolls to the top.
    // The method returns true even if the switch is refused for lack of bookmarks.
    if (stored != before)
        ForceDisplayOnlyBookmarkedImages(stored);
    return true;
}

// ---- Overlays ----

void TZQMMatrixImageViewer::MatrixVisibleCellsChange(int, int)
{
}

TRQIconList TZQMMatrixImageViewer::TopLeftIcons(int, bool bookmarked) const
{
    return bookmarked ? FBookmarkImages : TRQIconList();
}

int TZQMMatrixImageViewer::FirstOverlayIndex() const
{
    // The panel's position follows the scroll bar while it is dragged, and
    // also every scroll made without it.
    return ZQMOverlayFirstIndex(FState->Scrolling(), FMatrixPanel->Model().ScrollMode(),
                                int(FMatrixPanel->GetPosition()), FMatrixPanel->GetColumnCount(),
                                FMatrixPanel->Model().FirstVisible());
}

// Copies prepared content into an overlay. With withHourGlass false the centre images stay as they
// are, which is how the cell overlays are updated; the overlays of the views pass true.
void TZQMMatrixImageViewer::ApplyOverlayContent(TRQImageInfoOverlay& overlay, const TZQMOverlayContent& content,
                                                bool withHourGlass)
{
    overlay.SetTopLeftText(content.Text);
    overlay.SetShowBigRedCross(content.Cross);
    // The text is the image number counted from 1, so "8" means series index 7. A text that is not
    // empty must begin with a number, as std::stoi throws otherwise. Empty text means no image,
    // and so no icons.
    const int seriesIndex = content.Text.empty() ? -1 : std::stoi(content.Text) - 1;
    overlay.SetTopLeftImages(seriesIndex < 0 ? TRQIconList() : TopLeftIcons(seriesIndex, content.Bookmark));
    if (withHourGlass)
        overlay.SetCenterImages(content.HourGlass ? FHourGlassImages : TRQIconList());
}

void TZQMMatrixImageViewer::UpdateInfoOverlayContents()
{
    // The filtered series are not needed here, because just the image count is taken.
    const TSeriesPtr shown = FImageStates.DisplayOnlyBookmarked ? FPointers.BookmarkedSeries : FPointers.Series;
    if (!shown.IsValid())
        return;
    const int first = FirstOverlayIndex();
    const auto contents =
        ZQMInfoOverlayContents(FImageStates, first, int(FInfoOverlays.size()), int(shown->GetImageCount()));
    for (std::size_t i = 0; i < FInfoOverlays.size(); ++i)
        ApplyOverlayContent(*FInfoOverlays[i], contents[i], false);
    FMatrixPanel->update();
}

void TZQMMatrixImageViewer::UpdateUberImageInfoOverlayContents()
{
    for (TRQUberImage* view : FUberImages)
    {
        if (!view || !view->GetImageSeries().IsValid())
            continue;
        // Each view has an overlay of its own, found by the displayed index of its image, and it
        // stays right even if the panel's overlays are at another position during a scroll.
        ApplyOverlayContent(view->InfoOverlay(), ZQMOverlayContentFor(FImageStates, view->GetImageIndex()), true);
        view->update();
    }
    UpdateInfoOverlayContents();
}

void TZQMMatrixImageViewer::SetAllInfoOverlaysVisibility(bool visible)
{
    FInfoOverlaysVisible = visible;
    FMatrixPanel->update();
}

// Called from the panel's paint, after the cells. Overlay p goes to the p-th cell from the first
// visible one, and cells that are out of range or not visible are skipped.
void TZQMMatrixImageViewer::PaintInfoOverlays(QPainter& painter)
{
    if (!FInfoOverlaysVisible)
        return;
    const TZQMMatrixPanelModel& model = FMatrixPanel->Model();
    const int first = model.FirstVisible();
    TRQQtTextMeasurer measurer;
    for (std::size_t p = 0; p < FInfoOverlays.size(); ++p)
    {
        const int index = first + int(p);
        if (index < 0 || index >= FMatrixPanel->GetCellCount() || !model.Cell(index).Visible)
            continue;
        const TZQMCellState& cell = model.Cell(index);
        TZQMRect r = cell.Geometry.ImageRect();
        // The image rectangle is relative to its cell, so the cell's corner is added: a cell at
        // 100 with the image at 10 gives 110 in the panel.
        r = {r.Left + cell.Bounds.Left, r.Top + cell.Bounds.Top, r.Right + cell.Bounds.Left, r.Bottom + cell.Bounds.Top};
        TRQImageInfoOverlay& overlay = *FInfoOverlays[p];
        overlay.Width = r.Right - r.Left;
        overlay.Height = r.Bottom - r.Top;
        // Translation and clipping add up in a painter. Without save and restore, the second
        // overlay would be moved by the offset of the first and clipped by its rectangle.
        painter.save();
        painter.translate(r.Left, r.Top);
        painter.setClipRect(QRect(0, 0, overlay.Width, overlay.Height));
        PaintOverlayPrimitives(painter, overlay.Draw(measurer, 0, 0), overlay);
        painter.restore();
    }
}

// ---- Location, LUTs, scroll bar ----

void TZQMMatrixImageViewer::SetActiveImageLocation(const TRangePoint3D& location)
{
    FActiveImageLocation = location;
    for (TRQUberImage* view : FUberImages)
    {
        if (!view)
            continue;
        const TRangePoint3D::TPart& point = location.Point;
        const bool here = point[0] >= 0 && point[1] >= 0 && view->GetImageSeries().IsValid() &&
                          point[2] == view->GetImageIndex();
        view->SetTargetMarkerVisible(here);
        if (here)
            view->SetTargetMarkerPosition(location);
    }
    FMatrixPanel->SetActiveLocation(location);
}

// The flag is kept as well as passed on, because CreateUberImage reads it for views made later.
void TZQMMatrixImageViewer::SetCommonLutForAllImages(bool on)
{
    FCommonLutForAllImages = on;
    FMatrixPanel->SetCommonLutForAllImages(on);
    for (TRQUberImage* view : FUberImages)
        if (view)
            view->SetUseWholeSeriesForLutCreation(on);
}

void TZQMMatrixImageViewer::UberImageDraggingStarted(TRQUberImage*, TRQUberImageMimeData& data)
{
    // The drag is announced as coming from the viewer and not from the view inside it.
    data.SourceControl = this;
}

// Gives the full range of the pixel type instead of the range found in the image. With
// FFullRangeMinMax off it returns false and leaves both values alone. The first valid image
// decides for the series, and without a series the range is 0 to 255.
bool TZQMMatrixImageViewer::UberImageRequestMinMaxPixelValue(long long& minimum, long long& maximum) const
{
    if (!FFullRangeMinMax)
        return false;
    if (!FPointers.Series.IsValid())
    {
        minimum = 0;
        maximum = 255;
        return true;
    }
    for (unsigned i = 0; i < FPointers.Series->GetImageCount(); ++i)
    {
        CSafePtr<CImage> image = FPointers.Series->GetImage(i);
        if (!image.IsValid())
            continue;
        // 64-bit arithmetic: four-byte pixels reach 2^32 - 1.
        const unsigned bytes = std::min(image->bytesPerPixel, 4u);
        minimum = 0;
        // One byte gives 255, two give 65535 and four give 4294967295. The cap at four bytes keeps
        // the shift at 32 or less; a pixel of eight bytes would shift by 64, which is undefined.
        maximum = (1LL << (8 * bytes)) - 1;
        break;
    }
    return true;
}

void TZQMMatrixImageViewer::UpdateLuts()
{
    FMatrixPanel->UpdateCellLuts(false);
}

void TZQMMatrixImageViewer::ReDraw()
{
    for (TRQUberImage* view : FUberImages)
        if (view)
            view->update();
}

bool TZQMMatrixImageViewer::GetDisplayScrollBar() const
{
    return FScrollBar->isVisibleTo(this);
}

void TZQMMatrixImageViewer::SetDisplayScrollBar(bool show)
{
    FScrollBar->setVisible(show);
    // The panel takes over the strip of a hidden bar and gives it back when the bar shows.
    Relayout();
}

// ---- Display properties ----

bool TZQMMatrixImageViewer::GetFitToView() const
{
    // The panel holds this setting, so the viewer has no field of its own that could differ from
    // it.
    return FMatrixPanel ? FMatrixPanel->GetFitToView() : true;
}

void TZQMMatrixImageViewer::SetFitToView(bool fit)
{
    ForEachView("SetFitToView", [fit](TRQUberImage& v) { v.SetFitToView(fit); });
    FMatrixPanel->SetFitToView(fit);
}

// Generates a setter that stores the value and passes it to the existing views. The stored field
// is what later views are set up from. The ViewCall text has to use the names v and value, which
// are those of the lambda.
#define ZQM_VIEW_PROPERTY(Name, Field, Type, ViewCall)                                                                 \
    void TZQMMatrixImageViewer::Set##Name(Type value)                                                                  \
    {                                                                                                                  \
        Field = value;                                                                                                 \
        ForEachView("Set" #Name, [value](TRQUberImage& v) { ViewCall; });                                              \
    }

ZQM_VIEW_PROPERTY(ViewOnly, FViewOnly, bool, v.SetViewOnly(value))
ZQM_VIEW_PROPERTY(ShowOverlayInfo, FShowOverlayInfo, bool, v.SetShowOverlayInfo(value))
ZQM_VIEW_PROPERTY(UseDeviceSuggestions, FUseDeviceSuggestions, bool, v.SetUseDeviceSuggestions(value))
ZQM_VIEW_PROPERTY(CalcBrightnessFromContrast, FCalcBrightnessFromContrast, bool,
                  v.SetCalcBrightnessFromContrast(value))
ZQM_VIEW_PROPERTY(UseColorMap, FUseColorMap, bool, v.SetUseColorMap(value))
ZQM_VIEW_PROPERTY(DrawingsVisible, FDrawingsVisible, bool, v.SetDrawingsVisible(value))
ZQM_VIEW_PROPERTY(MeasurementsVisible, FMeasurementsVisible, bool, v.SetMeasurementsVisible(value))
ZQM_VIEW_PROPERTY(RoisVisible, FRoisVisible, bool, v.SetRoisVisible(value))
ZQM_VIEW_PROPERTY(ColorMap, FColorMap, TColorMapPtr, v.SetColorMap(value))
ZQM_VIEW_PROPERTY(IsoDensityVisible, FIsoDensityVisible, bool, v.SetPseudoColorsVisible(value))
ZQM_VIEW_PROPERTY(LineWidth, FLineWidth, int, v.SetLineWidth(value))
ZQM_VIEW_PROPERTY(DrawingColor, FDrawingColor, TColor, v.SetDrawingColor(value))
ZQM_VIEW_PROPERTY(ImplantsVisible, FImplantsVisible, bool, v.SetImplantsVisible(value))
ZQM_VIEW_PROPERTY(MarkersVisible, FMarkersVisible, bool, v.SetMarkersVisible(value))
ZQM_VIEW_PROPERTY(MeasurementUnit, FMeasurementUnit, TRQMeasurementUnit, v.SetMeasurementUnit(value))
#undef ZQM_VIEW_PROPERTY

// The views hold no bad-pixel switch of their own: the settings reach the
// images through the common parameters written into their XML.
void TZQMMatrixImageViewer::SetBadPixelCorrection(bool value)
{
    FBadPixelCorrection = value;
}

void TZQMMatrixImageViewer::SetBadPixelCorrectionWidth(int value)
{
    FBadPixelCorrectionWidth = value;
}

// The active view can have a line width of its own, so its value comes before the stored one.
// GetDrawingColor follows the same rule.
int TZQMMatrixImageViewer::GetLineWidth() const
{
    if (TRQUberImage* view = GetLastSelectedUberImage())
        return view->GetLineWidth();
    return FLineWidth;
}

TColor TZQMMatrixImageViewer::GetDrawingColor() const
{
    if (TRQUberImage* view = GetLastSelectedUberImage())
        return view->GetDrawingColor();
    return FDrawingColor;
}

TRQCustomImageInterface* TZQMMatrixImageViewer::GetCustomImageInterface()
{
    return FCustomImageInterface.get();
}

// The same object as GetCustomImageInterface returns, seen through its other base class. The
// viewer owns it.
TRQImageStubInterface* TZQMMatrixImageViewer::GetImageStubInterface()
{
    return FCustomImageInterface.get();
}

void TZQMMatrixImageViewer::StorePanPositions(int x, int y, Currency zoom)
{
    FMatrixPanel->SetPanX(x);
    FMatrixPanel->SetPanY(y);
    // A zoom of zero or less means there is none to store, and the panel keeps the one it has.
    if (zoom > 0)
        FMatrixPanel->SetZoom(CurrencyToDouble(zoom));
}

// Undoes the last step in the views and then takes the colour map over from them, so that views
// created later match. The fields end up with the values of the last view, and without views they
// stay unchanged.
void TZQMMatrixImageViewer::UndoColorMap()
{
    ForEachView("UndoColorMap", [this](TRQUberImage& v) {
        v.Undo();
        FColorMap = v.GetColorMap();
        FUseColorMap = v.GetUseColorMap();
    });
}
