#pragma once
// The file manager as the component container sees it: the operations the
// container calls (settings, the options' quick-export values and export
// information flags, the patient-close clean-up, the language change) and
// the events it answers (patients, studies, series, full-mouth series and
// tomography studies go to the database; progress and busy state to the
// container; imported series to the shell). The full workstation creates the
// component through the container's creator table; the viewer does not.

#include <functional>
#include <string>
#include <vector>

#include "container/OptionsEvents.h"
#include "coretal/SafePtr.h"
#include "settings/RQError.h"

class CFMSeries;
class CImage;
class CImageSeries;
class CPatient;
class CStudy;
class CVTStudy;
class IRQFileManager;
class IRQFileManagerActions;
class IRQFileManagerComponent;

// Which information the text under exported pictures holds; the first flag
// switches the whole text.
struct TRQExportInfoOptions {
    bool export_patient_data_enabled = false;
    bool export_patient_name_enabled = true;
    bool export_patient_id_enabled = true;
    bool export_image_datetime_enabled = true;
    bool export_exposure_data_enabled = true;
    bool export_tooth_numbering_enabled = true;
    bool operator==(const TRQExportInfoOptions&) const = default;
};

// The options' quick-export values.
struct TRQFileManagerQuickExport {
    std::string Folder;
    bool CreatePatientFolder = false;
    unsigned char Type = 0;
    unsigned char NormalFormat = 0;
    unsigned char DicomFormat = 0;
    unsigned char AutoDelete = 0;
};

// The file manager's events; an answer passed by reference starts false
// (the add events' answers start true), so an unset event refuses.
struct TRQFileManagerEvents {
    using TPatientPtr = CSafePtr<CPatient>;
    using TStudyPtr = CSafePtr<CStudy>;
    using TSeriesPtr = CSafePtr<CImageSeries>;
    using TImagePtr = CSafePtr<CImage>;
    using TSender = IRQFileManagerComponent*;

    std::function<void(TSender, TPatientPtr patient, TPatientPtr& found, bool& success)> OnFindPatient;
    std::function<void(TSender, TPatientPtr patient, bool& success)> OnAllowPatientUpdate;
    std::function<void(TSender, TPatientPtr& patient, bool& success)> OnAddPatient;
    std::function<void(TSender, TPatientPtr patient, bool& success)> OnPatientUpdated;
    std::function<void(TSender, TPatientPtr patient, TStudyPtr& study, bool& success)> OnGetDefaultStudy;
    std::function<void(TSender, TPatientPtr patient, TStudyPtr study, TStudyPtr& found, bool& success)> OnFindStudy;
    std::function<void(TSender, TPatientPtr patient, TStudyPtr& study, bool& success)> OnAddStudy;
    std::function<void(TSender, TPatientPtr patient, TStudyPtr study, bool& success)> OnStudyUpdated;
    std::function<void(TSender, TSeriesPtr series, TImagePtr image)> OnSeriesImported;
    std::function<void(TSender, TSeriesPtr& series, TStudyPtr study, bool& added)> OnAddSeries;
    std::function<void(TSender, TImagePtr image, TSeriesPtr series)> OnImageDataChange;
    std::function<void(TSender, const std::string& socialSecurity, TPatientPtr& patient, bool& found)>
        OnFindPatientBySocialSecurity;
    std::function<void(TSender, CSafePtr<CVTStudy>& study, bool& saved)> OnAddVTStudy;
    std::function<void(TSender)> OnProgressStart;
    std::function<void(TSender, int percent)> OnProgress;
    std::function<void(TSender)> OnProgressEnd;
    std::function<void(TSender, const std::string& fileName, TImagePtr image)> OnImageLoaded;
    std::function<void(TSender, void*& context, TPatientPtr patient, CSafePtr<CFMSeries> fms, bool& success)>
        OnCreateFMS;
    std::function<void(TSender, void* context, int slotIndex, TSeriesPtr series, bool& success)> OnAddFMSImage;
    std::function<void(TSender, TSeriesPtr series)> OnSeriesDataChange;
    std::function<void(TSender, void* form, std::vector<std::string>& names)> OnGetQuickExportFileNames;
    std::function<void(TSender, void* form, const std::string& name, int kind, TImagePtr& image)>
        OnGetQuickExportImage;
    std::function<void(TSender)> OnBusyStart;
    std::function<void(TSender)> OnBusyEnd;
    std::function<void(TSender, TRQError& error)> OnError;
};

// The options' quick-export path, values and export information flags
// arrive through IRQQuickExportOptions.
class IRQFileManagerComponent : public IRQQuickExportOptions {
public:
    ~IRQFileManagerComponent() override = default;
    // Loads the settings of the owned parts and the "FileManager" node;
    // true when the node was read. SaveSettings writes the node back.
    virtual bool LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual void CleanUpQuickExportOnPatientClose() = 0;
    virtual void UpdateImportFilters() = 0;
    virtual TRQFileManagerEvents& Events() = 0;
    // The same object as the shell's ports see it.
    virtual IRQFileManager* AsFileManager() = 0;
    virtual IRQFileManagerActions* AsActions() = 0;
};
