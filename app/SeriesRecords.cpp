/*
 * Looks up a series' patient and study by its study_guid value; both results are emptied first, so
 * a null series returns false and leaves no earlier records behind.
 */
#include "SeriesRecords.h"

#include <string>

#include "database/DatabaseInterface.h"
#include "database/Patient.h"
#include "database/RecordLookup.h"
#include "database/Study.h"
#include "image/ImageSeries.h"

bool FindSeriesRecords(TRQDatabaseInterface& database, const CSafePtr<CImageSeries>& series,
                       CSafePtr<CPatient>& patient, CSafePtr<CStudy>& study)
{
    patient.Reset();
    study.Reset();
    if (!series.Get()) {
        return false;
    }
    return FindStudyRecords(database, series->GetInfoValue("study_guid"), patient, study);
}
