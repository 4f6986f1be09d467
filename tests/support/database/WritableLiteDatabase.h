#pragma once
// The folder database with the writing operations of the full workstation
// kept in memory: inserted and updated patients, studies, series, full-mouth
// series and tomography studies are answered by the reading operations
// beside (and before) what the scan found. For tests of the routines that
// write to the database.

#include <map>
#include <string>
#include <vector>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "database/VTStudy.h"
#include "image/ImageSeries.h"

namespace dbsample {

class CWritableLiteDatabase : public TRQLiteDatabase {
public:
    bool InsertPatient(CSafePtr<CPatient>& patient) override;
    bool UpdatePatient(CSafePtr<CPatient> patient) override;
    bool LockPatient(CSafePtr<CPatient>) override { return !PatientLocked; }
    bool UnlockPatient(CSafePtr<CPatient>) override { return true; }
    bool GetPatient(std::string guid, CSafePtr<CPatient>& patient) override;
    bool GetPatientByID(std::string id, CSafePtr<CPatient>& patient) override;
    bool GetPatientBySocSec(std::string number, CSafePtr<CPatient>& patient) override;
    bool GetPatientList(std::list<CSafePtr<CPatient>>& patients) override;

    bool InsertStudy(CSafePtr<CStudy>& study, CSafePtr<CPatient> patient) override;
    bool UpdateStudy(CSafePtr<CStudy> study) override;
    bool GetStudy(std::string guid, CSafePtr<CStudy>& study) override;
    bool GetStudyByUID(std::string uid, CSafePtr<CStudy>& study, CSafePtr<CPatient> patient) override;
    bool GetStudies(std::list<CSafePtr<CStudy>>& studies, CSafePtr<CPatient> patient) override;
    // The study marked as the patient's default, else its first study.
    bool GetPatientDefaultStudy(CSafePtr<CStudy>& study, CSafePtr<CPatient> patient) override;

    bool InsertSeries(CSafePtr<CImageSeries>& series, CSafePtr<CStudy> study) override;
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override;
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& series, CSafePtr<CStudy> study, bool a, bool b) override;

    bool InsertFMS(CSafePtr<CFMSeries>& fms, CSafePtr<CStudy> study) override;
    bool UpdateFMS(CSafePtr<CFMSeries> fms) override;
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CStudy> study) override;

    bool InsertVTStudy(CSafePtr<CVTStudy>& study) override;
    bool GetVTStudy(std::string guid, CSafePtr<CVTStudy>& study) override;

    // What was written, in order.
    std::vector<CSafePtr<CPatient>> Patients;
    std::vector<std::pair<CSafePtr<CStudy>, std::string>> Studies;  // with the patient's GUID
    std::vector<CSafePtr<CImageSeries>> Series;
    std::vector<std::pair<CSafePtr<CFMSeries>, std::string>> FullMouthSeries;  // with the study's GUID
    std::vector<CSafePtr<CVTStudy>> VTStudies;
    std::map<std::string, std::string> DefaultStudyOf;  // patient GUID -> study GUID
    std::vector<std::string> Writes;
    bool PatientLocked = false;
};

}  // namespace dbsample
