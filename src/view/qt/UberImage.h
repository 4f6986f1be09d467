// The composed image view that every image form shows: one image of one
// series in the grey-scale display with its LUT pipeline, the overlay
// graphics layer and the information overlay on top, one pixel surface in
// one widget. The view picks the working image, keeps its state (view
// settings, filters, graphics, visibility, orientation, calibration) in the
// image's XML, routes the mouse down the layers according to the active
// tool, merges the undo histories of its layers into one Undo, and renders
// itself off screen into pictures and thumbnails.
#pragma once

#include <QImage>
#include <QMimeData>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "coretal/SafePtr.h"
#include "settings/RQError.h"
#include "view/ColorImage.h"
#include "view/ImageFilter.h"
#include "view/OverlayGraphicsPort.h"
#include "view/RQImageEx.h"
#include "view/RQRoiMaster.h"
#include "view/RangePoint3D.h"
#include "view/UberImageTypes.h"
#include "view/UndoMerge.h"
#include "view/qt/ControlHostWidget.h"
#include "view/qt/InfoOverlayLayer.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include <QMenu>

using TSeriesPtr = CSafePtr<CImageSeries>;

class TRQUberImage;
class CGrey16FitResampler;
class TRQLiteTurnedClaim;

// What a view hands to a drag: the view itself, as a guarded pointer, and
// the control the drag comes from (the view, unless a control that hosts
// the view names itself when the drag starts).
class TRQUberImageMimeData : public QMimeData
{
    Q_OBJECT
public:
    static constexpr const char* Format = "application/x-quentarlite-image-view";
    explicit TRQUberImageMimeData(TRQUberImage* view);
    QPointer<TRQUberImage> View;
    QPointer<QWidget> SourceControl;
};

// Makes the overlay graphics component for each new view (the program
// registers it once); without one a view keeps stored graphics untouched.
using TRQOverlayGraphicsFactory = std::function<std::unique_ptr<IRQOverlayGraphics>()>;
void SetOverlayGraphicsFactory(TRQOverlayGraphicsFactory factory);

class TRQUberImage : public TRQControlHostWidget, public TObject
{
    Q_OBJECT
public:
    explicit TRQUberImage(QWidget* parent = nullptr);
    ~TRQUberImage() override;

    // ---- the shown image ----
    void SetImageSeries(TSeriesPtr series, int index = 0);
    // The part of showing an image that needs no widget, done ahead on any
    // thread by PrepareImage: the working copy a view that keeps the original
    // works on, the original's thumbnail, and the image's histogram as the
    // grey display's LUT generator counts it with borders counted (for the
    // first automatic window). With turnForGreyDisplay the working copy is
    // also turned as the grey display turns a single image it is handed
    // (where that keeps its sides), which the view then need not do; a view
    // that shows its image otherwise makes its own copy. Without
    // keepOriginal, turnForGreyDisplay turns the image itself so, after its
    // thumbnail is made from it as it came (the view's display would turn it
    // when handed it). The image must not change, nor be used by another
    // thread, while it is prepared.
    struct TPrepared {
        const CImage* Source = nullptr;  // what it was prepared from
        TImagePtr Working;                // set when made with keepOriginal
        bool WorkingTurned = false;       // Working lies as the grey display shows it
        TImagePtr Thumbnail;              // set when made with createThumbnail
        CSafePtr<CLut> Histogram;         // of frame 0, every pixel counted
        // The auto window found from that histogram for the image the view
        // shows (Working, or the image itself), under the default settings.
        std::shared_ptr<const CLutGenerator::TAutoWindowAhead> AutoWindow;
    };
    // What PrepareImage counts and draws into the thumbnail's means while it
    // flips the rows of an image for the grey display, gathered instead by
    // the load of a native file that flips the rows as it reads them (each
    // counted while it is in the caches). PrepareImage(image, false,
    // createThumbnail, true, &rows) on the image Load gave then makes no pass
    // of its own over the pixels, and gives what it gives the image of the
    // plain load (LoadD32ImagePixels, or LoadD32ImageWithoutInfo with the
    // second text). PrepareImage(image, true, createThumbnail, true, &rows)
    // gives the flipped rows to the working copy and the image the plain
    // load's rows again (a copy of them): the same result as for the plain
    // load, with the counts taken too.
    class TTurnedRows {
    public:
        explicit TTurnedRows(bool createThumbnail);
        ~TTurnedRows();
        TTurnedRows(const TTurnedRows&) = delete;
        TTurnedRows& operator=(const TTurnedRows&) = delete;
        // The file's image, its rows flipped where PrepareImage would flip
        // them; throws as the plain load does.
        TImagePtr LoadD32(const std::string& fileName, bool withSecondText);
        // Has the folder database read native files ahead with this load
        // (LoadD32 with the second text, the thumbnail's means drawn): the
        // reads ahead of the full-mouth window's slots, whose preparation
        // then takes the counts. Images no claim keeps are given back as the
        // plain load gives them (SetLiteTurnedReadAhead).
        static void UseForDatabaseReadAhead();
        // What the load of the image a claim took from such a read ahead
        // made (null: none, or made for another image).
        static std::shared_ptr<TTurnedRows> OfClaim(const TRQLiteTurnedClaim& claim, const TImagePtr& image);

