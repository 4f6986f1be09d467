// The form manager's reach for the document forms' series, study and
// tomography requests: the database, the active patient, the study manager's
// studies and the container's upkeep.

#include "container/HandlerSupport.h"
#include "database/RecordLookup.h"
#include "image/ImageSeries.h"

void TRQComponentContainer::BindFormRequests()
{
    if (!FormManager) {
        return;
    }
    TRQFormRequestServices& requests = FormManager->Requests;
    requests.GetDatabase = [this]() -> TRQDatabaseInterface* { return Database.get(); };
    requests.GetActivePatient = [this] { return PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>(); };
    // The study manager's studies first (DICOM mode keeps them there); else
    // the study among the database's records, the active patient's first.
    requests.GetManagedStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) {
        auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get());
        if (studies && studies->GetStudy(guid, study) && study.Get()) {
            return true;
        }
        CSafePtr<CPatient> owner;
        CSafePtr<CPatient> active = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
        return Database && FindStudyRecords(*Database, guid, owner, study, active) && study.Get();
    };
    requests.GetDefaultStudy = [this](CSafePtr<CStudy>& study) {
        auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get());
        return studies && studies->GetDefaultStudy(study) && study.Get();
    };
    requests.UpdateStudyStatus = [this](const std::string& guid) {
        if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
            studies->UpdateStudyStatus(guid);
        }
    };
    requests.UpdatePatientHasImages = [this] { UpdatePatientHasImages(); };
    requests.UpdateStudyDate = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study) {
        UpdateStudyDateFromSeries(series, study);
    };
    requests.UnlockSeries = [this](const CSafePtr<CImageSeries>& series) {
        return Database && Database->UnlockSeries(series);
    };
}
