// The slice matrix viewer: the matrix panel with its scroll bar, and a pool
// of full image views, one per visible cell, laid over the cells' image
// rectangles when scrolling ends. While the matrix scrolls the views are
// hidden and only the light-weight cells are painted, with one information
// overlay per visible cell (image number, bookmark, ignored cross) standing in
// for the views' own overlays.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "settings/ControlTypes.h"
#include "controls/MovableControls.h"
#include "coretal/SafePtr.h"
#include "matrix/ImageStates.h"
#include "matrix/MatrixFilters.h"
#include "matrix/MatrixOverlays.h"
#include "matrix/MatrixViewerState.h"
#include "matrix/SeriesPointers.h"
#include "metadata/ImageEnums.h"
#include "processing/ColorMap.h"
#include "processing/Currency.h"
#include "settings/RQError.h"
#include "view/ImageInfoOverlay.h"
#include "view/RangePoint3D.h"
#include "view/UberImageTypes.h"

class CImage;
class CImageSeries;
class QImage;
class QProgressBar;
class TRQCustomImageInterface;
class TRQImageStubInterface;
class TRQCustomUberInterface;
class TRQUberImage;
class TRQUberImageMimeData;
class TScrollBarEx;
class TZQMImageMatrixPanel;
class TZQMMatrixUberIFImpl;
class TZQMMatrixCustomImageIFImpl;

enum TZQMImageViewerMode : std::uint8_t
{
    zqmivmStack = 0,
    zqmivmMatrix = 1,
};

class TZQMMatrixImageViewer : public QWidget, public TObject
{
    Q_OBJECT
public:
    explicit TZQMMatrixImageViewer(QWidget* parent = nullptr);
    ~TZQMMatrixImageViewer() override;

    using TImagePtr = CSafePtr<CImage>;
    using TSeriesPtr = CSafePtr<CImageSeries>;

    // ---- Events ----
    std::function<void()> OnLastSelectedImageChange;
    std::function<void()> OnViewChange;
    std::function<void()> OnImageModified;
    std::function<void()> OnGraphicSelectionChanged;
    std::function<void()> OnOverlayDialogClosed;
    std::function<void(TImagePtr image, double& pixelWidth, double& pixelHeight)> OnGetDefaultCalibration;
    std::function<void(std::string& version)> OnGetSoftwareVersion;
    std::function<void(int percent)> OnFilterProgress;
    std::function<void(TImagePtr image, bool initializing, TBaseOperation& baseOp, TWindowingPriority& priority,
                       int& brightness, int& contrast, double& squeeze, double& gamma, bool& useQAWindowing)>
        OnGetDefaultImageSettings;
    std::function<void(int cell, TMouseButton button, TShiftState shift, int x, int y)> OnCellMouseDown;
    std::function<void(TRQError& error)> OnErrorMessage;
    std::function<void(int minimum, int maximum)> OnProgressStart;
    std::function<void(int position)> OnProgress;
    std::function<void()> OnProgressEnd;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnImageMouseDown;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnImageMouseUp;
    std::function<void(bool overImage, int x, int y, int grayValue)> OnImageMouseMove;

    // ---- Series ----
    virtual bool SetSeries(TSeriesPtr series);
    TSeriesPtr GetSeries() const { return FPointers.Series; }
    // The displayed series: the bookmarked images while only they are shown.
    TSeriesPtr GetOriginalSeries() const { return FPointers.GetOriginalSeries(); }
    // The series the cells show: the filtered copy, or in filter-on-the-fly
    // mode the fetched visible page.
    TSeriesPtr GetFilteredSeriesProperty() { return GetFilteredSeries(-1, true); }
    TSeriesPtr GetSeriesForFiltering() const { return FPointers.GetSeriesForFiltering(); }
    void SetFilteredSeries(TSeriesPtr series) { FPointers.SetFilteredSeries(series); }
    TZQMSeriesPointers& SeriesPointers() { return FPointers; }
    // The cell views and the cells take the series to show again.
    virtual void UpdateSeriesPtrToComponents();
    // Takes a newer object of the shown series (same GUID text, any case).
    bool SeriesPtrChanged(TSeriesPtr series);
    std::string GetSeriesGuid() const;
    void ClearEverything();
    // Replaces one image of the displayed series (not after filtering).
    void SetImageAtIndex(int index, TImagePtr image);

