// The slice matrix viewer driven through the view interface every image view
// offers: getters and setters forward to the viewer, questions about "the"
// image go to the active cell view, settings like the calibration reach every
// image of the series (also those no cell shows), and the events of the cell
// views are bridged to the handlers a form registered.
#pragma once

#include <functional>

#include "view/CustomUberInterface.h"

class TRQUberImage;
class TZQMMatrixImageViewer;

class TZQMMatrixUberIFImpl : public TRQCustomUberInterface
{
public:
    explicit TZQMMatrixUberIFImpl(TZQMMatrixImageViewer* viewer) : FViewer(viewer) {}

    // Points the bridged events of a cell view at this interface.
    void HookUberImageEvents(TRQUberImage* view);

    // ---- settings, objects and setters ----
    bool GetLastSelectedImageVisible() override;
    bool GetUseColorMap() override;
    bool HasFilters() override;
    std::string GetFilters() override;
    bool GetDrawingsVisible() override;
    bool GetMeasurementsVisible() override;
    bool GetRoisVisible() override;
    bool GetIsoDensityVisible() override;
    double GetPixelWidth() override;
    double GetPixelHeight() override;
    bool GetCalibrated() override;
    int GetLineWidth() override;
    bool GetViewOnly() override;
    bool GetFitToView() override;
    bool GetShowOverlayInfo() override;
    // The three view flags: grey-scale forced (always), original image kept
    // and temporary images used (never).
    bool GetViewFlag1() override { return true; }
    bool GetViewFlag2() override { return false; }
    bool GetViewFlag3() override { return false; }
    bool GetUseDeviceSuggestions() override;
    bool GetBadPixelCorrection() override;
    int GetBadPixelCorrectionWidth() override;
    bool GetCalcBrightnessFromContrast() override;
    bool GetImplantsVisible() override;
    bool GetMarkersVisible() override;
    int GetLastSelectedImageIndex() override;
    TSeriesPtr GetSeries() override;
    TImagePtr GetImage(int index) override;
    TImagePtr GetLastSelectedImage() override;
    TRQCustomImageInterface* GetCustomImageInterface() override;
    TRQImageStubInterface* GetImageStubInterface() override;
    TColorMapPtr GetColorMap() override;
    TRQImagePresetType GetNearestPreset() override;
    TColor GetDrawingColor() override;
    TRQActiveTool GetActiveTool() override;
    TRQMeasurementUnit GetMeasurementUnit() override;
    Currency GetZoomPercentage() override;
    TPoint GetTopLeftPixelPosition() override;
    std::string GetUndoCaption() override;
    void SetSeries(TSeriesPtr series) override;
    void SetImageAtIndex(int index, TImagePtr image) override;
    void SetColorMap(TColorMapPtr map) override;
    void SetUseColorMap(bool on) override;
    void SetDrawingsVisible(bool visible) override;
    void SetMeasurementsVisible(bool visible) override;
    void SetRoisVisible(bool visible) override;
    void SetIsoDensityVisible(bool visible) override;
    void SetPixelWidth(double width) override;
    void SetPixelHeight(double height) override;
    void SetCalibrated(bool calibrated) override;
    void SetDrawingColor(TColor color) override;
    void SetLineWidth(int width) override;
    void SetActiveTool(TRQActiveTool tool) override;
    void SetViewOnly(bool viewOnly) override;
    void SetFitToView(bool fit) override;
    void SetShowOverlayInfo(bool show) override;
    void SetMeasurementUnit(TRQMeasurementUnit unit) override;
    void SetViewFlag1(bool) override {}
    void SetViewFlag2(bool) override {}
    void SetViewFlag3(bool) override {}
    void SetUseDeviceSuggestions(bool use) override;
    void SetBadPixelCorrection(bool on) override;
    void SetBadPixelCorrectionWidth(int width) override;
    void SetCalcBrightnessFromContrast(bool on) override;
    void SetZoomPercentage(Currency percent) override;
    // The largest zoom is the views' own.
    void SetViewValue(std::int64_t) override {}
    void SetImplantsVisible(bool visible) override;
    void SetMarkersVisible(bool visible) override;
    void SetLastSelectedImageIndex(int index) override;

