#pragma once
// What the container's study handlers use of the study manager, the study
// editor, the image dialog and the components beyond the container (capture
// facade, worklist, the application's hint pause). A component offers them by
// implementing the interface; the handlers skip one that does not, and a
// null pointer is skipped as well.

#include <functional>
#include <list>
#include <string>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "shell/DocumentFormPort.h"
#include "shell/FormStatePort.h"
#include "shell/RoutinePorts.h"

// The study manager's events (sender = the study manager). Flags passed by
// reference are the handler's answers; the manager presets them. The study
// it marks is set through IRQStudyMarker.
class IRQStudyManagerEvents {
public:
    virtual ~IRQStudyManagerEvents() = default;

    std::function<void(void* sender, std::list<CSafePtr<CStudy>>& studies, bool& ok, CSafePtr<CPatient> patient)>
        OnGetStudies;
    std::function<void(void* sender, bool& allow, bool& readOnly, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnAllowStudyActivation;
    std::function<void(void* sender, bool readOnly, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnStudyActivated;
    std::function<void(void* sender, bool readOnly, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnStudyDeactivated;
    std::function<void(void* sender, IRQOwnedComponent* source, bool& accept, CSafePtr<CStudy> study,
                       CSafePtr<CPatient> patient)>
        OnDragOverStudy;
    std::function<void(void* sender, IRQOwnedComponent* source, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnDragDropToStudy;
    std::function<void(void* sender, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)> OnStudyDoubleClicked;
    std::function<void(void* sender, CSafePtr<CStudy>& newStudy, bool& created, CSafePtr<CPatient> patient)>
        OnGetNewStudy;
    std::function<void(void* sender, bool& edited, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)> OnEditStudy;
    std::function<void(void* sender, bool& allow, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnAllowDeleteStudy;
    std::function<void(void* sender, bool& deleted, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)> OnDeleteStudy;
    std::function<void(void* sender, bool& allow, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)> OnAllowMoveStudy;
    std::function<void(void* sender, CSafePtr<CPatient>& target, bool& selected, CSafePtr<CStudy> study,
                       CSafePtr<CPatient> patient)>
        OnGetMoveToPatient;
    std::function<void(void* sender, bool& moved, CSafePtr<CStudy> study, CSafePtr<CPatient> current,
                       CSafePtr<CPatient> target)>
        OnMoveStudy;
    // The patient may be empty.
    std::function<void(void* sender, bool& updated, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnUpdateStudyStatus;
    std::function<void(void* sender, bool& result, CSafePtr<CStudy> study, CSafePtr<CPatient> patient)>
        OnGetStudyStatusByUnsavedImages;
    std::function<void(void* sender, bool& allow, CSafePtr<CPatient> patient)> OnAllowCleanUp;
    std::function<void(void* sender, const std::string& oldStatus, const std::string& newStatus,
                       CSafePtr<CStudy> study)>
        OnStudyStatusChanged;
    std::function<void(void* sender)> OnUsableButtonsChanged;
};

// Where the study manager's window stays while it is fixed: its left edge and
// its bottom edge in screen coordinates.
class IRQStudyManagerPlace {
public:
    virtual ~IRQStudyManagerPlace() = default;
    virtual void SetFixedPlace(int left, int bottom) = 0;
};

// The document area's client points on the screen (where the window system
// can tell them).
class IRQAreaScreenPoint {
public:
    virtual ~IRQAreaScreenPoint() = default;
    // False when the point cannot be converted.
    virtual bool ClientToScreen(int x, int y, int& screenX, int& screenY) const = 0;
};

// The study editor's event (its dialog operations are IRQStudyEditor's):
// whether a study instance UID may be saved with the study.
class IRQStudyEditorEvents {
public:
    virtual ~IRQStudyEditorEvents() = default;
    std::function<void(void* sender, const std::string& studyGuid, bool& allowed, const std::string& uid,
                       CSafePtr<CPatient> patient)>
        OnAllowStudyUID;
};

// The image dialog opened on one study of a patient.
class IRQStudyImageDialog {
public:
    virtual ~IRQStudyImageDialog() = default;
    virtual void SetPatientAndStudy(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study) = 0;
    virtual void SetSelectTooth(int toothNumber, int toothQuadrant) = 0;
    // Shows the dialog modally.
    virtual bool ExecuteDialog() = 0;
    // Releases patient and study.
    virtual void Clear() = 0;
};

// The capture facade's study.
class IRQStudyCapture {
public:
    virtual ~IRQStudyCapture() = default;
    virtual void SetStudyGuid(const std::string& guid) = 0;
    virtual void SetStudyDescription(const std::string& description) = 0;
};

// The worklist front end's study status.
class IRQStudyWorklist {
public:
    virtual ~IRQStudyWorklist() = default;
    virtual void UpdateStudyStatus(const CSafePtr<CStudy>& study) = 0;
};

// The study handlers' reach beyond the container; each part may stay unset.
struct TRQStudyPeriphery {
    IRQStudyCapture* Capture = nullptr;
    IRQStudyWorklist* Worklist = nullptr;
    // The status bar's study button.
    std::function<void(bool down)> SetStudyButtonDown;
    // The application's hint hide pause in milliseconds.
    std::function<int()> GetHintHidePause;
    std::function<void(int pause)> SetHintHidePause;
};
