/*
 * Keeps the layer records in one vector and picks the current one with a single index; the inline
 * accessors for the shown view, image and series all resolve through that index. A stack with no
 * valid index is a normal state, in which these accessors give null or empty results. The class
 * does not build views itself: a derived window supplies creation, release and placement through
 * protected hooks. The three export entry points lead into one routine and differ only in the
 * flags they pass. Cursor, progress and operation state sits in plain members that the getters
 * hand out unchanged or compare with a code.
 */
#pragma once
// The plain part of the image-stack window: the layers of one image group,
// each with an image view of its own, of which only the active layer's is
// visible. Set-up, layers, caption and overlay, gathering and splitting the
// group, keeping the layer views alike, the view properties on the active
// layer or every layer, capabilities, image operations, saving and the
// close question.

#include "documents/ViewImageDocument.h"

#include <functional>
#include <string>
#include <vector>

// One layer of the stack: its database records together with the view that displays it. A
// default-made record has a null view, so the view has to be filled in before the layer can be
// shown.
struct TRQImageStackItemInfo {
    CSafePtr<CStudy> Study;
    CSafePtr<CImageSeries> Series;
    CSafePtr<CImage> Image;
    bool FromCaptureDevice = false;
    // A raw pointer, so copying a record does not clone the view, and erasing a record from the
    // vector does not free it. Release goes through FreeItemView and has to happen before the last
    // copy of the pointer is lost.
    IRQDocumentView* View = nullptr;  // owned by the window
};

// Abstract, because CreateItemView and FreeItemView are pure virtual.
class TRQStackImageDocument : public TRQViewImageDocument {
public:
    TRQStackImageDocument();
    // The derived part is already destroyed when this body runs, so the derived FreeItemView can
    // no longer be reached from here. A derived window therefore has to release its layer views in
    // its own destructor or earlier.
    ~TRQStackImageDocument() override;

    bool InitializeFromSeries(bool imageGroupMode, CSafePtr<CPatient> patient, CSafePtr<CStudy> study,
                              CSafePtr<CImageSeries> series);
    bool InitializeFromImageView(IRQDocumentView* source, CSafePtr<CPatient> patient, CSafePtr<CStudy> study);

    // Layers.
    int GetItemCount() const { return static_cast<int>(Items.size()); }
    // Does no range check: the caller must have tested the index with IsValidIndex. An index of -1
    // would turn into a huge unsigned value in the cast. The reference points into the vector, so
    // adding or removing layers can leave it dangling.
    const TRQImageStackItemInfo& GetItem(int index) const { return Items[static_cast<std::size_t>(index)]; }
    int GetActiveIndex() const { return ActiveIndex; }
    // With three layers, 0, 1 and 2 pass while -1 and 3 fail. An empty stack rejects every index,
    // 0 included.
    bool IsValidIndex(int index) const { return index >= 0 && index < GetItemCount(); }
    // Tests the range rather than just comparing with -1, so an index left beyond the end of a
    // shortened vector also counts as no active layer.
    bool HasActiveItem() const { return IsValidIndex(ActiveIndex); }
    // The position comes back through the reference and the return value tells whether a layer
    // matched, so test the result before using the index.
    bool FindItemByView(IRQDocumentView* view, int& index) const;
    bool FindItemBySeriesGuid(const std::string& guid, int& index) const;
    int FindWidestItem() const;
    TRQFormPoint GetLargestImageSize() const;
    bool InitNewItem(IRQDocumentView* source, bool makeActive, const CSafePtr<CStudy>& study,
                     const CSafePtr<CImageSeries>& series, int& index);
    bool InitNewItemFromView(IRQDocumentView* copyView, IRQDocumentView* toolView, const CSafePtr<CStudy>& study,
                             const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image, bool makeActive,
                             int& index);
    void ClearItems();
    void SetActiveItem(int index);
    void ShowActiveItem();
    void UpdateLayout();
    void UpdateCaption();
    void UpdateInfoOverlay();
    void UpdateCaptionAndOverlay();
    const std::string& GetCaption() const { return Caption; }
    void ValidateActiveTool();

