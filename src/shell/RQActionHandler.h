#pragma once
// The action handler: turns an executed action into behaviour by its name
// alone. HandleAction finds the name in the dispatch table (exact,
// case-sensitive, whole name) and runs the routine with its argument; a name
// it does not serve is reported as "Unknown action".

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "database/DatabaseInterface.h"
#include "shell/AmbrionPort.h"
#include "settings/RQError.h"
#include "shell/CapturePorts.h"
#include "shell/DeviceCheckPort.h"
#include "shell/DicomStoring.h"
#include "shell/RQActionContainer.h"
#include "shell/RQFormManager.h"
#include "shell/RQState.h"
#include "shell/ModalComponentPort.h"
#include "shell/RoutinePorts.h"
#include "shell/ShellPorts.h"

// The components the routines reach through the component container. A null
// pointer is a component this edition or build does not have: every branch
// into it is skipped and the other steps of the branch still run.
struct TRQShellComponents {
    TRQState* State = nullptr;
    TRQFormManager* FormManager = nullptr;
    TRQActionContainer* Actions = nullptr;
    IRQToolbarContainer* Toolbars = nullptr;
    IRQMDIParent* MDIParent = nullptr;
    IRQToolWindow* ImageController = nullptr;
    IRQToolWindow* StatusView = nullptr;
    IRQToolWindow* Navigator = nullptr;
    IRQToolWindow* Notifier = nullptr;
    IRQStudyManager* StudyManager = nullptr;
    IRQOptionsDialog* OptionsDialog = nullptr;
    IRQPatientList* PatientList = nullptr;
    IRQPatientSearch* PatientSearch = nullptr;
    IRQImageDialog* ImageDialog = nullptr;
    TRQDatabaseInterface* Database = nullptr;
    IRQMessageDialogs* Messages = nullptr;
    IRQClipboard* Clipboard = nullptr;
    // Capture: the facade, the wireless-sensor selector, the intraoral
    // capture dialog and the outside viewer launcher.
    IRQImageCapture* ImageCapture = nullptr;
    IRQZentaMCaptureDevSelector* ZentaMSelector = nullptr;
    IRQIntraCaptureDialog* IntraCaptureDialog = nullptr;
    IRQTemplateSelectDialog* TemplateSelectDialog = nullptr;
    IRQImageViewerLauncher* ViewerLauncher = nullptr;
    // The connection to the outside 3D program.
    IRQAmbrionConnection* AmbrionConnection = nullptr;
    // The study manager's active study (empty when none).
    std::function<CSafePtr<CStudy>()> GetActiveStudy;
    // The device-check front end and the container's run of the monitor
    // tests (ask, force, second flag).
    IRQDeviceCheck* DeviceCheck = nullptr;
    std::function<void(bool ask, bool force, bool secondFlag)> PerformDeviceCheck;
    // Saving, printing, exports, imports, patients and the image tools.
    TRQRoutinePorts Routines;
    // DICOM storing: the storage front end, the image creation, progress and
    // the study manager's studies.
    TRQDicomStoreComponents DicomStore;
    // Writes the settings document (the viewer keeps it in memory).
    std::function<void()> SaveSettingsFile;
    // Recomputes the enabled actions and the caption.
    std::function<void()> DoGetEnabledActions;
    // Starts a program from an argument vector; the process ID, 0 on failure.
    std::function<int(const std::vector<std::string>& arguments)> RunProgram;
    // The settings' on-screen keyboard command
    // (General\on_screen_keyboard_command).
    std::function<std::string()> OnScreenKeyboardCommand;
    // The small dialogs of the full workstation (null: not created).
    IRQModalComponent* LightBox = nullptr;
    IRQModalComponent* ContactInfo = nullptr;
    IRQModalComponent* LegalInfo = nullptr;
    IRQModalComponent* SystemInfo = nullptr;
    IRQModalComponent* DeviceInstallDialog = nullptr;
    IRQZentaMSettingsPort* ZentaMSettings = nullptr;
    IRQCaptureSettingsPort* CaptureSettings = nullptr;
};

