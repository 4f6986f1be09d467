// The container's upkeep of what shows the active patient and study: the
// patient-has-images flag, the status view's tooth chart, a study's date from
// its first image, the status bar's study panels and the patient's tooth-map
// type.

#include "container/HandlerSupport.h"
#include "container/PatientHandlerPorts.h"
#include "database/PatientFunctions.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/ValueConversions.h"

#include <algorithm>

using namespace containerhandlers;

namespace {

// The range is inclusive, so UpdateStatusView makes 76 SetChecked calls, from 11 to 86, with or
// without a patient.
constexpr int kFirstTooth = 11;
constexpr int kLastTooth = 86;

}  // namespace

// Without an active patient the flag is set to false instead of keeping the previous patient's
// value. A missing component also returns false but leaves the flag as it was.
bool TRQComponentContainer::UpdatePatientHasImages()
{
    if (!State || !Database || !PatientList) {
        return false;
    }
    CSafePtr<CPatient> patient = PatientList->GetActivePatient();
    State->SetPatientHasImages(patient.Get() && Database->PatientHasImages(patient));
    return State->PatientHasImages;
}

// Returns true once the chart is refreshed, even with no active patient. False means a component
// is missing or the status view does not implement IRQToothChart.
bool TRQComponentContainer::UpdateStatusView()
{
    auto* chart = dynamic_cast<IRQToothChart*>(Components.StatusView);
    if (!PatientList || !Database || !chart) {
        return false;
    }
    CSafePtr<CPatient> patient = PatientList->GetActivePatient();
    if (patient.Get()) {
        std::vector<unsigned> teeth;
        Database->GetPatientTeethNumbers(teeth, patient);
        // Each number is set explicitly, so the previous patient's marks vanish: with teeth 11 and
        // 24, number 12 is unchecked.
        for (int number = kFirstTooth; number <= kLastTooth; ++number) {
            chart->SetChecked(number,
                              std::find(teeth.begin(), teeth.end(), static_cast<unsigned>(number)) != teeth.end());
        }
        chart->SetMapType(IsDeciduousToothMap(patient));
    } else {
        for (int number = kFirstTooth; number <= kLastTooth; ++number) {
            chart->SetChecked(number, false);
        }
    }
    return true;
}

void TRQComponentContainer::UpdateStudyDateFromSeries(const CSafePtr<CImageSeries>& series,
                                                      const CSafePtr<CStudy>& study)
{
    if (!series.Get() || series->GetImageCount() == 0) {
        return;
    }
    CSafePtr<CXmlTreeNode> info = series->GetImageInfo(0);
    if (info.Get()) {
        UpdateStudyDateFromImage(info, study);
    }
}

// Prefers the study manager's object and turns to the database only when the manager does not hold
// the study. In both places a date already present wins, and the time is written only together
// with the date.
void TRQComponentContainer::UpdateStudyDateFromImage(const CSafePtr<CXmlTreeNode>& imageXml,
                                                     const CSafePtr<CStudy>& study)
{
    auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get());
    if (!studies || !Database || !study.Get()) {
        return;
    }
    std::string date, time, kind;
    GetImageDateTime(imageXml, date, time, kind);
    if (date.empty()) {
        return;
    }
    std::string guid = study->GetGuid().GetString();
    CSafePtr<CStudy> held;
    if (studies->GetStudy(guid, held) && held.Get()) {
        // A study keeps the date of its first image.
        if (!held->GetValue("date").empty()) {
            return;
        }
        bool isActive = SamePatientGuidText(studies->GetActiveStudyGuid(), guid);
        // Only an active, writable study is changed without taking a lock here. The answer is kept
        // so that the unlock below releases only a lock this method took.
        bool needLock = !isActive || studies->GetActiveStudyReadOnly();
        if (needLock && !Database->LockStudy(held)) {
            return;
        }
        held->SetValue("date", date);
        held->SetValue("time", time);
        Database->UpdateStudy(held);
        if (needLock) {
            Database->UnlockStudy(held);
        }
        // The panels show the active study, so changing another one must not overwrite them.
        if (isActive) {
            UpdateStudyStatusBar(held);
        }
        studies->UpdateStudy(held, false);
        return;
    }
    CSafePtr<CStudy> stored;
    // LockStudy stands last, so a lock is requested only when there is a date to fill in, and the
    // body can unlock without a further check.
    if (Database->GetStudy(guid, stored) && stored.Get() && stored->GetValue("date").empty() &&
        Database->LockStudy(stored)) {
        stored->SetValue("date", date);
        stored->SetValue("time", time);
        Database->UpdateStudy(stored);
        Database->UnlockStudy(stored);
    }
}

void TRQComponentContainer::UpdateStudyStatusBar(const CSafePtr<CStudy>& study)
{
    if (!StudyStatusBar) {
        return;
    }
    if (!study.Get()) {
        StudyStatusBar->SetStudyPanels("", "", "", "");
        return;
    }
    // Trimming drops the two separating spaces when either text is empty, so a study without a
    // time ends right after its date.
    std::string dateTime = TrimText(IsoDateTextToDisplayText(study->GetValue("date")) + "  " +
                                    IsoTimeTextToDisplayText(study->GetValue("time")));
    // A study created by "default" shows the translated "All" and no status, whatever it stores in
    // those two values.
    bool isDefault = study->GetValue("creator") == "default";
    std::string modality = isDefault ? Translate("All") : study->GetValue("modality");
    std::string status = isDefault ? std::string() : Translate(study->GetValue("status"));
    StudyStatusBar->SetStudyPanels(dateTime, modality, status, study->GetValue("DICOM_instance_uid"));
}

// A missing active patient or a refused lock returns false before the patient object is touched.
bool TRQComponentContainer::SetActivePatientToothMapType(bool child)
{
    if (!PatientList || !Database) {
        return false;
    }
    CSafePtr<CPatient> patient = PatientList->GetActivePatient();
    if (!patient.Get() || !Database->LockPatient(patient)) {
        return false;
    }
    patient->SetValue("toothmap_type", child ? "deciduous" : "permanent");
    bool updated = Database->UpdatePatient(patient);
    // The lock taken for the change is given back whether the update worked or not.
    Database->UnlockPatient(patient);
    return updated;
}
