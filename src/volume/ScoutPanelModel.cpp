/*
 * Turns mouse input and owner settings into the navigator's state, and that state into events,
 * text and drawing plans. Client pixels go through LocateSliceAt, which picks a slice and stores
 * the ray location as a side effect; UpdateActiveSlice then commits the slice and raises the
 * change event. Measurements are only read here: each edit leaves as an event, and later steps
 * look the active record up again through its Active flag. Hit tests work in scout units, plans in
 * pixels. A drag runs from MouseDown through MouseMove to MouseUp, with drag_ deciding what each
 * step does.
 */
#include "volume/ScoutPanelModel.h"

#include <algorithm>
#include <cmath>

#include "metadata/VTImageArea.h"
#include "settings/ValueConversions.h"
#include "volume/SliceScoutData.h"

namespace {

int Round(double v) { return static_cast<int>(std::round(v)); }

double ScoutDistance(TPoint a, TPoint b) { return std::hypot(double(a.X - b.X), double(a.Y - b.Y)); }

TPoint Minus(TPoint a, TPoint b) { return TPoint{a.X - b.X, a.Y - b.Y}; }

}  // namespace

TZQMSliceScoutPanelModel::TZQMSliceScoutPanelModel() { UpdateIndicatorText(); }

// Negative sizes become 0. ImageHeight() can still be negative for a height under 20, so code that
// divides by it must guard itself.
void TZQMSliceScoutPanelModel::SetSize(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

void TZQMSliceScoutPanelModel::SetSliceScoutInfo(const TZQMSliceScoutInfo& info)
{
    info_ = info;
    const int n = info_.SliceCount;
    if (activeSlice_ >= n) {
        activeSlice_ = -1;
    }
    if (firstVisible_ >= n) {
        firstVisible_ = lastVisible_ = -1;
    } else if (lastVisible_ >= n) {
        lastVisible_ = n - 1;
    }
    UpdateIndicatorText();
}

bool TZQMSliceScoutPanelModel::SetMeasureMode(bool measure)
{
    if (measure == measureMode_) {
        return false;
    }
    measureMode_ = measure;
    // A half-drawn line never survives a mode switch; (-1, -1) means no first point is set.
    rubberStart_ = TPoint{-1, -1};
    // The empty GUID asks the owner to deselect. The Active flag itself is not touched here.
    if (measure && ActiveMeasurement() >= 0 && OnChangeActive3DMeasurement) {
        OnChangeActive3DMeasurement("");
    }
    return true;
}

bool TZQMSliceScoutPanelModel::SetArea(int area)
{
    if (area == area_) {
        return false;
    }
    area_ = area;
    UpdateIndicatorText();
    return true;
}

void TZQMSliceScoutPanelModel::SetSliceAngles(const std::vector<std::string>& angles)
{
    angles_ = angles;
    UpdateIndicatorText();
}

bool TZQMSliceScoutPanelModel::SetPhysicalSliceThickness(double value)
{
    if (value == physicalThickness_) {
        return false;
    }
    physicalThickness_ = value;
    UpdateIndicatorText();
    return true;
}

void TZQMSliceScoutPanelModel::SetActiveSlice(int index)
{
    // Picks at the slice's own pixel on scout row 0 just to refresh ActiveLocation and the ray
    // slices. The slice returned by the pick is dropped, because rounding may give a neighbour and
    // the requested index must win.
    if (index >= 0 && index < info_.SliceCount) {
        const TPoint p = SlicePixelAt(index, 0, width_, ImageHeight());
        LocateSliceAt(p.X, p.Y);
    }
    UpdateActiveSlice(index);
}

void TZQMSliceScoutPanelModel::UpdateActiveSlice(int index)
{
    if (index < 0 || index >= info_.SliceCount) {
        index = -1;
    }
    const int type = LocType();
    // With a non-zero location type the event fires even for an unchanged slice, since the picked
    // location may have moved within it. The second event argument comes from drag_, so callers
    // must set drag_ before calling this.
    if (type != 0 || index != activeSlice_) {
        activeSlice_ = index;
        UpdateIndicatorText();
        if (OnSliceChange) {
            OnSliceChange(type, drag_ == sdsSlice);
        }
    }
}

bool TZQMSliceScoutPanelModel::SetVisibleSliceRange(int first, int last)
{
    const int n = info_.SliceCount;
    // The range is accepted or refused as a pair: if either end is invalid, both become -1, so the
    // two ends never disagree about being set.
    if (!(first >= 0 && first < n && last >= 0 && last < n && last >= first)) {
        first = last = -1;
    }
    const bool changed = first != firstVisible_ || last != lastVisible_;
    firstVisible_ = first;
    lastVisible_ = last;
    return changed;
}

// Rebuilds the whole text from the current state, so every setter that changes one of its inputs
// has to call it. Parts without a usable value are left out, such as an angle whose text does not
// parse. The slice is shown counting from 1.
void TZQMSliceScoutPanelModel::UpdateIndicatorText()
{
    std::string text = area_ != 0 ? Tr(VTImageAreaToText(area_)) : Tr("Unknown area");
    auto part = [&text](const std::string& piece) {
        if (!text.empty()) {
            text += ", ";
        }
        text += piece;
    };
    if (activeSlice_ >= 0 && info_.SliceCount > 0) {
        part(Tr("Image") + "=" + std::to_string(activeSlice_ + 1));
    }
    double angle = 0.0;
    if (activeSlice_ >= 0 && activeSlice_ < static_cast<int>(angles_.size()) &&
        TryStrToFloatAnySeparator(angles_[std::size_t(activeSlice_)], angle, 0.0)) {
        part(Tr("Angle") + " = " + FloatToPlainStr(angle, 1, false) + " \xC2\xB0");
    }
    if (physicalThickness_ > 0.0) {
        part(Tr("S.Thick") + "=" + FloatToPlainStr(physicalThickness_, 1, true) + "mm");
    }
    indicator_ = text;
}

// ---- mappings ----

int TZQMSliceScoutPanelModel::SliceToX(int slice, int width) const
{
    if (info_.SliceCount <= 0) {
        return 0;
    }
    return Round(double(slice) / info_.SliceCount * width);
}

// Fallback pick by proportion, used by LocateSliceAt when planes or ray grid are absent. With
// width 400 and 100 slices, x = 399 gives 99.75, rounds to 100 and is clamped to 99. The selection
// limits are applied after that, and a MaxSelectIndex of 0 means no upper limit.
int TZQMSliceScoutPanelModel::XToSlice(int x) const
{
    const int n = info_.SliceCount;
    if (width_ <= 0 || n <= 0) {
        return -1;
    }
    int s = std::clamp(Round(double(x) / width_ * n), 0, n - 1);
    if (s < MinSelectIndex) {
        s = MinSelectIndex;
    }
    if (MaxSelectIndex > 0 && s > MaxSelectIndex) {
        s = MaxSelectIndex;
    }
    return s;
}

TPoint TZQMSliceScoutPanelModel::SlicePixelAt(int slice, int row, int w, int h) const
{
    const int n = info_.SliceCount;
    const int* map = info_.SliceMap.Get();
    // Guards the table access below. Without a map or with an index out of range the answer is x =
    // 0 and the row number itself as y, unscaled.
    if (!map || slice < 0 || slice >= n || row < 0 || row > 255) {
        return TPoint{0, row};
    }
    // Both axes scale by 255, so row 255 lands on y = h, one past the last pixel row.
    // BuildSlicePolyline relies on its own closing point for that reason. The map holds n entries
    // per row: row 2 of slice 5 with n = 100 is entry 205.
    const int y = static_cast<int>(double(row) * h / 255.0);
    const int x = static_cast<int>(double(map[std::size_t(row) * std::size_t(n) + std::size_t(slice)]) * w / 255.0);
    return TPoint{x, y};
}

// Truncates, as ScoutToPixel does, so a round trip can lose a pixel: with w = 300, x = 100 becomes
// 85 scout units and comes back as 99. An empty width or height gives 0 instead of a division by
// zero.
TPoint TZQMSliceScoutPanelModel::PixelToScout(int x, int y, int w, int h)
{
    return TPoint{w > 0 ? static_cast<int>(double(x) / w * 256.0) : 0,
                  h > 0 ? static_cast<int>(double(y) / h * 256.0) : 0};
}

TPoint TZQMSliceScoutPanelModel::ScoutToPixel(int x, int y, int w, int h)
{
    return TPoint{static_cast<int>(double(x) * w / 256.0), static_cast<int>(double(y) * h / 256.0)};
}

// Returns -1 and changes nothing when there is no area or no slice. Otherwise ActiveLocation is
// overwritten, even when the caller only wants a hit test.
int TZQMSliceScoutPanelModel::LocateSliceAt(int x, int y)
{
    const int n = info_.SliceCount;
    if (width_ <= 0 || n <= 0 || height_ <= 0) {
        return -1;
    }
    const int imageHeight = std::max(ImageHeight(), 1);
    const int sx = static_cast<int>(double(x) / width_ * 256.0);
    const int sy = static_cast<int>(double(y) / imageHeight * 256.0);
    if (info_.SlicePlanes.Count > 0 && info_.SlicePlanes.Data.Get() && info_.RayGrid.Get()) {
        int r[9];
        // The call fills nine values: r[6] is the slice picked, and r[6] to r[8] are kept for
        // RangeLimits. The other values supply the coordinates of the three location points.
        CalculateSliceLocation(n, info_.SlicePlanes.Data.Get(), info_.RayGrid.Get(), sx, sy, r);
        raySlices_ = {r[6], r[7], r[8]};
        ActiveLocation = TRangePoint3D({r[0], r[1], r[6]}, {r[2], r[0], r[4]}, {r[3], r[1], r[5]});
        return r[6];
    }
    const int result = XToSlice(x);
    // Without planes only the first point is known, scaled to the slice count on both axes; the
    // other two are marked unset with -1. raySlices_ keeps its earlier values.
    ActiveLocation = TRangePoint3D({static_cast<int>(double(x) / width_ * n),
                                    static_cast<int>(double(y) / imageHeight * n), result},
                                   {-1, -1, -1}, {-1, -1, -1});
    return result;
}

// ---- hit tests ----

bool TZQMSliceScoutPanelModel::IsInImageArea(int x, int y) const
{
    return x >= 0 && x < width_ && y >= 0 && y < ImageHeight();
}

bool TZQMSliceScoutPanelModel::IsOnAngleButton(int x, int y) const
{
    // The 20 x 20 button sits in the strip below the image area, so a point can never be on both.
    return ShowAngleButton && x >= width_ - 20 && x < width_ && y >= height_ - 20 && y < height_;
}

bool TZQMSliceScoutPanelModel::IsOverAcceptedSlice(int x, int y)
{
    if (!IsInImageArea(x, y)) {
        return false;
    }
    const int s = LocateSliceAt(x, y);
    // A slice past the end of AcceptedSlices counts as not accepted here, whereas
    // UnacceptedMaskPlan fills missing entries as accepted.
    return s >= 0 && s < static_cast<int>(AcceptedSlices.size()) && AcceptedSlices[std::size_t(s)];
}

int TZQMSliceScoutPanelModel::ActiveMeasurement() const
{
    for (std::size_t i = 0; i < Measurements.size(); ++i) {
        if (Measurements[i].Active) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Tests each measurement in list order: start point, end point, line, then label, and the first
// match wins. End points must come before the line, because they lie on it and could otherwise
// never be grabbed. The tolerance of 4 is in scout units, so it grows in pixels with the panel.
TScoutHit TZQMSliceScoutPanelModel::HitTest3DMeasurement(int x, int y) const
{
    const TPoint s = PixelToScout(x, y);
    TScoutHit hit;
    for (std::size_t i = 0; i < Measurements.size(); ++i) {
        const TZQM3DMeasurement& m = Measurements[i];
        const TPoint a = m.NavStartPos.Pos;
        const TPoint b = m.NavEndPos.Pos;
        hit.Index = static_cast<int>(i);
        if (ScoutDistance(s, a) <= 4.0) {
            hit.Found = true;
            hit.Part = sdsStartPoint;
            hit.Offset = Minus(s, a);
            return hit;
        }
        if (ScoutDistance(s, b) <= 4.0) {
            hit.Found = true;
            hit.Part = sdsEndPoint;
            hit.Offset = Minus(s, b);
            return hit;
        }
        const bool inBox = s.X >= std::min(a.X, b.X) - 4 && s.X <= std::max(a.X, b.X) + 4 &&
                           s.Y >= std::min(a.Y, b.Y) - 4 && s.Y <= std::max(a.Y, b.Y) + 4;
        if (inBox) {
            // For a vertical or horizontal line the widened box is already the exact test, and
            // skipping the slope avoids dividing by zero. Otherwise the distance to y = slope * x
            // + c decides: for a line (0,0) to (100,50) and the point (50,28) it is 3 /
            // sqrt(1.25), about 2.7, a hit.
            bool onLine = a.X == b.X || a.Y == b.Y;
            if (!onLine) {
                const double slope = double(a.Y - b.Y) / double(a.X - b.X);
                const double c = a.Y - a.X * slope;
                onLine = std::abs(slope * s.X - s.Y + c) / std::sqrt(slope * slope + 1.0) <= 4.0;
            }
            if (onLine) {
                hit.Found = true;
                hit.Part = sdsLine;
                hit.Offset = TPoint{0, 0};
                return hit;
            }
        }
        // Label sizes are in pixels, so the box is laid out in pixels first and its corners are
        // then converted to scout units for comparison with the mouse.
        const TPoint size = LabelSize(m, false);
        const TPoint anchor = ScoutToPixel(m.LengthPos.Pos.X, m.LengthPos.Pos.Y);
        const TPoint topLeft = LabelTopLeft(m.LengthPos.AlignLeft, m.LengthPos.AlignTop, size, anchor);
        const TPoint tl = PixelToScout(topLeft.X, topLeft.Y);
        const TPoint br = PixelToScout(topLeft.X + size.X, topLeft.Y + size.Y);
        if (s.X >= tl.X && s.X <= br.X && s.Y >= tl.Y && s.Y <= br.Y) {
            hit.Found = true;
            hit.Part = sdsLabel;
            hit.Offset = Minus(s, tl);
            return hit;
        }
    }
    // A fresh result is needed because hit.Index has been set to the last measurement tried.
    return TScoutHit{};
}

int TZQMSliceScoutPanelModel::Cursor()
{
    if (!enabled_ || info_.SliceCount <= 0) {
        return crDefault;
    }
    // In measure mode this runs a slice pick, so asking for the cursor also updates
    // ActiveLocation.
    if (measureMode_) {
        return IsOverAcceptedSlice(mouse_.X, mouse_.Y) ? kMeas3DDrawCursor : kMeas3DNoDrawCursor;
    }
    if (IsInImageArea(mouse_.X, mouse_.Y)) {
        return HitTest3DMeasurement(mouse_.X, mouse_.Y).Found ? kMeas3DSelectCursor : crCross;
    }
    return crDefault;
}

// ---- mouse ----

bool TZQMSliceScoutPanelModel::MouseDown(int button, bool doubleClick, int x, int y)
{
    if (!enabled_ || button != 0) {
        return false;
    }
    if (measureMode_) {
        if (!IsOverAcceptedSlice(x, y)) {
            return false;
        }
        // Drawing takes two clicks, not a drag: the first stores the start in client pixels, the
        // second converts both ends to scout units and reports them. The mouse is therefore not
        // held in this mode.
        if (rubberStart_.X < 0 && rubberStart_.Y < 0) {
            rubberStart_ = TPoint{x, y};
            return false;
        }
        const TPoint start = PixelToScout(rubberStart_.X, rubberStart_.Y);
        const TPoint end = PixelToScout(x, y);
        rubberStart_ = TPoint{-1, -1};
        const std::string guid = NewGuid ? NewGuid() : std::string();
        // The record must be added before it is made active, since the second event refers to it
        // by GUID.
        if (OnAdd3DMeasurement) {
            OnAdd3DMeasurement(guid, start, end);
        }
        if (OnChangeActive3DMeasurement) {
            OnChangeActive3DMeasurement(guid);
        }
        return false;
    }
    if (info_.SliceCount > 0 && IsInImageArea(x, y)) {
        mouse_ = TPoint{x, y};
        const TScoutHit hit = HitTest3DMeasurement(x, y);
        if (hit.Found) {
            drag_ = hit.Part;
            dragOffset_ = hit.Offset;
            doubleClick_ = doubleClick;
            // MouseMove and MouseUp do not remember hit.Index; they use ActiveMeasurement(). The
            // owner must set the Active flag inside this event or the drag finds no measurement,
            // or another one.
            if (OnChangeActive3DMeasurement) {
                OnChangeActive3DMeasurement(Measurements[std::size_t(hit.Index)].Guid);
            }
        } else {
            if (ActiveMeasurement() >= 0 && OnChangeActive3DMeasurement) {
                OnChangeActive3DMeasurement("");
            }
            // Set first, so that UpdateActiveSlice reports the change as made by the user.
            drag_ = sdsSlice;
            UpdateActiveSlice(LocateSliceAt(x, y));
        }
        return true;
    }
    if (IsOnAngleButton(x, y)) {
        mouse_ = TPoint{x, y};
        drag_ = sdsAngleButton;
    }
    return false;
}

void TZQMSliceScoutPanelModel::MouseMove(bool leftHeld, int x, int y)
{
    // A drag in the image keeps the mouse inside it.
    if (leftHeld && drag_ != sdsNone && drag_ != sdsAngleButton) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. A move to x = -5 is treated as x = 0.
        x = std::clamp(x, 0, std::max(width_ - 1, 0));
        y = std::clamp(y, 0, std::max(ImageHeight() - 1, 0));
    }
    mouse_ = TPoint{x, y};
    if (measureMode_ || !enabled_ || !leftHeld) {
        return;
    }
    if (drag_ == sdsSlice) {
        if (info_.SliceCount > 0) {
            UpdateActiveSlice(LocateSliceAt(x, y));
        }
    } else if (drag_ == sdsLabel) {
        const int a = ActiveMeasurement();
        if (a < 0) {
            return;
        }
        // Subtracting the grab offset keeps the label under the mouse at the spot where it was
        // taken. End-point drags raise nothing here; they are reported once, on release.
        const TPoint s = PixelToScout(x, y);
        const TPoint topLeft{s.X - dragOffset_.X, s.Y - dragOffset_.Y};
        const TZQMRectPosMarker position =
            LabelAnchorFor(topLeft, LabelSize(Measurements[std::size_t(a)], false));
        if (OnMove3DMeasurementText) {
            OnMove3DMeasurementText(Measurements[std::size_t(a)].Guid, position);
        }
    }
}

void TZQMSliceScoutPanelModel::EndDrag()
{
    drag_ = sdsNone;
    dragOffset_ = TPoint{0, 0};
    doubleClick_ = false;
}

bool TZQMSliceScoutPanelModel::MouseUp(int button, int x, int y)
{
    if (!enabled_) {
        return false;
    }
    if (button != 0) {
        return button == 1 && !measureMode_;
    }
    if (measureMode_) {
        return false;
    }
    switch (drag_) {
    case sdsSlice:
        mouse_ = TPoint{x, y};
        drag_ = sdsNone;
        if (OnSliceChangeEnd) {
            OnSliceChangeEnd(LocType());
        }
        break;
    case sdsAngleButton:
        // Toggles only if the button is also released over it, so sliding off cancels the click.
        if (IsOnAngleButton(x, y)) {
            DialShown = !DialShown;
        }
        mouse_ = TPoint{x, y};
        drag_ = sdsNone;
        break;
    case sdsStartPoint:
    case sdsEndPoint: {
        const int a = ActiveMeasurement();
        const bool start = drag_ == sdsStartPoint;
        TPoint startPos{-1, -1}, endPos{-1, -1};
        if (a >= 0) {
            // The new position must be worked out before EndDrag clears the grab offset. The end
            // that is not dragged keeps its stored position.
            const TPoint s = PixelToScout(x, y);
            const TPoint moved{s.X - dragOffset_.X, s.Y - dragOffset_.Y};
            const TZQM3DMeasurement& m = Measurements[std::size_t(a)];
            startPos = start ? moved : m.NavStartPos.Pos;
            endPos = start ? m.NavEndPos.Pos : moved;
        }
        mouse_ = TPoint{x, y};
        EndDrag();
        // A release outside the image or over an unaccepted slice raises no event, so the
        // measurement keeps its old place.
        if (a >= 0 && IsOverAcceptedSlice(x, y) && OnMove3DMeasurement) {
            OnMove3DMeasurement(Measurements[std::size_t(a)].Guid, startPos, endPos);
        }
        break;
    }
    case sdsLine:
    case sdsLabel: {
        // Read before EndDrag, which resets both drag_ and doubleClick_.
        const bool edit = drag_ == sdsLabel && doubleClick_;
        const int a = ActiveMeasurement();
        mouse_ = TPoint{x, y};
        EndDrag();
        if (edit && a >= 0 && OnEdit3DMeasurementText) {
            OnEdit3DMeasurementText(Measurements[std::size_t(a)].Guid);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

// ---- labels ----

std::string TZQMSliceScoutPanelModel::LabelText(const TZQM3DMeasurement& m, bool dragging) const
{
    const bool inch = MeasurementUnit == 1;
    const std::string unit = Tr(inch ? "inch" : "mm");
    std::string value = "?";
    if (!dragging) {
        // Length is in millimetres; the factor is 1 / 25.4, so 25.4 mm shows as one inch.
        FloatToPlainText(value, inch ? 2 : 1, true, inch ? m.Length * 0.039370078740157 : m.Length);
    }
    // An equals sign appears only once the user has adjusted both ends; one adjusted end still
    // gives the tilde.
    const std::string prefix = m.UserAdjustedStart && m.UserAdjustedEnd ? "=" : "~";
    return prefix + value + " " + unit;
}

TPoint TZQMSliceScoutPanelModel::LabelSize(const TZQM3DMeasurement& m, bool dragging) const
{
    const std::string text = LabelText(m, dragging);
    if (MeasureText) {
        return MeasureText(text, m.Font);
    }
    // Without a measurer: a plain estimate from the point size.
    return TPoint{static_cast<int>(text.size()) * m.Font.Size * 3 / 4, m.Font.Size * 3 / 2};
}

// The anchor is the label corner named by the flags. With anchor (200,50), size 60 x 15, alignLeft
// false and alignTop true, the top-left is (140,50).
TPoint TZQMSliceScoutPanelModel::LabelTopLeft(bool alignLeft, bool alignTop, TPoint size, TPoint anchor)
{
    return TPoint{alignLeft ? anchor.X : anchor.X - size.X, alignTop ? anchor.Y : anchor.Y - size.Y};
}

// Reverses LabelTopLeft: in the right or lower half the anchor moves to the far edge of the label.
// In an image 512 wide, a top-left at scout x 150 is pixel 300; a width of 60 makes it 360, stored
// as scout x 180.
TZQMRectPosMarker TZQMSliceScoutPanelModel::LabelAnchorFor(TPoint topLeftScout, TPoint sizePixels) const
{
    TPoint p = ScoutToPixel(topLeftScout.X, topLeftScout.Y);
    TZQMRectPosMarker position;
    position.alignLeft = topLeftScout.X < 128;
    position.alignTop = topLeftScout.Y < 128;
    if (topLeftScout.X > 127) {
        p.X += sizePixels.X;
    }
    if (topLeftScout.Y > 127) {
        p.Y += sizePixels.Y;
    }
    const TPoint scout = PixelToScout(p.X, p.Y);
    position.x = scout.X;
    position.y = scout.Y;
    return position;
}

// ---- drawing plans ----

bool TZQMSliceScoutPanelModel::BuildSlicePolyline(int slice, bool topDown, std::vector<TPoint>& points, int w,
                                                  int h) const
{
    if (slice < 0) {
        return false;
    }
    const int n = info_.SliceCount;
    if (!info_.SliceMap.Get()) {
        const int x = SliceToX(slice, w);
        if (topDown) {
            points.push_back(TPoint{x, 0});
            points.push_back(TPoint{x, h});
        } else {
            points.push_back(TPoint{x, h});
            points.push_back(TPoint{x, 0});
        }
        return true;
    }
    // A marker may outlive a change of the scout: the map has no column for
    // a slice at or beyond the count.
    if (slice >= n) {
        return false;
    }
    // Samples every fourth scout row, 65 in all; the last index would give 256, so it is pulled
    // back to 255.
    auto rowOf = [](int index) { return index == 64 ? 255 : index * 4; };
    // Largest sideways step accepted between neighbouring points, the width of four slices: 16
    // pixels for w = 400 and n = 100. Larger steps are treated as breaks in the map and skipped.
    const int jump = n > 0 ? Round(double(w) / n * 4.0) : 0;
    auto taken = [&](TPoint p, TPoint prev, int row) {
        const bool hasPrev = prev.X >= 0 || prev.Y >= 0;
        if (!hasPrev || row <= 0 || n <= 0) {
            return true;
        }
        const bool outside = p.X < 0 || p.X >= w || p.Y < 0 || p.Y >= h;
        return !(outside || std::abs(p.X - prev.X) > jump);
    };
    std::vector<TPoint> upper, lower;
    TPoint prev{-1, -1};
    // Both halves start at the middle row, 128, and work outwards, so each point is judged against
    // an accepted one nearer the centre. Row 0 is always taken, so the course reaches the top.
    for (int index = 32; index >= 0; --index) {
        const TPoint p = SlicePixelAt(slice, rowOf(index), w, h);
        if (taken(p, prev, rowOf(index))) {
            upper.push_back(p);
            prev = p;
        }
    }
    prev = TPoint{-1, -1};
    bool lastTaken = false;
    for (int index = 32; index <= 64; ++index) {
        const TPoint p = SlicePixelAt(slice, rowOf(index), w, h);
        lastTaken = taken(p, prev, rowOf(index));
        if (lastTaken) {
            lower.push_back(p);
            prev = p;
        }
    }
    // Runs the course straight down from the last accepted point to the bottom pixel row.
    if (!lastTaken) {
        lower.push_back(TPoint{prev.X, h - 1});
    }
    // Both halves begin with the same middle point, hence the + 1 that drops the second copy. Each
    // half was collected from the centre outwards, so the one drawn first is reversed.
    if (topDown) {
        points.insert(points.end(), upper.rbegin(), upper.rend());
        points.insert(points.end(), lower.begin() + 1, lower.end());
    } else {
        points.insert(points.end(), lower.rbegin(), lower.rend());
        points.insert(points.end(), upper.begin() + 1, upper.end());
    }
    return true;
}

// Each entry is the x where the last label in that row ends. With rows {120, 40, 0} and x = 50 the
// answer is row 1. When no row is free the label goes to row 0 and may overlap.
int TZQMSliceScoutPanelModel::FindFreeLabelRow(const std::vector<int>& rows, int x)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (x >= rows[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::vector<TZQMSliceScoutPanelModel::TMarkerLine> TZQMSliceScoutPanelModel::MarkerPlan(
    int w, int h, int textHeight, const std::function<int(const std::string&)>& textWidth) const
{
    std::vector<TMarkerLine> lines;
    std::vector<int> rows(10, 0);
    for (int i = 0; i < markers_.Count(); ++i) {
        const TColor colour = markers_.GetColor(i);
        // Only red and blue markers can be hidden; other colours are always planned.
        if ((colour == kClRed && !ShowBookmarks) || (colour == kClBlue && !ShowLocks)) {
            continue;
        }
        TMarkerLine line;
        line.Colour = colour;
        if (!BuildSlicePolyline(markers_.GetSlice(i), true, line.Points, w, h) || line.Points.empty()) {
            continue;
        }
        if (ShowIndexesOnMarkers) {
            // A top-down course ends at the bottom, so labels sit beside its foot, with row 0
            // lowest and further rows stacked upwards.
            const TPoint p = line.Points.back();
            const int row = FindFreeLabelRow(rows, p.X + 1);
            line.Labelled = true;
            line.Label = std::to_string(markers_.GetSlice(i) + 1);
            line.LabelAt = TPoint{p.X + 1, h - (row + 1) * textHeight};
            rows[std::size_t(row)] = p.X + 1 + (textWidth ? textWidth(line.Label) : 0);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::vector<TPoint>> TZQMSliceScoutPanelModel::UnacceptedMaskPlan(int w, int h) const
{
    std::vector<std::vector<TPoint>> polygons;
    const int n = info_.SliceCount;
    if (!HideUnacceptedSlices || n <= 0 || !info_.SliceMap.Get()) {
        return polygons;
    }
    std::vector<bool> accepted = AcceptedSlices;
    // Makes the list exactly n long: missing entries count as accepted and surplus ones are
    // dropped.
    accepted.resize(std::size_t(n), true);
    int i = 0;
    while (i < n) {
        int j = i;
        while (j + 1 < n && accepted[std::size_t(j + 1)] == accepted[std::size_t(i)]) {
            ++j;
        }
        // Each run of unaccepted slices i..j becomes one polygon: down the course of i, then back
        // up that of j, so the outline does not cross itself. Flags 1,1,0,0,1 give one polygon
        // between slices 2 and 3. A run touching the first or last slice uses the image edge
        // instead.
        if (!accepted[std::size_t(i)]) {
            std::vector<TPoint> polygon;
            if (i == 0) {
                polygon.push_back(TPoint{0, 0});
                polygon.push_back(TPoint{0, h - 1});
            } else {
                BuildSlicePolyline(i, true, polygon, w, h);
            }
            if (j == n - 1) {
                polygon.push_back(TPoint{w - 1, h - 1});
                polygon.push_back(TPoint{w - 1, 0});
            } else {
                BuildSlicePolyline(j, false, polygon, w, h);
            }
            polygons.push_back(std::move(polygon));
        }
        i = j + 1;
    }
    return polygons;
}

TZQMSliceScoutPanelModel::TBand TZQMSliceScoutPanelModel::ThicknessBand(int w, int h) const
{
    TBand band;
    if (SliceThicknessValue < 2 || activeSlice_ < 0) {
        return band;
    }
    // Integer halving makes thickness 4 and 5 cover the same slices: 8..12 around slice 10. The
    // ends are cut to the existing slices.
    const int first = std::max(0, activeSlice_ - SliceThicknessValue / 2);
    const int last = std::min(info_.SliceCount - 1, activeSlice_ + SliceThicknessValue / 2);
    band.Shown = true;
    band.TopFrom = SlicePixelAt(first, 0, w, h).X;
    band.TopTo = SlicePixelAt(last, 0, w, h).X;
    band.BottomFrom = SlicePixelAt(first, 255, w, h).X;
    band.BottomTo = SlicePixelAt(last, 255, w, h).X;
    return band;
}

bool TZQMSliceScoutPanelModel::RangeLimits(int& lower, int& upper) const
{
    // The two ray slices from the last pick serve as defaults, put in ascending order; a visible
    // range that is set replaces them. Both outputs are written even when the answer is false.
    lower = std::min(raySlices_[1], raySlices_[2]);
    upper = std::max(raySlices_[1], raySlices_[2]);
    if (firstVisible_ >= 0) {
        lower = firstVisible_;
    }
    if (lastVisible_ > 0) {
        upper = lastVisible_;
    }
    return lower >= 0 && upper >= 0 && lower != upper;
}

TScoutDial TZQMSliceScoutPanelModel::Dial() const
{
    TScoutDial dial;
    double degrees = 0.0;
    if (activeSlice_ < 0 || activeSlice_ >= static_cast<int>(angles_.size()) ||
        !TryStrToFloatAnySeparator(angles_[std::size_t(activeSlice_)], degrees, 0.0)) {
        return dial;
    }
    dial.HasAngle = true;
    dial.Radians = degrees * 3.14159265358979323846 / 180.0;
    // A circle of radius 32 around (32,48), with 0 degrees at the top and positive angles
    // clockwise: 90 degrees gives (64,48).
    dial.AnglePoint = TPoint{Round(std::sin(dial.Radians) * 32) + 32, 48 - Round(std::cos(dial.Radians) * 32)};
    const TPoint twelve{32, 16};
    // GDI draws a pie counterclockwise from the first point to the second by default. Swapping the
    // points for negative angles keeps the sector between twelve o'clock and the angle, not the
    // rest of the circle.
    dial.First = degrees >= 0 ? dial.AnglePoint : twelve;
    dial.Second = degrees >= 0 ? twelve : dial.AnglePoint;
    return dial;
}
