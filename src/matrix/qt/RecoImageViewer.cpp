/*
 * Joins the slice matrix to a slice-angle adjuster, with FAngles holding the angles and locks
 * between them. SetSeries brings both onto a new series and creates the adjuster on first need;
 * from then on the cells fetch their slices through FetchPreFilterProcessedSlices, which asks the
 * adjuster to compute them. FAngles and the adjuster reach back into the viewer through callbacks
 * set in the constructor and in CreateAngleAdjuster. Selection, scrolling, cell sizes and display
 * modes are passed on to the adjuster by the overrides. Where no adjuster exists, most overrides
 * fall back to the plain matrix behaviour.
 */
#include "matrix/qt/RecoImageViewer.h"

#include <QResizeEvent>

#include <algorithm>

#include "controls/qt/RQErrorDialog.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixArtwork.h"
#include "matrix/qt/ScrollBarEx.h"
#include "view/qt/InfoOverlayLayer.h"
#include "view/qt/UberImage.h"

namespace
{
constexpr const char* RecoComponent = "TZQMRecoImageViewer";

// The static sits inside a function so that it is built on first use, which lets a creator be
// registered even during the start-up of other static objects.
TZQMSliceAngleAdjusterCreator& CreatorSlot()
{
    static TZQMSliceAngleAdjusterCreator creator;
    return creator;
}

// One list has one icon size, so icons of b with another width or height are left out. Two 16x16
// lists of one icon each give two icons; with b at 20x20 the result is a alone.
TRQIconList JoinIcons(const TRQIconList& a, const TRQIconList& b)
{
    if (a.Count() == 0)
        return b;
    TRQIconList joined = a;
    if (b.Width == a.Width && b.Height == a.Height)
        joined.Icons.insert(joined.Icons.end(), b.Icons.begin(), b.Icons.end());
    return joined;
}
} // namespace

// A viewer reads the creator when it gets a non-empty series and has no adjuster yet. Registering
// later does not replace an adjuster that a viewer already holds.
void ZQMSetSliceAngleAdjusterCreator(TZQMSliceAngleAdjusterCreator creator)
{
    CreatorSlot() = std::move(creator);
}

const TZQMSliceAngleAdjusterCreator& ZQMSliceAngleAdjusterCreator()
{
    return CreatorSlot();
}

TZQMRecoImageViewer::TZQMRecoImageViewer(QWidget* parent)
    : TZQMMatrixImageViewer(parent), FStore([this] { return GetSeries(); })
{
    SetFilterOnTheFly(true);
    FLockImages = ZQMArtworkIconList(ZQMLockImage);
    // FLockImages must be filled before this line, because the joined list copies its icons from
    // it.
    FBookmarkAndLockImages = JoinIcons(ZQMArtworkIconList(ZQMBookmarkImage), FLockImages);

    FAngles.SetStore(&FStore);
    FAngles.OnError = [this](const std::string& m, const std::string& f, const std::string& d) { RecoError(m, f, d); };
    // OnSliceAngleChange is tested when the event fires, not here, so its owner may set or clear
    // it at any time after construction.
    FAngles.OnSliceAngleChange = [this] {
        if (OnSliceAngleChange)
            OnSliceAngleChange();
    };
    FAngles.LastSelectedIndex = [this] { return GetLastSelectedIndex(); };
    FAngles.CellCount = [this] { return Panel().GetCellCount(); };
    FAngles.DisplayOnlyBookmarked = [this] { return GetDisplayOnlyBookmarkedImages(); };
    FAngles.DisplayedToSeries = [this](int d) { return ImageStates().DisplayedToSeries(d); };
    FAngles.SelectAgain = [this](int index, TZQMScrollIntoViewMode mode) {
        SetLastSelectedImageIndex(index, mode, -1, true);
    };
    FAngles.SelectOnlyCell = [this](int index) {
        Panel().UnselectAll();
        Panel().SetSelected(index, true);
    };
    FAngles.SetViewsVisible = [this](bool visible) { SetAllUberImagesVisibility(visible); };
    FAngles.UpdateInfoOverlayContents = [this] { UpdateInfoOverlayContents(); };
    FAngles.UpdateViewOverlays = [this] { UpdateUberImageInfoOverlayContents(); };
    FAngles.UpdateCells = [this] { UpdateSeriesPtrToComponents(); };
    FAngles.StoreViewStates = [this] { UpdateImageXml(); };
    FAngles.UpdateAdjusterRange = [this] {
        UpdateAngleAdjusterRange(GetLastSelectedIndex(), GetMatPanFirstVisibleImageIndex(),
                                 GetMatPanLastVisibleImageIndex());
    };
    FAngles.AutoLockMode = [this] { return AutoLockMode(); };
}

