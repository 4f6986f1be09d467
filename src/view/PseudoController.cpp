/*
 * Carries the user's choices to the attached display and the display's changes back to the
 * widgets. A button click or slider move only calls a setter on the display; the button colour,
 * the transparency and the slider position are refreshed when the display calls one of the three
 * hooks set in SetImageDataInterface. The display is held as a plain pointer, so it must stay
 * alive until it is replaced or detached with null, or until this model is gone.
 */
#include "view/PseudoController.h"

#include <algorithm>

#include "view/RQImageStubInterface.h"

// Offset 1000, width 500 and position 300 give 1000 + 250 - 150 = 1100, so the centre stays at
// 1250. Offset 100, width 200 and position 1000 give -300, which becomes 0, and the centre moves
// up from 200 to 500.
TPoint PseudoWindowForRange(int offset, int width, int position)
{
    // Summed in 64 bits, since offset plus half the width can pass the int range before the clamp.
    const long long next = static_cast<long long>(offset) + width / 2 - position / 2;
    return TPoint{static_cast<int>(std::clamp<long long>(next, 0, 2147483647)), position};
}

TRQPseudoControllerLayout PseudoControllerLayout(bool horizontal, int clientWidth, int clientHeight)
{
    TRQPseudoControllerLayout layout;
    layout.HorizontalSlider = horizontal;
    if (horizontal) {
        layout.WindowWidth = 220;
        layout.WindowHeight = 42;
        layout.Toolbar = TRect{0, 0, 92, 42};
        // A client area narrower than the toolbar gives a slider of width 0, not a negative one.
        layout.Slider = TRect{92, 0, 92 + std::max(clientWidth - 92, 0), 42};
    } else {
        layout.WindowWidth = 54;
        layout.WindowHeight = 220;
        layout.Toolbar = TRect{0, 0, 50, 92};
        layout.Slider = TRect{0, 92, 50, 92 + std::max(clientHeight - 92, 0)};
    }
    return layout;
}

TRQPseudoControllerModel::~TRQPseudoControllerModel()
{
    // The hooks capture this model, so they must not stay behind in the display.
    Unhook();
}

void TRQPseudoControllerModel::AddColor(TColor color)
{
    colors_.push_back(color);
}

void TRQPseudoControllerModel::Unhook()
{
    if (!interface_)
        return;
    interface_->SetOnPseudoColorChanged(nullptr);
    interface_->SetOnPseudoColorTransparencyChanged(nullptr);
    interface_->SetOnPseudoColorWidthChanged(nullptr);
}

void TRQPseudoControllerModel::SetImageDataInterface(TRQCustomImageInterface* face)
{
    // Must run while interface_ still points to the previous display.
    Unhook();
    interface_ = face;
    if (interface_) {
        interface_->SetOnPseudoColorChanged([this](TObject*) { PseudoColorChanged(); });
        interface_->SetOnPseudoColorTransparencyChanged([this](TObject*) { PseudoColorTransparencyChanged(); });
        interface_->SetOnPseudoColorWidthChanged([this](TObject*) { PseudoColorWidthChanged(); });
    }
    PseudoColorChanged();
    PseudoColorTransparencyChanged();
    PseudoColorWidthChanged();
}

void TRQPseudoControllerModel::PseudoColorChanged()
{
    if (!interface_)
        return;
    // Kept even when no widget listens, so that the colour dialog can start from it.
    ButtonColor = interface_->GetPseudoColor();
    if (OnButtonColorChanged)
        OnButtonColorChanged(ButtonColor);
}

void TRQPseudoControllerModel::PseudoColorTransparencyChanged()
{
    if (interface_ && OnTransparencyChanged)
        OnTransparencyChanged(interface_->GetTransparentPseudoColors());
}

void TRQPseudoControllerModel::PseudoColorWidthChanged()
{
    if (interface_ && OnSliderPositionChanged)
        OnSliderPositionChanged(interface_->GetPseudoColorWindowWidth());
}

void TRQPseudoControllerModel::TransparentButtonClick()
{
    if (interface_)
        interface_->SetTransparentPseudoColors(!interface_->GetTransparentPseudoColors());
}

void TRQPseudoControllerModel::ColorSelected(TColor color)
{
    if (interface_)
        interface_->SetPseudoColor(color);
}

void TRQPseudoControllerModel::ColorItemClick(int index)
{
    if (interface_ && index >= 0 && index < static_cast<int>(colors_.size()))
        interface_->SetPseudoColor(colors_[static_cast<std::size_t>(index)]);
}

void TRQPseudoControllerModel::RangeChanged(int position)
{
    if (!interface_)
        return;
    interface_->SetPseudoColorWindow(PseudoWindowForRange(interface_->GetPseudoColorWindowOffset(),
                                                          interface_->GetPseudoColorWindowWidth(), position));
}

void TRQPseudoControllerModel::SliderMouseUp()
{
    if (interface_)
        interface_->LazyLaunchOnUndoEventGenerated();
}