    // ---- Mode and matrix size ----
    virtual void SetMode(TZQMImageViewerMode mode);
    TZQMImageViewerMode GetMode() const { return FMode; }
    virtual void SetMatrixSize(int columns, int rows);
    QPoint GetMatrixSize() const { return FMatrixSize; }
    virtual void ForceMatrixSize(int columns, int rows);

    // ---- Parts ----
    TZQMImageMatrixPanel& Panel() { return *FMatrixPanel; }
    TScrollBarEx& ScrollBar() { return *FScrollBar; }
    QProgressBar& ProgressBar() { return *FProgressBar; }
    TZQMMatrixViewerState& State() { return *FState; }
    TRQCustomUberInterface* GetUberInterface();
    // Ignored, bookmarked and hour-glass state per image, read from the
    // images' XML when a series is set.
    TZQMImageStates& ImageStates() { return FImageStates; }
    const std::vector<TRQUberImage*>& UberImages() const { return FUberImages; }
    // The stand-in overlays of the visible cells, shown while scrolling.
    const std::vector<std::unique_ptr<TRQImageInfoOverlay>>& InfoOverlays() const { return FInfoOverlays; }
    bool InfoOverlaysVisible() const { return FInfoOverlaysVisible; }
    // The view of a visible cell, or null.
    TRQUberImage* GetUberImageByIndex(int imageIndex) const;
    TRQUberImage* GetLastSelectedUberImage() const;
    int GetImageCellIndexByUberImage(const TRQUberImage* view) const;
    bool AreUberImagesVisible() const;

    // ---- Selection and visible range (displayed indices) ----
    int GetLastSelectedIndex() const { return FState->LastSelectedIndex(); }
    // The active image as an index of the whole series.
    int GetLastSelectedImageIndex() const;
    virtual void SetLastSelectedImageIndex(int index, TZQMScrollIntoViewMode mode, int firstIndex, bool force);
    bool GetLastSelectedImageVisible() const;
    bool GetSelected(int cell) const;
    int GetMatPanFirstVisibleImageIndex() const;
    int GetMatPanLastVisibleImageIndex() const;
    // The same as series indices.
    int GetFirstVisibleImageIndex() const;
    int GetLastVisibleImageIndex() const;
    int GetScrollBarPosition() const;
    std::string GetCellText(int cell) const;
    void SetCellText(int cell, const std::string& text);

    // ---- Per-image states (series indices) ----
    bool GetImageIgnored(int index) const { return FImageStates.GetImageIgnored(index); }
    void SetImageIgnored(int index, bool value) { FImageStates.SetImageIgnored(index, value); }
    bool GetImageBookmarked(int index) const { return FImageStates.GetImageBookmarked(index); }
    void SetImageBookmarked(int index, bool value) { FImageStates.SetImageBookmarked(index, value); }
    bool GetDisplayOverlayHourGlass(int index) const { return FImageStates.GetDisplayOverlayHourGlass(index); }
    void SetDisplayOverlayHourGlass(int index, bool value) { FImageStates.SetDisplayOverlayHourGlass(index, value); }
    bool GetDisplayOnlyBookmarkedImages() const { return FImageStates.DisplayOnlyBookmarked; }
    void SetDisplayOnlyBookmarkedImages(bool value);
    void ForceDisplayOnlyBookmarkedImages(bool value);
    // Set while an image view's graphic-added or ROI-drop event is handed on.
    bool AutoBookmarkMode() const { return FImageStates.AutoBookmarkMode; }
    void SetAutoBookmarkMode(bool on) { FImageStates.AutoBookmarkMode = on; }
    bool AutoLockMode() const { return FAutoLockMode; }
    void SetAutoLockMode(bool on) { FAutoLockMode = on; }

    // ---- Image and series XML ----
    bool UpdateImageXml(int index);
    bool UpdateImageXml();
    bool UpdateUberImageChangesToXml();
    bool UpdateView();
    bool ReadSeriesSpecificParametersFromXml();
    void WriteSeriesSpecificParametersToXml();
    bool ReadAndApplySeriesSpecificParametersFromXml();
    // True while no image of the series holds view settings yet.
    bool AreDefaultSettingsNeeded() const;
    // Asks OnGetDefaultImageSettings for the settings of a new series and
    // gives them to one view, or (view null) to the whole matrix.
    bool ApplyImageDefaultSettings(TRQUberImage* view);
    // Writes the image's own state (ignore, bookmark) into its XML.
    virtual void WriteImageSpecificParametersToXml(const CSafePtr<CXmlTreeNode>& xml, int index);

