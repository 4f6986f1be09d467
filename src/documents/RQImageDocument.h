#pragma once
// The plain part of every image document window: the common settings the form
// manager pushes in, the capability set, the events through which the window
// asks its environment for services, the virtual interface through which the
// shell, the container and the tool windows act on the active document
// (neutral answers here; the document kinds override what applies to them),
// and the save, store and close-question procedures.
//
// The GUI form derives from this class and from its widget base; everything
// here is free of Qt and runs on the main thread.

#include "documents/DocumentGraphics.h"
#include "view/RangePoint3D.h"
#include "documents/DocumentView.h"
#include "documents/FormActions.h"
#include "documents/StackExport.h"
#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "processing/ColorMap.h"
#include "settings/RQError.h"
#include "documents/DocumentTypes.h"
#include "shell/PrintBitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Complete types: smart pointers to them are made and released in inline code.
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

// Save options: bit 0 force (no save dialog), bit 1 autostore.
using TRQImageSaveOptions = std::uint8_t;
constexpr TRQImageSaveOptions rqisoForce = 0x01;
constexpr TRQImageSaveOptions rqisoAutoStore = 0x02;

// The error record the document hands to OnError.
using TRQDocumentError = TRQError;

// DICOM data sets made for storing (each held as XML).
using TRQDicomImages = std::vector<CSafePtr<CXmlTreeNode>>;

// One picture for printing: the shell's print record.
using TRQPrintImage = TRQPrintBitmap;

class TRQImageDocument {
public:
    TRQImageDocument();
    virtual ~TRQImageDocument();
    TRQImageDocument(const TRQImageDocument&) = delete;
    TRQImageDocument& operator=(const TRQImageDocument&) = delete;