    // Layer operations.
    void RetrieveGroupImages();
    void SplitImageGroup();
    void CopyViewSettings(IRQDocumentView* target, IRQDocumentView* source, bool orientation, bool filters,
                          bool windowing);
    void CopyActiveViewSettings(int index);
    void SyncLayerViewAreas();
    bool ApplyFilterToImage(int index, int filterType);
    bool ApplyLayerAutoOperations(int index);
    void NewGroupGuid();
    // Layer copies for export: windowing of the active layer, the form's
    // group identifier written in; optionally the patient reference.
    bool GetProcessedLayerImage(int index, CSafePtr<CImage>& image, bool option, bool withPatient);
    bool GetRawLayerImage(int index, CSafePtr<CImage>& image, bool withPatient);
    bool DoStackExport(bool asDicom, bool anonymous, bool processed);
    bool ExportWindow() override;
    // The flags are, in order, DICOM format, anonymous and processed. This call and ExportRawData
    // differ only in the last one, and ExportDICOM passes it as false too.
    bool ExportEntireImage() override { return DoStackExport(false, false, true); }
    bool ExportRawData() override { return DoStackExport(false, false, false); }
    bool ExportDICOM(bool anonymous) override { return DoStackExport(true, anonymous, false); }
    bool CreateImageCopy() override;
    // Counts each layer as one image, hidden layers included, so a stack of four reports 4
    // although one view is visible.
    int GetPrintImageCount() override { return GetItemCount(); }
    bool GetRawData(CSafePtr<CImage>& image, bool withPatient) override
    {
        // The index is passed on unchecked, so GetRawLayerImage receives -1 when no layer has been
        // activated.
        return GetRawLayerImage(ActiveIndex, image, withPatient);
    }
    bool GetProcessedImage(CSafePtr<CImage>& image, int mode, bool withPatient) override
    {
        // Reduces the mode to a yes or no option: 0 gives false, while 1, 2 or a negative mode all
        // give true.
        return GetProcessedLayerImage(ActiveIndex, image, mode != 0, withPatient);
    }
    bool GetWindowImage(CSafePtr<CImage>& image, int mode, bool withPatient) override;
    int GetProgress() const { return Progress; }
    const std::string& GetGroupGuid() const { return GroupGuid; }
    int GetOperation() const { return Operation; }

    // The active view's events (events of other layers are ignored).
    void ViewMouseMove(IRQDocumentView* view, bool inside, int value, int x, int y);
    void ViewMouseLeave(IRQDocumentView* view);
    void ViewImageModified(IRQDocumentView* view);
    void ViewToolChanged(IRQDocumentView* view);
    void ViewZoomChanged(IRQDocumentView* view);
    void ViewAreaChanged(IRQDocumentView* view);
    // Unlike its neighbours this takes no view and makes no active-layer test, so a geometry
    // change in a hidden layer also redoes the layout.
    void ViewImageGeometryChanged() { UpdateLayout(); }
    void ViewGraphicSelectionChanged(IRQDocumentView* view);
    void ViewCalibrate(IRQDocumentView* view);
    void ViewOverlayDialogClosed();
    void ViewGraphicAdded();

    // ---- virtual interface ----
    bool IsImageLoaded() override { return Loaded; }
    // Translates the flag into the interface's integer form, so callers only ever see 1 or 0.
    int GetImageGroupViewMode() override { return ImageGroupMode ? 1 : 0; }
    void SetImageGroupViewMode(int mode) override;
    CSafePtr<CPatient> GetPatient() override { return Patient; }
    CSafePtr<CStudy> GetStudy() override;
    std::string GetSeriesGuidText() override;
    std::string GetImageGroupName() override;
    int GetImageModality() override;
    int GetSeriesReceivedFrom() override;
    int GetStoreStatus() override;
    void SetStoreStatus(int status) override;
    int GetCommitmentStatus() override;
    int GetActiveTool() override;
    void SetActiveTool(int tool) override;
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
    // The windowing and tool interfaces are the shown layer's, so the image
    // control and the mouse tools act on the layer that is seen.
    TRQCustomImageInterface* GetCustomImageInterface() override;
    TRQImageStubInterface* GetImageStubInterface() override;
    // The layer with the widest image answers for the stack.
    TRQImageStubInterface* GetPointedImageStubInterface() override;
    int GetOriginalFlag() override;
    // A fixed answer that looks at no layer, so it is true even for an empty stack.
    bool IsGrayscaleImage() override { return true; }
    bool IsCalibrated() override;
    bool IsEProgramImage() override { return false; }
    bool IsReadOnly() override;
    int GetSaveStatus() override;
    bool GetFitToView() override { return FitMode; }
    void SetFitToView(bool on) override;
    void SetBadPixelCorrection(bool on) override;
    int GetBadPixelCorrectionWidth() override;
    void SetBadPixelCorrectionWidth(int width) override;
    int GetNearestPreset() override;
    // Tells whether the cursor position and value mean anything. A value of 0 is also the initial
    // one, so it cannot by itself show that the cursor is outside.
    bool GetCursorPixelValid() override { return CursorInside; }
    TRQFormPoint GetCursorPixelPosition() override { return CursorPixel; }
    int GetCursorPixelValue() override { return CursorValue; }
    std::int64_t GetLastUndoTimeStamp() override;
    std::string GetUndoCaption() override;
    int GetFilterProgress() override { return Progress; }
    // Only operation code 1 counts as filtering. The initial 0 and other codes give false,
    // whatever the progress value is at that moment.
    bool IsFiltering() override { return Operation == 1; }
    CSafePtr<CImage> GetModifiedImage() override;
    TRQFormPoint GetImageSize() override;
    TRQFormRect GetVisibleImageRect() override;
    int GetImageCount() override { return GetItemCount(); }
    std::string GetFilterText() override;
    // Constant for a stack, as is the dose category below; the active layer is not consulted.
    int GetDoseIndex() override { return -1; }
    int GetDoseCategory() override { return 0; }