    // ---- Overlays and progress ----
    virtual void UpdateInfoOverlayContents();
    virtual void UpdateUberImageInfoOverlayContents();
    virtual void SetAllInfoOverlaysVisibility(bool visible);
    bool GetShowProgressBar() const { return FShowProgressBar; }
    void SetShowProgressBar(bool show) { FShowProgressBar = show; }
    void StartProgress(int maximum) { FProgress.Start(maximum); }
    void AdvanceProgress(int step) { FProgress.Advance(step); }
    void EndProgress() { FProgress.End(); }
    const TZQMProgress& Progress() const { return FProgress; }

    // ---- Location, LUTs, scroll bar ----
    const TRangePoint3D& GetActiveImageLocation() const { return FActiveImageLocation; }
    void SetActiveImageLocation(const TRangePoint3D& location);
    void SetCommonLutForAllImages(bool on);
    bool GetCommonLutForAllImages() const { return FCommonLutForAllImages; }
    bool GetFullRangeMinMax() const { return FFullRangeMinMax; }
    void SetFullRangeMinMax(bool on) { FFullRangeMinMax = on; }
    // The pixel value range of the series while the full range is asked for.
    bool UberImageRequestMinMaxPixelValue(long long& minimum, long long& maximum) const;
    // A drag starts in a cell view: the drag comes from the viewer, so that a
    // drop target sees the viewer whichever cell the drag started in.
    void UberImageDraggingStarted(TRQUberImage* view, TRQUberImageMimeData& data);
    virtual void UpdateLuts();
    void ReDraw();
    bool GetDisplayScrollBar() const;
    void SetDisplayScrollBar(bool show);

    // ---- Tools ----
    void SetActiveTool(TRQActiveTool tool);
    TRQActiveTool ActiveTool() const { return FActiveTool; }
    void SetCursor(TCursor cursor);
    TCursor GetCursor() const { return FCursor; }
    void SetActiveCellBorderColor(const QColor& color);

    // ---- Display properties (given to every cell view) ----
    bool GetFitToView() const;
    virtual void SetFitToView(bool fit);
    bool GetViewOnly() const { return FViewOnly; }
    void SetViewOnly(bool value);
    bool GetShowOverlayInfo() const { return FShowOverlayInfo; }
    void SetShowOverlayInfo(bool value);
    bool GetUseDeviceSuggestions() const { return FUseDeviceSuggestions; }
    void SetUseDeviceSuggestions(bool value);
    bool GetBadPixelCorrection() const { return FBadPixelCorrection; }
    void SetBadPixelCorrection(bool value);
    int GetBadPixelCorrectionWidth() const { return FBadPixelCorrectionWidth; }
    void SetBadPixelCorrectionWidth(int value);
    bool GetCalcBrightnessFromContrast() const { return FCalcBrightnessFromContrast; }
    void SetCalcBrightnessFromContrast(bool value);
    bool GetUseColorMap() const { return FUseColorMap; }
    void SetUseColorMap(bool value);
    bool GetDrawingsVisible() const { return FDrawingsVisible; }
    void SetDrawingsVisible(bool value);
    bool GetMeasurementsVisible() const { return FMeasurementsVisible; }
    void SetMeasurementsVisible(bool value);
    bool GetRoisVisible() const { return FRoisVisible; }
    void SetRoisVisible(bool value);
    TColorMapPtr GetColorMap() const { return FColorMap; }
    void SetColorMap(TColorMapPtr map);
    bool GetIsoDensityVisible() const { return FIsoDensityVisible; }
    void SetIsoDensityVisible(bool value);
    int GetLineWidth() const;
    void SetLineWidth(int value);
    TColor GetDrawingColor() const;
    void SetDrawingColor(TColor value);
    bool GetImplantsVisible() const { return FImplantsVisible; }
    void SetImplantsVisible(bool value);
    bool GetMarkersVisible() const { return FMarkersVisible; }
    void SetMarkersVisible(bool value);
    TRQMeasurementUnit GetMeasurementUnit() const { return FMeasurementUnit; }
    void SetMeasurementUnit(TRQMeasurementUnit value);

