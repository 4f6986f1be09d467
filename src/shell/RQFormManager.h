#pragma once
// The form manager: creates the document forms inside the document area,
// places them, pushes the program's display options into them and answers
// questions about the open forms. It keeps no list of forms: every question
// walks the area's children at that moment.

#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/DatabaseInterface.h"
#include "processing/ColorMap.h"
#include "settings/Point.h"
#include "settings/RQError.h"
#include "settings/SettingSaver.h"
#include "shell/DocumentFormPort.h"
#include "shell/FormDialogPorts.h"
#include "shell/ExportPorts.h"
#include "shell/TomographyPorts.h"
#include "shell/FormRequestPorts.h"
#include "shell/PopupMenuItem.h"
#include "shell/RQState.h"

class CImage;
class CImageSeries;
class CFMSeries;
class CFMSTemplate;
class CStudy;
class CPatient;

// A point or a size in pixels (X = width, Y = height).
using TRQPoint = TPoint;

class TRQFormManager {
public:
    enum PlacementGroup { pgGeneral = 0, pgPanorama = 1, pgProjection = 2, pgReconstruction = 3 };

    TRQFormManager(IRQDocumentArea* area, IRQDocumentFormFactory* factory, const IRQFrameMetrics* metrics);
    ~TRQFormManager();

    void SetSettingSaver(const TRQSettingSaverPtr& saver);
    std::string SettingsPath;
    std::string ProductText;

    // Reads the three cascade positions and zooms; true only when all six
    // values were found. False at once when SettingsPath is empty.
    bool LoadSettings();

    void SetMeasurementUnit(unsigned char unit);
    void SetShowTeethNumbers(bool value);
    bool GetShowTeethNumbers() const { return ShowTeethNumbers; }
    void SetBypassSaveDialogs(bool value);
    void SetShowSlotTitle(bool value);
    void SetCalcBrightnessFromContrast(bool value);
    bool GetShowSlotTitle() const { return ShowSlotTitle; }
    void ApplyOptionsToForm(IRQDocumentForm* form);
    void ApplyOptionsToAllForms();
    void InitializeFormOptions(IRQDocumentForm* form);

    bool OpenFMSIntraInLargeSize = false;
    bool TileCapturedIntraoral = false;
    bool OpenPanMaximized = false;
    int ProjSeriesViewMode = 1;
    TRQPoint ProjSeriesMatrixSize{2, 2};
    int RecoSeriesViewMode = 2;
    TRQPoint RecoSeriesMatrixSize{3, 3};
    int StackImageViewMode = 0;
    int PanoramaZoom = 25;
    int ProjectionZoom = 33;
    int ReconstructionZoom = 100;
    TRQPoint CascadePosition[4];
    TRQPoint TileCursor;
    int TileRowHeight = 0;

    // Queries over the area's children.
    IRQDocumentForm* GetActiveImageForm() const;
    int GetImageFormCount() const;
    static int GetFormKind(const IRQDocumentForm* form);
    bool IsPatientOpen(const std::string& patientGuid) const;
    bool HasImageForms() const;
    bool IsItemOpen(const std::string& guid) const;
    bool IsStudyOpen(const std::string& studyGuid) const;
    bool FindFormOf(const std::string& guid, IRQDocumentForm*& form) const;
    bool ActivateFormOf(const std::string& guid, IRQDocumentForm*& form);
    bool FindFMSForm(const std::string& guid, IRQDocumentForm*& form) const;
    // Whether the form is one of the document area's children.
    bool IsChildForm(const IRQDocumentForm* form) const;
    // Activates the form when it is a child; false otherwise.
    bool ActivateIfChild(IRQDocumentForm* form);
    // The form itself when it is a child and an image form, else null.
    IRQDocumentForm* FindChildImageForm(IRQDocumentForm* form) const;
    // Finds the full-mouth-series form, activates it and restores it when
    // minimised.
    bool ActivateFMSForm(const std::string& guid);
    // The component itself or its nearest owner that is a document form;
    // null when there is none.
    static IRQDocumentForm* FindOwnerImageForm(const IRQOwnedComponent* component);