class TRQActionHandler;

enum TRQRouteArgument { rqraNone = 0, rqraFixed = 1, rqraTag = 2 };

// One branch of the dispatch.
struct TRQActionRoute {
    const char* Action;
    const char* Routine;
    TRQRouteArgument Argument;
    int Value; // the family member's value for rqraFixed
    void (*Run)(TRQActionHandler& handler, const TRQAction& action, int argument);
};

class TRQActionHandler {
public:
    explicit TRQActionHandler(TRQShellComponents& components);
    virtual ~TRQActionHandler();
    TRQActionHandler(const TRQActionHandler&) = delete;
    TRQActionHandler& operator=(const TRQActionHandler&) = delete;

    void HandleAction(const TRQAction* action);
    // The branch serving the name; null for an unknown name.
    static const TRQActionRoute* FindRoute(const std::string& name);
    static const std::vector<TRQActionRoute>& GetRoutes();

    virtual bool CheckDatabaseSpace();
    // The capture start routines.
    virtual bool CheckDatabaseConnection();
    // True when the capture can use a wireless sensor of the kind (2 small,
    // 3 large), associating one through the selector when none is.
    virtual bool EnsureZentaMSensorAssociation(int deviceKind);
    // True when the user chose a sensor; large tells its size.
    virtual bool SelectZentaMSensor(bool& large);
    // An intraoral capture into the slots of a full-mouth-series form.
    virtual void StartIntraCapture(int deviceKind);
    // A cone-beam capture, refused while 3D viewers run.
    virtual void StartCBCTCapture(int deviceKind);
    bool ConfirmClipboardOnClose();
    bool ShowWorklist();
    void ReportError(TRQError& error);
    void DoBusyStart();
    void DoBusyEnd();

    std::function<void(TRQActionHandler* sender)> OnExit;
    std::function<void(TRQActionHandler* sender)> OnShowAboutBox;
    std::function<void(TRQActionHandler* sender)> OnVKTLanguageChanged;
    std::function<void(TRQActionHandler* sender)> OnToggleTouchPanelMode;
    std::function<void(TRQActionHandler* sender, TRQError& error)> OnError;
    std::function<void(TRQActionHandler* sender)> OnBusyStart;
    std::function<void(TRQActionHandler* sender)> OnBusyEnd;
    // A series was deleted from the database: the views catch up with it.
    std::function<void(const CSafePtr<CImageSeries>& series)> OnSeriesDeleted;
    // The full-patient exporter's questions.
    void ExporterGetStudy(const std::string& studyGuid, CSafePtr<CStudy>& study);
    void ExporterGetVTStudyGuids(const std::string& seriesGuid, std::vector<std::string>& guids);
    void ExporterGetVTStudyGuid(const std::string& vtStudyGuid, std::string& panoramaGuid);
    void ExporterReleaseImages(const CSafePtr<CImageSeries>& series);
    // The quick importer's image: stored, logged and opened; true when a
    // form was returned.
    bool QuickImporterImageImported(const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image);
    // Milliseconds of a steady clock (the test tools' quick requests).
    std::function<long long()> NowMilliseconds;
    // The monitor test picture for a screen of the size: the smaller one
    // below 1280 x 1024.
    static std::string MonitorTestFileName(const std::string& programFolder, int screenWidth, int screenHeight);
    // The import option bit that restricts an import to the image kind (1
    // panoramic ... 6 tomography reconstruction); 0 for kind 0.
    static unsigned ImportTypeOption(int kind);
    // A series was moved to the study of another patient.
    std::function<void(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& target)> OnSeriesMoved;

    // Routines with a family argument.
    virtual void SelectTool(int tool);
    virtual void ImportImage(int kind);
    virtual void ImportDICOMImage(int withPatientData);
    virtual void Print(int dicom);
    virtual void SetSliceSumThickness(int thickness);
    virtual void ExportAndLaunchZovuz(int unused);

