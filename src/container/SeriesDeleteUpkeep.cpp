// The views' upkeep after the delete action removed a series from the
// database.

#include "container/RQComponentContainer.h"

#include "image/ImageSeries.h"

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