    // ---- Filters and undo ----
    // Filtered-copy mode computes filters at once into a filtered copy;
    // filter-on-the-fly mode only records them in the image XMLs.
    bool GetFilterOnTheFly() const { return FPointers.FilterOnTheFly; }
    void SetFilterOnTheFly(bool on) { FPointers.FilterOnTheFly = on; }
    virtual bool ApplyFilterToImage(TFilterType type, TSeriesPtr series, TSeriesPtr source3D, int index, bool add);
    // Filters every image, or the selected ones; true when every image was handled.
    virtual bool ApplyFilter(TFilterType type, bool allImages);
    bool ApplyFiltersFromXml();
    // Undoes the newest whole-series filter step on the images it filtered.
    virtual bool UndoPreviousFilterIfAny();
    virtual bool RemoveFilters();
    const TZQMFilterUndoStack& FilterUndoStack() const { return FFilterUndoData; }
    // Whether the shown images are filtered: a filtered copy is held, or (on
    // the fly) an image records a filter. Copies nothing.
    bool IsFiltered() const;
    TRQUberImage* GetUberImageWithLatestUndo() const;
    std::string GetLatestFilterDescription() const;
    virtual bool Undo();
    virtual bool ClearUndoBuffer();
    virtual std::string GetUndoCaption() const;
    // The series shown by the cells in filter-on-the-fly mode: a copy sharing
    // the unfiltered images but the fetched range, filtered from its XML.
    virtual TSeriesPtr GetFilteredSeries(int index, bool visibleRange);
    virtual TSeriesPtr FetchFilteredSlices(TSeriesPtr series, int index, bool visibleRange);
    virtual TSeriesPtr FetchPreFilterProcessedSlices(TSeriesPtr series, int) { return series; }

    // ---- Output and graphic commands ----
    bool GetWindowImage(QImage& picture, bool fullResolution);
    bool GetEntireImage(QImage& picture, int index, TRQImageGetStyle style);
    bool GetSizedImage(QImage& picture, int index, int width, int height, TRQImageGetStyle style);
    bool GetFilteredImage(TImagePtr& image, int index);
    bool GetOriginalImage(TImagePtr& image, int index);
    bool GetRawData(TImagePtr& image, int index);
    // The panel's pixel size at a zoom factor (1.0: one screen pixel per image
    // pixel) from the size of the series' first image, the panel's rows
    // (height, with the scroll bar) or columns (width) and its cell spacing;
    // -1 without panel, series or first image. And back: the zoom factor that
    // gives the first image that height or width (to four decimals; 0 without
    // series or first image).
    int CalculateExpectedHeight(Currency zoom) const;
    int CalculateExpectedWidth(Currency zoom) const;
    Currency CalculateExpectedZoomFactorByHeight(int height) const;
    Currency CalculateExpectedZoomFactorByWidth(int width) const;
    bool GetThumbnail(TImagePtr& thumbnail);
    void UnselectAllGraphicsItems();
    virtual bool DeleteSelectedItem(bool silent);
    virtual bool DeleteAllItems(bool silent);
    bool ShowImplantDialog();
    // The matrix-wide image interface of the LUT tools.
    TRQCustomImageInterface* GetCustomImageInterface();
    TRQImageStubInterface* GetImageStubInterface();
    // One pan position and zoom for every cell (a zoom of 0 or less keeps it).
    void StorePanPositions(int x, int y, Currency zoom);
    // Each view undoes its colour map; the viewer takes the active one's back.
    void UndoColorMap();
    TRQUberImage& OffscreenUberImage() { return *FOffscreenUberImage; }

