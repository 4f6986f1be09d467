/*
 * Routes mouse input of an image control to two listeners and copies one display's settings to
 * another. The constructor binds the inherited events to virtual handlers, and each handler calls
 * the tool's hook and then the control's own event, skipping whichever is empty.
 */
#include "view/RQImageStub.h"

TRQImageStub::TRQImageStub()
{
    // The qualifier matters: plain OnMouseDown names the member of this class, which
    // MouseDownHandler calls, so binding that one would make the handler call itself without end.
    TRQGraphicControl::OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MouseDownHandler(s, b, sh, x, y);
    };
    TRQGraphicControl::OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        MouseMoveHandler(s, sh, x, y);
    };
    TRQGraphicControl::OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MouseUpHandler(s, b, sh, x, y);
    };
}

TRQImageStub::~TRQImageStub() = default;

void TRQImageStub::SetBackGroundColor(TColor color)
{
    BackGroundColor = color;
    Invalidate();
}

void TRQImageStub::MouseDownHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)
{
    if (MouseDownHook) MouseDownHook(sender, button, shift, x, y);
    if (OnMouseDown) OnMouseDown(sender, button, shift, x, y);
}

void TRQImageStub::MouseMoveHandler(TObject* sender, TShiftState shift, int x, int y)
{
    if (MouseMoveHook) MouseMoveHook(sender, shift, x, y);
    if (OnMouseMove) OnMouseMove(sender, shift, x, y);
}

void TRQImageStub::MouseUpHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)
{
    if (MouseUpHook) MouseUpHook(sender, button, shift, x, y);
    if (OnMouseUp) OnMouseUp(sender, button, shift, x, y);
}

void TRQImageStub::MouseWheelHandler(int progress)
{
    if (MouseWheelHook) MouseWheelHook(this, progress);
    if (OnMouseWheel) OnMouseWheel(this, progress);
}

bool TRQImageStub::MouseWheel(TShiftState, int delta, int, int)
{
    // Shift state and position are dropped; hook and event get only the delta.
    MouseWheelHandler(delta);
    return true;
}

bool TRQImageStub::Assign(TObject* source)
{
    // If the base class refuses the source, nothing below is copied.
    if (!TRQMovableGraphicCtrl::Assign(source)) return false;
    auto* other = dynamic_cast<TRQImageStub*>(source);
    if (!other) return true; // a movable control only: the movable part is copied
    // Both displays must supply a stub interface here, as the pointers are used directly.
    TRQImageStubInterface* from = other->GetImageStubInterface();
    TRQImageStubInterface* to = GetImageStubInterface();
    to->SetPseudoColorWindowOffset(from->GetPseudoColorWindowOffset());
    to->SetPseudoColorWindowWidth(from->GetPseudoColorWindowWidth());
    to->SetPanPosX(from->GetPanPosX());
    to->SetPanPosY(from->GetPanPosY());
    SetBounds(other->GetLeft(), other->GetTop(), other->GetWidth(), other->GetHeight());
    SetFitToView(other->GetFitToView());
    BackGroundColor = other->BackGroundColor;
    // Written to the field, not through SetZoomPercentage, after the fit setting has been passed
    // on.
    ZoomPercentageField = other->GetZoomPercentage();
    OnMouseUp = other->OnMouseUp;
    OnMouseDown = other->OnMouseDown;
    OnMouseMove = other->OnMouseMove;
    OnZoomPercentageChange = other->OnZoomPercentageChange;
    OnMouseWheel = other->OnMouseWheel;
    // Hooks are copied too, so a tool hooked to the source also hears this display.
    MouseDownHook = other->MouseDownHook;
    MouseMoveHook = other->MouseMoveHook;
    MouseUpHook = other->MouseUpHook;
    MouseWheelHook = other->MouseWheelHook;
    return true;
}
