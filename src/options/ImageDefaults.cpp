/*
 * Converts the per-model image defaults to and from their two XML texts, with the fixed words
 * those texts use. Writing walks the model table in modality order and turns each number into a
 * word through the tables below; reading finds the model by its key, matches the words without
 * regard to case and puts the result back into the same record. The two readers differ in how they
 * treat old contents: the image defaults are laid over what is already there, while the operation
 * lists are emptied before anything is parsed.
 */
#include "options/ImageDefaults.h"

#include "coretal/XmlTreeNode.h"
#include "settings/ValueConversions.h"

#include <stdexcept>

namespace {

// The position of a word is the preset's number, and both directions of the conversion use this
// one table. Reordering it would change the meaning of texts already stored.
const char* const kPresetWords[kImagePresetCount] = {"linear", "log", "higheq", "medeq", "loweq"};
// The settings' own words of the windowing priorities (the image XML names them differently).
const char* const kPriorityWords[4] = {"keep_autowindowing", "keep_contrast_brightness", "keep_width_offset",
                                       "keep_autowindowing_rightend"};

// The stored words: from value 13 on they are not the display texts, and
// value 17 has none. Stored files depend on these exact words.
const char* const kAutoOperationWords[17] = {
    "noise reduction average",
    "edge enhancement (horizontal)",
    "edge enhancement (vertical)",
    "edge enhancement (diagonal \\)",
    "edge enhancement (diagonal /)",
    "edge enhancement (all)",
    "sharpen 1",
    "sharpen 2",
    "sharpen 3",
    "sharpen 4",
    "emboss",
    "noise reduction",
    "sharpen UM",
    "sharpen UM 2",
    "sum successive slices (weak)",
    "sum successive slices (normal)",
    "sum successive slices (strong)",
};

// Indexed by the operation number, like the stored words, but the two tables part at 13. Operation
// 13 is shown as "sharpen VT" and stored as "sharpen UM 2"; operation 15 is shown as "sum
// successive slices (weak)" and stored as "sum successive slices (normal)". One table must not
// stand in for the other.
const char* const kAutoOperationDisplayTexts[kAutoOperationCount] = {
    "noise reduction average",
    "edge enhancement (horizontal)",
    "edge enhancement (vertical)",
    "edge enhancement (diagonal \\)",
    "edge enhancement (diagonal /)",
    "edge enhancement (all)",
    "sharpen 1",
    "sharpen 2",
    "sharpen 3",
    "sharpen 4",
    "emboss",
    "noise reduction",
    "sharpen UM",
    "sharpen VT",
    "sharpen pan",
    "sum successive slices (weak)",
    "sum successive slices (normal)",
    "sum successive slices (strong)",
};

// AppendChild's result is the position from which the new node is fetched, so the caller can go on
// filling it.
tXmlTreeNodePtr AppendElement(CXmlTreeNode& parent, const std::string& name)
{
    return parent.GetChildAt(parent.AppendChild(name));
}

void AppendValue(CXmlTreeNode& parent, const std::string& name, const std::string& value)
{
    AppendElement(parent, name)->SetText(value);
}

// The trimmed text of the first child element of that name; false when missing.
bool ChildText(const CXmlTreeNode& parent, const std::string& name, std::string& text)
{
    // When the element is missing, text keeps what the caller had in it, so callers must test the
    // answer before using it.
    std::size_t pos = 0;
    if (!parent.FindChild(name, false, nullptr, 0, pos))
        return false;
    text = TrimXmlText(parent.GetChildAt(pos)->GetValue());
    return true;
}

// The fallback covers both a missing element and a text that does not parse, so the caller cannot
// tell the two apart.
int ChildInt(const CXmlTreeNode& parent, const std::string& name, int fallback)
{
    std::string text;
    int value = 0;
    return ChildText(parent, name, text) && TryParseInt(text, value) ? value : fallback;
}

// The child elements of that name, in document order.
std::vector<tXmlTreeNodePtr> ChildElements(const CXmlTreeNode& parent, const std::string& name)
{
    std::vector<tXmlTreeNodePtr> result;
    for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
        tXmlTreeNodePtr child = parent.GetChildAt(i);
        // Attributes are children of a node too in this tree, so they are filtered out; otherwise
        // an attribute of the same name would be taken for an element.
        if (child.Get() && !child->IsAttributeChild() && child->GetName() == name)
            result.push_back(child);
    }
    return result;
}

}  // namespace

std::string ImagePresetTypeToAnsiString(TRQImagePresetType type)
{
    return type >= 0 && type < kImagePresetCount ? kPresetWords[type] : std::string();
}

