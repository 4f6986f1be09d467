// The interface through which image forms and tools drive a view that shows a
// whole image series (the slice matrix viewer provides it) in the same terms
// as a single image view: display settings, the shown series and images, the
// current image, overlay-graphics switches, calibration, LUT presets,
// filters, undo, rendering, and the events the view fires. Pictures are
// handed out as 32-bit pixel buffers (the plain form of a bitmap).
#pragma once

#include <functional>
#include <string>

#include "controls/MovableControls.h"
#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"
#include "processing/ColorMap.h"
#include "processing/Currency.h"
#include "settings/RQError.h"
#include "view/RQImageStubInterface.h"
#include "graphics/Graphic.h"  // the events pass CSafePtr<CGraphic> by value
#include "view/UberImageTypes.h"

class CImage;
class CImageSeries;

class TRQCustomUberInterface
{
public:
    using TImagePtr = CSafePtr<CImage>;
    using TSeriesPtr = CSafePtr<CImageSeries>;
    using TNotify = std::function<void(TObject* Sender)>;
    using TMouseMoveEvent =
        std::function<void(TObject* Sender, bool OverImage, int X, int Y, int GrayValue)>;
    using TProgressEvent = std::function<void(TObject* Sender, int Progress)>;
    using TImageSettingsEvent = std::function<void(TObject* Sender, TImagePtr ForThisImage, bool InitializingImage,
                                                   TBaseOperation& BaseOp, TWindowingPriority& WindowingPriority,
                                                   int& Brightness, int& Contrast, double& Squeeze, double& Gamma,
                                                   bool& UseQAWindowing)>;
    using TCalibrationEvent =
        std::function<void(TObject* Sender, TImagePtr ForThisImage, double& PixelWidth, double& PixelHeight)>;
    using TVersionEvent = std::function<void(TObject* Sender, std::string& Version)>;
    using TNewImplantEvent = std::function<void(TObject* Sender, tXmlTreeNodePtr& NewImplantXml, bool& FlipRequired)>;
    using TEditImplantEvent = std::function<void(TObject* Sender, CSafePtr<CGraphic> Implant, bool& Changed)>;
    using TCroppedEvent = std::function<void(TObject* Sender, TImagePtr CroppedImage)>;

    TRQCustomUberInterface() = default;
    virtual ~TRQCustomUberInterface() = default;
    TRQCustomUberInterface(const TRQCustomUberInterface&) = delete;
    TRQCustomUberInterface& operator=(const TRQCustomUberInterface&) = delete;

