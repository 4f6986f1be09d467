#include "SeriesRecords.h"

#include <list>
#include <string>

#include "database/DatabaseInterface.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"

bool FindSeriesRecords(TRQDatabaseInterface& database, const CSafePtr<CImageSeries>& series,
                       CSafePtr<CPatient>& patient, CSafePtr<CStudy>& study)
{
    patient.Reset();
    study.Reset();
    if (!series.Get()) {
        return false;
    }
    const std::string studyGuid = series->GetInfoValue("study_guid");
    if (studyGuid.empty()) {
        return false;
    }
    std::list<CSafePtr<CPatient>> patients;
    if (!database.GetPatientList(patients)) {
        return false;
    }
    for (const CSafePtr<CPatient>& owner : patients) {
        std::list<CSafePtr<CStudy>> studies;
        if (!owner.Get() || !database.GetStudies(studies, owner)) {
            continue;
        }
        for (const CSafePtr<CStudy>& candidate : studies) {
            if (candidate.Get() && GuidTextEqual(candidate->GetGuid().GetString(), studyGuid)) {
                patient = owner;
                study = candidate;
                return true;
            }
        }
    }
    return false;
}
