// The two interfaces through which tools, views and controllers reach an
// image display: the stub interface that every display offers (zoom, pan,
// sizes, pseudo-colour window, mouse hooks, coordinate conversion) and the
// custom-image interface of grey-scale displays with the look-up-table
// pipeline. Implementations forward to one target; without a target they do
// nothing and answer neutral values.
#pragma once

#include <functional>

#include "controls/MovableControls.h"
#include "coretal/SafePtr.h"
#include "filtrix/Lut.h"
#include "metadata/ImageEnums.h"
#include "processing/ColorMap.h"
#include "processing/Currency.h"

// 0 linear, 1 logarithmic, 2 .. 4 equalisation with high, medium, low contrast.
using TRQImagePresetType = int;

using TMouseWheelEvent = std::function<void(TObject* Sender, int Progress)>;
using TPixelRangeProvider = std::function<bool(int& Minimum, int& Maximum)>;
using TLutPtr = CSafePtr<CLut>;

// What a tool needs of a display, whatever its kind. Nearly all of it is pure virtual; the pan and
// conversion helpers at the end have default bodies that rest on SetPanPosX, SetPanPosY and the
// original sizes, so an implementation gets them by supplying those.
class TRQImageStubInterface
{
public:
    // Virtual, so an implementation can be deleted through a pointer to the interface.
    virtual ~TRQImageStubInterface() = default;

    virtual TObject* GetImageControl() = 0;
    virtual void SetPseudoColorWindowOffset(int offset) = 0;
    virtual void SetPseudoColorWindowWidth(int width) = 0;
    virtual void SetFitToView(bool fit) = 0;
    // In percent, with 100 for original size. TRQImageStub starts at 100 with a maximum of 500.
    virtual void SetZoomPercentage(Currency percent) = 0;
    virtual void SetPanPosX(int x) = 0;
    virtual void SetPanPosY(int y) = 0;
    virtual Currency GetZoomPercentage() = 0;
    virtual int GetPseudoColorWindowOffset() = 0;
    virtual int GetPseudoColorWindowWidth() = 0;
    virtual int GetOriginalWidth() = 0;
    virtual int GetOriginalHeight() = 0;
    virtual int GetPanPosX() = 0;
    virtual int GetPanPosY() = 0;
    virtual bool GetFitToView() = 0;
    // TRQImageStub has one hook for each mouse event. A tool that wants to put a former hook back
    // later has to read it here before setting its own.
    virtual TMouseEvent GetOnImageMouseDown() = 0;
    virtual TMouseEvent GetOnImageMouseUp() = 0;
    virtual TMouseMoveEvent GetOnImageMouseMove() = 0;
    virtual TMouseWheelEvent GetOnImageMouseWheel() = 0;
    // An empty function removes the hook, as the handlers of TRQImageStub test it before the call.
    // The hook runs ahead of the control's own event and cannot stop it, since it returns nothing.
    virtual void SetOnImageMouseDown(TMouseEvent hook) = 0;
    virtual void SetOnImageMouseUp(TMouseEvent hook) = 0;
    virtual void SetOnImageMouseMove(TMouseMoveEvent hook) = 0;
    virtual void SetOnImageMouseWheel(TMouseWheelEvent hook) = 0;
    // To be called when a drag ends. TRQImageEx in lazy mode stores records of coalescing kinds
    // without an event, and this call raises it.
    virtual void LazyLaunchOnUndoEventGenerated() = 0;
    virtual void Update() = 0;
    virtual bool GetImageDimensionsForMinimizing(int& width, int& height) = 0;
    virtual void SetCenterOfInterestForZooming(int x, int y) = 0;
    virtual int GetNewPseudoColorWindowOffset(int x, int y) = 0;
    // Calls this interface's SetPanPosX, then SetPanPosY.
    virtual void SetPanPosition(int x, int y);
    // trunc(fraction x original size), the product rounded to four decimals.
    virtual int RelativeToPixelY(Currency fraction);
    // With a width of 1023, a fraction of 0.25 gives 255.75 and so pixel 255.
    virtual int RelativeToPixelX(Currency fraction);
    // pixel / original size to four decimals; 0 for a size of 0.
    virtual Currency PixelToRelativeY(int pixel);
    // With a width of 1024, pixel 256 gives 0.25. The result is not limited to 0 .. 1: a pixel
    // outside the image gives a fraction outside that range.
    virtual Currency PixelToRelativeX(int pixel);
};

