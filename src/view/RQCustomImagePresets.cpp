// Presets, the display's settings XML (image_element) and Assign of the
// grey-scale display.
#include "coretal/TextConversions.h"
#include <algorithm>
#include <string>

#include "settings/ValueConversions.h"
#include "view/RQCustomImage.h"

namespace {

// Currency counts ten-thousandths, so a Gamma of 2000 means 0.2 and 10000 means 1.
// AutoWindowWidthPercent is a plain whole number.
struct TPresetRow
{
    Currency Gamma;
    TBaseOperation BaseOperation;
    int AutoWindowWidthPercent;
    Currency Squeeze;
};

// The row index is the TRQImagePresetType value, so the rows must keep their order:
// GetNearestPreset returns these same indices. Rows 2 to 4 differ only in the squeeze: 0, 0.2 and
// 0.4.
constexpr TPresetRow kPresets[5] = {
    {2000, boLinear, 100, 0},
    {10000, boLogarithmic, 40, 0},
    {10000, boEqualisation, 100, 0},
    {10000, boEqualisation, 100, 2000},
    {10000, boEqualisation, 100, 4000},
};

// Reuses the child found for the key and appends one only when there is none, so a value read from
// stored XML is replaced rather than doubled.
void WriteAttributeChild(CXmlTreeNode& node, const std::string& key, int value)
{
    node.SetModified(true);
    std::size_t pos = 0;
    if (!node.FindChild(key, true, nullptr, 0, pos)) pos = node.AppendChild(key, true);
    tXmlTreeNodePtr child = node.GetChildAt(pos);
    if (!child.IsValid()) return;
    child->SetText(std::to_string(value));
    child->SetModified(true);
}

int ReadAttributeChild(const CXmlTreeNode& node, const std::string& key, int fallback)
{
    int value = 0;
    return TryParseInt(node.GetAttributeChildValue(key), value) ? value : fallback;
}

} // namespace

// Applies a row of kPresets while the priority is held at wpKeepAutoWindowing, then puts the
// former priority back. For a preset outside 0 to 4 no row is read, yet the logarithm offset is
// still reset to 0 and the result is still true.
bool TRQCustomImage::SetLUTPresets(TRQImagePresetType preset)
{
    // The priority is switched below and then put back, so the handler is taken off meanwhile and
    // hears of neither step.
    TNotifyEvent saved = OnWindowingPriorityChanged;
    OnWindowingPriorityChanged = nullptr;
    const TWindowingPriority remembered = Generator.WindowingPriority;
    InitializeWindowingPriority(wpKeepAutoWindowing);
    SetLogarithmOffset(0);
    if (preset >= 0 && preset <= 4) {
        const TPresetRow& row = kPresets[preset];
        SetGamma(row.Gamma);
        SetBaseOperation(row.BaseOperation);
        SetAutoWindowWidthPercent(row.AutoWindowWidthPercent);
        SetSqueeze(row.Squeeze);
    }
    SetWindowingPriority(remembered);
    OnWindowingPriorityChanged = saved;
    return true;
}

// Judges by base operation and squeeze alone; gamma and window width are not looked at. The
// squeeze limits lie halfway between the rows of kPresets: a squeeze of 0.25 is 2500, not below
// 1000 but below 3000, so preset 3 is returned.
TRQImagePresetType TRQCustomImage::GetNearestPreset()
{
    switch (Generator.BaseOperation) {
    case boLogarithmic: return 1;
    case boEqualisation:
        if (Generator.Squeeze < 1000) return 2;
        if (Generator.Squeeze < 3000) return 3;
        return 4;
    default: return 0;
    }
}

