/*
 * Turns mouse events on an image display into zoom, pan, colour window and contrast changes.
 * SetImageDataInterface hooks the display and looks up the form around it, and the four handlers
 * then act according to the active tool. Zoom steps along powers of ZoomRate and has three ways to
 * go: a display not fitted changes its own zoom, one fitted in a normal window resizes the form,
 * and one fitted in a maximised window leaves the fit first. The press handler records anchors
 * that the move handler works from, and the release handler closes the drag.
 */
#include "view/RQImageToolz.h"

#include <algorithm>
#include <cmath>

#include "view/ScreenLimits.h"

namespace {

// Without a bound, a target whose pixel size does not change with the factor would keep the
// searches in Zoom running forever.
constexpr int kStepLimit = 200; // bounds every step search

int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundAway(double value) { return static_cast<int>(std::lround(value)); }

} // namespace

TRQImageToolz::TRQImageToolz() = default;

// The display's hooks capture this, so they are removed before the tools go; a display still set
// here must be alive.
TRQImageToolz::~TRQImageToolz() { SetImageDataInterface(nullptr); }

bool TRQImageToolz::SetZoomRate(Currency rate)
{
    // Powers of a rate of 1 or less do not grow with the step number, and the step searches in
    // Zoom count on that growth.
    if (rate <= CurrencyFromInt(1)) return false;
    ZoomRate = rate;
    return true;
}

// With a rate of 1.3, step 0 is 1, step 2 is 1.69 and step -1 is 0.7692.
Currency TRQImageToolz::StepFactor(int k) const { return CurrencyFromDouble(std::pow(CurrencyToDouble(ZoomRate), k)); }

void TRQImageToolz::SetActiveTool(TActiveTool tool)
{
    ActiveTool = tool;
    UpdateImageCursor();
}

TCursor TRQImageToolz::GetActiveCursor() const
{
    switch (ActiveTool) {
    case atPan: return crSizeAll;
    case atZoom: return 6666;
    case atColorPick: return 6667;
    case atCB: return 6668;
    case atZoomIn: return 6669;
    case atZoomOut: return 6670;
    default: return crDefault;
    }
}

void TRQImageToolz::UpdateImageCursor()
{
    if (!Image) return;
    auto* control = dynamic_cast<TRQGraphicControl*>(Image->GetImageControl());
    if (!control) return;
    const TCursor cursor = GetActiveCursor();
    // Compared with the control's own cursor, not a remembered one: the call on each mouse move
    // costs little and raises no repeated events, yet puts back a cursor that something else has
    // changed.
    if (control->GetCursor() == cursor) return;
    control->SetCursor(cursor);
    if (OnActiveCursorChange) OnActiveCursorChange(this, cursor);
}

