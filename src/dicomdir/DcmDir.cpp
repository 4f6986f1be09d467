/*
 * Connects the DICOMDIR dialog, the processor that writes a DICOMDIR and the progress window.
 * Requests from the dialog are handed to the component's own event handlers, while an export's
 * request for a DICOMDIR goes to the processor, whose callbacks then update the progress window.
 * PendingErrors and CurrentDicomDir carry the state of a run from its request to its end callback,
 * so a second run must not begin before the first has ended.
 */
#include "dicomdir/DcmDir.h"

#include <cmath>
#include <filesystem>

#include "settings/Translator.h"

namespace fs = std::filesystem;

namespace {

// An empty text counts as blank, and so do tabs and line breaks, since every byte up to and
// including the space is skipped.
bool OnlyBlanks(const std::string& text)
{
    // Read as unsigned char because bytes above 127, as in UTF-8 text, may be negative as plain
    // char and would then pass for blanks.
    for (unsigned char c : text)
        if (c > ' ')
            return false;
    return true;
}

}  // namespace

// The processor gets the member Invoker because the parameter has already been moved from. This
// relies on Invoker being declared before DirProcessor in the class.
TDcmDir::TDcmDir(std::shared_ptr<IRQMainThreadInvoker> invoker)
    : Invoker(std::move(invoker)), DirProcessor(std::make_unique<TDcmDirProcessor>(Invoker)),
      DialogModel(std::make_unique<TDcmDirDialog>())
{
    // The lambdas keep a bare this pointer, which works because the component owns both objects
    // and can be neither copied nor moved.
    DirProcessor->OnCreateEnd = [this](TDcmDirProcessor*) { CreateDicomDirEnded(); };
    DirProcessor->OnProgress = [this](TDcmDirProcessor*, const std::string& fileName, bool filtering, double progress) {
        OnDicomDirProgressEvent(fileName, filtering, progress);
    };
    TDcmDirDialog& d = *DialogModel;
    // Each forwarder looks up its handler when the event fires, so handlers may be assigned or
    // replaced after construction. Without a handler the reference parameters keep the values that
    // the dialog passed in.
    d.OnBusyStart = [this](TDcmDirDialog*) {
        if (OnBusyStart)
            OnBusyStart(this);
    };
    d.OnBusyEnd = [this](TDcmDirDialog*) {
        if (OnBusyEnd)
            OnBusyEnd(this);
    };
    d.OnAddPatient = [this](TDcmDirDialog*, const TPatientPtr& patient, bool& success) {
        if (OnAddPatient)
            OnAddPatient(this, patient, success);
    };
    d.OnAddStudy = [this](TDcmDirDialog*, const TStudyPtr& study, const TPatientPtr& patient, bool& success) {
        if (OnAddStudy)
            OnAddStudy(this, study, patient, success);
    };
    d.OnAddSeries = [this](TDcmDirDialog*, const TSeriesPtr& series, const TStudyPtr& study, const TPatientPtr& patient,
                           bool& success) {
        if (OnAddSeries)
            OnAddSeries(this, series, study, patient, success);
    };
    d.OnCreateCBCTImage = [this](TDcmDirDialog*, const TCBCTImportInfoVector& slices, TImagePtr& image, bool& result) {
        if (OnCreateCBCTImage)
            OnCreateCBCTImage(this, slices, image, result);
    };
    d.OnGetExportPatient = [this](TDcmDirDialog*, TPatientPtr& patient, TStudyList& studies, bool& oneMore) {
        if (OnGetExportPatient)
            OnGetExportPatient(this, patient, studies, oneMore);
    };
    d.OnGetStudySerieses = [this](TDcmDirDialog*, const TStudyPtr& study, dcmdir::TSeriesList& series, TBoolVector& archived) {
        if (OnGetStudySerieses)
            OnGetStudySerieses(this, study, series, archived);
    };
    d.OnImageDataChange = [this](TDcmDirDialog*, const TImagePtr& image, const TSeriesPtr& series) {
        if (OnImageDataChange)
            OnImageDataChange(this, image, series);
    };
    d.OnRestoreArchivedSeries = [this](TDcmDirDialog*, const TSeriesPtr& series, bool& success) {
        if (OnRestoreArchivedSeries)
            OnRestoreArchivedSeries(this, series, success);
    };
    d.OnGetActivePatient = [this](TDcmDirDialog*, TPatientPtr& patient, TStudyList& studies) {
        if (OnGetActivePatient)
            OnGetActivePatient(this, patient, studies);
    };
    d.OnQueryColorOrGrayScale = [this](TDcmDirDialog*, const TImagePtr& image, bool& color) {
        if (OnQueryColorOrGrayScale)
            OnQueryColorOrGrayScale(this, image, color);
    };
    d.OnReleaseImages = [this](TDcmDirDialog*, const TSeriesPtr& series) {
        if (OnReleaseImages)
            OnReleaseImages(this, series);
    };
    // The request carries no list of failures, so the files that could not be written are taken
    // from the dialog at this moment.
    d.OnPleaseCreateDicomDirForMe = [this](TDcmDirDialog*, const std::string& contentFile, const std::string& files) {
        OnDicomDirCreateRequest(contentFile, files, DialogModel->FailedFiles);
    };
    d.OnError = [this](TDcmDirDialog*, TRQError& error) { HandleErrorMessage(error); };
    SetSettingsPath("");
}