bool TRQCustomImage::SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                       int contrast, int logarithmOffset, double gamma, double squeeze, bool inverted,
                                       bool skipContrastBrightness)
{
    TNotifyEvent saved = OnWindowingPriorityChanged;
    OnWindowingPriorityChanged = nullptr;
    // The setters below change the parameters one after another; the tables
    // are built once after the last of them, and each change event fires
    // once there if any step changed what it reports.
    const bool wasDeferred = LutsDeferred;
    LutsDeferred = true;
    InitializeWindowingPriority(wpKeepAutoWindowing);
    SetBaseOperation(baseOperation);
    SetGamma(CurrencyFromDouble(gamma));
    SetSqueeze(CurrencyFromDouble(squeeze));
    SetLogarithmOffset(logarithmOffset);
    // Contrast is turned round into a window width: a contrast of 30 gives an automatic window
    // width of 70 percent.
    SetAutoWindowWidthPercent(100 - contrast);
    SetWindowingPriority(priority);
    // Under the two priorities named here the explicit contrast and brightness are not set. For
    // the others they come after SetWindowingPriority, so they act under the priority that is to
    // stay.
    if (priority != wpKeepAutoWindowing && priority != wpKeepAutoWindowingRightEnd && !skipContrastBrightness) {
        SetContrast(contrast);
        SetBrightness(brightness);
    }
    // Put back rather than cleared, so a caller that had already deferred the tables keeps them
    // deferred.
    LutsDeferred = wasDeferred;
    OnWindowingPriorityChanged = saved;
    // SetInverted builds the tables where there is an image; without one
    // they are built here, as every setter above would have.
    if (!Generator.GetCurrentImage().IsValid()) UpdateLuts();
    SetInverted(inverted);
    return true;
}

bool TRQCustomImage::SetDefaultLUTPresets()
{
    // The generator is changed directly, not through this display's setters, so the tables and the
    // repaint have to be requested here.
    Generator.SetDefaultSettings();
    UpdateLuts();
    SetInverted(false);
    Invalidate();
    return true;
}

// Sets a linear display with gamma 1, no squeeze and offsets of 0, and a window 4096 wide at 16
// bits or 256 otherwise. The width depends on the image's bit depth, so without an image nothing
// is changed and false is returned.
bool TRQCustomImage::SetQAWindowing()
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) return false;
    SetBaseOperation(boLinear);
    SetWindowingPriority(wpKeepContrastBrightness);
    SetGamma(CurrencyFromInt(1));
    SetSqueeze(0);
    SetLogarithmOffset(0);
    SetWindowOffset(0);
    SetInverted(false);
    SetWindowWidth(GetBitDepth(image) == 16 ? 4096 : 256);
    return true;
}

// Does for a bare generator what SetLUTPresets does for the display, from the same rows. The two
// must stay in step, or one preset number would give two different looks.
void TRQCustomImage::ApplyLUTPresetToGenerator(CLutGenerator& generator, TRQImagePresetType preset)
{
    const TWindowingPriority remembered = generator.WindowingPriority;
    generator.InitializeWindowingPriority(wpKeepAutoWindowing);
    generator.SetLogarithmOffset(0);
    if (preset >= 0 && preset <= 4) {
        const TPresetRow& row = kPresets[preset];
        generator.Gamma = row.Gamma;
        generator.SetBaseOperation(row.BaseOperation);
        generator.SetAutoWindowWidthPercent(row.AutoWindowWidthPercent);
        generator.SetSqueeze(row.Squeeze);
    }
    generator.SetWindowingPriority(remembered);
}

// Mirrors SetFreeLUTPresets on a bare generator. The unnamed flag is the inversion, which the
// display holds itself, so it has no effect here.
void TRQCustomImage::ApplyFreeLUTPresetToGenerator(CLutGenerator& generator, TBaseOperation baseOperation,
                                                   TWindowingPriority priority, int brightness, int contrast,
                                                   int logarithmOffset, double gamma, double squeeze, bool,
                                                   bool skipContrastBrightness)
{
    generator.InitializeWindowingPriority(wpKeepAutoWindowing);
    generator.SetBaseOperation(baseOperation);
    // Gamma is assigned as a field, past any setter, so the lower limit of one ten-thousandth is
    // applied here; a gamma of 0 becomes 0.0001.
    generator.Gamma = std::max<Currency>(CurrencyFromDouble(gamma), 1);
    generator.SetSqueeze(CurrencyFromDouble(squeeze));
    generator.SetLogarithmOffset(logarithmOffset);
    generator.SetAutoWindowWidthPercent(100 - contrast);
    generator.SetWindowingPriority(priority);
    if (priority != wpKeepAutoWindowing && priority != wpKeepAutoWindowingRightEnd && !skipContrastBrightness) {
        generator.SetContrast(contrast);
        generator.SetBrightness(brightness);
    }
}

