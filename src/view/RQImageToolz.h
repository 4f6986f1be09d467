// Mouse tools on an image display: zooming in steps (resizing a fitted
// document form round the zoomed image), panning, picking the pseudo-colour
// window from a grey value and changing contrast and brightness by dragging.
// The tools hook the display's four mouse hooks through its stub interface
// and find the document form that holds the display on the host's parent
// chain.
#pragma once

#include <functional>

#include "view/RQImageStubInterface.h"

// What the mouse tools need of the document form that shows a display.
class IRQCustomImageForm
{
public:
    virtual ~IRQCustomImageForm() = default;
    // The stub interface of the form's current display; null without an image.
    virtual TRQImageStubInterface* GetActiveImageStubInterface() = 0;
    // The client area available to the image (width, height).
    virtual TPoint GetImageClientArea() = 0;
    // Space round the image inside the client area.
    virtual TRect GetImageMargins() = 0;
    virtual int GetClientWidth() = 0;
    virtual int GetClientHeight() = 0;
    virtual void SetClientWidth(int width) = 0;
    virtual void SetClientHeight(int height) = 0;
    // The form's outer bounds in its parent (Left, Top, Right, Bottom).
    virtual TRect GetFormBounds() = 0;
    // The frame thickness per side (left, top, right, bottom).
    virtual TRect GetFormFrameRect() = 0;
    virtual void Repaint() = 0;
    // Whether the window is maximised: it keeps its size, so a zoom of an
    // image fitted to it cannot grow or shrink it.
    virtual bool IsMaximized() { return false; }
    // Turns the window's fit to view off (its document's own switch).
    virtual void LeaveFitToView() {}
};

enum TActiveTool : unsigned char
{
    atNone = 0,
    atPan = 1,
    atZoom = 2,
    atColorPick = 3,
    atCB = 4,
    atZoomIn = 5,
    atZoomOut = 6,
};

class TRQImageToolz : public TObject
{
public:
    TRQImageToolz();
    ~TRQImageToolz() override;

    void SetActiveTool(TActiveTool tool);
    TActiveTool GetActiveTool() const { return ActiveTool; }
    void SetImageDataInterface(TRQImageStubInterface* image);
    TRQImageStubInterface* GetImageDataInterface() const { return Image; }
    // The factor between zoom steps; 1 or less is refused (the rate stays).
    bool SetZoomRate(Currency rate);
    Currency GetZoomRate() const { return ZoomRate; }
    IRQCustomImageForm* GetForm() const { return Form; }
    // Names the form explicitly where the display's parent objects cannot
    // lead to it (a form that is not one of the control's objects). Set it
    // after the image data interface, which looks the form up afresh.
    void SetForm(IRQCustomImageForm* form);

    void UpdateImageCursor();
    TCursor GetActiveCursor() const;
    void Zoom(int x, int y, bool zoomIn);

    void MouseDownHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MouseMoveHandler(TObject* sender, TShiftState shift, int x, int y);
    void MouseUpHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MouseWheelHandler(TObject* sender, int wheelDelta);

    // Zoom factor of step k: ZoomRate to the power k, to four decimals.
    Currency StepFactor(int k) const;

    bool EnableMouseWheelZoom = true;
    // Units of contrast or brightness per pixel of drag. The program's mouse
    // tools drag with one sensitivity, whichever display they run on: the
    // tool selector sets it from the options.
    static inline double MouseSensitivity = 0.3;
    std::function<void(TObject* Sender, TCursor ActiveCursor)> OnActiveCursorChange;
    std::function<void(TObject* Sender, TPoint& ParentClientArea)> OnQueryParentClientArea;
    std::function<void(TObject* Sender, TPoint& MinSize)> OnQueryFormMinSize;
    std::function<void(TObject* Sender)> OnZoomLimitHit;
    TNotifyEvent OnBusyStart;
    TNotifyEvent OnBusyEnd;

private:
    // Fit to view off, from the zoom shown, and a zoom step of the image
    // inside the window that keeps its size; false (the fit kept) when the
    // picture cannot be zoomed in further.
    bool ZoomInsideWindow(int x, int y, bool zoomIn);
    void AddClientAreaZoomSteps(bool zoomIn, const TRect& borders, int& h, Currency& z, int& tw, int& th, int& w);
    TRQCustomImageInterface* Custom() const { return dynamic_cast<TRQCustomImageInterface*>(Image); }

    TActiveTool ActiveTool = atNone;
    TRQImageStubInterface* Image = nullptr;
    Currency ZoomRate = 13000;
    IRQCustomImageForm* Form = nullptr;
    TRQImageStubInterface* ZoomTarget = nullptr;
    bool MouseIsDown = false;
    TPoint PanAnchor;
    TPoint CBAnchor;
    int CBContrast = 0;
    int CBBrightness = 0;
    bool Adjusted = false;
};
