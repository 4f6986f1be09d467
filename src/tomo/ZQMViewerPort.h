#pragma once
// What the tomography series documents ask of their slice matrix viewer.
// The windows answer it with the matrix viewer; tests with a recording fake.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "documents/DocumentTypes.h"
#include "documents/DocumentView.h"

class CImage;
class CImageSeries;
class TRQCustomImageInterface;

class IRQZQMViewerPort
{
public:
    virtual ~IRQZQMViewerPort() = default;
    // Shows the series (one cell per image).
    virtual bool ShowSeries(const CSafePtr<CImageSeries>& series) = 0;
    // true: one image at a time; false: the matrix.
    virtual void SetSingleImageMode(bool single) = 0;
    virtual TRQFormPoint GetMatrixSize() const = 0;
    virtual void SetMatrixSize(int columns, int rows) = 0;
    // -1 when nothing is selected.
    virtual int GetLastSelectedIndex() const = 0;
    virtual void SetLastSelectedIndex(int index) = 0;
    virtual bool GetImageBookmarked(int index) const = 0;
    virtual void SetImageBookmarked(int index, bool value) = 0;
    virtual bool GetDisplayOnlyBookmarked() const = 0;
    virtual void SetDisplayOnlyBookmarked(bool value) = 0;
    virtual bool GetFitToView() const = 0;
    virtual bool GetShowOverlayInfo() const = 0;
    virtual bool IsFiltered() const = 0;
    // Writes the view state of every image into its image XML.
    virtual bool UpdateImageXml() = 0;

    // ---- projection windows: reconstruction data and capture runs ----
    virtual bool GetImageIgnored(int index) const { (void)index; return false; }
    virtual void SetImageIgnored(int index, bool value) { (void)index; (void)value; }
    // The hour-glass over a slot still to be captured.
    virtual void SetHourGlass(int index, bool value) { (void)index; (void)value; }
    // Puts an image into slot index of the shown series.
    virtual void SetImageAt(int index, const CSafePtr<CImage>& image) { (void)index; (void)image; }
    virtual void SetCommonLut(bool on) { (void)on; }
    // Drops every cell's state (before the series is shown again).
    virtual void ClearAll() {}
    virtual void Refresh() {}
    // Selection flag per image (cells without an image included).
    virtual std::vector<bool> GetSelection() const { return {}; }
    virtual void SelectAll() {}

    // ---- commands on the shown images (neutral answers here) ----
    // Filters every image; may throw when the filter fails.
    virtual void ApplyFilter(int filterType) { (void)filterType; }
    // True when a step was undone.
    virtual bool Undo() { return false; }
    // Forgets every step that could be undone; true when the viewer did.
    virtual bool ClearUndoBuffer() { return false; }
    virtual void DeleteSelectedGraphic() {}
    // Deletes every graphic of every image without asking.
    virtual void DeleteAllGraphics() {}
    virtual bool RemoveFilters() { return false; }
    virtual bool ShowImplantDialog() { return false; }
    // Look-up-table preset 0 .. 4 on the images.
    virtual bool ApplyLutPreset(int preset) { (void)preset; return false; }
    virtual bool ApplyDisplaySettings(const TRQDisplaySettings& settings, bool brightnessFromContrast, bool inverted)
    {
        (void)settings;
        (void)brightnessFromContrast;
        (void)inverted;
        return false;
    }
    virtual bool QAWindowing() { return false; }
    // One look-up table for all images.
    virtual bool GetCommonLut() const { return true; }
    virtual void SetBadPixelCorrection(bool on) { (void)on; }

    // ---- the active tool and the images' interface ----
    // The view tool of the cells (numbered as the document's tools).
    virtual int GetActiveTool() const { return rqtool::Point; }
    virtual void SetActiveTool(int tool) { (void)tool; }
    // The viewer's image interface: every cell as one display to the image
    // control, the isodensity window and the mouse tools (null when none).
    virtual TRQCustomImageInterface* GetImageInterface() const { return nullptr; }
    virtual void SetFitToView(bool on) { (void)on; }

    // ---- display switches ----
    virtual bool GetDrawingsVisible() const { return true; }
    virtual void SetDrawingsVisible(bool on) { (void)on; }
    virtual bool GetMeasurementsVisible() const { return true; }
    virtual void SetMeasurementsVisible(bool on) { (void)on; }
    virtual bool GetImplantsVisible() const { return true; }
    virtual void SetImplantsVisible(bool on) { (void)on; }
    virtual bool GetMarkersVisible() const { return true; }
    virtual void SetMarkersVisible(bool on) { (void)on; }
    virtual bool GetRoisVisible() const { return true; }
    virtual void SetRoisVisible(bool on) { (void)on; }
    virtual bool GetPseudoColorsVisible() const { return true; }
    virtual void SetPseudoColorsVisible(bool on) { (void)on; }

    // ---- pictures (32-bit, empty when none can be made) ----
    // The whole viewer as shown.
    virtual CSafePtr<CImage> GetWindowPicture() { return {}; }
    // Image index at its full size with its overlays.
    virtual CSafePtr<CImage> GetEntirePicture(int index) { (void)index; return {}; }
    // Image index drawn into width x height.
    virtual CSafePtr<CImage> GetSizedPicture(int index, int width, int height)
    {
        (void)index;
        (void)width;
        (void)height;
        return {};
    }
    virtual CSafePtr<CImage> GetThumbnail() { return {}; }
    // The view's zoom in per cent.
    virtual double GetZoomPercent() const { return 100.0; }
    // First and last image index of the visible cells; last < first when none.
    virtual void GetVisibleRange(int& first, int& last) const
    {
        first = 0;
        last = -1;
    }
    // The selected graphic's kind and XML; false when none is selected.
    virtual bool GetSelectedGraphic(int& kind, std::string& xml)
    {
        kind = 0;
        xml.clear();
        return false;
    }
};
