/*
 * Lets document code run without a real view: the public fields are both what a test presets and
 * what it inspects afterwards. Commands append their name to one ordered log, while the plain
 * property setters just overwrite a field and leave no entry there. The series and its current
 * image are taken over together, and the picture getters, the thumbnail apart, build their result
 * from the current image or report failure without one. A few flags force a refusal or an
 * exception, so the error paths of a caller can be reached with a valid image loaded.
 */
#pragma once

#include <algorithm>
// A recording stand-in for the image view of the document windows: it keeps
// the values set on it, answers them back, and counts the commands.

#include "documents/DocumentView.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A toggle such as SetInverted has to be checked through its field, because it is not logged; a
// command such as FlipVertical can be checked through Calls, which also gives its place among the
// others.
class FakeDocumentView : public IRQDocumentView {
public:
    // What happened, in order ("SetImageSeries", "FlipVertical" ...).
    std::vector<std::string> Calls;
    // Compares whole entries, so a call logged with its parameters must be asked for in full:
    // after GetSizedImage(p, 640, 2, 480), Count("GetSizedImage:640x480:2") is 1 and
    // Count("GetSizedImage") is 0.
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const auto& c : Calls)
            n += c == call;
        return n;
    }

    // Null until a series is set, copied or reloaded, and null again after ClearImage.
    CSafePtr<CImageSeries> Series;
    CSafePtr<CImage> Current;
    // Filled by SetImageSeries, and only if KeepOriginal is already on at that moment; switching
    // it on later changes nothing until the next series is set. CopyFrom and ReloadImageSeries
    // leave the old value in place.
    CSafePtr<CImage> Original;
    bool ViewOnly = true, ForceToGrayscale = false, KeepOriginal = false, ColorInfo = false;
    bool CalcBrightness = false;
    // Stays -1 until SetMeasurementUnit is called, which shows whether a unit was passed on at
    // all.
    int MeasurementUnit = -1;
    // Keyed by position: a second text for the same position replaces the first.
    std::map<int, std::string> OverlayTexts;
    bool ShowOverlay = true;
    int Tool = 0;
    bool Fit = false;
    bool Pseudo = false, Drawings = true, Measurements = true, Implants = true, Markers = true, Rois = true;
    bool Inverted = false, BadPixel = false;
    int BadPixelWidth = 0;
    std::uint32_t DrawingColor = 0xFF0000;
    int LineWidth = 1;
    TColorMapPtr Map;
    bool UseMap = false;
    double Zoom = 100.0;
    TRQFormPoint TopLeft{-1, -1};
    // Also the answer of ApplyDisplaySettings, so one field steers both.
    bool Grayscale = true;
    bool Filtered = false;
    std::string FiltersXml;
    int NearestPreset = 0;
    // At -1 no preset numbered from 0 up counts as active.
    int ActivePreset = -1;
    std::int64_t UndoStamp = 0;
    std::string UndoCaption = "Undo rotation";
    int UndoOperationType = 1, FilterOperationType = 0, UndoSource = 3;
    // What Undo answers; Undo itself restores nothing and leaves UndoStamp and the caption alone.
    bool UndoResult = true;
    bool ThrowOnFilter = false;
    bool QAResult = true;
    bool UpdateXmlResult = true;

    // Called while the view takes its series (a view reports its image
    // modified while it loads it).
    std::function<void()> WhileLoading;
    void SetImageSeries(const CSafePtr<CImageSeries>& series, int index) override
    {
        Calls.push_back("SetImageSeries");
        Series = series;
        // A null series is accepted and gives no current image; the index is then not looked at.
        Current = series.Get() ? series->GetImage(static_cast<unsigned>(index)) : CSafePtr<CImage>();
        Original = KeepOriginal && Current.Get() ? Current : CSafePtr<CImage>();
        // Runs last, so the callback already finds the new Series, Current and Original. The check
        // is needed because calling an empty std::function throws std::bad_function_call.
        if (WhileLoading)
            WhileLoading();
    }
    void CopyFrom(IRQDocumentView& source) override
    {
        Calls.push_back("CopyFrom");
        // The cast is unchecked, so the source must itself be a FakeDocumentView. Only the series
        // and the current image are taken over; tool, zoom, flags and Orientation keep their
        // values.
        auto& other = static_cast<FakeDocumentView&>(source);
        Series = other.Series;
        Current = other.Current;
    }
    CSafePtr<CImageSeries> GetImageSeries() override { return Series; }
    CSafePtr<CImage> GetCurrentImage() override { return Current; }
    CSafePtr<CImage> GetOriginalImage() override { return Original; }
    std::string GetSeriesGuidText() override { return Series.Get() ? Series->GetGuid().GetString() : ""; }
    // Drops the three image pointers only: display settings, Orientation and the earlier entries
    // in Calls survive.
    void ClearImage() override
    {
        Calls.push_back("ClearImage");
        Series.Reset();
        Current.Reset();
        Original.Reset();
    }
    bool UpdateImageXml() override
    {
        Calls.push_back("UpdateImageXml");
        return UpdateXmlResult;
    }
    void UpdateFromImageXml() override { Calls.push_back("UpdateFromImageXml"); }
    void SetViewOnly(bool on) override { ViewOnly = on; }
    void SetForceToGrayscale(bool on) override { ForceToGrayscale = on; }
    void SetKeepOriginalImage(bool on) override { KeepOriginal = on; }
    void SetDisplayColorInformation(bool on) override { ColorInfo = on; }
    void SetCalcBrightnessFromContrast(bool on) override { CalcBrightness = on; }
    void SetMeasurementUnit(int unit) override { MeasurementUnit = unit; }
    void SetOverlayText(int position, const std::string& text) override { OverlayTexts[position] = text; }
    void SetShowOverlayInfo(bool on) override { ShowOverlay = on; }
    int GetActiveTool() override { return Tool; }
    // Logged even when the tool is already the active one, so redundant calls can be counted.
    void SetActiveTool(int tool) override
    {
        Calls.push_back("SetActiveTool");
        Tool = tool;
    }
    bool GetFitToView() override { return Fit; }
    void SetFitToView(bool on) override { Fit = on; }
    bool GetPseudoColorsVisible() override { return Pseudo; }
    void SetPseudoColorsVisible(bool on) override { Pseudo = on; }
    bool GetDrawingsVisible() override { return Drawings; }
    void SetDrawingsVisible(bool on) override { Drawings = on; }
    bool GetMeasurementsVisible() override { return Measurements; }
    void SetMeasurementsVisible(bool on) override { Measurements = on; }
    bool GetImplantsVisible() override { return Implants; }
    void SetImplantsVisible(bool on) override { Implants = on; }
    bool GetMarkersVisible() override { return Markers; }
    void SetMarkersVisible(bool on) override { Markers = on; }
    bool GetRoisVisible() override { return Rois; }
    void SetRoisVisible(bool on) override { Rois = on; }
    bool GetInverted() override { return Inverted; }
    void SetInverted(bool on) override { Inverted = on; }
    bool GetBadPixelCorrection() override { return BadPixel; }
    void SetBadPixelCorrection(bool on) override { BadPixel = on; }
    int GetBadPixelCorrectionWidth() override { return BadPixelWidth; }
    void SetBadPixelCorrectionWidth(int width) override { BadPixelWidth = width; }
    std::uint32_t GetDrawingColor() override { return DrawingColor; }
    void SetDrawingColor(std::uint32_t colour) override { DrawingColor = colour; }
    int GetLineWidth() override { return LineWidth; }
    void SetLineWidth(int width) override { LineWidth = width; }
    TColorMapPtr GetColorMap() override { return Map; }
    void SetColorMap(const TColorMapPtr& map) override { Map = map; }
    bool GetUseColorMap() override { return UseMap; }
    void SetUseColorMap(bool on) override
    {
        UseMap = on;
        // Switching the colour map on without one creates a default map, so GetColorMap is not
        // null afterwards. An existing map is kept, and switching off does not remove it.
        if (on && !Map.Get())
            Map = TColorMapPtr(new CColorMap());
    }
    double GetZoomPercentage() override { return Zoom; }
    void SetZoomPercentage(double percent) override { Zoom = percent; }
    // Three independent bits: FlipHorizontal toggles 1, FlipVertical 2 and RotateLeft 4. Both
    // flips from 0 give 3, and a second FlipVertical brings that back to 1.
    int Orientation = 0;
    // Without an image the answer is 7 whatever the field holds. With an image 7 is reached too,
    // after one call of each toggling command (2 ^ 1 ^ 4).
    int GetOrientation() override { return Current.Get() ? Orientation : 7; }
    int LutCopies = 0;
    // Counted here instead of in Calls, so Count does not find it.
    void CopyFreeLutPresetsFrom(IRQDocumentView&) override { ++LutCopies; }
    bool Visible = false;
    void SetVisible(bool visible) override { Visible = visible; }
    TRQFormPoint GetTopLeftPixelPosition() override { return TopLeft; }
    void SetTopLeftPixelPosition(int x, int y) override { TopLeft = {x, y}; }
    bool IsGrayscaleImageShown() override { return Grayscale; }
    TRQCustomImageInterface* GetCustomImageInterface() override { return nullptr; }
    TRQImageStubInterface* GetImageStubInterface() override { return nullptr; }
    bool IsFiltered() override { return Filtered; }
    std::string GetFiltersXml() override { return FiltersXml; }
    void SetFiltersXml(const std::string& xml) override { FiltersXml = xml; }
    int GetNearestPreset() override { return NearestPreset; }
    bool IsPresetActive(int preset) override { return preset == ActivePreset; }
    std::int64_t GetLastUndoTimeStamp() override { return UndoStamp; }
    std::string GetUndoCaption() override { return UndoCaption; }
    int GetLastUndoOperationType() override { return UndoOperationType; }
    int GetLastFilterOperationType() override { return FilterOperationType; }
    CSafePtr<CImage> GetModifiedImage() override { return Current.Get() ? Current->Clone() : CSafePtr<CImage>(); }
    TRQFormRect GetVisibleImageRect() override { return {0, 0, 10, 10}; }
    void UnselectAllGraphicsItems() override { Calls.push_back("UnselectAllGraphicsItems"); }
    void FlipVertical() override
    {
        Calls.push_back("FlipVertical");
        Orientation ^= 2;
    }
    void FlipHorizontal() override
    {
        Calls.push_back("FlipHorizontal");
        Orientation ^= 1;
    }
    void RotateLeft() override
    {
        Calls.push_back("RotateLeft");
        // Toggles a bit instead of modelling a quarter turn: two calls in a row lead back to the
        // starting value.
        Orientation ^= 4;
    }
    // Leaves Orientation as it is; the log entry is the only trace.
    void RotateRight() override { Calls.push_back("RotateRight"); }
    bool ApplyFilter(int) override
    {
        // Logged before the throw, so a filter that fails still counts as attempted. The filter
        // type is not recorded.
        Calls.push_back("ApplyFilter");
        if (ThrowOnFilter)
            throw std::runtime_error("filter broke");
        return true;
    }
    bool Undo() override
    {
        Calls.push_back("Undo");
        return UndoResult;
    }
    void DeleteSelectedItem() override { Calls.push_back("DeleteSelectedItem"); }
    void DeleteAllItems() override { Calls.push_back("DeleteAllItems"); }
    bool RemoveFilters() override
    {
        Calls.push_back("RemoveFilters");
        return true;
    }
    bool ClearUndoBuffers() override
    {
        Calls.push_back("ClearUndoBuffers");
        return true;
    }
    bool SetQAWindowing() override { return QAResult; }
    void ShowImplantDialog() override { Calls.push_back("ShowImplantDialog"); }
    int GetLastUndoSource() override { return UndoSource; }
    // Unlike SetImageSeries this needs a non-null series, starts at image 0 and does not run
    // WhileLoading.
    void ReloadImageSeries(const CSafePtr<CImageSeries>& series) override
    {
        Calls.push_back("ReloadImageSeries");
        Series = series;
        Current = series->GetImage(0);
    }
    bool GetCalcBrightnessFromContrast() override { return CalcBrightness; }
    bool ApplyDisplaySettings(int, const TRQDisplaySettings&, bool, bool) override
    {
        Calls.push_back("ApplyDisplaySettings");
        return Grayscale;
    }
    bool GetRawData(CSafePtr<CImage>& image) override
    {
        image = Current.Get() ? Current->Clone() : CSafePtr<CImage>();
        // Gives the result an info node of its own, built from the current image's node, so that
        // replacing attributes on the one does not go through the other's pointer.
        if (image.Get() && Current->info.Get())
            image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*Current->info));
        // Without a current image the caller's pointer has been set to null and the answer is
        // false.
        return image.Get() != nullptr;
    }
    bool GetProcessedImage(CSafePtr<CImage>& image, int) override { return GetRawData(image); }
    bool WindowImageFails = false;
    bool GetWindowImage(CSafePtr<CImage>& image, int) override
    {
        Calls.push_back("GetWindowImage");
        // A forced failure stops before GetRawData and leaves the caller's image untouched; a
        // missing current image, in contrast, sets it to null.
        return !WindowImageFails && GetRawData(image);
    }
    // Pictures: the view at full resolution is the image's own size (as
    // shown: half of it); the fitted picture is exactly the size asked for.
    bool ViewBitmapFails = false;
    bool SizedImageFails = false;
    bool GetViewBitmap(CSafePtr<CImage>& picture, bool fullResolution) override
    {
        Calls.push_back(fullResolution ? "GetViewBitmap:full" : "GetViewBitmap:shown");
        // Emptied before the checks, so a failed call never leaves an older picture with the
        // caller.
        picture.Reset();
        if (ViewBitmapFails || !Current.Get())
            return false;
        // Integer halving with a floor of 1: a width of 5 is shown as 2, and a width of 1 stays 1
        // where the division alone would give 0.
        const unsigned w = fullResolution ? Current->width : std::max(1u, Current->width / 2);
        const unsigned h = fullResolution ? Current->height : std::max(1u, Current->height / 2);
        picture = CSafePtr<CImage>(new CImage(w, h, 8, 3, CImage::TypeColour));
        return true;
    }
    bool GetEntireImage(CSafePtr<CImage>& picture, int mode) override
    {
        Calls.push_back("GetEntireImage:" + std::to_string(mode));
        // Leaves two log entries, for mode 1 "GetEntireImage:1" and then "GetViewBitmap:full".
        // ViewBitmapFails therefore makes this call fail as well.
        return GetViewBitmap(picture, true);
    }
    bool GetSizedImage(CSafePtr<CImage>& picture, int width, int mode, int height) override
    {
        // The parameters come as width, mode, height, but the entry is written as width x height :
        // mode, so 300, 1, 200 is logged as "GetSizedImage:300x200:1".
        Calls.push_back("GetSizedImage:" + std::to_string(width) + "x" + std::to_string(height) + ":" +
                        std::to_string(mode));
        picture.Reset();
        if (SizedImageFails || !Current.Get())
            return false;
        // The requested size is used as it is, without keeping the proportions of the current
        // image.
        picture = CSafePtr<CImage>(
            new CImage(static_cast<unsigned>(width), static_cast<unsigned>(height), 8, 3, CImage::TypeColour));
        return true;
    }
    int Cursor = 0;
    void SetImageCursor(int cursor) override { Cursor = cursor; }
    // The selected graphic (type 0: none).
    int SelectedType = 0;
    std::string SelectedXml;
    bool GetSelectedGraphicInfo(int& type, std::string& xml) override
    {
        // Both outputs are written even when nothing is selected; the return value tells whether
        // they mean anything.
        type = SelectedType;
        xml = SelectedXml;
        return SelectedType != 0;
    }
    bool GetThumbnail(CSafePtr<CImage>& image) override
    {
        Calls.push_back("GetThumbnail");
        // The size is fixed and no loaded image is needed, so this succeeds on an empty view too.
        image = CSafePtr<CImage>(new CImage(320, 200, 8, 1, CImage::TypeGrey));
        return true;
    }
};
