// The logic of the navigator panel: a small picture of an image with the
// rectangle (the view area, inclusive image pixels) that a larger view shows;
// the user drags the rectangle or clicks beside it to centre it there.
#pragma once

#include <functional>

#include "settings/ControlTypes.h"

class TRQNavigatorModel
{
public:
    // The panel's client size in pixels.
    void SetPanelSize(int width, int height);
    int GetPanelWidth() const { return PanelWidth; }
    int GetPanelHeight() const { return PanelHeight; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return Enabled; }
    void SetImageSize(int width, int height);
    int GetImageWidth() const { return ImageWidth; }
    int GetImageHeight() const { return ImageHeight; }
    void SetViewArea(const TRect& area);
    // Left, top, right, bottom, all inclusive.
    const TRect& GetViewArea() const { return ViewArea; }
    TRect GetBorderRect() const { return TRect{}; }

    // Keeps the rectangle inside the image, keeping its size when it fits;
    // true when it changed.
    bool Normalize(TRect& area) const;
    TPoint ImageToPanel(int x, int y) const;
    TPoint PanelToImage(int x, int y) const;
    TRect ImageRectToPanel(const TRect& rect) const;
    bool IsInsideViewArea(int x, int y) const;
    TCursor GetCursor() const { return Cursor; }
    bool IsDragging() const { return Dragging; }

    // Mouse input in panel coordinates; the points are kept inside the panel
    // (the widget confines the pointer while a button is down).
    void MouseDown(TMouseButton button, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, int x, int y);

    // (Sender, changed by the user); Sender is the object given as Owner.
    std::function<void(void* Sender, bool ChangedByUser)> OnViewAreaChange;
    // Repaint request.
    std::function<void()> OnRepaint;
    void* Owner = nullptr;

private:
    void DoViewAreaChange();
    void MoveViewAreaTo(const TPoint& panelPoint);
    void UpdateCursor();
    TPoint Clamp(int x, int y) const;

    int PanelWidth = 0;
    int PanelHeight = 0;
    bool Enabled = false;
    int ImageWidth = 1;
    int ImageHeight = 1;
    TRect ViewArea;
    bool Dragging = false;
    TPoint LastMouse{-1, -1};
    TPoint GrabOffset;
    TCursor Cursor = crDefault;
};
