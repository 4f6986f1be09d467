/*
 * Each call on the interface is turned into one call, or one field access, on the display behind
 * the Image pointer, with a null test in front. Plain settings go through two macros that generate
 * the whole method, and mouse and change hooks are read from and moved into the display's own
 * fields. Some queries skip the display's getters and read its generator directly. Lookup tables
 * take a detour through BuiltTable, which has the display finish pending tables before one is
 * handed out. Nothing is cached here, so an answer reflects the display's state at the moment of
 * the call.
 */
#include "view/RQImageCustomIFImpl.h"

#include "view/RQCustomImage.h"

// Expands to a complete method definition, so NAME must be spelled the same in the interface and
// in the display. The value is passed on unchecked and unclamped; limits are the display's
// business. A setter whose target has another name, or lives in the generator, can't use this
// macro and is written out below.
#define FORWARD_SET(NAME, TYPE) \
    void TRQImageCustomIFImpl::NAME(TYPE value) \
    { \
        if (Image) Image->NAME(value); \
    }
// NEUTRAL is what the caller gets without a display, and it must share a common type with the
// display's result because both are branches of one conditional. Write it without a bare comma:
// TPoint() works, while TPoint{0, 0} would be split into two macro arguments.
#define FORWARD_GET(NAME, TYPE, NEUTRAL) \
    TYPE TRQImageCustomIFImpl::NAME() { return Image ? Image->NAME() : NEUTRAL; }

// The conversion to the TObject base needs the full class definition, which is why this body sits
// here and not in the header. A null display comes back as a null TObject.
TObject* TRQImageCustomIFImpl::GetImageControl() { return Image; }
// This first group covers view state. For a TRQImage, calls such as SetFitToView,
// SetZoomPercentage and SetPanPosX land in its overrides, since they are virtual there.
FORWARD_SET(SetPseudoColorWindowOffset, int)
FORWARD_SET(SetPseudoColorWindowWidth, int)
FORWARD_SET(SetFitToView, bool)
FORWARD_SET(SetZoomPercentage, Currency)
FORWARD_SET(SetPanPosX, int)
FORWARD_SET(SetPanPosY, int)
FORWARD_GET(GetZoomPercentage, Currency, 0)
FORWARD_GET(GetPseudoColorWindowOffset, int, 0)
FORWARD_GET(GetPseudoColorWindowWidth, int, 0)
FORWARD_GET(GetOriginalWidth, int, 0)
FORWARD_GET(GetOriginalHeight, int, 0)
FORWARD_GET(GetPanPosX, int, 0)
FORWARD_GET(GetPanPosY, int, 0)
FORWARD_GET(GetFitToView, bool, false)

TMouseEvent TRQImageCustomIFImpl::GetOnImageMouseDown() { return Image ? Image->MouseDownHook : TMouseEvent(); }
// The conditional mixes a field with a temporary, so the result is a copy. Changing the returned
// hook has no effect on the display until it is passed back to the setter.
TMouseEvent TRQImageCustomIFImpl::GetOnImageMouseUp() { return Image ? Image->MouseUpHook : TMouseEvent(); }
TMouseMoveEvent TRQImageCustomIFImpl::GetOnImageMouseMove() { return Image ? Image->MouseMoveHook : TMouseMoveEvent(); }
TMouseWheelEvent TRQImageCustomIFImpl::GetOnImageMouseWheel()
{
    return Image ? Image->MouseWheelHook : TMouseWheelEvent();
}
// There is one slot per event, so assigning replaces the handler that was there. A caller that
// wants to keep the earlier one must fetch it first and call it from its own. An empty hook clears
// the slot.
void TRQImageCustomIFImpl::SetOnImageMouseDown(TMouseEvent hook)
{
    // The hook arrives by value and is moved on, which saves a second copy. Without a display it
    // is simply dropped, and a later get returns an empty hook.
    if (Image) Image->MouseDownHook = std::move(hook);
}
void TRQImageCustomIFImpl::SetOnImageMouseUp(TMouseEvent hook)
{
    if (Image) Image->MouseUpHook = std::move(hook);
}
void TRQImageCustomIFImpl::SetOnImageMouseMove(TMouseMoveEvent hook)
{
    if (Image) Image->MouseMoveHook = std::move(hook);
}
void TRQImageCustomIFImpl::SetOnImageMouseWheel(TMouseWheelEvent hook)
{
    if (Image) Image->MouseWheelHook = std::move(hook);
}
void TRQImageCustomIFImpl::LazyLaunchOnUndoEventGenerated()
{
    if (Image) Image->LazyLaunchOnUndoEventGenerated();
}
void TRQImageCustomIFImpl::Update()
{
    if (Image) Image->Update();
}
bool TRQImageCustomIFImpl::GetImageDimensionsForMinimizing(int& width, int& height)
{
    // On the null path width and height are left as the caller had them, so they may be read only
    // after a true result.
    return Image ? Image->GetImageDimensionsForMinimizing(width, height) : false;
}
void TRQImageCustomIFImpl::SetCenterOfInterestForZooming(int x, int y)
{
    if (Image) Image->SetCenterOfInterestForZooming(x, y);
}
int TRQImageCustomIFImpl::GetNewPseudoColorWindowOffset(int x, int y)
{
    // The 0 returned without a display can't be told apart from a real offset of 0; check
    // GetImageControl() first where that matters.
    return Image ? Image->GetNewPseudoColorWindowOffset(x, y) : 0;
}