// Adds the grey-scale settings, their look-up tables and the change notifications to the stub
// interface. The setters of display values have undo behaviour in TRQImageEx, so the choice of
// setter also decides how a change is split into undo steps.
class TRQCustomImageInterface : public TRQImageStubInterface
{
public:
    // Gamma and squeeze are Currency here but plain double in SetFreeLUTPresets, so values passed
    // between the two need converting.
    virtual void SetGamma(Currency gamma) = 0;
    virtual void SetSqueeze(Currency squeeze) = 0;
    // Whole numbers, coarser than the window they are read off. In TRQImageEx, setting the value
    // that is already shown changes nothing.
    virtual void SetContrast(int contrast) = 0;
    virtual void SetBrightness(int brightness) = 0;
    virtual void SetBaseOperation(TBaseOperation operation) = 0;
    virtual void SetLogarithmOffset(int offset) = 0;
    // Can bring other contrast and brightness values with it, which is why TRQImageEx stores both,
    // and the window, in the undo record.
    virtual void SetWindowingPriority(TWindowingPriority priority) = 0;
    virtual void SetAutoWindowWidthPercent(int percent) = 0;
    virtual void SetPseudoColor(TColor color) = 0;
    virtual void SetPseudoColorPhase(TPseudoColorPhase phase) = 0;
    // TRQImageEx ignores a map equal to the present one and keeps a clone of the former map for
    // undo.
    virtual void SetColorMap(TColorMapPtr map) = 0;
    virtual void SetPseudoColorWindow(TPoint window) = 0;
    virtual void SetPseudoColorsVisible(bool visible) = 0;
    virtual void SetTransparentPseudoColors(bool transparent) = 0;
    virtual void SetInverted(bool inverted) = 0;
    virtual Currency GetGamma() = 0;
    virtual Currency GetSqueeze() = 0;
    virtual TBaseOperation GetBaseOperation() = 0;
    // Answers in the numbering of TRQImagePresetType, the same that SetLUTPresets takes.
    virtual TRQImagePresetType GetNearestPreset() = 0;
    virtual TWindowingPriority GetWindowingPriority() = 0;
    virtual TColor GetPseudoColor() = 0;
    virtual TPseudoColorPhase GetPseudoColorPhase() = 0;
    // The tables come as CSafePtr handles. An implementation without a target has only a neutral
    // value to give, so check a handle before using the table.
    virtual TLutPtr GetBaseOperationLut() = 0;
    virtual TLutPtr GetCompleteLut() = 0;
    virtual TLutPtr GetWindowingGammaLut() = 0;
    virtual TLutPtr GetWindowingLut() = 0;
    virtual TLutPtr GetOriginalHistogram() = 0;
    virtual TLutPtr GetHistogramAfterBaseOp() = 0;
    virtual TColorMapPtr GetColorMap() = 0;
    virtual TPoint GetPseudoColorWindow() = 0;
    virtual int GetContrast() = 0;
    virtual int GetBrightness() = 0;
    virtual int GetLogarithmOffset() = 0;
    virtual int GetAutoWindowWidthPercent() = 0;
    virtual int GetMinPixelValue() = 0;
    virtual int GetMaxPixelValue() = 0;
    virtual int GetMinPixValAfterBaseOperation() = 0;
    virtual int GetMaxPixValAfterBaseOperation() = 0;
    virtual bool GetPseudoColorsVisible() = 0;
    virtual bool GetTransparentPseudoColors() = 0;
    virtual bool GetInverted() = 0;

