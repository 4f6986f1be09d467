/*
 * Computes the curve and band of a LUT view and turns mouse drags into changes of the attached
 * display interface. Draw and the isodensity drag share ColumnValue and GetRange, so a pointer
 * column and a drawn column stand for the same value. MouseDown stores anchors, MouseMove derives
 * new settings from the distance to them, and MouseUp closes the edit. The interface is held as a
 * raw pointer with callbacks into this model, so it must outlive the model or be replaced through
 * SetImageDataInterface first.
 */
#include "view/LutView.h"

#include <algorithm>
#include <cmath>

#include "view/RQImageStubInterface.h"

TRQLutViewModel::~TRQLutViewModel()
{
    // The installed callbacks capture this, so they have to be gone before the object is.
    Unhook();
}

void TRQLutViewModel::Invalidate() const
{
    if (OnInvalidate)
        OnInvalidate();
}

void TRQLutViewModel::SetMinValue(int value)
{
    minValue_ = std::max(value, 0);
    Invalidate();
}

// Not compared with the minimum. The two limits take effect in GetRange only when the automatic
// range is off or no interface is set.
void TRQLutViewModel::SetMaxValue(int value)
{
    maxValue_ = std::max(value, 0);
    Invalidate();
}

// Removes the callbacks but leaves interface_ set; the caller decides what it points to next.
void TRQLutViewModel::Unhook()
{
    if (!interface_)
        return;
    interface_->SetOnBaseOperationLutChanged2(nullptr);
    interface_->SetOnWindowingLutChanged(nullptr);
    interface_->SetOnColorLutChanged(nullptr);
}

void TRQLutViewModel::SetImageDataInterface(TRQCustomImageInterface* face)
{
    // Has to run before the assignment, while interface_ still names the previous display;
    // otherwise that display would keep calling this model.
    Unhook();
    interface_ = face;
    if (interface_) {
        interface_->SetOnBaseOperationLutChanged2([this](TObject*) { Invalidate(); });
        interface_->SetOnWindowingLutChanged([this](TObject*) { Invalidate(); });
        // A colour LUT change repaints at once if OnRepaint is set and falls back to a deferred
        // repaint if not.
        interface_->SetOnColorLutChanged([this](TObject*) {
            if (OnRepaint)
                OnRepaint();
            else
                Invalidate();
        });
    }
    Invalidate();
}

void TRQLutViewModel::GetRange(int& minimum, int& maximum) const
{
    // The complete LUT takes raw pixel values as input, while the windowing LUTs take values after
    // the base operation, so the automatic limits must come from the matching side.
    if (UseAutoMinMax && interface_) {
        if (LutType == ltCompleteLut) {
            minimum = interface_->GetMinPixelValue();
            maximum = interface_->GetMaxPixelValue();
        } else {
            minimum = interface_->GetMinPixValAfterBaseOperation();
            maximum = interface_->GetMaxPixValAfterBaseOperation();
        }
        return;
    }
    minimum = minValue_;
    maximum = maxValue_;
}

// Divides the range into Width equal steps and cuts the fraction off. For 0 to 4096 and a Width of
// 256 a step is 16, so column 100 gives 1600 and the last column, 255, gives 4080; the maximum
// itself lies at x = Width. Columns outside the view extrapolate, and a Width of zero or less
// gives the minimum.
int TRQLutViewModel::ColumnValue(int x) const
{
    int minimum = 0, maximum = 0;
    GetRange(minimum, maximum);
    if (Width <= 0)
        return minimum;
    return static_cast<int>(std::trunc(static_cast<double>(maximum - minimum) / Width * x + minimum));
}

bool TRQLutViewModel::Draw(TRQLutViewDrawing& drawing) const
{
    // Resets the drawing, so a reused object carries no old points or band. The early exits with
    // false leave just the start point.
    drawing = TRQLutViewDrawing();
    drawing.Curve.push_back(TPoint{0, Height - 1});
    if (DesignTime) {
        drawing.Curve.push_back(TPoint{Width, 0});
        return true;
    }
    if (!interface_)
        return false;
    TLutPtr lut;
    if (LutType == ltCompleteLut)
        lut = interface_->GetCompleteLut();
    else
        lut = ShowGamma ? interface_->GetWindowingGammaLut() : interface_->GetWindowingLut();
    if (!lut.Get())
        return false;
    for (int x = 0; x < Width; ++x) {
        // The clamp keeps a value beyond 16 bits from wrapping in the cast: 65536 would otherwise
        // look up entry 0.
        const int value = std::clamp(ColumnValue(x), 0, 65535);
        const int y = lut->GetValue(static_cast<std::uint16_t>(value));
        // Panel rows count downwards, so the LUT result is flipped. With a Height of 100, a result
        // of 0 lands on row 99 and 65535 on row 0.
        drawing.Curve.push_back(
            TPoint{x, Height - static_cast<int>(std::trunc(static_cast<double>(y) * (Height - 1) / 65535.0)) - 1});
    }
    if (interface_->GetPseudoColorsVisible() && Width > 0) {
        // The 64-bit type keeps offset plus width from overflowing int.
        long long start = interface_->GetPseudoColorWindowOffset();
        long long end = start + interface_->GetPseudoColorWindowWidth();
        // In other phases the window's ends are not yet values after the base operation, so each
        // is limited to the LUT's input range and mapped through the base LUT. Without a base LUT
        // the limited ends are used as they are.
        if (interface_->GetPseudoColorPhase() != pcpAfterBaseOperation) {
            TLutPtr base = interface_->GetBaseOperationLut();
            start = std::clamp<long long>(start, 0, 65535);
            end = std::clamp<long long>(end, 0, 65535);
            if (base.Get()) {
                start = base->GetValue(static_cast<std::uint16_t>(start));
                end = base->GetValue(static_cast<std::uint16_t>(end));
            }
        }
        int minimum = 0, maximum = 0;
        GetRange(minimum, maximum);
        double range = static_cast<double>(maximum) - minimum;
        // An empty or reversed range falls back to one value per column, which avoids dividing by
        // zero below.
        if (range <= 0)
            range = Width;
        const double scale = range / Width;
        drawing.Band = true;
        // With a range of 0 to 3000 over 300 columns the scale is 10, so a window from 1000 to
        // 1500 gives a band from 100 to 150. The edges are not limited to the view.
        drawing.BandLeft = static_cast<int>(std::trunc((start - minimum) / scale));
        drawing.BandRight = static_cast<int>(std::trunc((end - minimum) / scale));
        drawing.BandColor = interface_->GetPseudoColor();
    }
    return true;
}

