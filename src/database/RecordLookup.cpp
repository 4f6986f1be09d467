/*
 * Walks patients and their studies until a study's GUID text matches, then hands back both
 * records. The hint is a shortcut: when its studies hold no match, the database's patient list is
 * walked.
 */
#include "database/RecordLookup.h"

#include <list>

#include "database/DatabaseInterface.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Guid.h"

namespace {

bool FindInPatient(TRQDatabaseInterface& database, const CSafePtr<CPatient>& owner, const std::string& studyGuid,
                   CSafePtr<CStudy>& study)
{
    std::list<CSafePtr<CStudy>> studies;
    // A patient whose studies cannot be listed counts as having no match, so the walk goes on to
    // the next patient.
    if (!owner.Get() || !database.GetStudies(studies, owner)) {
        return false;
    }
    for (const CSafePtr<CStudy>& candidate : studies) {
        if (candidate.Get() && GuidTextEqual(candidate->GetGuid().GetString(), studyGuid)) {
            study = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

bool FindStudyRecords(TRQDatabaseInterface& database, const std::string& studyGuid, CSafePtr<CPatient>& patient,
                      CSafePtr<CStudy>& study, const CSafePtr<CPatient>& hint)
{
    // The hint must be a different pointer object from patient, or this reset would empty it
    // before it is used.
    patient.Reset();
    study.Reset();
    if (studyGuid.empty()) {
        return false;
    }
    if (hint.Get() && FindInPatient(database, hint, studyGuid, study)) {
        patient = hint;
        return true;
    }
    std::list<CSafePtr<CPatient>> patients;
    if (!database.GetPatientList(patients)) {
        return false;
    }
    for (const CSafePtr<CPatient>& owner : patients) {
        if (owner.Get() != hint.Get() && FindInPatient(database, owner, studyGuid, study)) {
            patient = owner;
            return true;
        }
    }
    return false;
}
