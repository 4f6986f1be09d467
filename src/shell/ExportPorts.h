#pragma once
// What the form manager's answers to the forms' export, import and storage
// requests reach beyond the forms: the file manager (exports, the export
// file dialog, imports and the quick export), the DICOM storage front end,
// the active patient and study and the container's upkeep. The container
// fills them; a missing component is null (or unset), and the requests that
// need it answer false without calling it.

#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/ExportParams.h"
#include "shell/DicomStoring.h"

class CImage;
class CImageSeries;
class CPatient;
class CStudy;
class IRQDocumentForm;
class TRQDatabaseInterface;

// One form of a quick export with the series GUIDs it exports.
struct TRQQuickExportImageFormInfo {
    IRQDocumentForm* Form = nullptr;
    std::vector<std::string> SeriesGuids;
};

// Options of an interactive export: DICOM file dialog and export, file names
// without the patient's name and ID.
enum : int { rqeoDicom = 0x01, rqeoAnonymous = 0x02 };

// The file manager.
class IRQFileManager {
public:
    virtual ~IRQFileManager() = default;
    // Writes one image to the file with the parameters' format.
    virtual bool Export(const std::string& fileName, TRQExportParams params, const CSafePtr<CPatient>& patient,
                        const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series,
                        const CSafePtr<CImage>& image) = 0;
    // The export file dialog; false when cancelled.
    virtual bool SelectExportFile(TRQExportParams& params) = 0;
    // The patient and study of the interactive operations, until released.
    virtual void SetPatient(const CSafePtr<CPatient>& patient) = 0;
    virtual void SetStudy(const CSafePtr<CStudy>& study) = 0;
    virtual void ReleasePatient() = 0;
    // What the interactive export offers besides the image: the picture of
    // the window and whether teeth numbers are shown.
    virtual void SetWindowImage(const CSafePtr<CImage>& picture) = 0;
    virtual void SetTeethNumbers(bool shown) = 0;
    // The export dialog and the export (options: rqeoDicom, rqeoAnonymous).
    virtual bool ExportWithDialog(int options, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                  const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) = 0;
    // The import dialog preset to the image types of the options (bits 0x04
    // panorama to 0x80 reconstruction); the imported image is put into the
    // series. False when cancelled or failed.
    virtual bool ImportWithDialog(int options, const CSafePtr<CImageSeries>& series) = 0;
    virtual bool QuickExport(const std::vector<TRQQuickExportImageFormInfo>& forms) = 0;
    // Writes a whole series as DICOM files into a target the user chooses;
    // true only when every image was converted and every file written.
    virtual bool DICOMExport(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                             const CSafePtr<CImageSeries>& series) = 0;
};

// The image dialog's export events, answered by the container: a series as
// DICOM files, the target of a multilayer stack export, and one prepared
// image written to its file.
class IRQImageDialogExports {
public:
    virtual ~IRQImageDialogExports() = default;
    std::function<void(void* sender, CSafePtr<CPatient> patient, CSafePtr<CImageSeries> series)> OnExport;
    std::function<void(void* sender, TRQExportParams& params, bool& confirmed)> OnGetExportParameters;
    std::function<void(void* sender, CSafePtr<CPatient> patient, CSafePtr<CImageSeries> series, CSafePtr<CImage> image,
                       const std::string& fileName, TRQExportParams& params, bool& exported)>
        OnExportSingleImage;
};

struct TRQFormExportServices {
    IRQFileManager* FileManager = nullptr;
    IRQDicomStorage* Storage = nullptr;
    // The database once the program has one (null before).
    std::function<TRQDatabaseInterface*()> GetDatabase;
    // Progress with cancel of a raw-data export; null: none shown.
    IRQWorkProgress* Progress = nullptr;
    std::function<CSafePtr<CPatient>()> GetActivePatient;
    // The study manager's active study; empty when none.
    std::function<CSafePtr<CStudy>()> GetActiveStudy;
    // The panorama GUID associated with a tomography study; empty when none.
    std::function<std::string(const std::string& vtStudyGuid)> GetPanoramaGuid;
    // Records an imported image in the event log under its capture source.
    std::function<void(int source, const CSafePtr<CPatient>& patient, const CSafePtr<CImage>& image)>
        StoreCapturedImage;
    std::function<void(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)> UpdateStudyDate;
    // The tomography study manager takes note of a stored series.
    std::function<void(const CSafePtr<CImageSeries>& series)> SeriesStored;
    // Whether the state says the patient has images yet, and its update.
    std::function<bool()> PatientHasImages;
    std::function<void()> UpdatePatientHasImages;
    // The image types (bits 1 << type) whose captured series are exported
    // at once when stored.
    std::function<unsigned()> InstantExportEnabled;
    // Writes an image to a file in the format of its extension; unset: the
    // image format container.
    std::function<void(const std::string& fileName, const CSafePtr<CImage>& image)> SaveImageFile;
};