TZQMRecoImageViewer::~TZQMRecoImageViewer()
{
    // The adjuster's events capture this viewer and use its members, so the widget, which owns the
    // port, is deleted here while the members still live. Left to the QWidget base it would go
    // after them. Both pointers to the port are cleared first, so that nothing called during the
    // deletion reaches a dying adjuster.
    FAngles.SetAdjuster(nullptr);
    FAngleAdjuster = nullptr;
    delete FAdjusterWidget.data();
}

void TZQMRecoImageViewer::RecoError(const std::string& message, const std::string& function,
                                    const std::string& details)
{
    TRQError error(message, 2, RecoComponent, function, details, false);
    HandleErrorMessage(error);
}

// A handler in OnError takes over completely: it also receives silent errors, and no dialog
// appears. The Silent flag matters just for the fallback dialog.
void TZQMRecoImageViewer::HandleErrorMessage(TRQError& error)
{
    if (OnError)
        OnError(error);
    else if (!error.ErrorMessage.Silent)
        ShowErrorDialog(error);
}

// ---- Series and adjuster ----

bool TZQMRecoImageViewer::SetSeries(TSeriesPtr series)
{
    // An invalid or empty series goes straight to the base class; the adjuster, angles and locks
    // are not touched and no adjuster is created for it.
    if (!series.IsValid() || series->GetImageCount() == 0)
        return TZQMMatrixImageViewer::SetSeries(series);
    // An adjustment of the previous series ends before its volume goes.
    if (FAngleAdjuster && FAngleAdjuster->IsAdjusting())
        FAngles.EndAngleAdjustment(true);
    // Stored ahead of the base call because CreateAngleAdjuster reads the series from here.
    SeriesPointers().Series = series;
    // A new adjuster takes the series as it is made. An existing one takes
    // every later series too, before the angles and locks of its slices
    // reach it: left with the old volume it would tilt the old slices into
    // the new series' cells and refuse the new slice count.
    if (FAngleAdjuster)
        FAngleAdjuster->SetSeries(series);
    // The reset must come before CreateAngleAdjuster, which hands the locks and angles of FAngles
    // to a new adjuster; otherwise that would start with those of the previous series.
    FAngles.ResetSliceAngles(int(series->GetImageCount()));
    CreateAngleAdjuster();
    // The base call comes after the adjuster has the series, since cells that fetch their slices
    // during it are served by the adjuster.
    const bool shown = TZQMMatrixImageViewer::SetSeries(series);
    // This also settles the stacking of the adjuster widget, which is lowered behind the cells
    // unless an adjustment or the cube view is active.
    SetAllUberImagesVisibility(true);
    FAngles.ReadAngleSuggestions();
    FAngles.ReloadSliceAnglesAndLocks();
    ReadAndApplySeriesSpecificParametersFromXml();
    UpdateLuts();
    UpdateUberImageInfoOverlayContents();
    return shown;
}

