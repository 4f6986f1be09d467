// The views' upkeep after the delete action removed a series from the
// database, or the move action gave it to another patient.

#include "container/RQComponentContainer.h"

#include "image/ImageSeries.h"

// Brings thumbnails, the has-images state, the status view and the study data up to date after a
// series was deleted or moved. Both handlers ignore an empty series and work with the patient
// list's active patient, or an empty one without a list. Only deletion calls DeleteOrphanedFMS.
void TRQComponentContainer::SeriesDeletedUpkeep(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return;
    }
    const std::string guid = series->GetGuid().GetString();
    CSafePtr<CPatient> patient = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
    ClearSeriesFromFMSThumbnails(guid, patient);
    DeleteOrphanedFMS(guid, patient);
    UpdatePatientHasImages();
    UpdateStatusView();
    if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
        studies->UpdateStudyStatus(series->GetInfoValue("study_guid"));
    }
}

void TRQComponentContainer::SeriesMovedUpkeep(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& target)
{
    if (!series.Get()) {
        return;
    }
    CSafePtr<CPatient> patient = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
    ClearSeriesFromFMSThumbnails(series->GetGuid().GetString(), patient);
    UpdatePatientHasImages();
    UpdateStatusView();
    // The date update goes to the study that received the series, not to the one it left.
    UpdateStudyDateFromSeries(series, target);
}
