#pragma once
// The patient editor and the study manager's study data, as the action
// routines and the container's handlers use them. A component offers them by
// implementing the interface; a caller skips a component that does not.

#include <string>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/Study.h"

enum TRQPatientEditorMode { rqemNew = 0, rqemNewWithData = 1, rqemEdit = 2, rqemInfo = 3, rqemSelect = 4 };

// The patient editor dialog.
class IRQPatientEditor {
public:
    virtual ~IRQPatientEditor() = default;
    virtual void SetEditorMode(TRQPatientEditorMode mode) = 0;
    // Also clears the saved flag.
    virtual void SetPatient(const CSafePtr<CPatient>& patient) = 0;
    virtual CSafePtr<CPatient> GetPatient() const = 0;
    // Shows the editor modally; true when it closed with OK.
    virtual bool Execute() = 0;
    virtual bool ReleasePatient() = 0;
    // Whether the editor saved the patient since SetPatient.
    virtual bool GetSaved() const = 0;
    // A read-only editor never enters the edit state and offers no Edit.
    virtual void SetReadOnly(bool readOnly) = 0;
};

// The study manager's studies of the active patient.
class IRQStudyManagerStudies {
public:
    virtual ~IRQStudyManagerStudies() = default;
    virtual void SetPatient(const CSafePtr<CPatient>& patient) = 0;
    virtual void ReleasePatient() = 0;
    virtual void UpdateAllStudyStatuses() = 0;
    virtual void UpdateStudyStatus(const std::string& studyGuid) = 0;
    // The manager's copy of a study; false when it does not hold it.
    virtual bool GetStudy(const std::string& studyGuid, CSafePtr<CStudy>& study) = 0;
    virtual bool GetDefaultStudy(CSafePtr<CStudy>& study) = 0;
    virtual std::string GetActiveStudyGuid() const = 0;
    // The active study could not be locked when it was activated.
    virtual bool GetActiveStudyReadOnly() const = 0;
    virtual void UpdateStudy(const CSafePtr<CStudy>& study, bool asNew) = 0;
};