    void FormActiveChanged() override;
    void MeasurementUnitChanged() override;
    void AmericanTeethNumbersChanged() override { UpdateCaptionAndOverlay(); }
    void BrightnessModeChanged() override;
    void StateChanged(int code) override;
    void ImageLoaded() override;

    // Closing asks the same question as saving changes, and its answer is returned unchanged, so a
    // false from there also refuses the close.
    bool QueryCanClose() override { return QuerySaveChanges(); }
    void Clear() override;
    void UpdateCapabilities() override;
    TRQCapabilityState GetCapabilityState();

    void SetImageCursor(int cursor) override;
    void FlipVertical() override;
    void FlipHorizontal() override;
    void RotateLeft() override;
    void RotateRight() override;
    void ApplyFilter(int filterType) override;
    bool ApplyAutoOperations() override;
    void Undo() override;
    bool RestoreOriginal() override;
    // Does nothing and reports false, so a caller cannot take the filters as removed.
    bool RemoveFilters() override { return false; }
    bool ClearUndoBuffers() override;
    bool ApplyQAWindowing() override;

    bool DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series) override;
    void UpdateSeriesThumbnail(const CSafePtr<CImageSeries>& series) override;
    void DoSeriesAutoStore(const CSafePtr<CImageSeries>& series) override;
    CSafePtr<CStudy> GetSaveStudy(const CSafePtr<CImageSeries>& series) override;
    bool ExecuteSaveDialog(const CSafePtr<CImageSeries>& series, bool& changed) override;
    bool GetSelectedImplantInfo(std::string& implantName, std::string& groupName) override
    {
        // The helper gets a null view when no layer is active.
        return ReadSelectedImplantInfo(ActiveView(), implantName, groupName);
    }
    bool GetPrintImages(std::vector<TRQPrintImage>& images) override;
    // The stack's layers need nothing more after a changing save dialog: the
    // accepted dialog already brought its edits into the layer's view.
    void ApplySaveDialogResults(const CSafePtr<CImageSeries>&) override {}
    bool SaveImages(TRQImageSaveOptions options) override;
    bool EditImageInfo() override;
    bool EditImageNotes() override;
    bool ShowDicomInfo() override;
    bool StoreImages() override;
    bool SetImageStored(const std::string& seriesGuid, int commitment, const std::string& aeTitle) override;
    bool ExportSeriesForViewer(const std::string& seriesGuid, int kind, std::vector<CSafePtr<CImage>>& images,
                               bool dicomOption) override;

    bool ContainsSeries(const std::string& guid) override;
    bool ContainsStudy(const std::string& guid) override;
    std::string GetSeriesFlagText(const std::string& guid) override;
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) override;
    bool SeriesRemoved(const std::string& guid) override;
    // Answers true without looking at the identifier, so the result does not show whether the
    // study belongs to this stack.
    bool StudyChanged(const std::string&) override { return true; }
    bool GetSeriesGuids(std::vector<std::string>& guids) override;
    bool GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series) override;
    bool GetSeries(CSafePtr<CImageSeries>& series) override;
    // Gives an empty pointer when no layer is active, as GetQuerySeries does, so callers have to
    // test the result.
    CSafePtr<CImage> GetQueryImage() override { return HasActiveItem() ? ActiveItem()->Image : CSafePtr<CImage>(); }
    CSafePtr<CImageSeries> GetQuerySeries() override
    {
        return HasActiveItem() ? ActiveItem()->Series : CSafePtr<CImageSeries>();
    }
    bool GetLastCapturedImageInfo(std::string& imageGuid, int& id) override;
    bool FindGroupImage(const std::string& group, int indexInGroup, IRQDocumentView*& view, CSafePtr<CStudy>& study,
                        CSafePtr<CImageSeries>& series, CSafePtr<CImage>& image) override;
    bool AddSeries(bool flag, CSafePtr<CImageSeries> series, CSafePtr<CStudy> study) override;
    bool GetFormSizeForImage(int mode, TRQFormPoint& size, int columns, int rows, double zoomPercent) override;
    bool QuerySaveChanges() override;
    bool DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted, bool& closeForm) override;
    bool MoveImagesToPatient(std::vector<std::string>& moved, bool& closeForm) override;
    bool CanMoveToStudy(IRQDocumentView* view, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) override;
    bool MoveToStudy(IRQDocumentView* view, std::vector<std::string>& changedStudies, const CSafePtr<CStudy>& study,
                     const CSafePtr<CPatient>& patient) override;
    bool CloseWithoutQuery() override;
    void ScrollImages(int delta) override;

