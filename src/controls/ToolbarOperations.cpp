/*
 * Turns a stored dock number into one of the caller's docks and back again, and corrects floating
 * coordinates that would put a window outside the work area. Applying and reading mirror each
 * other field by field, with the window's kind deciding which size calls are used. The two fitting
 * functions touch no window: they change only the coordinates passed by reference, and the caller
 * has to run them itself, because applying a placement does not.
 */
#include "controls/ToolbarOperations.h"

bool SetToolbarSizeInfo(IRQDockableWindow* window, const TRQToolbarSizeInfo& info, int dock1, int dock2, int dock3,
                        int dock4)
{
    if (!window) {
        return false;
    }
    const int docks[4] = {dock1, dock2, dock3, dock4};
    if (info.Docking == 0) {
        window->SetCurrentDock(kRQNoDock);
    } else if (info.Docking >= 1 && info.Docking <= 4) {
        // Docking counts from 1 and the array from 0, so Docking 3 picks docks[2], which is dock3.
        window->SetCurrentDock(docks[info.Docking - 1]);
    }
    window->SetFloatingPosition(info.FloatLeft, info.FloatTop);
    switch (window->GetDockableKind()) {
    case rqdkToolbar:
        window->SetFloatingWidth(info.FloatWidth);
        break;
    case rqdkToolWindow:
        if (info.FloatWidth > 0) {
            window->SetWidth(info.FloatWidth);
        }
        if (info.FloatHeight > 0) {
            window->SetHeight(info.FloatHeight);
        }
        break;
    case rqdkOther:
        break;
    }
    window->SetDockPos(info.DockPos);
    window->SetDockRow(info.DockRow);
    window->SetVisible(info.Visible);
    return true;
}

bool GetToolbarSizeInfo(IRQDockableWindow* window, TRQToolbarSizeInfo& info, int dock1, int dock2, int dock3,
                        int dock4)
{
    if (!window) {
        return false;
    }
    // Floating is tested first, then the docks in order; if dock2 and dock3 are the same number, 2
    // is stored.
    const int current = window->GetCurrentDock();
    if (current == kRQNoDock) {
        info.Docking = 0;
    } else if (current == dock1) {
        info.Docking = 1;
    } else if (current == dock2) {
        info.Docking = 2;
    } else if (current == dock3) {
        info.Docking = 3;
    } else if (current == dock4) {
        info.Docking = 4;
    }
    info.DockPos = window->GetDockPos();
    info.DockRow = window->GetDockRow();
    info.FloatLeft = window->GetFloatingLeft();
    info.FloatTop = window->GetFloatingTop();
    switch (window->GetDockableKind()) {
    case rqdkToolbar:
        info.FloatWidth = window->GetFloatingWidth();
        // Cleared so that a reused record does not keep an older tool window's height.
        info.FloatHeight = 0;
        break;
    case rqdkToolWindow:
        info.FloatWidth = window->GetWidth();
        info.FloatHeight = window->GetHeight();
        break;
    case rqdkOther:
        info.FloatWidth = 0;
        info.FloatHeight = 0;
        break;
    }
    info.Visible = window->GetVisible();
    return true;
}

void FitLoadedToolbarToDesktop(int& x, int& y, int floatWidth, int toolbarHeight, const TRQWorkArea& workArea,
                               const TRQFrameMetrics& metrics)
{
    if (x < 0) {
        x = 0;
    }
    if (x + floatWidth > workArea.Right) {
        x = workArea.Right - floatWidth;
    }
    if (y < 0) {
        y = 0;
    }
    // With the default metrics a 26 pixel toolbar needs 16 + 26 + 4 + 8 = 54 pixels, so at a
    // Bottom of 768 the lowest y is 714.
    const int h = metrics.SmallCaptionHeight + toolbarHeight + 2 * metrics.EdgeHeight + 2 * metrics.FrameHeight;
    if (y + h > workArea.Bottom) {
        y = workArea.Bottom - h;
    }
}

void FitFloatingWindowToScreen(int& x, int& y, int width, int height, const TRQWorkArea& workArea,
                               const TRQFrameMetrics& metrics)
{
    const int fx = metrics.DialogFrameWidth;
    const int fy = metrics.DialogFrameHeight;
    const int c = metrics.SmallCaptionHeight;
    if (x + width + 2 * fx > workArea.Right) {
        x = workArea.Right - 2 * fx - width;
    }
    if (y + height + 2 * fy + c > workArea.Bottom) {
        y = workArea.Bottom - c - 2 * fy - height;
    }
    // Left and top come last so that they win for a window larger than the area: its top left
    // corner stays reachable and the excess runs off the right and bottom.
    if (x < workArea.Left) {
        x = workArea.Left;
    }
    if (y < workArea.Top) {
        y = workArea.Top;
    }
}
