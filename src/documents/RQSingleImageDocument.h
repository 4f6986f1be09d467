/*
 * Declares the document behind a window that shows one image in one view. It ties a patient, a
 * study, a series and an image to a view it does not own, and answers the base class partly from
 * its own fields and partly through overrides that deal with that view. The view's events enter
 * through the methods starting with View; some pass straight on as a StateChanged code or as a
 * request for the point tool. Calibration and fiducial commands share one course that works on
 * copies and takes them back at the end.
 */
#pragma once
// The plain part of the single-image window: one image (the first of a series
// of a study of a patient) in one image view. Set-up, caption and overlay,
// the view's events, view properties, capabilities, image operations,
// saving, information dialogs, the close question and the linked windows.

#include "documents/ViewImageDocument.h"

#include <vector>

// One study, one series and one image stand for the whole window. That is why several overrides
// take a series, a GUID or a view and still answer from a single field, or drop the argument
// altogether, as GetSaveStudy does.
class TRQSingleImageDocument : public TRQViewImageDocument {
public:
    TRQSingleImageDocument();
    ~TRQSingleImageDocument() override;

    // The view the document works on (owned by the GUI form, or by a test).
    // Sets it up as a new window's view: editable, no overlay, forced to
    // grayscale, keeping its original image, with the window's brightness mode.
    void AttachView(IRQDocumentView* view);
    // Null until a view has been attached. The pointer is borrowed, so it must not be deleted
    // through this getter or kept longer than the view's owner keeps the view.
    IRQDocumentView* GetView() const { return View; }

    // Set-up (once per window).
    bool Initialize(CSafePtr<CPatient> patient, CSafePtr<CStudy> study, CSafePtr<CImageSeries> series);
    // Takes no series, unlike Initialize; the view passed as source is the only argument that can
    // lead to one.
    bool InitializeFromImageView(IRQDocumentView* source, CSafePtr<CPatient> patient, CSafePtr<CStudy> study);

    // The image with the view's state written into its XML.
    CSafePtr<CImage> GetImage();
    // Empty until set-up has filled the field, so test the pointer before using it.
    CSafePtr<CImageSeries> GetSeries() const { return Series; }
    std::string GetImageXmlWithReferences();

    void UpdateCaption();
    void UpdateInfoOverlay();
    void UpdateCaptionAndOverlay();
    // Hands out a reference to the member, not a copy. The text behind it changes with the next
    // caption update, and the reference ends with the document.
    const std::string& GetCaption() const { return Caption; }
    void MarkSeriesChanged();
    void ValidateActiveTool();
    bool IsUsedByReconstructionTask();
    // First half of a calibration on copies: both arguments are outputs that receive the series
    // copy and the image copy. ApplyCalibrationCopy takes the same pair back as inputs, so keep
    // the two together between the calls.
    bool PrepareCalibrationCopy(CSafePtr<CImageSeries>& seriesCopy, CSafePtr<CImage>& imageCopy);
    bool ApplyCalibrationCopy(const CSafePtr<CImageSeries>& seriesCopy, const CSafePtr<CImage>& imageCopy);
    // Only stores the flag; no event is raised and nothing is refreshed, so whoever sets it must
    // also see to any display that depends on it.
    void SetCalibrationUpdated(bool on) { CalibrationUpdated = on; }
    bool GetCalibrationUpdated() const { return CalibrationUpdated; }
    // The Delete key: true when it was used (deleting the selected graphic)
    // or must be dropped; the window passes other keys on.
    bool HandleDeleteKey();

