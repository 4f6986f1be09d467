/*
 * Copies one attribute from the owner's fields into control state, applies the user's edits there
 * and writes the result back once it passes the checks. SetMode belongs before Show, because Show
 * reads the mode to pick the VR and the focus. The change handlers touch the control state alone,
 * so a cancelled dialog leaves the fields as they were. A VR is held as a position in VRList, with
 * -1 for none.
 */
#include "dicomnet/DcmValueEditorModel.h"

#include "coretal/TextConversions.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomVR.h"
#include "settings/Translator.h"

namespace {
// Text of blanks alone gives an empty string, which lets Accept refuse a name made of spaces.
std::string TrimText(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string ModeCaption(TDcmValueEditorMode mode)
{
    switch (mode) {
    case vedAddSequence:
        return Translate("Add sequence");
    case vedEditTag:
        return Translate("Edit tag");
    default:
        return Translate("Add tag");
    }
}
}  // namespace

// The caption is set here because SetMode(vedAddTag) on a new object returns early, that mode
// being the default.
TDcmValueEditorModel::TDcmValueEditorModel() : Caption(Translate("Add tag")) {}

const std::vector<std::string>& TDcmValueEditorModel::VRList()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> names;
        // Position is code minus 1, so position 18 (kSequencePosition) holds code 19; changing the
        // range or order here would break that constant.
        for (int code = 1; code <= 28; ++code)
            names.push_back(VrToText(static_cast<TDicomVR>(code)));
        return names;
    }();
    return list;
}

void TDcmValueEditorModel::SetMode(TDcmValueEditorMode mode)
{
    if (mode == Mode)
        return;
    Mode = mode;
    // Adding a sequence leaves tag and name open to input; editing leaves just the value.
    State.TagEnabled = mode != vedEditTag;
    State.VREnabled = mode == vedAddTag;
    State.NameEnabled = mode != vedEditTag;
    State.ValueEnabled = mode != vedAddSequence;
    Caption = ModeCaption(mode);
}

std::string TDcmValueEditorModel::CleanValue(const std::string& value)
{
    std::string result = value;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

TDcmValueEditorControl TDcmValueEditorModel::Show()
{
    Loading = true;
    State.TagText = (Tag == TDicomTag()) ? std::string() : DicomTagToStr(Tag);
    const auto& list = VRList();
    // A VR text that is not in the list leaves -1, and Accept then asks for a selection.
    State.VRIndex = -1;
    if (Mode == vedAddSequence) {
        State.VRIndex = kSequencePosition;
    } else {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == VR) {
                State.VRIndex = static_cast<int>(i);
                break;
            }
    }
    State.NameText = DisplayName;
    State.ValueText = CleanValue(Value);
    UpdateValueState();
    Loading = false;
    return Mode == vedEditTag ? vecValue : vecTag;
}

void TDcmValueEditorModel::UpdateValueState()
{
    if (State.VRIndex == kSequencePosition) {
        State.ValueText.clear();
        State.ValueLocked = true;
    } else {
        // The text comes from the Value field, which choosing SQ does not clear, so leaving SQ
        // brings it back; text typed since Show is replaced.
        State.ValueText = CleanValue(Value);
        State.ValueLocked = false;
    }
}

void TDcmValueEditorModel::VRIndexChanged(int index)
{
    State.VRIndex = (index >= 0 && index < static_cast<int>(VRList().size())) ? index : -1;
    if (!Loading)
        UpdateValueState();
}

void TDcmValueEditorModel::TagTextChanged(const std::string& text)
{
    State.TagText = text;
    if (Loading)
        return;
    TDicomTag tag;
    // Half-typed tags end here with VR and name unchanged; the raw text is already stored for
    // Accept to parse again.
    if (!StrToDicomTag(text, tag))
        return;
    const TDicomDictionary& dictionary = GetDefaultDcmDictionary();
    TDicomVR vr = vrUN;
    // A tag the dictionary does not know ends with no VR and an empty name, both of which the user
    // must then supply.
    State.VRIndex = -1;
    if (dictionary.GetTagVR(tag, vr) == 0) {
        const std::string name = VrToText(vr);
        const auto& list = VRList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == name) {
                State.VRIndex = static_cast<int>(i);
                break;
            }
    }
    std::string displayName;
    if (dictionary.GetTagName(tag, displayName) != 0)
        displayName.clear();
    State.NameText = displayName;
}

bool TDcmValueEditorModel::Accept(std::string& message, TDcmValueEditorControl& focus)
{
    message.clear();
    focus = vecNone;
    TDicomTag tag;
    if (!StrToDicomTag(State.TagText, tag)) {
        message = "Tag number is invalid.";
        focus = vecTag;
        return false;
    }
    if (State.VRIndex < 0) {
        message = "Value representation must be selected.";
        focus = vecVR;
        return false;
    }
    const std::string name = TrimText(State.NameText);
    if (name.empty()) {
        message = "Name must be specified.";
        focus = vecName;
        return false;
    }
    std::string xmlName;
    if (Mode != vedEditTag) {
        // Without a dictionary XML name, the trimmed display name stands in.
        if (GetDefaultDcmDictionary().GetTagXmlName(tag, xmlName) != 0 || xmlName.empty())
            xmlName = name;
    }
    std::string value = CleanValue(State.ValueText);
    if (OnValidate) {
        bool ok = true;
        // The callback gets a local copy, so a value it changed and then refused never reaches the
        // Value field.
        OnValidate(this, value, ok, tag);
        if (!ok) {
            focus = vecValue;
            return false;
        }
    }
    // Fields are assigned after the last check, so a failed Accept leaves them all untouched.
    Tag = tag;
    VR = VRList()[static_cast<std::size_t>(State.VRIndex)];
    DisplayName = name;
    XmlName = xmlName;
    Value = value;
    return true;
}
