#pragma once
// TDcmDirDialog: the plain model of the DICOMDIR dialog's import and export.
// Import turns the records the user checked in the browser into patients,
// studies, series and images offered to the owner; export lists patients,
// makes the DICOM images of the selected series, names their files below
// the DICOMDIR's folder and writes them through an image saver.
//
// The form, the browser, the progress dialog and the saver are reached
// through small interfaces; the GUI implements them, tests use fakes. Main
// thread only.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dicomconv/DcmImageTask.h"
#include "dicomdir/DcmDirEntries.h"
#include "settings/RQError.h"

#include "image/Image.h"

class TDcmXmlInfo;
using TImagePtr = CSafePtr<CImage>;
using TStudyList = std::list<TStudyPtr>;
using TBoolVector = std::vector<bool>;

// The modal progress dialog of a run.
class IDcmDirProgress {
public:
    virtual ~IDcmDirProgress() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual int GetProgress() const = 0;
    virtual void SetProgress(int position) = 0;
    virtual int GetMaxProgress() const = 0;
    // Repaints at once.
    virtual void ForceUpdate() = 0;
    // Lets pending user input through (Cancel may arrive here).
    virtual void ProcessMessages() = 0;
    virtual void ClickOk() = 0;
    virtual void ClickCancel() = 0;
    // Ends the run as cancelled after an error.
    virtual void TriggerError() = 0;
};

// What the model needs of the dialog form and its browser.
class IDcmDirForm {
public:
    virtual ~IDcmDirForm() = default;
    virtual void SetXml(const std::string& xml) = 0;
    virtual void AddPatient(const std::string& xml) = 0;
    virtual void UpdatePatientCheckBoxes() = 0;
    virtual std::vector<std::string> GetModalityNames() const = 0;
    virtual void SetModalityNames(const std::vector<std::string>& names) = 0;
    virtual void SetDefaultModality(const std::string& name) = 0;
    // -1 when nothing is selected.
    virtual int GetModalityIndex() const = 0;
    virtual void SetModalityIndex(int index) = 0;
    virtual bool IsAnonymizeChecked() const = 0;
};

// Writes images to files in the background; reports each file and the end
// of the batch on the main thread.
class IDcmDirImageSaver {
public:
    virtual ~IDcmDirImageSaver() = default;
    // Image k goes to names[k]; false when a batch is still running.
    virtual bool Start(const std::vector<TImagePtr>& images, const std::vector<std::string>& names) = 0;
    virtual bool IsBusy() const = 0;
    // Stops after the file under way.
    virtual void Stop() = 0;
    std::function<void(const std::string& fileName, bool written)> OnFileReady;
    std::function<void()> OnAllFilesReady;
};

// The saver over the DICOM file writer, on a worker thread of its own whose
// events reach the main thread through the main-thread invoker.
std::unique_ptr<IDcmDirImageSaver> CreateDicomImageSaver();

// One slice of a CT series found by the import.
struct TCBCTImportInfo {
    std::string FileName;
    std::string SopClassUid;
    std::string SeriesInstanceUid;
    int InstanceNumber = -1;
    int ImagesInAcquisition = -1;
    std::string RecordXml;
};
using TCBCTImportInfoVector = std::vector<TCBCTImportInfo>;

// The naming of exported files.
std::string FilterDicomFileIdChars(const std::string& text, const std::string& replacement);
std::string MakeDicomImageFileId(unsigned long number, const TImagePtr& image);
std::string MakeDicomImageFolder(unsigned long patientNumber, unsigned long seriesNumber, bool anonymize,
                                 const TPatientPtr& patient);

class TDcmDirDialog {
public:
    TDcmDirDialog();
    ~TDcmDirDialog();
    TDcmDirDialog(const TDcmDirDialog&) = delete;
    TDcmDirDialog& operator=(const TDcmDirDialog&) = delete;

    // ---- Ports ----
    void SetProgress(IDcmDirProgress* progress) { Progress = progress; }
    void SetForm(IDcmDirForm* form) { Form = form; }
    void SetImageSaver(std::unique_ptr<IDcmDirImageSaver> saver);
    // Loads an image file for the import (default: the image format container).
    std::function<TImagePtr(const std::string& fileName)> LoadImageFile;

    // ---- Import ----
    std::string ImportFileName;
    std::string SelectionXml;
    std::vector<TDBEntryPtr> ImportEntries;
    // Image files of the last walk that could not be loaded, with the reason;
    // reported at the end of the walk.
    struct TImportFailure {
        std::string FileName;
        std::string Reason;
    };
    std::vector<TImportFailure> ImportFailures;
    bool AbortRequested = false;
    void PerformImport();
    bool CreateClassesFromXml(const std::string& xml);