// Runs its body once per viewer: with an adjuster present it returns at once. If no creator is set
// or the creator delivers no port, the viewer stays without one and the next non-empty series
// tries again.
void TZQMRecoImageViewer::CreateAngleAdjuster()
{
    if (FAngleAdjuster)
        return;
    const TZQMSliceAngleAdjusterCreator& creator = AdjusterCreator ? AdjusterCreator : ZQMSliceAngleAdjusterCreator();
    if (!creator)
        return;
    const TZQMSliceAngleAdjusterHandle handle = creator(this);
    if (!handle.Adjuster)
        return;
    FAngleAdjuster = handle.Adjuster;
    FAdjusterWidget = handle.Widget;
    if (FAdjusterWidget)
    {
        FAdjusterWidget->setParent(this);
        FAdjusterWidget->setGeometry(rect());
    }
    FAngles.SetAdjuster(FAngleAdjuster);

    TZQMSliceAngleAdjusterEvents events;
    events.OnRequestLuts = [this](std::vector<CSafePtr<CLut>>& luts, bool& inverted) { Panel().GetLuts(luts, inverted); };
    events.OnQueryAdjustable = [this](int index, std::string& message, char& code) {
        FAngles.AdjusterQueryAdjustable(index, message, code);
    };
    events.OnStartAdjustingLocked = [this] {
        if (OnStartAdjustingLockedSlice)
            OnStartAdjustingLockedSlice();
    };
    events.OnError = [this](TRQError& error) { HandleErrorMessage(error); };
    // Keeps the track bar inside the viewer. With a cell bottom of 600, a height of 640 leaves
    // room for the 40 pixels and the bar goes below the cell with offset 0. At a height of 630 it
    // does not fit, and the offset becomes the distance from the cell bottom to the lower end of
    // the scroll bar, 30 if that ends at 630.
    events.OnTrackBarPlacement = [this](char& placement, int& offset, int, int, int, int bottom) {
        const int trackBarHeight = 40;
        if (height() < bottom + trackBarHeight)
        {
            placement = zqmtpBelowOffset;
            offset = ScrollBar().y() + ScrollBar().height() - bottom;
        }
        else
        {
            placement = zqmtpBelow;
            offset = 0;
        }
    };
    events.OnCellSelected = [this](int cell, bool& selected) { selected = Panel().GetSelected(cell); };
    // The adjuster counts displayed positions. These differ from series indices while just the
    // bookmarked slices are shown, so the position is converted then and passed through unchanged
    // otherwise.
    events.OnGetSeriesIndex = [this](int displayed, int& seriesIndex) {
        seriesIndex = GetFilterOnTheFly() && GetDisplayOnlyBookmarkedImages()
                          ? ImageStates().ConvertIndexFromBookmarkedToOriginal(displayed)
                          : displayed;
    };
    events.OnGetAngleSuggestions = [this](std::vector<double>& angles) {
        // The adjuster may pass the very vector that FAngles holds; there is nothing to copy then.
        if (&angles != &FAngles.AngleSuggestions())
            angles = FAngles.AngleSuggestions();
    };
    events.OnGetOverlayDrawInfo = [this](int index, std::vector<std::string>& texts, std::vector<TPoint>& textPositions,
                                         std::vector<std::string>& icons, std::vector<TPoint>& iconPositions) {
        // The index counts overlays from the first visible cell, not slices of the series. An
        // index outside the list leaves the output parameters as they came.
        if (index < 0 || index >= int(InfoOverlays().size()))
            return;
        TRQIconList list;
        TRQQtTextMeasurer measurer;
        InfoOverlays()[std::size_t(index)]->GetOverlayDrawInfo(measurer, texts, textPositions, iconPositions, list);
        // The adjuster draws named artwork: bookmark first, then the lock.
        const int first = GetMatPanFirstVisibleImageIndex() + index;
        // The page offset is added before the conversion: with first visible position 12, index 3
        // stands for displayed position 15, which is then mapped to its series index.
        const int seriesIndex = ImageStates().DisplayedToSeries(first);
        icons.clear();
        if (GetImageBookmarked(seriesIndex))
            icons.push_back(ZQMBookmarkImage);
        if (FAngles.GetSliceLockType(seriesIndex) != vtalFree)
            icons.push_back(ZQMLockImage);
        // Texts and positions come from the overlay, but the icon names are rebuilt above, so the
        // counts can differ. Each name needs a position: with one position and two icons the
        // second entry repeats the first position, and without icons the list is emptied.
        iconPositions.resize(icons.size(), iconPositions.empty() ? TPoint{} : iconPositions.front());
    };
    events.OnOverlayMouseDown = [this](int index, TMouseButton button, TShiftState shift) {
        const int p = index;
        if (p < 0 || p >= int(UberImages().size()))
            return;
        bool carryOn = true;
        UberImageMouseDown(UberImages()[std::size_t(p)], button, shift, carryOn);
        if (FAngleAdjuster)
            FAngleAdjuster->UpdateRelativeCellPos();
    };
    // The events are connected before the series, locks and cell count go in, so that the adjuster
    // can already query the viewer during those calls.
    FAngleAdjuster->SetEvents(events);
    // The series first: the locks and angles must meet a panel holding its
    // slices.
    FAngleAdjuster->SetSeries(SeriesPointers().Series);
    FAngleAdjuster->SetShowCubeView(FShowCubeView);
    std::vector<TVTAngleLockType> locks = FAngles.Locks();
    std::vector<double> angles = FAngles.Angles();
    FAngleAdjuster->SetLocksAndAngles(locks, angles, FAngles.HasLockedInnerSlices(),
                                      FAngles.GetFirstSlicePositionSuggestion());
    // Outside the matrix mode one cell is shown, whatever matrix size is stored. A 4x3 matrix
    // gives 12 cells in matrix mode and 1 otherwise.
    const QPoint size = GetMode() == zqmivmMatrix ? GetMatrixSize() : QPoint(1, 1);
    FAngleAdjuster->SetCellCount(size.x() * size.y());
    // A new adjuster starts on the first slice.
    UpdateAngleAdjusterRange(std::max(0, GetLastSelectedIndex()), GetMatPanFirstVisibleImageIndex(),
                             GetMatPanLastVisibleImageIndex());
    // Setting a parent leaves a widget hidden, so it has to be shown explicitly. Doing this last
    // means that its first paint finds the series, angles and cell range in place.
    if (FAdjusterWidget)
        FAdjusterWidget->show();
}

