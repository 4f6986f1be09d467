// Before any Qt header: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include "FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <filesystem>

#include "AboutBox.h"
#include "ViewerFormFactory.h"
#include "ControlsToolbarAdapter.h"
#include "controls/qt/ToolWindowWorkArea.h"
#include "DetailedMessages.h"
#include "FMSThumbnailBinding.h"
#include "LanguageChangeBinding.h"
#include "controls/qt/OpenGLDriver.h"
#include "controls/qt/ToolbarContainer.h"
#include "QtShellPorts.h"
#include "SeriesRecords.h"
#include "RoutinePortsBinding.h"
#include "container/RQComponentContainer.h"
#include "controls/OpenGLInfo.h"
#include "controls/qt/Cursors.h"
#include "controls/qt/QtSystemMetrics.h"
#include "controls/qt/RQMDIChild.h"
#include "controls/qt/RQMDIParent.h"
#include "controls/qt/RQStatusBarEx.h"
#include "StatusAndDropBinding.h"
#include "coretal/TranslationHook.h"
#include "database/ImageFolderCheck.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/qt/RQLiteDBInitForm.h"
#include "settings/AppInfo.h"
#include "settings/IniWrapper.h"
#include "settings/MainThreadInvoker.h"
#include "settings/RQRegistry.h"
#include "settings/SettingSaver.h"
#include "settings/SystemUtils.h"
#include "settings/Translator.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "settings/qt/TrayHost.h"
#include "shell/DefaultXml.h"
#include "controls/qt/RQDialogs.h"
#include "shell/EnabledActions.h"
#include "shell/MainCaption.h"
#include "shell/RQActionHandler.h"
#include "shell/qt/QtActionList.h"
#include "shell/qt/QtPopupMenu.h"
#include "shell/qt/QtHintWindow.h"

#if defined(QL_APP_WITH_DOCUMENTS)
#include "database/Study.h"
#include "documents/qt/RQCustomImageForm.h"
#include "documents/qt/ShellFormBindings.h"
#include "documents/qt/ShellImageForm.h"
#endif
#if defined(QL_APP_WITH_FULLMOUTH)
#include "fullmouth/qt/FMSFormFactory.h"
#include "view/qt/UberImage.h"
#endif