    // Closes every form (empty GUID) or those of one patient; full-mouth
    // series last. False when a save was cancelled or a form failed.
    bool CloseForms(const std::string& patientGuid);
    // Before a study is removed: closes its single-image forms without the
    // save question, takes the study out of every full-mouth-series form and
    // closes those of the study. False when a form refused; the walk goes on.
    bool CloseStudyForms(const std::string& studyGuid);
    void RepaintForms();
    // Every document form of the area gets the tool (a TRQActiveTool).
    void SetActiveToolOfForms(int tool);
    void UpdateMDIParent();
    void ForwardToActiveForm(int notches);
    // Whole notches of a wheel turn (120 per notch, toward zero): a turn
    // below one notch gives 0.
    static int WheelNotches(int delta) { return delta / 120; }

    // Placement of a new form and the fitting of a size to the client area.
    void PlaceForm(IRQDocumentForm* form, bool linked);
    void FitToClient(TRQPoint& size, bool keepAspect) const;
    static PlacementGroup GroupOfType(TRQImageType type);
    // The zoom and whether to tile of an intraoral single image.
    static int IntraZoom(int sensorId, int model, bool big, int pixelClass, bool tile, bool large);

    // Opens a database series into a new form of the kind: lock, create,
    // bind, load, place, show. Null on failure (reported through OnError);
    // a series locked here is unlocked again when a later step fails.
    IRQDocumentForm* CreateOpenedSeriesForm(TRQFormKind kind, const CSafePtr<CImageSeries>& series, bool& readOnly);

    // The study of a series or of a full-mouth series (its "study_guid"),
    // answered by OnGetStudy; empty when nobody answers or it is not found.
    CSafePtr<CStudy> GetStudyOfSeries(const CSafePtr<CImageSeries>& series) const;
    CSafePtr<CStudy> GetStudyOfFMS(const CSafePtr<CFMSeries>& series) const;
    // Database locks; false when nobody answers.
    bool LockSeries(const CSafePtr<CImageSeries>& series) const;
    bool LockFMS(const CSafePtr<CFMSeries>& series) const;
    // The first child form whose group GUID equals the text (any letter
    // case); null for an empty text or when none shows the group.
    IRQDocumentForm* FindFormByGroup(const std::string& groupGuid) const;

