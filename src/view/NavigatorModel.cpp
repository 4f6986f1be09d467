/*
 * Keeps a view rectangle inside an image and lets the user drag it on a smaller panel. The
 * rectangle is stored in image pixels with inclusive edges, while the mouse works in panel pixels,
 * and ImageToPanel and PanelToImage convert between them. Mouse moves go through MoveViewAreaTo to
 * SetViewArea, which normalises the area and reports it only if it changed.
 */
#include "view/NavigatorModel.h"

#include <algorithm>
#include <cmath>

namespace {

int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// One axis of the normalisation.
void NormalizeAxis(int size, int& low, int& high)
{
    if (size < 1) {
        low = high = 0;
        return;
    }
    if (low < 0) {
        high -= low;
        low = 0;
    }
    if (high >= size) {
        const int extent = high - low;
        high = size - 1;
        low = std::clamp(size - 1 - extent, 0, size - 1);
    }
}

} // namespace

void TRQNavigatorModel::SetPanelSize(int width, int height)
{
    PanelWidth = width;
    PanelHeight = height;
}

void TRQNavigatorModel::SetEnabled(bool enabled)
{
    if (enabled == Enabled) return;
    Enabled = enabled;
    if (OnRepaint) OnRepaint();
}

bool TRQNavigatorModel::Normalize(TRect& area) const
{
    const TRect before = area;
    NormalizeAxis(ImageWidth, area.Left, area.Right);
    NormalizeAxis(ImageHeight, area.Top, area.Bottom);
    return !(before == area);
}

void TRQNavigatorModel::SetImageSize(int width, int height)
{
    if (width == ImageWidth && height == ImageHeight) return;
    ImageWidth = width;
    ImageHeight = height;
    if (Normalize(ViewArea)) DoViewAreaChange();
}

void TRQNavigatorModel::SetViewArea(const TRect& area)
{
    TRect normalized = area;
    Normalize(normalized);
    // Compared after normalising, so a handler that sets the same area again ends here instead of
    // causing endless notifications.
    if (normalized == ViewArea) return;
    ViewArea = normalized;
    DoViewAreaChange();
}

void TRQNavigatorModel::DoViewAreaChange()
{
    const bool byUser = Dragging;
    // Dragging is off while the handler runs, so area changes it makes itself are reported as not
    // made by the user.
    Dragging = false;
    try {
        if (OnViewAreaChange) OnViewAreaChange(Owner, byUser);
    } catch (...) {
    }
    Dragging = byUser;
    if (OnRepaint) OnRepaint();
}

TPoint TRQNavigatorModel::ImageToPanel(int x, int y) const
{
    if (ImageWidth <= 0 || ImageHeight <= 0) return TPoint{};
    // Maps first pixel to first and last to last: with an image 1001 wide and a panel 101 wide,
    // pixel 500 goes to 50. A one-pixel axis uses factor 0 to avoid dividing by zero.
    const double sx = ImageWidth > 1 ? static_cast<double>(PanelWidth - 1) / (ImageWidth - 1) : 0.0;
    const double sy = ImageHeight > 1 ? static_cast<double>(PanelHeight - 1) / (ImageHeight - 1) : 0.0;
    return TPoint{RoundHalfAway(sx * x), RoundHalfAway(sy * y)};
}

TPoint TRQNavigatorModel::PanelToImage(int x, int y) const
{
    if (PanelWidth < 2 || PanelHeight < 2 || ImageWidth <= 0 || ImageHeight <= 0) return TPoint{};
    const double sx = static_cast<double>(ImageWidth - 1) / (PanelWidth - 1);
    const double sy = static_cast<double>(ImageHeight - 1) / (PanelHeight - 1);
    return TPoint{RoundHalfAway(sx * x), RoundHalfAway(sy * y)};
}

TRect TRQNavigatorModel::ImageRectToPanel(const TRect& rect) const
{
    const TPoint a = ImageToPanel(rect.Left, rect.Top);
    const TPoint b = ImageToPanel(rect.Right, rect.Bottom);
    return TRect{a.X, a.Y, b.X, b.Y};
}

bool TRQNavigatorModel::IsInsideViewArea(int x, int y) const
{
    const TPoint p = PanelToImage(x, y);
    return p.X >= ViewArea.Left && p.X <= ViewArea.Right && p.Y >= ViewArea.Top && p.Y <= ViewArea.Bottom;
}

void TRQNavigatorModel::UpdateCursor()
{
    // Reads LastMouse, so the mouse handlers store the position before calling this.
    Cursor = Enabled && IsInsideViewArea(LastMouse.X, LastMouse.Y) ? crSizeAll : crDefault;
}

TPoint TRQNavigatorModel::Clamp(int x, int y) const
{
    // The inner maximum keeps the upper bound at 0 or more for an empty panel, as std::clamp needs
    // ordered bounds.
    return TPoint{std::clamp(x, 0, std::max(0, PanelWidth - 1)), std::clamp(y, 0, std::max(0, PanelHeight - 1))};
}

void TRQNavigatorModel::MoveViewAreaTo(const TPoint& panelPoint)
{
    const TPoint topLeft = PanelToImage(panelPoint.X - GrabOffset.X, panelPoint.Y - GrabOffset.Y);
    const int w = ViewArea.Right - ViewArea.Left;
    const int h = ViewArea.Bottom - ViewArea.Top;
    SetViewArea(TRect{topLeft.X, topLeft.Y, topLeft.X + w, topLeft.Y + h});
}

void TRQNavigatorModel::MouseDown(TMouseButton button, int x, int y)
{
    if (!Enabled || button != mbLeft) return;
    const TPoint p = Clamp(x, y);
    LastMouse = p;
    // Set before the area can move, so that the change below is reported as made by the user.
    Dragging = true;
    const TRect r = ImageRectToPanel(ViewArea);
    if (IsInsideViewArea(p.X, p.Y)) {
        // Keeps the grabbed point under the pointer during the drag. A press outside takes half
        // the rectangle's size instead, which centres the area on the pointer as far as the image
        // edges allow.
        GrabOffset = TPoint{p.X - r.Left, p.Y - r.Top};
    } else {
        GrabOffset = TPoint{(r.Right - r.Left) / 2, (r.Bottom - r.Top) / 2};
        MoveViewAreaTo(p);
    }
    UpdateCursor();
}

void TRQNavigatorModel::MouseMove(TShiftState shift, int x, int y)
{
    // Positions are limited to the panel only during a drag; while hovering, a point outside must
    // stay outside for the cursor test.
    const TPoint p = Dragging ? Clamp(x, y) : TPoint{x, y};
    LastMouse = p;
    UpdateCursor();
    if (Enabled && (shift & ssLeft) && Dragging) MoveViewAreaTo(p);
}

void TRQNavigatorModel::MouseUp(TMouseButton button, int x, int y)
{
    if (!Enabled || button != mbLeft) return;
    LastMouse = Clamp(x, y);
    Dragging = false;
    UpdateCursor();
}