    // ---- settings, objects and setters ----
    virtual bool GetLastSelectedImageVisible() = 0;
    virtual bool GetUseColorMap() = 0;
    // The current image's filters/filter_operation_set/filter_count is above 0.
    virtual bool HasFilters() = 0;
    virtual std::string GetFilters() = 0;
    virtual bool GetDrawingsVisible() = 0;
    virtual bool GetMeasurementsVisible() = 0;
    virtual bool GetRoisVisible() = 0;
    virtual bool GetIsoDensityVisible() = 0;
    virtual double GetPixelWidth() = 0;
    virtual double GetPixelHeight() = 0;
    virtual bool GetCalibrated() = 0;
    virtual int GetLineWidth() = 0;
    virtual bool GetViewOnly() = 0;
    virtual bool GetFitToView() = 0;
    virtual bool GetShowOverlayInfo() = 0;
    virtual bool GetViewFlag1() = 0;
    virtual bool GetViewFlag2() = 0;
    virtual bool GetViewFlag3() = 0;
    virtual bool GetUseDeviceSuggestions() = 0;
    virtual bool GetBadPixelCorrection() = 0;
    virtual int GetBadPixelCorrectionWidth() = 0;
    virtual bool GetCalcBrightnessFromContrast() = 0;
    virtual bool GetImplantsVisible() = 0;
    virtual bool GetMarkersVisible() = 0;
    virtual int GetLastSelectedImageIndex() = 0;
    virtual TSeriesPtr GetSeries() = 0;
    virtual TImagePtr GetImage(int index) = 0;
    virtual TImagePtr GetLastSelectedImage() = 0;
    virtual TRQCustomImageInterface* GetCustomImageInterface() = 0;
    virtual TRQImageStubInterface* GetImageStubInterface() = 0;
    virtual TColorMapPtr GetColorMap() = 0;
    virtual TRQImagePresetType GetNearestPreset() = 0;
    virtual TColor GetDrawingColor() = 0;
    virtual TRQActiveTool GetActiveTool() = 0;
    virtual TRQMeasurementUnit GetMeasurementUnit() = 0;
    virtual Currency GetZoomPercentage() = 0;
    virtual TPoint GetTopLeftPixelPosition() = 0;
    virtual std::string GetUndoCaption() = 0;
    virtual void SetSeries(TSeriesPtr series) = 0;
    virtual void SetImageAtIndex(int index, TImagePtr image) = 0;
    virtual void SetColorMap(TColorMapPtr map) = 0;
    virtual void SetUseColorMap(bool on) = 0;
    virtual void SetDrawingsVisible(bool visible) = 0;
    virtual void SetMeasurementsVisible(bool visible) = 0;
    virtual void SetRoisVisible(bool visible) = 0;
    virtual void SetIsoDensityVisible(bool visible) = 0;
    virtual void SetPixelWidth(double width) = 0;
    virtual void SetPixelHeight(double height) = 0;
    virtual void SetCalibrated(bool calibrated) = 0;
    virtual void SetDrawingColor(TColor color) = 0;
    virtual void SetLineWidth(int width) = 0;
    virtual void SetActiveTool(TRQActiveTool tool) = 0;
    virtual void SetViewOnly(bool viewOnly) = 0;
    virtual void SetFitToView(bool fit) = 0;
    virtual void SetShowOverlayInfo(bool show) = 0;
    virtual void SetMeasurementUnit(TRQMeasurementUnit unit) = 0;
    virtual void SetViewFlag1(bool value) = 0;
    virtual void SetViewFlag2(bool value) = 0;
    virtual void SetViewFlag3(bool value) = 0;
    virtual void SetUseDeviceSuggestions(bool use) = 0;
    virtual void SetBadPixelCorrection(bool on) = 0;
    virtual void SetBadPixelCorrectionWidth(int width) = 0;
    virtual void SetCalcBrightnessFromContrast(bool on) = 0;
    virtual void SetZoomPercentage(Currency percent) = 0;
    virtual void SetViewValue(std::int64_t value) = 0;
    virtual void SetImplantsVisible(bool visible) = 0;
    virtual void SetMarkersVisible(bool visible) = 0;
    virtual void SetLastSelectedImageIndex(int index) = 0;