    // New series that the caller holds with their study (captured, imported
    // or copied): a single-image form, or a stack form for a series of an
    // image group. A new series of a group already shown as a stack (view
    // mode 1) joins that form and no form is made (null). With
    // applyAutoOperations the form runs the automatic image operations.
    IRQDocumentForm* CreateImageForm(bool applyAutoOperations, const CSafePtr<CImageSeries>& series,
                                     const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    IRQDocumentForm* CreateImageStackForm(bool applyAutoOperations, const CSafePtr<CImageSeries>& series,
                                          const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    // A form on what another form's image view shows; linked when the new
    // single-image form stays linked to that form (an image of a slot).
    IRQDocumentForm* CreateImageFormFromView(const IRQImageViewSource* view, bool linked, const CSafePtr<CStudy>& study,
                                             const CSafePtr<CPatient>& patient);
    IRQDocumentForm* CreateImageStackFormFromView(const IRQImageViewSource* view, const CSafePtr<CStudy>& study,
                                                  const CSafePtr<CPatient>& patient);
    // A stored full-mouth series: opened read-only when the database refuses
    // its lock; an unknown study is passed on empty.
    IRQDocumentForm* CreateOpenedFMSForm(const CSafePtr<CFMSeries>& series, const CSafePtr<CPatient>& patient);
    // Where full-mouth-series forms remember their default template.
    std::string TemplateSettingsPath;

    // A new full-mouth-series form on a template: null when no templates
    // are offered (the form made is closed again) or the form failed.
    IRQDocumentForm* CreateFMSFormFromTemplate(const CSafePtr<CFMSTemplate>& callerTemplate,
                                               const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    // The capture templates on offer (the intraoral capture dialog's); none
    // when unassigned.
    std::function<void(std::vector<CSafePtr<CFMSTemplate>>& templates)> OnGetTemplateList;

    // The first template of a new full-mouth series: the caller's when it is
    // in the list, else the form's default, else the first of the list; empty
    // only for an empty list.
    static CSafePtr<CFMSTemplate> ChooseStartingTemplate(const std::vector<CSafePtr<CFMSTemplate>>& list,
                                                         const CSafePtr<CFMSTemplate>& callerTemplate,
                                                         const CSafePtr<CFMSTemplate>& formDefault);

    // Events answered by the container.
    std::function<void(TRQError& error)> OnError;
    std::function<void(bool& result, const CSafePtr<CImageSeries>& series)> OnLockSeries;
    std::function<void(const CSafePtr<CImageSeries>& series)> OnUnlockSeries;
    std::function<void(bool& result, const CSafePtr<CFMSeries>& series)> OnLockFMS;
    std::function<void(const CSafePtr<CFMSeries>& series)> OnUnlockFMS;
    // Finds a study by its GUID text; study stays empty when not found.
    std::function<void(const std::string& studyGuid, CSafePtr<CStudy>& study)> OnGetStudy;
    // Hands new and opened series to the tomography study manager.
    std::function<void(const CSafePtr<CImageSeries>& series)> OnRegisterNewSeries;
    std::function<void(const CSafePtr<CImageSeries>& series)> OnRegisterOpenedSeries;
    std::function<void(IRQDocumentForm* form)> OnFormCreated;
    // The read-only notice of a form opened on a locked series.
    std::function<void(const std::string& text)> OnNotice;
    // The program state's active tool, given to every new form.
    std::function<int()> OnGetActiveTool;
    // Tells the database that a reconstruction series was opened.
    std::function<void(const CSafePtr<CImageSeries>& series)> OnAcknowledgeRecoSeries;

    IRQDocumentArea* GetArea() const { return Area; }

    // The form events, answered for every form the manager made (the form
    // is the sender). Binding hands the manager to the form.
    void BindFormEvents(IRQDocumentForm* form);
    TRQState* State = nullptr;
    void FormClose(IRQDocumentForm* sender);
    void FormCloseQuery(IRQDocumentForm* sender, bool& canClose) const;
    void FormClosing(IRQDocumentForm* sender);
    void FormBusyStart(IRQDocumentForm* sender);
    void FormBusyEnd(IRQDocumentForm* sender);
    void FormError(IRQDocumentForm* sender, TRQError& error);
    void FormImageModified(IRQDocumentForm* sender, int changeCode);
    void FormActiveChanged(IRQDocumentForm* sender);
    // Only the active form's changes recompute the enabled actions.
    void FormActionStateChanged(IRQDocumentForm* sender);
    void FormStateChanged(IRQDocumentForm* sender, int changeCode);
    void FormActiveToolChanged(IRQDocumentForm* sender, int tool);
    void FormCheckCaptureSources(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    void FormActivateRequest(IRQDocumentForm* sender);
    void FormGetAutoOperations(IRQDocumentForm* sender, int modality, std::vector<unsigned char>& list);
    void FormReleaseImages(IRQDocumentForm* sender, const CSafePtr<CImageSeries>& series);
    // Millimetres per pixel by image type; both directions alike.
    static void FormGetPixelSize(IRQDocumentForm* sender, const CSafePtr<CImage>& image, double& width, double& height);
    void FormGetProductNameAndVersion(IRQDocumentForm* sender, std::string& text) const;
    // Shows the picture (32 bits per pixel) full screen; without a
    // full-screen viewer the answer is false.
    void FormShowFullScreen(IRQDocumentForm* sender, const CSafePtr<CImage>& picture, bool& result);
    // The short hint of the action named for a filter text (any letter
    // case); the text itself when it names none.
    void FormGetFilterDisplayName(IRQDocumentForm* sender, const std::string& filterName,
                                  std::string& displayName) const;
    void FormImagesStored(IRQDocumentForm* sender, const CSafePtr<CImageSeries>& series);
    void FormUpdateStatusView(IRQDocumentForm* sender);
    void FormApplyImageDefaults(IRQDocumentForm* sender, IRQImageDefaultsView* view);
    void FormGetImageDisplayDefaults(IRQDocumentForm* sender, bool initializing, const CSafePtr<CImageSeries>& series,
                                     const CSafePtr<CImage>& image, TRQImageDisplayDefaults& defaults);
    void FormBuildPopupMenu(IRQDocumentForm* sender, IRQPopupMenu* popup, const std::string& area);
    std::function<void(IRQDocumentForm* form, IRQPopupMenu* popup, const std::string& area)> OnBuildPopupMenu;
    std::function<void(IRQDocumentForm* form, IRQImageDefaultsView* view)> OnApplyImageDefaults;
    std::function<void(IRQDocumentForm* form, bool initializing, const CSafePtr<CImageSeries>& series,
                       const CSafePtr<CImage>& image, TRQImageDisplayDefaults& defaults)>
        OnGetImageDisplayDefaults;

    std::function<void(IRQDocumentForm* sender)> OnBusyStart;
    std::function<void(IRQDocumentForm* sender)> OnBusyEnd;
    std::function<void(IRQDocumentForm* form, int changeCode)> OnImageModified;
    std::function<void(IRQDocumentForm* form)> OnActiveChanged;
    std::function<void(IRQDocumentForm* form)> OnUpdateActions;
    std::function<void(IRQDocumentForm* form, int changeCode)> OnStateChanged;
    std::function<void(IRQDocumentForm* form, int tool)> OnActiveToolChanged;
    std::function<void(bool& result, const CSafePtr<CImageSeries>& series)> OnCheckCaptureSources;
    // The index-th automatic operation of the modality; handled is false
    // past the end.
    std::function<void(int modality, int index, unsigned char& operation, bool& handled)> OnGetAutoOperation;
    std::function<void(const CSafePtr<CImageSeries>& series)> OnReleaseImages;
    std::function<void()> OnUpdateStatusView;
    // A series was closed (the tomography study manager is told).
    std::function<void(const CSafePtr<CImageSeries>& series)> OnSeriesClosed;
    // The short hint of an action (empty when there is none).
    std::function<std::string(const std::string& action)> OnGetActionHint;
    // The full-screen viewer with the form's picture; the container answers
    // false when it has none.
    std::function<bool(IRQDocumentForm* sender, const CSafePtr<CImage>& picture)> OnShowFullScreen;
    // The DICOM information dialog for the image and its records; without
    // it the answer is false.
    void FormShowDicomInfo(IRQDocumentForm* sender, bool& result, const CSafePtr<CImage>& image,
                           const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                           const CSafePtr<CPatient>& patient);
    std::function<bool(IRQDocumentForm* sender, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                       const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)>
        OnShowDicomInfo;

    // ---- Dialog, preset, scout, print and settings requests of the forms ----
    // The save dialog in its save, image-information or notes mode; not
    // accepted and not changed when nobody answers.
    void FormShowImageInfo(IRQDocumentForm* sender, bool& accepted, bool& changed,
                           const CSafePtr<CImageSeries>& series);
    void FormEditNotes(IRQDocumentForm* sender, bool& accepted, bool& changed, const CSafePtr<CImageSeries>& series);
    void FormShowSaveDialog(IRQDocumentForm* sender, bool& accepted, bool& changed,
                            const CSafePtr<CImageSeries>& series);
    std::function<bool(int mode, const CSafePtr<CImageSeries>& series, bool& changed)> OnExecuteSaveDialog;
    // The implant dialog works on a copy of the form's implant: accepted
    // gives the form a copy of the chosen one, refused empties its node.
    void FormSelectImplant(IRQDocumentForm* sender, CSafePtr<CXmlTreeNode>& implant, bool& accepted);
    std::function<bool(CSafePtr<CXmlTreeNode>& implant)> OnExecuteImplantDialog;
    // The LUT preset type of an image's device model (0 when the image names
    // no model) and the values of one preset (unchanged when not found).
    void FormGetImagePresetType(IRQDocumentForm* sender, int& presetType, bool& found, const CSafePtr<CImage>& image);
    void FormGetImagePreset(IRQDocumentForm* sender, int preset, bool& found, TRQImagePresetValues& values,
                            const CSafePtr<CImage>& image);
    std::function<void(const CSafePtr<CImage>& image, int& presetType, bool& found)> OnGetImagePresetType;
    std::function<void(const CSafePtr<CImage>& image, int preset, bool& found, TRQImagePresetValues& values)>
        OnGetImagePreset;
    // The navigator's slice-scout options (all off when nobody answers).
    void FormGetScoutOptions(IRQDocumentForm* sender, bool& measurements, bool& locks, bool& bookmarks);
    std::function<void(bool& measurements, bool& locks, bool& bookmarks)> OnGetScoutOptions;
    void FormGetFMSPrintSettings(IRQDocumentForm* sender, int& imageSize, bool& handled, unsigned& background);
    std::function<void(int& imageSize, bool& handled, unsigned& background)> OnGetFMSPrintSettings;
    // The intraoral capture region for the capture facade.
    void FormSetCaptureRegion(IRQDocumentForm* sender, int region);
    std::function<void(int region)> OnSetCaptureRegion;
    void FormGetDefaultSliceThickness(IRQDocumentForm* sender, int& thickness, bool& handled,
                                      const CSafePtr<CImageSeries>& series);
    std::function<void(int& thickness, bool& handled)> OnGetDefaultSliceThickness;
    void FormIsDatabaseConnected(IRQDocumentForm* sender, bool& connected);
    std::function<bool()> OnIsDatabaseConnected;
    // The colour map chosen in the toolbar (left as it came when none is).
    void FormGetPseudoColorMap(IRQDocumentForm* sender, CSafePtr<CColorMap>& colorMap);
    std::function<void(IRQDocumentForm* form, CSafePtr<CColorMap>& colorMap)> OnGetPseudoColorMap;

    // ---- Series, study and linked-form requests of the forms ----
    TRQFormRequestServices Requests;
    void FormGetSeries(IRQDocumentForm* sender, const std::string& seriesGuid, bool& found, bool lock,
                       CSafePtr<CImageSeries>& series);
    void FormOpenNewSeries(IRQDocumentForm* sender, bool& opened, const CSafePtr<CImageSeries>& series,
                           const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void FormGetImagePresence(IRQDocumentForm* sender, const std::string& guid, bool& found, std::string& flags);
    void FormGetPatientStudy(IRQDocumentForm* sender, const std::string& patientGuid, bool& found,
                             CSafePtr<CStudy>& study, const std::string& studyGuid);
    void FormCanDropImage(IRQDocumentForm* sender, const IRQOwnedComponent* source, bool& accepted);
    void FormImageDropped(IRQDocumentForm* sender, const IRQOwnedComponent* source);
    void FormOpenImageInNewForm(IRQDocumentForm* sender, const IRQImageViewSource* view, bool& opened,
                                IRQDocumentForm*& newForm, bool includeSender, const CSafePtr<CStudy>& study,
                                const CSafePtr<CPatient>& patient);
    void FormTileForm(IRQDocumentForm* sender, IRQDocumentForm* form, int index, int count);
    void FormCloseImageForm(IRQDocumentForm* sender, const std::string& guid, bool& closed);
    void FormIsImageOpen(IRQDocumentForm* sender, const std::string& guid, bool& openInImageForm, bool& open);
    void FormSaveImageForm(IRQDocumentForm* sender, const std::string& guid, bool& saved);
    void FormGetOpenSeries(IRQDocumentForm* sender, const std::string& guid, bool& found,
                           CSafePtr<CImageSeries>& series);
    void FormFindGroupImage(IRQDocumentForm* sender, const std::string& groupGuid, bool& found,
                            IRQDocumentForm*& form, int& position, CSafePtr<CImage>& image,
                            CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study, int index);
    void FormUnlockSeries(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    void FormReadAheadSeries(IRQDocumentForm* sender, const std::vector<std::string>& seriesGuids);
    // Of these series, those no window but the sender holds (read ahead,
    // the others are shared, not read again).
    std::vector<std::string> SeriesNotOpenElsewhere(IRQDocumentForm* sender, const std::vector<std::string>& guids);
    void FormTransferSeries(IRQDocumentForm* sender, bool flag, bool& result, const CSafePtr<CStudy>& study,
                            const CSafePtr<CImageSeries>& series);
    void FormTransferFMS(IRQDocumentForm* sender, bool flag, bool& result, const CSafePtr<CStudy>& study,
                         const CSafePtr<CFMSeries>& fms);
    void FormSaveFMS(IRQDocumentForm* sender, const CSafePtr<CFMSeries>& fms, bool& result,
                     const CSafePtr<CStudy>& study);
    void FormUpdateSeries(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    void FormGetImageIdentication(IRQDocumentForm* sender, int value, bool& result, int& identification,
                                  const CSafePtr<CImageSeries>& series);
    void FormUpdateStudyStatus(IRQDocumentForm* sender, const std::string& studyGuid);
    void FormUpdateStudyDate(IRQDocumentForm* sender, const CSafePtr<CImageSeries>& series,
                             const CSafePtr<CStudy>& study);
    void FormGetFMSOfForm(IRQDocumentForm* sender, int value, IRQDocumentForm* form, CSafePtr<CFMSeries>& fms);
    // Brings every form linked to the control to the front, in child order.
    void BringLinkedFormsToFront(const IRQDocumentForm* control);

    // ---- Panorama association of tomography studies ----
    void FormGetAssociatedPanorama(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& found,
                                   std::string& panoramaGuid);
    void FormAssociatePanorama(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& associated,
                               std::string& panoramaGuid);
    void FormSelectPanoramaAssociation(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& associated,
                                       std::string& panoramaGuid);
    void FormRemovePanoramaAssociation(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& removed);
    void FormGetVTStudyInfo(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& found,
                            std::vector<std::string>& first, std::vector<std::string>& second,
                            std::vector<std::string>& third, std::string& referenceSeriesGuid,
                            std::string& panoramaGuid);
    // Every document form hears of the changed association.
    void PanoramaAssociationChanged(const std::string& vtStudyGuid);
    // Whether one of the patient's panoramas was taken with the tomography
    // scout programme.
    bool PatientHasVTPanorama(const CSafePtr<CPatient>& patient) const;
    // The first series of the first open form showing such a panorama.
    bool FindOpenVTPanorama(std::string& guid) const;
    // A busy section of the manager itself (OnBusyStart and OnBusyEnd with
    // no form).
    void BusyStart();
    void BusyEnd();

    // ---- Export, import and storage requests of the forms ----
    TRQFormExportServices Exports;
    // Exports every image of the series (from the form that shows it, else
    // from the database, one image at a time) to the files named in order,
    // each carrying the index; a reconstruction's slice-scout image is saved
    // beside each file. ok is false when nothing was exported completely.
    void FormRequestSeriesRawDataExport(IRQDocumentForm* sender, const std::string& seriesGuid, bool& ok,
                                        TRQExportParams& params, const CSafePtr<CXmlTreeNode>& index,
                                        const std::vector<std::string>& files, const CSafePtr<CStudy>& study,
                                        const CSafePtr<CPatient>& patient);
    void FormExportImage(IRQDocumentForm* sender, const std::string& fileName, bool& ok, const TRQExportParams& params,
                         const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    // options: rqeoDicom, rqeoAnonymous.
    void FormExportImageWithDialog(IRQDocumentForm* sender, int options, bool& ok, const CSafePtr<CImage>& image,
                                   const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                   const CSafePtr<CPatient>& patient);
    void FormSelectExportFile(IRQDocumentForm* sender, TRQExportParams& params, bool& ok);
    // The import dialog's option bit of an image type 1 .. 6 (0 for others).
    static int ImportOptionsOfType(int imageType);
    void FormImportImage(IRQDocumentForm* sender, int imageType, bool& imported, const CSafePtr<CImageSeries>& series);
    void FormInsertSeries(IRQDocumentForm* sender, CSafePtr<CImageSeries>& series, bool& ok,
                          const CSafePtr<CStudy>& study);
    void FormSelectStorageDestination(IRQDocumentForm* sender, bool useDefault, bool& ok);
    void FormStoreImages(IRQDocumentForm* sender, const std::string& text, bool& ok, bool toDefault,
                         const TRQDicomImageList& images);

    // ---- Tomography reconstruction and 3D tool requests of the forms ----
    TRQTomographyServices Tomography;
    void FormGetSeriesRecoValidation(IRQDocumentForm* sender, CSafePtr<CXmlTreeNode>& rules, bool& result);
    // The program to start after a fiducial search, when the options say so.
    void FormGetAutoRecoProgram(IRQDocumentForm* sender, bool& found, std::string& programGuid);
    // With a program: a task of priority 20 for the database; without: the
    // outside reconstruction queue.
    void FormStartReconstruction(IRQDocumentForm* sender, const std::string& patientGuid, bool& started,
                                 const std::string& programGuid, const std::string& projectionSeriesGuid,
                                 const std::string& studyGuid);
    void FormInitializeCalibrationData(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    void FormUpdateCalibrationData(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    void FormResetCalibrationData(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    void FormFindFiducials(IRQDocumentForm* sender, bool& found, bool& result, const CSafePtr<CImageSeries>& series);
    void FormFindFiducialsManually(IRQDocumentForm* sender, int mode, bool& result,
                                   const CSafePtr<CImageSeries>& series);
    void FormEditFiducials(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series);
    // The slice-scout image of a tomography study's panorama (from the
    // database, else from an open form); a new image GUID when made.
    void FormGenerateSliceScoutImage(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& generated,
                                     CSafePtr<CImage>& image, const CSafePtr<CXmlTreeNode>& first,
                                     const CSafePtr<CXmlTreeNode>& second, bool generate);
    void FormGetVTStudyGuidsForSeries(IRQDocumentForm* sender, const std::string& seriesGuid, bool& result,
                                      std::vector<std::string>& guids);
    void FormGetSeriesVTRecord(IRQDocumentForm* sender, const std::string& guid, bool& result,
                               TRQVTStudyTaskCounts& record);

private:
    TRQDatabaseInterface* TomographyDatabase() const;
    // How a series of an image group becomes a stack form.
    enum GroupStepResult { gsNoForm, gsJoined, gsNewForm };
    GroupStepResult GroupStep(const CSafePtr<CImageSeries>& series, bool newSeries, const CSafePtr<CStudy>& study,
                              int& viewMode);
    // Locks a database series (its read-only flag follows the answer);
    // true when a lock was taken here.
    bool LockStep(const CSafePtr<CImageSeries>& series);
    IRQDocumentForm* MakeForm(TRQFormKind kind);
    // Closes a form whose start failed and gives back the lock taken for it.
    void DropForm(IRQDocumentForm* form, bool locked, const CSafePtr<CImageSeries>& series);
    // Places, shows and gives the active tool.
    void FinishForm(IRQDocumentForm* form, bool linked);
    void ShowReadOnlyNotice(const CSafePtr<CImageSeries>& series, bool seriesForm);

    void ReportError(const std::string& function, const std::string& message, const std::string& details);
    void ShowSaveDialog(int mode, bool& accepted, bool& changed, const CSafePtr<CImageSeries>& series);
    TRQPoint ScaleToFill(TRQPoint size) const;

    IRQDocumentArea* Area;
    IRQDocumentFormFactory* Factory;
    const IRQFrameMetrics* Metrics;
    TRQSettingSaverPtr SettingSaver;
    unsigned char MeasurementUnit = 0;
    bool ShowTeethNumbers = false;
    bool BypassSaveDialogs = false;
    bool ShowSlotTitle = false;
    bool CalcBrightnessFromContrast = false;
    std::string SensorImageSetName = "Zenta";
};
