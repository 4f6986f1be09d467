// The abstract base of every control that shows an image: pan, zoom in
// percent, fit to view, maximum zoom, background colour, image and zoomed
// sizes, pseudo-colour window. Each mouse event reaches the hook that a tool
// set through the stub interface first and the control's own event second.
#pragma once

#include "controls/MovableControls.h"
#include "processing/Currency.h"
#include "view/RQImageStubInterface.h"

class TRQImageStub : public TRQMovableGraphicCtrl
{
public:
    TRQImageStub();
    ~TRQImageStub() override;

    virtual TRQImageStubInterface* GetImageStubInterface() = 0;
    virtual int GetPanPosX() = 0;
    virtual int GetPanPosY() = 0;
    virtual void SetPanPosX(int x) = 0;
    virtual void SetPanPosY(int y) = 0;
    virtual void SetBackGroundColor(TColor color);
    virtual void SetZoomPercentage(Currency percent) = 0;
    virtual void SetMaxZoomPercentage(Currency percent) = 0;
    virtual void SetFitToView(bool fit) = 0;
    virtual void SetPseudoColorWindowOffset(int offset) = 0;
    virtual void SetPseudoColorWindowWidth(int width) = 0;
    virtual Currency GetZoomPercentage() = 0;
    virtual bool GetFitToView() = 0;
    virtual int GetOriginalWidth() = 0;
    virtual int GetOriginalHeight() = 0;
    virtual int GetMinimizedImageWidth() = 0;
    virtual int GetMinimizedImageHeight() = 0;
    virtual int GetPseudoColorWindowOffset() = 0;
    virtual int GetPseudoColorWindowWidth() = 0;
    virtual bool GetLastPaintSuccessful() = 0;
    virtual void MouseMoveHandler(TObject* sender, TShiftState shift, int x, int y);
    virtual void MouseDownHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUpHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    virtual void SetCenterOfInterestForZooming(int x, int y) = 0;
    virtual int GetNewPseudoColorWindowOffset(int x, int y) = 0;
    virtual bool GetImageDimensionsForMinimizing(int& width, int& height) = 0;

    // The wheel: hook first, then OnMouseWheel; never passed on.
    virtual void MouseWheelHandler(int progress);
    bool MouseWheel(TShiftState shift, int delta, int x, int y) override;

    // Movable settings first; from another display also its pseudo-colour
    // window, pan, bounds, fit, background, zoom, events and hooks. A source
    // that is movable but no display gives only the movable part.
    bool Assign(TObject* source) override;

    TColor GetBackGroundColor() const { return BackGroundColor; }
    Currency GetMaxZoomPercentage() const { return MaxZoomPercentage; }

    TNotifyEvent OnZoomPercentageChange;
    // The control's own events (the inherited ones are bound to the handlers).
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;

    // Hooks set through the stub interface.
    TMouseEvent MouseDownHook;
    TMouseEvent MouseUpHook;
    TMouseMoveEvent MouseMoveHook;
    TMouseWheelEvent MouseWheelHook;

protected:
    TColor BackGroundColor = clBtnFace;
    Currency ZoomPercentageField = CurrencyFromInt(100);
    Currency MaxZoomPercentage = CurrencyFromInt(500);
};
