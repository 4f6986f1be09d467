#pragma once
// The patient editor: shows one patient record in a modal window in five
// modes (new, new with prepared data, edit, info, select). It never stores
// anything itself: whether editing may start, saving, the check of a social
// security number and a missing patient ID are events the owner answers.

#include <functional>
#include <memory>
#include <string>

#include "container/PatientHandlerPorts.h"
#include "container/OptionsEvents.h"
#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "shell/PatientPorts.h"
#include "shell/ShellPorts.h"

class TRQPatientEditor;

enum TRQPatientEditorField {
    pefLastName = 0,
    pefFirstName,
    pefMiddleInitials,
    pefPrefix,
    pefSuffix,
    pefDateOfBirth,
    pefPatientID,
    pefSocialSecurity,
    pefPhysician,
    pefGender,
    pefProvider1,
    pefProvider2,
    pefAddress1,
    pefAddress2,
    pefCity,
    pefState,
    pefZip,
    pefHomePhone,
    pefWorkPhone,
    pefFax,
    pefEmail1,
    pefEmail2,
    pefNotes,
};
inline constexpr int kPatientEditorFieldCount = 23;

// A set of fields: bit n for field n.
using TRQPatientEditorFields = unsigned;
constexpr TRQPatientEditorFields FieldBit(TRQPatientEditorField field) { return 1u << static_cast<unsigned>(field); }

// The editor window as the component runs it.
class IRQPatientEditorForm {
public:
    virtual ~IRQPatientEditorForm() = default;
    // Shows the window modally; answers its modal result (mrOk, mrCancel, mrAbort).
    virtual int ShowModal() = 0;
    // Closes the window with the abort result (Cancel first when editing).
    virtual void Abort() = 0;
};

using TRQPatientEditorFormFactory = std::function<std::unique_ptr<IRQPatientEditorForm>(TRQPatientEditor& owner)>;

class TRQPatientEditor : public IRQComponent,
                         public IRQPatientEditor,
                         public IRQPatientEditorEvents,
                         public IRQPatientEditorOptions {
public:
    TRQPatientEditor() = default;
    ~TRQPatientEditor() override = default;
    TRQPatientEditor(const TRQPatientEditor&) = delete;
    TRQPatientEditor& operator=(const TRQPatientEditor&) = delete;

    // The window maker (the Qt layer sets it); without one Execute answers false.
    TRQPatientEditorFormFactory FormFactory;

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName;
    TRQPatientEditorMode EditorMode = rqemInfo;
    bool ReadOnly = false;
    TRQPatientEditorFields RequiredFields = FieldBit(pefLastName) | FieldBit(pefFirstName) | FieldBit(pefPatientID);
    unsigned EditingColor = 0xFFFFFF;   // clWindow
    unsigned ReadOnlyColor = 0xC0C0C0;  // clSilver
    bool AllowThirdPartyIDEditing = false;
    CSafePtr<CPatient> Patient;
    bool PatientSaved = false;

    // IRQPatientEditor.
    void SetEditorMode(TRQPatientEditorMode mode) override { EditorMode = mode; }
    void SetPatient(const CSafePtr<CPatient>& patient) override;
    CSafePtr<CPatient> GetPatient() const override { return Patient; }
    bool Execute() override;
    bool ReleasePatient() override;
    bool GetSaved() const override { return PatientSaved; }
    void SetReadOnly(bool readOnly) override { ReadOnly = readOnly; }
    // IRQPatientEditorOptions.
    void SetAllowThirdPartyIDEditing(bool value) override { AllowThirdPartyIDEditing = value; }

    bool Abort();
    void HandleErrorMessage(TRQError& error);
    bool IsOpen() const { return Form != nullptr; }
    // True for the two modes that create a patient.
    bool IsNewPatient() const { return EditorMode == rqemNew || EditorMode == rqemNewWithData; }

    void DoBusyStart();
    void DoBusyEnd();

private:
    IRQPatientEditorForm* Form = nullptr;
};
