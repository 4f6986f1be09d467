/*
 * Lays a 3D slice panel over a viewer and lets the user turn the current slice with a floating
 * track bar. Panel callbacks are passed on to the owner's Events, and the owner supplies the
 * series, the cell rectangles and the visible range. StartAdjusting saves the slice's state and
 * shows the bar, whose changes then set the panel's rotation until StopAdjusting. SetIndex may be
 * called in between and carries the adjustment to another slice, while SetSeries is refused until
 * adjusting ends. Index, Adjusting, WasLocked and SavedRotation tie these steps together.
 */
#include "volume/qt/ZQMSliceAngleAdjuster.h"

#include <QMessageBox>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "controls/qt/RQErrorDialog.h"
#include "controls/qt/TrackBar.h"
#include "filtrix/Lut.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/VTImageInfo.h"
#include "settings/RQError.h"
#include "settings/Translator.h"
#include "volume/qt/ImagePanel3D.h"

namespace {

std::string TrimmedOf(const std::string& text)
{
    // Once one non-blank character is found, the search from the end finds one too, so the length
    // is at least 1. For " ab " first is 1, the last is 2, and the length is 2.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TZQMSliceAngleAdjuster::TZQMSliceAngleAdjuster(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQMSliceAngleAdjuster"));
    panel_ = new TImagePanel3D(this);
    panel_->SetOrthoProjection(true);
    panel_->SetShowVolumeBox(false);
    panel_->SetInterpolation(true);
    // The forwarding lambdas look at Events at call time, so SetEvents may come later or replace
    // the handlers. With no handler set, the output arguments keep the values the panel passed in.
    panel_->OnGetCellHighlighted = [this](int imageIndex, bool& highlighted) {
        if (Events.OnCellSelected) {
            Events.OnCellSelected(imageIndex, highlighted);
        }
    };
    panel_->OnGetCellSliceIndex = [this](int imageIndex, int& slice) {
        if (Events.OnGetSeriesIndex) {
            Events.OnGetSeriesIndex(imageIndex, slice);
        }
    };
    // The event takes texts before icons while the panel passes icons first. Both position lists
    // have the same type, so the compiler would not notice a swap here.
    panel_->OnGetCellDecorations = [this](int position, std::vector<TPoint>& iconPositions,
                                          std::vector<std::string>& icons, std::vector<TPoint>& textPositions,
                                          std::vector<std::string>& texts) {
        if (Events.OnGetOverlayDrawInfo) {
            Events.OnGetOverlayDrawInfo(position, texts, textPositions, icons, iconPositions);
        }
    };
    // The event expects the button before the shift state, the reverse of the panel's order.
    panel_->OnCellMouseDown = [this](int position, TShiftState shift, TMouseButton button) {
        if (Events.OnOverlayMouseDown) {
            Events.OnOverlayMouseDown(position, button, shift);
        }
    };
    panel_->OnError = [this](TRQError& error) {
        if (Events.OnError) {
            Events.OnError(error);
        } else {
            ShowErrorDialog(error);
        }
    };
    // The track bar's overlay: a child placed against the current cell.
    float_ = new QWidget(this);
    float_->setObjectName(QStringLiteral("ZQMFloatWindow"));
    float_->setAutoFillBackground(true);
    float_->hide();
    trackBar_ = new TRQTrackBar(float_);
    trackBar_->BackGroundColor = 0xC0C0C0;
    trackBar_->SetMinValue(-180);
    trackBar_->SetMaxValue(180);
    trackBar_->SetFrameStyle(frsRaised);
    trackBar_->SetValueStyle(tbvsBothEndsOnTop);
    trackBar_->SetPadding(10);
    trackBar_->SetCaptionHeight(3);
    trackBar_->SetLineHeight(5);
    trackBar_->LineStyle = tbs3dsunken;
    trackBar_->SetMarkerWidth(10);
    trackBar_->SetTickMarkFrequency(1.0);
    trackBar_->MarkerColor = 0xF0F0F0;
    trackBar_->FocusedMarkerColor = 0xF0F0F0;
    trackBar_->SetColors();
    trackBar_->OnChange = [this](TRQTrackBar*) { TrackBarChanged(); };
    trackBar_->OnDisabledClick = [this](TRQTrackBar*) { DisabledTrackBarClick(); };
    ShowMessage = [this](const std::string& text) {
        QMessageBox::information(this, QString(), QString::fromStdString(text));
    };
    Confirm = [this](const std::string& text) {
        return QMessageBox::question(this, QString(), QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Comes last because it needs both the panel and the track bar.
    ResetRotation();
}

TZQMSliceAngleAdjuster::~TZQMSliceAngleAdjuster()
{
    // The panel holds a pointer to CellRects. That member is destroyed before the QWidget base
    // deletes its children, so the panel would otherwise outlive the list it points to.
    panel_->SetCellRects(nullptr);
}

void TZQMSliceAngleAdjuster::SetEvents(const TZQMSliceAngleAdjusterEvents& events) { Events = events; }

void TZQMSliceAngleAdjuster::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    panel_->setGeometry(rect());
    // Outside an adjustment the bar is not in use, and StartAdjusting places it anew.
    if (Adjusting) {
        LayoutTrackBar();
    }
}

void TZQMSliceAngleAdjuster::Error(const std::string& message, const std::string& function)
{
    // Errors go to the owner's handler when there is one, and to a dialog otherwise.
    TRQError error(message, 2, "TZQMSliceAngleAdjuster", function, "", false);
    if (Events.OnError) {
        Events.OnError(error);
    } else {
        ShowErrorDialog(error);
    }
}

void TZQMSliceAngleAdjuster::ResetRotation()
{
    panel_->SetRotation(ZQM::CPoint<float>(0, 0, 0));
    trackBar_->SetPosition(0);
}

void TZQMSliceAngleAdjuster::SetSeries(CSafePtr<CImageSeries> series)
{
    // The index, saved rotation and lock flag of a running adjustment belong to the current
    // series, so it cannot be swapped underneath them.
    if (Adjusting) {
        Error("Cannot set series.\nAngle adjustment is still active.", "SetSeries");
        return;
    }
    Series = series;
    std::vector<CSafePtr<CLut>> luts;
    bool inverted = false;
    if (Events.OnRequestLuts) {
        Events.OnRequestLuts(luts, inverted);
    }
    bool ok = true;
    if (series.Get()) {
        // The tables are used only when there is exactly one per image. With 10 images and 9
        // tables the series is shown without them, and inverted is dropped as well.
        if (series->GetImageCount() == luts.size()) {
            ok = panel_->SetImage(series, &luts, inverted);
        } else {
            ok = panel_->SetImage(series, nullptr, false);
        }
    } else {
        panel_->SetImage(CSafePtr<CImageSeries>(), nullptr, false);
    }
    if (!ok) {
        Error("Cannot set series.\nInternal error: TImagePanel3D::SetImage failed.", "SetSeries");
    }
    ResetRotation();
}

void TZQMSliceAngleAdjuster::UpdateLuts()
{
    if (!Series.Get() || !Events.OnRequestLuts) {
        return;
    }
    std::vector<CSafePtr<CLut>> luts;
    bool inverted = false;
    Events.OnRequestLuts(luts, inverted);
    panel_->UpdateLuts(&luts, inverted);
}

void TZQMSliceAngleAdjuster::SetCellCount(int count)
{
    count = std::max(count, 0);
    // An unchanged count keeps the known bounds. A new count zeroes all of them, so SetCellBounds
    // has to be called again for each cell.
    if (static_cast<int>(CellRects.size()) != count) {
        CellRects.assign(std::size_t(count), TRect{0, 0, 0, 0});
    }
    panel_->SetCellRects(CellRects.empty() ? nullptr : &CellRects);
}

void TZQMSliceAngleAdjuster::SetCellBounds(int cellIndex, TRect bounds)
{
    if (cellIndex < 0 || cellIndex >= static_cast<int>(CellRects.size())) {
        return;
    }
    // The panel reads this same list through its pointer, so a repaint is enough to show the new
    // bounds.
    CellRects[std::size_t(cellIndex)] = bounds;
    panel_->update();
}

void TZQMSliceAngleAdjuster::SetFirstVisibleIndex(int index) { panel_->SetFirstCellIndex(index); }

void TZQMSliceAngleAdjuster::SetLastVisibleIndex(int index) { panel_->SetLastCellIndex(index); }

// Position of the current slice among the visible cells: index 7 with first visible index 4 gives
// 3.
void TZQMSliceAngleAdjuster::UpdateRelativeCellPos() { RelativeCellPos = Index - panel_->GetFirstCellIndex(); }

void TZQMSliceAngleAdjuster::EnableTrackBar(bool enabled) { trackBar_->SetTrackBarEnabled(enabled); }

// Moves to another slice in a fixed order: put the old slice back if it was locked, switch the
// panel, restart a running adjustment, then ask the owner whether the new slice may be adjusted.
// An index outside the series is ignored without an error.
void TZQMSliceAngleAdjuster::SetIndex(int index)
{
    const int n = Series.Get() ? static_cast<int>(Series->GetImageCount()) : 0;
    if (index < 0 || index >= n) {
        return;
    }
    if (Adjusting && WasLocked) {
        // The slice left behind goes back to its locked angle.
        panel_->SetSliceRotation(panel_->GetSliceIndex(),
                                 ZQM::CPoint<float>(SavedRotation[0], SavedRotation[1], SavedRotation[2]));
        panel_->SetRotation(ZQM::CPoint<float>(SavedRotation[0], SavedRotation[1], SavedRotation[2]));
        // StartAdjusting had unlocked this slice. It is locked again before SetSliceIndex, while
        // it is still the panel's current one.
        panel_->LockCurrentSlice(false);
        EnableTrackBar(false);
    }
    // Index follows only when the panel accepts the change, so the two keep naming the same slice.
    if (panel_->SetSliceIndex(index)) {
        Index = index;
    } else {
        Error("Internal error: Failed to set slice index.", "SetIndex");
    }
    if (Adjusting) {
        // StartAdjusting refuses to run while the flag is set, so it is cleared first. Passing
        // false keeps the recorded cell position.
        Adjusting = false;
        StartAdjusting(false);
        trackBar_->update();
    }
    // Without a handler the state stays 0. A state that matches none of the cases below leaves the
    // track bar as it was.
    char state = 0;
    if (Events.OnQueryAdjustable) {
        Events.OnQueryAdjustable(index, LockText, state);
    }
    if (state == zqmsaAdjustable) {
        EnableTrackBar(true);
    } else if (state == zqmsaNotAdjustable || state == zqmsaLocked) {
        EnableTrackBar(false);
    }
    // Kept together with LockText for DisabledTrackBarClick, which explains to the user why the
    // bar does not move.
    LockState = state;
}

void TZQMSliceAngleAdjuster::StartAdjusting(bool recordCellPos)
{
    if (Adjusting) {
        Error("Cannot start angle adjustment.\nAngle adjustment is still active.", "SetIndex");
        return;
    }
    Adjusting = true;
    // Allows the placement message to appear once more for this adjustment.
    TopMessageShown = false;
    if (recordCellPos) {
        UpdateRelativeCellPos();
    }
    if (isVisible()) {
        LayoutTrackBar();
        float_->raise();
        ShowFloatWindow();
    }
    // Has to be read before the unlock below, which would wipe out the answer. SetIndex relies on
    // it to decide whether the slice must be restored and locked again.
    WasLocked = panel_->GetCurrentSliceLocked();
    const ZQM::CPoint<float> saved = panel_->GetRotation();
    SavedRotation[0] = saved.x;
    SavedRotation[1] = saved.y;
    SavedRotation[2] = saved.z;
    panel_->UnlockCurrentSlice(false);
    const ZQM::CPoint<float> own = panel_->GetSliceRotation(Index);
    panel_->SetRotation(own);
    // The cast drops the fraction: an angle of 12.7 puts the bar at 12, and -12.7 at -12.
    trackBar_->SetPosition(static_cast<int>(own.y));
    // Also reached when the adjuster is hidden, so the bar has its place and limits before it is
    // shown.
    LayoutTrackBar();
}

// Leaves the slice at the angle reached; neither the saved rotation nor the lock is put back here.
void TZQMSliceAngleAdjuster::StopAdjusting()
{
    Adjusting = false;
    HideFloatWindow();
}

void TZQMSliceAngleAdjuster::TrackBarChanged()
{
    // The bar is also moved by code, as in ResetRotation; outside an adjustment such changes must
    // not turn the slice.
    if (Adjusting) {
        panel_->SetRotation(ZQM::CPoint<float>(0, static_cast<float>(trackBar_->GetPosition()), 0));
    }
}

void TZQMSliceAngleAdjuster::DisabledTrackBarClick()
{
    // A locked slice can be released by the user's consent: the owner is told first, then the bar
    // is enabled. For a slice that is not adjustable there is no choice, just the owner's text.
    if (LockState == zqmsaLocked) {
        if (Confirm && Confirm(Translate("Current slice is locked. Would you still like to continue adjusting it's angle?"))) {
            if (Events.OnStartAdjustingLocked) {
                Events.OnStartAdjustingLocked();
            }
            EnableTrackBar(true);
        }
    } else if (LockState == zqmsaNotAdjustable) {
        const std::string text = Translate(LockText);
        // Text that is blank after translation brings up no empty message box.
        if (!TrimmedOf(text).empty() && ShowMessage) {
            ShowMessage(text);
        }
    }
}

void TZQMSliceAngleAdjuster::LayoutTrackBar()
{
    const int position = Index - panel_->GetFirstCellIndex();
    TRect cell{0, 0, 0, 0};
    // When the current slice is not among the visible cells, the rectangle stays zero and the bar
    // gets zero width.
    if (position >= 0 && position < static_cast<int>(CellRects.size())) {
        cell = CellRects[std::size_t(position)];
    }
    char placement = TrackBarPosition;
    int offset = 0;
    if (Events.OnTrackBarPlacement) {
        Events.OnTrackBarPlacement(placement, offset, cell.Left, cell.Top, cell.Right, cell.Bottom);
    }
    // The handler's choice is remembered and offered as the starting value at the next layout.
    TrackBarPosition = placement;
    int top = cell.Bottom;
    if (placement == zqmtpTop) {
        top = cell.Top - TrackBarHeight;
        // Said once per adjustment, not at every layout.
        if (!TopMessageShown) {
            // Set before the message is shown, since a modal box runs its own event loop and a
            // resize during it can lead back here.
            TopMessageShown = true;
            if (ShowMessage) {
                ShowMessage("Trackbar position \"top\" is not supported");
            }
        }
    } else if (placement == zqmtpBelowOffset) {
        top = cell.Bottom + offset;
    }
    // Kept inside the adjuster, which covers the viewer's cells.
    top = std::clamp(top, 0, std::max(height() - TrackBarHeight, 0));
    // With the bar 42 high, an adjuster 320 high and a cell ending at 300, top is held at 278. The
    // inner max on the line above keeps the upper bound at 0 or more when the adjuster is lower
    // than the bar, as std::clamp requires.
    float_->setGeometry(cell.Left, top, std::max(cell.Right - cell.Left, 0), TrackBarHeight);
    trackBar_->setGeometry(0, 0, float_->width(), TrackBarHeight);
    if (Series.Get() && Index >= 0 && Index < static_cast<int>(Series->GetImageCount())) {
        double minimum = 0.0, maximum = 0.0;
        CSafePtr<CImage> image = Series->GetImage(static_cast<unsigned>(Index));
        if (image.Get() && GetRecoSliceAngleLimits(image->info, minimum, maximum)) {
            // Detached while the limits change, so that a position shifted by the new limits is
            // not taken for a drag by the user. The limits are cut to whole degrees, for example
            // -60.5 to -60.
            auto change = trackBar_->OnChange;
            trackBar_->OnChange = nullptr;
            trackBar_->SetMinValue(static_cast<int>(minimum));
            trackBar_->SetMaxValue(static_cast<int>(maximum));
            trackBar_->OnChange = change;
        }
    }
}

void TZQMSliceAngleAdjuster::ShowFloatWindow()
{
    // A call that arrives while show or hide is still running returns at once instead of nesting.
    // HideFloatWindow shares the same flag.
    if (FloatBusy) {
        return;
    }
    FloatBusy = true;
    if (!float_->isVisible()) {
        float_->show();
        float_->raise();
    }
    if (!trackBar_->isVisible()) {
        trackBar_->show();
    }
    FloatBusy = false;
}

void TZQMSliceAngleAdjuster::HideFloatWindow()
{
    if (FloatBusy) {
        return;
    }
    FloatBusy = true;
    if (float_->isVisible()) {
        float_->hide();
    }
    FloatBusy = false;
}

double TZQMSliceAngleAdjuster::GetAngle() const { return static_cast<double>(trackBar_->GetPosition()); }

// Holds until a later LayoutTrackBar finds limits in the current image's own data and replaces it;
// the same goes for SetMaxAngle.
void TZQMSliceAngleAdjuster::SetMinAngle(int degrees) { trackBar_->SetMinValue(degrees); }

void TZQMSliceAngleAdjuster::SetMaxAngle(int degrees) { trackBar_->SetMaxValue(degrees); }

void TZQMSliceAngleAdjuster::LockCurrentSlice(bool lock)
{
    if (lock) {
        panel_->LockCurrentSlice(false);
    } else {
        panel_->UnlockCurrentSlice(false);
    }
}

bool TZQMSliceAngleAdjuster::SetLocksAndAngles(std::vector<TVTAngleLockType>& locks, std::vector<double>& angles,
                                               bool interpolate, TZQMSlicePosition firstPositionSuggestion)
{
    const int n = panel_->GetSliceCount();
    // Both lists need exactly one entry per slice of the panel. The check comes before any change,
    // so a mismatch leaves all angles and locks as they were.
    if (locks.size() != angles.size() || static_cast<int>(locks.size()) != n) {
        Error("Internal error: Slice counts don't match.", "SetLocksAndAngles");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        panel_->SetSliceRotation(i, ZQM::CPoint<float>(0, static_cast<float>(angles[std::size_t(i)]), 0));
        // Any nonzero lock type counts as locked; the panel is not told which type it was.
        panel_->SetSliceLocked(i, locks[std::size_t(i)] != 0);
    }
    panel_->SetReference(firstPositionSuggestion.Index, firstPositionSuggestion.X);
    if (interpolate) {
        Interpolate();
    }
    return true;
}

void TZQMSliceAngleAdjuster::Interpolate()
{
    std::vector<double> discarded;
    // Run for its effect on the panel; the returned angles are not needed.
    GetInterpolatedAngles(discarded);
}

// Finds the part of the series with acceptable slices and passes its bounds, with the owner's
// suggestions, to the panel. The bounds are the last unacceptable slice before that part and the
// first one after it. With 10 images of which 3 to 6 are acceptable, the result is 2 and 7; if all
// are acceptable it is 0 and 9.
bool TZQMSliceAngleAdjuster::GetInterpolatedAngles(std::vector<double>& angles)
{
    int rangeStart = -1, rangeEnd = -1;
    if (Series.Get()) {
        const int count = static_cast<int>(Series->GetImageCount());
        bool seenInRange = false;
        for (int i = 0; i < count; ++i) {
            CSafePtr<CImage> image = Series->GetImage(static_cast<unsigned>(i));
            // Missing images are skipped and do not move either bound.
            if (!image.Get()) {
                continue;
            }
            bool inRange = true;
            GetSliceInAcceptableRange(image->info, inRange);
            if (rangeStart < 0) {
                rangeStart = 0;
            }
            if (!seenInRange) {
                if (inRange) {
                    seenInRange = true;
                } else {
                    // Moves along with each unacceptable slice until the first acceptable one; if
                    // none is found, it ends at the last image.
                    rangeStart = i;
                }
            } else if (!inRange && rangeEnd < 0) {
                rangeEnd = i;
            }
        }
        // No unacceptable slice followed, so the range runs to the end. Without a series or images
        // both bounds stay -1.
        if (rangeStart >= 0 && rangeEnd < 0) {
            rangeEnd = count - 1;
        }
    }
    std::vector<double> suggestions;
    if (Events.OnGetAngleSuggestions) {
        Events.OnGetAngleSuggestions(suggestions);
    }
    return panel_->ApplyInterpolation(true, angles, suggestions, rangeStart, rangeEnd);
}

bool TZQMSliceAngleAdjuster::GetAdjustedSeries(CSafePtr<CImageSeries>& result, CASafePtr<float>& buffer2,
                                               int sliceSumThickness, std::vector<int> indices,
                                               CASafePtr<float>& buffer1)
{
    try {
        // No exception leaves this method: it is reported as an error and answered with false. An
        // empty result also gives false, but without a message from here.
        result = panel_->GetAdjustedSeries(buffer2, buffer1, sliceSumThickness, &indices);
        return result.Get() != nullptr;
    } catch (...) {
        Error("Internal error: Unexpected exception.", "GetAdjustedSeries");
        return false;
    }
}

void TZQMSliceAngleAdjuster::SetShowCubeView(bool cube)
{
    // Perspective and the volume box are switched together, which lets GetCubeViewActive read the
    // box alone.
    panel_->SetOrthoProjection(!cube);
    panel_->SetShowVolumeBox(cube);
}

bool TZQMSliceAngleAdjuster::GetCubeViewActive() const { return panel_->GetShowVolumeBox(); }

void TZQMSliceAngleAdjuster::SetSliceSumThickness(int thickness)
{
    SliceSumThickness = thickness;
    // The panel wants the half thickness in whole slices: 5 and 4 both give 2, 1 gives 0, and
    // negative values are treated as 0.
    panel_->SetSliceSumHalfThickness(thickness > 0 ? thickness / 2 : 0);
}

void TZQMSliceAngleAdjuster::SetFitToView(bool fit) { panel_->SetFitToView(fit); }
void TZQMSliceAngleAdjuster::SetPanX(int x) { panel_->SetPanX(x); }
void TZQMSliceAngleAdjuster::SetPanY(int y) { panel_->SetPanY(y); }
void TZQMSliceAngleAdjuster::SetZoom(Currency zoom) { panel_->SetZoom(zoom); }

std::unique_ptr<IZQMSliceAngleAdjuster> CreateSliceAngleAdjuster(QWidget* viewer)
{
    // The returned pointer owns the widget although the viewer is also its Qt parent, so it must
    // be released before the viewer is destroyed.
    auto adjuster = std::make_unique<TZQMSliceAngleAdjuster>(viewer);
    if (viewer) {
        // Sets the size once; following later resizes of the viewer is up to the caller.
        adjuster->setGeometry(viewer->rect());
    }
    return adjuster;
}

QWidget* SliceAngleAdjusterWidget(IZQMSliceAngleAdjuster* adjuster)
{
    // The interface itself is no QWidget, so the cast goes through the concrete class and gives
    // null for a null pointer or another implementation.
    return dynamic_cast<TZQMSliceAngleAdjuster*>(adjuster);
}
