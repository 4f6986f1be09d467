#pragma once
// Moving a placement between a TRQToolbarSizeInfo and a dockable window
// (a toolbar or a tool window). The caller names its four docks in an order of
// its choosing; Docking stores only the position in that order (1 to 4), so
// both functions must get the docks in the same order.

#include "settings/SizeInfo.h"

// Kinds of dockable window: a toolbar keeps a floating width; a tool window
// has its own width and height.
enum TRQDockableKind { rqdkOther = 0, rqdkToolbar = 1, rqdkToolWindow = 2 };

// What the two functions need of a dockable window. Docks are the caller's
// own numbers; kRQNoDock stands for "floating".
constexpr int kRQNoDock = -1;

class IRQDockableWindow {
public:
    virtual ~IRQDockableWindow() = default;

    virtual TRQDockableKind GetDockableKind() const = 0;
    // The dock the window sits on; kRQNoDock while it floats.
    virtual int GetCurrentDock() const = 0;
    // Docks the window on the dock, or floats it for kRQNoDock.
    virtual void SetCurrentDock(int dock) = 0;
    virtual int GetFloatingLeft() const = 0;
    virtual int GetFloatingTop() const = 0;
    virtual void SetFloatingPosition(int left, int top) = 0;
    // Toolbars: the width the toolbar has while floating.
    virtual int GetFloatingWidth() const { return 0; }
    virtual void SetFloatingWidth(int) {}
    // Tool windows: their size.
    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }
    virtual void SetWidth(int) {}
    virtual void SetHeight(int) {}
    virtual int GetDockPos() const = 0;
    virtual void SetDockPos(int position) = 0;
    virtual int GetDockRow() const = 0;
    virtual void SetDockRow(int row) = 0;
    virtual bool GetVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
};

// Applies the placement: Docking 0 floats the window, 1 to 4 docks it on
// dock1 to dock4, any other value keeps its dock; then the floating position;
// a toolbar's floating width (any value) or a tool window's width and height
// (each only when above 0); dock position, row and visibility. False only for
// a null window.
bool SetToolbarSizeInfo(IRQDockableWindow* window, const TRQToolbarSizeInfo& info, int dock1, int dock2, int dock3,
                        int dock4);
// Reads the placement back. Docking stays as it was in the record when the
// window sits on a dock that is none of the four. False only for a null window.
bool GetToolbarSizeInfo(IRQDockableWindow* window, TRQToolbarSizeInfo& info, int dock1, int dock2, int dock3,
                        int dock4);

// The desktop's work area (right and bottom are the edges' coordinates).
struct TRQWorkArea {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Frame sizes of floating windows: the small caption's height and the edge,
// sizing frame and dialog frame thicknesses.
struct TRQFrameMetrics {
    int SmallCaptionHeight = 16;
    int EdgeHeight = 2;
    int FrameHeight = 4;
    int DialogFrameWidth = 3;
    int DialogFrameHeight = 3;
};

// After loading: keeps a toolbar's floating position on the desktop. Negative
// coordinates become 0; a right edge beyond the work area moves the toolbar
// left by the overshoot; a bottom edge (caption, toolbar and frames) beyond it
// moves it up. The work area's left and top are not used.
void FitLoadedToolbarToDesktop(int& x, int& y, int floatWidth, int toolbarHeight, const TRQWorkArea& workArea,
                               const TRQFrameMetrics& metrics);
// Moves a floating window of the given outer size back into the work area:
// first off the right and bottom edges (with its dialog frame and small
// caption), then off the left and top ones.
void FitFloatingWindowToScreen(int& x, int& y, int width, int height, const TRQWorkArea& workArea,
                               const TRQFrameMetrics& metrics);
