#pragma once
// The component container: holds one pointer for every dialog, tool window
// and service component of the program, creates those of this edition
// through the creator table the program fills, loads their settings, binds
// their events and reports to its owner through a fixed set of owner events.
// A component without a creator stays null, and every use tests it first.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container/DeviceCheckRoutine.h"
#include "container/FileManagerPorts.h"
#include "container/OptionsEvents.h"
#include "container/PatientHandlerPorts.h"
#include "container/PeripheryPorts.h"
#include "container/TestTools.h"
#include "container/StudyManagerPorts.h"
#include "controls/ProgressValues.h"
#include "coretal/SafePtr.h"
#include "database/FMSeries.h"
#include "database/RQLiteDatabase.h"
#include "settings/RQError.h"
#include "settings/SettingSaver.h"
#include "settings/SizeInfo.h"
#include "shell/DicomPrintPorts.h"
#include "shell/DicomStoring.h"
#include "shell/DocumentFormPort.h"
#include "shell/FormStatePort.h"
#include "shell/PopupMenuItem.h"
#include "shell/RQActionContainer.h"
#include "shell/RQActionHandler.h"
#include "shell/RQFormManager.h"
#include "shell/RQState.h"
#include "shell/ShellPorts.h"
#include "shell/ToolWindowPorts.h"

class CImage;
class CImageSeries;
class CPatient;
class TDcmConfig;
class TRQComponentContainer;
class TRQStatusBarExModel;
struct TRQExportParams;

// Where a created component keeps its settings: a section beneath the
// container's settings path, or a fixed key ("Settings\...") of the saver.
struct TRQComponentKeys {
    TRQSettingSaverPtr Saver;
    std::string Path;
};

template <class T>
using TRQCreator = std::function<std::unique_ptr<T>(TRQComponentContainer& container, const TRQComponentKeys& keys)>;

// The creators of the components that exist in this build; an empty creator
// leaves the component's pointer null.
struct TRQComponentCreators {
    TRQCreator<IRQToolbarContainer> ToolbarContainer;
    TRQCreator<IRQPatientList> PatientList;
    TRQCreator<IRQPatientSearch> PatientSearch;
    TRQCreator<IRQComponent> PatientEditor;
    TRQCreator<IRQStudyManager> StudyManager;
    TRQCreator<IRQComponent> StudyEditor;
    TRQCreator<IRQComponent> VTStudyManager;
    TRQCreator<IRQOptionsDialog> OptionsDialog;
    TRQCreator<IRQComponent> SaveDialog;
    TRQCreator<IRQImageDialog> ImageDialog;
    TRQCreator<IRQImageController> ImageController;
    TRQCreator<IRQToolWindow> PseudoController;
    TRQCreator<IRQImageToolz> ImageToolz;
    TRQCreator<IRQNavigator> Navigator;
    TRQCreator<IRQComponent> ImplantDialog;
    TRQCreator<IRQComponent> PrintDialog;
    TRQCreator<IRQColorMapContainer> ColorMapContainer;
    TRQCreator<IRQComponent> DicomInfoDialog;
    TRQCreator<IRQToolWindow> StatusView;
    // The capture template dialogs (the capture workstation's; null here).
    TRQCreator<IRQIntraCaptureDialog> IntraCaptureDialog;
    TRQCreator<IRQTemplateSelectDialog> TemplateSelectDialog;
    // The full workstation's file manager (empty in the viewer).
    TRQCreator<IRQFileManagerComponent> FileManager;
    // The full workstation's tomography processing tools and reconstruction
    // queue (empty in the viewer: the form manager's requests answer false).
    TRQCreator<IRQFiducialFinder> FiducialFinder;
    TRQCreator<IRQFiducialDialog> ManualFiducialFinder;
    TRQCreator<IRQFiducialDialog> FiducialEditor;
    TRQCreator<IRQSliceScoutGenerator> SliceScoutGenerator;
    TRQCreator<IRQRecoQueue> RecoQueue;
    // The full workstation's small dialogs, the retrieve-status notifier,
    // the monitor test, the full-screen viewer and the restore-media
    // selector (all empty in the viewer, whose actions for them stay off).
    TRQCreator<IRQModalComponent> LightBox;
    TRQCreator<IRQModalComponent> ContactInfo;
    TRQCreator<IRQModalComponent> LegalInfo;
    TRQCreator<IRQModalComponent> SystemInfo;
    TRQCreator<IRQModalComponent> DeviceInstallDialog;
    TRQCreator<IRQZentaMSettingsPort> ZentaMSettings;
    TRQCreator<IRQCaptureSettingsPort> CaptureSettings;
    TRQCreator<IRQToolWindow> Notifier;
    TRQCreator<IRQMonitorTest> MonitorTest;
    TRQCreator<IRQFullScreenViewerPort> FullScreenViewer;
    TRQCreator<IRQRestoreMediaPort> RestoreMediaSelector;
    // The full workstation's simple image dialog, the form manager's
    // panorama selector (empty in the viewer: nothing is chosen there).
    TRQCreator<IRQPanoramaSelector> SimpleImageDialog;
};

class TRQComponentContainer {
public:
    TRQComponentContainer();
    // Frees what it owns: the components it created and the database and
    // state the owner handed to it (the database joins its scan thread).
    // The owner's hint window is not the container's to free.
    ~TRQComponentContainer();
    TRQComponentContainer(const TRQComponentContainer&) = delete;
    TRQComponentContainer& operator=(const TRQComponentContainer&) = delete;

    void SetSettingSaver(const TRQSettingSaverPtr& saver);
    const TRQSettingSaverPtr& GetSettingSaver() const { return SettingSaver; }
    std::string SettingsPath;
    std::string Language = "English";
    bool LanguageInitialized = false;
    std::string DeviceCheckAddress;
    // The print dialog's page settings as loaded (the XML of the children of
    // print_settings).
    std::string PrintSettingsXml;
    // Supplies the whole settings document (print_settings is read from it).
    std::function<std::string()> GetSettingsDocument;

