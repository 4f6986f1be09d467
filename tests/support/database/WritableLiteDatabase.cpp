/*
 * Keeps the records a test writes in vectors and merges them into what the scanned folder database
 * reads. The insert and update methods log their own names in Writes, so a test can check which
 * ran and in what order. Lookups of one record search memory, and those for a series or a
 * tomography study then fall back to the base class; the lists of patients, studies and series are
 * filled by the base class first and then extended. Records belong to each other through
 * lower-case GUID strings, so an owner needs its GUID before its children are inserted.
 */
#include "support/database/WritableLiteDatabase.h"

#include <algorithm>

namespace dbsample {

namespace {

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A null record gives an empty string, so callers can compare GUIDs without testing the pointer
// first. Lower-casing makes "AB12" and "ab12" the same key.
template <class T>
std::string GuidOf(const CSafePtr<T>& record)
{
    return record.Get() ? Lower(record->GetGuid().GetString()) : std::string();
}

}  // namespace

bool CWritableLiteDatabase::InsertPatient(CSafePtr<CPatient>& patient)
{
    if (!patient.Get()) {
        return false;
    }
    Writes.push_back("InsertPatient");
    Patients.push_back(patient);
    return true;
}

// Works as update or insert: a patient with the same GUID is replaced in place and keeps its
// position in Patients, and an unknown one is appended.
bool CWritableLiteDatabase::UpdatePatient(CSafePtr<CPatient> patient)
{
    if (!patient.Get()) {
        return false;
    }
    Writes.push_back("UpdatePatient");
    auto it = std::find_if(Patients.begin(), Patients.end(),
                           [&](const CSafePtr<CPatient>& p) { return GuidOf(p) == GuidOf(patient); });
    if (it == Patients.end()) {
        Patients.push_back(patient);
    } else {
        *it = patient;
    }
    return true;
}

bool CWritableLiteDatabase::GetPatient(std::string guid, CSafePtr<CPatient>& patient)
{
    for (const CSafePtr<CPatient>& p : Patients) {
        if (GuidOf(p) == Lower(guid)) {
            patient = p;
            return true;
        }
    }
    patient.Reset();
    return false;
}

bool CWritableLiteDatabase::GetPatientByID(std::string id, CSafePtr<CPatient>& patient)
{
    for (const CSafePtr<CPatient>& p : Patients) {
        // An empty number never matches, otherwise a search without one would return the first
        // patient that has none.
        if (!id.empty() && p->GetPatientId() == id) {
            patient = p;
            return true;
        }
    }
    patient.Reset();
    return false;
}

bool CWritableLiteDatabase::GetPatientBySocSec(std::string number, CSafePtr<CPatient>& patient)
{
    for (const CSafePtr<CPatient>& p : Patients) {
        if (!number.empty() && p->GetValue("social_security") == number) {
            patient = p;
            return true;
        }
    }
    return false;
}

bool CWritableLiteDatabase::GetPatientList(std::list<CSafePtr<CPatient>>& patients)
{
    TRQLiteDatabase::GetPatientList(patients);
    patients.insert(patients.end(), Patients.begin(), Patients.end());
    return true;
}

bool CWritableLiteDatabase::InsertStudy(CSafePtr<CStudy>& study, CSafePtr<CPatient> patient)
{
    if (!study.Get() || !patient.Get()) {
        return false;
    }
    Writes.push_back("InsertStudy");
    // The owner is stored as a GUID string beside the study, which is what GetStudies and
    // GetStudyByUID compare with.
    Studies.push_back({study, GuidOf(patient)});
    return true;
}

bool CWritableLiteDatabase::UpdateStudy(CSafePtr<CStudy> study)
{
    Writes.push_back("UpdateStudy");
    return study.Get() != nullptr;
}

bool CWritableLiteDatabase::GetStudy(std::string guid, CSafePtr<CStudy>& study)
{
    for (const auto& [s, owner] : Studies) {
        if (GuidOf(s) == Lower(guid)) {
            study = s;
            return true;
        }
    }
    study.Reset();
    return false;
}

bool CWritableLiteDatabase::GetStudyByUID(std::string uid, CSafePtr<CStudy>& study, CSafePtr<CPatient> patient)
{
    for (const auto& [s, owner] : Studies) {
        // The patient narrows the search only when one is given; with a null patient the first
        // study with this UID is taken, whoever owns it.
        if (!uid.empty() && s->GetValue("DICOM_instance_uid") == uid && (!patient.Get() || owner == GuidOf(patient))) {
            study = s;
            return true;
        }
    }
    return false;
}

bool CWritableLiteDatabase::GetStudies(std::list<CSafePtr<CStudy>>& studies, CSafePtr<CPatient> patient)
{
    TRQLiteDatabase::GetStudies(studies, patient);
    for (const auto& [s, owner] : Studies) {
        if (owner == GuidOf(patient)) {
            studies.push_back(s);
        }
    }
    return true;
}

// Tries three sources in order: the marked study, the first study of the list, then a newly made
// one. Because the list starts with the scanned studies, one of those is preferred to a study
// written in memory.
bool CWritableLiteDatabase::GetPatientDefaultStudy(CSafePtr<CStudy>& study, CSafePtr<CPatient> patient)
{
    auto marked = DefaultStudyOf.find(GuidOf(patient));
    if (marked != DefaultStudyOf.end()) {
        // GetStudy searches only Studies, so a mark that names a study outside that vector gives
        // false and resets the result.
        return GetStudy(marked->second, study);
    }
    std::list<CSafePtr<CStudy>> studies;
    GetStudies(studies, patient);
    if (!studies.empty()) {
        study = studies.front();
        return true;
    }
    // A patient without studies gets its default study, as the database of
    // the workstation makes it.
    if (!patient.Get()) {
        return false;
    }
    study = CSafePtr<CStudy>(new CStudy(patient->GetGuid()));
    study->SetValue("creator", "default");
    // The study goes straight into the vector instead of through InsertStudy, so Writes shows no
    // entry for it.
    Studies.push_back({study, GuidOf(patient)});
    // With the mark set, the next call returns this same study through the first branch and makes
    // no second one.
    DefaultStudyOf[GuidOf(patient)] = GuidOf(study);
    return true;
}

bool CWritableLiteDatabase::InsertSeries(CSafePtr<CImageSeries>& series, CSafePtr<CStudy> study)
{
    if (!series.Get() || !study.Get()) {
        return false;
    }
    Writes.push_back("InsertSeries");
    // Series has no owner column, so the link to the study is written into the series itself,
    // where GetSeries reads it back.
    series->SetInfoValue("study_guid", study->GetGuid().GetString());
    Series.push_back(series);
    return true;
}

bool CWritableLiteDatabase::GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series)
{
    for (const CSafePtr<CImageSeries>& s : Series) {
        if (GuidOf(s) == Lower(guid)) {
            series = s;
            return true;
        }
    }
    return TRQLiteDatabase::GetSeriesByGuid(guid, series);
}