std::string TRQCustomImage::GetXml()
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image_element"));
    // The XML last given to SetXml is the starting point, so entries that are not written below
    // can survive into the result. The generator and the display then overwrite their own values.
    if (!SettingsXml.empty()) node->ParseXml(SettingsXml);
    Generator.GetXml(node);
    WriteAttributeChild(*node, "image_inverted", Inverted ? 1 : 0);
    WriteAttributeChild(*node, "image_pseudocolors_visible", PseudoColorsVisible ? 1 : 0);
    WriteAttributeChild(*node, "image_transparent_pseudocolors", TransparentPseudoColors ? 1 : 0);
    WriteAttributeChild(*node, "image_pseudocolor_phase", static_cast<int>(PseudoColorPhase));
    WriteAttributeChild(*node, "image_pseudocolor_window_offset", PseudoColorWindowOffset);
    WriteAttributeChild(*node, "image_pseudocolor_window_width", PseudoColorWindowWidth);
    WriteAttributeChild(*node, "image_pseudo_color", static_cast<int>(PseudoColor));
    if (ColorMap.IsValid()) {
        tXmlTreeNodePtr& child = node->GetOrAddChild("colormap");
        if (child.IsValid()) child->ParseXml(ColorMap->GetXml());
    }
    return node->GetXml();
}

void TRQCustomImage::SetXml(const std::string& xml)
{
    SettingsXml = xml;
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
    node->ParseXml(xml);
    Generator.SetXml(node);
    // The gamma table divides by the gamma: nothing below 0.0001 is kept.
    Generator.Gamma = std::max<Currency>(Generator.Gamma, 1);
    TRQCustomImageInterface* self = GetCustomImageInterface();
    const int offset = ReadAttributeChild(*node, "image_pseudocolor_window_offset", 0);
    const int width = ReadAttributeChild(*node, "image_pseudocolor_window_width", 0);
    self->SetInverted(ReadAttributeChild(*node, "image_inverted", 0) != 0);
    self->SetPseudoColorsVisible(ReadAttributeChild(*node, "image_pseudocolors_visible", 0) != 0);
    self->SetTransparentPseudoColors(ReadAttributeChild(*node, "image_transparent_pseudocolors", 1) != 0);
    self->SetPseudoColorWindowOffset(offset);
    self->SetPseudoColorWindowWidth(width);
    self->SetPseudoColor(static_cast<TColor>(ReadAttributeChild(*node, "image_pseudo_color", 65535)));
    const std::string phase = TrimWhiteSpace(node->GetAttributeChildValue("image_pseudocolor_phase"));
    // Without a stored phase the window is carried through the base table, if there is one. If the
    // table maps 100 to 400 and 150 to 600, an offset of 100 with width 50 becomes offset 400 with
    // width 200.
    if (phase.empty()) {
        self->SetPseudoColorPhase(pcpBeforeBaseOperation);
        TLutPtr base = Generator.BaseLut;
        if (base.IsValid() && base->Table) {
            const int newOffset = base->GetValue(static_cast<std::uint16_t>(std::clamp(offset, 0, 65535)));
            const int end = std::min(offset + width, 65535);
            const int newWidth =
                static_cast<std::uint16_t>(base->GetValue(static_cast<std::uint16_t>(std::max(0, end))) - newOffset);
            self->SetPseudoColorWindowOffset(newOffset);
            self->SetPseudoColorWindowWidth(newWidth);
        }
    } else {
        int value = 0;
        if (!TryParseInt(phase, value)) value = 0;
        // Only a stored 1 is taken as 1; other numbers and unreadable text fall back to 0, so no
        // unexpected number is cast to the enumeration.
        self->SetPseudoColorPhase(static_cast<TPseudoColorPhase>(value == 1 ? 1 : 0));
    }
    tXmlTreeNodePtr& child = node->GetOrAddChild("colormap");
    // The XML is read into a copy, so the map in use stays as it is until SetColorMap takes the
    // new one.
    TColorMapPtr map = ColorMap.IsValid() ? CloneColorMap(*ColorMap) : TColorMapPtr(new CColorMap());
    if (child.IsValid()) map->SetXml(child->GetXml());
    self->SetColorMap(map);
}

