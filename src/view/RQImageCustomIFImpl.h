// The custom-image interface over one grey-scale display: every operation
// forwards to the display; without a display (null) operations do nothing
// and queries answer neutral values.
#pragma once

#include "view/RQImageStubInterface.h"

// A forward declaration is enough because this header only stores and returns the pointer. Code
// that includes it and wants to call the display must include the display's own header.
class TRQCustomImage;

// The pointer is the only member, so all settings and hooks live in the display. Two of these
// objects built over the same display see each other's changes at once, including replaced hooks.
class TRQImageCustomIFImpl : public TRQCustomImageInterface
{
public:
    // Null is a valid argument. There is no setter for the pointer, so an object built without a
    // display stays without one.
    explicit TRQImageCustomIFImpl(TRQCustomImage* image) : Image(image) {}
    // Gives code that knows this concrete class the typed display; GetImageControl hands out the
    // same object as a TObject.
    TRQCustomImage* GetImage() const { return Image; }

    TObject* GetImageControl() override;
    void SetPseudoColorWindowOffset(int offset) override;
    void SetPseudoColorWindowWidth(int width) override;
    // Fit to view, zoom and pan are passed on one by one. How they influence each other is decided
    // in the display, so the order in which a caller sets them can matter.
    void SetFitToView(bool fit) override;
    void SetZoomPercentage(Currency percent) override;
    void SetPanPosX(int x) override;
    void SetPanPosY(int y) override;
    Currency GetZoomPercentage() override;
    int GetPseudoColorWindowOffset() override;
    int GetPseudoColorWindowWidth() override;
    int GetOriginalWidth() override;
    int GetOriginalHeight() override;
    int GetPanPosX() override;
    int GetPanPosY() override;
    bool GetFitToView() override;
    // The four mouse getters return empty hooks when there is no display, so test a hook before
    // calling it.
    TMouseEvent GetOnImageMouseDown() override;
    TMouseEvent GetOnImageMouseUp() override;
    TMouseMoveEvent GetOnImageMouseMove() override;
    TMouseWheelEvent GetOnImageMouseWheel() override;
    void SetOnImageMouseDown(TMouseEvent hook) override;
    void SetOnImageMouseUp(TMouseEvent hook) override;
    void SetOnImageMouseMove(TMouseMoveEvent hook) override;
    void SetOnImageMouseWheel(TMouseWheelEvent hook) override;
    void LazyLaunchOnUndoEventGenerated() override;
    void Update() override;
    // The result is in width and height only if the return value is true.
    bool GetImageDimensionsForMinimizing(int& width, int& height) override;
    void SetCenterOfInterestForZooming(int x, int y) override;
    int GetNewPseudoColorWindowOffset(int x, int y) override;

