#pragma once
// The quick import: every image file under one folder (sub-folders
// included) that passes the age and size criteria is loaded on a worker
// thread, wrapped in a new series and handed to the application on the main
// thread; imported files can be deleted. A modal progress window with
// Cancel runs meanwhile; the user is asked before more files than the match
// limit are imported and gets a report of what was not imported.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/MessageDialogs.h"
#include "coretal/SafePtr.h"
#include "exchange/ImportTypes.h"
#include "settings/DateTimeConv.h"
#include "settings/MainThreadInvoker.h"
#include "shell/RoutinePorts.h"

class CImage;
class CImageSeries;
class CStudy;

// The modal progress window of one run.
class IRQQuickImportProgress {
public:
    virtual ~IRQQuickImportProgress() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    // Lets the window close itself shortly afterwards, which ends ShowModal.
    virtual void StartTimer() = 0;
    // Shows the window modally: onShown runs once it shows, onCancel on
    // Cancel (and on a close attempt before StartTimer). Returns when closed.
    virtual void ShowModal(const std::function<void()>& onShown, const std::function<void()>& onCancel) = 0;
};

// One list of the report window: its header and the paths joined by "\r\n".
struct TRQQuickImportReportList {
    std::string Header;
    std::string Files;
};

// What the quick import shows.
class IRQQuickImportUi {
public:
    virtual ~IRQQuickImportUi() = default;
    virtual std::unique_ptr<IRQQuickImportProgress> CreateProgress() = 0;
    // A message box (texts already translated); answers the modal result.
    virtual int ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The "Quick Import" report window with the lists that are not empty.
    virtual void ShowReport(const std::vector<TRQQuickImportReportList>& lists) = 0;
};

enum TRQQuickImporterFileStatus : std::uint8_t {
    qisPending = 0,
    qisImported = 1,
    qisNotDeleted = 2,
    qisVTImage = 3,
    qis3DImage = 4,
    qisNotOpened = 5,
};

struct TRQQuickImporterFileInfo {
    std::string FileName;
    TRQQuickImporterFileStatus Status = qisPending;
};
using TRQQuickImporterFileInfoVector = std::vector<TRQQuickImporterFileInfo>;

class TRQCustomImporter {
public:
    virtual ~TRQCustomImporter() = default;
    virtual bool Run() = 0;
    virtual void Cancel() = 0;
};

class TRQQuickImporterThread;

class TRQQuickImporter : public TRQCustomImporter, public IRQQuickImporter {
public:
    explicit TRQQuickImporter(IRQQuickImportUi* ui,
                              std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    // Cancels a running import and waits for the worker, serving its
    // hand-overs meanwhile.
    ~TRQQuickImporter() override;

    // The criteria (the options dialog's quick-import settings).
    TRQQuickImportTimeLimitInfo TimeLimit{false, 15, 1};
    TRQQuickImportSizeLimitInfo MinSize{100, 0};
    TRQQuickImportSizeLimitInfo MaxSize{10, 1};
    TRQImageType DefaultImageType = rqitPhoto;
    TRQQuickImportAutoDeleteType AutoDelete = rqiadNever;
    int MaxFileCount = 40;
    // ImportPath, Study and OnImageImported are those of IRQQuickImporter.

    // The pauses of the worker before it starts and before it reports its
    // end (milliseconds).
    int PauseMilliseconds = 500;
    // The clock of the age test (local date-time).
    std::function<TDateTime()> Now = NowDateTime;

    bool Run() override;
    void Cancel() override;
    // The shell's port: takes the criteria of the port's settings and runs.
    void Execute() override;
    bool IsBusy() const { return Busy; }

    // What the last run found (for the report and for tests).
    const TRQQuickImporterFileInfoVector& GetFiles() const { return LastFiles; }

    // The four report lists of a file list (headers untranslated).
    static std::vector<TRQQuickImportReportList> BuildReportLists(const TRQQuickImporterFileInfoVector& files);

private:
    void CancelImport();

    IRQQuickImportUi* Ui;
    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    std::unique_ptr<IRQQuickImportProgress> Progress;
    std::unique_ptr<TRQQuickImporterThread> Thread;
    bool Busy = false;
    TRQQuickImporterFileInfoVector LastFiles;
};

// The worker of one run. Its closures run on the main thread through the
// invoker while the worker waits.
class TRQQuickImporterThread {
public:
    explicit TRQQuickImporterThread(std::shared_ptr<IRQMainThreadInvoker> invoker);
    ~TRQQuickImporterThread();

    std::string ImportPath;
    TRQQuickImportTimeLimitInfo TimeLimit;
    TRQQuickImportSizeLimitInfo MinSize;
    TRQQuickImportSizeLimitInfo MaxSize;
    TRQImageType DefaultImageType = rqitPhoto;
    TRQQuickImportAutoDeleteType AutoDelete = rqiadNever;
    int MaxFileCount = 40;
    std::string StudyGuid;
    int PauseMilliseconds = 500;
    std::function<TDateTime()> Now;

    std::atomic<bool> Cancelled{false};
    bool Success = false;
    TRQQuickImporterFileInfoVector Files;
    bool TimeRejected = false;
    TDateTime NewestRejectedDate = 0;

    std::function<void(int found, bool& answer)> OnAskLimit;
    std::function<void(const std::string& text)> OnStatusText;
    std::function<void(int percent)> OnProgress;
    std::function<void(bool& answer, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series)> OnImage;
    std::function<void()> OnFinished;

    void Start();
    // The first call asks the worker to stop; later calls do nothing.
    void Terminate();
    bool IsFinished() const { return Finished; }
    void WaitFor();

    // The steps of the worker (public for tests that run them directly).
    void Execute();
    bool SearchFiles();
    bool SearchFolder(const std::string& folder);
    bool ApplyFileLimit();
    bool ImportFiles();
    bool ImportFile(std::size_t index);

private:
    void Synchronize(const std::function<void()>& call);
    bool Terminated() const { return TerminateRequested.load(); }

    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    std::thread Worker;
    std::atomic<bool> TerminateRequested{false};
    std::atomic<bool> Finished{false};
    std::vector<std::string> Extensions;
};

// "%d"/"%s" replaced in order by the arguments.
std::string FormatImportText(const std::string& pattern, const std::vector<std::string>& arguments);
// The template translated (a translation whose placeholders differ from the
// template's is not used) and then filled.
std::string TranslateImportText(const std::string& pattern, const std::vector<std::string>& arguments);
