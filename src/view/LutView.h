// The LUT view's model: the look-up table of a grey-scale display drawn as a
// curve over the pixel values, the isodensity pseudo-colour window as a hatched
// band, and editing the display by dragging on the view: contrast and
// brightness with the left button, gamma with the right one, or the
// pseudo-colour window. The widget (view_qt) paints what this model computes
// and feeds it the mouse.
#pragma once

#include <functional>
#include <vector>

#include "settings/ControlTypes.h"
#include "processing/Currency.h"

class TRQCustomImageInterface;

enum TLutType
{
    ltCompleteLut = 0,          // the whole chain; x axis in the image's pixel values
    ltPostBaseOperationLut = 1, // after the base operation; x axis in values after it
};

enum TRQLutControlTool
{
    ctNone = 0,
    ctIsoDensity = 1, // the mouse moves the pseudo-colour window
    ctCBGamma = 2,    // the mouse changes contrast, brightness and gamma
};

// What one paint draws: a polyline from (0, Height - 1) through one point per
// column, and the hatched band of the pseudo-colour window.
struct TRQLutViewDrawing
{
    std::vector<TPoint> Curve;
    bool Band = false;
    int BandLeft = 0;
    int BandRight = 0;
    TColor BandColor = 0;
};

class TRQLutViewModel
{
public:
    TRQLutViewModel() = default;
    ~TRQLutViewModel();
    TRQLutViewModel(const TRQLutViewModel&) = delete;
    TRQLutViewModel& operator=(const TRQLutViewModel&) = delete;

    TColor LutColor = clRed;
    bool UseAutoMinMax = true;
    bool InvertBrightnessControl = false;
    bool ShowGamma = true;
    TLutType LutType = ltPostBaseOperationLut;
    TRQLutControlTool ControlTool = ctCBGamma;
    double MouseSensitivity = 0.3;
    int Width = 300;
    int Height = 100;
    // At design time the view draws a diagonal only.
    bool DesignTime = false;

    int GetMinValue() const { return minValue_; }
    void SetMinValue(int value); // negative values become 0
    int GetMaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    TRQCustomImageInterface* GetImageDataInterface() const { return interface_; }
    // Clears the three LUT hooks of the previous display, hooks the new one and
    // asks for a repaint.
    void SetImageDataInterface(TRQCustomImageInterface* face);

    // The x axis: the display's range (automatic) or MinValue … MaxValue.
    void GetRange(int& minimum, int& maximum) const;
    // The value column x stands for.
    int ColumnValue(int x) const;
    // False when only the start point is drawn (no interface, empty LUT).
    bool Draw(TRQLutViewDrawing& drawing) const;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

    // Repaint later, and repaint at once (a changed colour LUT).
    std::function<void()> OnInvalidate;
    std::function<void()> OnRepaint;
    // Mouse capture of the widget.
    std::function<void(bool capture)> OnCaptureMouse;
    // A click without movement.
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseButtonUp;
    // The mouse-up that ends an edit (one undo step per drag).
    std::function<void()> OnLazyLaunchUndoEventGenerated;

    static constexpr double kMinimumGamma = 0.0001;

private:
    void Invalidate() const;
    void Unhook();

    TRQCustomImageInterface* interface_ = nullptr;
    int minValue_ = 0;
    int maxValue_ = 4096;
    TPoint downPoint_;
    TPoint leftAnchor_;
    int anchorContrast_ = 0;
    int anchorBrightness_ = 0;
    TPoint rightAnchor_;
    double anchorGamma_ = 1.0;
    int anchorOffset_ = 0;
    bool adjusted_ = false;
};