    private:
        friend class TRQUberImage;
        struct TState;
        std::unique_ptr<TState> State;
    };
    // turnedRows: what the load of this image (TTurnedRows::LoadD32) made;
    // ignored for another image.
    static TPrepared PrepareImage(const TImagePtr& image, bool keepOriginal, bool createThumbnail,
                                  bool turnForGreyDisplay = false, TTurnedRows* turnedRows = nullptr);
    // The thumbnail of an image (within 320 x 200). With the histograms of
    // a 16-bit frame counted already (the whole frame's and that of its
    // region inside the 3-pixel border), the
    // thumbnail is made from them instead of counting the region again.
    // With rowsReversed the source's rows were flipped since it came (and
    // its orientation with them): the thumbnail shows it as it came.
    // With drawn (and both histograms), the reduced copy was drawn already
    // from the rows as they were counted: only the table is applied.
    static TImagePtr MakeOriginalThumbnail(const TImagePtr& source, const CLut* whole = nullptr,
                                           const CLut* inner = nullptr, bool rowsReversed = false,
                                           const CGrey16FitResampler* drawn = nullptr);
    // SetImageSeries with that work taken from prepared where it was done
    // for the image shown and the view's settings; the rest as usual.
    void SetImageSeries(TSeriesPtr series, int index, const TPrepared& prepared);
    // Set by an owner that hands the display's zoom to a copy batch right
    // after giving the view a prepared image (a series window loading its
    // slots beside workers): the grey display's tables are then left to the
    // batch's job, which builds them beside the zoom, instead of being built
    // by SetImageSeries; until the batch is finished the owner keeps the
    // view to itself.
    bool LeavePreparedTablesToZoom = false;
    bool ClearImage();
    TSeriesPtr GetImageSeries() const { return ImageSeries; }
    int GetImageIndex() const { return ImageIndex; }
    TImagePtr GetWorkingImage() const { return WorkingImage; }
    TImagePtr GetOriginalImage() const { return OriginalImage; }
    std::string GetSeriesGuidText() const;
    std::string GetImageXml() const;
    int GetShownImageOrientation() const;
    bool IsShowingGrayscale() const { return ShowingGrayscale; }

    // Writes the view state into the working image's XML and hands it on to
    // the series' image; false when not allowed or nothing is shown.
    bool UpdateImageXml();
    bool UpdateFromImageXml();
    // Makes sure the unprocessed original is loaded. When the view works on
    // the series' own image, OnRestoreImages first lets the owner put the
    // unprocessed images back into the series.
    bool ForceOriginalImage();
    // Grey-scale settings from a capture device's device_suggestion element
    // (the first operation of its lut); false without one.
    bool ApplyDeviceSuggestion(tXmlTreeNodePtr element);
    // Takes over another view's image objects (shared) and settings.
    bool CopyFrom(TRQUberImage* source);
    // Takes a newer object of the shown series (same GUID text, any letter
    // case); false, nothing changed, for another series.
    bool ReloadImageSeries(TSeriesPtr series);