bool TRQCustomImage::Assign(TObject* source)
{
    if (!TRQImageStub::Assign(source)) return false;
    auto* other = dynamic_cast<TRQCustomImage*>(source);
    // A source of another type is no failure: the base class has already copied its share, and the
    // settings below do not apply to it.
    if (!other) return true;
    TRQCustomImageInterface* from = other->GetCustomImageInterface();
    TRQCustomImageInterface* to = GetCustomImageInterface();
    to->SetBaseOperation(from->GetBaseOperation());
    to->SetLogarithmOffset(from->GetLogarithmOffset());
    to->SetWindowingPriority(from->GetWindowingPriority());
    to->SetAutoWindowWidthPercent(from->GetAutoWindowWidthPercent());
    to->SetContrast(from->GetContrast());
    to->SetBrightness(from->GetBrightness());
    to->SetInverted(from->GetInverted());
    to->SetPseudoColorsVisible(from->GetPseudoColorsVisible());
    to->SetPseudoColorPhase(from->GetPseudoColorPhase());
    to->SetTransparentPseudoColors(from->GetTransparentPseudoColors());
    to->SetPseudoColor(from->GetPseudoColor());
    to->SetGamma(from->GetGamma());
    to->SetSqueeze(from->GetSqueeze());
    to->SetColorMap(from->GetColorMap());
    SetIgnoreBorders(other->GetIgnoreBorders());
    SetIgnoreBorderWidth(other->GetIgnoreBorderWidth());
    // The handlers are taken over after the settings, so the setters above do not reach the
    // source's handlers through these lines.
    OnImageDataChanged = other->OnImageDataChanged;
    OnBaseOperationLutChanged = other->OnBaseOperationLutChanged;
    OnBaseOperationLutChanged2 = other->OnBaseOperationLutChanged2;
    OnWindowingLutChanged = other->OnWindowingLutChanged;
    OnWindowingLutChanged2 = other->OnWindowingLutChanged2;
    OnColorLutChanged = other->OnColorLutChanged;
    OnColorLutChanged2 = other->OnColorLutChanged2;
    OnWindowingLutChanged3 = other->OnWindowingLutChanged3;
    OnWindowingLutChanged4 = other->OnWindowingLutChanged4;
    OnBaseOperationLutChanged3 = other->OnBaseOperationLutChanged3;
    OnBaseOperationLutChanged4 = other->OnBaseOperationLutChanged4;
    OnWindowingPriorityChanged = other->OnWindowingPriorityChanged;
    OnPseudoColorChanged = other->OnPseudoColorChanged;
    OnPseudoColorTransparencyChanged = other->OnPseudoColorTransparencyChanged;
    OnPseudoColorWidthChanged = other->OnPseudoColorWidthChanged;
    OnWindowingLutChanged5 = other->OnWindowingLutChanged5;
    OnBaseOperationLutChanged5 = other->OnBaseOperationLutChanged5;
    OnDisplaySettingsModified = other->OnDisplaySettingsModified;
    return true;
}