    // Operations the dispatch carries out itself.
    virtual void Cascade(const std::string& action, int arg);
    virtual void Tile(const std::string& action, int arg);
    virtual void MinimizeAll(const std::string& action, int arg);
    virtual void CloseAllForms(const std::string& action, int arg);
    virtual void ToggleToolWindow(const std::string& action, int arg);
    virtual void ToggleStudyManager(const std::string& action, int arg);
    virtual void ToggleToolbar(const std::string& action, int arg);
    virtual void OptionsDialog(const std::string& action, int mode);
    virtual void SelectNormalMode(const std::string& action, int arg);
    virtual void SelectDicomMode(const std::string& action, int arg);
    virtual void ZentaMSettingsDialog(const std::string& action, int arg);
    virtual void CaptureSettingsDialog(const std::string& action, int arg);
    virtual void DeviceInstallDialog(const std::string& action, int arg);
    virtual void LightBox(const std::string& action, int arg);
    virtual void ContactInfo(const std::string& action, int arg);
    virtual void LegalInfo(const std::string& action, int arg);
    virtual void SystemInfo(const std::string& action, int arg);
    virtual void OnScreenKeyboard(const std::string& action, int arg);
    virtual void DicomSettingsDialog(const std::string& action, int arg);
    virtual void DeviceCheckStart(const std::string& action, int arg);
    virtual void DeviceCheckConfigure(const std::string& action, int arg);
    virtual void DeviceCheckReport(const std::string& action, int arg);
    virtual void Capture(const std::string& action, int arg);

