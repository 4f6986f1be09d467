#pragma once
// What the tomography series documents ask of their slice matrix viewer.
// The windows answer it with the matrix viewer; tests with a recording fake.

#include <vector>

#include "coretal/SafePtr.h"
#include "documents/DocumentTypes.h"

class CImage;
class CImageSeries;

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
};