    // ---- layers and interfaces ----
    TRQImageEx* GetGrayscaleImage();
    TRQImageEx& GrayDisplay() { return ImageControl; }
    TRQRoiMaster& RoiMaster() { return Rois; }
    TRQColorImageEx& ColorDisplay() { return ColorControl; }
    // The display that shows the image: the grey one, or the colour one for
    // colour images.
    TRQImageStub& ShownDisplay();
    bool GetCreateOriginalThumbnails() const { return CreateOriginalThumbnails; }
    void SetCreateOriginalThumbnails(bool value);
    // A copy of the original thumbnail pointer, given the working image's
    // orientation first.
    TImagePtr GetOriginalThumbnail();
    bool GetForceToGrayscale() const { return ForceToGrayscale; }
    void SetForceToGrayscale(bool value);
    TRQCustomImageInterface* GetCustomImageInterface() { return ImageControl.GetCustomImageInterface(); }
    TRQImageStubInterface* GetImageStubInterface() { return ImageControl.GetImageStubInterface(); }
    TRQImageInfoOverlay& InfoOverlay() { return OverlayLayer.Overlay(); }
    TRQImageFilter& ImageFilter() { return Filter; }
    IRQOverlayGraphics& OverlayGraphics() { return *Graphics; }
    // Plugs in the overlay graphics component (not owned; null goes back to
    // the built-in keeper of the stored graphics).
    void SetOverlayGraphics(IRQOverlayGraphics* graphics);

    // ---- properties ----
    TRQActiveTool GetActiveTool() const { return ActiveTool; }
    void SetActiveTool(TRQActiveTool tool);
    bool GetViewOnly() const { return ViewOnly; }
    void SetViewOnly(bool value) { ViewOnly = value; }
    bool GetFitToView();
    void SetFitToView(bool fit);
    Currency GetZoomPercentage();
    void SetZoomPercentage(Currency percent);
    bool GetDrawingsVisible() const { return Graphics->GetDrawingsVisible(); }
    bool GetMeasurementsVisible() const { return Graphics->GetMeasurementsVisible(); }
    bool GetImplantsVisible() const { return Graphics->GetImplantsVisible(); }
    bool GetMarkersVisible() const { return Graphics->GetMarkersVisible(); }
    void SetDrawingsVisible(bool value);
    void SetMeasurementsVisible(bool value);
    void SetImplantsVisible(bool value);
    void SetMarkersVisible(bool value);
    bool GetRoisVisible() const { return Rois.GetVisible(); }
    void SetRoisVisible(bool value);
    bool GetPseudoColorsVisible() { return ImageControl.GetPseudoColorsVisible(); }
    void SetPseudoColorsVisible(bool value) { ImageControl.SetPseudoColorsVisible(value); }
    bool GetShowOverlayInfo() const { return OverlayLayer.Overlay().GetTextVisible(); }
    void SetShowOverlayInfo(bool value) { OverlayLayer.Overlay().SetTextVisible(value); }
    TRQMeasurementUnit GetMeasurementUnit() const { return MeasurementUnit; }
    void SetMeasurementUnit(TRQMeasurementUnit unit);
    double GetPixelWidth() const { return PixelWidth; }
    double GetPixelHeight() const { return PixelHeight; }
    void SetPixelWidth(double value);
    void SetPixelHeight(double value);
    bool GetCalibrated() const { return Calibrated; }
    void SetCalibrated(bool value) { Calibrated = value; }
    bool GetKeepOriginalImage() const { return KeepOriginalImage; }
    void SetKeepOriginalImage(bool value);
    // Show the series' temporary image of the shown image's GUID when there is one.
    bool GetUseTempImages() const { return UseTempImages; }
    void SetUseTempImages(bool value);
    bool GetInverted();
    void SetInverted(bool value);
    bool GetFilteringEnabled() const { return FilteringEnabled; }
    void SetFilteringEnabled(bool value) { FilteringEnabled = value; }
    bool GetAllowImageXmlUpdate() const { return AllowImageXmlUpdate; }
    void SetAllowImageXmlUpdate(bool value) { AllowImageXmlUpdate = value; }
    bool GetUseDeviceSuggestions() const { return UseDeviceSuggestions; }
    void SetUseDeviceSuggestions(bool value) { UseDeviceSuggestions = value; }
    // The grey display's LUT statistics cover every image of the series; it
    // then shows the series' own image at the index.
    bool GetUseWholeSeriesForLutCreation() const { return UseWholeSeriesForLutCreation; }
    void SetUseWholeSeriesForLutCreation(bool value);
    bool GetCalcBrightnessFromContrast() const { return CalcBrightnessFromContrast; }
    void SetCalcBrightnessFromContrast(bool value) { CalcBrightnessFromContrast = value; }
    TColor GetBackgroundColor() const { return ImageControl.GetBackGroundColor(); }
    void SetBackgroundColor(TColor color);
    // 0 top left, 1 top right, 2 bottom left, 3 bottom right, 4 centre.
    std::string GetInfoText(int index) const;
    void SetInfoText(int index, const std::string& text);
    bool GetShowBigRedCross() const { return OverlayLayer.Overlay().GetShowBigRedCross(); }
    void SetShowBigRedCross(bool value) { OverlayLayer.Overlay().SetShowBigRedCross(value); }
    int GetLineWidth() const { return Graphics->GetLineWidth(); }
    void SetLineWidth(int width) { Graphics->SetLineWidth(width); }
    TColor GetDrawingColor() const { return Graphics->GetColor(); }
    void SetDrawingColor(TColor color) { Graphics->SetColor(color); }
    TColorMapPtr GetColorMap() const { return ColorMap; }
    bool GetUseColorMap() const { return UseColorMap; }
    void SetColorMap(TColorMapPtr map);
    void SetUseColorMap(bool on);
    TRQImagePresetType GetNearestPreset();
    void SetTargetMarkerVisible(bool on) { OverlayLayer.Overlay().SetTargetMarkerVisible(on); }
    void SetTargetMarkerPosition(const TRangePoint3D& position);
    const TRangePoint3D& GetTargetMarkerPosition() const { return TargetMarkerPosition; }
    QPointer<QMenu> PopupMenu;