    // ---- events: getters, then setters, in the same order ----
    virtual TNotify GetOnImageModified() = 0;
    virtual TNotify GetOnViewEvent1() = 0;
    virtual TMouseMoveEvent GetOnMouseMove() = 0;
    virtual TNotify GetOnZoomPercentageChange() = 0;
    virtual TNotify GetOnImageSelectionChange() = 0;
    virtual TNotify GetOnCalibrate() = 0;
    virtual TNotify GetOnViewEvent2() = 0;
    virtual TNotify GetOnViewEvent3() = 0;
    virtual TNotify GetOnViewEvent4() = 0;
    virtual TNotify GetOnViewEvent5() = 0;
    virtual TProgressEvent GetOnFilterProgress() = 0;
    virtual TImageSettingsEvent GetOnGetDefaultImageSettings() = 0;
    virtual TNotify GetOnViewEvent6() = 0;
    virtual TNotify GetOnGraphicSelectionChanged() = 0;
    virtual TNotify GetOnOverlayDialogClosed() = 0;
    virtual TNotify GetOnViewEvent7() = 0;
    virtual TCalibrationEvent GetOnGetDefaultCalibration() = 0;
    virtual TVersionEvent GetOnGetSoftwareVersion() = 0;
    virtual TNewImplantEvent GetOnGetNewImplant() = 0;
    virtual TEditImplantEvent GetOnEditImplant() = 0;
    virtual TCroppedEvent GetOnImageCropped() = 0;
    virtual TNotify GetOnGraphicAdded() = 0;
    virtual TNotify GetOnRoiDrop() = 0;
    virtual void SetOnImageModified(TNotify handler) = 0;
    virtual void SetOnViewEvent1(TNotify handler) = 0;
    virtual void SetOnMouseMove(TMouseMoveEvent handler) = 0;
    virtual void SetOnZoomPercentageChange(TNotify handler) = 0;
    virtual void SetOnImageSelectionChange(TNotify handler) = 0;
    virtual void SetOnCalibrate(TNotify handler) = 0;
    virtual void SetOnViewEvent2(TNotify handler) = 0;
    virtual void SetOnViewEvent3(TNotify handler) = 0;
    virtual void SetOnViewEvent4(TNotify handler) = 0;
    virtual void SetOnViewEvent5(TNotify handler) = 0;
    virtual void SetOnFilterProgress(TProgressEvent handler) = 0;
    virtual void SetOnGetDefaultImageSettings(TImageSettingsEvent handler) = 0;
    virtual void SetOnViewEvent6(TNotify handler) = 0;
    virtual void SetOnGraphicSelectionChanged(TNotify handler) = 0;
    virtual void SetOnOverlayDialogClosed(TNotify handler) = 0;
    virtual void SetOnViewEvent7(TNotify handler) = 0;
    virtual void SetOnGetDefaultCalibration(TCalibrationEvent handler) = 0;
    virtual void SetOnGetSoftwareVersion(TVersionEvent handler) = 0;
    virtual void SetOnGetNewImplant(TNewImplantEvent handler) = 0;
    virtual void SetOnEditImplant(TEditImplantEvent handler) = 0;
    virtual void SetOnImageCropped(TCroppedEvent handler) = 0;
    virtual void SetOnGraphicAdded(TNotify handler) = 0;
    virtual void SetOnRoiDrop(TNotify handler) = 0;

    // ---- operations ----
    virtual bool UpdateImageXml(int index) = 0;
    virtual bool UpdateAllImageXml() = 0;
    virtual bool UpdateView() = 0;
    virtual bool InvertImages() = 0;
    virtual void DeleteSelectedItem() = 0;
    virtual void DeleteAllItems(bool allImages) = 0;
    virtual bool ApplyFilter(TFilterType filter, bool allImages) = 0;
    virtual bool RemoveFilters() = 0;
    virtual bool ViewOperation1() = 0;
    virtual bool ClearUndoBuffer() = 0;
    virtual bool Undo() = 0;
    virtual void ViewOperation2() = 0;
    virtual bool SetLUTPresets(TRQImagePresetType preset) = 0;
    virtual bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                   int contrast, int logarithmOffset, double gamma, double squeeze, bool inverted,
                                   bool keepContrastBrightness) = 0;
    virtual bool SetDefaultLUTPresets() = 0;
    virtual bool ViewOperation3() = 0;
    // True (and the new object taken) when the series has the shown one's
    // GUID text, compared without letter case.
    virtual bool SeriesPtrChanged(TSeriesPtr series) = 0;
    virtual bool GetThumbnail(TImagePtr& thumbnail) = 0;
    virtual bool ShowImplantDialog() = 0;
    virtual bool SetImageCursor(TCursor cursor) = 0;
    virtual bool GetSelectedGraphicInfo(int& drawingTool, tXmlTreeNodePtr& graphicXml) = 0;
    virtual bool GetWindowImage(TRQPixelBuffer& bitmap, bool fullResolution) = 0;
    virtual bool GetEntireImage(TRQPixelBuffer& bitmap, int index, TRQImageGetStyle style) = 0;
    virtual bool GetSizedImage(TRQPixelBuffer& bitmap, int index, TPoint size, TRQImageGetStyle style) = 0;
    virtual bool GetRawData(TImagePtr& image, int index) = 0;
    virtual bool GetFilteredImage(TImagePtr& image, int index) = 0;
};

// The object being dragged out of an image view (null when made).
class TRQUberInterfaceDragObject
{
public:
    TRQUberInterfaceDragObject() = default;
    virtual ~TRQUberInterfaceDragObject() = default;
    TObject* Dragged = nullptr;
};