    // Gamma and squeeze are Currency here but double in SetFreeLUTPresets, so a value can be
    // rounded differently on the two routes.
    void SetGamma(Currency gamma) override;
    void SetSqueeze(Currency squeeze) override;
    void SetContrast(int contrast) override;
    void SetBrightness(int brightness) override;
    void SetBaseOperation(TBaseOperation operation) override;
    void SetLogarithmOffset(int offset) override;
    void SetWindowingPriority(TWindowingPriority priority) override;
    void SetAutoWindowWidthPercent(int percent) override;
    void SetPseudoColor(TColor color) override;
    void SetPseudoColorPhase(TPseudoColorPhase phase) override;
    void SetColorMap(TColorMapPtr map) override;
    void SetPseudoColorWindow(TPoint window) override;
    void SetPseudoColorsVisible(bool visible) override;
    void SetTransparentPseudoColors(bool transparent) override;
    void SetInverted(bool inverted) override;
    // Answered from the generator's field, without building tables.
    Currency GetGamma() override;
    Currency GetSqueeze() override;
    TBaseOperation GetBaseOperation() override;
    TRQImagePresetType GetNearestPreset() override;
    TWindowingPriority GetWindowingPriority() override;
    TColor GetPseudoColor() override;
    TPseudoColorPhase GetPseudoColorPhase() override;
    // The four table getters may do real work: the first read after a change can trigger the
    // building of postponed tables. Avoid calling them in a tight loop when one result would do.
    TLutPtr GetBaseOperationLut() override;
    TLutPtr GetCompleteLut() override;
    TLutPtr GetWindowingGammaLut() override;
    TLutPtr GetWindowingLut() override;
    // Empty without a display, so check the histogram before indexing it.
    TLutPtr GetOriginalHistogram() override;
    TLutPtr GetHistogramAfterBaseOp() override;
    TColorMapPtr GetColorMap() override;
    TPoint GetPseudoColorWindow() override;
    int GetContrast() override;
    int GetBrightness() override;
    int GetLogarithmOffset() override;
    int GetAutoWindowWidthPercent() override;
    int GetMinPixelValue() override;
    int GetMaxPixelValue() override;
    // Asked of the display, unlike the two original pixel limits above, which are read from the
    // generator.
    int GetMinPixValAfterBaseOperation() override;
    int GetMaxPixValAfterBaseOperation() override;
    bool GetPseudoColorsVisible() override;
    bool GetTransparentPseudoColors() override;
    bool GetInverted() override;
    // Each getter from here on pairs with the setter of the same name further down, and both use
    // one slot in the display.
    TNotifyEvent GetOnImageDataChanged() override;
    TNotifyEvent GetOnBaseOperationLutChanged() override;
    TNotifyEvent GetOnBaseOperationLutChanged2() override;
    TNotifyEvent GetOnWindowingLutChanged() override;
    TNotifyEvent GetOnWindowingLutChanged2() override;
    TNotifyEvent GetOnColorLutChanged() override;
    TNotifyEvent GetOnColorLutChanged2() override;
    TNotifyEvent GetOnColorMapChanged() override;
    // Stored in a numbered windowing slot of the display and not in a field of this name; the same
    // holds for contrast and gamma.
    TNotifyEvent GetOnBrightnessChanged() override;
    TNotifyEvent GetOnContrastChanged() override;
    TNotifyEvent GetOnBaseOperationChanged() override;
    TNotifyEvent GetOnLogarithmOffsetChanged() override;
    TNotifyEvent GetOnWindowingPriorityChanged() override;
    TNotifyEvent GetOnGammaChanged() override;
    TNotifyEvent GetOnSqueezeChanged() override;
    TNotifyEvent GetOnPseudoColorChanged() override;
    TNotifyEvent GetOnPseudoColorTransparencyChanged() override;
    TNotifyEvent GetOnPseudoColorWidthChanged() override;
    // The provider belongs to the generator, so it is shared by everything that uses this
    // display's generator.
    TPixelRangeProvider GetPixelRangeProvider() override;
    void SetOnImageDataChanged(TNotifyEvent hook) override;
    void SetOnBaseOperationLutChanged(TNotifyEvent hook) override;
    void SetOnBaseOperationLutChanged2(TNotifyEvent hook) override;
    void SetOnWindowingLutChanged(TNotifyEvent hook) override;
    void SetOnWindowingLutChanged2(TNotifyEvent hook) override;
    void SetOnColorLutChanged(TNotifyEvent hook) override;
    void SetOnColorLutChanged2(TNotifyEvent hook) override;
    void SetOnColorMapChanged(TNotifyEvent hook) override;
    // Replaces the handler in the brightness slot and leaves the general windowing listeners
    // attached.
    void SetOnBrightnessChanged(TNotifyEvent hook) override;
    void SetOnContrastChanged(TNotifyEvent hook) override;
    void SetOnBaseOperationChanged(TNotifyEvent hook) override;
    void SetOnLogarithmOffsetChanged(TNotifyEvent hook) override;
    void SetOnWindowingPriorityChanged(TNotifyEvent hook) override;
    void SetOnGammaChanged(TNotifyEvent hook) override;
    void SetOnSqueezeChanged(TNotifyEvent hook) override;
    void SetOnPseudoColorChanged(TNotifyEvent hook) override;
    void SetOnPseudoColorTransparencyChanged(TNotifyEvent hook) override;
    void SetOnPseudoColorWidthChanged(TNotifyEvent hook) override;
    void SetPixelRangeProvider(TPixelRangeProvider provider) override;
    bool SetLUTPresets(TRQImagePresetType preset) override;
    // False also means that there was no display to apply the values to. Note the argument order,
    // brightness before contrast.
    bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness, int contrast,
                           int logarithmOffset, double gamma, double squeeze, bool inverted,
                           bool skipContrastBrightness) override;
    bool SetDefaultLUTPresets() override;
    // Takes both values in one call to the display, instead of separate SetBrightness and
    // SetContrast calls.
    void SetCB(int brightness, int contrast) override;
    // Derives the width from the contrast at the time of the call. It doesn't follow later
    // contrast changes, so it has to be called again after one.
    void UpdateAutoWindowWidthFromContrast() override;

private:
    // Not owned: nothing in this class deletes it. The display must outlive this object, because
    // the null tests can't detect a display that has already been destroyed.
    TRQCustomImage* Image;
};
