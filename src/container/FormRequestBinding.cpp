// The form manager's reach for the document forms' series, study and
// tomography requests: the database, the active patient, the study manager's
// studies and the container's upkeep.

#include "container/HandlerSupport.h"
#include "image/ImageSeries.h"

void TRQComponentContainer::BindFormRequests()
{
    if (!FormManager) {
        return;
    }
    TRQFormRequestServices& requests = FormManager->Requests;
    requests.GetDatabase = [this]() -> TRQDatabaseInterface* { return Database.get(); };
    requests.GetActivePatient = [this] { return PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>(); };
    requests.GetManagedStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) {
        auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get());
        return studies && studies->GetStudy(guid, study) && study.Get();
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
