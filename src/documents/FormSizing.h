#pragma once
// The placement model of a form: recorded placement, sizing limits with an
// optional kept aspect ratio, the correction of a rectangle the user drags,
// nested update locking, and fitting into the work area. Free of any window
// system; the GUI form feeds it the window's rectangles and applies what it
// answers.

#include "documents/DocumentTypes.h"

#include <functional>

struct TRQFormPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    bool operator==(const TRQFormPlacement&) const = default;
};

// A window rectangle: Left, Top, Right, Bottom (right and bottom excluded).
using TRQWindowRect = TRQFormRect;

class TRQFormSizing {
public:
    // Limits. Setters ignore values out of range (aspect or maximum below 1,
    // negative minimum) and unchanged values; they answer whether anything
    // changed (the form then applies the constraints).
    bool SetKeepAspectRatio(bool on);
    bool SetAspectRatio(int x, int y);
    bool SetAspectMargins(int left, int top, int right, int bottom);
    bool SetMinimumSize(int width, int height);
    bool SetMaximumSize(int width, int height);
    bool GetKeepAspectRatio() const { return KeepAspectRatio; }
    TRQFormPoint GetAspectRatio() const { return AspectRatio; }
    TRQFormRect GetAspectMargins() const { return AspectMargins; }
    TRQFormPoint GetMinimumSize() const { return MinimumSize; }
    TRQFormPoint GetMaximumSize() const { return MaximumSize; }

    // The rectangle the user drags at the edge (1 left, 2 right, 3 top,
    // 4 top-left, 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right),
    // corrected for the limits; frame: widths of the window's frame. With
    // bounds (has bounds) the top edge does not pass the bounds' top.
    void HandleSizing(int edge, TRQWindowRect& rect, const TRQFormRect& frame, bool hasBounds,
                      const TRQWindowRect& bounds) const;
    // The window rectangle the constraints give for the current one (client
    // size given beside it).
    TRQWindowRect ApplyConstraints(const TRQWindowRect& window, const TRQFormRect& frame, int clientWidth,
                                   int clientHeight) const;
    // The same within the visible work area: a window that keeps its aspect
    // ratio (the image fitted to it) is made no larger than the area and is
    // moved into it, so that all of it, its title buttons too, can be seen.
    TRQWindowRect ApplyConstraints(const TRQWindowRect& window, const TRQFormRect& frame, int clientWidth,
                                   int clientHeight, const TRQWindowRect& workArea) const;
    // The same for a window of its own, whose rectangle is its client's and
    // whose frame the window system draws around it: the client rectangle the
    // constraints give, the frame kept inside the work area.
    TRQWindowRect ApplyClientConstraints(const TRQWindowRect& client, const TRQFormRect& frame,
                                         const TRQWindowRect& workArea) const;

    // Update locking: answers true when painting is to be locked (first
    // level) / unlocked (count back at zero).
    bool BeginUpdate();
    bool EndUpdate();
    int GetUpdateLockCount() const { return UpdateLockCount; }

    // The rectangle moved and clamped fully into the work area, with the
    // smallest window size as a lower bound.
    static TRQWindowRect FitToWorkArea(const TRQWindowRect& window, const TRQWindowRect& workArea, int minWidth,
                                       int minHeight);

private:
    TRQFormRect Frame(const TRQFormRect& frame) const;

    bool KeepAspectRatio = false;
    TRQFormPoint AspectRatio{100, 100};
    TRQFormRect AspectMargins;
    TRQFormPoint MinimumSize{0, 0};
    TRQFormPoint MaximumSize{16384, 16384};
    int UpdateLockCount = 0;
};
