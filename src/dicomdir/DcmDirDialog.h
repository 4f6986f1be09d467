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

#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmImageTask.h"
#include "dicomdir/DcmDirEntries.h"
#include "dicomdir/DcmDirTree.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"

#include "image/Image.h"
#include "dicom/DcmXmlInfo.h"

enum TDcmDirDialogMode : std::uint8_t { dddmImport = 0, dddmExport = 1 };

// Modal results of the dialog's windows.
enum : int { ddmrNone = 0, ddmrOk = 1, ddmrCancel = 2, ddmrAbort = 3, ddmrYes = 6, ddmrNo = 7 };

class TThumbLoadThread;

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

    // ---- The modal window of a run ----
    virtual void SetCaption(const std::string&) {}
    // The range is 0 to max.
    virtual void SetMaxProgress(int) {}
    // Shows the window modally and runs onShow once it shows (from its own
    // event loop); answers the modal result (ddmrOk when the run ended well).
    virtual int ShowModal(const std::function<void()>& onShow)
    {
        onShow();
        return ddmrOk;
    }
    // Raised by Cancel, by the OK of a finished run and by an abort after an
    // error; the dialog binds them anew at each run.
    std::function<void()> OnCancelClick;
    std::function<void()> OnOkClick;
    std::function<void()> OnAbortOnError;
};

// What the model needs of the dialog form and its browser.
class IDcmDirForm {
public:
    virtual ~IDcmDirForm() = default;
    virtual void SetXml(const std::string& xml) = 0;
    // The data set tree of a read DICOMDIR; a form may show it without its
    // text.
    virtual void SetXmlTree(const CSafePtr<CXmlTreeNode>& tree) { SetXml(tree.IsValid() ? tree->GetXml() : ""); }
    // The records of a read DICOMDIR whose records are all in use; a form
    // may fill its browser from them without their data set tree.
    virtual void SetDicomDirRecords(const TDicomDirRecordsPtr& records)
    {
        SetXmlTree(records ? records->MakeXmlTree() : CSafePtr<CXmlTreeNode>());
    }
    virtual void AddPatient(const std::string& xml) = 0;
    virtual void UpdatePatientCheckBoxes() = 0;
    virtual std::vector<std::string> GetModalityNames() const = 0;
    virtual void SetModalityNames(const std::vector<std::string>& names) = 0;
    virtual void SetDefaultModality(const std::string& name) = 0;
    // -1 when nothing is selected.
    virtual int GetModalityIndex() const = 0;
    virtual void SetModalityIndex(int index) = 0;
    virtual bool IsAnonymizeChecked() const = 0;

    // ---- The window itself (used by the dialog's frame) ----
    virtual void SetDialogMode(TDcmDirDialogMode) {}
    // Empties the file name field and the browser.
    virtual void Clear() {}
    virtual std::string GetResultXml() const { return std::string(); }
    // Caption, the label over the file name and the Perform button's text.
    virtual void SetModeTexts(const std::string&, const std::string&, const std::string&) {}
    virtual void SetAddPatientsVisible(bool) {}
    virtual void SetAnonymizeState(bool /*visible*/, bool /*checked*/) {}
    virtual void SetPerformEnabled(bool) {}
    virtual bool IsPerformEnabled() const { return true; }
    virtual std::string GetDirText() const { return std::string(); }
    // Raises the form's change event like typing does.
    virtual void SetDirText(const std::string&) {}
    virtual void SetColorMode(bool /*color*/) {}
    virtual void SetBreakUpSeries(bool) {}
    // The thumbnail of slot index; colorMode -1 keeps the slot's mode, else
    // 0 grey-scale, 1 colour. False when the index is no slot.
    virtual bool InsertThumbnail(const TImagePtr&, int /*index*/, int /*colorMode*/) { return false; }
    virtual void SetSettings(const std::string& /*section*/, TRQIniWrapperType) {}
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    // Shows the window modally; answers its modal result.
    virtual int ShowModal() { return ddmrCancel; }
    virtual void ShowModeless() {}
    virtual void HideWindow() {}
    virtual void CloseWindow() {}
    // Closes an open file dialog and ends the modal window with ddmrAbort.
    virtual void AbortModal() {}
    virtual void Repaint() {}
    // The open (save false) or save dialog; true with the chosen path.
    virtual bool ChooseFile(bool /*save*/, const std::string& /*folder*/, const std::string& /*fileName*/,
                            std::string& /*chosen*/)
    {
        return false;
    }
    // The balloon with a progress bar shown while a DICOMDIR is read.
    virtual void ShowReadingHint(bool /*visible*/, const std::string& /*text*/) {}
    virtual void SetReadingHintPosition(int) {}
    virtual int GetReadingHintMax() const { return 100; }
    // A message box: information with OK, or with yesNo a question with Yes
    // and No; answers ddmrOk, ddmrYes or ddmrNo.
    virtual int ShowMessage(const std::string&, bool yesNo) { return yesNo ? ddmrNo : ddmrOk; }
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

class TDicomFileHeader;

// One slice of a CT series found by the import.
struct TCBCTImportInfo {
    std::string FileName;
    std::string SopClassUid;
    std::string SeriesInstanceUid;
    int InstanceNumber = -1;
    int ImagesInAcquisition = -1;
    std::string RecordXml;
    // The file's header when the import read it already: the slice is then
    // loaded from it (once) instead of reading the header again.
    std::shared_ptr<TDicomFileHeader> Header;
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
    std::function<void(TDcmDirDialog* sender, const TStudyPtr& study, dcmdir::TSeriesList& series, TBoolVector& archived)>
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

