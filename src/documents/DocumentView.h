#pragma once
// What a document window needs of its image view. The GUI implements it over
// the image view control; tests use a recording fake. The view reports back
// through the window's view handlers (TRQSingleImageDocument::View...).

#include "coretal/SafePtr.h"
#include "processing/ColorMap.h"
#include "documents/DocumentTypes.h"

#include <cstdint>
#include <string>

// Complete types: smart pointers to them are made and released in inline code.
#include "image/Image.h"
#include "image/ImageSeries.h"

class TRQCustomImageInterface;
class TRQImageStubInterface;

// Mouse tools of the image view, in the view's order (the values of the
// view's active-tool type).
namespace rqtool {
enum : int {
    Point = 0,
    Zoom,
    ZoomIn,
    ZoomOut,
    Pan,
    ColorPick,
    CB,
    Crop,
    Line,
    FreeLine,
    Arrow,
    Text,
    Angle,
    FreeAngle,
    Rectangle,
    Circle,
    MultiLineMeasure,
    MeasureImplant,
    Calibrate,
    BallMarker,
    LinearRoi,
    EqualizedRoi,
    EqualizedCyanRoi,
    MagnificationRoi,
    EqMagnificationRoi,
};
}  // namespace rqtool

// Display settings of a LUT preset.
struct TRQDisplaySettings {
    std::uint8_t BaseOperation = 0;  // 0 linear, 1 logarithmic, 2 equalisation
    std::uint8_t WindowingPriority = 0;
    int Brightness = 0;
    int Contrast = 0;
    int LogarithmOffset = 0;
    double Gamma = 1.0;
    double Squeeze = 0.0;
};

class IRQDocumentView {
public:
    virtual ~IRQDocumentView() = default;

    // Image and series.
    virtual void SetImageSeries(const CSafePtr<CImageSeries>& series, int index) = 0;
    // Takes over another view's settings, series and image (the other view is
    // of the same implementation).
    virtual void CopyFrom(IRQDocumentView& source) = 0;
    virtual CSafePtr<CImageSeries> GetImageSeries() = 0;
    virtual CSafePtr<CImage> GetCurrentImage() = 0;
    // The kept original image (only while KeepOriginalImage is on); may be empty.
    virtual CSafePtr<CImage> GetOriginalImage() = 0;
    virtual std::string GetSeriesGuidText() = 0;
    virtual void ClearImage() = 0;
    virtual bool UpdateImageXml() = 0;
    virtual void UpdateFromImageXml() = 0;

    // Switches set up by the window.
    virtual void SetViewOnly(bool on) = 0;
    virtual void SetForceToGrayscale(bool on) = 0;
    virtual void SetKeepOriginalImage(bool on) = 0;
    virtual void SetDisplayColorInformation(bool on) = 0;
    virtual void SetCalcBrightnessFromContrast(bool on) = 0;
    virtual void SetMeasurementUnit(int unit) = 0;
    virtual void SetOverlayText(int position, const std::string& text) = 0;
    virtual void SetShowOverlayInfo(bool on) = 0;

    // Published view properties.
    virtual int GetActiveTool() = 0;
    virtual void SetActiveTool(int tool) = 0;
    virtual bool GetFitToView() = 0;
    virtual void SetFitToView(bool on) = 0;
    virtual bool GetPseudoColorsVisible() = 0;
    virtual void SetPseudoColorsVisible(bool on) = 0;
    virtual bool GetDrawingsVisible() = 0;
    virtual void SetDrawingsVisible(bool on) = 0;
    virtual bool GetMeasurementsVisible() = 0;
    virtual void SetMeasurementsVisible(bool on) = 0;
    virtual bool GetImplantsVisible() = 0;
    virtual void SetImplantsVisible(bool on) = 0;
    virtual bool GetMarkersVisible() = 0;
    virtual void SetMarkersVisible(bool on) = 0;
    virtual bool GetRoisVisible() = 0;
    virtual void SetRoisVisible(bool on) = 0;
    virtual bool GetInverted() = 0;
    virtual void SetInverted(bool on) = 0;
    virtual bool GetBadPixelCorrection() = 0;
    virtual void SetBadPixelCorrection(bool on) = 0;
    virtual int GetBadPixelCorrectionWidth() = 0;
    virtual void SetBadPixelCorrectionWidth(int width) = 0;
    virtual std::uint32_t GetDrawingColor() = 0;
    virtual void SetDrawingColor(std::uint32_t colour) = 0;
    virtual int GetLineWidth() = 0;
    virtual void SetLineWidth(int width) = 0;
    virtual TColorMapPtr GetColorMap() = 0;
    virtual void SetColorMap(const TColorMapPtr& map) = 0;
    virtual bool GetUseColorMap() = 0;
    virtual void SetUseColorMap(bool on) = 0;
    // Per cent, four decimals.
    virtual double GetZoomPercentage() = 0;
    virtual void SetZoomPercentage(double percent) = 0;
    // Bit 0 mirrored left-right, bit 1 mirrored top-bottom, bit 2 turned a
    // quarter; 7 without image.
    virtual int GetOrientation() = 0;
    // Takes the free LUT settings of the source's grayscale image (LUT state
    // switches, factors, windowing, contrast, brightness) with this view's
    // inversion; nothing without grayscale images.
    virtual void CopyFreeLutPresetsFrom(IRQDocumentView& source) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual TRQFormPoint GetTopLeftPixelPosition() = 0;
    virtual void SetTopLeftPixelPosition(int x, int y) = 0;