    // ---- events (one handler each; the sender is the document) ----
    std::function<void(TRQImageDocument*, const TRQDocumentError&)> OnError;
    std::function<void(TRQImageDocument*)> OnImageLoaded;
    std::function<void(TRQImageDocument*)> OnFormActiveChanged;
    std::function<void(TRQImageDocument*)> OnCloseAccepted;
    std::function<void(TRQImageDocument*)> OnCapabilitiesChanged;
    std::function<void(TRQImageDocument*, int code)> OnStateChanged;
    std::function<void(TRQImageDocument*, IRQDocumentView*)> OnImageViewCreated;
    std::function<void(TRQImageDocument*, TColorMapPtr&)> OnGetDefaultColorMap;
    std::function<void(TRQImageDocument*, int tool)> OnRequestActiveTool;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnReleaseSeries;
    std::function<void(TRQImageDocument*)> OnRequestActivation;
    std::function<bool(TRQImageDocument*, int xrayModality, std::vector<int>& operations)> OnGetAutoOperations;
    std::function<void(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnRestoreImages;
    std::function<bool(TRQImageDocument*, std::string& version)> OnGetSoftwareVersion;
    // Dialogs: (series, out changed) -> accepted.
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed)> OnExecuteImageInfoDialog;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed)> OnExecuteImageNotesDialog;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed)> OnExecuteSaveDialog;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&,
                       const CSafePtr<CStudy>&, const CSafePtr<CPatient>&)>
        OnExecuteDicomInfoDialog;
    // Database.
    std::function<void(TRQImageDocument*, int source, const CSafePtr<CImageSeries>&)> OnSeriesInserted;
    std::function<void(TRQImageDocument*)> OnIntraoralSeriesSaved;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&)> OnInsertSeries;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnUpdateSeries;
    std::function<bool(TRQImageDocument*, bool defaultDestination)> OnCheckStorageDestination;
    std::function<bool(TRQImageDocument*, const std::string& studyGuid, bool defaultDestination,
                       const TRQDicomImages& images)>
        OnStoreDicomImages;
    std::function<void(TRQImageDocument*, const std::string& studyGuid)> OnStudyUpdated;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImage>&, int& presetType)> OnGetDefaultPresetType;
    std::function<bool(TRQImageDocument*, int presetType, const CSafePtr<CImage>&, TRQDisplaySettings&)>
        OnGetDefaultDisplaySettings;
    std::function<bool(TRQImageDocument*)> OnIsDatabaseConnected;
    std::function<bool(TRQImageDocument*, int kind, const CSafePtr<CImageSeries>&, int& id)> OnGetDatabaseID;
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid, CSafePtr<CImageSeries>& series,
                       bool lock)>
        OnLoadSeriesByGuid;
    // The orientation code (0..7) the capture gives the next captured images.
    std::function<void(TRQImageDocument*, int orientation)> OnSetCaptureOrientation;
    // A hint that these series will be loaded soon, one after the other.
    std::function<void(TRQImageDocument*, const std::vector<std::string>& seriesGuids)> OnReadAheadSeries;
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid, std::vector<std::string>& list)>
        OnGetVTStudyData;
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid, int& waiting, int& running)>
        OnGetVTStudyTaskCounts;
    std::function<void(TRQImageDocument*, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&,
                       const CSafePtr<CStudy>&, const CSafePtr<CPatient>&)>
        OnOpenImageCopy;
    std::function<bool(TRQImageDocument*, const std::string& name, std::string& translation)> OnTranslateFilterName;
    std::function<bool(TRQImageDocument*, int& imageSize, std::uint32_t& background)> OnGetPrintSettings;
    // Implants: the user chooses an implant; answers true with its XML.
    std::function<bool(TRQImageDocument*, CSafePtr<CXmlTreeNode>& implant)> OnSelectImplant;
    // Defaults the view asks for: the slice-sum thickness mode, an image's
    // pixel size (answers whether given).
    std::function<int(TRQImageDocument*)> OnGetDefaultSliceSumThicknessMode;
    // Display settings for an image the view shows (initializing: its first
    // showing); the handler starts from the view's current values.
    std::function<void(TRQImageDocument*, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, bool initializing,
                       TRQDisplaySettings& settings, bool& useQAWindowing)>
        OnGetDefaultImageSettings;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImage>&, double& pixelWidth, double& pixelHeight)>
        OnGetDefaultCalibration;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImage>&)> OnCanProcessImage;
    // Tomography studies and reconstruction.
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid, std::string& text)> OnGetVTStudyText;
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid, std::string& panoramaGuid)>
        OnGetAssociatedPanorama;
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid, std::string& panoramaGuid)>
        OnAssociatePanorama;
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid)> OnRemovePanoramaAssociation;
    std::function<bool(TRQImageDocument*, int serverKind)> OnIsReconstructionServerReady;
    std::function<bool(TRQImageDocument*, std::string& programGuid)> OnGetAutoRecoProgramGuid;
    std::function<bool(TRQImageDocument*, const std::string& studyGuid, const std::string& programGuid,
                       const std::string& server, const std::string& task)>
        OnStartReconstructionTask;
    // A tomography study's three GUID lists and its reference series and
    // panorama GUIDs (passed through); answers found.
    std::function<bool(TRQImageDocument*, const std::string& vtStudyGuid, std::vector<std::string>& first,
                       std::vector<std::string>& second, std::vector<std::string>& third,
                       std::string& referenceSeriesGuid, std::string& panoramaGuid)>
        OnGetVTStudyInfo;
    // Raw-data export of a series into the export's folder: index node and
    // written files; answers ok.
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid, TRQExportParams& params,
                       const CSafePtr<CXmlTreeNode>& index, std::vector<std::string>& files,
                       const CSafePtr<CStudy>&, const CSafePtr<CPatient>&)>
        OnRequestSeriesRawDataExport;
    // A view dragged onto the window: may it drop, and the drop.
    std::function<bool(TRQImageDocument*, IRQDocumentView* source)> OnCanDropImage;
    std::function<bool(TRQImageDocument*, IRQDocumentView* source)> OnDropImage;
    // Windows, series and studies elsewhere in the program.
    std::function<bool(TRQImageDocument*, const std::string& imageGuid, std::string& text)> OnFindOpenedImage;
    std::function<bool(TRQImageDocument*, std::string& studyGuid)> OnGetActiveStudyGuid;
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid)> OnIsSeriesOpenElsewhere;
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid, TRQImageDocument*& form)> OnFindSeriesForm;
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid)> OnCloseSeriesElsewhere;
    std::function<bool(TRQImageDocument*, const std::string& studyGuid, TRQImageDocument*& form)> OnFindStudyForm;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnIsSeriesLocked;
    std::function<bool(TRQImageDocument*, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&)> OnMoveStudyData;
    // Capture.
    std::function<bool(TRQImageDocument*, int command)> OnCaptureCommand;
    std::function<bool(TRQImageDocument*, const CSafePtr<CFMSeries>&)> OnSaveFullMouthSeries;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImage>&)> OnStoreCapturedImage;
    // Slice scout: show measurements, locks, bookmarks.
    std::function<void(TRQImageDocument*, bool& measurements, bool& locks, bool& bookmarks)> OnGetSliceScoutOptions;
    // Slice-scout images of a series from the scout data; answers success.
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&, TZQMSliceScoutInfo& scout)>
        OnGenerateSliceScoutImages;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnCheckCalibration;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnUpdateCalibration;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnRestoreCalibration;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnFindFiducials;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnFindFiducialsManually;
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&)> OnEditFiducials;
    // Image groups: the owner finds image index of the group (an image shown
    // in another window answers that window and its view).
    std::function<bool(TRQImageDocument*, const std::string& groupGuid, int index, CSafePtr<CStudy>& study,
                       CSafePtr<CImageSeries>& series, CSafePtr<CImage>& image, IRQDocumentView*& view,
                       TRQImageDocument*& form)>
        OnRetrieveImages;
    std::function<void(TRQImageDocument*, IRQDocumentView* view, bool groupMode, const CSafePtr<CPatient>&,
                       const CSafePtr<CStudy>&, TRQImageDocument*& newForm)>
        OnOpenImageStackForm;
    std::function<void(TRQImageDocument*, TRQImageDocument* form, int position, int count)> OnTileForm;
    // Exports: the export dialog (answers accepted), one image, one file of a
    // multi-file export.
    std::function<bool(TRQImageDocument*, TRQExportParams&)> OnSelectExportFile;
    std::function<bool(TRQImageDocument*, bool asDicom, bool anonymous, const CSafePtr<CPatient>&,
                       const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&, const CSafePtr<CImage>&)>
        OnExportImage;
    std::function<bool(TRQImageDocument*, const std::string& fileName, const TRQExportParams&,
                       const CSafePtr<CPatient>&, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&,
                       const CSafePtr<CImage>&)>
        OnExportImages;
    // Moves a series' data to another patient / study (kind 1: study).
    std::function<bool(TRQImageDocument*, int kind, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&)>
        OnMovePatientData;
    std::function<void(TRQImageDocument*, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&)>
        OnChangeImagePatient;
    // The DICOM conversion: (patient, study, full-mouth series, series, image,
    // options, out images, out changed-flags) -> success. Unbound: failure.
    std::function<bool(TRQImageDocument*, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                       const CSafePtr<CFMSeries>&, const CSafePtr<CImageSeries>&, const CSafePtr<CImage>&,
                       unsigned options, TRQDicomImages& images, unsigned& flags)>
        OnCreateDicomImages;

    // ---- common settings (pushed by the form manager) ----
    int GetMeasurementUnit() const { return MeasurementUnit; }
    void SetMeasurementUnit(int unit);
    bool GetAmericanTeethNumbers() const { return AmericanTeethNumbers; }
    void SetAmericanTeethNumbers(bool on);
    bool GetCalcBrightnessFromContrast() const { return CalcBrightnessFromContrast; }
    virtual void SetCalcBrightnessFromContrast(bool on);
    const std::string& GetSensorImageSetName() const { return SensorImageSetName; }
    virtual void SetSensorImageSetName(const std::string& name);
    bool BypassSaveDialogs = false;
    bool AutoStore = false;
    bool DicomStoreOption = false;

    // ---- activation and closing ----
    bool IsFormActive() const { return Active; }
    virtual void SetFormActive(bool active);
    bool GetCloseAccepted() const { return CloseAccepted; }
    bool IsClosingWithoutQuery() const { return CloseWithoutQueryFlag; }
    // The close question: accepted := inheritedAccepted and QueryCanClose.
    bool CloseQuery(bool inheritedAccepted = true);
    // Closes without any question (the GUI form closes its window).
    virtual bool CloseWithoutQuery();
    // A close without the question that did not happen (the window stayed):
    // the next close asks again.
    void KeepCloseQuery() { CloseWithoutQueryFlag = false; }

    // ---- capability set ----
    void SetCapability(int code, bool on);
    bool HasCapability(int code) const;
    const TRQFormActions& GetCapabilities() const { return Capabilities; }
    void ClearCapabilities();
    void BeginCapabilityUpdate();
    void EndCapabilityUpdate();

    // ---- change hooks ----
    virtual void ImageLoaded();
    virtual void FormActiveChanged();
    virtual void MeasurementUnitChanged() {}
    virtual void AmericanTeethNumbersChanged() {}
    virtual void BrightnessModeChanged() {}
    virtual void SensorImageSetNameChanged() {}
    virtual void StateChanged(int code);

    // ---- virtual interface: identity, records and status ----
    virtual bool IsImageLoaded() { return false; }
    virtual int GetImageGroupViewMode() { return 0; }
    virtual void SetImageGroupViewMode(int) {}
    virtual bool GetCubeViewVisible() { return false; }
    virtual void SetCubeViewVisible(bool) {}
    virtual TRQFormPoint GetMatrixSize() { return {1, 1}; }
    virtual void SetMatrixSize(TRQFormPoint) {}
    virtual CSafePtr<CPatient> GetPatient() { return {}; }
    virtual CSafePtr<CStudy> GetStudy() { return {}; }
    virtual CSafePtr<CStudy> GetCurrentImageStudy() { return GetStudy(); }
    std::string GetPatientGuidText();
    std::string GetStudyGuidText();
    std::string GetCurrentImageStudyGuidText();
    virtual std::string GetSeriesGuidText() { return {}; }
    virtual std::string GetImageGroupName() { return {}; }
    virtual int GetImageModality() { return 0; }
    virtual int GetSeriesReceivedFrom() { return 0; }
    virtual bool IsCapturing() { return false; }
    virtual bool GetAuxiliaryFlag() { return false; }
    virtual bool GetScrolling() { return false; }
    virtual void SetScrolling(bool) {}
    virtual int GetStoreStatus() { return 0; }
    virtual void SetStoreStatus(int) {}
    virtual int GetCommitmentStatus() { return 0; }

    // ---- active tool ----
    virtual int GetActiveTool() { return rqtool::Point; }
    virtual void SetActiveTool(int) {}
    bool IsDrawingToolActive();
    bool IsMeasurementToolActive();
    bool IsImplantToolActive();
    bool IsRoiToolActive();

    // ---- display options, view geometry and image facts ----
    virtual bool GetShowOverlayInfo() { return false; }
    virtual void SetShowOverlayInfo(bool) {}
    virtual bool GetShowSlotTitle() { return false; }
    virtual void SetShowSlotTitle(bool) {}
    virtual TColorMapPtr GetColorMap() { return {}; }
    virtual void SetColorMap(const TColorMapPtr&) {}
    virtual bool GetUseColorMap() { return false; }
    virtual void SetUseColorMap(bool) {}
    virtual bool GetPseudoColorsVisible() { return false; }
    virtual void SetPseudoColorsVisible(bool) {}
    virtual bool GetDrawingsVisible() { return false; }
    virtual void SetDrawingsVisible(bool) {}
    virtual bool GetMeasurementsVisible() { return false; }
    virtual void SetMeasurementsVisible(bool) {}
    virtual bool GetImplantsVisible() { return false; }
    virtual void SetImplantsVisible(bool) {}
    virtual bool GetMarkersVisible() { return false; }
    virtual void SetMarkersVisible(bool) {}
    virtual bool GetRoisVisible() { return false; }
    virtual void SetRoisVisible(bool) {}
    virtual bool GetInverted() { return false; }
    virtual void SetInverted(bool) {}
    virtual std::uint32_t GetDrawingColor() { return 0xFF0000; }
    virtual void SetDrawingColor(std::uint32_t) {}
    virtual int GetLineWidth() { return 1; }
    virtual void SetLineWidth(int) {}
    virtual double GetZoomPercentage() { return 100.0; }
    virtual TRQFormPoint GetTopLeftPixelPosition() { return {}; }
    virtual void SetTopLeftPixelPosition(int, int) {}
    virtual TRQCustomImageInterface* GetCustomImageInterface() { return nullptr; }
    virtual TRQImageStubInterface* GetImageStubInterface() { return nullptr; }
    virtual TRQImageStubInterface* GetPointedImageStubInterface() { return GetImageStubInterface(); }
    virtual TRQFormPoint GetImageAreaSize();
    virtual TRQFormRect GetImageAreaMargins() { return {}; }
    virtual int GetOriginalFlag() { return 0; }
    virtual bool IsGrayscaleImage() { return false; }
    virtual bool IsFiltered() { return false; }
    virtual bool IsCalibrated() { return false; }
    virtual bool IsEProgramImage() { return false; }
    virtual bool IsReadOnly() { return false; }
    virtual int GetSaveStatus() { return 2; }
    virtual bool GetFitToView() { return false; }
    virtual void SetFitToView(bool) {}
    virtual bool GetBadPixelCorrection() { return false; }
    virtual void SetBadPixelCorrection(bool) {}
    virtual int GetBadPixelCorrectionWidth() { return 0; }
    virtual void SetBadPixelCorrectionWidth(int) {}
    virtual int GetNearestPreset() { return 0; }

    // ---- mouse position, undo and filter progress ----
    virtual bool GetCursorPixelValid() { return false; }
    virtual TRQFormPoint GetCursorPixelPosition() { return {}; }
    virtual int GetCursorPixelValue() { return 0; }
    virtual bool HasLinkedForms() { return false; }
    virtual std::int64_t GetLastUndoTimeStamp() { return 0; }
    virtual std::string GetUndoCaption() { return {}; }
    virtual int GetFilterProgress() { return 0; }
    virtual bool IsFiltering() { return false; }

    // ---- tomography view state (neutral outside tomography documents) ----
    virtual CSafePtr<CImage> GetModifiedImage() { return {}; }
    virtual TRQFormPoint GetImageSize() { return {}; }
    virtual TRQFormRect GetVisibleImageRect() { return {}; }
    virtual int GetImageCount() { return 0; }
    virtual int GetCurrentImageIndex() { return 0; }
    virtual void SetCurrentImageIndex(int) {}
    virtual double GetSliceDistance() { return 0.0; }
    virtual int GetSliceSumThickness() { return 1; }
    virtual bool GetAdjustSliceAngleMode() { return false; }
    virtual void SetAdjustSliceAngleMode(bool) {}
    virtual bool GetSliceAngleLocked() { return false; }
    virtual void SetSliceAngleLocked(bool) {}
    virtual bool GetImageBookmarked() { return false; }
    virtual void SetImageBookmarked(bool) {}
    virtual bool GetDisplayOnlyBookmarkedImages() { return false; }
    virtual void SetDisplayOnlyBookmarkedImages(bool) {}
    virtual bool GetImageIgnored() { return false; }
    virtual void SetImageIgnored(bool) {}
    virtual int GetImagingAreaIndex() { return 0; }
    virtual int GetSliceSumThicknessMode() { return 0; }
    virtual void SetSliceSumThicknessMode(int) {}
    virtual void SetSliceSumThickness(int) {}
    virtual double GetSliceSumThicknessMm() { return 0.0; }
    // All nine values -1: no slice position.
    virtual TRangePoint3D GetSlicePosition() { return TRangePoint3D::Unset(); }
    virtual void SetSlicePosition(const TRangePoint3D&) {}
    virtual TRQFormPoint GetVisibleImageRange() { return {0, 0}; }
    virtual TRQFormPoint GetAngleAdjusterPosition() { return {0, 0}; }
    // Client width and height of the window's parent; false without one.
    virtual bool GetParentClientSize(int& width, int& height)
    {
        width = height = 0;
        return false;
    }

    // ---- size limits (the GUI form answers its own) ----
    virtual TRQFormPoint GetMinimumFormSize() { return {80, 80}; }
    virtual TRQFormPoint GetMaximumFormSize() { return {0, 0}; }

    // ---- filter texts ----
    virtual std::string GetFilterText() { return {}; }
    std::string GetFilterStateText();
    virtual int GetDoseIndex() { return -1; }
    virtual int GetDoseCategory() { return -1; }

    // ---- close, clear, capabilities ----
    virtual bool QueryCanClose() { return QuerySaveChanges(); }
    virtual void Clear() {}
    virtual void UpdateCapabilities();

    // ---- requests to the environment ----
    void ImageViewCreated(IRQDocumentView* view);
    bool GetDefaultColorMap(TColorMapPtr& map);
    void RequestActiveTool(int tool);
    bool ReleaseSeries(const CSafePtr<CImageSeries>& series);
    void RequestActivation();
    bool GetAutoOperations(int xrayModality, std::vector<int>& operations);
    bool ApplyAutoOperation(int code);
    void RestoreImages(const CSafePtr<CImageSeries>& series);
    std::string GetSoftwareVersion();
    bool ExecuteImageInfoDialog(const CSafePtr<CImageSeries>& series, bool& changed);
    bool ExecuteImageNotesDialog(const CSafePtr<CImageSeries>& series, bool& changed);
    // The save dialog; the windows override it to bring the dialog's edits of
    // the series image into the image their view shows.
    virtual bool ExecuteSaveDialog(const CSafePtr<CImageSeries>& series, bool& changed);
    bool ExecuteDicomInfoDialog(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    void SeriesInserted(int source, const CSafePtr<CImageSeries>& series);
    void IntraoralSeriesSaved();
    bool InsertSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study);
    bool UpdateSeries(const CSafePtr<CImageSeries>& series);
    bool CheckStorageDestination(bool defaultDestination);
    bool StoreDicomImages(const std::string& studyGuid, bool defaultDestination, const TRQDicomImages& images);
    void StudyUpdated(const std::string& studyGuid);
    bool GetDefaultPresetType(const CSafePtr<CImage>& image, int& preset);
    bool GetDefaultDisplaySettings(int preset, const CSafePtr<CImage>& image, TRQDisplaySettings& settings);
    bool GetPresetDisplaySettings(int preset, TRQDisplaySettings& settings, const CSafePtr<CImage>& image);
    bool ApplyDefaultDisplaySettings(TRQDisplaySettings& settings, const CSafePtr<CImage>& image);
    bool IsDatabaseConnected();
    bool GetDatabaseID(int kind, const CSafePtr<CImageSeries>& series, int& id);
    bool LoadSeriesByGuid(const std::string& guid, CSafePtr<CImageSeries>& series, bool lock);
    void ReadAheadSeries(const std::vector<std::string>& seriesGuids);
    void SetCaptureOrientation(int orientation);
    bool GetVTStudyData(const std::string& vtStudyGuid, std::vector<std::string>& list);
    bool GetVTStudyTaskCounts(const std::string& vtStudyGuid, int& waiting, int& running);
    bool HasReconstructionTasks(const std::string& vtStudyGuid);
    void OpenImageCopy(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                       const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    std::string TranslateFilterName(const std::string& name);
    bool RetrieveImages(const std::string& groupGuid, int index, CSafePtr<CStudy>& study,
                        CSafePtr<CImageSeries>& series, CSafePtr<CImage>& image, IRQDocumentView*& view,
                        TRQImageDocument*& form);
    void OpenImageStackForm(IRQDocumentView* view, bool groupMode, const CSafePtr<CPatient>& patient,
                            const CSafePtr<CStudy>& study, TRQImageDocument*& newForm);
    bool TileForm(TRQImageDocument* form, int position, int count);
    bool GetPrintSettings(int& imageSize, std::uint32_t& background);
    // Clears the node, then lets the user choose an implant (true with its XML).
    bool SelectImplant(CSafePtr<CXmlTreeNode>& implant);
    // An implant for a graphic: SelectImplant and the imaging area.
    bool SelectImplantForGraphic(CSafePtr<CXmlTreeNode>& implant, int& imagingArea);
    // An implant graphic gets the implant the user chooses: its implant XML is
    // copied into a new node, SelectImplant runs on that node and, when it
    // answers true, the node becomes the graphic's implant. False for any
    // other graphic.
    bool AddImplantGraphic(IRQDocumentGraphic* graphic);
    // The view asks for an implant to place: the chosen one, or none (empty
    // node pointer) when the user chose none.
    void ViewGetNewImplant(CSafePtr<CXmlTreeNode>& implant);
    // The view's request to edit an implant: result := AddImplantGraphic.
    virtual void AddImplant(IRQDocumentGraphic* graphic, bool& result) { result = AddImplantGraphic(graphic); }
    bool GenerateSliceScoutImages(const CSafePtr<CImageSeries>& series, TZQMSliceScoutInfo& scout);
    // The slice-scout record of the shown slices; these windows answer an empty one.
    virtual TZQMSliceScoutInfo GetSliceScoutInfo() { return {}; }
    // The 3D target marker on the shown slices; these windows have none (all
    // nine values -1).
    virtual TRangePoint3D GetTargetMarkerPosition() { return TRangePoint3D::Unset(); }
    // While held (the window is being made: placed and sized after its
    // load), the damage reports wait; releasing gives those that waited.
    void HoldDamageReports(bool hold);
    // The imaging area of the document's study; 0 here.
    virtual int GetImagingArea() { return 0; }
    int GetDefaultSliceSumThicknessMode();
    // Whether a handler is assigned; the settings come back in the record.
    bool GetDefaultImageSettings(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                 bool initializing, TRQDisplaySettings& settings, bool& useQAWindowing);
    bool GetDefaultCalibration(const CSafePtr<CImage>& image, double& pixelWidth, double& pixelHeight);
    bool CanProcessImage(const CSafePtr<CImage>& image);
    bool GetVTStudyText(const std::string& vtStudyGuid, std::string& text);
    bool GetAssociatedPanorama(const std::string& vtStudyGuid, std::string& panoramaGuid);
    bool AssociatePanorama(const std::string& vtStudyGuid, std::string& panoramaGuid);
    bool RemovePanoramaAssociation(const std::string& vtStudyGuid);
    bool IsReconstructionServerReady(int serverKind);
    bool GetAutoRecoProgramGuid(std::string& programGuid);
    bool StartReconstructionTask(const std::string& studyGuid, const std::string& programGuid,
                                 const std::string& server, const std::string& task);
    bool FindOpenedImage(const std::string& imageGuid, std::string& text);
    bool GetVTStudyInfo(const std::string& vtStudyGuid, std::vector<std::string>& first,
                        std::vector<std::string>& second, std::vector<std::string>& third,
                        std::string& referenceSeriesGuid, std::string& panoramaGuid);
    bool RequestSeriesRawDataExport(const std::string& seriesGuid, TRQExportParams& params,
                                    const CSafePtr<CXmlTreeNode>& index, std::vector<std::string>& files,
                                    const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient);
    bool CanDropImage(IRQDocumentView* source);
    bool DropImage(IRQDocumentView* source);
    bool GetActiveStudyGuid(std::string& studyGuid);
    bool IsSeriesOpenElsewhere(const std::string& seriesGuid);
    bool FindSeriesForm(const std::string& seriesGuid, TRQImageDocument*& form);
    bool CloseSeriesElsewhere(const std::string& seriesGuid);
    bool FindStudyForm(const std::string& studyGuid, TRQImageDocument*& form);
    bool IsSeriesLocked(const CSafePtr<CImageSeries>& series);
    bool MoveStudyData(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study);
    bool CaptureCommand(int command);
    bool SaveFullMouthSeries(const CSafePtr<CFMSeries>& series);
    bool StoreCapturedImage(const CSafePtr<CImage>& image);
    void GetSliceScoutOptions(bool& measurements, bool& locks, bool& bookmarks);
    void LogMessage(const std::string& text, const std::string& method);
    virtual void DoError(const TRQDocumentError& error);

    // ---- filter names and automatic operations ----
    std::string FilterXmlToText(const std::string& xml);
    static bool AutoOperationToFilter(int code, int& filterType);

    // ---- commands on the image (neutral here) ----
    virtual void SetImageCursor(int) {}
    virtual void FlipVertical() {}
    virtual void FlipHorizontal() {}
    virtual void RotateLeft() {}
    virtual void RotateRight() {}
    virtual void ApplyFilter(int) {}
    virtual bool ApplyAutoOperations() { return false; }
    virtual void Undo() {}
    virtual void DeleteSelectedGraphic() {}
    virtual void DeleteAllGraphics() {}
    virtual bool RestoreOriginal() { return false; }
    virtual bool RemoveFilters() { return false; }
    virtual bool ClearUndoBuffers() { return false; }
    virtual bool ShowImplantDialog() { return false; }
    virtual bool ReloadSeries(const CSafePtr<CImageSeries>&) { return false; }
    virtual bool ApplyDefaultSettings() { return false; }
    virtual bool IsLinearPresetActive() { return false; }
    virtual bool IsLogarithmicPresetActive() { return false; }
    virtual bool IsHighEqualizationPresetActive() { return false; }
    virtual bool IsMediumEqualizationPresetActive() { return false; }
    virtual bool IsLowEqualizationPresetActive() { return false; }
    virtual bool ApplyImagePreset(int) { return false; }
    virtual bool ApplyQAWindowing() { return false; }
    virtual bool EditImageInfo() { return false; }
    virtual bool EditImageNotes() { return false; }
    virtual bool SaveImages(TRQImageSaveOptions) { return false; }
    virtual bool ShowDicomInfo() { return false; }
    virtual bool StoreImages() { return false; }

    // ---- images out ----
    virtual bool ExportWindow() { return false; }
    virtual bool ExportEntireImage() { return false; }
    virtual bool ExportRawData() { return false; }
    virtual bool ExportDICOM(bool) { return false; }
    virtual bool CreateImageCopy() { return false; }
    virtual bool ImportImage() { return false; }
    virtual int GetPrintImageCount() { return 0; }
    bool ExportImage(bool asDicom, bool anonymous, const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                     const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image);
    // Opens a copy of the image data as a new unsaved series (creator Copy,
    // received from Import, new image GUID, no temp data).
    bool OpenCopyOfImage(CSafePtr<CImage> copy, const CSafePtr<CStudy>& study, bool clearGroupGuid);
    virtual bool GetImageXml(CSafePtr<CXmlTreeNode>&) { return false; }
    virtual bool GetRawData(CSafePtr<CImage>&, bool /*withPatient*/) { return false; }
    virtual bool GetProcessedImage(CSafePtr<CImage>&, int /*mode*/, bool /*withPatient*/) { return false; }
    virtual bool GetWindowImage(CSafePtr<CImage>&, int /*mode*/, bool /*withPatient*/) { return false; }

    // ---- series, studies and linked forms ----
    virtual bool ContainsSeries(const std::string&) { return false; }
    virtual bool ContainsStudy(const std::string&) { return false; }
    virtual bool SeriesRemoved(const std::string&) { return false; }
    virtual bool StudyChanged(const std::string&) { return false; }
    virtual std::string GetSeriesFlagText(const std::string&) { return {}; }
    virtual CSafePtr<CImageSeries> GetSeriesByGuid(const std::string&) { return {}; }
    // Series, image and layer queries.
    virtual bool GetSeriesGuids(std::vector<std::string>& guids)
    {
        guids.clear();
        return false;
    }
    virtual bool GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series)
    {
        series.clear();
        return false;
    }
    virtual bool GetSeries(CSafePtr<CImageSeries>& series)
    {
        series.Reset();
        return false;
    }
    // The image and series of the window (the stack: its active layer).
    virtual CSafePtr<CImage> GetQueryImage() { return {}; }
    virtual CSafePtr<CImageSeries> GetQuerySeries() { return {}; }
    bool GetImageDatabaseID(std::string& imageGuid, int& id);
    bool GetImageGuidText(std::string& imageGuid);
    virtual bool GetLastCapturedImageInfo(std::string& imageGuid, int& id)
    {
        imageGuid.clear();
        id = 0;
        return false;
    }
    bool GetHistogramLimits(int& peak, int& leftEnd, int& rightEnd);
    virtual bool FindGroupImage(const std::string&, int, IRQDocumentView*& view, CSafePtr<CStudy>& study,
                                CSafePtr<CImageSeries>& series, CSafePtr<CImage>& image)
    {
        view = nullptr;
        study.Reset();
        series.Reset();
        image.Reset();
        return false;
    }
    virtual bool AddSeries(bool, CSafePtr<CImageSeries>, CSafePtr<CStudy>) { return false; }
    virtual bool CanSetToothNumber(int, IRQDocumentView*) { return false; }
    virtual bool SetToothNumber(int, IRQDocumentView*) { return false; }
    // Tomography, calibration and fiducial commands (neutral answers here).
    virtual bool AssociateWithPanorama() { return false; }
    virtual bool RemovePanAssociation() { return true; }
    virtual void VTStudyChanged(const std::string&) {}
    virtual bool SelectAllImages() { return false; }
    virtual bool ResetSliceAngle(int) { return false; }
    virtual bool CheckFiducialCalibration() { return false; }
    virtual bool UpdateFiducialCalibData() { return false; }
    virtual bool ResetFiducialCalibData() { return false; }
    virtual bool FindFiducials() { return false; }
    virtual bool FindFiducialsManually() { return false; }
    virtual bool EditFiducials() { return false; }
    virtual bool StartReconstruction(const std::string&) { return false; }
    virtual bool GetSliceAngleTexts(std::vector<std::string>* angles, std::vector<std::string>* offsets)
    {
        if (angles)
            angles->clear();
        if (offsets)
            offsets->clear();
        return false;
    }
    virtual bool GetSliceLockMask(std::vector<bool>& mask)
    {
        mask.clear();
        return false;
    }
    virtual bool GetSliceInfo(std::vector<int>& info)
    {
        info.clear();
        return false;
    }
    bool CheckCalibration(const CSafePtr<CImageSeries>& series);
    bool UpdateCalibration(const CSafePtr<CImageSeries>& series);
    bool RestoreCalibration(const CSafePtr<CImageSeries>& series);
    bool FindFiducialsOfSeries(const CSafePtr<CImageSeries>& series);
    bool FindFiducialsManuallyOfSeries(const CSafePtr<CImageSeries>& series);
    bool EditFiducialsOfSeries(const CSafePtr<CImageSeries>& series);
    // Capture and full-mouth-series operations these windows only answer.
    virtual bool CanCaptureToForm(int) { return false; }
    virtual bool PrepareCapture(int) { return false; }
    virtual bool Recapture(int) { return false; }
    virtual bool EndCapture() { return true; }
    virtual bool ExtractImage(int, int& index)
    {
        index = 0;
        return false;
    }
    virtual bool ExtractAndCloseImage(const std::string&) { return false; }
    virtual bool ImageCaptured(int, const std::string&, std::string& text, CSafePtr<CImage>)
    {
        text.clear();
        return false;
    }
    virtual bool IsSlotEmpty(const std::string&, int, bool& empty)
    {
        empty = false;
        return false;
    }
    virtual void SelectSlot(const std::string&) {}
    virtual bool FindImageSlot(const std::string&, int& slot)
    {
        slot = 0;
        return false;
    }
    virtual bool AddImageToSeries(const CSafePtr<CImageSeries>&) { return false; }
    // Selected implant graphic: its display name and implant group name
    // (both trimmed); true when either is not empty.
    virtual bool GetSelectedImplantInfo(std::string& implantName, std::string& groupName)
    {
        implantName.clear();
        groupName.clear();
        return false;
    }
    // The pictures printing takes: each the view at image resolution with the
    // image XML and its patient, study and series references.
    virtual bool GetPrintImages(std::vector<TRQPrintImage>& images)
    {
        images.clear();
        return false;
    }
    // 3D measurements of the reconstruction windows (by name); none here.
    virtual bool Add3DMeasurement(const std::string&) { return false; }
    virtual bool Move3DMeasurement(const std::string&) { return false; }
    virtual bool Set3DMeasurementStyle(const std::string&) { return false; }
    virtual bool Edit3DMeasurementFont(const std::string&) { return false; }
    virtual bool Select3DMeasurement(const std::string&) { return false; }
    virtual bool Get3DMeasurements(std::vector<std::string>& names)
    {
        names.clear();
        return false;
    }
    // Slice marks of the scout panel (0x1FFFFFFF: none) and the selected
    // images of multi-image windows; empty here.
    virtual bool GetSliceFlags(std::vector<int>& flags)
    {
        flags.clear();
        return false;
    }
    virtual std::vector<bool> GetSelectedImageIndexes() { return {}; }
    virtual bool QuerySaveChanges() { return true; }
    // Deleting and moving (the action routines change the database).
    virtual bool DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted, bool& closeForm)
    {
        dropped.clear();
        deleted.clear();
        closeForm = false;
        return false;
    }
    virtual bool MoveImagesToPatient(std::vector<std::string>& moved, bool& closeForm)
    {
        moved.clear();
        closeForm = false;
        return false;
    }
    virtual bool CanMoveToStudy(IRQDocumentView*, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) { return false; }
    virtual bool MoveToStudy(IRQDocumentView*, std::vector<std::string>&, const CSafePtr<CStudy>&,
                             const CSafePtr<CPatient>&)
    {
        return false;
    }
    bool MovePatientData(int kind, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study);
    void ChangeImagePatient(const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series);
    // Moves one series to the study by its save status (unsaved: only its
    // study_guid; changed: saved first); true when moved.
    bool MoveSeriesToStudy(const CSafePtr<CImageSeries>& series, const std::string& target,
                           const CSafePtr<CStudy>& study, bool useDoImageSave);
    virtual void ScrollImages(int) {}
    virtual bool AddLinkedForm(TRQImageDocument*) { return false; }
    virtual bool RemoveLinkedForm(TRQImageDocument*, bool) { return false; }
    virtual bool IsLinkedForm(TRQImageDocument*) { return false; }
    virtual bool GetFormSizeForImage(int mode, TRQFormPoint& size, int columns, int rows, double zoomPercent);
    bool GetFormSizeForZoom(TRQFormPoint& size, double zoomPercent);
    // Frame widths (left, top, right, bottom) of the window; none here.
    virtual TRQFormRect GetFormFrameRect() { return {}; }
    // Client size of the window; (0, 0) here.
    virtual TRQFormPoint GetClientSize() { return {}; }
    // Records a storage commitment of the series' image; true when shown here.
    virtual bool SetImageStored(const std::string&, int /*commitment*/, const std::string& /*aeTitle*/)
    {
        return false;
    }
    // Image copies of the series for an outside viewer (kind 0 raw, 1
    // processed, 2 DICOM) / its raw images.
    virtual bool ExportSeriesForViewer(const std::string&, int, std::vector<CSafePtr<CImage>>& images, bool)
    {
        images.clear();
        return false;
    }
    virtual bool GetSeriesImages(const std::string&, std::vector<CSafePtr<CImage>>& images)
    {
        images.clear();
        return false;
    }

    // ---- saving and storing ----
    virtual bool DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series);
    bool DoImageStore(bool defaultDestination, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                      const CSafePtr<CFMSeries>& fms, const CSafePtr<CStudy>& study);
    void SetMissingImageDates(const CSafePtr<CImageSeries>& series);
    bool AskSaveChanges(bool& save, const CSafePtr<CImageSeries>& series);
    virtual void UpdateSeriesThumbnail(const CSafePtr<CImageSeries>&) {}
    virtual void DoSeriesAutoStore(const CSafePtr<CImageSeries>&) {}
    virtual void ApplySaveDialogResults(const CSafePtr<CImageSeries>&) {}
    virtual CSafePtr<CStudy> GetSaveStudy(const CSafePtr<CImageSeries>&) { return {}; }
    // Writes the view's state into the shown image's XML and the image's
    // modality into the series record.
    bool UpdateImageXml(IRQDocumentView* view);

    // ---- GUI hooks (the GUI form overrides them) ----
    virtual void SetCaptionText(const std::string&) {}
    virtual void SetKeepAspectRatio(bool) {}
    virtual void SetAspectRatio(int, int) {}
    virtual void SetCaptionColorGroup(const std::string&) {}
    virtual void ShowForm() {}
    virtual void RepaintForm() {}
    // The window's busy period (outermost start / end reach its owner).
    virtual void DocumentBusyStart() {}
    virtual void DocumentBusyEnd() {}
    // Closes the window through its close question.
    virtual void CloseForm() {}