    TRQComponentCreators Creators;

    // The components, reached by every other part through the container.
    TRQShellComponents Components;
    TRQActionContainer* GetActionContainer() const { return ActionContainer.get(); }
    TRQLiteDatabase* GetDatabase() const { return Database.get(); }
    TRQState* GetState() const { return State.get(); }
    TRQFormManager* GetFormManager() const { return FormManager.get(); }
    IRQRecoQueue* GetRecoQueue() const { return RecoQueue.get(); }

    // Handed over by the owner.
    void SetDatabase(std::unique_ptr<TRQLiteDatabase> database);
    void SetState(std::unique_ptr<TRQState> state);
    void SetMDIParent(IRQMDIParent* parent) { Components.MDIParent = parent; }
    void SetMessageDialogs(IRQMessageDialogs* messages) { Components.Messages = messages; }
    void SetClipboard(IRQClipboard* clipboard) { Components.Clipboard = clipboard; }
    // The owner's hint window: used, never freed here.
    // The main form's hint window (the main form owns it); the routines
    // show their progress in it.
    void SetHintWindow(IRQHintWindow* hint)
    {
        HintWindow = hint;
        Components.Routines.Hint = hint;
    }
    IRQHintWindow* GetHintWindow() const { return HintWindow; }

    // Creation of the components (each once).
    void CreateToolbarContainer();
    void CreatePatientList();
    void CreatePatientSearch();
    void CreatePatientEditor();
    void CreateStudyManager();
    void CreateStudyEditor();
    void CreateVTStudyManager();
    void CreateOptionsDialog();
    void CreateSaveDialog();
    void CreateImageDialog();
    // The intraoral capture dialog and the template select dialog, when
    // their creators are set; with either of them the form manager's
    // template list is the database's.
    void CreateCaptureTemplateDialogs();
    // Hands an image of the capture source to the full-mouth series window
    // that captures into its slots (the state's active series window), for
    // the study it shows; false when none takes it.
    bool HandCapturedImage(int source, const CSafePtr<CImage>& image, std::string& seriesGuid);
    void CreateImageController();
    void CreatePseudoController();
    void CreateImageToolz();
    void CreateScout();
    void CreateImplantDialog();
    void CreatePrintDialog();
    void CreateColorMapContainer();
    void CreateDicomInfoDialog();
    // The status view (not created by this edition's program).
    void CreateStatusView();
    // The small dialogs, the notifier, the monitor test, the full-screen
    // viewer, the restore-media selector and the simple image dialog whose
    // creators are set; each created one goes into the action handler's and
    // routines' slots, the simple image dialog to the form manager.
    void CreateSmallDialogs();
    IRQFullScreenViewerPort* GetFullScreenViewer() const { return FullScreenViewer.get(); }
    IRQRestoreMediaPort* GetRestoreMediaSelector() const { return RestoreMediaSelector.get(); }
    IRQPanoramaSelector* GetSimpleImageDialog() const { return SimpleImageDialog.get(); }
    // A form's full-screen request: the viewer takes the picture and shows
    // it; false without a viewer.
    bool RQFormManagerShowFullScreen(const CSafePtr<CImage>& picture);
    // Creates the file manager, binds its events and hands it to the
    // routines and the form manager (after CreateFormManager).
    void CreateFileManager();
    IRQFileManagerComponent* GetFileManager() const { return FileManager.get(); }
    // Takes an imported series after the database stored it (the shell's
    // import handler: stores the log entry and opens the image).
    std::function<void(const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image)> OnSeriesImported;
    // The language changed: the import dialogs' filters are made again.
    void UpdateFileManagerFilters();
    // The form manager's DICOM information requests go to the dialog.
    void BindDicomInfoDialog();
    void CreateFormManager(IRQDocumentArea* area, IRQDocumentFormFactory* factory, const IRQFrameMetrics* metrics);

    TRQAction* FindAction(const std::string& name) const;
    bool ExecuteActionByName(const std::string& name, bool notify);
    void ActionContainerExecute(TRQAction* action);
    std::string GetActionHint(const std::string& name, bool longPart) const;
    bool ShowImageFolderOfPatient(const CSafePtr<CPatient>& patient);
    void ToolbarVisibilityChanged();