namespace {

// Serves as the translation hook and works in two steps. With a null buffer it returns the length
// of the translation without the terminator, so a caller needs that length plus one. With a buffer
// it copies at most capacity - 1 bytes and terminates them: 11 bytes into a capacity of 8 copies
// 7, puts the terminator at index 7 and returns 7. A null text is looked up as an empty one, and
// an exception ends as 0 instead of leaving the function.
int TranslateCallback(const char* text, char* buffer, int capacity)
{
    try {
        std::string translation = Translate(text ? text : "");
        if (!buffer) {
            return static_cast<int>(translation.size());
        }
        if (capacity <= 0) {
            return 0;
        }
        std::size_t n = std::min(translation.size(), static_cast<std::size_t>(capacity - 1));
        translation.copy(buffer, n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    } catch (...) {
        return 0;
    }
}

// The queued hand-off from worker threads, driven by Qt's event loop.
void EnsureQtInvoker()
{
    // The invoker is installed once per process and tied to the application object, not to a
    // window. Without an application object the flag stays false, so a later call tries again.
    static bool installed = false;
    if (!installed && QCoreApplication::instance()) {
        SetMainThreadInvoker(MakeQtMainThreadInvoker(QCoreApplication::instance()));
        installed = true;
    }
}

// HideCaptureActions hides these by name. The toolbar adapter skips unknown names without a
// message, so an entry that does not match its action exactly would leave that action visible.
const char* const kCaptureActions[] = {"ActionStartCapture_Intra",
                                       "ActionStartCapture_IntraLeft",
                                       "ActionStartCapture_IntraRight",
                                       "ActionStartCapture_IntraUpper",
                                       "ActionStartCapture_IntraLower",
                                       "ActionStartCapture_VQDVJD",
                                       "ActionEndCapture_ZORV",
                                       "ActionStartCapture_VozerIvi",
                                       "ActionStartCapture_TWAIN",
                                       "ActionStartCapture_Vistrel",
                                       "ActionStartCapture_VistrelFMS",
                                       "ActionStartCapture_Cendro",
                                       "ActionStartCapture_CendroFMS",
                                       "ActionStartCapture_Brisa",
                                       "ActionStartCapture_VQ3",
                                       "ActionStartCapture_XQV",
                                       "ActionStartCapture_Morrant",
                                       "ActionStartCapture_Quentar3D",
                                       "ActionStartCapture_VQ300",
                                       "ActionStartCapture_VQ30",
                                       "ActionStartCapture_SmallZentaM",
                                       "ActionStartCapture_SmallZentaMFMS",
                                       "ActionStartCapture_LargeZentaM",
                                       "ActionStartCapture_LargeZentaMFMS",
                                       "ActionStartCapture_SelectZentaM",
                                       "ActionStartCapture_SelectZentaMFMS",
                                       "ActionStartCapture_Flarix",
                                       "ActionStartCapture_FlarixFMS",
                                       "ActionStartCapture_Pilo",
                                       "ActionStartCapture_PiloFMS",
                                       "ActionStartCapture_TRM450",
                                       "ActionStartCapture_TRM450FMS",
                                       "ActionVistrelSettings",
                                       "ActionCendroSettings",
                                       "ActionBrisaSettings",
                                       "ActionVQ3Settings",
                                       "ActionXQVSettings",
                                       "ActionZentaSettingsDialog",
                                       "ActionDeviceInstallDialog",
                                       "ActionZentaMSettingsDialog",
                                       "ActionFlarixSettingsDialog",
                                       "ActionPiloSettingsDialog",
                                       "ActionCaptureDefaultsDialog",
                                       "ActionCBCTSettingsDialog",
                                       "ActionTRM450Settings"};

}  // namespace

// Builds the program in a fixed order: window and message sink, settings, translator, container,
// command line, database, components, form manager, action handler. The two early returns for the
// translator leave Container and everything after it unset, which is why later methods and the
// destructor test these members before using them.
TFormMain::TFormMain(const TRQMainFormOptions& options, QWidget* parent) : QMainWindow(parent), Options(options)
{
    // Design-time content: caption, document area, status bar, start timer.
    setWindowTitle("RQLite");
    resize(599, 429);
    // Registered globally and also lent to the document area, so it has to exist before both; the
    // destructor takes the global registration back.
    SystemMetrics = std::make_unique<TRQStyleSystemMetrics>();
    SetRQSystemMetrics(SystemMetrics.get());
    MDIParent = new TRQMDIParent(this);
    MDIParent->setObjectName("RQMDIParent");
    MDIParent->SetSystemMetrics(SystemMetrics.get());
    MDIParent->SetFocusOnActivate(false);
    MDIParent->SetShowLogo(false);
    MDIParent->SetTopColor(QColor(Qt::cyan));      // clAqua
    MDIParent->SetBottomColor(QColor(0, 0, 128));  // clNavy
    // The document area above the main status bar (aligned bottom).
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    StatusBar = new TRQStatusBarEx(client);
    StatusBar->setObjectName("RQStatusBarEx");
    StatusBar->SetHintColor(14809855);
    StatusBar->SetHintDisplayTime(5000);
    StatusBar->Model().SetProgressBarMax(100);
    StatusBar->Model().SetZoomPercentage(100);
    StatusBar->Model().SetTypeIdText("O");
    StatusBar->Model().SetProcessedStatusText("P");
    StatusBar->Model().SetStoreStatusText("S");
    StatusBar->Model().SetBatteryColor(clGreen);
    MDIParent->setParent(client);
    // The stretch factors give all spare height to the document area, while the status bar keeps
    // its own height.
    layout->addWidget(MDIParent, 1);
    layout->addWidget(StatusBar, 0);
    setCentralWidget(client);
    // The tool windows are first placed inside the document area, above the
    // status bar.
    SetToolWindowWorkArea([area = QPointer<QWidget>(MDIParent)]() -> QRect {
        // The callback is stored globally, so it watches the area through a QPointer. An empty
        // rectangle stands for an area that is gone or not visible yet.
        if (!area || !area->isVisible()) {
            return {};
        }
        return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    });
    // Only set up here. FormShow starts the timer, and a tick that finds the start phase over
    // stops it.
    TimerPatientDialog.setInterval(100);
    TimerPatientDialog.setSingleShot(false);
    connect(&TimerPatientDialog, &QTimer::timeout, this, [this] { TimerPatientDialogTimer(); });
    EnsureQtInvoker();

    // The sink has to be in place before the translator checks below, since a failed start reports
    // through it. A sink from the options is borrowed; otherwise the window makes and owns one.
    if (Options.Messages) {
        Messages = Options.Messages;
    } else {
        OwnMessages = std::make_unique<TRQQtMessageDialogs>(this);
        Messages = OwnMessages.get();
    }

    // Settings live in memory and start from the built-in document. A
    // settings wrapper made before (without these hooks) is let go, so that
    // the settings are read through them.
    Placement = TRQSizeInfo(0, 0, 640, 480, true);
    ReleaseIniWrapper();
    SetIniWrapperHooks(
        [this](TRQIniWrapper*, const std::string&, bool& handled, const std::string& xml) {
            // The whole document is replaced at each save and kept in memory; the read hook below
            // hands the same text back.
            SettingsDocument = xml;
            handled = true;
        },
        [this](TRQIniWrapper*, const std::string&, bool& handled, std::string& xml) {
            // The built-in settings are filled in at the first read and depend on the running
            // brand, so the brand flag has to be settled by then.
            if (SettingsDocument.empty()) {
                SettingsDocument = DefaultSettingsXml(GetRQAppInfo().IsQuentar);
            }
            xml = SettingsDocument;
            handled = true;
        });
    GetRQRegistry().Disabled = true;

    ProgramFolder = Options.ProgramFolder;
    // Later paths are made by plain joining, so the folder needs its slash: "/opt/viewer" with the
    // program name "Viewer" gives "/opt/viewer/Viewer.xml". An empty folder stays empty and the
    // names become relative.
    if (!ProgramFolder.empty() && ProgramFolder.back() != '/') {
        ProgramFolder += '/';
    }
    SettingsFileName = ProgramFolder + Options.ExeName + ".xml";
    // The file name and the section path form one string, to which readers append a section name
    // such as "General".
    SettingsPath = SettingsFileName + "\\Settings\\";
    // The program's own folder is the default; ParseCommandLine runs later and can replace it.
    CommandLine.ImageFolder = ProgramFolder;

    std::string dictionary = ProgramFolder + "Translations.mld";
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, so a folder that
    // cannot be read ends in the same message as an absent dictionary.
    if (!std::filesystem::is_regular_file(dictionary, ec)) {
        ShowStartupError("Application cannot be started. Translation file is missing.");
        return;
    }
    GetRQTranslator().SetFileName(dictionary);
    if (!GetRQTranslator().Open() || !GetRQTranslator().IsLoaded()) {
        ShowStartupError("Application cannot be started. Translator could not be initialized.");
        return;
    }

    // Set only after the dictionary has loaded, because the callback answers through the
    // translator. The destructor removes it.
    SetTranslationHook(&TranslateCallback);

    Container = std::make_unique<TRQComponentContainer>();
    Container->SettingsPath = SettingsPath;
    Container->SetSettingSaver(TRQSettingSaverPtr(new TRQIniWrapperSettingSaver(SettingsFileName)));
    // Hands out the same in-memory document as the read hook above, with the same first fill, so
    // both ways of reading the settings agree whichever comes first.
    Container->GetSettingsDocument = [this] {
        if (SettingsDocument.empty()) {
            SettingsDocument = DefaultSettingsXml(GetRQAppInfo().IsQuentar);
        }
        return SettingsDocument;
    };
    Container->SetMessageDialogs(Messages);
    // Runs before the default toolbar creator is considered, so that a creator supplied by the
    // options is found there and kept.
    if (Options.FillCreators) {
        Options.FillCreators(Container->Creators);
    }
    // The image folder is known from the command line alone: its scan starts
    // ahead of the menus, toolbars and components, which take the rest of
    // the start.
    ParseCommandLine(Options.Parameters);
    // Needs the parsed command line, from which it takes folder, mask and depth, and the
    // container, which takes over the database.
    CreateDatabase();
    // The shared actions as QActions, and the menus and toolbars built from
    // the built-in documents (unless the build brings its own toolbar container).
    QActions = new TRQQtActionList(Container->GetActionContainer(), this);
    // The document windows' image popup menus show these actions.
    SetPopupMenuMaker([actions = QActions](QMenu* menu) -> std::unique_ptr<IRQPopupMenu> {
        // The maker is stored globally and captures the action list, so the destructor clears it
        // before the list is deleted.
        return std::make_unique<TRQQtPopupMenu>(menu, actions);
    });
    // The program's icon: the main window's, and the document windows inside it take it.
    setWindowIcon(ProgramIcon());
    if (!Container->Creators.ToolbarContainer) {
        // The creator runs later, inside CreateToolbarContainer. The container then owns the
        // adapter and Toolbars merely points to it; with a toolbar container from the options
        // Toolbars is not set here, hence the tests before its uses.
        Container->Creators.ToolbarContainer = [this](TRQComponentContainer& container, const TRQComponentKeys&) {
            auto toolbars = std::make_unique<TRQControlsToolbarAdapter>(this, container.GetActionContainer(), QActions,
                                                                        SettingsPath);
            Toolbars = toolbars.get();
            return std::unique_ptr<IRQToolbarContainer>(std::move(toolbars));
        };
    }

    Container->OnGetEnabledActions = [this](TRQComponentContainer*, IRQDocumentForm* form, TRQNameList& names) {
        GetEnabledActions(form, names);
    };
    Container->OnGetImageDialogRows = [](TRQComponentContainer*, const std::string&, std::vector<std::string>& rows) {
        rows = {"Panorama", "Cephalo", "Intra", "FMS", "Photo"};
        if (GetRQAppInfo().ShowOstrelDevices) {
            rows.push_back("VT");
        }
    };
    Container->OnSettingsChanged = [this](TRQComponentContainer*) { ApplySettings(); };
    Container->OnGetDefaultMenuXml = [](TRQComponentContainer*, std::string& xml) { xml = DefaultMenuXml(); };
    Container->OnGetDefaultToolbarXml = [](TRQComponentContainer*, std::string& xml) { xml = DefaultToolbarXml(); };
    Container->OnUpdateCaption = [this](TRQComponentContainer*) { UpdateCaption(); };
    Container->OnBuildPopupMenu = [](TRQComponentContainer*, int formKind, std::vector<TRQPopupMenuItemInfo>& items,
                                     const std::string& area) { BuildImagePopupMenu(formKind, items, area); };
    Container->OnActionExecute = [this](TRQComponentContainer*, TRQAction* action) {
        // Actions that arrive before the handler is made are dropped and do not enter the
        // ExecutedActions record.
        if (action && ActionHandler) {
            ExecutedActions.push_back(action->GetName());
            ActionHandler->HandleAction(action);
        }
    };
    Container->OnGetMainFormSizeInfo = [this](TRQComponentContainer*, TRQSizeInfo& info) { info = Placement; };
    Container->OnSetMainFormSizeInfo = [this](TRQComponentContainer*, const TRQSizeInfo& info) {
        SetMainFormSizeInfo(info);
    };
    Container->OnBusyStart = [this](TRQComponentContainer*) { BusyStart(); };
    Container->OnBusyEnd = [this](TRQComponentContainer*) { BusyEnd(); };
    Container->OnError = [this](TRQComponentContainer*, TRQError& error) { ErrorOccurred(error); };
    // The full-mouth thumbnails lose a leaving series' slots through the
    // thumbnail editor, laid out by the capture template.
#if defined(QL_APP_WITH_FULLMOUTH)
    BindFMSThumbnailEditor(*Container, [] { return MakeTemplateSlots(); });
#else
    BindFMSThumbnailEditor(*Container, nullptr);
#endif

    BusyStart();  // the hourglass stays until the end of the first show
    LoadCustomCursors();
    InitializeComponents();
    DocumentArea = std::make_unique<TRQQtDocumentArea>(MDIParent);
    FrameMetrics = std::make_unique<TRQQtFrameMetrics>(*SystemMetrics);
    Container->SetMDIParent(DocumentArea.get());
#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_DOCUMENTS_HAVE_SHELL_PORT)
    // The document windows live in this main window's document area; they
    // find the patient and study of their series through the database.
    SetGlobalMDIParent(MDIParent);
    auto factory = std::make_unique<TRQDocumentFormFactory>();
    factory->ResolveRecords = [this](const CSafePtr<CImageSeries>& series, CSafePtr<CPatient>& patient,
                                     CSafePtr<CStudy>& study) {
        // Looked up at each call, because the factory is destroyed after the container. Without a
        // database the patient and study are left as the caller passed them.
        TRQLiteDatabase* database = Container ? Container->GetDatabase() : nullptr;
        if (database) {
            FindSeriesRecords(*database, series, patient, study);
        }
    };
#if defined(QL_APP_WITH_FULLMOUTH)
    // A full-mouth window's slot files are read ahead with their rows turned
    // as its grey displays show them, from the first window on (its opener
    // asks for the reads before the window exists).
    TRQUberImage::TTurnedRows::UseForDatabaseReadAhead();
    factory->MakeFMSForm = [] { return MakeHiddenFMSForm(); };
#endif
#if defined(QL_APP_WITH_TOMO_FORMS)
    // The tomography series windows come from their own factory.
    auto viewerFactory = std::make_unique<TRQViewerFormFactory>(std::move(factory));
    // The general factory has been moved into this one, so DocumentFactory owns both. The OpenGL
    // information is read when it is asked for, since the container receives it only further down.
    viewerFactory->SetOpenGLInfo([this] { return Container ? Container->OpenGLInfo : nullptr; });
    DocumentFactory = std::move(viewerFactory);
#else
    DocumentFactory = std::move(factory);
#endif
#endif
    // The three arguments are lent, not handed over. They have to outlive the form manager, so the
    // destructor resets the container before the factory. A build without document windows may
    // pass a null factory here.
    Container->CreateFormManager(DocumentArea.get(), DocumentFactory.get(), FrameMetrics.get());
    BindDocumentAreaEvents();
    if (Container->Components.OptionsDialog) {
        // The settings are loaded first, so that the two values set below win over whatever the
        // stored document says.
        Container->Components.OptionsDialog->LoadSettings();
        // The viewer shows an image group (the layers of a multilayer
        // panorama) in one window (mode 1) and offers the button that
        // switches to one window per image.
        Container->Components.OptionsDialog->SetStackImageViewMode(1);
        Container->Components.OptionsDialog->SetShowStackImageViewModeButton(true);
    }
    // Needs the components made above. From here on executed actions have a handler, and the
    // callbacks that follow connect it to the window and the container.
    ActionHandler = std::make_unique<TRQActionHandler>(Container->Components);
    ActionHandler->OnExit = [this](TRQActionHandler*) { CloseMainForm(); };
    ActionHandler->OnShowAboutBox = [this](TRQActionHandler*) { ShowAboutBox(); };
    Container->OnSeriesImported = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image) {
        ActionHandler->QuickImporterImageImported(series, image);
    };
    ActionHandler->OnError = [this](TRQActionHandler*, TRQError& error) { ErrorOccurred(error); };
    ActionHandler->OnSeriesDeleted = [this](const CSafePtr<CImageSeries>& series) {
        if (Container) {
            Container->SeriesDeletedUpkeep(series);
        }
    };
    ActionHandler->OnSeriesMoved = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& target) {
        if (Container) {
            Container->SeriesMovedUpkeep(series, target);
        }
    };
    ActionHandler->OnBusyStart = [this](TRQActionHandler*) { BusyStart(); };
    ActionHandler->OnBusyEnd = [this](TRQActionHandler*) { BusyEnd(); };
    Container->Components.OnScreenKeyboardCommand = [this] {
        std::string command;
        TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
        if (ini.Get()) {
            // The fallback applies twice: as the default for an absent entry, and below for an
            // entry that is present but empty.
            ini->ReadString(SettingsPath + "General", "on_screen_keyboard_command", command, "onboard");
        }
        return command.empty() ? std::string("onboard") : command;
    };
    Container->Components.RunProgram = [](const std::vector<std::string>& arguments) {
        return ::RunProgram(arguments, std::string());
    };
    Clipboard = std::make_unique<TRQQtClipboard>();
    Container->SetClipboard(Clipboard.get());
    RoutinePorts = std::make_unique<TRQRoutinePortsBinding>(this);
    // Uses the components' routine ports, so it follows InitializeComponents; the destructor
    // undoes it while the container still exists.
    RoutinePorts->Bind(Container->Components.Routines, Messages, ProgramFolder);
    // Information supplied by the options is borrowed. Otherwise the Qt driver is installed into
    // the global object first, and then wrapped for the container.
    if (Options.OpenGLInfo) {
        Container->OpenGLInfo = Options.OpenGLInfo;
    } else {
        InstallQtOpenGLDriver(GetOpenGLInfo());
        OpenGL = std::make_unique<TRQQtOpenGLInfo>(GetOpenGLInfo());
        Container->OpenGLInfo = OpenGL.get();
    }

    Container->DoGetEnabledActions();
    // Message boxes and progress windows carry the product's title; windows
    // keep their own captions (an application display name would be appended
    // to every one of them).
    MessageDialogApplicationTitle() = [title = windowTitle()] { return title; };
    Container->InitializeToolSelections();
    // Applies the settings once by hand through the same callback that later changes use, now that
    // toolbars, state and options dialog have been created.
    if (Container->OnSettingsChanged) {
        Container->OnSettingsChanged(Container.get());
    }
    ShowHideVTActions();
    HideTemplateActions();

    // Mouse wheel turns reach the active image form; the filter only observes.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            return;
        }
        // Coming back to the program restores a minimised window and then repaints the document
        // forms.
        if (isMinimized()) {
            showNormal();
        }
        if (Container && Container->GetFormManager()) {
            Container->GetFormManager()->RepaintForms();
        }
    });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            // A changed display: the main window comes back onto the screen.
            if (QScreen* s = QGuiApplication::primaryScreen()) {
                // Only a frame wholly outside the primary screen's usable area is moved; one that
                // still overlaps it stays where the user put it.
                if (!s->availableGeometry().intersects(frameGeometry())) {
                    move(s->availableGeometry().topLeft());
                }
            }
        });
    }
    // OpenGL failures (when a volume asks for the adapter's facts) are shown
    // like every other error.
    OpenGLErrorsBound = true;
    // The flag set above tells the destructor that the global handler belongs to this window.
    // After an early return it leaves that handler alone.
    GetOpenGLInfo().OnError = [this](void*, TRQError& error) { ErrorOccurred(error); };
    MDIParent->SetLogo(TRQBrandResources(GetRQAppInfo()).GetLogo().toImage());
    // Set last, so FormShow starts the scan only for a window whose construction ran to its end.
    StartupSucceeded = true;
}

