#pragma once
// TDcmDir: the component through which the program reaches DICOMDIR media.
// It opens the DICOMDIR dialog for import or export, passes the dialog's
// database requests on through events of the same names, and writes the
// DICOMDIR that an export asks for with the processor thread, under a modal
// progress dialog. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "dicomdir/DcmDirDialog.h"
#include "dicomdir/DcmDirProcessor.h"
#include "settings/IniWrapper.h"

class TDcmDir {
public:
    explicit TDcmDir(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    ~TDcmDir();
    TDcmDir(const TDcmDir&) = delete;
    TDcmDir& operator=(const TDcmDir&) = delete;

    // ---- Ports ----
    // The modal progress dialog: shows itself, runs onShow once shown and
    // returns when the user closed it.
    void SetProgress(IDcmDirProgress* progress, std::function<void(const std::function<void()>& onShow)> showModal);
    // Runs the DICOMDIR dialog in a mode; true when it ran. Unset, the
    // dialog's own Execute runs (with the form handed to the dialog).
    std::function<bool(TDcmDir& owner, TDcmDirDialogMode mode)> RunDialog;

    // ---- Properties ----
    std::string InitialImportDir;
    std::string Caption = "Select directory";
    bool StrictDicomDirFileScan = false;
    std::string DictionaryName = "Dictionary1";
    void SetSettingsPath(const std::string& path);
    const std::string& GetSettingsPath() const { return SettingsPath; }
    const std::string& GetDialogSettingsPath() const { return DialogSettingsPath; }
    void SetSaveSettingsTo(TRQIniWrapperType type) { SaveSettingsTo = type; }

    TDcmDirDialog& Dialog() { return *DialogModel; }
    TDcmDirProcessor& Processor() { return *DirProcessor; }
    TDcmDirDialogMode GetMode() const { return Mode; }

    // ---- Operations ----
    bool ImportFromFile(const std::string& fileName);
    bool Export();
    bool CreateFromFiles(const std::string& files);
    bool CreateDicomDirFromGivenFiles(const std::string& dicomDirFileName, const std::string& fileListText);
    // The export asks for its DICOMDIR; files it could not write are named
    // in the run's error text.
    void OnDicomDirCreateRequest(const std::string& dicomDirFileName, const std::string& fileListText,
                                 const std::vector<std::string>& failedFiles);
    void Abort();
    void HandleErrorMessage(TRQError& error);

    // ---- Events (forwarded from the dialog with this component as sender) ----
    std::function<void(TDcmDir* sender, TRQError& error)> OnError;
    std::function<void(TDcmDir* sender)> OnBusyStart;
    std::function<void(TDcmDir* sender)> OnBusyEnd;
    std::function<void(TDcmDir* sender, const TPatientPtr& patient, bool& success)> OnAddPatient;
    std::function<void(TDcmDir* sender, const TStudyPtr& study, const TPatientPtr& patient, bool& success)> OnAddStudy;
    std::function<void(TDcmDir* sender, const TSeriesPtr& series, const TStudyPtr& study, const TPatientPtr& patient,
                       bool& success)>
        OnAddSeries;
    std::function<void(TDcmDir* sender, const TCBCTImportInfoVector& slices, TImagePtr& image, bool& result)>
        OnCreateCBCTImage;
    std::function<void(TDcmDir* sender, TPatientPtr& patient, TStudyList& studies, bool& oneMore)> OnGetExportPatient;
    std::function<void(TDcmDir* sender, const TStudyPtr& study, dcmdir::TSeriesList& series, TBoolVector& archived)>
        OnGetStudySerieses;
    std::function<void(TDcmDir* sender, const TImagePtr& image, const TSeriesPtr& series)> OnImageDataChange;
    std::function<void(TDcmDir* sender, const TSeriesPtr& series, bool& success)> OnRestoreArchivedSeries;
    std::function<void(TDcmDir* sender, TPatientPtr& patient, TStudyList& studies)> OnGetActivePatient;
    std::function<void(TDcmDir* sender, const TImagePtr& image, bool& color)> OnQueryColorOrGrayScale;
    std::function<void(TDcmDir* sender, const TSeriesPtr& series)> OnReleaseImages;

private:
    bool RunDialogInMode(TDcmDirDialogMode mode);
    void OnDicomDirProgressEvent(const std::string& fileName, bool filtering, double progress);
    void CreateDicomDirEnded();

    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    std::unique_ptr<TDcmDirProcessor> DirProcessor;
    std::unique_ptr<TDcmDirDialog> DialogModel;
    IDcmDirProgress* Progress = nullptr;
    std::function<void(const std::function<void()>& onShow)> ShowProgressModal;
    std::string SettingsPath;
    std::string DialogSettingsPath;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    TDcmDirDialogMode Mode = dddmImport;
    std::string CurrentDicomDir;
    std::string PendingErrors;
};