    // One routine per action.
    virtual void ExecuteActivateSelectedStudy();
    virtual void ExecuteAdjustSliceAngle();
    virtual void ExecuteAmbrionRetrieveImages();
    virtual void ExecuteAmbrionSendPatient();
    virtual void ExecuteApplyAndChangeImplantTool(int tag);
    virtual void ExecuteApplyDefaultSettings();
    virtual void ExecuteAssociateWithPan();
    virtual void ExecuteClosePatient();
    virtual void ExecuteCopyToClipboard_Image();
    virtual void ExecuteCopyToClipboard_View();
    virtual void ExecuteCreateEmptyFMS();
    virtual void ExecuteCreateImageCopy();
    virtual void ExecuteCreateNewStudy();
    virtual void ExecuteDICOMDIRExport();
    virtual void ExecuteDICOMDIRFromDirectory();
    virtual void ExecuteDICOMDIRImport();
    virtual void ExecuteDICOMExport();
    virtual void ExecuteDICOMExportAnonymous();
    virtual void ExecuteDICOMImageInfo();
    virtual void ExecuteDICOMVerification();
    virtual void ExecuteDeleteImage();
    virtual void ExecuteDeleteSelectedStudy();
    virtual void ExecuteEditFiducials();
    virtual void ExecuteEditImageInfo();
    virtual void ExecuteEditImageNotes();
    virtual void ExecuteEditPatient();
    virtual void ExecuteEditSelectedStudy();
    virtual void ExecuteEditStudyMngrColumns();
    virtual void ExecuteEditTemplate();
    virtual void ExecuteExit();
    virtual void ExecuteExportEntireImage();
    virtual void ExecuteExportFMSImages();
    virtual void ExecuteExportFMSWindow();
    virtual void ExecuteExportPatientToViewer();
    virtual void ExecuteExportRawData();
    virtual void ExecuteExportWindow();
    virtual void ExecuteExtractAndCloseImageFromCurrentForm();
    virtual void ExecuteExtractImageFromCurrentForm();
    virtual void ExecuteFiducialCalibration();
    virtual void ExecuteFilter3DSumNormal();
    virtual void ExecuteFilter3DSumStrong();
    virtual void ExecuteFilter3DSumWeak();
    virtual void ExecuteFilterAndChangeEdgeEnhance(int tag);
    virtual void ExecuteFilterAndChangeSharpening(int tag);
    virtual void ExecuteFilterEdgeDetectAll();
    virtual void ExecuteFilterEdgeDetectDiag1();
    virtual void ExecuteFilterEdgeDetectDiag2();
    virtual void ExecuteFilterEdgeDetectHorz();
    virtual void ExecuteFilterEdgeDetectVert();
    virtual void ExecuteFilterEdgeEnhance();
    virtual void ExecuteFilterEmboss();
    virtual void ExecuteFilterMedian();
    virtual void ExecuteFilterNoiseReduction();
    virtual void ExecuteFilterSharpening();
    virtual void ExecuteFilterSharpening11x11();
    virtual void ExecuteFilterSharpening5x5();
    virtual void ExecuteFilterSharpening7x7();
    virtual void ExecuteFilterSharpening9x9();
    virtual void ExecuteFilterUnsharpMasking();
    virtual void ExecuteFilterUnsharpMasking2();
    virtual void ExecuteFilterUnsharpMasking3();
    virtual void ExecuteFindFiducials();
    virtual void ExecuteFindFiducialsManually();
    virtual void ExecuteFitToView();
    virtual void ExecuteFlipHorizontal();
    virtual void ExecuteFlipVertical();
    virtual void ExecuteHideAllGraphics();
    virtual void ExecuteImageNotStored();
    virtual void ExecuteImagePresetHighEq();
    virtual void ExecuteImagePresetLinear();
    virtual void ExecuteImagePresetLog();
    virtual void ExecuteImagePresetLowEq();
    virtual void ExecuteImagePresetMedEq();
    virtual void ExecuteImageStored();
    virtual void ExecuteImplantTool();
    virtual void ExecuteImportFMS();
    virtual void ExecuteImportImageStack();
    virtual void ExecuteImportToCurrentForm();
    virtual void ExecuteImportVTSeries();
    virtual void ExecuteInvertGrayscale();
    virtual void ExecuteLaunchFile();
    virtual void ExecuteLockSliceAngle();
    virtual void ExecuteMonitorTest();
    virtual void ExecuteMouseButtonSwap();
    virtual void ExecuteMoveSelectedStudy();
    virtual void ExecuteMoveToPatient();
    virtual void ExecuteNewPatient();
    virtual void ExecuteOLGColor(int tag);
    virtual void ExecuteOLGDeleteAll();
    virtual void ExecuteOLGDeleteSelected();
    virtual void ExecuteOLGLineWidth(int tag);
    virtual void ExecuteOLGMeasureImplant();
    virtual void ExecuteOpenImage();
    virtual void ExecuteOpenPatient();
    virtual void ExecutePasteFromClipboard();
    virtual void ExecutePatientInfo();
    virtual void ExecuteQAWindowing();
    virtual void ExecuteQueryRetrieve();
    virtual void ExecuteQuickExport();
    virtual void ExecuteQuickImport();
    virtual void ExecuteRecaptureLastImage();
    virtual void ExecuteRecaptureSelectedImage();
    virtual void ExecuteRefreshStudyList();
    virtual void ExecuteRegistrationFeedback();
    virtual void ExecuteRemoveFilters();
    virtual void ExecuteRemovePanAssociation();
    virtual void ExecuteResetFiducialCalibData();
    virtual void ExecuteResetSliceAngle();
    virtual void ExecuteResetSliceAngleAndChange(int tag);
    virtual void ExecuteResetSliceAngleToSuggestion();
    virtual void ExecuteResetSliceAngleToZero();
    virtual void ExecuteRestoreOriginal();
    virtual void ExecuteRotateLeft();
    virtual void ExecuteRotateRight();
    virtual void ExecuteSaveAllImages();
    virtual void ExecuteSaveImage();
    virtual void ExecuteSelectAllVTImages();
    virtual void ExecuteSetMatrixView(int tag);
    virtual void ExecuteSetPseudoColor(int tag);
    virtual void ExecuteSetStackView();
    virtual void ExecuteShowAboutBox();
    virtual void ExecuteShowAllGraphics();
    virtual void ExecuteShowCubeView();
    virtual void ExecuteShowImplantDialog();
    virtual void ExecuteShowRecoTaskList();
    virtual void ExecuteShowWorklist();
    virtual void ExecuteStartReconstruction();
    virtual void ExecuteStayOnTopDisplay();
    virtual void ExecuteStoreAllPatientImages();
    virtual void ExecuteStoreDestination();
    virtual void ExecuteStoreImage();
    virtual void ExecuteStudyInfo();
    virtual void ExecuteTestTools();
    virtual void ExecuteToggleBadPixelCorrection();
    virtual void ExecuteToggleBookmarkFilter();
    virtual void ExecuteToggleDrawings();
    virtual void ExecuteToggleIgnoreImage();
    virtual void ExecuteToggleImageBookmark();
    virtual void ExecuteToggleImageGroupViewMode();
    virtual void ExecuteToggleImplants();
    virtual void ExecuteToggleMarkers();
    virtual void ExecuteToggleMeasurements();
    virtual void ExecuteToggleOverlayInfo();
    virtual void ExecuteTogglePseudo();
    virtual void ExecuteTogglePseudoColor();
    virtual void ExecuteToggleRois();
    virtual void ExecuteToggleSlotTitle();
    virtual void ExecuteToggleTouchPanelMode();
    virtual void ExecuteUndo();
    virtual void ExecuteUpdateFiducialCalibData();
    virtual void ExecuteVKTLanguageChanged();
    virtual void ExecuteViewFullscreen();

