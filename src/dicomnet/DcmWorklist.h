#pragma once
// The modality worklist front end: the user picks worklist items in the
// worklist dialog; each becomes a patient and a study record (found or
// created through the owner's events, merged into existing records) with the
// item attached to the study as a worklist_item. The worklist itself is
// behind IDcmWorklistControl (MWL C-FIND over DCMTK in DcmWorklistControl.h,
// a recording fake in the tests).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "coretal/SafePtr.h"
#include "settings/RQError.h"

class CPatient;
class CStudy;

class IDcmWorklistControl {
public:
    virtual ~IDcmWorklistControl() = default;
    virtual int GetCount() = 0;
    virtual void SelectWorklistItem(int index) = 0;
    virtual std::string GetStudyInstanceUID() = 0;
    virtual void RequeryWorklist() = 0;
    // The user chose to take over the selection.
    virtual bool IsUseWorklistData() = 0;
    // The selected item's data set as a DICOM stream (no file meta
    // information); false when there is none.
    virtual bool GetDicomStream(std::vector<std::uint8_t>& stream) = 0;
    // Non-zero while another selected item follows (and selects it).
    virtual int NextSelectedItem() = 0;
    virtual void SetStatus(int code) = 0;
};

// The worklist status code of a study status text; -1 when none is sent.
int WorklistStatusOfStudyStatus(const std::string& status);

class TDcmWorklist {
public:
    explicit TDcmWorklist(std::unique_ptr<IDcmWorklistControl> control);
    ~TDcmWorklist();

    bool RequeryOnShow = false;
    bool DescriptionFromStepDescription = false;
    bool DescriptionFromRequestedProcedure = false;
    // 1: scheduled procedure step start; 2: now; other: none.
    std::uint8_t StudyDateSource = 1;

    std::function<void(TDcmWorklist*, bool& update)> OnAskUpdate;
    std::function<void(TDcmWorklist*, CSafePtr<CPatient>& patient, const CSafePtr<CPatient>& worklistPatient,
                       bool& found)>
        OnFindPatient;
    std::function<void(TDcmWorklist*, const CSafePtr<CPatient>& patient, bool& accept)> OnNewPatient;
    std::function<void(TDcmWorklist*, const CSafePtr<CPatient>& patient, bool& flag)> OnPatientUpdated;
    std::function<void(TDcmWorklist*, bool& accept, const CSafePtr<CPatient>& patient)> OnConfirmPatient;
    std::function<void(TDcmWorklist*, CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient,
                       const CSafePtr<CStudy>& worklistStudy, bool& found)>
        OnFindStudy;
    std::function<void(TDcmWorklist*, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient, bool& accept)>
        OnNewStudy;
    std::function<void(TDcmWorklist*, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient, bool& flag)>
        OnStudyUpdated;
    std::function<void(TDcmWorklist*, bool& accept, const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)>
        OnConfirmStudy;
    std::function<void(TDcmWorklist*)> OnBusyStart, OnBusyEnd;
    std::function<void(TDcmWorklist*, TRQError& error)> OnError;
    // Shows the worklist dialog modally (the widget layer sets it); the
    // dialog's show ends the busy state.
    std::function<void(TDcmWorklist*)> ShowDialog;

    bool Execute();
    bool SetStudyStatus(const CSafePtr<CStudy>& study);
    bool SetWorklistStatus(int code, const CSafePtr<CStudy>& study);
    void SetBusy(bool busy);
    IDcmWorklistControl* GetControl() const { return Control.get(); }

    // ---- The dialog's operations ----
    bool HasControl() const { return Control != nullptr; }
    bool Requery();
    bool GetItemXml(std::vector<std::string>& items);
    bool SelectByStudyInstanceUid(const std::string& uid);
    bool SetStatus(const std::string& uid, int code);

    // ---- Steps (public for the tests) ----
    CSafePtr<CPatient> PatientFromItem(const std::string& itemXml);
    CSafePtr<CStudy> StudyFromItem(const std::string& itemXml);
    std::string CompleteStudyNode(const std::string& studyXml) const;

private:
    bool ResolvePatient(CSafePtr<CPatient>& patient, bool silent);
    bool ResolveStudy(CSafePtr<CStudy>& study, bool silent, const CSafePtr<CPatient>& patient);
    bool AskUpdate();
    bool RunItem(const std::string& itemXml, bool silent);

    std::unique_ptr<IDcmWorklistControl> Control;
    bool Busy = false;
    bool FormVisible = false;
    // The patients and studies this run made, by identity.
    std::unordered_set<std::string> CreatedPatients;
    std::unordered_set<std::string> CreatedStudies;
    bool UpdateAsked = false;
    bool UpdateAnswer = false;
};

// A data set as a DICOM stream (dataset only, Explicit VR Little Endian) and back.
bool DcmStreamFromXml(const std::string& xml, std::vector<std::uint8_t>& stream);
bool DcmStreamToXml(const std::vector<std::uint8_t>& stream, std::string& xml);