// These setters use the display's own methods and not the generator's fields, even where the
// matching getter below reads the generator directly. Keep that split: writing a field here would
// bypass whatever the display does on a change.
FORWARD_SET(SetGamma, Currency)
FORWARD_SET(SetSqueeze, Currency)
FORWARD_SET(SetContrast, int)
FORWARD_SET(SetBrightness, int)
FORWARD_SET(SetBaseOperation, TBaseOperation)
FORWARD_SET(SetLogarithmOffset, int)
FORWARD_SET(SetWindowingPriority, TWindowingPriority)
FORWARD_SET(SetAutoWindowWidthPercent, int)
FORWARD_SET(SetPseudoColor, TColor)
FORWARD_SET(SetPseudoColorPhase, TPseudoColorPhase)
FORWARD_SET(SetColorMap, TColorMapPtr)
FORWARD_SET(SetPseudoColorWindow, TPoint)
FORWARD_SET(SetPseudoColorsVisible, bool)
FORWARD_SET(SetTransparentPseudoColors, bool)
FORWARD_SET(SetInverted, bool)

Currency TRQImageCustomIFImpl::GetGamma() { return Image ? Image->GetGenerator().Gamma : 0; }
// A plain setting is read from the generator without a call to MakePendingTables, because no table
// is needed to answer.
Currency TRQImageCustomIFImpl::GetSqueeze() { return Image ? Image->GetGenerator().Squeeze : 0; }
// Enumerations have no natural zero, so the neutral answer is a named member, here the linear
// operation.
TBaseOperation TRQImageCustomIFImpl::GetBaseOperation() { return Image ? Image->GetGenerator().BaseOperation : boLinear; }
FORWARD_GET(GetNearestPreset, TRQImagePresetType, 0)
TWindowingPriority TRQImageCustomIFImpl::GetWindowingPriority()
{
    // The neutral priority is wpKeepContrastBrightness, so a caller without a display still gets a
    // valid enumerator.
    return Image ? Image->GetGenerator().WindowingPriority : wpKeepContrastBrightness;
}
FORWARD_GET(GetPseudoColor, TColor, clNone)
FORWARD_GET(GetPseudoColorPhase, TPseudoColorPhase, pcpBeforeBaseOperation)
// A table of the display's generator, built first if the display left it
// for its first reading.
namespace {
// TTable is any callable that takes the generator and yields a table, which lets the four getters
// below share the null test and the build step while differing only in what they pick. A new table
// getter should go through here too, or it may hand out a table that is still pending.
template <class TTable>
TLutPtr BuiltTable(TRQCustomImage* image, TTable table)
{
    // This test has to come before anything else, since both following steps use the display. The
    // callable isn't run at all in this case.
    if (!image)
        return TLutPtr();
    // Must precede the read: the display may have postponed the work, and the callable would then
    // pick up a table that doesn't yet match the current settings.
    image->MakePendingTables();
    return table(image->GetGenerator());
}
}  // namespace
TLutPtr TRQImageCustomIFImpl::GetBaseOperationLut()
{
    // The lambda returns by value, so the caller holds its own TLutPtr and not a reference into
    // the generator.
    return BuiltTable(Image, [](CLutGenerator& g) { return g.BaseLut; });
}
TLutPtr TRQImageCustomIFImpl::GetCompleteLut()
{
    // The complete table is asked for through GetLut(), whereas the other three getters read a
    // field.
    return BuiltTable(Image, [](CLutGenerator& g) { return g.GetLut(); });
}
TLutPtr TRQImageCustomIFImpl::GetWindowingGammaLut()
{
    // WindowGammaLut and the WindowLut read by GetWindowingLut are separate fields; mixing them up
    // still compiles.
    return BuiltTable(Image, [](CLutGenerator& g) { return g.WindowGammaLut; });
}
TLutPtr TRQImageCustomIFImpl::GetWindowingLut()
{
    return BuiltTable(Image, [](CLutGenerator& g) { return g.WindowLut; });
}
// Histograms and the colour map come from the display's own getters, so they don't pass through
// BuiltTable.
FORWARD_GET(GetOriginalHistogram, TLutPtr, TLutPtr())
FORWARD_GET(GetHistogramAfterBaseOp, TLutPtr, TLutPtr())
FORWARD_GET(GetColorMap, TColorMapPtr, TColorMapPtr())
FORWARD_GET(GetPseudoColorWindow, TPoint, TPoint())
FORWARD_GET(GetContrast, int, 0)
FORWARD_GET(GetBrightness, int, 0)
int TRQImageCustomIFImpl::GetLogarithmOffset() { return Image ? Image->GetGenerator().LogarithmOffset : 0; }
// The settings from here to GetMaxPixelValue are read from the generator, while contrast and
// brightness just above come from the display.
int TRQImageCustomIFImpl::GetAutoWindowWidthPercent()
{
    return Image ? Image->GetGenerator().AutoWindowWidthPercent : 0;
}
// Without a display both the minimum and the maximum are 0, so the range looks like one holding
// the single value 0.
int TRQImageCustomIFImpl::GetMinPixelValue() { return Image ? Image->GetGenerator().MinPixelValue : 0; }
int TRQImageCustomIFImpl::GetMaxPixelValue() { return Image ? Image->GetGenerator().MaxPixelValue : 0; }
FORWARD_GET(GetMinPixValAfterBaseOperation, int, 0)
FORWARD_GET(GetMaxPixValAfterBaseOperation, int, 0)
FORWARD_GET(GetPseudoColorsVisible, bool, false)
FORWARD_GET(GetTransparentPseudoColors, bool, false)
FORWARD_GET(GetInverted, bool, false)

