#pragma once
// The program's main window: the document area, the status bar, the menus
// and toolbars. It owns the component container and the action handler,
// answers the container's owner events, keeps the settings document in
// memory, and runs the start: show, scan the folder, then open the one
// patient's images or the patient search.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/qt/RQLiteDBInitForm.h"
#include "settings/RQError.h"
#include "settings/SizeInfo.h"
#include "settings/qt/MouseButtonSwapFilter.h"
#include "shell/CommandLine.h"
#include "shell/DocumentFormPort.h"
#include "shell/ShellPorts.h"

class QMdiArea;
class TRQMDIParent;
class TRQStyleSystemMetrics;
class QStatusBar;
class TRQStatusBarEx;
class TRQActionHandler;
class TRQAction;
class TRQComponentContainer;
class TRQQtActionList;
class TRQQtClipboard;
class TRQQtHintWindow;
class TRQRoutinePortsBinding;
class TRQQtOpenGLInfo;
class TRQQtDocumentArea;
class TRQQtFrameMetrics;
class TRQQtMessageDialogs;
class TRQControlsToolbarAdapter;
class TRQStatusAndDropBinding;
struct TRQComponentCreators;

// What the program hands the main window; tests give their own.
struct TRQMainFormOptions {
    // The program's folder (its dictionary lies there); with trailing "/".
    std::string ProgramFolder;
    // The executable's file name (the settings file name is made from it).
    std::string ExeName = "QuentarLite";
    // The command-line parameters without the program name.
    std::vector<std::string> Parameters;
    // Messages to the user; null: message boxes.
    IRQMessageDialogs* Messages = nullptr;
    // Fills the creator table with the components of this build.
    std::function<void(TRQComponentCreators& creators)> FillCreators;
    // The adapter's OpenGL facts; null: the controls' shared information
    // object over Qt's OpenGL.
    IRQOpenGLInfo* OpenGLInfo = nullptr;
};

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(const TRQMainFormOptions& options, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The start-up failed (no or damaged dictionary): the program ends.
    bool StartupFailed() const { return !StartupSucceeded; }
    // The start (show, scan, opening) has ended.
    bool StartEnded() const { return StartFinished; }
    // The scan has ended and the opening of the patient search or the image
    // dialog has begun (it may wait in a dialog).
    bool ScanEnded() const { return ScanFinished; }
    // The program asked to end itself (scan cancelled, no images).
    bool TerminationRequested() const { return TerminateRequested; }

    TRQComponentContainer* GetContainer() const { return Container.get(); }
    TRQActionHandler* GetActionHandler() const { return ActionHandler.get(); }
    TRQMDIParent* GetMDIParent() const { return MDIParent; }
    TRQStatusBarEx* GetStatusBar() const { return StatusBar; }
    TRQLiteDBInitForm* GetScanWindow() const { return ScanWindow; }
    const TRQCommandLine& GetCommandLine() const { return CommandLine; }
    int GetBusyCount() const { return BusyCount; }
    const TRQSizeInfo& GetPlacement() const { return Placement; }
    const std::string& GetSettingsPath() const { return SettingsPath; }
    // Names of the actions that reached the action handler, in order.
    const std::vector<std::string>& GetExecutedActions() const { return ExecutedActions; }

    // Owner events and operations of the start.
    void BusyStart();
    void BusyEnd();
    void ErrorOccurred(TRQError& error);
    void UpdateState();
    void UpdateCaption();
    void ApplySettings();
    void GetEnabledActions(IRQDocumentForm* activeForm, TRQNameList& names);
    void HideCaptureActions();
    void HideTemplateActions();
    void ShowHideVTActions();
    void SetMainFormSizeInfo(const TRQSizeInfo& info);
    void LiteDBInitCancel();
    void CloseMainForm();
    void ShowAboutBox();

signals:
    // The start has ended (the scanning flag cleared).
    void StartHasEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the frame back onto the screen where its title bar or left
    // edge lies outside (a restored window placed by its client area).
    void KeepTitleBarOnScreen();
    bool ParseCommandLine(const std::vector<std::string>& parameters);
    // The folder database of the command line's folder, its scan started ahead.
    void CreateDatabase();
    void InitializeComponents();
    // The document area's and the status bar's events go to the container.
    void BindDocumentAreaEvents();
    void FormShow();
    void TimerPatientDialogTimer();
    void LiteDatabaseScanStarted();
    void LiteDatabaseProgress(int percent);
    void LiteDatabaseInitialized();
    void ContinueAfterScan();
    void RequestTermination();
    void ShowStartupError(const std::string& text);
    bool FormCloseQuery();

    TRQMainFormOptions Options;
    std::unique_ptr<TRQQtMessageDialogs> OwnMessages;
    IRQMessageDialogs* Messages = nullptr;
    // The hint window the container is given; it outlives the container.
    std::unique_ptr<TRQQtHintWindow> HintWindow;
    std::unique_ptr<TRQComponentContainer> Container;
    std::unique_ptr<TRQActionHandler> ActionHandler;
    std::unique_ptr<TRQQtDocumentArea> DocumentArea;
    std::unique_ptr<TRQQtFrameMetrics> FrameMetrics;
    std::unique_ptr<TRQQtClipboard> Clipboard;
    std::unique_ptr<TRQRoutinePortsBinding> RoutinePorts;
    std::unique_ptr<TRQQtOpenGLInfo> OpenGL;
    bool OpenGLErrorsBound = false;
    std::unique_ptr<IRQDocumentFormFactory> DocumentFactory;
    TRQQtActionList* QActions = nullptr;
    TRQControlsToolbarAdapter* Toolbars = nullptr;
    std::string ProgramFolder;
    std::string SettingsFileName;
    std::string SettingsPath;
    std::string SettingsDocument;
    TRQSizeInfo Placement{0, 0, 640, 480, true};
    // Left maximised: the restored size is still to come.
    bool RestoredFromMaximised = false;
    TRQCommandLine CommandLine;
    int BusyCount = 0;
    QPointer<TRQLiteDBInitForm> ScanWindow;
    bool ScanCancelled = false;
    bool StartupSucceeded = false;
    bool Shown = false;
    bool StartFinished = false;
    bool ScanFinished = false;
    bool TerminateRequested = false;
    bool OverrideCursorSet = false;
    TRQMDIParent* MDIParent = nullptr;
    std::unique_ptr<TRQStyleSystemMetrics> SystemMetrics;
    TRQStatusBarEx* StatusBar = nullptr;
    QTimer TimerPatientDialog;
    std::vector<std::string> ExecutedActions;
    // Swaps the mouse buttons in the program's windows for the "Right Button" action.
    std::unique_ptr<CQtMouseButtonSwapFilter> MouseSwapFilter;
    // The status bar's progress and store-status popup, and drops on the
    // document area.
    std::unique_ptr<TRQStatusAndDropBinding> StatusAndDrop;
};