    // ---- the view's events ----
    void ViewError(const TRQDocumentError& error) { DoError(error); }
    // Takes no position, unlike ViewMouseMove, which brings the inside flag, the pixel value and
    // the coordinates together.
    void ViewMouseLeave();
    void ViewToolChanged();
    void ViewZoomChanged();
    void ViewMouseMove(bool inside, int value, int x, int y);
    void ViewImageModified();
    void ViewRoiDrop() { RequestActiveTool(rqtool::Point); }
    void ViewCalibrate();
    void ViewImageGeometryChanged();
    // Passes on code 5 and nothing else; ViewAreaChanged does the same with code 23. Any further
    // reaction to these two events has to hang on StateChanged.
    void ViewOrientationChanged() { StateChanged(5); }
    void ViewImageMouseDown();
    void ViewFilterProgress(int percent);
    void ViewGraphicSelectionChanged();
    void ViewOverlayDialogClosed();
    // Forwards the series named by the event and not the Series field, so the two need not be the
    // same object.
    void ViewRestoreImages(const CSafePtr<CImageSeries>& series) { RestoreImages(series); }
    void ViewAreaChanged() { StateChanged(23); }
    void ViewGraphicAdded();
    void ViewImageCropped(const CSafePtr<CImage>& cropped);

    // ---- virtual interface ----
    bool IsImageLoaded() override { return Loaded; }
    CSafePtr<CPatient> GetPatient() override { return Patient; }
    CSafePtr<CStudy> GetStudy() override { return Study; }
    std::string GetSeriesGuidText() override;
    int GetImageModality() override;
    int GetSeriesReceivedFrom() override;
    int GetStoreStatus() override;
    void SetStoreStatus(int status) override;
    int GetCommitmentStatus() override;
    int GetActiveTool() override;
    void SetActiveTool(int tool) override;
    // Answers the document's own flag, not the view's overlay state. SetShowOverlayInfo is its
    // counterpart, so a change made directly on the view would not show up here.
    bool GetShowOverlayInfo() override { return ExposureInImage; }
    void SetShowOverlayInfo(bool on) override;
    TColorMapPtr GetColorMap() override;
    void SetColorMap(const TColorMapPtr& map) override;
    void SetUseColorMap(bool on) override;
    void SetPseudoColorsVisible(bool on) override;
    void SetInverted(bool on) override;
    std::uint32_t GetDrawingColor() override;
    int GetLineWidth() override;
    double GetZoomPercentage() override;
    TRQFormPoint GetTopLeftPixelPosition() override;
    void SetTopLeftPixelPosition(int x, int y) override;
    TRQCustomImageInterface* GetCustomImageInterface() override;
    TRQImageStubInterface* GetImageStubInterface() override;
    int GetOriginalFlag() override;
    bool IsGrayscaleImage() override;
    bool IsCalibrated() override;
    bool IsEProgramImage() override;
    bool IsReadOnly() override;
    int GetSaveStatus() override;
    bool GetFitToView() override;
    void SetFitToView(bool on) override;
    void SetBadPixelCorrection(bool on) override;
    int GetBadPixelCorrectionWidth() override;
    void SetBadPixelCorrectionWidth(int width) override;
    int GetNearestPreset() override;
    // Ask this before reading the cursor position or value. Both start as zero, and zero can also
    // be a real coordinate or a real grey value, so the numbers alone cannot tell whether the
    // cursor is on the image.
    bool GetCursorPixelValid() override { return CursorInside; }
    TRQFormPoint GetCursorPixelPosition() override { return CursorPixel; }
    int GetCursorPixelValue() override { return CursorValue; }
    // True as soon as one window is in the list; the list itself is kept by AddLinkedForm and
    // RemoveLinkedForm.
    bool HasLinkedForms() override { return !LinkedForms.empty(); }
    std::int64_t GetLastUndoTimeStamp() override;
    std::string GetUndoCaption() override;
    // Progress and the filtering flag are separate fields. A progress of 0 can mean that a filter
    // has just begun or that none is running, so use IsFiltering to tell these apart.
    int GetFilterProgress() override { return FilterProgress; }
    bool IsFiltering() override { return Filtering; }
    CSafePtr<CImage> GetModifiedImage() override;
    TRQFormPoint GetImageSize() override;
    TRQFormRect GetVisibleImageRect() override;
    // Fixed at 1 even before an image is loaded, so it cannot serve as a test for one;
    // IsImageLoaded is the test.
    int GetImageCount() override { return 1; }
    std::string GetFilterText() override;
    int GetDoseIndex() override;
    int GetDoseCategory() override;