    std::function<void(TDcmDirDialog* sender, const TPatientPtr& patient, bool& success)> OnAddPatient;
    std::function<void(TDcmDirDialog* sender, const TStudyPtr& study, const TPatientPtr& patient, bool& success)>
        OnAddStudy;
    std::function<void(TDcmDirDialog* sender, const TSeriesPtr& series, const TStudyPtr& study,
                       const TPatientPtr& patient, bool& success)>
        OnAddSeries;
    std::function<void(TDcmDirDialog* sender, const TCBCTImportInfoVector& slices, TImagePtr& image, bool& result)>
        OnCreateCBCTImage;

    // ---- Export list ----
    std::vector<TDBEntryPtr> ExportEntries;
    std::string Default3DDcmModality = "Enhanced CT";
    bool AddPatientToExportList(const TPatientPtr& patient, const TStudyList& studies, std::string& xml);
    bool ExistsInExportList(const TPatientPtr& patient) const;
    void UpdateModalities();
    void OnDcmDirAddExportPatientClick();

    std::function<void(TDcmDirDialog* sender, TPatientPtr& patient, TStudyList& studies, bool& oneMore)>
        OnGetExportPatient;
    std::function<void(TDcmDirDialog* sender, const TStudyPtr& study, TSeriesList& series, TBoolVector& archived)>
        OnGetStudySerieses;
    std::function<void(TDcmDirDialog* sender)> OnBusyStart;
    std::function<void(TDcmDirDialog* sender)> OnBusyEnd;

    // ---- Export run ----
    std::string DicomDirPath;
    // The files written, one per line; files the saver could not write are
    // left out and listed in FailedFiles.
    std::string ExportedFiles;
    std::vector<std::string> FailedFiles;
    bool ArchivedSeriesRestored = false;
    int CurrentExportIndex = -1;
    bool ExportAborted = false;
    // Resets the run state (the Perform of the dialog) and exports every
    // listed patient; true when the run ended with OK.
    bool RunExport();
    void PerformExport();
    void ExportCurrentPatient(const std::string& path, std::string& files);
    bool ExportDicomImages(const std::string& selection, std::vector<TDBEntryPtr>& entries, bool anonymize,
                           bool& restored, const std::string& folder, std::string& files);
    void GenerateExportableDicomImages(const TSeriesPtr& series, const TPatientPtr& patient, const TStudyPtr& study,
                                       std::list<TImagePtr>& images);
    // Cancel of the progress dialog during an export.
    void RequestExportAbort() { ExportAborted = true; }

    std::function<void(TDcmDirDialog* sender, const TSeriesPtr& series, bool& success)> OnRestoreArchivedSeries;
    std::function<void(TDcmDirDialog* sender, const TImagePtr& image, const TSeriesPtr& series)> OnImageDataChange;

    // ---- Errors and messages ----
    std::function<void(TDcmDirDialog* sender, TRQError& error)> OnError;
    void HandleErrorMessage(TRQError& error);
    // A message box of the GUI (error kind, OK button); default: the
    // application's message sink.
    std::function<void(const std::string& text)> ShowErrorBox;

private:
    struct TWalk;
    bool AddCurrentPatient(const TPatientPtr& patient, bool noErrorEntry);
    bool AddCurrentStudy(const TStudyPtr& study, const TPatientPtr& patient, bool patientFailed);
    bool AddCurrentSeries(TSeriesPtr& series, TWalk& walk, bool studyFailed);
    void UpdatePatientWithDataFromImageFile(const TPatientPtr& patient, const TSeriesPtr& series);
    TSeriesPtr CreateNewSeries(const std::string& seriesDicomXml);
    bool AddImageToSeries(const std::string& fileName, const std::string& recordXml, const TSeriesPtr& series);
    bool AddImageToSeries(const TImagePtr& image, const std::string& recordXml, const TSeriesPtr& series);
    void NotifyUserOfImportProgress(const TPatientPtr& patient, const std::string& text, bool step);
    void ShowDataBaseErrorsToUser();
    void ShowImportFailuresToUser();
    void ReportUnresolvedFileId(const std::string& recordXml);
    void PumpMessages();
    void WaitForSaver();

    IDcmDirProgress* Progress = nullptr;
    IDcmDirForm* Form = nullptr;
    std::unique_ptr<IDcmDirImageSaver> Saver;
    bool SaverDone = true;
    // Image generation across one run.
    int LastGeneratedExportIndex = -1;
    bool ExportAnonymize = false;
};