TNotifyEvent TRQImageCustomIFImpl::GetOnImageDataChanged() { return Image ? Image->OnImageDataChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnImageDataChanged(TNotifyEvent hook)
{
    // Only the slot is filled. The hook isn't called here, so a newly attached listener has to
    // read the current state itself.
    if (Image) Image->OnImageDataChanged = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnBaseOperationLutChanged() { return Image ? Image->OnBaseOperationLutChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnBaseOperationLutChanged(TNotifyEvent hook)
{
    if (Image) Image->OnBaseOperationLutChanged = std::move(hook);
}
// The slot ending in 2 is independent of the one without a number, so two listeners can be
// attached to the same kind of change without displacing each other.
TNotifyEvent TRQImageCustomIFImpl::GetOnBaseOperationLutChanged2() { return Image ? Image->OnBaseOperationLutChanged2 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnBaseOperationLutChanged2(TNotifyEvent hook)
{
    if (Image) Image->OnBaseOperationLutChanged2 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnWindowingLutChanged() { return Image ? Image->OnWindowingLutChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnWindowingLutChanged(TNotifyEvent hook)
{
    if (Image) Image->OnWindowingLutChanged = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnWindowingLutChanged2() { return Image ? Image->OnWindowingLutChanged2 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnWindowingLutChanged2(TNotifyEvent hook)
{
    if (Image) Image->OnWindowingLutChanged2 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnColorLutChanged() { return Image ? Image->OnColorLutChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnColorLutChanged(TNotifyEvent hook)
{
    if (Image) Image->OnColorLutChanged = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnColorLutChanged2() { return Image ? Image->OnColorLutChanged2 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnColorLutChanged2(TNotifyEvent hook)
{
    if (Image) Image->OnColorLutChanged2 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnColorMapChanged() { return Image ? Image->OnColorMapChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnColorMapChanged(TNotifyEvent hook)
{
    if (Image) Image->OnColorMapChanged = std::move(hook);
}
// The interface name and the display's field differ from here on for several events. Brightness
// uses windowing slot 3, contrast slot 4 and gamma slot 5. Getter and setter must name the same
// slot, otherwise a caller that saves and restores a hook would overwrite another listener's.
TNotifyEvent TRQImageCustomIFImpl::GetOnBrightnessChanged() { return Image ? Image->OnWindowingLutChanged3 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnBrightnessChanged(TNotifyEvent hook)
{
    if (Image) Image->OnWindowingLutChanged3 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnContrastChanged() { return Image ? Image->OnWindowingLutChanged4 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnContrastChanged(TNotifyEvent hook)
{
    if (Image) Image->OnWindowingLutChanged4 = std::move(hook);
}
// Base operation, logarithm offset and squeeze follow the same pattern on the base operation side,
// with slots 3, 4 and 5.
TNotifyEvent TRQImageCustomIFImpl::GetOnBaseOperationChanged() { return Image ? Image->OnBaseOperationLutChanged3 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnBaseOperationChanged(TNotifyEvent hook)
{
    if (Image) Image->OnBaseOperationLutChanged3 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnLogarithmOffsetChanged() { return Image ? Image->OnBaseOperationLutChanged4 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnLogarithmOffsetChanged(TNotifyEvent hook)
{
    if (Image) Image->OnBaseOperationLutChanged4 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnWindowingPriorityChanged() { return Image ? Image->OnWindowingPriorityChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnWindowingPriorityChanged(TNotifyEvent hook)
{
    if (Image) Image->OnWindowingPriorityChanged = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnGammaChanged() { return Image ? Image->OnWindowingLutChanged5 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnGammaChanged(TNotifyEvent hook)
{
    if (Image) Image->OnWindowingLutChanged5 = std::move(hook);
}
// Squeeze belongs to the base operation slots, unlike gamma just above, which sits in the
// windowing slots.
TNotifyEvent TRQImageCustomIFImpl::GetOnSqueezeChanged() { return Image ? Image->OnBaseOperationLutChanged5 : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnSqueezeChanged(TNotifyEvent hook)
{
    if (Image) Image->OnBaseOperationLutChanged5 = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnPseudoColorChanged() { return Image ? Image->OnPseudoColorChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnPseudoColorChanged(TNotifyEvent hook)
{
    if (Image) Image->OnPseudoColorChanged = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnPseudoColorTransparencyChanged() { return Image ? Image->OnPseudoColorTransparencyChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnPseudoColorTransparencyChanged(TNotifyEvent hook)
{
    if (Image) Image->OnPseudoColorTransparencyChanged = std::move(hook);
}
TNotifyEvent TRQImageCustomIFImpl::GetOnPseudoColorWidthChanged() { return Image ? Image->OnPseudoColorWidthChanged : TNotifyEvent(); }
void TRQImageCustomIFImpl::SetOnPseudoColorWidthChanged(TNotifyEvent hook)
{
    if (Image) Image->OnPseudoColorWidthChanged = std::move(hook);
}
TPixelRangeProvider TRQImageCustomIFImpl::GetPixelRangeProvider()
{
    return Image ? Image->GetGenerator().OnGetPixelRange : TPixelRangeProvider();
}
void TRQImageCustomIFImpl::SetPixelRangeProvider(TPixelRangeProvider provider)
{
    // The provider is stored in the generator, not in the display. This method requests no
    // recalculation of its own.
    if (Image) Image->GetGenerator().OnGetPixelRange = std::move(provider);
}
bool TRQImageCustomIFImpl::SetLUTPresets(TRQImagePresetType preset)
{
    return Image ? Image->SetLUTPresets(preset) : false;
}
bool TRQImageCustomIFImpl::SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                             int contrast, int logarithmOffset, double gamma, double squeeze,
                                             bool inverted, bool skipContrastBrightness)
{
    // Brightness goes before contrast, and both are int, as is the logarithm offset after them. A
    // swapped pair would compile without a warning, so keep the order when editing this call.
    return Image ? Image->SetFreeLUTPresets(baseOperation, priority, brightness, contrast, logarithmOffset, gamma,
                                            squeeze, inverted, skipContrastBrightness)
                 : false;
}
bool TRQImageCustomIFImpl::SetDefaultLUTPresets() { return Image ? Image->SetDefaultLUTPresets() : false; }
void TRQImageCustomIFImpl::SetCB(int brightness, int contrast)
{
    // Despite the letters in the name, brightness is the first argument.
    if (Image) Image->SetCB(brightness, contrast);
}
void TRQImageCustomIFImpl::UpdateAutoWindowWidthFromContrast()
{
    // The width is the complement of the contrast: contrast 30 gives 70 percent, contrast 0 gives
    // 100 and contrast 100 gives 0. The contrast is read from the display but the result goes
    // straight into the generator's field, so the display's SetAutoWindowWidthPercent isn't run.
    if (Image) Image->GetGenerator().AutoWindowWidthPercent = 100 - Image->GetContrast();
}