    // Events of the tool windows.
    void RQImageControllerVisibilityChanged(bool byUser);
    void RQImageControllerPresetClick(int preset);
    void RQPseudoControllerVisibilityChanged(bool byUser);
    void RQScoutVisibilityChanged(bool byUser);
    void RQImageToolzQueryParentClientArea(int& width, int& height) const;
    void RQImageControllerHistogramScaleChange();
    void RQImageToolzActiveCursorChange(int cursor);
    void RQImageToolzZoomLimitHit(IRQDocumentForm* sender);
    void RQImageToolzQueryFormMinSize(int& width, int& height) const;
    void RQScoutActiveProjIndexChange();
    void RQScoutSliceChange(int activeLocType, bool changedByUser);
    void RQScoutSliceChangeEnd(int activeLocType);
    void RQScoutNavViewAreaChange(bool changed);
    void RQScoutSliceLockClick(int index);
    void RQScoutAdd3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end);
    void RQScoutChangeActive3DMeasurement(const std::string& guid);
    void RQScoutMove3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end);
    void RQScoutMove3DMeasurementText(const std::string& guid, const TRQMeasurementLabelPosition& position);
    void RQScoutEdit3DMeasurementText(const std::string& guid);
    // Loads the colour maps and lists their names under the pseudo-colour
    // action; false without a colour-map container or when loading failed.
    bool LoadPseudoColorItems();

    void InitializeToolSelections();
    void LoadSettings();
    void UpdateEnabledActions();
    void DoGetEnabledActions();
    void UpdateToolActions();
    void SelectActiveTool();
    void UpdateStudyManager();
    // The capture panels of the status bar follow the capture facade and
    // the state's capture flags; all hidden without a facade.
    void UpdateCaptureStatus();
    // The options dialog's battery controls follow the sensor's refresh
    // state (nothing without a capture facade).
    void UpdateBatteryRefreshState();
    // The DICOM conversion's image-type and export-type mappings: the fixed
    // pairs, and the image types' export types of the DICOM configuration
    // when there is one.
    void SetDicomExportMappings();
    // The bridge publishes the active image of the form (cleared without a
    // form or image; an inactive form clears only with clear set).
    void UpdatePmsActiveImage(IRQDocumentForm* form, bool clear);
    // Components this edition does not create; null until set.
    void SetImageCapture(std::unique_ptr<IRQImageCapture> capture);
    IRQImageCapture* GetImageCapture() const { return ImageCapture.get(); }
    void SetPmsBridge(std::unique_ptr<IRQPmsBridge> bridge);
    IRQPmsBridge* GetPmsBridge() const { return PmsBridge.get(); }
    // The connection to the outside 3D program: the shell's two actions run
    // on it; the container answers it with the patient's series from the
    // database, stores the series it imports into their study, reports its
    // errors and shows its information boxes.
    void SetAmbrionConnection(std::unique_ptr<IRQAmbrionConnection> connection);
    IRQAmbrionConnection* GetAmbrionConnection() const { return AmbrionConnection.get(); }
    // The outside-viewer launcher: the capture actions ask it for running
    // viewers, and it answers the routine that hands one image to the outside
    // cephalometric program.
    void SetViewerLauncher(std::unique_ptr<IRQImageViewerLauncher> launcher);
    IRQImageViewerLauncher* GetViewerLauncher() const { return ViewerLauncher.get(); }
    void SetDeviceCheck(std::unique_ptr<IRQDeviceCheck> deviceCheck);
    IRQDeviceCheck* GetDeviceCheck() const { return DeviceCheck.get(); }
    void SetCaptureStatusDialog(std::unique_ptr<IRQCaptureStatusDialog> dialog);
    IRQCaptureStatusDialog* GetCaptureStatusDialog() const { return CaptureStatusDialog.get(); }
    // The capture status dialog's entries take the facade's device-kind
    // names (after a language change); nothing without both.
    void TranslateCaptureStatusTexts();
    // The diagnostic test tools, opened by the test-tools action.
    void SetTestTools(std::unique_ptr<TRQTestTools> tools);
    TRQTestTools* GetTestTools() const { return TestTools.get(); }
    // The DICOM configuration (not owned); null: the built-in export types.
    const TDcmConfig* DicomConfig = nullptr;
    // The monitor device tests through the device-check front end, their
    // results kept in the database (nothing without a front end).
    void PerformDeviceCheck(bool ask, bool force, bool secondFlag);
    // The workstation's network adapters; unset: the system's.
    std::function<bool(TRQNetworkAdapterInfoVector& adapters)> OnGetNetworkAdapters;

    // ---- Implant library events ----
    void BindImplantDialogEvents();
    void OVGImplantDialogGetImplantGroupList(std::list<CSafePtr<CImplantLibrary>>& list);
    void OVGImplantDialogRefreshImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group);
    void OVGImplantDialogUpdateImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group);
    void OVGImplantDialogInsertImplantGroup(CSafePtr<CImplantLibrary>& group, bool& result);
    void OVGImplantDialogLockImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group);
    void OVGImplantDialogUnlockImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group);
    void ApplyImageDialogRows(const std::string& optionRows);

    // Answers to the form manager: the automatic operations of the options
    // for a device model; whether an image ignores a border of its pixels
    // (style 0 never, 1 automatic, 2 always; source the series' capture
    // source); the default display of an image.
    void RQFormManagerGetAutoOperation(int modality, int index, unsigned char& operation, bool& handled) const;
    static bool ShouldIgnoreImageBorder(const CSafePtr<CImage>& image, int source, int style, int borderWidth);
    void RQFormManagerApplyImageDefaults(IRQImageDefaultsView* view) const;
    TRQImageDisplayDefaults RQFormManagerGetImageDisplayDefaults(bool initializing,
                                                                 const CSafePtr<CImageSeries>& series,
                                                                 const CSafePtr<CImage>& image) const;

    // Full-mouth series: the series GUIDs of the slots 1 .. slot_count (the
    // slots present when the count is missing or damaged), trimmed, empty
    // for an empty slot.
    static std::vector<std::string> GetFMSSlotGuids(const CSafePtr<CFMSeries>& fms);
    // Deletes the full-mouth series holding the series that hold no other
    // existing series; false when the database could not list them.
    bool DeleteOrphanedFMS(const std::string& seriesGuid, const CSafePtr<CPatient>& patient);
    // Wipes the series' slots from the thumbnails of the full-mouth series
    // that show it (the painting is OnClearFMSThumbnailSlots').
    bool ClearSeriesFromFMSThumbnails(const std::string& seriesGuid, const CSafePtr<CPatient>& patient);
    // A series of the active patient left the database through a delete
    // action: its full-mouth-series slots and thumbnails, the patient's image
    // state, the status view and its study's status catch up.
    void SeriesDeletedUpkeep(const CSafePtr<CImageSeries>& series);
    // A series of the active patient moved to another patient's study: its
    // full-mouth-series thumbnails, the patient's image state, the status
    // view and the target study's date catch up.
    void SeriesMovedUpkeep(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& target);
    std::function<TImagePtr(const CSafePtr<CFMSeries>& fms, const TImagePtr& thumbnail, const std::string& guid)>
        OnClearFMSThumbnailSlots;

    // The document area's events. A child that is no document form is
    // reported with its class name.
    void RQMDIParentChildActivate(IRQDocumentForm* form, const std::string& className);
    void RQMDIParentChildDeactivate(IRQDocumentForm* form, const std::string& className);
    void RQMDIParentChildShow();
    void RQMDIParentChildClosed();
    // Accepts a drag of an image out of a full-mouth-series slot.
    bool RQMDIParentDragOver(IRQDragSource* source) const;
    // Keeps the drop and asks for the deferred continuation
    // (OnStartDeferredDrop, 100 ms later in the window system); a second
    // drop before it replaces the first.
    void RQMDIParentDragDrop(IRQDragSource* source, int x, int y);
    // Opens the dropped slot image centred on the drop point, kept inside
    // the area; nothing when the source is gone or is no slot image.
    void RQDeferredDropFire();
    std::function<void()> OnStartDeferredDrop;
    // The left or top of a form of the size centred on the point, kept
    // inside the client side (0 when it is wider).
    static int ClampDropPosition(int point, int size, int client);
    // Status bar: the study button and the panel hints (11 originality, 12
    // image type, 13 store status, 14 and 22, 25, 28, 31 batteries: the
    // levels the status bar's battery panels show).
    void RQStatusBarExStudyButtonClick(bool newState, bool& allowChange);
    void RQStatusBarExGetPanelHint(int panel, std::string& hint) const;

    // ---- Document-form state notifications ----
    // A form's change code (0 .. 46) mirrored into the actions, the status
    // bar, the tool windows and the state; without a form the neutral
    // answer of the code. An inactive form is heard only for its progress
    // (code 20).
    static constexpr int kFormStateCodeCount = 47;
    void RQFormManagerStateChanged(IRQDocumentForm* form, int code);
    void RQFormManagerImageModified(IRQDocumentForm* form);
    void RQFormManagerActiveChanged(IRQDocumentForm* form);
    void RQFormManagerUpdateActions(IRQDocumentForm* form);
    void RQFormManagerActiveToolChanged(IRQDocumentForm* form, int tool);
    void UpdateAllFormStates(IRQDocumentForm* form);
    void UpdateNavigatorMode(IRQDocumentForm* form);
    void UpdateNavigatorProjectionCount(IRQDocumentForm* form);
    void UpdateNavigatorImage(IRQDocumentForm* form);
    void UpdateSliceMarkers(IRQDocumentForm* form);
    void UpdateImageControllerEnabled(IRQDocumentForm* form);
    void UpdateHistogramLimits(IRQDocumentForm* form);
    void UpdatePseudoColorActions(bool on, const TColorMapPtr& colorMap);
    void UpdateStatusImage(IRQDocumentForm* form);
    // The main window's status bar; may stay null.
    TRQStatusBarExModel* StatusBar = nullptr;

    // ---- Status bar: progress and the store-status popup ----
    // Makes the container's own progress container (ProgressInfo); its
    // changes show in the status bar's progress bar.
    void CreateProgressInfoContainer();
    void ProgressInfoChange();
    // Hidden at 0 without entries, else shown at the highest progress.
    void UpdateProgressBar();
    std::function<void()> OnRepaintStatusBar;
    // The owner's store-status popup (kept, not owned), filled with the
    // stored and not-stored actions.
    void CreateStoreStatusPopup(IRQPopupMenu* popup);
    // A left or right click on the store-status panel (13) opens the popup
    // at the click (status-bar coordinates; the owner maps them to the
    // screen). Buttons as the status bar reports them.
    static constexpr int kStatusBarLeftButton = 1;
    static constexpr int kStatusBarRightButton = 2;
    void RQStatusBarExStatusBarClick(int button, int x, int y, int panel);
    std::function<void(IRQPopupMenu* popup, int x, int y)> OnPopupStoreStatus;

    // ---- Requests of the form manager for the document forms ----
    void BindFormRequestEvents();
    // The active patient's teeth checked on the status view (numbers 11 to
    // 86, each set).
    void RQFormManagerUpdateStatusView();
    // The colour map checked in the toolbar's pseudo-colour list; left as it
    // came when none is checked.
    void RQFormManagerGetPseudoColorMap(TColorMapPtr& colorMap) const;
    // The save dialog in a mode (TRQSaveDialogMode); on OK the tooth-map
    // type goes to the status view and the active patient.
    bool RQFormManagerExecuteSaveDialog(int mode, const CSafePtr<CImageSeries>& series, bool& changed);
    bool RQFormManagerExecuteImplantDialog(CSafePtr<CXmlTreeNode>& implant);
    void RQFormManagerGetImagePresetType(const CSafePtr<CImage>& image, int& presetType, bool& found) const;
    void RQFormManagerGetImagePreset(const CSafePtr<CImage>& image, int preset, bool& found,
                                     TRQImagePresetValues& values) const;
    void RQFormManagerGetScoutOptions(bool& measurements, bool& locks, bool& bookmarks) const;
    void RQFormManagerGetFMSPrintSettings(int& imageSize, bool& handled, unsigned& background) const;
    void RQFormManagerSetCaptureRegion(int region);
    void RQFormManagerGetDefaultSliceThickness(int& thickness, bool& handled) const;

    // Fills a form's popup menu with the owner's entries for the form kind
    // and area; empty for a form of no document kind or without an owner.
    void RQFormManagerBuildPopupMenu(IRQDocumentForm* form, IRQPopupMenu* popup, const std::string& area);
    // Makes the menu item of one entry; false when none was made (an action
    // entry naming no action).
    bool BuildPopupMenuItem(IRQPopupMenu* owner, const TRQPopupMenuItemInfo& entry);
    // The captions and hints of the slice-angle actions and of the undo
    // action, from the active image form.
    void UpdateSliceAngleActionTexts();
    void UpdateUndoActionTexts();
    // The multi-select container's reports: a group's main action shows the
    // chosen sub-action's texts (translated), a choice is added to the
    // drop-downs, a selection is checked without running the action.
    void RQMultiSelectActionContainerChange(const std::string& action, const std::string& caption,
                                            const std::string& hint);
    void RQMultiSelectActionContainerAddItem(const std::string& action, const std::string& caption);
    void RQMultiSelectActionContainerSelect(const std::string& action, int index);
    // The check of the swap action follows the mouse-button swapper.
    void MouseButtonSwapperChange(bool swapped);
    // Sets the caption and hint of the action with the exact name.
    bool ChangeActionTexts(const std::string& name, const std::string& caption, const std::string& hint);

    // Records a captured or imported image in the database's event log; kind
    // is the capture source the image's series was received from.
    void WriteImageEventLog(int kind, const CSafePtr<CPatient>& patient, const CSafePtr<CImage>& image);
    static std::string ImageLogEventName(int kind, bool unloaded);
    static std::string ImageLogSourceCode(int kind);

    // Opens a database series into a form: reuses the form that shows it, or
    // creates one of the kind its images need.
    bool OpenDatabaseSeriesToForm(const CSafePtr<CImageSeries>& series, IRQDocumentForm** opened = nullptr);
    IRQOpenGLInfo* OpenGLInfo = nullptr;

    void DoBusyStart();
    void DoBusyEnd();
    void DoError(TRQError& error);

    // ---- Patient list, patient search and patient editor events ----
    // Bind the components' events to the handlers below (called by their
    // creation; a component without the events is skipped).
    void BindPatientListEvents();
    void BindPatientSearchEvents();
    void BindPatientEditorEvents();
    void BindImageDialogEvents();

    void RQPatientListOpenPatient();
    void RQPatientListPatientActivated(CSafePtr<CPatient>& patient);
    void RQPatientListPatientDeactivated(CSafePtr<CPatient>& patient);
    void RQPatientListPatientCloseQuery(CSafePtr<CPatient>& patient, bool& canClose);
    void RQPatientListPatientClosing(CSafePtr<CPatient>& patient);

    void RQPatientSearchGetPatientList(const TRQPatientSearchCriteria& criteria,
                                       std::list<CSafePtr<CPatient>>& patients, bool& result, bool& tooManyHits);
    void RQPatientSearchGetSinglePatient(const std::string& guid, bool& found, CSafePtr<CPatient>& patient);
    void RQPatientSearchPatientRefresh(const CSafePtr<CPatient>& patient);
    void RQPatientSearchCreatePatient(CSafePtr<CPatient>& patient, bool& created);
    void RQPatientSearchAllowDeletePatient(bool& allow, const CSafePtr<CPatient>& patient);
    void RQPatientSearchDeletePatient(bool& deleted, const CSafePtr<CPatient>& patient);
    void RQPatientSearchPatientInfo(bool& saved, const CSafePtr<CPatient>& patient, bool& accepted);
    void RQPatientSearchPatientOpen(const CSafePtr<CPatient>& patient);
    void RQPatientSearchGetPhysicianList(TPhysicianList& physicians, bool& result);
    void RQPatientSearchCleanUpPatients(bool& result);

    void RQPatientEditorStartPatientEdit(bool isNew, const CSafePtr<CPatient>& patient, bool& allow);
    void RQPatientEditorSaveEditedPatient(CSafePtr<CPatient>& patient, bool isNew, bool& saved);
    void RQPatientEditorCancelPatientEdit(bool isNew, const CSafePtr<CPatient>& patient);
    void RQPatientEditorGetPhysicianList(TPhysicianList& physicians, bool& result);
    void RQPatientEditorSaveNewPhysician(TPhysicianPtr& physician, bool& result);
    void RQPatientEditorValidatePatientData(bool& valid, const CSafePtr<CPatient>& patient);
    void RQPatientEditorGetMissingPatientID(std::string& patientId, bool& accept);
    void RQPatientEditorVerifySocialSecurity(const std::string& socialSecurity, bool& exists);

    // ---- Image dialog series events and data lookups ----
    void RQImageDialogBeginOpen(int count);
    void RQImageDialogSeriesOpen(const CSafePtr<CImageSeries>& series, const CSafePtr<CPatient>& patient, bool& result);
    void RQImageDialogEndOpen();
    void RQImageDialogGetTransferTarget(CSafePtr<CPatient>& target, bool& result);
    void RQImageDialogSeriesTransfer(bool& result, const CSafePtr<CPatient>& target,
                                     const CSafePtr<CImageSeries>& series);
    void RQImageDialogSeriesRestore(bool& result, const CSafePtr<CImageSeries>& series);
    void RQImageDialogSeriesDelete(bool& result, const CSafePtr<CImageSeries>& series);
    void RQImageDialogSeriesArchivedQuery(const CSafePtr<CImageSeries>& series, bool& result);
    void RQImageDialogSeriesOpenQuery(const CSafePtr<CImageSeries>& series, bool& result);
    void RQImageDialogSeriesLock(const CSafePtr<CImageSeries>& series, bool& result);
    void RQImageDialogSeriesUnlock(const CSafePtr<CImageSeries>& series, bool& result);
    void RQImageDialogGetBelongsToVTStudy(const CSafePtr<CImageSeries>& series, std::vector<std::string>* guids);
    void RQImageDialogGetVTStudySeries(const std::string& vtStudyGuid, std::vector<std::string>* guids);
    void RQImageDialogGetSeriesList(std::list<CSafePtr<CImageSeries>>& series, const CSafePtr<CStudy>& study,
                                    const CSafePtr<CPatient>& patient);
    void RQVTStudyManagerOpenVTStudy(const std::string& guid, bool& found, CSafePtr<CVTStudy>& study);
    void RQVTStudyManagerInsertVTStudy(CSafePtr<CVTStudy>& study, bool& inserted);
    void RQVTStudyManagerUpdateVTStudy(bool& updated, const CSafePtr<CVTStudy>& study);
    void RQVTStudyManagerOpenSeries(const std::string& guid, bool& found, CSafePtr<CImageSeries>& series);
    void RQSaveDialogGetDicomModality(int modality, std::string& dicomModality);
    void RQImageDialogGetFMSList(std::list<CSafePtr<CFMSeries>>& list, const CSafePtr<CStudy>& study,
                                 const CSafePtr<CPatient>& patient);
    void RQImageDialogFMSOpen(bool& result, const CSafePtr<CFMSeries>& fms, const CSafePtr<CPatient>& patient);
    void RQImageDialogFMSArchivedQuery(const CSafePtr<CFMSeries>& fms, const CSafePtr<CPatient>& patient, bool& result);
    void RQImageDialogFMSRestore(const CSafePtr<CFMSeries>& fms, bool& result);
    void RQImageDialogFMSDelete(const CSafePtr<CFMSeries>& fms, bool& result);
    void RQImageDialogFMSTransfer(bool& result, const CSafePtr<CPatient>& target, const CSafePtr<CFMSeries>& fms);
    void RQImageDialogFMSOpenQuery(const CSafePtr<CFMSeries>& fms, bool& result);
    void RQImageDialogRefreshFMS(const CSafePtr<CFMSeries>& fms);
    void RQImageDialogFMSLock(const CSafePtr<CFMSeries>& fms, bool& result);
    void RQImageDialogFMSUnlock(const CSafePtr<CFMSeries>& fms, bool& result);
    void RQImageDialogFMSExists(const std::string& guid, bool& result);

    // ---- Study manager and study editor events ----
    void BindStudyManagerEvents();
    void BindStudyEditorEvents();
    // What the study handlers reach beyond the container.
    TRQStudyPeriphery StudyPeriphery;
    void RQStudyManagerVisibilityChanged(bool flag);
    void RQStudyManagerGetStudies(std::list<CSafePtr<CStudy>>& studies, bool& ok, const CSafePtr<CPatient>& patient);
    void RQStudyManagerAllowStudyActivation(bool& allow, bool& readOnly, const CSafePtr<CStudy>& study,
                                            const CSafePtr<CPatient>& patient);
    void RQStudyManagerStudyActivated(bool readOnly, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void RQStudyManagerStudyDeactivated(bool readOnly, const CSafePtr<CStudy>& study,
                                        const CSafePtr<CPatient>& patient);
    void RQStudyManagerDragOverStudy(IRQOwnedComponent* source, bool& accept, const CSafePtr<CStudy>& study,
                                     const CSafePtr<CPatient>& patient);
    void RQStudyManagerDragDropToStudy(IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                       const CSafePtr<CPatient>& patient);
    void RQStudyManagerStudyDoubleClicked(const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void RQStudyManagerGetNewStudy(CSafePtr<CStudy>& newStudy, bool& created, const CSafePtr<CPatient>& patient);
    void RQStudyManagerEditStudy(bool& edited, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void RQStudyManagerAllowDeleteStudy(bool& allow, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void RQStudyManagerDeleteStudy(bool& deleted, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void RQStudyManagerAllowMoveStudy(bool& allow, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void RQStudyManagerGetMoveToPatient(CSafePtr<CPatient>& target, bool& selected, const CSafePtr<CStudy>& study,
                                        const CSafePtr<CPatient>& patient);
    void RQStudyManagerMoveStudy(bool& moved, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& current,
                                 const CSafePtr<CPatient>& target);
    void RQStudyManagerUpdateStudyStatus(bool& updated, const CSafePtr<CStudy>& study,
                                         const CSafePtr<CPatient>& patient);
    void RQStudyManagerGetStudyStatusByUnsavedImages(bool& result, const CSafePtr<CStudy>& study,
                                                     const CSafePtr<CPatient>& patient);
    void RQStudyManagerAllowCleanUp(bool& allow, const CSafePtr<CPatient>& patient);
    void RQStudyManagerStudyStatusChanged(const std::string& oldStatus, const std::string& newStatus,
                                          const CSafePtr<CStudy>& study);
    void RQStudyManagerUsableButtonsChanged();
    void RQStudyEditorAllowStudyUID(const std::string& studyGuid, bool& allowed, const std::string& uid,
                                    const CSafePtr<CPatient>& patient);
    // A drag object carrying an image control stands for the control; any
    // other source for itself.
    static const IRQOwnedComponent* GetDragSourceObject(const IRQOwnedComponent* source);
    // Wipes the series of a study from the full-mouth-series thumbnails;
    // true only when every series' wipe answered true.
    bool ClearStudySeriesFromFMSThumbnails(const CSafePtr<CStudy>& study);
    // Fills the form manager's reach for the forms' requests.
    void BindFormRequests();

    // ---- Study and patient upkeep ----
    bool UpdatePatientHasImages();
    bool UpdateStatusView();
    void UpdateStudyDateFromSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study);
    void UpdateStudyDateFromImage(const CSafePtr<CXmlTreeNode>& imageXml, const CSafePtr<CStudy>& study);
    void UpdateStudyStatusBar(const CSafePtr<CStudy>& study);
    // Child (deciduous) or permanent teeth for the active patient; the lock
    // taken for the change is released again.
    bool SetActivePatientToothMapType(bool child);

    // Progress of running jobs (the status bar shows it); may stay null.
    TRQProgressInfoContainer* ProgressInfo = nullptr;
    // The status bar's study panels; may stay null.
    IRQStudyStatusBar* StudyStatusBar = nullptr;
    // Opens a multi-frame volume series in the outside viewer; unset: refused.
    std::function<bool(const CSafePtr<CImageSeries>& series, const CSafePtr<CPatient>& patient)>
        OnOpenSeriesInOutsideViewer;

    // ---- DICOM storing of selected series and the outside viewer ----
    // Stores the selection of the image dialog: leaves out tomography, open
    // and unlockable series and asks about stored ones, sends the others
    // image by image and shows a summary. True when the run went as far as
    // sending; false at once without a storage front end.
    bool StoreSeriesToDicom(const std::vector<CSafePtr<CImageSeries>>& selection, const CSafePtr<CPatient>& patient);
    bool StoreSeriesImagesToDicom(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                  const CSafePtr<CImageSeries>& series);
    bool StoreImageToDicom(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                           const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image, bool remapGroup,
                           bool toDefaultDestination);
    void ClearGeneratedGuids();
    std::string GetGeneratedGuid(const std::string& key);
    bool OpenSeriesInOutsideViewer(const CSafePtr<CImageSeries>& series, const CSafePtr<CPatient>& patient);
    void RQImageDialogStoreSeries(const std::vector<CSafePtr<CImageSeries>>& series, const CSafePtr<CStudy>& study,
                                  const CSafePtr<CPatient>& patient);
    // The image dialog's exports through the file manager (nothing without
    // one): a series as DICOM files, the export target of a stack export,
    // and one prepared image to its file.
    void RQImageDialogExport(const CSafePtr<CImageSeries>& series, const CSafePtr<CPatient>& patient);
    void RQImageDialogGetExportParameters(TRQExportParams& params, bool& result);
    void RQImageDialogExportSingleImage(const std::string& fileName, const TRQExportParams& params,
                                        const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                        const CSafePtr<CPatient>& patient, bool& result);
    // The outside-viewer launcher's Launch (viewer type, an empty one for the
    // default viewer); unset: this edition has no launcher.
    std::function<bool(const std::string& viewerType, const CSafePtr<CImageSeries>& series,
                       const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)>
        LaunchOutsideViewer;

    // ---- DICOM print events of the print dialog ----
    // The film page set-up and the print front end; null in this edition.
    IRQDicomPageSetup* DicomPageSetup = nullptr;
    IRQDicomPrint* DicomPrint = nullptr;
    // Binds the print dialog's DICOM print events (a dialog without them is
    // skipped).
    void BindPrintDialogDicomEvents();
    // Shows the page set-up; on OK its settings are saved and the page size
    // is given back, else the sizes stay as they were.
    void RQPrintDialogShowDicomPageSetup(bool& okPressed, double& pageWidth, double& pageHeight);
    void RQPrintDialogInitializeDicomPrint(int mode, int rows, int columns, bool& initialized);
    void RQPrintDialogAddDicomPrintImage(const TDcmBitmapPtr& image, bool& added);
    void RQPrintDialogCancelDicomPrint();
    // A failed print clears the job.
    void RQPrintDialogExecuteDicomPrint(bool& successful);

    // ---- Options dialog events ----
    // The current options (false: none to hand out); set where the options
    // dialog is created.
    std::function<bool(TRQOptionsSnapshot& options)> OnReadOptions;
    // The file manager's quick export; null in this edition.
    IRQQuickExportOptions* QuickExportTarget = nullptr;
    // Hands every option to every component that uses it.
    void RQOptionsDialogSettingsChanged();
    void RQOptionsDialogSettingsChanged(const TRQOptionsSnapshot& options);
    void RQOptionsDialogResetBatteryWearCounter();
    void RQOptionsDialogStartBatteryRefresh();
    void RQOptionsDialogAbortBatteryRefresh();
    void RQOptionsDialogGetRecoPrograms(std::vector<TRQOptionsRecoProgram>& programs, bool& ok);

    // Owner events.
    std::function<void(TRQComponentContainer* sender, IRQDocumentForm* activeForm, TRQNameList& names)>
        OnGetEnabledActions;
    std::function<void(TRQComponentContainer* sender, const std::string& optionRows, std::vector<std::string>& rows)>
        OnGetImageDialogRows;
    std::function<void(TRQComponentContainer* sender)> OnSettingsChanged;
    std::function<void(TRQComponentContainer* sender, std::string& xml)> OnGetDefaultMenuXml;
    std::function<void(TRQComponentContainer* sender, std::string& xml)> OnGetDefaultToolbarXml;
    std::function<void(TRQComponentContainer* sender)> OnUpdateCaption;
    std::function<void(TRQComponentContainer* sender, TRQAction* action)> OnActionExecute;
    std::function<void(TRQComponentContainer* sender, TRQSizeInfo& info)> OnGetMainFormSizeInfo;
    std::function<void(TRQComponentContainer* sender, const TRQSizeInfo& info)> OnSetMainFormSizeInfo;
    std::function<void(TRQComponentContainer* sender, int formKind, std::vector<TRQPopupMenuItemInfo>& items,
                       const std::string& area)>
        OnBuildPopupMenu;
    std::function<void(TRQComponentContainer* sender)> OnBusyStart;
    std::function<void(TRQComponentContainer* sender)> OnBusyEnd;
    std::function<void(TRQComponentContainer* sender, TRQError& error)> OnError;

    // The components owned by the container (null when not created).
    IRQComponent* GetPatientEditor() const { return PatientEditor.get(); }
    IRQComponent* GetStudyEditor() const { return StudyEditor.get(); }
    IRQComponent* GetSaveDialog() const { return SaveDialog.get(); }
    IRQToolWindow* GetPseudoController() const { return PseudoController.get(); }
    IRQImageToolz* GetImageToolz() const { return ImageToolz.get(); }
    IRQNavigator* GetNavigator() const { return Navigator.get(); }
    IRQImageController* GetImageController() const { return ImageController.get(); }

private:
    // The study locked by the delete or move question until the operation
    // ends, whichever way it ends.
    CSafePtr<CStudy> QuestionStudyLock;
    void ReleaseQuestionStudyLock(const CSafePtr<CStudy>& study);
    TRQComponentKeys SectionKeys(const std::string& section) const;
    TRQGuardedPtr<IRQDragSource> PendingDrop;
    int PendingDropX = 0;
    int PendingDropY = 0;
    TRQComponentKeys SaverKeys(const std::string& key) const;
    void ApplyFormState(IRQDocumentForm* form, int code);
    void ApplyFormStateWithoutForm(int code);
    bool IsFormActiveFlagSet(IRQDocumentForm* form) const;
    void CheckAction(const std::string& name, bool checked);
    IRQNavigatorState* NavigatorState() const;
    // The device model whose presets apply to the image; false when the
    // image names none or there are no options.
    bool PresetModelOfImage(const CSafePtr<CImage>& image, int& model) const;
    std::unique_ptr<TRQProgressInfoContainer> OwnProgressInfo;
    IRQPopupMenu* StoreStatusPopup = nullptr;
    // Binds the component's busy and error events to the owner.
    void BindOwnerEvents(IRQComponent* component);
    template <class T>
    std::unique_ptr<T> Create(const TRQCreator<T>& creator, const TRQComponentKeys& keys);

    TRQSettingSaverPtr SettingSaver;
    IRQHintWindow* HintWindow = nullptr;
    // The renewed image-group GUIDs of the current storing run.
    TRQGroupGuidMap GeneratedGuids;
    // Binds the storing ports of the shell components to the study manager.
    void BindDicomStoring();
    // Binds the form manager's export, import and storage services.
    void BindFormExports();

    // Freed in this order by the destructor.
    std::unique_ptr<TRQFormManager> FormManager;
    std::unique_ptr<TRQActionContainer> ActionContainer;
    std::unique_ptr<TRQLiteDatabase> Database;
    std::unique_ptr<TRQState> State;
    std::unique_ptr<IRQToolbarContainer> ToolbarContainer;
    std::unique_ptr<IRQPatientList> PatientList;
    std::unique_ptr<IRQPatientSearch> PatientSearch;
    std::unique_ptr<IRQComponent> PatientEditor;
    std::unique_ptr<IRQStudyManager> StudyManager;
    std::unique_ptr<IRQComponent> StudyEditor;
    std::unique_ptr<IRQComponent> VTStudyManager;
    std::unique_ptr<IRQOptionsDialog> OptionsDialog;
    std::unique_ptr<IRQComponent> SaveDialog;
    std::unique_ptr<IRQImageDialog> ImageDialog;
    std::unique_ptr<IRQImageController> ImageController;
    std::unique_ptr<IRQToolWindow> PseudoController;
    std::unique_ptr<IRQImageToolz> ImageToolz;
    std::unique_ptr<IRQNavigator> Navigator;
    std::unique_ptr<IRQComponent> ImplantDialog;
    std::unique_ptr<IRQComponent> PrintDialog;
    std::unique_ptr<IRQColorMapContainer> ColorMapContainer;
    std::unique_ptr<IRQComponent> DicomInfoDialog;
    std::unique_ptr<IRQToolWindow> StatusView;
    std::unique_ptr<IRQFileManagerComponent> FileManager;
    std::unique_ptr<IRQFiducialFinder> FiducialFinder;
    std::unique_ptr<IRQFiducialDialog> ManualFiducialFinder;
    std::unique_ptr<IRQFiducialDialog> FiducialEditor;
    std::unique_ptr<IRQSliceScoutGenerator> SliceScoutGenerator;
    std::unique_ptr<IRQRecoQueue> RecoQueue;
    // The full-mouth series an import creates, by the context it hands out.
    std::vector<CSafePtr<CFMSeries>> ImportedFms;
    void BindFileManagerEvents();
    void LoadFileManagerSettings();
    std::unique_ptr<IRQImageCapture> ImageCapture;
    std::unique_ptr<IRQIntraCaptureDialog> IntraCaptureDialog;
    std::unique_ptr<IRQTemplateSelectDialog> TemplateSelectDialog;
    void BindTemplateList();
    std::unique_ptr<IRQPmsBridge> PmsBridge;
    std::unique_ptr<IRQAmbrionConnection> AmbrionConnection;
    std::unique_ptr<IRQImageViewerLauncher> ViewerLauncher;
    std::unique_ptr<IRQDeviceCheck> DeviceCheck;
    std::unique_ptr<IRQCaptureStatusDialog> CaptureStatusDialog;
    std::unique_ptr<TRQTestTools> TestTools;
    std::unique_ptr<IRQModalComponent> LightBox;
    std::unique_ptr<IRQModalComponent> ContactInfo;
    std::unique_ptr<IRQModalComponent> LegalInfo;
    std::unique_ptr<IRQModalComponent> SystemInfo;
    std::unique_ptr<IRQModalComponent> DeviceInstallDialog;
    std::unique_ptr<IRQZentaMSettingsPort> ZentaMSettings;
    std::unique_ptr<IRQCaptureSettingsPort> CaptureSettings;
    std::unique_ptr<IRQToolWindow> Notifier;
    std::unique_ptr<IRQMonitorTest> MonitorTest;
    std::unique_ptr<IRQFullScreenViewerPort> FullScreenViewer;
    std::unique_ptr<IRQRestoreMediaPort> RestoreMediaSelector;
    std::unique_ptr<IRQPanoramaSelector> SimpleImageDialog;
    // Binds the shell's device-check run to the container.
    void BindPeripheryPorts();
    // The action routines' ports and hooks: bound once, the component
    // pointers again after each creation.
    void BindRoutinePorts();
    void UpdateRoutinePorts();
};
