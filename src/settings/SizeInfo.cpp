/*
 * Keeps saved window placements usable on the monitors at hand. FitSizeInfoToScreen asks
 * MonitorOfSizeInfo which monitor a rectangle lies on, then limits its size and position to that
 * monitor's work area. The monitors come from one shared screen object, whose pointer a mutex
 * guards: SetRQScreenInfo replaces it, and GetRQScreenInfo creates a default when there is none.
 * Values read from a file go through the Clamp functions before fitting, because fitting does its
 * sums in plain int.
 */
#include "settings/SizeInfo.h"

#include <algorithm>
#include <limits>
#include <mutex>

CFixedScreenInfo::CFixedScreenInfo()
{
    Monitor monitor;
    monitor.Bounds = {0, 0, 1920, 1080};
    monitor.WorkArea = {0, 0, 1920, 1080};
    monitors_.push_back(monitor);
}

CFixedScreenInfo::CFixedScreenInfo(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {}

int CFixedScreenInfo::GetScreenWidth() const
{
    return monitors_.empty() ? 0 : monitors_.front().Bounds.Width();
}

int CFixedScreenInfo::GetScreenHeight() const
{
    return monitors_.empty() ? 0 : monitors_.front().Bounds.Height();
}

namespace {
std::mutex g_screenMutex;
std::shared_ptr<IRQScreenInfo> g_screen;
}  // namespace

const IRQScreenInfo& GetRQScreenInfo()
{
    std::lock_guard<std::mutex> lock(g_screenMutex);
    if (!g_screen) {
        g_screen = std::make_shared<CFixedScreenInfo>();
    }
    return *g_screen;
}

// A null pointer brings back the default: the next GetRQScreenInfo call finds g_screen empty and
// creates a CFixedScreenInfo.
void SetRQScreenInfo(std::shared_ptr<IRQScreenInfo> screen)
{
    std::lock_guard<std::mutex> lock(g_screenMutex);
    g_screen = std::move(screen);
}

namespace {

long long OverlapArea(const TRQRect& a, const TRQRect& b)
{
    // Widened before the subtraction, so that edges at opposite ends of int do not overflow.
    // Rectangles that merely touch give 0.
    long long w = static_cast<long long>(std::min(a.Right, b.Right)) - std::max(a.Left, b.Left);
    long long h = static_cast<long long>(std::min(a.Bottom, b.Bottom)) - std::max(a.Top, b.Top);
    return (w > 0 && h > 0) ? w * h : 0;
}

}  // namespace

namespace {

int ClampPlacement(int value) { return std::clamp(value, -kMaxPlacement, kMaxPlacement); }

// position + size, saturated to the range of int.
int SaturatedEnd(int position, int size)
{
    const long long end = static_cast<long long>(position) + size;
    return static_cast<int>(std::clamp<long long>(end, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void ClampSizeInfo(TRQSizeInfo& info)
{
    info.Left = ClampPlacement(info.Left);
    info.Top = ClampPlacement(info.Top);
    info.Width = ClampPlacement(info.Width);
    info.Height = ClampPlacement(info.Height);
}

void ClampToolbarSizeInfo(TRQToolbarSizeInfo& info)
{
    info.FloatLeft = ClampPlacement(info.FloatLeft);
    info.FloatTop = ClampPlacement(info.FloatTop);
    info.FloatWidth = ClampPlacement(info.FloatWidth);
    info.FloatHeight = ClampPlacement(info.FloatHeight);
}

int MonitorOfSizeInfo(const TRQSizeInfo& info)
{
    TRQRect rect{info.Left, info.Top, SaturatedEnd(info.Left, info.Width), SaturatedEnd(info.Top, info.Height)};
    std::vector<IRQScreenInfo::Monitor> monitors = GetRQScreenInfo().GetMonitors();
    int best = -1;
    long long bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        long long area = OverlapArea(rect, monitors[i].Bounds);
        // The strict comparison lets the first monitor win a tie and leaves -1 for a rectangle
        // without area.
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void FitSizeInfoToScreen(TRQSizeInfo& info)
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    int monitor = MonitorOfSizeInfo(info);
    std::vector<IRQScreenInfo::Monitor> monitors = screen.GetMonitors();
    if (monitor >= 0) {
        const TRQRect& work = monitors[static_cast<std::size_t>(monitor)].WorkArea;
        // The size goes first because the position depends on it: in a work area from 0 to 1920,
        // Left 1800 with Width 400 becomes Left 1520. The outer min lets a work area smaller than
        // the minimum size win; the outer max pulls a rectangle that starts before the area back
        // to its edge.
        info.Width = std::min(std::max(info.Width, screen.GetMinWidth()), work.Width());
        info.Height = std::min(std::max(info.Height, screen.GetMinHeight()), work.Height());
        info.Left = std::max(std::min(info.Left, work.Right - info.Width), work.Left);
        info.Top = std::max(std::min(info.Top, work.Bottom - info.Height), work.Top);
    } else {
        // With the default limits on a 1920 wide screen a width may reach 1932. The right-hand
        // bound for Left is then -12, which the max raises to 0.
        info.Width = std::min(std::max(info.Width, screen.GetMinWidth()), screen.GetMaxTrackWidth());
        info.Height = std::min(std::max(info.Height, screen.GetMinHeight()), screen.GetMaxTrackHeight());
        info.Left = std::max(std::min(info.Left, screen.GetScreenWidth() - info.Width), 0);
        info.Top = std::max(std::min(info.Top, screen.GetScreenHeight() - info.Height), 0);
    }
}

void UpdateSizeInfoOnResize(TRQSizeInfo& info, const TRQSizeInfo& formRect, int newWidth, int newHeight)
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    // One short side is enough: 1920 x 1079 on the default screen is not maximised. The other
    // branch leaves the old rectangle alone, so the placement from before maximising is kept.
    if (newWidth < screen.GetMaximizedWidth() || newHeight < screen.GetMaximizedHeight()) {
        info.Left = formRect.Left;
        info.Top = formRect.Top;
        info.Width = formRect.Width;
        info.Height = formRect.Height;
        info.Maximized = false;
    } else {
        info.Maximized = true;
    }
}
