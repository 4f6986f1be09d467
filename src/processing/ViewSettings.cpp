/*
 * Moves the view settings between a record and the XML node, one key at a time. Reading replaces
 * missing or invalid texts by defaults, and writing changes a child only when its text differs.
 * Copying between nodes is a read followed by a write, so it goes through the same defaults. The
 * two normalized thresholds have no key and take no part in either direction.
 */
#include "processing/ViewSettings.h"

#include <functional>
#include <string>

#include "settings/ValueConversions.h"

namespace {

using namespace ImageXmlKeys;

int ReadInt(const CXmlTreeNode& node, const char* key, int defaultValue)
{
    int value = defaultValue;
    // The default is assigned again after a failed parse, so whatever the parser left in value
    // cannot reach the caller.
    if (!TryParseInt(node.GetAttributeChildValue(key), value))
        value = defaultValue;
    return value;
}

Currency ReadDecimal(const CXmlTreeNode& node, const char* key, double defaultValue)
{
    double value = defaultValue;
    TryStrToFloatAnySeparator(node.GetAttributeChildValue(key), value, defaultValue);
    return CurrencyFromDouble(value);
}

// Runs one key's read; a failure leaves that field and the next key is read.
void Guarded(const std::function<void()>& step)
{
    // Each step assigns its field last, so an exception keeps the former value. If reading gamma
    // throws, gamma stays as it was and squeeze is still read.
    try {
        step();
    } catch (...) {
    }
}

void WriteKey(CXmlTreeNode& node, const char* key, const std::string& text)
{
    // The parent is marked before any comparison, so it counts as modified even when the text
    // turns out equal; the child is marked only when it is rewritten.
    node.SetModified(true);
    std::size_t pos = 0;
    // Either way pos ends up as the child's index: filled in by a successful search, or returned
    // by the append.
    if (!node.FindChild(key, true, nullptr, 0, pos))
        pos = node.AppendChild(key, true);
    tXmlTreeNodePtr child = node.GetChildAt(pos);
    if (!child.IsValid())
        return;
    // Equal text alone is not enough to skip the write. A child with sub-elements or a CDATA mark
    // is rewritten as plain text even if its own text matches.
    if (child->GetChildCount() == 0 && !child->IsCData() && child->GetOwnValue() == text)
        return;
    child->SetText(text); // drops sub-elements and the CDATA mark
    child->SetModified(true);
}

// Never throws on a formatting failure; the fallback replaces any partly built text.
std::string CurrencyText(Currency value, const char* fallback)
{
    std::string text;
    try {
        if (FloatToPlainText(text, -1, false, CurrencyToDouble(value)))
            return text;
    } catch (...) {
    }
    return fallback;
}

} // namespace

// Not the same as a default-constructed record, whose Gamma is 0; here it is 1.
TImageViewSettings DefaultViewSettings()
{
    TImageViewSettings settings;
    settings.Gamma = CurrencyFromInt(1);
    settings.Squeeze = 0;
    settings.BaseOperation = boLinear;
    settings.WindowingPriority = wpKeepContrastBrightness;
    settings.LogarithmOffset = 0;
    settings.IgnoreBorderWidth = 3;
    settings.IgnoreBorders = false;
    settings.AutoWindowWidthPercent = 100;
    settings.Contrast = 0;
    settings.Brightness = 50;
    settings.NormalizedThresholdInput = 0.0;
    settings.NormalizedThresholdOutput = 0.0;
    return settings;
}

void ReadViewSettingsXml(CSafePtr<CXmlTreeNode> node, TImageViewSettings* settings)
{
    if (settings == nullptr)
        return;
    if (!node.IsValid()) {
        // Nothing to read: every key is missing.
        const TImageViewSettings defaults = DefaultViewSettings();
        // The thresholds are carried across the reset because they are not read from XML. This
        // matches the path with a valid node, which does not touch them either.
        const double input = settings->NormalizedThresholdInput;
        const double output = settings->NormalizedThresholdOutput;
        *settings = defaults;
        settings->NormalizedThresholdInput = input;
        settings->NormalizedThresholdOutput = output;
        return;
    }
    const CXmlTreeNode& n = *node;
    TImageViewSettings& s = *settings;
    Guarded([&] {
        bool found = false;
        const TBaseOperation op = TextToBaseOperation(n.GetAttributeChildValue(kBaseOperation), found);
        // An unknown text is recognised by found, not by the returned value, which is ignored in
        // that case.
        s.BaseOperation = found ? op : boLinear;
    });
    Guarded([&] { s.LogarithmOffset = ReadInt(n, kLogarithmOffset, 0); });
    Guarded([&] { s.AutoWindowWidthPercent = ReadInt(n, kAutoWindowWidthPercent, 100); });
    Guarded([&] {
        bool found = false;
        const TWindowingPriority p = TextToWindowingPriority(n.GetAttributeChildValue(kWindowingPriority), found);
        s.WindowingPriority = found ? p : wpKeepContrastBrightness;
    });
    Guarded([&] { s.Contrast = ReadInt(n, kContrast, 0); });
    Guarded([&] { s.Brightness = ReadInt(n, kBrightness, 50); });
    Guarded([&] { s.Gamma = ReadDecimal(n, kGamma, 1.0); });
    Guarded([&] { s.Squeeze = ReadDecimal(n, kSqueeze, 0.0); });
    // Any non-zero integer switches this on: "2" reads as true and is later written back as "1".
    Guarded([&] { s.IgnoreBorders = ReadInt(n, kIgnoreBorders, 0) != 0; });
    Guarded([&] { s.IgnoreBorderWidth = ReadInt(n, kIgnoreBorderWidth, 3); });
}

void WriteViewSettingsXml(CSafePtr<CXmlTreeNode> node, TImageViewSettings settings)
{
    if (!node.IsValid())
        return;
    // The fallback texts equal the reader's defaults for these keys, so a value that cannot be
    // formatted reads back as the default.
    const std::string gamma = CurrencyText(settings.Gamma, "1");
    const std::string squeeze = CurrencyText(settings.Squeeze, "0");
    CXmlTreeNode& n = *node;
    WriteKey(n, kBaseOperation, BaseOperationToText(settings.BaseOperation));
    WriteKey(n, kLogarithmOffset, std::to_string(settings.LogarithmOffset));
    WriteKey(n, kAutoWindowWidthPercent, std::to_string(settings.AutoWindowWidthPercent));
    WriteKey(n, kContrast, std::to_string(settings.Contrast));
    WriteKey(n, kBrightness, std::to_string(settings.Brightness));
    WriteKey(n, kWindowingPriority, WindowingPriorityToText(settings.WindowingPriority));
    WriteKey(n, kGamma, gamma);
    WriteKey(n, kSqueeze, squeeze);
    WriteKey(n, kIgnoreBorders, settings.IgnoreBorders ? "1" : "0");
    WriteKey(n, kIgnoreBorderWidth, std::to_string(settings.IgnoreBorderWidth));
}

// Keys missing from source do not stay as they are in target: without a brightness key in source,
// target receives "50".
bool CopyViewSettingsXml(CSafePtr<CXmlTreeNode> source, CSafePtr<CXmlTreeNode> target)
{
    if (!source.IsValid() || !target.IsValid())
        return false;
    TImageViewSettings settings;
    ReadViewSettingsXml(source, &settings);
    WriteViewSettingsXml(target, settings);
    return true;
}