// Takes everything down in dependency order and also copes with a start that returned early.
// Global callbacks go first, then document windows, toolbars, actions and the container, and last
// the objects the container had borrowed.
TFormMain::~TFormMain()
{
    // Both callbacks are global and refer to objects of this window, so they are cleared before
    // those objects go.
    SetToolWindowWorkArea(nullptr);
    SetPopupMenuMaker(nullptr);
    if (RoutinePorts && Container) {
        RoutinePorts->Unbind(Container->Components.Routines);
    }
    // The windows closed below report to nobody.
    if (MDIParent) {
        MDIParent->OnChildActivate = nullptr;
        MDIParent->OnChildDeactivate = nullptr;
        MDIParent->OnChildShow = nullptr;
        MDIParent->OnChildClosed = nullptr;
    }
    if (StatusBar) {
        StatusBar->Model().OnStudyButtonClick = nullptr;
        StatusBar->Model().OnGetPanelHint = nullptr;
    }
    // The binding was given the container, the status bar, the document area and the actions, so
    // it goes while they all still exist.
    StatusAndDrop.reset();
    TRQMouseButtonSwapper& swapper = GetMouseButtonSwapper();
    swapper.OnChange = nullptr;
    // The hook belongs to this window's filter object and has to be taken out before that object
    // is destroyed.
    swapper.SetHook(nullptr);  // a swap still on ends here
    qApp->removeEventFilter(this);
    if (OpenGLErrorsBound) {
        GetOpenGLInfo().OnError = nullptr;
    }
    TimerPatientDialog.stop();
    // Still set when the program ends during a scan; LiteDatabaseInitialized otherwise clears it.
    if (ScanWindow) {
        delete ScanWindow;
    }
    // The container frees its components, the database (joining a running
    // scan) and the state; then the action handler goes.
    // Document forms go first: they belong to the document area. The tool
    // windows let go of the active form's image before its view goes.
    if (Container) {
        // Announces that no form is active, while the tool windows and the form's view are both
        // still alive.
        Container->RQFormManagerActiveChanged(nullptr);
    }
    if (MDIParent) {
        // The list is returned by value, so deleting the windows does not disturb the loop.
        for (QMdiSubWindow* window : MDIParent->subWindowList()) {
            delete window;
        }
    }
    // The views of the actions go before the actions: the menus and toolbars,
    // then the QActions, then the container with the shared action list.
    if (Toolbars) {
        // The language events are released before the toolbar container they are bound to. The
        // adapter still lives inside the container object; its QPointer turns null with this
        // delete, so its own destructor skips the handler reset.
        UnbindLanguageEvents(Toolbars->GetContainer());
        delete Toolbars->GetContainer();
    }
    delete QActions;
    QActions = nullptr;
    Container.reset();
    ActionHandler.reset();
    // The form manager used this factory through a plain pointer and has gone with the container
    // just above.
    DocumentFactory.reset();
    SetRQSystemMetrics(nullptr);
    // An hourglass still showing is taken off whatever BusyCount says, as the override cursor
    // belongs to the application and would outlive the window.
    if (OverrideCursorSet) {
        QApplication::restoreOverrideCursor();
        OverrideCursorSet = false;
    }
    // The wrapper is let go while its hooks are still set. Only then are the hooks removed, since
    // they capture this window.
    ReleaseIniWrapper();
    SetIniWrapperHooks(nullptr, nullptr);
    SetTranslationHook(nullptr);
}