protected:
    // The window makes and frees the layer views (tests: fakes).
    virtual IRQDocumentView* CreateItemView() = 0;
    // Counterpart of CreateItemView: a view made by one has to be given back through the other,
    // since only the derived window knows how it was allocated.
    virtual void FreeItemView(IRQDocumentView* view) = 0;
    // Places the views (fit mode: each scaled to its image, centred) and shows
    // the layer scroll bar for two or more layers.
    virtual void ArrangeItemViews() {}
    // Does nothing by default, and the width below is 0, so a derived class without a scroll bar
    // loses no layout space and need not override either.
    virtual void UpdateLayerScrollBar() {}
    virtual int GetLayerScrollBarWidth() const { return 0; }
    // The range test comes before the indexing, which keeps an index of -1 from reaching the
    // vector.
    IRQDocumentView* ActiveView() const { return HasActiveItem() ? Items[static_cast<std::size_t>(ActiveIndex)].View : nullptr; }
    // Runs a dialog on the shown layer's records (its XML brought up to date
    // first) and, when accepted, takes the XML back into the view and saves.
    bool RunActiveLayerDialog(const std::function<bool(TRQImageStackItemInfo&)>& dialog, bool xmlChanged);
    // Points into the vector itself, so edits change the stored record. Fetch it again after
    // layers are added or removed, because the storage may have moved.
    TRQImageStackItemInfo* ActiveItem() { return HasActiveItem() ? &Items[static_cast<std::size_t>(ActiveIndex)] : nullptr; }
    // Gives the base class the active layer's view. The answer follows ActiveIndex at once, even
    // before the views have been rearranged on screen.
    IRQDocumentView* ShownView() const override { return ActiveView(); }
    // The null test matters: with no active layer ActiveView is null too, and a null argument
    // would otherwise match it.
    bool IsActiveView(IRQDocumentView* view) const { return view && view == ActiveView(); }
    void SetUpNewView(IRQDocumentView* view);

    bool Loaded = false;
    CSafePtr<CPatient> Patient;
    // The position in this vector is the layer's index, so removing a layer renumbers those after
    // it: with three layers, dropping index 0 makes the old index 2 become 1. Adjust ActiveIndex
    // along with such a change.
    std::vector<TRQImageStackItemInfo> Items;
    // Starts at -1, meaning no layer; code that needs a layer goes through HasActiveItem first.
    int ActiveIndex = -1;
    bool ImageGroupMode = false;
    bool FitMode = true;
    bool ExposureInImage = false;
    // Belongs with the two members below: pixel and value describe the cursor only while this is
    // true.
    bool CursorInside = false;
    TRQFormPoint CursorPixel;
    int CursorValue = 0;
    int Progress = 0;
    int Operation = 0;
    std::string CapturedSeriesGuid;
    IRQDocumentView* ViewBeingSetUp = nullptr;
    std::string GroupGuid;
    std::string Caption;
};