    void FormActiveChanged() override;
    void MeasurementUnitChanged() override;
    void AmericanTeethNumbersChanged() override;
    void BrightnessModeChanged() override;
    void StateChanged(int code) override;
    void ImageLoaded() override;

    bool QueryCanClose() override;
    void Clear() override;
    void UpdateCapabilities() override;
    // The state the capability rules read.
    TRQCapabilityState GetCapabilityState();

    // Image operations.
    void SetImageCursor(int cursor) override;
    void FlipVertical() override;
    void FlipHorizontal() override;
    void RotateLeft() override;
    void RotateRight() override;
    void ApplyFilter(int filterType) override;
    bool ApplyAutoOperations() override;
    void Undo() override;
    bool RestoreOriginal() override;
    // Does nothing in this window and reports false, so a caller must not count on the filters
    // being gone after the call.
    bool RemoveFilters() override { return false; }
    bool ClearUndoBuffers() override;
    bool ShowImplantDialog() override;
    bool ReloadSeries(const CSafePtr<CImageSeries>& series) override;
    // The five presets are numbered 0 to 4 in the order linear, logarithmic, high, medium and low
    // equalization. PresetActive gets these numbers as they stand, so renumbering must be done in
    // all five lines at once.
    bool IsLinearPresetActive() override { return PresetActive(0); }
    bool IsLogarithmicPresetActive() override { return PresetActive(1); }
    bool IsHighEqualizationPresetActive() override { return PresetActive(2); }
    bool IsMediumEqualizationPresetActive() override { return PresetActive(3); }
    bool IsLowEqualizationPresetActive() override { return PresetActive(4); }
    bool ApplyDefaultSettings() override;
    bool ApplyImagePreset(int preset) override;
    bool ApplyQAWindowing() override;

    // Images out.
    bool GetImageXml(CSafePtr<CXmlTreeNode>& xml) override;
    bool ExportWindow() override;
    bool ExportEntireImage() override;
    bool ExportRawData() override;
    bool ExportDICOM(bool anonymous) override;
    bool CreateImageCopy() override;
    int GetPrintImageCount() override { return 1; }
    bool GetRawData(CSafePtr<CImage>& image, bool withPatient) override;
    bool GetProcessedImage(CSafePtr<CImage>& image, int mode, bool withPatient) override;
    bool GetWindowImage(CSafePtr<CImage>& image, int mode, bool withPatient) override;
    bool GetFormSizeForImage(int mode, TRQFormPoint& size, int columns, int rows, double zoomPercent) override;