TZQMRecoImageViewer::TSeriesPtr TZQMRecoImageViewer::FetchPreFilterProcessedSlices(TSeriesPtr series, int index)
{
    // Without an adjuster (an edition without one, or a platform where its
    // creator makes none) the cells show the stored slices.
    if (!FAngleAdjuster)
        return series;
    // An index of 0 or below requests the whole visible page, not slice 0 alone; index 5 requests
    // just that one.
    return FetchAngleAdjustedSlices(index, index <= 0);
}

TZQMRecoImageViewer::TSeriesPtr TZQMRecoImageViewer::FetchAngleAdjustedSlices(int index, bool visibleRange)
{
    TSeriesPtr result;
    if (!FAngleAdjuster)
    {
        RecoError("Internal error: Couldn't get adjusted series.", "FetchAngleAdjustedSlices", "FAngleAdjuster == 0");
        return result;
    }
    // With visibleRange set, index plays no part and the range comes from the matrix panel. A last
    // index below the first yields an empty request.
    int first = index, last = index;
    if (visibleRange)
    {
        first = GetMatPanFirstVisibleImageIndex();
        last = GetMatPanLastVisibleImageIndex();
    }
    std::vector<int> indices;
    for (int i = first; i <= last; ++i)
        indices.push_back(i);
    // One call delivers both the slices, in result, and their planes, in FWorkBuffer2. The next
    // fetch reuses the same buffers, so planes that must outlast it have to be copied, as
    // ReportGeometryIfMoved does.
    const bool adjusted = FAngleAdjuster->GetAdjustedSeries(result, FWorkBuffer2, FSliceSumThickness, indices, FWorkBuffer1);
    // The planes are those of the adjuster's volume, one per adjusted slice;
    // the viewer's series may already be a new one with another count.
    FWorkBuffer2Slices = adjusted && result.IsValid() ? int(result->GetImageCount()) : 0;
    if (!adjusted)
    {
        RecoError("Internal error: Couldn't get adjusted series.", "FetchAngleAdjustedSlices", "");
        return result;
    }
    // The stored slices keep their XML; the adjusted ones share it.
    if (!ZQMHookSeriesImagesToSameXmls(GetOriginalSeries(), result))
        result = {};
    // The planes are checked even if the XML hookup has just emptied the result, since they depend
    // on FWorkBuffer2 and not on the slices returned.
    ReportGeometryIfMoved();
    return result;
}

TFloatArrayInfo TZQMRecoImageViewer::GetSliceGeometryInfo() const
{
    TFloatArrayInfo info;
    const TSeriesPtr series = GetOriginalSeries();
    // The smaller count bounds the data on both sides: 100 stored slices with 80 planes give 80 x
    // 9 = 720 floats. No series, no buffer or no planes gives an empty info.
    const int count = series.IsValid() ? std::min(int(series->GetImageCount()), FWorkBuffer2Slices) : 0;
    if (!FWorkBuffer2.Get() || count <= 0)
        return info;
    info.Data = FWorkBuffer2;
    info.Count = count * 9;
    return info;
}