    // Storing all images of the active patient: one candidate series.
    struct TStoreItem {
        CSafePtr<CImageSeries> Series;
        std::string Guid;
        int Modality = 0;
        bool Locked = false;
        bool Done = false;
    };
    // Stores image 0 of one series (with its full-mouth series, when given);
    // true also when it had been stored before (alreadyStored).
    bool StoreSeries(bool& alreadyStored, std::string& studyGuid, const CSafePtr<CPatient>& patient,
                     const CSafePtr<CImageSeries>& series, const CSafePtr<CFMSeries>& fms);
    int CountFMSContainingSeries(TRQDatabaseInterface* database, const std::list<CSafePtr<CFMSeries>>& list,
                                 const TStoreItem& item);
    void ClearGroupGuidMap();
    std::string GetNewGroupGuid(const std::string& groupId);

protected:
    // Runs one branch; tests override it to record the routine and argument.
    virtual void Route(const TRQActionRoute& route, const TRQAction& action, int argument);

private:
    IRQDocumentForm* ActiveForm() const;
    void ToggleFormProperty(const char* property, bool busy);
    void FormOperation(const char* operation, int argument, bool busy);
    void ApplyFilter(int filterType);
    void SetAllGraphics(bool visible);
    // A routine whose work this build does not carry: reported as a log entry.
    void RoutineNotBuilt(const char* routine);
    void ShowWarning(const std::string& text);
    // Every document form stops showing each of the series.
    void DropSeriesFromForms(const std::vector<std::string>& guids);
    IRQStudyManagerStudies* Studies() const;
    CSafePtr<CPatient> ActivePatient() const;
    CSafePtr<CStudy> ActiveStudy() const;
    void ShowInformation(const std::string& text);
    // Reports a caught exception of the routine as an error record.
    void ReportException(std::exception_ptr exception, const char* function);
    bool DatabaseConnectedForSaving();
    void CopyActiveFormToClipboard(int options);
    void ExportActiveForm(const std::function<bool(IRQDocumentForm& form)>& operation);
    // Runs the selected sub-action of a multi-select group.
    void RunMultiSelectGroup(const char* group);
    void SelectAndRunMultiSelectGroup(const char* group, int index);
    // Whether the active form's image is calibrated (message when not).
    bool CheckImplantCalibration(IRQDocumentForm* form);
    // Imports after the database-space check, for the active patient and
    // study.
    void RunImport(const std::function<void(IRQFileManagerActions& files)>& import);
    void EditActivePatient(TRQPatientEditorMode mode);
    void MarkActiveFormStored(bool stored);
    // The database-space check of the imports: false (and the capture
    // refused in the state) when nothing may be imported.
    bool ImportAllowed();

    TRQShellComponents& Components;
    // The test tools open at the third quick request.
    int TestToolsCount = 0;
    long long TestToolsLast = 0;
    bool TestToolsClockStarted = false;
    TRQGroupGuidMap GroupGuidMap;
};