bool CWritableLiteDatabase::GetSeries(std::list<CSafePtr<CImageSeries>>& series, CSafePtr<CStudy> study, bool a,
                                      bool b)
{
    TRQLiteDatabase::GetSeries(series, study, a, b);
    for (const CSafePtr<CImageSeries>& s : Series) {
        if (Lower(s->GetInfoValue("study_guid")) == GuidOf(study)) {
            series.push_back(s);
        }
    }
    return true;
}

bool CWritableLiteDatabase::InsertFMS(CSafePtr<CFMSeries>& fms, CSafePtr<CStudy> study)
{
    if (!fms.Get() || !study.Get()) {
        return false;
    }
    Writes.push_back("InsertFMS");
    FullMouthSeries.push_back({fms, GuidOf(study)});
    return true;
}

bool CWritableLiteDatabase::UpdateFMS(CSafePtr<CFMSeries> fms)
{
    Writes.push_back("UpdateFMS");
    return fms.Get() != nullptr;
}

bool CWritableLiteDatabase::GetFMS(std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CStudy> study)
{
    // The list is cleared and the base class is not asked, so the result holds only full-mouth
    // series inserted in memory.
    list.clear();
    for (const auto& [fms, owner] : FullMouthSeries) {
        if (owner == GuidOf(study)) {
            list.push_back(fms);
        }
    }
    return true;
}

bool CWritableLiteDatabase::InsertVTStudy(CSafePtr<CVTStudy>& study)
{
    if (!study.Get()) {
        return false;
    }
    Writes.push_back("InsertVTStudy");
    VTStudies.push_back(study);
    return true;
}

bool CWritableLiteDatabase::GetVTStudy(std::string guid, CSafePtr<CVTStudy>& study)
{
    for (const CSafePtr<CVTStudy>& s : VTStudies) {
        if (Lower(s->GetGuid().GetString()) == Lower(guid)) {
            study = s;
            return true;
        }
    }
    return TRQLiteDatabase::GetVTStudy(guid, study);
}

}  // namespace dbsample