bool AnsiStringToImagePresetType(const std::string& text, TRQImagePresetType& type)
{
    // A miss leaves type at 0, which is "linear". The reader of the image defaults relies on this
    // for an unknown active preset, but skips a preset element on the false answer.
    for (int p = 0; p < kImagePresetCount; ++p)
        if (SameTextIgnoringCase(text, kPresetWords[p])) {
            type = p;
            return true;
        }
    type = 0;
    return false;
}

bool AutoOperationToText(TRQImageAutoOperation operation, std::string& text)
{
    if (operation < 0 || operation >= 17) {
        text.clear();
        return false;
    }
    text = kAutoOperationWords[operation];
    return true;
}

// Drops the answer of the other overload: an operation without a stored word simply gives an empty
// text.
std::string AutoOperationToText(TRQImageAutoOperation operation)
{
    std::string text;
    AutoOperationToText(operation, text);
    return text;
}

// On a miss the operation keeps its old value, unlike the preset conversion above, which resets it
// to 0.
bool TextToAutoOperation(const std::string& text, TRQImageAutoOperation& operation)
{
    for (int op = 0; op < 17; ++op)
        if (SameTextIgnoringCase(text, kAutoOperationWords[op])) {
            operation = op;
            return true;
        }
    return false;
}

std::string AutoOperationDisplayText(TRQImageAutoOperation operation)
{
    return operation >= 0 && operation < kAutoOperationCount ? kAutoOperationDisplayTexts[operation] : std::string();
}

bool IsAllowedAutoOperation(TRQImageAutoOperation operation)
{
    // Only numbers from 0 to 255 are cast to TFilterType and put to the filter check; others are
    // answered before the cast.
    if (operation < 0 || operation > 255)
        return true;
    return IsAutoOperationFilter(static_cast<TFilterType>(operation));
}

// ---- tables ----

const TRQImageDefaultTables::TModel& TRQImageDefaultTables::Model(int modality) const
{
    if (!IsValidModality(modality))
        throw std::out_of_range("device model index " + std::to_string(modality) + " outside 0..49");
    return Models[static_cast<std::size_t>(modality)];
}

TRQImageDefaultTables::TModel& TRQImageDefaultTables::Model(int modality)
{
    // The const version does the range check for both. Casting const away is valid because this
    // object is itself not const here.
    return const_cast<TModel&>(static_cast<const TRQImageDefaultTables*>(this)->Model(modality));
}

const TRQImageDefaultTables::TPreset& TRQImageDefaultTables::Preset(int modality, int preset) const
{
    // The model is looked up first, so when both indexes are out of range the exception names the
    // model.
    const TModel& model = Model(modality);
    if (!IsValidPreset(preset))
        throw std::out_of_range("preset index " + std::to_string(preset) + " outside 0..4");
    return model.Presets[static_cast<std::size_t>(preset)];
}

TRQImageDefaultTables::TPreset& TRQImageDefaultTables::Preset(int modality, int preset)
{
    return const_cast<TPreset&>(static_cast<const TRQImageDefaultTables*>(this)->Preset(modality, preset));
}

std::string TRQImageDefaultTables::CreateImageDefaultsString() const
{
    CXmlTreeNode root("default_image_settings");
    for (int m = 0; m < kXrayModalityCount; ++m) {
        const TModel& model = Models[static_cast<std::size_t>(m)];
        std::string key;
        XrayModalityToKey(static_cast<TRQXrayModality>(m), key);
        tXmlTreeNodePtr element = AppendElement(root, "modality_settings");
        element->AttributeValueRef("modality") = key;
        AppendValue(*element, "active_preset", ImagePresetTypeToAnsiString(model.ActivePreset));
        AppendValue(*element, "image_originality_pixel_average_limit_8bit", std::to_string(model.PixelAverageLimit));
        for (int p = 0; p < kImagePresetCount; ++p) {
            const TPreset& preset = model.Presets[static_cast<std::size_t>(p)];
            tXmlTreeNodePtr presetElement = AppendElement(*element, "preset");
            presetElement->AttributeValueRef("type") = ImagePresetTypeToAnsiString(p);
            AppendValue(*presetElement, "contrast", std::to_string(preset.Contrast));
            AppendValue(*presetElement, "brightness", std::to_string(preset.Brightness));
            AppendValue(*presetElement, "gamma", FloatToPlainStr(preset.Gamma, -1, false));
            // The comparison keeps the index inside the four words; a priority beyond them is
            // written as an empty element.
            AppendValue(*presetElement, "windowing_priority",
                        preset.WindowingPriority < 4 ? kPriorityWords[preset.WindowingPriority] : "");
        }
    }
    return root.GetXml();
}