    virtual void HandleErrorMessage(TRQError& error);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The reconstruction viewer sizes its own state with the matrix.
    virtual void UpdateDimensionDependentVariables(int, int) {}
    void Error(const std::string& message, const std::string& function, const std::string& details = "",
               bool silent = false);
    // Walks the cell views, stopping at the first that throws (recorded silently).
    void ForEachView(const char* function, const std::function<void(TRQUberImage&)>& action);
    virtual void SetAllUberImagesVisibility(bool visible);
    virtual void MatrixVisibleCellsChange(int first, int last);
    virtual void MatrixVisibleCellResize(int index, const QRect& rect);
    virtual void UberImageMouseDown(TRQUberImage* view, TMouseButton button, TShiftState shift, bool& carryOn);
    // The icons of an overlay's top-left corner (the bookmark).
    virtual TRQIconList TopLeftIcons(int seriesIndex, bool bookmarked) const;
    int FirstOverlayIndex() const;
    // The cell views take the images of the visible cells again.
    void UpdateVisibleCellUbers(bool force);
    // Drops the newest whole-series filter step; false when there is none.
    bool PopFilterUndoStep() { return FFilterUndoData.Pop(); }

private:
    friend class TZQMMatrixUberIFImpl;
    friend class TZQMMatrixCustomImageIFImpl;
    class TTimer;
    void Relayout();
    TRQUberImage* CreateUberImage(bool attachEvents);
    void SetUberImageToCurrentState(TRQUberImage& view);
    void UpdateUberImageCount(int n);
    // The number of cell views of a matrix size for a series.
    static int CellViewCount(int columns, int rows, const TSeriesPtr& series);
    // Makes the views (and info overlays) the cells of the series will need
    // in the present mode and size, before the panel gets its cells and
    // reports their places.
    void PrepareCellViews(const TSeriesPtr& series);
    void UpdateInfoOverlayCount(int n);
    void UpdateScrollBarRange();
    void HighlightActiveCell(int index);
    void UpdateUberImageActiveTools();
    void PaintInfoOverlays(QPainter& painter);
    void ApplyOverlayContent(TRQImageInfoOverlay& overlay, const TZQMOverlayContent& content, bool withHourGlass);
    void ResetSeries(TSeriesPtr series);
    // The cell view showing the displayed index, else the off-screen view
    // loaded with it; cleared by ReleaseRenderView when it was the latter.
    TRQUberImage* RenderViewFor(int index);
    void ReleaseRenderView(TRQUberImage* view);
    bool RenderImage(QImage& picture, int index, int width, int height, TRQImageGetStyle style, bool sized);
    bool RunFilter(TFilterType type, bool allImages, const std::vector<int>* only);

    TZQMImageMatrixPanel* FMatrixPanel = nullptr;
    TScrollBarEx* FScrollBar = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QTimer FEndScrollTimer;
    std::unique_ptr<TTimer> FTimerPort;
    std::unique_ptr<TZQMMatrixViewerState> FState;
    std::unique_ptr<TZQMMatrixUberIFImpl> FUberInterface;
    std::unique_ptr<TZQMMatrixCustomImageIFImpl> FCustomImageInterface;
    std::vector<TRQUberImage*> FUberImages;
    std::vector<std::unique_ptr<TRQImageInfoOverlay>> FInfoOverlays;
    bool FInfoOverlaysVisible = false;
    TZQMImageStates FImageStates;
    TZQMSeriesPointers FPointers{FImageStates};
    TZQMProgress FProgress;
    TZQMFilterUndoStack FFilterUndoData;
    TRQUberImage* FOffscreenUberImage = nullptr;
    TRQIconList FBookmarkImages;
    TRQIconList FHourGlassImages;
    TZQMImageViewerMode FMode = zqmivmMatrix;
    QPoint FMatrixSize{2, 2};
    TRQActiveTool FActiveTool = rqatPoint;
    TCursor FCursor = 0;
    QColor FActiveCellBorderColor = QColor(0, 255, 255);
    TRangePoint3D FActiveImageLocation = TRangePoint3D::Unset();
    bool FCommonLutForAllImages = false;
    bool FFullRangeMinMax = false;
    bool FShowProgressBar = true;
    bool FAutoLockMode = false;
    bool FInternalUpdate = false;
    bool FUpdatingScrollBar = false;

    bool FViewOnly = false;
    bool FShowOverlayInfo = true;
    bool FUseDeviceSuggestions = true;
    bool FBadPixelCorrection = false;
    int FBadPixelCorrectionWidth = 3;
    bool FCalcBrightnessFromContrast = false;
    bool FUseColorMap = false;
    bool FDrawingsVisible = true;
    bool FMeasurementsVisible = true;
    bool FRoisVisible = true;
    TColorMapPtr FColorMap;
    bool FIsoDensityVisible = false;
    int FLineWidth = 1;
    TColor FDrawingColor = clBlue;
    bool FImplantsVisible = true;
    bool FMarkersVisible = true;
    TRQMeasurementUnit FMeasurementUnit = muMillimeter;
};
