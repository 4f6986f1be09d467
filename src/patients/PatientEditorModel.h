#pragma once
// The logic of the patient editor window: the controls' values, loading them
// from the record and writing them back, the input checks, the view and edit
// states with their buttons, and the commands behind the buttons. The Qt
// window binds its controls to this model.

#include <array>
#include <functional>
#include <string>

#include "patients/RQPatientEditor.h"
#include "controls/MessageDialogs.h"
#include "settings/SizeInfo.h"

// The buttons of the window.
enum TRQPatientEditorButton { pebNone = 0, pebEdit, pebSave, pebOpen, pebClose, pebCancel };

// What the buttons show in the current state.
struct TRQPatientEditorButtons {
    bool Edit = false, Save = false, Open = false, Close = false, Cancel = false;
    bool LastImage = false;
    TRQPatientEditorButton Default = pebNone;
    TRQPatientEditorButton CancelKey = pebNone;
    // Untranslated caption of the Close button.
    std::string CloseCaption;
    bool operator==(const TRQPatientEditorButtons&) const = default;
};

// Focus targets beyond the fields.
inline constexpr int kFocusBridgeID = 100;
inline constexpr int kFocusOpen = 101;
inline constexpr int kFocusClose = 102;

// Maximum text lengths of the edits.
int PatientEditorMaxLength(TRQPatientEditorField field);
inline constexpr int kBridgeIDMaxLength = 64;

class TRQPatientEditorModel {
public:
    explicit TRQPatientEditorModel(TRQPatientEditor& owner);

    TRQPatientEditor& Owner() const { return owner_; }

    // The plain text controls by field (date of birth, gender and physician
    // unused).
    std::array<std::string, kPatientEditorFieldCount> Texts;
    std::string ThirdPartyID;
    std::string LastImage;
    // The date edit: its text and, when it holds a valid date, that date as
    // ISO text ("" otherwise).
    std::string DateOfBirthText;
    std::string DateOfBirthIso;
    // 0 empty, 1 male, 2 female, 3 other.
    int Gender = 0;
    bool Deciduous = false;

    std::string LoadedSocialSecurity;
    std::string LoadedThirdPartyID;

    std::function<std::string(const std::string&)> Translate;
    // Converts an ISO date text into the locale's short date ("" when it is
    // none); the default is the settings' display conversion.
    std::function<std::string(const std::string&)> IsoDateToDisplay;

    bool IsEditing() const { return editing_; }
    bool IsRequired(TRQPatientEditorField field) const;

    // Placement: centred 500 x 400, then the stored one.
    TRQSizeInfo LoadPlacement(int screenWidth, int screenHeight) const;
    void SavePlacement(const TRQSizeInfo& placement) const;

    // Construction order after the controls exist: load, then the state.
    void Start();

    // Fills the controls from the record; false (and an error) without one.
    bool InitPatientView();
    // Writes the controls into the record.
    bool SetPatientData(CPatient& patient);
    // The input checks with their message boxes; false at the first failure.
    bool ValidateInput();
    void SetEditing(bool editing);
    TRQPatientEditorButtons GetButtons() const;
    // Whether a control is editable in the current state.
    bool IsFieldEditable(TRQPatientEditorField field) const;
    bool IsBridgeIDEditable() const;
    unsigned FieldColor(TRQPatientEditorField field) const;
    unsigned BridgeIDColor() const;

    // Commands.
    void Save();
    void Cancel();
    // Ignored by a read-only editor.
    void Edit();
    void Open();
    void Abort();

    // View events.
    std::function<void()> OnFieldsChanged;  // the values changed: put them into the controls
    std::function<void()> OnStateChanged;   // editing, buttons, colours
    std::function<void(int target)> OnFocus;
    std::function<void(int modalResult)> OnClose;

private:
    void Report(const std::string& message, const std::string& function);
    bool Fail(const std::string& message, int focus, TMsgDlgType type = mtError);
    void Focus(int target);
    std::string Tr(const std::string& text) const;

    TRQPatientEditor& owner_;
    bool editing_ = false;
};