    // Facts about the shown image and the newest undo entry.
    virtual bool IsGrayscaleImageShown() = 0;
    virtual TRQCustomImageInterface* GetCustomImageInterface() = 0;
    virtual TRQImageStubInterface* GetImageStubInterface() = 0;
    virtual bool IsFiltered() = 0;
    virtual std::string GetFiltersXml() = 0;
    virtual void SetFiltersXml(const std::string& xml) = 0;
    virtual int GetNearestPreset() = 0;
    virtual bool IsPresetActive(int preset) = 0;
    virtual std::int64_t GetLastUndoTimeStamp() = 0;
    virtual std::string GetUndoCaption() = 0;
    virtual int GetLastUndoOperationType() = 0;
    virtual int GetLastFilterOperationType() = 0;
    virtual CSafePtr<CImage> GetModifiedImage() = 0;
    virtual TRQFormRect GetVisibleImageRect() = 0;

    // Commands.
    virtual void UnselectAllGraphicsItems() = 0;
    virtual void FlipVertical() = 0;
    virtual void FlipHorizontal() = 0;
    virtual void RotateLeft() = 0;
    virtual void RotateRight() = 0;
    virtual bool ApplyFilter(int filterType) = 0;
    virtual bool Undo() = 0;
    virtual void DeleteSelectedItem() = 0;
    virtual void DeleteAllItems() = 0;
    virtual bool RemoveFilters() = 0;
    virtual bool ClearUndoBuffers() = 0;
    virtual bool SetQAWindowing() = 0;
    virtual void ShowImplantDialog() = 0;
    // Source of the newest undo entry: 0 image, 1 ROI, 2 filter, 3 graphics.
    virtual int GetLastUndoSource() = 0;
    // Takes the series when its GUID text equals the shown one.
    virtual void ReloadImageSeries(const CSafePtr<CImageSeries>& series) = 0;
    virtual bool GetCalcBrightnessFromContrast() = 0;
    // Applies the display settings of a preset to the grayscale control;
    // false without a grayscale image.
    virtual bool ApplyDisplaySettings(int preset, const TRQDisplaySettings& settings, bool calcBrightness,
                                      bool inverted) = 0;

    // Images out of the view: each a new image with a copy of the image XML.
    virtual bool GetRawData(CSafePtr<CImage>& image) = 0;
    virtual bool GetProcessedImage(CSafePtr<CImage>& image, int mode) = 0;
    virtual bool GetWindowImage(CSafePtr<CImage>& image, int mode) = 0;
    // A 320 by 200 rendering.
    virtual bool GetThumbnail(CSafePtr<CImage>& image) = 0;
    // Pictures of the view (24-bit images whose XML is not the image's):
    // the view as shown, or with fullResolution its visible part at 100 %
    // zoom; the whole image at its own pixel size; the whole image fitted
    // into width by height. The mode is GetProcessedImage's (0 as shown, 1
    // every overlay, 2 the image alone, 3 without the info text). A view
    // that cannot render answers false.
    virtual bool GetViewBitmap(CSafePtr<CImage>& picture, bool fullResolution)
    {
        (void)fullResolution;
        picture.Reset();
        return false;
    }
    virtual bool GetEntireImage(CSafePtr<CImage>& picture, int mode)
    {
        (void)mode;
        picture.Reset();
        return false;
    }
    virtual bool GetSizedImage(CSafePtr<CImage>& picture, int width, int mode, int height)
    {
        (void)width;
        (void)mode;
        (void)height;
        picture.Reset();
        return false;
    }

    // The selected overlay graphic: its type code (12 an implant) and XML
    // text; false when none is selected or the view has no graphics.
    // The mouse cursor over the image (a controls cursor number).
    virtual void SetImageCursor(int cursor) { (void)cursor; }

    virtual bool GetSelectedGraphicInfo(int& type, std::string& xml)
    {
        type = 0;
        xml.clear();
        return false;
    }
};