    // ---- The dialog's frame: modes, settings, reading, Perform, workers ----
    TDcmDirDialogMode Mode = dddmImport;
    // After a read, the folder of the DICOMDIR read last (with a trailing
    // separator).
    std::string ExportFileName;
    std::string SettingsPath;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    int DumpProgressCount = 0;
    void SetDialogMode(TDcmDirDialogMode mode);
    void SetSettingsPath(const std::string& path);
    void SetSaveSettingsTo(TRQIniWrapperType type);
    const std::string& GetFormSettingsSection() const { return FormSettingsSection; }
    void LoadSettings();
    void SaveSettings();
    // Shows the form modally for the mode; false when an exception ended it.
    bool Execute();
    void LoadDicomDir(const std::string& fileName);
    bool LoadActivePatient();
    // The form's events.
    void OnDcmDirDialogSelectDirClick();
    void OnDcmDirSelectDirChange();
    void OnDcmDirPerformClick();
    // One image record per thumbnail slot, in slot order.
    void OnDcmDirStartLoadingImages(const TDirItemList& imageRecords);
    void OnDcmDirStopLoadingImages() { StopThreads(); }
    void OnDcmDirDialogFormClose();
    // The progress dialog's events.
    void ProgressCancelClickOccurred();
    void ProgressAbortOnErrorOccurred();
    void ProgressOkClickOccurred();
    // Stops the workers and waits until none works on an item (serving the
    // main-thread invoker meanwhile); no report of theirs arrives afterwards.
    void StopThreads();
    // Ends the dialog from outside: cancels a run, closes the file dialogs
    // and ends the form with ddmrAbort.
    bool Abort();
    void ClearFileSaverAndThumbLoader();
    TThumbLoadThread& GetImportLoader() { return *ImportLoader; }
    TThumbLoadThread& GetThumbLoader() { return *ThumbLoader; }
    // The files of an earlier export below the DICOMDIR's folder that this
    // export would replace: the files the old DICOMDIR names and the files in
    // the patient folders this export writes to.
    std::vector<std::string> FindEarlierExportFiles(const std::string& dicomDirPath) const;

    std::function<void(TDcmDirDialog* sender, TPatientPtr& patient, TStudyList& studies)> OnGetActivePatient;
    std::function<void(TDcmDirDialog* sender, const std::string& contentFile, const std::string& files)>
        OnPleaseCreateDicomDirForMe;
    std::function<void(TDcmDirDialog* sender, const TImagePtr& image, bool& color)> OnQueryColorOrGrayScale;
    std::function<void(TDcmDirDialog* sender, const TSeriesPtr& series)> OnReleaseImages;

private:
    struct TWalk;
    void OnImportLoaderFileReady(const TImagePtr& image, int index);
    void OnThumbLoaderFileReady(const TImagePtr& image, int index, const TSeriesPtr& series);
    void BindProgress();
    void RemoveFiles(const std::vector<std::string>& files);
    std::unique_ptr<TThumbLoadThread> ImportLoader;
    std::unique_ptr<TThumbLoadThread> ThumbLoader;
    std::string FormSettingsSection;
    int InReport = 0;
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
