// The pseudo-colour controller's model: the preset colours, what its buttons
// and its range slider do to the attached grey-scale display, and how the
// display's changes come back to them; plus the layout of its tool window
// for both docking directions. The tool window itself lives in view_qt.
#pragma once

#include <functional>
#include <vector>

#include "settings/ControlTypes.h"

class TRQCustomImageInterface;

// The pseudo-colour window that keeps its centre and takes the slider
// position as its width: offset + width div 2 - position div 2, never below 0.
TPoint PseudoWindowForRange(int offset, int width, int position);

// Where the toolbar and the slider go in the tool window.
struct TRQPseudoControllerLayout
{
    int WindowWidth = 0;
    int WindowHeight = 0;
    bool HorizontalSlider = true;
    TRect Toolbar;
    TRect Slider;
};
// Floating or docked at the top or bottom: 220 x 42 with the slider right of
// the toolbar; docked at a side: 54 x 220 with the slider below it. The client
// size is the window's inner size once it has the size above.
TRQPseudoControllerLayout PseudoControllerLayout(bool horizontal, int clientWidth, int clientHeight);

class TRQPseudoControllerModel
{
public:
    TRQPseudoControllerModel() = default;
    ~TRQPseudoControllerModel();
    TRQPseudoControllerModel(const TRQPseudoControllerModel&) = delete;
    TRQPseudoControllerModel& operator=(const TRQPseudoControllerModel&) = delete;

    const std::vector<TColor>& GetColors() const { return colors_; }
    void AddColor(TColor color);
    TRQCustomImageInterface* GetImageDataInterface() const { return interface_; }
    // Clears the three pseudo-colour hooks of the previous display, hooks the
    // new one and brings the buttons and the slider up to date at once.
    void SetImageDataInterface(TRQCustomImageInterface* face);

    // Handlers (each does nothing without a display).
    void TransparentButtonClick();
    void ColorSelected(TColor color);
    void ColorItemClick(int index);
    void RangeChanged(int position);
    void SliderMouseUp();
    // The colour the colour dialog starts from.
    TColor ButtonColor = clRed;

    // What the display changed, for the widgets.
    std::function<void(TColor color)> OnButtonColorChanged;
    std::function<void(bool transparent)> OnTransparencyChanged;
    std::function<void(int width)> OnSliderPositionChanged;

private:
    void Unhook();
    void PseudoColorChanged();
    void PseudoColorTransparencyChanged();
    void PseudoColorWidthChanged();

    TRQCustomImageInterface* interface_ = nullptr;
    std::vector<TColor> colors_;
};