void TRQImageToolz::SetImageDataInterface(TRQImageStubInterface* image)
{
    // The old display must be unhooked while Image still points to it; otherwise its mouse events
    // would go on working on the new one.
    if (Image) {
        Image->SetOnImageMouseDown(nullptr);
        Image->SetOnImageMouseMove(nullptr);
        Image->SetOnImageMouseUp(nullptr);
        Image->SetOnImageMouseWheel(nullptr);
    }
    // A form named through SetForm is lost here, which is why SetForm has to come second.
    Form = nullptr;
    ZoomTarget = nullptr;
    Image = image;
    if (!Image) return;
    Image->SetOnImageMouseDown(
        [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { MouseDownHandler(s, b, sh, x, y); });
    Image->SetOnImageMouseMove([this](TObject* s, TShiftState sh, int x, int y) { MouseMoveHandler(s, sh, x, y); });
    Image->SetOnImageMouseUp(
        [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { MouseUpHandler(s, b, sh, x, y); });
    Image->SetOnImageMouseWheel([this](TObject* s, int d) { MouseWheelHandler(s, d); });
    if (auto* control = dynamic_cast<TRQGraphicControl*>(Image->GetImageControl())) {
        if (auto* surface = dynamic_cast<TRQControlSurface*>(control->GetHost())) {
            // The first parent that is a document form wins. If none is found, Form stays null and
            // Zoom does nothing, while panning, colour picking and contrast still work.
            for (TObject* parent : surface->ParentObjects()) {
                if (auto* form = dynamic_cast<IRQCustomImageForm*>(parent)) {
                    Form = form;
                    // Zoom uses this pointer without asking the form again, so a form that
                    // switches to another display has to be set anew.
                    ZoomTarget = form->GetActiveImageStubInterface();
                    break;
                }
            }
        }
    }
    UpdateImageCursor();
}

void TRQImageToolz::SetForm(IRQCustomImageForm* form)
{
    Form = form;
    ZoomTarget = form ? form->GetActiveImageStubInterface() : nullptr;
}

void TRQImageToolz::MouseDownHandler(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (!Image) return;
    MouseIsDown = true;
    switch (ActiveTool) {
    case atPan: PanAnchor = TPoint{x, y}; break;
    case atZoom:
        if (button == mbLeft)
            Zoom(x, y, true);
        else if (button == mbRight)
            Zoom(x, y, false);
        if (Form) Form->Repaint();
        break;
    case atColorPick: {
        const int v = Image->GetNewPseudoColorWindowOffset(x, y);
        if (button == mbLeft) {
            // Centres the window on the clicked value: value 100 with width 40 gives offset 80.
            Image->SetPseudoColorWindowOffset(v - Image->GetPseudoColorWindowWidth() / 2);
        } else if (button == mbRight) {
            const int offset = Image->GetPseudoColorWindowOffset();
            // With offset 80, a right click on value 50 gives offset 50 and width 30; one on value
            // 120 keeps the offset and gives width 40.
            if (v < offset) {
                Image->SetPseudoColorWindowOffset(v);
                Image->SetPseudoColorWindowWidth(offset - v);
            } else {
                Image->SetPseudoColorWindowWidth(v - offset);
            }
        }
        break;
    }
    case atCB:
        if (TRQCustomImageInterface* c = Custom()) {
            // The drag is worked out from these starting values at each move, so truncation to
            // whole units does not add up over a long drag.
            CBAnchor = TPoint{x, y};
            CBContrast = c->GetContrast();
            CBBrightness = c->GetBrightness();
        }
        break;
    case atZoomIn:
        if (button == mbLeft) Zoom(x, y, true);
        break;
    case atZoomOut:
        if (button == mbLeft) Zoom(x, y, false);
        break;
    default: break;
    }
}

void TRQImageToolz::MouseMoveHandler(TObject*, TShiftState shift, int x, int y)
{
    if (!Image) return;
    UpdateImageCursor();
    if (!MouseIsDown || !(shift & ssLeft)) return;
    if (ActiveTool == atPan) {
        // The picture follows the pointer: 10 pixels to the right take 10 off the pan position.
        // The anchor moves along, so each move adds just its own distance.
        Image->SetPanPosition(Image->GetPanPosX() + PanAnchor.X - x, Image->GetPanPosY() + PanAnchor.Y - y);
        PanAnchor = TPoint{x, y};
    } else if (ActiveTool == atCB) {
        TRQCustomImageInterface* c = Custom();
        if (!c) return;
        const int dy = CBAnchor.Y - y;
        const int dx = CBAnchor.X - x;
        const TWindowingPriority p = c->GetWindowingPriority();
        // Under automatic windowing a vertical drag sets the window width percentage and a
        // horizontal one has no effect. With sensitivity 0.3 and contrast 40 at the press, 50
        // pixels up give 100 - (15 + 40) = 45.
        if (p == wpKeepAutoWindowing || p == wpKeepAutoWindowingRightEnd) {
            if (dy != 0) {
                c->SetAutoWindowWidthPercent(Trunc(100 - (dy * MouseSensitivity + CBContrast)));
                c->Update();
            }
        } else if (dx != 0 || dy != 0) {
            // Up raises contrast and right raises brightness, since dx is negative to the right:
            // at 0.3 per pixel, 100 pixels right add 30.
            const int contrast = Trunc(dy * MouseSensitivity + CBContrast);
            const int brightness = Trunc(CBBrightness - dx * MouseSensitivity);
            c->SetCB(brightness, contrast);
            c->UpdateAutoWindowWidthFromContrast();
            c->Update();
        }
        // Lets the release handler report one undo event for the whole drag instead of one per
        // move.
        Adjusted = true;
    }
}

void TRQImageToolz::MouseUpHandler(TObject*, TMouseButton, TShiftState, int, int)
{
    MouseIsDown = false;
    if (Adjusted) {
        if (Image) Image->LazyLaunchOnUndoEventGenerated();
        Adjusted = false;
    }
}

void TRQImageToolz::MouseWheelHandler(TObject*, int wheelDelta)
{
    // The negative point tells Zoom that there is no clicked place, so the centre of interest
    // stays as it is.
    if (EnableMouseWheelZoom) Zoom(-1, -1, wheelDelta > 0);
}

void TRQImageToolz::Zoom(int x, int y, bool zoomIn)
{
    if (!Image || !Form || !ZoomTarget) return;
    TRQImageStubInterface& t = *ZoomTarget;
    const int ow = t.GetOriginalWidth();
    const int oh = t.GetOriginalHeight();
    if (ow <= 0 || oh <= 0) return; // nothing to zoom: no step can be found
    const TPoint area = Form->GetImageClientArea();
    bool fitted = t.GetFitToView();
    if (fitted && Form->IsMaximized()) {
        // A maximised window stays as it is: the image is zoomed inside it,
        // about the clicked point, with fit to view off, from the zoom it
        // is shown at.
        ZoomInsideWindow(x, y, zoomIn);
        return;
    }
    const Currency zoom = t.GetZoomPercentage();
    int b = 0;
    if (fitted) {
        int mw = 0;
        int mh = 0;
        t.GetImageDimensionsForMinimizing(mw, mh);
        // The side with less room to spare decides. In an area of 800 by 600, an image of 790 by
        // 400 has 10 left across and 200 down, so the width is measured against 800.
        const bool byWidth = area.Y - mh > area.X - mw;
        const int S = byWidth ? area.X : area.Y;
        const auto s = [&](int k) {
            return byWidth ? t.RelativeToPixelX(StepFactor(k)) : t.RelativeToPixelY(StepFactor(k));
        };
        // Looks for the first step whose pixel size reaches S, upwards from step 0 at 100 percent
        // or more, downwards below that.
        if (zoom >= CurrencyFromInt(100)) {
            if (s(0) >= S) {
                b = 0;
            } else {
                b = 1;
                while (s(b) < S && b < kStepLimit) ++b;
            }
        } else {
            if (s(0) < S) {
                b = 1;
            } else {
                int k = 0;
                while (s(k) >= S && k > -kStepLimit) --k;
                b = k + 1;
            }
        }
        // Step b is already the next larger one unless it matches S exactly, and b - 1 is the next
        // smaller. With sizes 1000 and 1300 at steps 0 and 1 and S at 1200, b is 1: zooming in
        // gives 1300, zooming out 1000.
        if (zoomIn) {
            if (s(b) == S) ++b;
        } else {
            --b;
        }
    } else {
        // The same search on the factor itself. At 50 percent and rate 1.3, b ends at -2 (0.5917),
        // so zooming in gives 59.17 percent and zooming out takes step -3, 45.52 percent.
        const Currency c = zoom / 100;
        if (zoom >= CurrencyFromInt(100)) {
            b = 0;
            while (StepFactor(b) < c && b < kStepLimit) ++b;
        } else {
            b = 0;
            while (StepFactor(b - 1) >= c && b > -kStepLimit) --b;
        }
        if (zoomIn) {
            if (StepFactor(b) == c) ++b;
        } else {
            --b;
        }
    }
    Currency z = StepFactor(b);
    if (!fitted) {
        // Keeps the shorter side of the image at 16 pixels or more: a height of 200 under a
        // greater width stops at factor 0.08.
        if (ow > oh && CurrencyMultiply(z, CurrencyFromInt(oh)) < CurrencyFromInt(16))
            z = CurrencyFromDouble(16.0 / oh);
        else if (ow <= oh && CurrencyMultiply(z, CurrencyFromInt(ow)) < CurrencyFromInt(16))
            z = CurrencyFromDouble(16.0 / ow);
        if (x >= 0 && y >= 0) t.SetCenterOfInterestForZooming(x, y);
        if (OnBusyStart) OnBusyStart(this);
        t.SetZoomPercentage(z * 100);
        t.Update();
        if (OnBusyEnd) OnBusyEnd(this);
        return;
    }
    const TRect frame = Form->GetFormFrameRect();
    const TRect margins = Form->GetImageMargins();
    // What the window adds round the image on each side; tw and th below are outer window sizes, w
    // and h image sizes.
    const TRect borders{frame.Left + margins.Left, frame.Top + margins.Top, frame.Right + margins.Right,
                        frame.Bottom + margins.Bottom};
    int h = t.RelativeToPixelY(z);
    int w = t.RelativeToPixelX(z);
    int tw = w + borders.Left + borders.Right;
    int th = h + borders.Top + borders.Bottom;
    // The largest window size: the zoom factor is cut so that the window's
    // width and height stay within it.
    const auto limitTo = [&](int maxW, int maxH) {
        // The side that exceeds its limit by the larger ratio is cut, and the other follows from
        // the new factor so the proportions hold. A window of 1000 by 800 limited to 900 by 780
        // has ratios 0.9 and 0.975, so the width decides.
        const double rx = tw > 0 ? static_cast<double>(maxW) / tw : 1e9;
        const double ry = th > 0 ? static_cast<double>(maxH) / th : 1e9;
        if (rx < 1 || ry < 1) {
            if (rx < ry) {
                w = maxW - borders.Left - borders.Right;
                z = t.PixelToRelativeX(w);
                h = t.RelativeToPixelY(z);
            } else {
                h = maxH - borders.Top - borders.Bottom;
                z = t.PixelToRelativeY(h);
                w = t.RelativeToPixelX(z);
            }
        }
    };
    if (OnQueryParentClientArea) AddClientAreaZoomSteps(zoomIn, borders, h, z, tw, th, w);
    // If the largest window size cannot be obtained, the zoom goes on without that limit.
    try {
        int maxW = 0;
        int maxH = 0;
        GetMaxTrackSize(maxW, maxH);
        limitTo(maxW, maxH);
    } catch (...) {
    }
    // A fitted window stays inside the visible part of the area that holds
    // it: it grows up to the area's right and bottom edges from where it
    // stands (or keeps the size it has beyond them), and no further, so its
    // title buttons stay in view and the area needs no scrolling.
    if (OnQueryParentClientArea) {
        TPoint p;
        OnQueryParentClientArea(this, p);
        if (p.X >= 1 && p.Y >= 1) {
            const TRect form = Form->GetFormBounds();
            // With an area 1000 wide and the form at 200, there is room for 800; a form already
            // 900 wide keeps 900.
            const int roomW = std::max(p.X - form.Left, form.Right - form.Left);
            const int roomH = std::max(p.Y - form.Top, form.Bottom - form.Top);
            // Room that the borders alone would fill is ignored, as it would leave an image size
            // of zero or less.
            if (roomW > borders.Left + borders.Right && roomH > borders.Top + borders.Bottom) limitTo(roomW, roomH);
        }
    }
    if (OnQueryFormMinSize) {
        TPoint minimum;
        bool tooSmall = false;
        try {
            OnQueryFormMinSize(this, minimum);
            tooSmall = tw < minimum.X || th < minimum.Y;
        } catch (...) {
            tooSmall = false;
        }
        // A window that would fall below the minimum cancels the step before anything has been
        // changed. A handler that throws counts as having no minimum.
        if (tooSmall) return;
    }
    const int newW = w + margins.Left + margins.Right;
    const int newH = h + margins.Top + margins.Bottom;
    const bool changed = newW != Form->GetClientWidth() || newH != Form->GetClientHeight();
    if (!changed && zoomIn) {
        // The window cannot grow any more (it reaches the area's edges or
        // the screen's largest size): the image is zoomed inside it, as in
        // a maximised window.
        if (!ZoomInsideWindow(x, y, zoomIn) && OnZoomLimitHit) OnZoomLimitHit(dynamic_cast<TObject*>(Form));
        return;
    }
    if (OnBusyStart) OnBusyStart(this);
    Form->SetClientHeight(newH);
    Form->SetClientWidth(newW);
    // The search works with factors, the display with percentages.
    t.SetZoomPercentage(z * 100);
    t.Update();
    if (OnBusyEnd) OnBusyEnd(this);
}

bool TRQImageToolz::ZoomInsideWindow(int x, int y, bool zoomIn)
{
    TRQImageStubInterface& t = *ZoomTarget;
    // Read before the fit goes off, because the display's zoom may change with it. Zoom has
    // already checked ZoomTarget and Form, which are used here without a test.
    const Currency shown = t.GetZoomPercentage();
    t.SetFitToView(false);
    // Fit to view stays on where it cannot be left: nothing to zoom then.
    if (t.GetFitToView()) return false;
    t.SetZoomPercentage(shown);
    // A value read back below the one just set means the display cut it to its own maximum.
    if (zoomIn && t.GetZoomPercentage() < shown) {
        // A small picture fitted beyond the largest zoom: it cannot be
        // zoomed in further, and stays fitted.
        t.SetFitToView(true);
        return false;
    }
    Form->LeaveFitToView();
    // The form's switch may have touched the display's fit and zoom, so both are put right again
    // before the step.
    if (t.GetFitToView()) t.SetFitToView(false);
    t.SetZoomPercentage(shown);
    // With the fit off, Zoom takes its unfitted branch and does not come back here.
    Zoom(x, y, zoomIn);
    return true;
}

// Adds a stop where the window's right or bottom edge meets the edge of the parent area, so that a
// step that would cross the edge lands on it first.
void TRQImageToolz::AddClientAreaZoomSteps(bool zoomIn, const TRect& borders, int& h, Currency& z, int& tw, int& th,
                                           int& w)
{
    if (!ZoomTarget || !Form || !OnQueryParentClientArea) return;
    TPoint p;
    OnQueryParentClientArea(this, p);
    if (p.X < 1 || p.Y < 1) return;
    const TRect form = Form->GetFormBounds();
    const int ow = ZoomTarget->GetOriginalWidth();
    const int oh = ZoomTarget->GetOriginalHeight();
    if (ow <= 0 || oh <= 0) return;
    const int newRight = form.Left + tw;
    const int newBottom = form.Top + th;
    const Currency before = z;
    if (zoomIn) {
        // Stands for no stop on this side; z is replaced only if a smaller value turns up.
        double zx = 5000;
        double zy = 5000;
        // A window already within a pixel of the edge gets no second stop. With the area 1000
        // wide, the form from 100 to 700 and a new width of 1000, tw becomes 900; borders of 20
        // and an image 1000 wide give factor 0.88.
        if (newRight > p.X && form.Right < p.X - 1) {
            tw = p.X - form.Left;
            zx = static_cast<double>(tw - borders.Left - borders.Right) / ow;
        }
        if (newBottom > p.Y && form.Bottom < p.Y - 1) {
            th = p.Y - form.Top;
            zy = static_cast<double>(th - borders.Top - borders.Bottom) / oh;
        }
        // If both edges would be crossed, the one reached first counts: the smaller factor when
        // growing, the larger one when shrinking.
        const double m = std::min(zx, zy);
        if (m < 5000) z = CurrencyFromDouble(m);
    } else {
        double zx = 0;
        double zy = 0;
        if (newRight < p.X && form.Right > p.X + 1) {
            tw = p.X - form.Left;
            zx = static_cast<double>(tw - borders.Left - borders.Right) / ow;
        }
        if (newBottom < p.Y && form.Bottom > p.Y + 1) {
            th = p.Y - form.Top;
            zy = static_cast<double>(th - borders.Top - borders.Bottom) / oh;
        }
        const double m = std::max(zx, zy);
        if (m > 0) z = CurrencyFromDouble(m);
    }
    // The image size has to follow the replaced factor, or the window would be sized for the step
    // that was skipped.
    if (z != before) {
        h = RoundAway(CurrencyToDouble(z) * oh);
        w = RoundAway(CurrencyToDouble(z) * ow);
    }
}