// Compares the current planes with those last reported, float by float, and queues at most one
// report. Several fetches before the event loop runs are therefore merged into one.
void TZQMRecoImageViewer::ReportGeometryIfMoved()
{
    const TFloatArrayInfo info = GetSliceGeometryInfo();
    std::vector<float> planes;
    if (info.Count > 0)
        planes.assign(info.Data.Get(), info.Data.Get() + info.Count);
    if (planes == FReportedGeometry || FGeometryReportPending)
        return;
    // Fetches run while cells are built and painted; the listeners hear of
    // the new planes after that.
    FGeometryReportPending = true;
    // With this viewer as the context object, Qt drops the queued call if the viewer is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before anything else so that a fetch started by a listener can queue the
            // next report.
            FGeometryReportPending = false;
            // The planes are read anew, because later fetches may have changed them since queuing.
            // If they are back at the reported state, no event fires.
            const TFloatArrayInfo now = GetSliceGeometryInfo();
            std::vector<float> planes;
            if (now.Count > 0)
                planes.assign(now.Data.Get(), now.Data.Get() + now.Count);
            if (planes == FReportedGeometry)
                return;
            // Stored before the event, so that a listener which fetches the same planes again does
            // not trigger another report.
            FReportedGeometry = std::move(planes);
            if (OnSliceAngleChange)
                OnSliceAngleChange();
        },
        Qt::QueuedConnection);
}

void TZQMRecoImageViewer::UpdateAngleAdjusterRange(int activeIndex, int firstIndex, int lastIndex)
{
    if (!FAngleAdjuster)
        return;
    // The page is set before the active index, so the adjuster knows the new range when the active
    // slice arrives.
    FAngleAdjuster->SetFirstVisibleIndex(firstIndex);
    FAngleAdjuster->SetLastVisibleIndex(lastIndex);
    FAngleAdjuster->SetIndex(activeIndex);
    if (FAdjusterWidget)
        FAdjusterWidget->update();
}

void TZQMRecoImageViewer::RelayoutAngleAdjuster()
{
    if (FAngleAdjuster)
        FAngleAdjuster->LayoutTrackBar();
}

// The distance of the selected slice from the first visible one: selection 14 on a page starting
// at 12 gives 2. A selection scrolled off the page gives a value outside the page's cells, so -1
// does not prove that there is no adjuster.
int TZQMRecoImageViewer::GetAngleAdjusterRelativeCellPos() const
{
    if (!FAngleAdjuster)
        return -1;
    return GetLastSelectedIndex() - const_cast<TZQMRecoImageViewer*>(this)->Panel().Model().FirstVisible();
}

void TZQMRecoImageViewer::SetSliceSumThickness(int value)
{
    FSliceSumThickness = value;
    if (FAngleAdjuster)
        FAngleAdjuster->SetSliceSumThickness(value);
    // The cells fetch again, and FetchAngleAdjustedSlices passes the new thickness along; the
    // field must be set by then.
    UpdateSeriesPtrToComponents();
}

// The value is kept even without an adjuster, and CreateAngleAdjuster applies it later.
void TZQMRecoImageViewer::SetShowCubeView(bool value)
{
    if (value == FShowCubeView)
        return;
    FShowCubeView = value;
    if (FAngleAdjuster)
    {
        FAngleAdjuster->SetShowCubeView(value);
        // Asking for visible cells is right in both directions: SetAllUberImagesVisibility turns
        // the request into hiding while the cube view is active.
        SetAllUberImagesVisibility(true);
    }
}

void TZQMRecoImageViewer::ParentActivityChanged(bool active)
{
    if (!FAngleAdjuster || !FAngleAdjuster->IsAdjusting())
        return;
    if (active)
        FAngleAdjuster->ShowFloatWindow();
    else
        FAngleAdjuster->HideFloatWindow();
}

// ---- Overrides ----

void TZQMRecoImageViewer::resizeEvent(QResizeEvent* event)
{
    TZQMMatrixImageViewer::resizeEvent(event);
    if (FAdjusterWidget)
        FAdjusterWidget->setGeometry(rect());
}

// The adjuster widget covers the whole viewer, so the stacking order decides what is seen. During
// an adjustment or in the cube view it is raised and a request to show the cells becomes one to
// hide them. Otherwise it goes behind shown cells and in front of hidden ones.
void TZQMRecoImageViewer::SetAllUberImagesVisibility(bool visible)
{
    if (FAngleAdjuster && FAdjusterWidget)
    {
        if (FAngleAdjuster->IsAdjusting() || FAngleAdjuster->GetCubeViewActive())
        {
            FAdjusterWidget->raise();
            visible = false;
        }
        else if (visible)
            FAdjusterWidget->lower();
        else
            FAdjusterWidget->raise();
    }
    TZQMMatrixImageViewer::SetAllUberImagesVisibility(visible);
}