    // The getters return the hook by value. Changing the answer does not change the installed
    // hook; it has to be handed back through the matching setter.
    virtual TNotifyEvent GetOnImageDataChanged() = 0;
    virtual TNotifyEvent GetOnBaseOperationLutChanged() = 0;
    // The names ending in 2 have a getter and setter of their own, which lets a second listener be
    // set without displacing the first.
    virtual TNotifyEvent GetOnBaseOperationLutChanged2() = 0;
    virtual TNotifyEvent GetOnWindowingLutChanged() = 0;
    virtual TNotifyEvent GetOnWindowingLutChanged2() = 0;
    virtual TNotifyEvent GetOnColorLutChanged() = 0;
    virtual TNotifyEvent GetOnColorLutChanged2() = 0;
    virtual TNotifyEvent GetOnColorMapChanged() = 0;
    virtual TNotifyEvent GetOnBrightnessChanged() = 0;
    virtual TNotifyEvent GetOnContrastChanged() = 0;
    virtual TNotifyEvent GetOnBaseOperationChanged() = 0;
    virtual TNotifyEvent GetOnLogarithmOffsetChanged() = 0;
    virtual TNotifyEvent GetOnWindowingPriorityChanged() = 0;
    virtual TNotifyEvent GetOnGammaChanged() = 0;
    virtual TNotifyEvent GetOnSqueezeChanged() = 0;
    virtual TNotifyEvent GetOnPseudoColorChanged() = 0;
    virtual TNotifyEvent GetOnPseudoColorTransparencyChanged() = 0;
    virtual TNotifyEvent GetOnPseudoColorWidthChanged() = 0;
    // Unlike the hooks around it, this callback is asked for data: it hands two bounds back by
    // reference along with a bool.
    virtual TPixelRangeProvider GetPixelRangeProvider() = 0;
    virtual void SetOnImageDataChanged(TNotifyEvent hook) = 0;
    virtual void SetOnBaseOperationLutChanged(TNotifyEvent hook) = 0;
    virtual void SetOnBaseOperationLutChanged2(TNotifyEvent hook) = 0;
    virtual void SetOnWindowingLutChanged(TNotifyEvent hook) = 0;
    virtual void SetOnWindowingLutChanged2(TNotifyEvent hook) = 0;
    virtual void SetOnColorLutChanged(TNotifyEvent hook) = 0;
    virtual void SetOnColorLutChanged2(TNotifyEvent hook) = 0;
    virtual void SetOnColorMapChanged(TNotifyEvent hook) = 0;
    virtual void SetOnBrightnessChanged(TNotifyEvent hook) = 0;
    virtual void SetOnContrastChanged(TNotifyEvent hook) = 0;
    virtual void SetOnBaseOperationChanged(TNotifyEvent hook) = 0;
    virtual void SetOnLogarithmOffsetChanged(TNotifyEvent hook) = 0;
    virtual void SetOnWindowingPriorityChanged(TNotifyEvent hook) = 0;
    virtual void SetOnGammaChanged(TNotifyEvent hook) = 0;
    virtual void SetOnSqueezeChanged(TNotifyEvent hook) = 0;
    virtual void SetOnPseudoColorChanged(TNotifyEvent hook) = 0;
    virtual void SetOnPseudoColorTransparencyChanged(TNotifyEvent hook) = 0;
    virtual void SetOnPseudoColorWidthChanged(TNotifyEvent hook) = 0;
    virtual void SetPixelRangeProvider(TPixelRangeProvider provider) = 0;
    // The answer matters for undo: TRQImageEx stores one record for the whole preset on true and
    // none on false.
    virtual bool SetLUTPresets(TRQImagePresetType preset) = 0;
    // Brightness comes before contrast, and both are int, so swapped arguments compile without
    // complaint.
    virtual bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                   int contrast, int logarithmOffset, double gamma, double squeeze, bool inverted,
                                   bool skipContrastBrightness) = 0;
    virtual bool SetDefaultLUTPresets() = 0;
    // Brightness first, despite the order of letters in the name. Use it when a drag moves both
    // values: ten moves through SetBrightness and SetContrast, each changing its value, leave
    // twenty records in TRQImageEx because the kinds alternate, while ten calls of SetCB coalesce
    // into one.
    virtual void SetCB(int brightness, int contrast) = 0;
    virtual void UpdateAutoWindowWidthFromContrast() = 0;
};