TDcmDir::~TDcmDir() = default;

// The progress object is not owned and has to outlive its use here. The dialog shares the same
// one, so both report to a single window.
void TDcmDir::SetProgress(IDcmDirProgress* progress, std::function<void(const std::function<void()>& onShow)> showModal)
{
    Progress = progress;
    ShowProgressModal = std::move(showModal);
    DialogModel->SetProgress(progress);
}

void TDcmDir::SetSettingsPath(const std::string& path)
{
    SettingsPath = path;
    DialogSettingsPath = path;
    // The separator is added only when it is absent: "A\B" and "A\B\" both give
    // "A\B\DcmDirDialog".
    if (DialogSettingsPath.empty() || DialogSettingsPath.back() != '\\')
        DialogSettingsPath += '\\';
    DialogSettingsPath += "DcmDirDialog";
    DialogModel->SetSettingsPath(DialogSettingsPath);
}

bool TDcmDir::RunDialogInMode(TDcmDirDialogMode mode)
{
    // Stored before anything runs, so that GetMode already answers correctly while the dialog is
    // open. A custom runner receives the mode as an argument; the dialog model is told of it only
    // on the built-in path.
    Mode = mode;
    if (RunDialog)
        return RunDialog(*this, mode);
    DialogModel->SetDialogMode(mode);
    return DialogModel->Execute();
}

bool TDcmDir::ImportFromFile(const std::string& fileName)
{
    // An empty name leaves the dialog's previous import file in place instead of clearing it.
    if (!fileName.empty())
        DialogModel->ImportFileName = fileName;
    RunDialogInMode(dddmImport);
    return true;
}

bool TDcmDir::Export()
{
    RunDialogInMode(dddmExport);
    return true;
}

bool TDcmDir::CreateFromFiles(const std::string&) { return false; }

// Returns true once the run has been handed over, which says nothing about its success; errors of
// the run show up in CreateDicomDirEnded.
bool TDcmDir::CreateDicomDirFromGivenFiles(const std::string& dicomDirFileName, const std::string& fileListText)
{
    std::error_code ec;
    // The target directory must already exist. With the error code a file system failure yields
    // false instead of an exception, and a bare file name is refused too because its parent path
    // is empty.
    if (!fs::is_directory(fs::path(dicomDirFileName).parent_path(), ec))
        return false;
    if (Progress)
        Progress->SetProgress(0);
    CurrentDicomDir = dicomDirFileName;
    DirProcessor->SetDicomDirFileName(dicomDirFileName);
    DirProcessor->SetSourceFiles(fileListText);
    // Starting is deferred to a callback so that the progress window is already shown when the
    // processor begins to report. The modal call returns only after the user has closed that
    // window.
    auto onShow = [this] {
        DirProcessor->SetImagesOnly(StrictDicomDirFileScan);
        DirProcessor->Start();
    };
    if (ShowProgressModal)
        ShowProgressModal(onShow);
    else
        onShow();
    return true;
}

void TDcmDir::OnDicomDirCreateRequest(const std::string& dicomDirFileName, const std::string& fileListText,
                                      const std::vector<std::string>& failedFiles)
{
    // Left-over text from an earlier request is dropped first. The write failures are kept here
    // until the end callback puts them in front of the processor's own errors.
    PendingErrors.clear();
    for (const std::string& file : failedFiles)
        PendingErrors += "\n" + Translate("Error when writing file:") + " " + file;
    CreateDicomDirFromGivenFiles(dicomDirFileName, fileListText);
}

void TDcmDir::Abort()
{
    // The processor is stopped before the dialog is ended, and the abort flag is set before the
    // dialog's Abort, so whatever that call triggers already sees the flag.
    DirProcessor->Stop();
    DialogModel->AbortRequested = true;
    DialogModel->RequestExportAbort();
    // Presses Cancel on the progress window (once) and ends the dialog.
    DialogModel->Abort();
}

void TDcmDir::HandleErrorMessage(TRQError& error)
{
    if (OnError)
        OnError(this, error);
}

void TDcmDir::OnDicomDirProgressEvent(const std::string& fileName, bool filtering, double progress)
{
    if (!Progress)
        return;
    Progress->SetText(Translate(filtering ? "Filtering files" : "Reading patient and study info") + ":\n\n" + fileName);
    // The progress is a fraction of 1. Rounding matters because the cast truncates: 0.29 * 100 is
    // slightly below 29 in floating point and would show as 28.
    Progress->SetProgress(static_cast<int>(std::round(progress * 100)));
}

void TDcmDir::CreateDicomDirEnded()
{
    // The errors are collected and cleared before the check for a progress window, so a run
    // without one leaves nothing behind for the next run.
    const std::string errors = PendingErrors + DirProcessor->GetErrorText();
    PendingErrors.clear();
    if (!Progress)
        return;
    Progress->SetProgress(100);
    // Error text made up only of blanks or line breaks counts as success, and the path of the
    // DICOMDIR is shown instead.
    if (!OnlyBlanks(errors))
        Progress->SetText(Translate("Done - errors:") + "\n\n" + errors);
    else
        Progress->SetText(Translate("Done:") + "\n\n" + CurrentDicomDir);
}