void TRQLutViewModel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    downPoint_ = TPoint{x, y};
    if (ControlTool == ctCBGamma && interface_) {
        if (OnCaptureMouse)
            OnCaptureMouse(true);
        // The settings are stored with the pointer position so that each move is computed from the
        // start of the drag. Adding up single steps would lose a fraction at every truncation.
        if (button == mbLeft) {
            leftAnchor_ = TPoint{x, y};
            anchorContrast_ = interface_->GetContrast();
            anchorBrightness_ = interface_->GetBrightness();
        } else if (button == mbRight) {
            rightAnchor_ = TPoint{x, y};
            anchorGamma_ = CurrencyToDouble(interface_->GetGamma());
        }
    } else if (ControlTool == ctIsoDensity && interface_ && button == mbRight) {
        anchorOffset_ = interface_->GetPseudoColorWindowOffset();
    }
    // Handles the press as a first move, so in isodensity mode a left click already places the
    // window without any dragging.
    MouseMove(shift, x, y);
}

void TRQLutViewModel::MouseMove(TShiftState shift, int x, int y)
{
    if (!interface_)
        return;
    if (ControlTool == ctCBGamma) {
        // The left button wins if both are held.
        if (shift & ssLeft) {
            const TWindowingPriority priority = interface_->GetWindowingPriority();
            if (priority == wpKeepAutoWindowing || priority == wpKeepAutoWindowingRightEnd) {
                // In the two automatic priorities a vertical drag sets the window width in
                // percent, counted against the contrast. With sensitivity 0.3 and a stored
                // contrast of 20, dragging 100 pixels up gives 100 - (30 + 20) = 50.
                interface_->SetAutoWindowWidthPercent(static_cast<int>(
                    std::trunc(100 - ((leftAnchor_.Y - y) * MouseSensitivity + anchorContrast_))));
            } else {
                // Moving right raises brightness, or lowers it with InvertBrightnessControl;
                // moving up raises contrast.
                int brightness = 0;
                if (InvertBrightnessControl)
                    brightness = static_cast<int>(std::trunc((leftAnchor_.X - x) * MouseSensitivity + anchorBrightness_));
                else
                    brightness = static_cast<int>(std::trunc(anchorBrightness_ - (leftAnchor_.X - x) * MouseSensitivity));
                const int contrast =
                    static_cast<int>(std::trunc((leftAnchor_.Y - y) * MouseSensitivity + anchorContrast_));
                interface_->SetCB(brightness, contrast);
                interface_->UpdateAutoWindowWidthFromContrast();
            }
            interface_->Update();
            adjusted_ = true;
        } else if (shift & ssRight) {
            // The extra factor makes gamma finer than contrast: at sensitivity 0.3, 100 pixels up
            // add 0.3.
            double gamma = (rightAnchor_.Y - y) * MouseSensitivity * 0.01 + anchorGamma_;
            // Gamma stays positive however far the pointer goes down.
            gamma = std::max(gamma, kMinimumGamma);
            interface_->SetGamma(CurrencyFromDouble(gamma));
            interface_->Update();
            adjusted_ = true;
        }
    } else if (ControlTool == ctIsoDensity && interface_->GetPseudoColorsVisible()) {
        const int v = ColumnValue(x);
        if (shift & ssLeft) {
            interface_->SetPseudoColorWindowOffset(v);
        } else if (shift & ssRight) {
            // The offset stored at the press is the fixed end of the window. From 1000, a pointer
            // at 1400 keeps the offset and sets width 400; a pointer at 700 moves the offset to
            // 700 and sets width 300, so the window still ends at 1000.
            const int d = v - anchorOffset_;
            if (d < 0)
                interface_->SetPseudoColorWindowOffset(v);
            interface_->SetPseudoColorWindowWidth(std::abs(d));
        }
        interface_->Update();
        Invalidate();
    }
}

void TRQLutViewModel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnCaptureMouse)
        OnCaptureMouse(false);
    if (adjusted_) {
        // Cleared before the callback, so a nested mouse-up from the handler does not report the
        // same edit again.
        adjusted_ = false;
        if (OnLazyLaunchUndoEventGenerated)
            OnLazyLaunchUndoEventGenerated();
    }
    // Compares only the press and release points, so a drag that returns to its start also counts
    // as a click.
    if (downPoint_ == TPoint{x, y} && OnMouseButtonUp)
        OnMouseButtonUp(button, shift, x, y);
}