    // ---- events ----
    TNotify GetOnImageModified() override { return FOnImageModified; }
    TNotify GetOnViewEvent1() override { return {}; } // mouse leave: not raised
    TMouseMoveEvent GetOnMouseMove() override { return FOnMouseMove; }
    TNotify GetOnZoomPercentageChange() override { return FOnZoomPercentageChange; }
    TNotify GetOnImageSelectionChange() override { return FOnImageSelectionChange; }
    TNotify GetOnCalibrate() override { return FOnCalibrate; }
    TNotify GetOnViewEvent2() override { return {}; } // image rotated: not raised
    TNotify GetOnViewEvent3() override { return {}; } // orientation changed: not raised
    TNotify GetOnViewEvent4() override { return {}; } // image recreated: not raised
    TNotify GetOnViewEvent5() override { return {}; } // image mouse down: not raised
    TProgressEvent GetOnFilterProgress() override { return FOnFilterProgress; }
    TImageSettingsEvent GetOnGetDefaultImageSettings() override { return FOnGetDefaultImageSettings; }
    TNotify GetOnViewEvent6() override { return {}; } // restored image settings: not raised
    TNotify GetOnGraphicSelectionChanged() override { return FOnGraphicSelectionChanged; }
    TNotify GetOnOverlayDialogClosed() override { return FOnOverlayDialogClosed; }
    TNotify GetOnViewEvent7() override { return FOnRestoreImages; }
    TCalibrationEvent GetOnGetDefaultCalibration() override { return FOnGetDefaultCalibration; }
    TVersionEvent GetOnGetSoftwareVersion() override { return FOnGetSoftwareVersion; }
    TNewImplantEvent GetOnGetNewImplant() override { return FOnGetNewImplant; }
    TEditImplantEvent GetOnEditImplant() override { return FOnEditImplant; }
    TCroppedEvent GetOnImageCropped() override { return FOnImageCropped; }
    TNotify GetOnGraphicAdded() override { return FOnGraphicAdded; }
    TNotify GetOnRoiDrop() override { return FOnRoiDrop; }
    void SetOnImageModified(TNotify handler) override;
    void SetOnViewEvent1(TNotify) override {}
    void SetOnMouseMove(TMouseMoveEvent handler) override;
    void SetOnZoomPercentageChange(TNotify handler) override;
    void SetOnImageSelectionChange(TNotify handler) override;
    void SetOnCalibrate(TNotify handler) override;
    void SetOnViewEvent2(TNotify) override {}
    void SetOnViewEvent3(TNotify) override {}
    void SetOnViewEvent4(TNotify) override {}
    void SetOnViewEvent5(TNotify) override {}
    void SetOnFilterProgress(TProgressEvent handler) override;
    void SetOnGetDefaultImageSettings(TImageSettingsEvent handler) override;
    void SetOnViewEvent6(TNotify) override {}
    void SetOnGraphicSelectionChanged(TNotify handler) override;
    void SetOnOverlayDialogClosed(TNotify handler) override;
    // Restore-images: kept and answered, never raised.
    void SetOnViewEvent7(TNotify handler) override { FOnRestoreImages = std::move(handler); }
    void SetOnGetDefaultCalibration(TCalibrationEvent handler) override;
    void SetOnGetSoftwareVersion(TVersionEvent handler) override;
    void SetOnGetNewImplant(TNewImplantEvent handler) override;
    void SetOnEditImplant(TEditImplantEvent handler) override;
    void SetOnImageCropped(TCroppedEvent handler) override;
    void SetOnGraphicAdded(TNotify handler) override;
    void SetOnRoiDrop(TNotify handler) override;

    // ---- operations ----
    bool UpdateImageXml(int index) override;
    bool UpdateAllImageXml() override;
    bool UpdateView() override;
    bool InvertImages() override;
    void DeleteSelectedItem() override;
    void DeleteAllItems(bool allImages) override;
    bool ApplyFilter(TFilterType filter, bool allImages) override;
    bool RemoveFilters() override;
    bool ViewOperation1() override { return false; }
    bool ClearUndoBuffer() override;
    bool Undo() override;
    void ViewOperation2() override {}
    bool SetLUTPresets(TRQImagePresetType preset) override;
    bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness, int contrast,
                           int logarithmOffset, double gamma, double squeeze, bool inverted,
                           bool keepContrastBrightness) override;
    bool SetDefaultLUTPresets() override;
    bool ViewOperation3() override { return false; }
    bool SeriesPtrChanged(TSeriesPtr series) override;
    bool GetThumbnail(TImagePtr& thumbnail) override;
    bool ShowImplantDialog() override;
    bool SetImageCursor(TCursor cursor) override;
    bool GetSelectedGraphicInfo(int& drawingTool, tXmlTreeNodePtr& graphicXml) override;
    bool GetWindowImage(TRQPixelBuffer& bitmap, bool fullResolution) override;
    bool GetEntireImage(TRQPixelBuffer& bitmap, int index, TRQImageGetStyle style) override;
    bool GetSizedImage(TRQPixelBuffer& bitmap, int index, TPoint size, TRQImageGetStyle style) override;
    bool GetRawData(TImagePtr& image, int index) override;
    bool GetFilteredImage(TImagePtr& image, int index) override;

private:
    // The view that answers questions about "the" image: the active cell's
    // view (when it shows a grey image), else the first view showing one.
    TRQUberImage* ActiveView() const;
    // Writes an attribute of the calibration element into every image of the
    // series that no cell view shows, one progress step each.
    void WriteCalibrationOffScreen(const std::string& name, const std::string& value);
    // Sets a calibration value on every cell view showing a grey image and
    // writes it into the images no cell shows.
    void SetCalibrationEverywhere(const std::function<void(TRQUberImage*)>& set, const std::string& name,
                                  const std::string& value);
    void CallWithAutoModes(const TNotify& handler, TObject* sender);
    void SpreadBridges();

    TZQMMatrixImageViewer* FViewer;
    TNotify FOnImageModified;
    TMouseMoveEvent FOnMouseMove;
    TNotify FOnImageSelectionChange;
    TProgressEvent FOnFilterProgress;
    TImageSettingsEvent FOnGetDefaultImageSettings;
    TNotify FOnGraphicSelectionChanged;
    TNotify FOnOverlayDialogClosed;
    TCalibrationEvent FOnGetDefaultCalibration;
    TVersionEvent FOnGetSoftwareVersion;
    TNewImplantEvent FOnGetNewImplant;
    TEditImplantEvent FOnEditImplant;
    TCroppedEvent FOnImageCropped;
    TNotify FOnGraphicAdded;
    TNotify FOnCalibrate;
    TNotify FOnZoomPercentageChange;
    TNotify FOnRoiDrop;
    TNotify FOnRestoreImages;
};
