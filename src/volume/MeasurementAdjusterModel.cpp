#include "volume/MeasurementAdjusterModel.h"

#include <algorithm>
#include <cmath>

namespace {

int Rnd(double v) { return static_cast<int>(std::round(v)); }

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }

}  // namespace

void TZQM3DMeasurementAdjusterModel::Layout(int left, int top, int right, int bottom, TZQMAdjusterView& start,
                                            TZQMAdjusterView& end, double& zoom) const
{
    const int hw = (right - left) / 2;
    const int hh = (bottom - top) / 2;
    const int n = std::max(std::min(hw, hh), 0);
    TZQMAdjusterView leftView{TRect{left, top, left + n, top + 2 * n}, 0};
    TZQMAdjusterView rightView{TRect{left + n, top, left + 2 * n, top + 2 * n}, 0};
    const bool swap = Measurement.NavStartPos.Pos.X > Measurement.NavEndPos.Pos.X;
    start = swap ? rightView : leftView;
    end = swap ? leftView : rightView;
    auto offset = [this](const TZQM3DMeasurementSlicePos& p) {
        const int o = (p.InnerLimitPos.X + p.OuterLimitPos.X) / 2 - SliceCount / 4;
        return std::clamp(o, 0, std::max(SliceCount / 2, 0));
    };
    start.Offset = offset(Measurement.SliceStartPos);
    end.Offset = offset(Measurement.SliceEndPos);
    zoom = SliceCount > 0 ? 2.0 * n / SliceCount : 1.0;
}

void TZQM3DMeasurementAdjusterModel::Layout(int left, int top, int right, int bottom)
{
    Layout(left, top, right, bottom, StartView, EndView, Zoom);
}

TPoint TZQM3DMeasurementAdjusterModel::ImageToScreen(const TZQMAdjusterView& view, double zoom, TPoint image)
{
    return TPoint{view.Rect.Left + Rnd((image.X - view.Offset) * zoom), view.Rect.Top + Rnd(image.Y * zoom)};
}

TPoint TZQM3DMeasurementAdjusterModel::ScreenToImage(const TZQMAdjusterView& view, double zoom, TPoint screen)
{
    return TPoint{view.Offset + Rnd((screen.X - view.Rect.Left) / zoom), Rnd((screen.Y - view.Rect.Top) / zoom)};
}

bool TZQM3DMeasurementAdjusterModel::RayHit(const TZQM3DMeasurementSlicePos& pos, double x, double y)
{
    const TPoint a = pos.InnerLimitPos;
    const TPoint b = pos.OuterLimitPos;
    if (x < std::min(a.X, b.X) - 3 || x > std::max(a.X, b.X) + 3 || y < std::min(a.Y, b.Y) - 3 ||
        y > std::max(a.Y, b.Y) + 3) {
        return false;
    }
    if (a.X == b.X || a.Y == b.Y) {
        return true;
    }
    const double m = double(a.Y - b.Y) / double(a.X - b.X);
    const double c = a.Y - a.X * m;
    return std::abs(m * x - y + c) / std::sqrt(m * m + 1.0) <= 3.0;
}

void TZQM3DMeasurementAdjusterModel::TickEnds(const TZQM3DMeasurementSlicePos& pos, double& x1, double& y1,
                                              double& x2, double& y2)
{
    const TPoint a = pos.InnerLimitPos, b = pos.OuterLimitPos, c = pos.CurrentPos;
    if (a.X == b.X) {
        // Screen pixels: the caller maps the centre and adds +-4 itself.
        x1 = c.X;
        y1 = c.Y;
        x2 = c.X;
        y2 = c.Y;
        return;
    }
    if (a.Y == b.Y) {
        x1 = x2 = c.X;
        y1 = y2 = c.Y;
        return;
    }
    const double m = double(a.Y - b.Y) / double(a.X - b.X);
    const double k = -1.0 / m;
    const double d = c.Y - c.X * k;
    y1 = c.Y - 4.0;
    y2 = c.Y + 4.0;
    x1 = (y1 - d) / k;
    x2 = (y2 - d) / k;
}

bool TZQM3DMeasurementAdjusterModel::Usable() const
{
    return Zoom > 0.0 && StartView.Rect.Right > StartView.Rect.Left;
}

TZQM3DMeasurementAdjusterModel::TPress TZQM3DMeasurementAdjusterModel::Press(int x, int y) const
{
    TPress press;
    if (!Usable()) {
        return press;
    }
    for (const bool start : {true, false}) {
        const TZQMAdjusterView& view = start ? StartView : EndView;
        const TZQM3DMeasurementSlicePos& pos = start ? Measurement.SliceStartPos : Measurement.SliceEndPos;
        if (!Inside(view.Rect, x, y)) {
            continue;
        }
        const TPoint image = ScreenToImage(view, Zoom, TPoint{x, y});
        if (RayHit(pos, image.X, image.Y)) {
            press.Action = actPointPicked;
            press.X = image.X;
            press.Y = image.Y;
            press.StartPoint = start;
        } else {
            press.Action = actSliceClicked;
            press.Slice = pos.SliceIndex;
        }
        return press;
    }
    return press;
}

bool TZQM3DMeasurementAdjusterModel::OverRay(int x, int y) const
{
    const TPress press = Press(x, y);
    return press.Action == actPointPicked;
}