protected:
    void ReportException(const std::string& component, const std::string& function, const std::string& details);
    // A warning when the image was read from a damaged file only in part.
    void ReportDamagedImage(const CSafePtr<CImage>& image, const std::string& component, const std::string& function);

    bool Active = false;
    bool CloseAccepted = false;
    bool CloseWithoutQueryFlag = false;
    int MeasurementUnit = 0;
    bool AmericanTeethNumbers = false;
    bool CalcBrightnessFromContrast = false;
    std::string SensorImageSetName = "Zenta";

    // The damage reports held while the window is being made.
    bool DamageReportsHeld = false;
    std::vector<TRQDocumentError> HeldDamageReports;

private:
    struct DatabaseIdInfo {
        std::string SeriesGuid;
        int Kind = 0;
        int Id = 0;
    };

    TRQFormActions Capabilities;
    int CapabilityUpdateCount = 0;
    std::vector<DatabaseIdInfo> DatabaseIds;
};

// The store status with "verified" kept apart: 0 unstored (and any other
// text or none), 1 stored, 2 verified (general/store_status, trimmed).
int GetStoreStatusTriState(const CSafePtr<CXmlTreeNode>& imageXml);
// Copies the DICOM instance UID and the store status text of one image XML to
// another.
void CopyStoreResult(const CSafePtr<CXmlTreeNode>& from, const CSafePtr<CXmlTreeNode>& to);

// The names of the view's selected implant graphic (display name and implant
// group display name, trimmed); true when either is not empty.
bool ReadSelectedImplantInfo(IRQDocumentView* view, std::string& implantName, std::string& groupName);

// The GUID text of a record (empty for an empty pointer).
std::string RecordGuidText(const CSafePtr<CPatient>& patient);
std::string RecordGuidText(const CSafePtr<CStudy>& study);
std::string RecordGuidText(const CSafePtr<CImageSeries>& series);
