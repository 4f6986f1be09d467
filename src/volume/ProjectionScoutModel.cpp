/*
 * Lays out one lamp per projection image on an arc and tracks which image is active. The chosen
 * area and the client size give the view rectangle, from which centre, radius and angles follow,
 * and from these the lamp rectangles. Setters that affect the layout recompute it at once, the
 * view rectangle before the lamps. Mouse input is tested against the lamp rectangles and ends in
 * SetActiveIndex, which notifies through OnActiveIndexChange. Beam, Axis and StatusText derive
 * what is shown from the same state without changing it.
 */
#include "volume/ProjectionScoutModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "metadata/VTImageArea.h"
#include "settings/ValueConversions.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TProjectionAreaFit ProjectionAreaFit(int area)
{
    if (area >= 1 && area <= 3) {
        return {true, 1.15f, -0.06f, 0.0f};
    }
    if (area >= 4 && area <= 6) {
        return {true, 1.15f, -0.06f, -0.12f};
    }
    if (area >= 7 && area <= 12) {
        return {true, 1.30f, -0.08f, -0.11f};
    }
    return {};
}

// Areas count from 1 but the picture names from 0, so area 3 gives "ID_2_LLI".
std::string ProjectionAreaPicture(int area)
{
    static const char* const names[] = {"ID_0_LLM", "ID_1_LLC", "ID_2_LLI", "ID_3_LRI", "ID_4_LRC",  "ID_5_LRM",
                                        "ID_6_ULM", "ID_7_ULC", "ID_8_ULI", "ID_9_URI", "ID_10_URC", "ID_11_URM"};
    return area >= 1 && area <= 12 ? names[area - 1] : "ID_666";
}

bool IsLeftSideProjectionArea(int area)
{
    return area == 1 || area == 2 || area == 3 || area == 7 || area == 8 || area == 9 || area == 13;
}

// Adds up the differences of the three low bytes and ignores the top one: 0x102030 and 0x112233
// are 1 + 2 + 3 = 6 apart. The range is 0 to 765.
int ColorDistance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
    return sum;
}

// Fills the connected area around (x, y) row by row with an explicit stack instead of recursion,
// and returns the number of pixels changed. Pixels connect through their four direct neighbours,
// and stride counts pixels, not bytes.
int FloodFillColor(std::uint32_t* pixels, int width, int height, int stride, int x, int y, int tolerance,
                   std::uint32_t newColour, std::uint32_t oldColour)
{
    newColour &= 0xFFFFFF;
    oldColour &= 0xFFFFFF;
    // The new colour must differ from the old by more than the tolerance. Otherwise filled pixels
    // would still match and be filled again without end.
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height || ColorDistance(newColour, oldColour) <= tolerance) {
        return 0;
    }
    auto matches = [&](int px, int py) {
        const std::uint32_t p = pixels[std::size_t(py) * stride + px] & 0xFFFFFF;
        return p == oldColour || ColorDistance(p, oldColour) <= tolerance;
    };
    auto set = [&](int px, int py) {
        std::uint32_t& p = pixels[std::size_t(py) * stride + px];
        // The top byte of the pixel is kept.
        p = (p & 0xFF000000u) | newColour;
    };
    int filled = 0;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // Another run may have filled this seed since it was pushed.
        if (!matches(sx, sy)) {
            continue;
        }
        int left = sx;
        while (left > 0 && matches(left - 1, sy)) {
            --left;
        }
        // right ends one past the last matching pixel, so the run is [left, right).
        int right = sx;
        while (right < width && matches(right, sy)) {
            ++right;
        }
        for (int px = left; px < right; ++px) {
            set(px, sy);
            ++filled;
        }
        // One seed per run of matching pixels on the rows above and below.
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height) {
                continue;
            }
            bool inRun = false;
            for (int px = left; px < right; ++px) {
                const bool m = matches(px, ny);
                // If columns 2 to 4 and 7 match, only 2 and 7 are pushed; the scan to both sides
                // finds the rest of each run later.
                if (m && !inRun) {
                    stack.emplace_back(px, ny);
                }
                inRun = m;
            }
        }
    }
    return filled;
}