void TRQImageDefaultTables::ReadImageDefaultsFromString(const std::string& text)
{
    if (text.empty())
        return;
    CXmlTreeNode root("default_image_settings");
    if (!root.ParseXml(text))
        return;
    for (const tXmlTreeNodePtr& element : ChildElements(root, "modality_settings")) {
        TRQXrayModality modality{};
        if (!KeyToXrayModality(element->AttributeValue("modality"), modality))
            continue;
        TModel& model = Models[modality];
        std::string word;
        // Starts again at 0 for each model, so an element without an active_preset, or with an
        // unknown one, sets the model to "linear" instead of keeping its earlier choice.
        TRQImagePresetType active = 0;
        if (ChildText(*element, "active_preset", word))
            AnsiStringToImagePresetType(word, active);
        model.ActivePreset = active;
        // Loaded limits pass the same range check as the setter: values
        // outside 0..255 would reach the originality check unchecked.
        const int limit = ChildInt(*element, "image_originality_pixel_average_limit_8bit", 200);
        // For example, -5 becomes 0 and 300 becomes 255, while a missing or unreadable limit
        // becomes 200.
        model.PixelAverageLimit = limit < 0 ? 0 : (limit > 255 ? 255 : limit);
        // Presets the element does not mention keep their current values, but a preset that is
        // mentioned is replaced whole: a missing contrast becomes 0 and a missing brightness 50.
        // If a type occurs twice, the later element wins.
        for (const tXmlTreeNodePtr& presetElement : ChildElements(*element, "preset")) {
            TRQImagePresetType type = 0;
            if (!AnsiStringToImagePresetType(presetElement->AttributeValue("type"), type))
                continue;
            TPreset& preset = model.Presets[static_cast<std::size_t>(type)];
            preset.Contrast = ChildInt(*presetElement, "contrast", 0);
            preset.Brightness = ChildInt(*presetElement, "brightness", 50);
            double gamma = 1.0;
            std::string gammaText;
            // Gamma is set to 1.0 again on failure, so the result does not depend on what a failed
            // conversion leaves in the variable.
            if (!ChildText(*presetElement, "gamma", gammaText) || !TryStrToFloatAnySeparator(gammaText, gamma, 1.0))
                gamma = 1.0;
            preset.Gamma = gamma;
            // Stays in force when the element is missing or its word is none of the four.
            TWindowingPriority priority = wpKeepContrastBrightness;
            std::string priorityText;
            if (ChildText(*presetElement, "windowing_priority", priorityText))
                for (int w = 0; w < 4; ++w)
                    if (SameTextIgnoringCase(priorityText, kPriorityWords[w])) {
                        priority = static_cast<TWindowingPriority>(w);
                        break;
                    }
            preset.WindowingPriority = priority;
        }
    }
}

std::string TRQImageDefaultTables::CreateAutoOpsString() const
{
    CXmlTreeNode root("auto_operations");
    bool any = false;
    for (int m = 0; m < kXrayModalityCount; ++m) {
        // The words are gathered before any element is created, so a model whose list is empty, or
        // holds nothing with a stored word, leaves no empty element behind.
        std::vector<std::string> words;
        for (TRQImageAutoOperation op : Models[static_cast<std::size_t>(m)].AutoOperations) {
            std::string word;
            if (AutoOperationToText(op, word))
                words.push_back(word);
        }
        if (words.empty())
            continue;
        std::string key;
        XrayModalityToKey(static_cast<TRQXrayModality>(m), key);
        tXmlTreeNodePtr element = AppendElement(root, "modality_operations");
        element->AttributeValueRef("modality") = key;
        for (const std::string& word : words)
            AppendValue(*element, "operation", word);
        any = true;
    }
    return any ? root.GetXml() : std::string();
}

void TRQImageDefaultTables::ReadAutoOpsFromString(const std::string& text)
{
    // The clearing comes before both early returns, so an empty or unparsable text leaves every
    // model without operations.
    for (TModel& model : Models)
        model.AutoOperations.clear();
    if (text.empty())
        return;
    CXmlTreeNode root("auto_operations");
    if (!root.ParseXml(text))
        return;
    for (const tXmlTreeNodePtr& element : ChildElements(root, "modality_operations")) {
        TRQXrayModality modality{};
        if (!KeyToXrayModality(element->AttributeValue("modality"), modality))
            continue;
        for (const tXmlTreeNodePtr& operation : ChildElements(*element, "operation")) {
            TRQImageAutoOperation op = 0;
            // Operations are appended in document order and duplicates are kept, because the list
            // is the sequence in which they were chosen. Unknown words and operations that may not
            // run automatically are dropped one by one without affecting the rest.
            if (TextToAutoOperation(TrimXmlText(operation->GetValue()), op) && IsAllowedAutoOperation(op))
                Models[modality].AutoOperations.push_back(op);
        }
    }
}