void TZQMRecoImageViewer::SetFitToView(bool fit)
{
    TZQMMatrixImageViewer::SetFitToView(fit);
    if (FAngleAdjuster)
        FAngleAdjuster->SetFitToView(fit);
}

void TZQMRecoImageViewer::SetMode(TZQMImageViewerMode mode)
{
    TZQMMatrixImageViewer::SetMode(mode);
    // The track bar is placed relative to the cells, so it is laid out after the base class has
    // changed them.
    RelayoutAngleAdjuster();
}

void TZQMRecoImageViewer::SetMatrixSize(int columns, int rows)
{
    TZQMMatrixImageViewer::SetMatrixSize(columns, rows);
    RelayoutAngleAdjuster();
}

void TZQMRecoImageViewer::ForceMatrixSize(int columns, int rows)
{
    // The adjuster learns the count first, 6 for 3x2, so that cell bounds reported by
    // MatrixVisibleCellResize during the base call fit the new matrix.
    if (FAngleAdjuster)
        FAngleAdjuster->SetCellCount(columns * rows);
    TZQMMatrixImageViewer::ForceMatrixSize(columns, rows);
}

void TZQMRecoImageViewer::SetLastSelectedImageIndex(int index, TZQMScrollIntoViewMode mode, int firstIndex,
                                                     bool force)
{
    if (!FAngleAdjuster)
    {
        TZQMMatrixImageViewer::SetLastSelectedImageIndex(index, mode, firstIndex, force);
        return;
    }
    const int d = GetDisplayOnlyBookmarkedImages() ? ImageStates().ConvertIndexFromOriginalToBookmarked(index) : index;
    if (FAngleAdjuster->IsAdjusting())
    {
        // The adjusted slice keeps its cell: the page moves instead.
        const int r = d - FAngleAdjuster->AdjustedCellPos();
        const int n = GetSeries().IsValid() ? int(GetSeries()->GetImageCount()) : 0;
        const QPoint size = GetMatrixSize();
        // A page that would start before the first slice or run past the last is refused, and the
        // selection stays. With the adjusted cell at 2 and a 3x2 matrix, position 20 needs the
        // page 18 to 23: 24 slices allow it, 23 do not.
        if (r < 0 || r + size.x() * size.y() - 1 >= n)
            return;
        TZQMMatrixImageViewer::SetLastSelectedImageIndex(index, mode, r, false);
    }
    else
        TZQMMatrixImageViewer::SetLastSelectedImageIndex(index, mode, firstIndex, force);
    UpdateAngleAdjusterRange(d, GetMatPanFirstVisibleImageIndex(), GetMatPanLastVisibleImageIndex());
}

void TZQMRecoImageViewer::MatrixVisibleCellsChange(int first, int last)
{
    if (!FAngleAdjuster)
        return;
    if (FAngleAdjuster->IsAdjusting())
    {
        const int before = GetLastSelectedIndex();
        // The selection follows the scroll so that the adjusted cell stays put: a page starting at
        // 18 with cell 2 selects 20. It is written to the state directly, since the viewer's own
        // setter would move the page once more. The change event is therefore raised here, and
        // just on a real change.
        State().SetLastSelectedImageIndex(first + FAngleAdjuster->AdjustedCellPos(), zqmsivNone, -1, false);
        if (GetLastSelectedIndex() != before && OnLastSelectedImageChange)
            OnLastSelectedImageChange();
    }
    UpdateAngleAdjusterRange(GetLastSelectedIndex(), first, last);
}