void TProjectionScoutModel::SetViewArea(int area)
{
    // An area outside 0 to 12 becomes 0, which StatusText reports as invalid.
    Area = area >= 0 && area <= 12 ? area : 0;
    UpdateViewArea();
    LayoutProjections();
}

bool TProjectionScoutModel::SetImageCount(int count)
{
    // AngleOf divides by ImageCount - 1, so at least two images are needed.
    if (count < 2) {
        return false;
    }
    ImageCount = count;
    LayoutProjections();
    return true;
}

bool TProjectionScoutModel::SetActiveIndex(int index)
{
    // -1 stands for no active image. An unchanged index returns false without a notification.
    if (index == ActiveIndex || index < -1 || index >= ImageCount) {
        return false;
    }
    ActiveIndex = index;
    if (OnActiveIndexChange) {
        OnActiveIndexChange();
    }
    return true;
}

bool TProjectionScoutModel::SetProjectionAngle(float degrees)
{
    // Written as a negation so that NaN is refused too.
    if (!(degrees > 0.0f)) {
        return false;
    }
    ProjectionAngle = degrees;
    return true;
}

void TProjectionScoutModel::SetClientSize(int width, int height)
{
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    UpdateViewArea();
    LayoutProjections();
}

void TProjectionScoutModel::SetLampSize(int width, int height)
{
    lampWidth_ = width;
    lampHeight_ = height;
    LayoutProjections();
}

void TProjectionScoutModel::UpdateViewArea()
{
    const TProjectionAreaFit fit = ProjectionAreaFit(Area);
    if (fit.Fitted) {
        // The offsets are fractions of the scaled size, so the size comes first. Area 1 with a
        // client width of 410 gives a view width of 471 and a left edge of -28, both cut toward
        // zero.
        viewWidth_ = static_cast<int>(clientWidth_ * fit.Scale);
        viewHeight_ = static_cast<int>(clientHeight_ * fit.Scale);
        viewLeft_ = static_cast<int>(viewWidth_ * fit.XOffset);
        viewTop_ = static_cast<int>(viewHeight_ * fit.YOffset);
    } else {
        viewWidth_ = clientWidth_;
        viewHeight_ = clientHeight_;
        viewLeft_ = 0;
        viewTop_ = 0;
    }
}

TPoint TProjectionScoutModel::Centre() const { return TPoint{viewWidth_ / 3 + viewLeft_, viewHeight_ / 2 + viewTop_}; }

double TProjectionScoutModel::Radius() const { return viewWidth_ * 0.71 * 2.0 / 3.0; }

// Angle of the arc that holds the lamps, chosen so that it reaches about h above and below the
// centre, and at most 90 degrees. A view of 600 x 400 has r = 284 and h = 124.25, which gives
// about 52 degrees. Taking the smaller of r and h keeps the argument of asin within 1.
double TProjectionScoutModel::Span() const
{
    const double r = Radius();
    if (r <= 0.0) {
        return 0.0;
    }
    const double h = viewHeight_ * 4.97 * 0.0625;
    return std::min(2.0 * std::asin(std::min(r, h) / r), kPi / 2.0);
}

// Spreads the images evenly and symmetrically around angle 0. With a span of 0.9 and four images,
// a left-side area gets 0.45, 0.15, -0.15 and -0.45; other areas get the reverse order.
double TProjectionScoutModel::AngleOf(int k) const
{
    const double span = Span();
    const double step = span / (ImageCount - 1);
    return IsLeftSideProjectionArea(Area) ? span / 2.0 - k * step : -span / 2.0 + k * step;
}

TProjectionScoutModel::TLamp TProjectionScoutModel::LampOf(int k) const
{
    // An image without an entry in States counts as state 0 and shows red; 1 and 2 are yellow,
    // higher values green.
    const int state = k >= 0 && static_cast<std::size_t>(k) < States.size() ? States[std::size_t(k)] : 0;
    return state <= 0 ? lampRed : state <= 2 ? lampYellow : lampGreen;
}

void TProjectionScoutModel::LayoutProjections()
{
    if (viewWidth_ == 0 || viewHeight_ == 0) {
        return;
    }
    // The position in lamps_ is the image index, which the mouse methods and Beam rely on.
    lamps_.clear();
    const TPoint c = Centre();
    const double r = Radius();
    for (int k = 0; k < ImageCount; ++k) {
        const double a = AngleOf(k);
        const int x = static_cast<int>(std::cos(a) * r + c.X);
        const int y = static_cast<int>(std::sin(a) * r + c.Y);
        const int left = x - lampWidth_ / 2;
        const int top = y - lampHeight_ / 2;
        lamps_.push_back(TRect{left, top, left + lampWidth_, top + lampHeight_});
    }
}

