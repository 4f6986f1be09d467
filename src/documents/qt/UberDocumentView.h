/*
 * Declares the adapter through which document code drives the full image view by way of
 * IRQDocumentView. One object pairs a view widget with the mouse tools that work on it; nearly all
 * state sits in the view, and the adapter itself stores just the bad pixel settings. After
 * construction, Bind connects the document's callbacks, and until then the view's events do not
 * reach the document.
 */
#pragma once
// The document interface over the full image view control. Only the view
// factory includes this header (the view's geometry types stay in its TU).

#if defined(QL_HAVE_VIEW_QT)

#include "documents/qt/DocumentViewFactory.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// Forward declarations suffice for a pointer and a unique_ptr member, and keep the view's headers
// out of this one. In return, the constructor and destructor must be defined where the types are
// complete.
class TRQUberImage;
class TRQViewMouseTools;

class TRQUberDocumentView : public IRQDocumentView {
public:
    // The parent becomes the Qt parent of the view widget and so governs how long it lives. The
    // adapter holds a plain pointer to that widget, so its methods may be called only while the
    // widget exists.
    explicit TRQUberDocumentView(QWidget* parent);
    ~TRQUberDocumentView() override;

    // The widget is lent for placing in a layout or window; the caller does not become its owner.
    QWidget* Widget() const;
    void Bind(const TRQDocumentViewEvents& events);

    void SetImageSeries(const CSafePtr<CImageSeries>& series, int index) override;
    void CopyFrom(IRQDocumentView& source) override;
    CSafePtr<CImageSeries> GetImageSeries() override;
    CSafePtr<CImage> GetCurrentImage() override;
    CSafePtr<CImage> GetOriginalImage() override;
    std::string GetSeriesGuidText() override;
    void ClearImage() override;
    bool UpdateImageXml() override;
    void UpdateFromImageXml() override;
    void SetViewOnly(bool on) override;
    void SetForceToGrayscale(bool on) override;
    void SetKeepOriginalImage(bool on) override;
    // Accepted for the interface's sake and without effect on this view.
    void SetDisplayColorInformation(bool) override {}
    void SetCalcBrightnessFromContrast(bool on) override;
    void SetMeasurementUnit(int unit) override;
    void SetOverlayText(int position, const std::string& text) override;
    void SetShowOverlayInfo(bool on) override;
    // Tools cross the interface as integers that are cast to and from TRQActiveTool without a
    // range check, so callers must pass values of that enum.
    int GetActiveTool() override;
    void SetActiveTool(int tool) override;
    bool GetFitToView() override;
    void SetFitToView(bool on) override;
    bool GetPseudoColorsVisible() override;
    void SetPseudoColorsVisible(bool on) override;
    bool GetDrawingsVisible() override;
    void SetDrawingsVisible(bool on) override;
    bool GetMeasurementsVisible() override;
    void SetMeasurementsVisible(bool on) override;
    bool GetImplantsVisible() override;
    void SetImplantsVisible(bool on) override;
    bool GetMarkersVisible() override;
    void SetMarkersVisible(bool on) override;
    bool GetRoisVisible() override;
    void SetRoisVisible(bool on) override;
    bool GetInverted() override;
    void SetInverted(bool on) override;
    // These four accessors only store and return values. Nothing is forwarded to the view, and the
    // values move to another adapter through CopyFrom.
    bool GetBadPixelCorrection() override { return badPixel; }
    void SetBadPixelCorrection(bool on) override { badPixel = on; }
    int GetBadPixelCorrectionWidth() override { return badPixelWidth; }
    void SetBadPixelCorrectionWidth(int width) override { badPixelWidth = width; }
    std::uint32_t GetDrawingColor() override;
    void SetDrawingColor(std::uint32_t colour) override;
    int GetLineWidth() override;
    void SetLineWidth(int width) override;
    TColorMapPtr GetColorMap() override;
    void SetColorMap(const TColorMapPtr& map) override;
    bool GetUseColorMap() override;
    void SetUseColorMap(bool on) override;
    // Zoom is given in percent, so 100 means one screen pixel for each image pixel.
    double GetZoomPercentage() override;
    void SetZoomPercentage(double percent) override;
    int GetOrientation() override;
    void CopyFreeLutPresetsFrom(IRQDocumentView& source) override;
    void SetVisible(bool visible) override;
    TRQFormPoint GetTopLeftPixelPosition() override;
    void SetTopLeftPixelPosition(int x, int y) override;
    bool IsGrayscaleImageShown() override;
    TRQCustomImageInterface* GetCustomImageInterface() override;
    TRQImageStubInterface* GetImageStubInterface() override;
    bool IsFiltered() override;
    std::string GetFiltersXml() override;
    void SetFiltersXml(const std::string& xml) override;
    int GetNearestPreset() override;
    bool IsPresetActive(int preset) override;
    std::int64_t GetLastUndoTimeStamp() override;
    std::string GetUndoCaption() override;
    int GetLastUndoOperationType() override;
    int GetLastFilterOperationType() override;
    CSafePtr<CImage> GetModifiedImage() override;
    TRQFormRect GetVisibleImageRect() override;
    void UnselectAllGraphicsItems() override;
    void FlipVertical() override;
    void FlipHorizontal() override;
    void RotateLeft() override;
    void RotateRight() override;
    bool ApplyFilter(int filterType) override;
    bool Undo() override;
    void DeleteSelectedItem() override;
    void DeleteAllItems() override;
    bool RemoveFilters() override;
    bool ClearUndoBuffers() override;
    bool SetQAWindowing() override;
    void ShowImplantDialog() override;
    int GetLastUndoSource() override;
    void ReloadImageSeries(const CSafePtr<CImageSeries>& series) override;
    bool GetCalcBrightnessFromContrast() override;
    // The preset argument is part of the interface but plays no role in this implementation.
    bool ApplyDisplaySettings(int preset, const TRQDisplaySettings& settings, bool calcBrightness,
                              bool inverted) override;
    bool GetRawData(CSafePtr<CImage>& image) override;
    bool GetProcessedImage(CSafePtr<CImage>& image, int mode) override;
    bool GetWindowImage(CSafePtr<CImage>& image, int mode) override;
    bool GetThumbnail(CSafePtr<CImage>& image) override;
    bool GetViewBitmap(CSafePtr<CImage>& picture, bool fullResolution) override;
    bool GetEntireImage(CSafePtr<CImage>& picture, int mode) override;
    // Mind the order: width, mode, height. All are ints, so the compiler does not catch an
    // exchange.
    bool GetSizedImage(CSafePtr<CImage>& picture, int width, int mode, int height) override;
    bool GetSelectedGraphicInfo(int& type, std::string& xml) override;
    void SetImageCursor(int cursor) override;

private:
    // Must stay declared before mouseTools: members are initialised in order of declaration, and
    // the mouse tools are built from this pointer.
    TRQUberImage* view = nullptr;
    // The mouse tools (zoom, pan, colour pick, contrast/brightness) on the
    // view's display, following the view's active tool.
    std::unique_ptr<TRQViewMouseTools> mouseTools;
    // Correction is off with a width of 0 until a caller sets it or CopyFrom brings the values of
    // another view.
    bool badPixel = false;
    int badPixelWidth = 0;
};

#endif