void TZQMRecoImageViewer::MatrixVisibleCellResize(int index, const QRect& rect)
{
    TZQMMatrixImageViewer::MatrixVisibleCellResize(index, rect);
    // The adjuster wants the cell within the page, and a rectangle whose right and bottom edges
    // are exclusive. QRect's edges are inclusive: a cell at x 0 with width 100 has right() 99 and
    // is passed as 100.
    if (FAngleAdjuster)
        FAngleAdjuster->SetCellBounds(index - Panel().Model().FirstVisible(),
                                      TRect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
}

void TZQMRecoImageViewer::UberImageMouseDown(TRQUberImage* view, TMouseButton button, TShiftState shift,
                                             bool& carryOnOut)
{
    // Without an adjuster the cells select as in every matrix.
    if (!FAngleAdjuster)
    {
        TZQMMatrixImageViewer::UberImageMouseDown(view, button, shift, carryOnOut);
        return;
    }
    // Looked up before the base class handles the press, so that a change of selection or page
    // during it does not alter which cell becomes active.
    const int cell = GetImageCellIndexByUberImage(view);
    bool carryOn = true;
    TZQMMatrixImageViewer::UberImageMouseDown(view, button, shift, carryOn);
    UpdateAngleAdjusterRange(cell, GetMatPanFirstVisibleImageIndex(), GetMatPanLastVisibleImageIndex());
    FAngleAdjuster->LayoutTrackBar();
}

void TZQMRecoImageViewer::WriteImageSpecificParametersToXml(const CSafePtr<CXmlTreeNode>& xml, int index)
{
    TZQMMatrixImageViewer::WriteImageSpecificParametersToXml(xml, index);
    if (xml.IsValid())
        FAngles.WriteSliceState(index);
}

bool TZQMRecoImageViewer::UndoPreviousFilterIfAny()
{
    // Filters are only recorded here: the last step leaves every image XML
    // and the cells fetch their slices again.
    bool removed = false;
    const TSeriesPtr series = GetSeries();
    if (series.IsValid())
        for (unsigned i = 0; i < series->GetImageCount(); ++i)
        {
            CSafePtr<CImage> image = series->GetImage(i);
            // The call must stand left of the ||. The other way round, the first success would
            // short-circuit and the remaining images would keep their last filter.
            if (image.IsValid())
                removed = ZQMRemoveLastFilterFromImageXml(image->info) || removed;
        }
    // Without a removed filter neither the cells nor the undo steps are touched.
    if (!removed)
        return false;
    UpdateSeriesPtrToComponents();
    UpdateVisibleCellUbers(true);
    PopFilterUndoStep();
    return true;
}

void TZQMRecoImageViewer::UpdateLuts()
{
    // The cells come first, because the adjuster takes its LUTs from the same panel through
    // OnRequestLuts.
    Panel().UpdateCellLuts(true);
    if (FAngleAdjuster)
        FAngleAdjuster->UpdateLuts();
}

// Runs after a successful deletion and releases the slice's automatic lock, unless
// OnQueryHasExternalOVGs reports graphics for it. Other lock types stay. Without a handler, has
// remains false and the lock is released. The selection event fires even though the selection is
// the same, so that its listeners refresh.
bool TZQMRecoImageViewer::AfterDelete(bool deleted)
{
    if (!deleted)
        return false;
    TRQUberImage* view = GetLastSelectedUberImage();
    if (view && !GetDisplayOnlyBookmarkedImages() && FAngles.GetSliceLockType(view->GetImageIndex()) == vtalAutoLocked)
    {
        bool has = false;
        if (OnQueryHasExternalOVGs)
            OnQueryHasExternalOVGs(view->GetImageIndex(), has);
        if (!has)
            FAngles.SetLastSelectedSliceLocked(false);
    }
    if (OnLastSelectedImageChange)
        OnLastSelectedImageChange();
    return true;
}

// The caller's argument is ignored here and in DeleteAllItems: the base class is told true in
// both.
bool TZQMRecoImageViewer::DeleteSelectedItem(bool)
{
    return AfterDelete(TZQMMatrixImageViewer::DeleteSelectedItem(true));
}

bool TZQMRecoImageViewer::DeleteAllItems(bool)
{
    return AfterDelete(TZQMMatrixImageViewer::DeleteAllItems(true));
}

// The lock decides which list is used: unlocked slices get the base class's icons, locked ones the
// lock alone or the joined bookmark and lock.
TRQIconList TZQMRecoImageViewer::TopLeftIcons(int seriesIndex, bool bookmarked) const
{
    const bool locked = FAngles.GetSliceLockType(seriesIndex) != vtalFree;
    if (!locked)
        return TZQMMatrixImageViewer::TopLeftIcons(seriesIndex, bookmarked);
    return bookmarked ? FBookmarkAndLockImages : FLockImages;
}
