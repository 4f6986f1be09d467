#pragma once
// The logic of the small modal dialog in which one DICOM attribute is entered
// or changed: tag, value representation, name and value. The dialog widget
// (dicomnet/qt/DcmValueEditor.h) mirrors the control state held here and
// forwards the user's input; everything it shows and checks is decided here.

#include <functional>
#include <string>
#include <vector>

#include "dicom/DicomTag.h"

enum TDcmValueEditorMode : int { vedAddTag = 0, vedAddSequence = 1, vedEditTag = 2 };

// The control that takes the focus.
enum TDcmValueEditorControl : int { vecNone = 0, vecTag = 1, vecVR = 2, vecName = 3, vecValue = 4 };

class TDcmValueEditorModel {
public:
    TDcmValueEditorModel();

    // The owner's check of a new value: it may change the value and refuse it.
    std::function<void(TDcmValueEditorModel* sender, std::string& value, bool& ok, TDicomTag tag)> OnValidate;

    // ---- Fields set by the owner before showing and read after OK ----
    TDicomTag Tag;
    std::string VR;
    std::string DisplayName;
    std::string XmlName;
    std::string Value;

    void SetMode(TDcmValueEditorMode mode);
    TDcmValueEditorMode GetMode() const { return Mode; }
    const std::string& GetCaption() const { return Caption; }

    // The VR names offered: codes 1 to 28 in code order (SQ at position 18).
    static const std::vector<std::string>& VRList();
    static constexpr int kSequencePosition = 18;

    // ---- Control state (what the widget shows) ----
    struct TControls {
        std::string TagText;
        int VRIndex = -1;
        std::string NameText;
        std::string ValueText;
        bool TagEnabled = true;
        bool VREnabled = true;
        bool NameEnabled = true;
        bool ValueEnabled = true;
        // SQ selected: the value is empty, read-only and drawn in the button face colour.
        bool ValueLocked = false;
    };
    const TControls& Controls() const { return State; }

    // FormShow: fills the controls from the fields; answers the control that takes the focus.
    TDcmValueEditorControl Show();
    // The user's edits (ignored while the controls are being filled).
    void TagTextChanged(const std::string& text);
    void VRIndexChanged(int index);
    void NameTextChanged(const std::string& text) { State.NameText = text; }
    void ValueTextChanged(const std::string& text) { State.ValueText = text; }

    // OK pressed: runs the checks in order. On success the fields take the
    // results and the answer is true. Otherwise message is the first failing
    // check's text (untranslated; empty when OnValidate refused) and focus its control.
    bool Accept(std::string& message, TDcmValueEditorControl& focus);

    // Removes trailing line feeds and carriage returns; inner breaks stay.
    static std::string CleanValue(const std::string& value);

private:
    void UpdateValueState();

    TDcmValueEditorMode Mode = vedAddTag;
    std::string Caption;
    TControls State;
    bool Loading = false;
};
