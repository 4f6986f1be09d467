#pragma once
// What the container's patient, study and image-dialog handlers use of the
// components that this build may not have: the patient editor, the study
// manager's study data, the status view's tooth chart, the save dialog's
// caption name and the status bar's study panels (the patient editor and
// the study data are the shell's, shell/PatientPorts.h). A component offers them by
// implementing the interface; the handlers skip a component that does not.

#include <functional>
#include <string>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/Person.h"
#include "database/Study.h"
#include "shell/PatientPorts.h"

// The status view's tooth chart.
class IRQToothChart {
public:
    virtual ~IRQToothChart() = default;
    virtual void SetChecked(int toothNumber, bool checked) = 0;
    // Deciduous (child) or permanent teeth.
    virtual void SetMapType(bool child) = 0;
};

// The save dialog's caption names the active patient.
class IRQSaveDialogPatient {
public:
    virtual ~IRQSaveDialogPatient() = default;
    virtual void SetPatientName(const std::string& name) = 0;
};

// The study panels of the status bar.
class IRQStudyStatusBar {
public:
    virtual ~IRQStudyStatusBar() = default;
    virtual void SetStudyPanels(const std::string& dateTime, const std::string& modality, const std::string& status,
                                const std::string& uid) = 0;
};

// The patient editor's events (sender = the editor). Flags passed by
// reference are the handler's answers; the editor presets them. newPatient is
// true while a new patient is being created.
class IRQPatientEditorEvents {
public:
    virtual ~IRQPatientEditorEvents() = default;
    std::function<void(void* sender, CSafePtr<CPatient> patient, bool newPatient, bool& allowEdit)> OnStartPatientEdit;
    std::function<void(void* sender, CSafePtr<CPatient>& patient, bool newPatient, bool& saved)> OnSaveEditedPatient;
    std::function<void(void* sender, CSafePtr<CPatient> patient, bool newPatient)> OnCancelPatientEdit;
    std::function<void(void* sender, TPhysicianList& physicians, bool& success)> OnGetPhysicianList;
    std::function<void(void* sender, TPhysicianPtr& physician, bool& saved)> OnSaveNewPhysician;
    std::function<void(void* sender, CSafePtr<CPatient> patient, bool& success)> OnValidatePatientData;
    std::function<void(void* sender, std::string& patientId, bool& allowSave)> OnGetMissingPatientID;
    std::function<void(void* sender, const std::string& socialSecurity, bool& exists)> OnVerifySocialSecurity;
};