    // ---- commands ----
    bool FlipVertical();
    bool FlipHorizontal();
    bool RotateLeft();
    bool RotateRight();
    bool ApplyFilter(TFilterType type);
    // Adds a filter to the record without running it (grey images only).
    bool AddFilter(TFilterType type);
    bool RemoveFilters();
    // LUT presets of a shown grey image; false for a colour image or none.
    bool SetLUTPresets(TRQImagePresetType preset);
    bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness, int contrast,
                           int logarithmOffset, double gamma, double squeeze, bool inverted,
                           bool skipContrastBrightness);
    bool SetQAWindowing();
    // A graphic or a ROI is present.
    bool HasAnnotations();
    void UnselectAllGraphicsItems();
    // Shows the implants and starts placing a new implant graphic.
    void ShowImplantDialog();
    // The selected graphic's kind and XML; kind 0 and no XML when none is selected.
    bool GetSelectedGraphicInfo(std::uint8_t& kind, tXmlTreeNodePtr& xml);
    // Cuts the rectangle between the two points (pixels of the image as
    // shown, corners included) out of the original pixels as a new image
    // handed to OnImageCropped; false for a selection under 10 pixels.
    bool CropImage(int x1, int y1, int x2, int y2);
    // The cursor of the top layer.
    void SetImageCursor(TCursor cursor);
    bool HasFilters();
    std::string GetFilterXml();
    void SetFilterXml(const std::string& xml);
    bool DeleteSelectedItem();
    bool DeleteAllItems();
    bool Undo();
    bool ClearUndoBuffers();
    bool GetLastUndoInfo(TRQUndoSource& source, TRQUndoOperationType& type, std::string& caption,
                         std::int64_t& timeStamp, TFilterOperationType& filterType);
    std::string GetUndoCaption();
    TPoint GetTopLeftPixelPosition();
    // Scrolls so that image pixel (x, y) sits at the top-left corner: the pan
    // position is the pixel position times zoom / 100, halves away from zero.
    // Nothing without an image; in fit-to-view mode the display keeps no pan.
    void SetTopLeftPixelPosition(int x, int y);

    // ---- rendering (off screen; the view on screen stays as it is) ----
    // The whole image fitted into width x height with the layers of the style.
    bool GetSizedImage(QImage& picture, int width, int height, TRQImageGetStyle style);
    bool GetEntireImage(QImage& picture, TRQImageGetStyle style);
    // The view as shown, or the visible part at 100 % zoom.
    bool GetWindowImage(QImage& picture, bool atImageResolution);
    bool GetProcessedImage(TImagePtr& image, TRQImageGetStyle style);
    bool GetThumbnail(TImagePtr& image);
    bool GetRawData(TImagePtr& image);

    // ---- drag ----
    // The view dragged in the mime data (null when it is none or gone).
    static TRQUberImage* FromMimeData(const QMimeData* data);
    // The control the dragged view's drag comes from (null when none or gone).
    static QWidget* SourceControlFromMimeData(const QMimeData* data);
    // Starts dragging the view (right button with the point tool, after 5
    // pixels of movement). DragExecutor replaces QDrag::exec (tests).
    void DoStartDrag();
    std::function<void(QMimeData* data)> DragExecutor;

    // ---- events ----
    TRQErrorEvent OnError;
    std::function<void()> OnToolChanged;
    std::function<void()> OnZoomPercentageChange;
    std::function<void(bool overImage, int x, int y, int grayValue)> OnMouseMove;
    std::function<void()> OnImageChanged;
    std::function<void()> OnImageModified;
    std::function<void()> OnViewAreaChange;
    std::function<void()> OnOrientationChanged;
    std::function<void(int oldWidth, int oldHeight, int newWidth, int newHeight)> OnImageRotated;
    std::function<void(TMouseButton, TShiftState, bool& allowPassToControl)> OnImageMouseDown;
    std::function<void(TMouseButton, TShiftState, bool& allowPassToControl)> OnImageMouseUp;
    std::function<void(int progress)> OnFilterProgress;
    using TImageSettingsEvent =
        std::function<void(TImagePtr image, bool initializing, TBaseOperation& baseOp, TWindowingPriority& priority,
                           int& brightness, int& contrast, double& squeeze, double& gamma, bool& useQAWindowing)>;
    TImageSettingsEvent OnGetDefaultImageSettings;
    TImageSettingsEvent OnGetRestoredImageSettings;
    std::function<void(TImagePtr image, double& pixelWidth, double& pixelHeight)> OnGetDefaultCalibration;
    std::function<void(std::string& version)> OnGetSoftwareVersion;
    std::function<void(TRQUndoEventType type)> OnUndoEventGenerated;
    std::function<void(TImagePtr cropped)> OnImageCropped;
    std::function<void(int width, int height)> OnImageRecreated;
    std::function<void(TSeriesPtr series)> OnRestoreImages;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnRoiDrop;
    // A drag of the view starts; the handler may name another source control.
    std::function<void(TRQUberImageMimeData& data)> OnStartDrag;
    // The overlay graphics' own notifications, passed on: the graphic
    // selection changed, their dialog closed, a graphic was added, a
    // calibration was accepted (the view has taken its pixel sizes first),
    // an implant is asked for (XML empty and no mirroring unless the handler
    // fills them) or is to be edited (changed false unless the handler says).
    std::function<void()> OnGraphicSelectionChanged;
    std::function<void()> OnOverlayDialogClosed;
    std::function<void()> OnGraphicAdded;
    std::function<void()> OnCalibrate;
    std::function<void(tXmlTreeNodePtr& newImplantXml, bool& flipRequired)> OnGetNewImplant;
    std::function<void(CSafePtr<CGraphic> implant, bool& changed)> OnEditImplant;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReportError(TRQError& error);
    void ReportMessage(const std::string& message, const std::string& function, const std::string& details);
    // Chooses the original and the working image; on failure the view is reset.
    bool UpdateImagePtr();
    bool ChooseImageObjects();
    void ResetView();
    // With late, the thumbnail not prepared ahead is left to be made from
    // its source when first asked for.
    bool CreateOriginalThumbnail(bool late = false);
    void MakeLateThumbnail();
    void SetImageSeriesFrom(TSeriesPtr series, int index, const TPrepared* prepared);
    void ReloadImage();
    // Hands the working image (or the whole series) to the grey display.
    void FillGrayDisplay();
    void LoadCalibration();
    // Hands the text size for the image's size and the calibration to the graphics.
    void UpdateGraphicsScale();
    void ApplyDefaultImageSettings();
    bool ApplyRestoredImageSettings();
    void ApplyImageSettings(const TImageSettingsEvent& event);
    void UpdateTools();
    void UpdateMouseRouting();
    void HideFloatingRoi();
    void ShowFloatingRoi();
    void NotifyImageModified();
    void SyncGraphicsToView();
    void UpdateTargetMarker();
    void LayoutLayers();
    void ChildMouseMove(int x, int y);
    void RouteMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void RouteMouseMove(TShiftState shift, int x, int y);
    void RouteMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void WireGraphics();
    bool UndoImageOperation(TRQUndoOperationType& type);
    bool ShownPixelPosition(int x, int y, int& ix, int& iy);
    template <class Turn> bool TurnImage(Turn turn, bool rotation);
    TRQFilterUndoKind FilterKind() const;
    // Paints the image with the layers as they are set now into a picture of
    // the given size from a hidden display that copies the view's settings.
    bool RenderPicture(QImage& picture, int width, int height, bool fit, Currency zoom, int panX, int panY);
    static void SetKey(CXmlTreeNode& parent, const std::string& name, const std::string& value);

    TRQImageEx ImageControl;
    TRQColorImageEx ColorControl;
    TRQRoiMaster Rois;
    TRQKeptOverlayGraphics KeptGraphics;
    std::unique_ptr<IRQOverlayGraphics> OwnGraphics;
    IRQOverlayGraphics* Graphics = &KeptGraphics;
    TRQInfoOverlayLayer OverlayLayer;
    TRQImageFilter Filter;

    TSeriesPtr ImageSeries;
    int ImageIndex = 0;
    TImagePtr WorkingImage;
    TImagePtr OriginalImage;
    TRQActiveTool ActiveTool = rqatPoint;
    bool ViewOnly = false;
    TRQMeasurementUnit MeasurementUnit = muMillimeter;
    double PixelWidth = 0.07;
    double PixelHeight = 0.07;
    bool Calibrated = false;
    bool KeepOriginalImage = false;
    bool ForceToGrayscale = false;
    bool UseTempImages = false;
    bool CreateOriginalThumbnails = false;
    TImagePtr OriginalThumbnail;
    // The image the thumbnail is to be made from, where it was left for
    // later: one whose pixels the view does not change.
    TImagePtr LateThumbnailSource;
    const TPrepared* Prepared = nullptr;  // while SetImageSeries takes it
    bool UseDeviceSuggestions = true;
    bool UseWholeSeriesForLutCreation = false;
    bool CalcBrightnessFromContrast = false;
    bool FilteringEnabled = true;
    bool AllowImageXmlUpdate = true;
    // The stored roi_graphics could not be read in full: it is kept as stored
    // until the user changes the ROIs.
    bool RoiXmlKept = false;
    int FloatingRoiWidth = 100;
    int FloatingRoiHeight = 100;
    TColorMapPtr ColorMap;
    bool UseColorMap = false;
    TRangePoint3D TargetMarkerPosition = TRangePoint3D::Unset();
    bool ShowingGrayscale = true;
    // The shown reconstruction slice lies in the acceptable range.
    bool SliceInAcceptableRange = true;
    bool Rendering = false;
    // Set while the view reloads its state from the image XML: what the
    // reload sets is the stored state, not a change of the image.
    bool ReloadingFromXml = false;
    bool SettingImage = false;
    bool FiltersPending = false;
    bool DragPending = false;
    // A leave notification was asked for (only while OnMouseLeave is set).
    bool TrackingMouseLeave = false;
    TPoint DragStart;
    bool ImageInitialized = false;
};

// The image's graphics in one colour over a uniform grey background, at the
// image's size, rendered by an invisible view (24-bit picture).
bool GetGraphicsOverlayBitmap(QImage& bitmap, int background, TColor colour, TImagePtr image);