// The bar q1-q2 lies opposite the active lamp, across the centre and at right angles to the beam.
// For angle 0, centre (200, 200) and view width 600 it stands near x = 84, from about y = 236 to
// 164. lampCentre is written only when hasLamp is true; without an active image no output is
// touched.
bool TProjectionScoutModel::Beam(TPoint& q1, TPoint& q2, TPoint& lampCentre, bool& hasLamp) const
{
    if (ActiveIndex < 0 || ActiveIndex >= ImageCount) {
        return false;
    }
    const double a = AngleOf(ActiveIndex);
    const TPoint c = Centre();
    const double barDistance = viewWidth_ * 0.29 * 2.0 / 3.0;
    const double barHalf = viewWidth_ * 0.09 * 2.0 / 3.0;
    const double bx = c.X + std::cos(a + kPi) * barDistance;
    const double by = c.Y + std::sin(a + kPi) * barDistance;
    q1 = TPoint{static_cast<int>(bx + std::cos(a + kPi / 2) * barHalf),
                static_cast<int>(by + std::sin(a + kPi / 2) * barHalf)};
    q2 = TPoint{static_cast<int>(bx + std::cos(a - kPi / 2) * barHalf),
                static_cast<int>(by + std::sin(a - kPi / 2) * barHalf)};
    hasLamp = static_cast<std::size_t>(ActiveIndex) < lamps_.size();
    if (hasLamp) {
        const TRect& lamp = lamps_[std::size_t(ActiveIndex)];
        lampCentre = TPoint{lamp.Left + (lamp.Right - lamp.Left) / 2, lamp.Top + (lamp.Bottom - lamp.Top) / 2};
    }
    return true;
}

int TProjectionScoutModel::SquareHalfSide() const { return static_cast<int>(viewWidth_ * 0.075); }

void TProjectionScoutModel::Axis(TPoint& from, TPoint& to) const
{
    const int y = viewHeight_ / 2 + viewTop_ - 1;
    from = TPoint{viewWidth_ / 10 + viewLeft_, y};
    to = TPoint{viewWidth_ - viewWidth_ / 4 + viewLeft_, y};
}

bool TProjectionScoutModel::StatusText(const std::function<std::string(const std::string&)>& translate,
                                       std::string& text) const
{
    auto tr = [&](const std::string& s) { return translate ? translate(s) : s; };
    if (Area == 0) {
        text = tr("Invalid projection area");
        return true;
    }
    if (ImageCount <= 1) {
        return false;
    }
    text = tr(VTImageAreaToText(Area));
    if (ActiveIndex >= 0) {
        // The images divide the projection angle evenly around zero: 24 degrees over 5 images puts
        // index 1 at -12 + 24 / 4 = -6.
        const double angle = -ProjectionAngle / 2.0 + ActiveIndex * ProjectionAngle / (ImageCount - 1);
        text += ", " + tr("Image") + " = " + std::to_string(ActiveIndex + 1) + "/" + std::to_string(ImageCount) +
                ", " + tr("Angle") + " = " + FloatToPlainStr(angle, 1, true) + " \xC2\xB0";
    }
    return true;
}

void TProjectionScoutModel::MousePress(int x, int y)
{
    bool hit = false;
    for (std::size_t k = 0; k < lamps_.size(); ++k) {
        if (lamps_[k].Contains(x, y)) {
            hit = true;
            SetActiveIndex(static_cast<int>(k));
        }
    }
    // A press beside the lamps clears the selection, whereas MouseMove leaves it, so the last lamp
    // passed stays active.
    if (!hit) {
        SetActiveIndex(-1);
    }
}

void TProjectionScoutModel::MouseMove(int x, int y)
{
    for (std::size_t k = 0; k < lamps_.size(); ++k) {
        if (lamps_[k].Contains(x, y) && static_cast<int>(k) != ActiveIndex) {
            SetActiveIndex(static_cast<int>(k));
        }
    }
}
