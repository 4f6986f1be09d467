#pragma once
// What the form manager's answers to the forms' series, study and tomography
// requests reach beyond the forms: the database, the active patient and
// study, the container's upkeep, the tomography study manager and the
// panorama selector. The container fills them; what is missing stays unset
// or null and each answer then gives its empty result.

#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "settings/DateTimeConv.h"

class CImageSeries;
class CPatient;
class CStudy;
class TRQDatabaseInterface;

// The panorama associations of the tomography studies.
class IRQVTStudyAssociations {
public:
    virtual ~IRQVTStudyAssociations() = default;
    // The study's panorama GUID (empty when it has none) and reference
    // series GUID; false when the study is unknown.
    virtual bool GetPanoramaAssociation(const std::string& vtStudyGuid, std::string& panoramaGuid,
                                        std::string& referenceSeriesGuid) = 0;
    // False when refused (as while reconstruction tasks of the study wait).
    virtual bool AssociatePanorama(const std::string& vtStudyGuid, const std::string& panoramaGuid) = 0;
    virtual bool RemovePanoramaAssociation(const std::string& vtStudyGuid) = 0;
    // The study's three GUID lists, reference series and panorama.
    virtual bool GetStudyInfo(const std::string& vtStudyGuid, std::vector<std::string>& first,
                              std::vector<std::string>& second, std::vector<std::string>& third,
                              std::string& referenceSeriesGuid, std::string& panoramaGuid) = 0;
};

// The modal list of the active patient's panoramic images to choose from.
class IRQPanoramaSelector {
public:
    virtual ~IRQPanoramaSelector() = default;
    // True when the user confirmed a choice.
    virtual bool Execute() = 0;
    std::string Caption;
    // Preset before and read after Execute.
    std::string SelectedGuid;
    bool DateFilter = false;
    TDateTime DateFrom = 0.0;
    TDateTime DateTo = 0.0;
};

struct TRQFormRequestServices {
    // The database once the program has one (null before).
    std::function<TRQDatabaseInterface*()> GetDatabase;
    std::function<CSafePtr<CPatient>()> GetActivePatient;
    // The study manager's copy of a study, and its default study.
    std::function<bool(const std::string& studyGuid, CSafePtr<CStudy>& study)> GetManagedStudy;
    std::function<bool(CSafePtr<CStudy>& study)> GetDefaultStudy;
    std::function<void(const std::string& studyGuid)> UpdateStudyStatus;
    std::function<void()> UpdatePatientHasImages;
    std::function<void(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)> UpdateStudyDate;
    // Gives a series' lock back; the database's answer.
    std::function<bool(const CSafePtr<CImageSeries>& series)> UnlockSeries;
    IRQVTStudyAssociations* VTStudies = nullptr;
    IRQPanoramaSelector* PanoramaSelector = nullptr;
};
