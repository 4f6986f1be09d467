#pragma once
// Window placement and toolbar position records, and the screen they are
// fitted to. The GUI supplies the real screen (from QScreen); without one a
// single 1920 x 1080 screen is assumed.

#include "settings/Point.h"

#include <memory>
#include <vector>

struct TRQSizeInfo {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;

    TRQSizeInfo() = default;
    TRQSizeInfo(int left, int top, int width, int height, bool maximized)
        : Left(left), Top(top), Width(width), Height(height), Maximized(maximized) {}
    bool operator==(const TRQSizeInfo&) const = default;
};

struct TRQToolbarSizeInfo {
    int FloatTop = 0;
    int FloatLeft = 0;
    int FloatWidth = 0;   // a toolbar's floating width; a tool window's width
    int FloatHeight = 0;  // a tool window's height; 0 for a toolbar
    int Docking = 0; // 0 floating, 1 to 4 one of the docks
    int DockPos = 0;
    int DockRow = 0;
    bool Visible = false;

    TRQToolbarSizeInfo() = default;
    // Takes the floating left before the floating top (the fields hold them the
    // other way round).
    TRQToolbarSizeInfo(int floatLeft, int floatTop, int floatWidth, int floatHeight, int docking, int dockPos,
                       int dockRow, bool visible)
        : FloatTop(floatTop), FloatLeft(floatLeft), FloatWidth(floatWidth), FloatHeight(floatHeight), Docking(docking),
          DockPos(dockPos), DockRow(dockRow), Visible(visible) {}
    bool operator==(const TRQToolbarSizeInfo&) const = default;
};

// A rectangle by its corner and size (screen, window or client
// coordinates, as its user says).
struct TRQSizedRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool Intersects(const TRQSizedRect& other) const
    {
        return Left < other.Right() && other.Left < Right() && Top < other.Bottom() && other.Top < Bottom();
    }
    bool Contains(const TRQSizedRect& other) const
    {
        return other.Left >= Left && other.Top >= Top && other.Right() <= Right() && other.Bottom() <= Bottom();
    }
    bool operator==(const TRQSizedRect&) const = default;
};

struct TRQRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRQRect&) const = default;
};

// What placement fitting needs to know of the screens.
class IRQScreenInfo {
public:
    struct Monitor {
        TRQRect Bounds;
        TRQRect WorkArea;  // without task bars and panels
    };

    virtual ~IRQScreenInfo() = default;
    virtual std::vector<Monitor> GetMonitors() const = 0;
    // Size of the primary screen.
    virtual int GetScreenWidth() const = 0;
    virtual int GetScreenHeight() const = 0;
    // Smallest window size, and the largest size a window may be dragged to.
    virtual int GetMinWidth() const { return 136; }
    virtual int GetMinHeight() const { return 39; }
    virtual int GetMaxTrackWidth() const { return GetScreenWidth() + 12; }
    virtual int GetMaxTrackHeight() const { return GetScreenHeight() + 12; }
    // The smallest size at which a window counts as maximised.
    virtual int GetMaximizedWidth() const { return GetScreenWidth(); }
    virtual int GetMaximizedHeight() const { return GetScreenHeight(); }
};

// A fixed set of monitors: the default (one 1920 x 1080 screen) and the tests' fake.
class CFixedScreenInfo : public IRQScreenInfo {
public:
    CFixedScreenInfo();
    explicit CFixedScreenInfo(std::vector<Monitor> monitors);

    std::vector<Monitor> GetMonitors() const override { return monitors_; }
    int GetScreenWidth() const override;
    int GetScreenHeight() const override;

private:
    std::vector<Monitor> monitors_;
};

// The screen used by placement fitting; never null.
const IRQScreenInfo& GetRQScreenInfo();
void SetRQScreenInfo(std::shared_ptr<IRQScreenInfo> screen);

// Brings the values of a placement read from a file into +-kMaxPlacement, so
// that sums of a position and a size (and screen arithmetic on them) stay
// inside int; a crafted settings file could hold values near 2^31.
inline constexpr int kMaxPlacement = 1 << 24;
void ClampSizeInfo(TRQSizeInfo& info);
void ClampToolbarSizeInfo(TRQToolbarSizeInfo& info);
// The index of the monitor that the placement's rectangle overlaps most, or -1
// when it overlaps none.
int MonitorOfSizeInfo(const TRQSizeInfo& info);
// Clamps the size to the minimum and to the monitor's work area (or to the
// largest tracking size when on no monitor) and moves the rectangle inside.
void FitSizeInfoToScreen(TRQSizeInfo& info);
// Records a form's placement while it is resized: below the maximised size the
// form's current rectangle is taken and Maximized cleared; otherwise only
// Maximized is set.
void UpdateSizeInfoOnResize(TRQSizeInfo& info, const TRQSizeInfo& formRect, int newWidth, int newHeight);