    // Saving and dialogs.
    bool DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series) override;
    void UpdateSeriesThumbnail(const CSafePtr<CImageSeries>& series) override;
    void DoSeriesAutoStore(const CSafePtr<CImageSeries>& series) override;
    void ApplySaveDialogResults(const CSafePtr<CImageSeries>& series) override;
    // The argument is ignored because the window holds a single study. A series from elsewhere
    // would get this study too.
    CSafePtr<CStudy> GetSaveStudy(const CSafePtr<CImageSeries>&) override { return Study; }
    bool ExecuteSaveDialog(const CSafePtr<CImageSeries>& series, bool& changed) override;
    bool GetSelectedImplantInfo(std::string& implantName, std::string& groupName) override;
    bool GetPrintImages(std::vector<TRQPrintImage>& images) override;
    bool EditImageInfo() override;
    bool EditImageNotes() override;
    bool SaveImages(TRQImageSaveOptions options) override;
    bool ShowDicomInfo() override;
    bool StoreImages() override;
    bool SetImageStored(const std::string& seriesGuid, int commitment, const std::string& aeTitle) override;
    bool ExportSeriesForViewer(const std::string& seriesGuid, int kind, std::vector<CSafePtr<CImage>>& images,
                               bool dicomOption) override;
    bool GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) override;

    // Series queries and linked windows.
    bool ContainsSeries(const std::string& guid) override;
    bool ContainsStudy(const std::string& guid) override;
    std::string GetSeriesFlagText(const std::string& guid) override;
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) override;
    bool QuerySaveChanges() override;
    // Accepts any GUID without looking at it and changes nothing, so true does not mean that the
    // series was shown here.
    bool SeriesRemoved(const std::string&) override { return true; }
    bool GetSeriesGuids(std::vector<std::string>& guids) override;
    bool GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series) override;
    bool GetSeries(CSafePtr<CImageSeries>& series) override;
    // Returns the stored image as it is. Use GetImage when the XML must also carry the current
    // state of the view.
    CSafePtr<CImage> GetQueryImage() override { return Image; }
    CSafePtr<CImageSeries> GetQuerySeries() override { return Series; }
    bool GetLastCapturedImageInfo(std::string& imageGuid, int& id) override;
    bool CanSetToothNumber(int number, IRQDocumentView* view) override;
    bool CheckFiducialCalibration() override;
    bool UpdateFiducialCalibData() override;
    bool ResetFiducialCalibData() override;
    bool FindFiducials() override;
    bool FindFiducialsManually() override;
    bool EditFiducials() override;
    bool SetToothNumber(int number, IRQDocumentView* view) override;
    // Also answers true for any study without reloading anything.
    bool StudyChanged(const std::string&) override { return true; }
    bool DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted, bool& closeForm) override;
    bool MoveImagesToPatient(std::vector<std::string>& moved, bool& closeForm) override;
    bool CanMoveToStudy(IRQDocumentView* view, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) override;
    bool MoveToStudy(IRQDocumentView* view, std::vector<std::string>& changedStudies, const CSafePtr<CStudy>& study,
                     const CSafePtr<CPatient>& patient) override;
    bool CloseWithoutQuery() override;
    // Linked windows are listed by plain pointer. Take a window out with RemoveLinkedForm before
    // it is destroyed, or the list keeps a dangling pointer.
    bool AddLinkedForm(TRQImageDocument* form) override;
    bool RemoveLinkedForm(TRQImageDocument* form, bool closeIfLast) override;
    bool IsLinkedForm(TRQImageDocument* form) override;

protected:
    // The course of the calibration and fiducial commands: guard (empty text:
    // none), working copies, the event on them, the copies taken back.
    bool RunCalibrationCommand(const std::string& guardText,
                               bool (TRQImageDocument::*operation)(const CSafePtr<CImageSeries>&));
    // The set-up steps shared by both set-up operations.
    void SetUpView(bool copyFromSource, IRQDocumentView* source);
    // Expects a preset number from 0 to 4, as passed by the five preset queries above.
    bool PresetActive(int preset);
    bool ApplySettingsRecord(bool fromDefaults, int preset);
    // The two copy methods run in opposite directions between the series' image and the working
    // image. Choosing the wrong one overwrites the newer XML with the older.
    void CopySeriesImageXmlToWorkingImage();
    void CopyWorkingImageXmlToSeriesImage();
    void AddPatientData(CSafePtr<CImage>& image, bool withPatient);

    // Borrowed pointer, null until AttachView. Code that can run before that has to test it.
    IRQDocumentView* View = nullptr;

    IRQDocumentView* ShownView() const override { return View; }
    // Separate from the Image pointer: IsImageLoaded reads this flag and does not look at whether
    // an image is held.
    bool Loaded = false;
    std::vector<TRQImageDocument*> LinkedForms;
    // These four share ownership through CSafePtr, so a record stays alive here even if the caller
    // of the set-up drops its own pointer.
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    CSafePtr<CImageSeries> Series;
    CSafePtr<CImage> Image;
    bool FromCaptureDevice = false;
    // The state behind GetShowOverlayInfo.
    bool ExposureInImage = false;
    bool CursorInside = false;
    // Belongs together with CursorInside and CursorValue; update the three in one go so that a
    // reader never pairs a new position with an old value.
    TRQFormPoint CursorPixel;
    int CursorValue = 0;
    int FilterProgress = 0;
    bool Filtering = false;
    bool CalibrationUpdated = false;
    std::string Caption;
};