void TFormMain::ShowStartupError(const std::string& text)
{
    // Shown as written: the translator is not usable yet.
    Messages->ShowMessageDialog(text, rqmtError, rqmbOK);
    StartupSucceeded = false;
    RequestTermination();
}

// The quit is queued because a failed start calls this from the constructor, and
// QCoreApplication::quit has no effect before the event loop runs. The flag takes effect at once:
// closeEvent then accepts without asking, and FormShow starts no scan.
void TFormMain::RequestTermination()
{
    TerminateRequested = true;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

bool TFormMain::ParseCommandLine(const std::vector<std::string>& parameters)
{
    bool ok = ::ParseCommandLine(parameters, CommandLine);
    // Each unknown parameter gets its own message and the start goes on; the constructor does not
    // look at the result.
    for (const std::string& unknown : CommandLine.Unknown) {
        Messages->ShowMessageDialog(Translate("Unknown parameter:") + " " + unknown, rqmtError, rqmbOK);
    }
    return ok;
}

namespace {

// The class name of a document-area child that is no document window.
std::string ChildClassName(const QWidget* form) { return form ? form->metaObject()->className() : std::string(); }

}  // namespace

void TFormMain::BindDocumentAreaEvents()
{
    // Activation of a document window reaches its form; a child that is no
    // document window is reported by its class. The area's own "none
    // active" after the last window is no child at all.
    MDIParent->OnChildActivate = [this](TRQMDIParent*, QWidget* form) {
        if (form && Container) {
            // The cast gives null for a child that is not a document form, and the class name then
            // tells the container what was activated.
            Container->RQMDIParentChildActivate(dynamic_cast<IRQDocumentForm*>(form), ChildClassName(form));
        }
    };
    MDIParent->OnChildDeactivate = [this](TRQMDIParent*, QWidget* form) {
        if (form && Container) {
            Container->RQMDIParentChildDeactivate(dynamic_cast<IRQDocumentForm*>(form), ChildClassName(form));
        }
    };
    MDIParent->OnChildShow = [this](TRQMDIParent*, QWidget*) {
        if (Container) {
            Container->RQMDIParentChildShow();
        }
    };
    MDIParent->OnChildClosed = [this](TRQMDIParent*) {
        if (Container) {
            Container->RQMDIParentChildClosed();
        }
    };
    // The dropped image opens a moment later, when the drag has ended.
    Container->OnStartDeferredDrop = [this] {
        // The window is the timer's context object, so a pending drop is discarded if the window
        // is destroyed within the 100 ms.
        QTimer::singleShot(100, this, [this] {
            if (Container) {
                Container->RQDeferredDropFire();
            }
        });
    };
    StatusBar->Model().OnStudyButtonClick = [this](TRQStatusBarExModel*, bool newState, bool& allowChange) {
        if (Container) {
            Container->RQStatusBarExStudyButtonClick(newState, allowChange);
        }
    };
    StatusBar->Model().OnGetPanelHint = [this](TRQStatusBarExModel*, TRQStatusBarPanelType panel,
                                                std::string& hint) {
        if (Container) {
            Container->RQStatusBarExGetPanelHint(panel, hint);
        }
    };
    StatusAndDrop = std::make_unique<TRQStatusAndDropBinding>(Container.get(), StatusBar, MDIParent, QActions, this);
}

// Wires the callbacks before the database is handed over and its scan begins, so that no report of
// the scan can come too early for its receiver.
void TFormMain::CreateDatabase()
{
    auto database = std::make_unique<TRQLiteDatabase>();
    database->SetDatabaseFolder(CommandLine.ImageFolder);
    database->SetFileMask(CommandLine.FileMask);
    database->SetRecursive(CommandLine.Recursive);
    database->OnInitStart = [this](void*) { LiteDatabaseScanStarted(); };
    database->OnInitialized = [this](void*) { LiteDatabaseInitialized(); };
    database->SetOnProgress([this](void*, int percent) { LiteDatabaseProgress(percent); });
    database->SetOnBusyStart([this](void*) { BusyStart(); });
    database->SetOnBusyEnd([this](void*) { BusyEnd(); });
    database->SetOnError([this](void*, TRQError& error) { ErrorOccurred(error); });
    // Ownership passes to the container here and the local pointer is empty afterwards, so the
    // last step fetches the database from the container.
    Container->SetDatabase(std::move(database));
    // The DICOM data dictionary is filled once, before any scan thread reads it.
    if (!EnsureDefaultDcmDictionaryLoaded()) {
        // A dictionary that fails to load is reported, but it does not stop the start.
        TRQError error("The DICOM data dictionary could not be loaded.", 2, "TFormMain", "TFormMain", "", false);
        ErrorOccurred(error);
    }
    // The scan of the image folder begins as soon as its folder, mask and
    // depth are known, beside the rest of the start (the menus and toolbars,
    // the other components, the document area, the window's first show and
    // paint); its window, progress and end come once the start asks for the
    // scan, as without the head start.
    Container->GetDatabase()->StartInitAhead();
}

// Creates the components one after another and sets the viewer's limits on them. A component whose
// creator was not filled may be null, so its pointer is tested before its options are set.
void TFormMain::InitializeComponents()
{
    auto state = std::make_unique<TRQState>();
    // The starting flag is set before OnChange is connected, so UpdateState is not called while
    // the components do not exist yet.
    state->SetStarting(true);
    state->OnChange = [this](TRQState*) { UpdateState(); };
    state->OnActiveToolChange = [this](TRQState*, TRQActiveTool) {
        if (Container) {
            Container->SelectActiveTool();
        }
    };
    Container->SetState(std::move(state));

    Container->CreateToolbarContainer();
    // With the default creator, the call above has just set Toolbars, so the language events can
    // only be bound from here on.
    if (Toolbars) {
        BindLanguageEvents(Toolbars->GetContainer(), Container.get(), MDIParent, &Toolbars->GetMultiSelects());
    }
    MouseSwapFilter = std::make_unique<CQtMouseButtonSwapFilter>();
    GetMouseButtonSwapper().SetHook(MouseSwapFilter.get());
    GetMouseButtonSwapper().OnChange = [this](void*) {
        // Keeps the check mark in step with the swap state, whoever changed it.
        if (IRQToolbarContainer* toolbars = Container ? Container->Components.Toolbars : nullptr) {
            toolbars->SetActionCheck("ActionMouseButtonSwap", GetMouseButtonSwapper().GetSwapped());
        }
    };
    Container->CreatePatientList();
    Container->CreatePatientSearch();
    if (IRQPatientSearch* search = Container->Components.PatientSearch) {
        // The viewer works on found files, so patients can be looked up but not edited; the
        // patient editor and the image dialog below are made read-only as well.
        search->SetAutoSearchOnOpen(true);
        search->SetAllowPatientEdit(false);
        search->SetAllowSearchByImageDate(false);
    }
    Container->CreatePatientEditor();
    if (IRQPatientEditor* editor = Container->Components.Routines.PatientEditor) {
        editor->SetReadOnly(true);
    }
    Container->CreateStudyManager();
    Container->CreateStudyEditor();
    Container->CreateVTStudyManager();
    Container->CreateOptionsDialog();
    Container->CreateSaveDialog();
    Container->CreateImageDialog();
    if (IRQImageDialog* dialog = Container->Components.ImageDialog) {
        dialog->SetReadOnly(true);
        dialog->SetShowExportButton(false);
    }
    Container->CreateImageController();
    Container->CreatePseudoController();
    Container->CreateImageToolz();
    Container->CreateScout();
    Container->CreateImplantDialog();
    Container->CreatePrintDialog();
    HintWindow = std::make_unique<TRQQtHintWindow>();
    Container->SetHintWindow(HintWindow.get());
    Container->CreateColorMapContainer();
    Container->CreateDicomInfoDialog();
    Container->CreateCaptureTemplateDialogs();
    // The viewer fills no file-manager creator, so none is made here.
    Container->CreateFileManager();
    // The full workstation's small dialogs and viewers: none in the viewer,
    // which fills none of their creators.
    Container->CreateSmallDialogs();
}

// Busy phases nest and are counted, while the override cursor is set once. The sequence start,
// start, end, end counts 1, 2, 1, 0: the first call shows the hourglass and the last one removes
// it.
void TFormMain::BusyStart()
{
    ++BusyCount;
    if (BusyCount > 0 && !OverrideCursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        OverrideCursorSet = true;
    }
}

void TFormMain::BusyEnd()
{
    // A surplus end leaves the count at 0 instead of going negative, so the next start shows the
    // hourglass again.
    if (BusyCount > 0) {
        --BusyCount;
    }
    if (BusyCount <= 0 && OverrideCursorSet) {
        QApplication::restoreOverrideCursor();
        OverrideCursorSet = false;
    }
}

// The common end of the error callbacks wired in the constructor and in CreateDatabase. Silent
// errors and messages of type 3 stop here; the rest go to the user in a dialog.
void TFormMain::ErrorOccurred(TRQError& error)
{
    if (error.ErrorMessage.Silent) {
        return;
    }
    if (error.Kind == TRQError::KindMessage && error.ErrorMessage.Type == 3) {
        return;  // a log entry
    }
    Messages->ShowErrorDialog(error);
}

void TFormMain::UpdateCaption()
{
    TRQAppInfo& info = GetRQAppInfo();
    // The patient list knows the active patient: the caption is refreshed
    // while the list announces an activation, before the state's flag
    // follows.
    IRQPatientList* list = Container ? Container->Components.PatientList : nullptr;
    CSafePtr<CPatient> patient;
    // Without a list or an active patient the pointer stays empty, and MakeMainCaption is given
    // null.
    if (list) {
        patient = list->GetActivePatient();
    }
    std::string caption = MakeMainCaption(info.GetProductName(), info.GetVersionText(), patient.Get(),
                                          [](const std::string& text) { return Translate(text); });
    setWindowTitle(QString::fromStdString(caption));
}

// Gathers a snapshot of the state, the active form, the windows and the available components, and
// leaves the decision to GetEnabledActionNames. Absent objects become null, false or 0 in the
// input, so the method also works during the start.
void TFormMain::GetEnabledActions(IRQDocumentForm* activeForm, TRQNameList& names)
{
    TRQEnabledActionsInput input;
    input.State = Container ? Container->GetState() : nullptr;
    if (activeForm) {
        input.FormActions = activeForm->GetFormActions();
    }
    TRQFormManager* manager = Container ? Container->GetFormManager() : nullptr;
    input.HasActiveImageForm = manager && manager->GetActiveImageForm();
    input.ImageFormCount = manager ? manager->GetImageFormCount() : 0;
    input.StudyManager = Container ? Container->Components.StudyManager : nullptr;
    input.StudyManagerVisible = input.StudyManager && input.StudyManager->GetVisible();
    if (Container) {
        const TRQShellComponents& c = Container->Components;
        // Tool windows that were not created are passed as null, so their actions are added to the
        // ones to be left out; the dialogs below are treated likewise.
        AddMissingToolWindowActions({c.ImageController, c.Navigator, c.StatusView, c.Notifier, c.StudyManager},
                                    input.MissingComponentActions);
        TRQDialogPresence dialogs;
        dialogs.PrintDialog = c.Routines.PrintDialog != nullptr;
        dialogs.PatientEditor = c.Routines.PatientEditor != nullptr;
        dialogs.SaveDialog = Container->GetSaveDialog() != nullptr;
        AddMissingDialogActions(dialogs, input.MissingComponentActions);
    }
    GetEnabledActionNames(input, names);
    // This action is hidden, not just greyed out, while it is not among the enabled names.
    if (IRQToolbarContainer* toolbars = Container ? Container->Components.Toolbars : nullptr) {
        toolbars->SetActionVisibility("ActionToggleImageGroupViewMode",
                                      names.count("ActionToggleImageGroupViewMode") > 0);
    }
}

// Brings tool windows, dialogs, status bar and toolbars in line with the current state. It runs at
// each state change and is also called directly by FormShow and the start timer, so repeated calls
// have to give the same result.
void TFormMain::UpdateState()
{
    if (!Container) {
        return;
    }
    Container->UpdateEnabledActions();
    TRQState* state = Container->GetState();
    TRQShellComponents& c = Container->Components;
    // Tool windows stay hidden until both the start and the scan are over. The flag also implies a
    // state object, so the conditions below may use state once ready has been tested.
    bool ready = state && !state->GetScanning() && !state->GetStarting();
    // Without toolbars nothing counts as checked, and the windows that depend on a check mark stay
    // hidden.
    auto checked = [&](const char* name) { return c.Toolbars && c.Toolbars->GetActionCheck(name); };
    if (c.PatientList) {
        c.PatientList->SetVisible(ready);
    }
    if (c.ImageController) {
        c.ImageController->SetVisible(ready && checked("ActionToggleImageController"));
    }
    if (IRQToolWindow* pseudo = Container->GetPseudoController()) {
        pseudo->SetVisible(ready && state->GetActiveTool() == rqatColorPick);
    }
    if (c.Navigator) {
        c.Navigator->SetVisible(ready && checked("ActionToggleNavigator"));
    }
    if (c.StudyManager) {
        // Visible only when four things hold besides the component itself: the start is over,
        // DICOM mode is on, the action is checked and a patient is active.
        c.StudyManager->SetVisible(ready && state->DicomMode && checked("ActionToggleStudyManager") &&
                                   state->PatientActive);
    }
    HideCaptureActions();
    Container->UpdateCaptureStatus();
    bool dicom = state && state->DicomMode;
    if (c.PatientSearch) {
        c.PatientSearch->SetDICOMMode(dicom);
    }
    if (c.ImageDialog) {
        c.ImageDialog->SetDICOMMode(dicom);
        c.ImageDialog->SetShowStoreButton(false);
    }
    if (StatusBar) {
        StatusBar->Model().SetMode(dicom ? rqsmDICOM : rqsmNormal);
    }
    if (c.Toolbars) {
        c.Toolbars->SetLanguageAndToolbarMenusEnabled(true);
    }
    Container->UpdateStudyManager();
    if (c.Toolbars) {
        TRQLiteDatabase* database = Container->GetDatabase();
        // With a single patient there is nothing to choose between, as ContinueAfterScan opens
        // that one directly.
        c.Toolbars->SetActionVisibility("ActionOpenPatient", database && database->GetPatientCount() > 1);
    }
}

void TFormMain::ApplySettings()
{
    if (!Container) {
        return;
    }
    TRQState* state = Container->GetState();
    IRQOptionsDialog* options = Container->Components.OptionsDialog;
    if (state) {
        // Selection 1 means DICOM mode. Without an options dialog both modes are switched off.
        state->SetDicomMode(options && options->GetModeSelection() == 1);
        state->SetHipaaMode(options && options->GetHIPAAMode());
    }
    IRQToolbarContainer* t = Container->Components.Toolbars;
    if (!t) {
        return;
    }
    bool dicom = state && state->DicomMode;
    // The two mode actions carry opposite check marks, so exactly one of them is checked, even
    // without a state object.
    t->SetActionCheck("ActionNormalMode", !dicom);
    t->SetActionCheck("ActionDICOMMode", dicom);
    t->SetActionVisibility("ActionNormalMode", true);
    t->SetActionVisibility("ActionDICOMMode", true);
    // These actions stay hidden in both modes, while the study actions in the next loop follow the
    // mode.
    for (const char* name :
         {"ActionDICOMSettingsDialog", "ActionShowWorklist", "ActionDICOMPrint", "ActionStoreDestination",
          "ActionStoreImage", "ActionStoreAllPatientImages", "ActionQueryRetrieve", "ActionDICOMVerification",
          "ActionToggleNotifier", "ActionCreateNewStudy", "ActionDeleteSelectedStudy", "ActionActivateSelectedStudy",
          "ActionMoveSelectedStudy"}) {
        t->SetActionVisibility(name, false);
    }
    for (const char* name : {"ActionToggleStudyManager", "ActionEditSelectedStudy", "ActionEditStudyMngrColumns",
                             "ActionRefreshStudyList", "ActionStudyInfo"}) {
        t->SetActionVisibility(name, dicom);
    }
    t->SetToolbarAvailability("DICOM", false);
}

// Called from UpdateState, so the capture actions are hidden afresh each time the state changes.
void TFormMain::HideCaptureActions()
{
    IRQToolbarContainer* t = Container ? Container->Components.Toolbars : nullptr;
    if (!t) {
        return;
    }
    for (const char* name : kCaptureActions) {
        t->SetActionVisibility(name, false);
    }
    t->SetToolbarAvailability("Image capturing", false);
    // The options show no device pages.
    if (IRQOptionsDialog* options = Container->Components.OptionsDialog) {
        options->SetCBCTSettingsVisible(false);
        options->SetXrayModalitiesVisible(false);
    }
}

void TFormMain::HideTemplateActions()
{
    IRQToolbarContainer* t = Container ? Container->Components.Toolbars : nullptr;
    if (!t) {
        return;
    }
    t->SetActionVisibility("ActionCreateEmptyFMS", false);
    t->SetActionVisibility("ActionEditTemplate", false);
    if (IRQOptionsDialog* options = Container->Components.OptionsDialog) {
        options->SetFMSSettingsVisible(true);
    }
}

void TFormMain::ShowHideVTActions()
{
    IRQToolbarContainer* t = Container ? Container->Components.Toolbars : nullptr;
    if (!t) {
        return;
    }
    // The flag governs the options page, the first list of actions and the toolbar together. The
    // second list is hidden whatever the flag says.
    bool maker = GetRQAppInfo().ShowOstrelDevices;
    if (IRQOptionsDialog* options = Container->Components.OptionsDialog) {
        options->SetVTSettingsVisible(maker);
    }
    for (const char* name : {"ActionFilterUnsharpMasking2",
                             "ActionFilter3DSumWeak",
                             "ActionFilter3DSumNormal",
                             "ActionFilter3DSumStrong",
                             "ActionSetStackView",
                             "ActionSetMatrixView",
                             "ActionSelectAllVTImages",
                             "ActionAdjustSliceAngle",
                             "ActionLockSliceAngle",
                             "ActionResetSliceAngleToZero",
                             "ActionResetSliceAngleToSuggestion",
                             "ActionResetSliceAngle",
                             "ActionResetSliceAngleAndChange",
                             "ActionToggleIgnoreImage",
                             "ActionToggleBookmarkFilter",
                             "ActionToggleImageBookmark",
                             "ActionShowCubeView",
                             "ActionSliceSumThicknessMinimum",
                             "ActionSliceSumThicknessModerate",
                             "ActionSliceSumThicknessThick",
                             "ActionSliceSumThicknessMaximum"}) {
        t->SetActionVisibility(name, maker);
    }
    for (const char* name :
         {"ActionImportVTSeries", "ActionShowRecoTaskList", "ActionStartReconstruction", "ActionAssociateWithPan",
          "ActionRemovePanAssociation", "ActionUpdateFiducialCalibData", "ActionResetFiducialCalibData",
          "ActionFindFiducials", "ActionFindFiducialsManually", "ActionEditFiducials", "ActionFiducialCalibration"}) {
        t->SetActionVisibility(name, false);
    }
    t->SetToolbarAvailability("Volumetric Tomography", maker);
}

// The order matters. The window first returns to its normal state, so that size and place apply to
// the restored window, and is maximised only after that. Placement is assigned last because
// resizeEvent writes to it along the way.
void TFormMain::SetMainFormSizeInfo(const TRQSizeInfo& info)
{
    setWindowState(Qt::WindowNoState);
    // The place is the frame's, as x() and y() read it back (resizeEvent).
    resize(info.Width, info.Height);
    move(info.Left, info.Top);
    if (info.Maximized) {
        setWindowState(Qt::WindowMaximized);
    }
    Placement = info;
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later show events, such as a return from hiding, must not start the scan a second time.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    if (StartupSucceeded && !TerminateRequested && Container) {
        if (Toolbars && Toolbars->GetWindowMenu()) {
            MDIParent->SetWindowMenu(Toolbars->GetWindowMenu());
        }
        if (Container->Components.PatientList) {
            Container->Components.PatientList->SetVisible(true);
        }
        Container->UpdateToolActions();
        UpdateState();
        Container->UpdateStudyManager();
        Container->SelectActiveTool();
        TRQState* state = Container->GetState();
        // Scanning is set before starting is cleared. In the other order both flags would be off
        // for a moment, and an UpdateState in between would take the program for ready.
        state->SetScanning(true);
        state->SetStarting(false);
        TimerPatientDialog.start();
        // The first tick comes as soon as the shown window has been painted
        // (the pending events have run), not a whole interval later; the
        // timer goes on ticking every 100 ms while the start is not over.
        QTimer::singleShot(0, this, [this] {
            // If a regular tick came first it has already stopped the timer, and this extra one
            // does nothing.
            if (TimerPatientDialog.isActive()) {
                TimerPatientDialogTimer();
            }
        });
    }
    // Matches the BusyStart in the constructor. After a failed start that call was not reached,
    // and BusyEnd then leaves the count at 0.
    BusyEnd();
}

void TFormMain::TimerPatientDialogTimer()
{
    TRQState* state = Container ? Container->GetState() : nullptr;
    // While the start lasts the timer keeps running and the next tick tries again.
    if (!state || state->GetStarting()) {
        return;
    }
    // Stopped before the scan is requested, so one start leads to one StartInit call.
    TimerPatientDialog.stop();
    UpdateState();
    if (TRQLiteDatabase* database = Container->GetDatabase()) {
        database->StartInit();
    }
}

void TFormMain::LiteDatabaseScanStarted()
{
    ScanWindow = new TRQLiteDBInitForm(this);
    // The window is kept when it closes, because LiteDatabaseInitialized still uses the pointer
    // and frees it.
    ScanWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    ScanWindow->OnCancel = [this](TRQLiteDBInitForm*) { LiteDBInitCancel(); };
    ScanWindow->show();
}

void TFormMain::LiteDatabaseProgress(int percent)
{
    if (ScanWindow) {
        ScanWindow->SetProgress(percent);
    }
}

void TFormMain::LiteDBInitCancel()
{
    // The flag is set before the scan is told to stop, since LiteDatabaseInitialized reads it to
    // choose between ending the program and going on.
    ScanCancelled = true;
    if (Container && Container->GetDatabase()) {
        Container->GetDatabase()->TerminateInit();
    }
}

void TFormMain::LiteDatabaseInitialized()
{
    if (ScanWindow) {
        // The cancel handler goes first, so that hiding the window cannot count as a cancel.
        // Deletion is deferred in case one of the window's own events is still being handled.
        ScanWindow->OnCancel = nullptr;
        ScanWindow->hide();
        ScanWindow->deleteLater();
        ScanWindow = nullptr;
    }
    if (ScanCancelled) {
        RequestTermination();  // the scanning flag stays set: nothing else runs
        return;
    }
    // Go on once the pending events have run (a queued continuation).
    QTimer::singleShot(0, this, [this] { ContinueAfterScan(); });
}

// Decides how the program opens once the scan has ended: with no patient it explains and quits,
// with one it opens that patient's images, and with more it lets the user choose. Unreadable files
// are reported before either opening.
void TFormMain::ContinueAfterScan()
{
    if (!Container) {
        return;
    }
    ScanFinished = true;
    TRQLiteDatabase* database = Container->GetDatabase();
    int count = database ? database->GetPatientCount() : 0;
    if (count == 0) {
        // The folder and why nothing was found go to the message's details.
        std::string details =
            ImageFolderProblemDetails(CommandLine.ImageFolder, CheckImageFolder(CommandLine.ImageFolder),
                                      [](const std::string& text) { return Translate(text); });
        if (database && !database->GetScanProblems().empty()) {
            // Scan problems follow the folder's own explanation after a blank line.
            details += "\n\n" + ScanProblemDetails(database->GetScanProblems(),
                                                    [](const std::string& text) { return Translate(text); });
        }
        ShowMessageWithDetails(*Messages, Translate("No images were found. Viewer will now close."), details,
                               rqmtInformation, rqmbOK);
        RequestTermination();
        return;
    }
    // The database cannot be null here, because without one the count is 0 and the method has
    // already returned.
    if (!database->GetScanProblems().empty()) {
        // One message for everything the scan passed over or read only in
        // part, before the patients open.
        ShowMessageWithDetails(*Messages, Translate("Some files in the image folder could not be read."),
                               ScanProblemDetails(database->GetScanProblems(),
                                                  [](const std::string& text) { return Translate(text); }),
                               rqmtWarning, rqmbOK);
    }
    if (count == 1) {
        std::list<CSafePtr<CPatient>> patients;
        database->GetPatientList(patients);
        if (!patients.empty() && Container->Components.PatientList) {
            // The only patient goes into the list first, so that the open-image action that
            // follows has someone to work on.
            Container->Components.PatientList->AddPatient(patients.front(), true);
        }
        Container->ExecuteActionByName("ActionOpenImage", true);
    } else {
        if (isMinimized()) {
            showNormal();
        }
        Container->ExecuteActionByName("ActionOpenPatient", true);
    }
    if (TRQState* state = Container->GetState()) {
        // Until this line FormCloseQuery refuses to close and UpdateState keeps the tool windows
        // hidden, even though the scan itself has ended.
        state->SetScanning(false);
    }
    StartFinished = true;
    emit StartHasEnded();
}

// Tells whether the window may close. The steps run in sequence and the first refusal ends them:
// capture source, document forms, document area, patient list. The closing flag is set only once
// all have agreed.
bool TFormMain::FormCloseQuery()
{
    TRQState* state = Container ? Container->GetState() : nullptr;
    // A start that ended early has no forms or patients to ask about, so closing is allowed at
    // once.
    if (!state || !ActionHandler) {
        if (state) {
            state->SetClosing(true);
        }
        return true;
    }
    // Start and scan cannot be interrupted by closing the window; the scan window's cancel takes
    // the way through RequestTermination instead.
    if (state->GetScanning() || state->GetStarting()) {
        return false;
    }
    // A capture source whose unit still holds an image asks the user first.
    if (IRQImageCapture* capture = Container->GetImageCapture(); capture && !capture->QueryCloseApplication()) {
        return false;
    }
    TRQFormManager* manager = Container->GetFormManager();
    bool ok = !manager || manager->CloseForms(std::string());
    // Forms that report success are not enough: windows of other kinds left in the area also keep
    // the program open.
    ok = ok && (!DocumentArea || DocumentArea->GetSubWindowCount() == 0);
    if (ok && Container->Components.PatientList) {
        ok = Container->Components.PatientList->CloseAllPatients();
    }
    if (ok) {
        state->SetClosing(true);
        ActionHandler->ConfirmClipboardOnClose();
    }
    return ok;
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // After a termination request nothing is asked, so a scan whose flag stays set cannot block
    // the exit.
    if (TerminateRequested || FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TFormMain::KeepTitleBarOnScreen()
{
    if (isMaximized() || isMinimized() || isFullScreen() || !screen()) {
        return;
    }
    // The window system may place the frame by the client area's place
    // (the main window exists before its frame is known), which puts the
    // title bar above the screen's top; it comes back down, as does a frame
    // left of the screen.
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // Moves right or down only. With an available area starting at (0, 27), a frame at (-5, 10)
    // goes to (0, 27), while one hanging over the right or bottom edge keeps its place.
    const QPoint place(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
    if (place != frame.topLeft()) {
        move(place);
    }
}

void TFormMain::changeEvent(QEvent* event)
{
    // Just notes the return from the maximised state. The check of the title bar waits for
    // resizeEvent, where the restored geometry has arrived.
    if (event->type() == QEvent::WindowStateChange &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) && !isMaximized()) {
        // The restored place arrives with the size that follows.
        RestoredFromMaximised = true;
    }
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        TRQState* state = Container ? Container->GetState() : nullptr;
        if (state && (state->GetStarting() || state->GetScanning())) {
            // Minimising is refused while the program starts or scans.
            auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // Deferred until the current state change has been handled. Only the minimised bit is
            // removed from the old state, so a maximised window comes back maximised.
            QTimer::singleShot(0, this,
                               [this, old = change->oldState()] { setWindowState(old & ~Qt::WindowMinimized); });
        }
    }
    QMainWindow::changeEvent(event);
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (RestoredFromMaximised && !isMaximized() && !isMinimized()) {
        RestoredFromMaximised = false;
        // Queued once more, so that the frame is measured after the resize has been dealt with.
        QTimer::singleShot(0, this, [this] { KeepTitleBarOnScreen(); });
    }
    if (!isMaximized() && !isMinimized()) {
        Placement = TRQSizeInfo(x(), y(), width(), height(), false);
    } else if (isMaximized()) {
        // The last normal rectangle is kept for a later restore. A window of 800 by 600 at (50,
        // 40) that is maximised leaves exactly these numbers in Placement, with the flag set.
        Placement.Maximized = true;
    }
    // The study manager follows the new size, except after a termination request, when nothing
    // more is to be updated.
    if (Container && !TerminateRequested) {
        Container->UpdateStudyManager();
    }
}

// Installed on the application object, so it sees events of all objects in the main thread and has
// to stay cheap for those that are not wheel turns.
bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // Seen once per turn: at the window, before it reaches the widgets.
    if (event->type() == QEvent::Wheel && watched && watched->isWindowType() && Container &&
        Container->GetFormManager()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Whole notches of 120 (toward zero); a smaller turn passes 0.
        int notches = TRQFormManager::WheelNotches(wheel->angleDelta().y());
        // The form manager passes the count to the active form: an angle of -300 arrives as -2.
        Container->GetFormManager()->ForwardToActiveForm(notches);
    }
    return QMainWindow::eventFilter(watched, event);  // observe, never consume
}

void TFormMain::CloseMainForm() { close(); }

void TFormMain::ShowAboutBox()
{
    // The release date the build was configured with, in the locale's short date form.
    ExecuteAboutBox(this, false, BuildDateToDisplayText(GetBuildDateString()), nullptr);
}
