/*
 * Puts a QWidget behind the IRQDocumentView interface, so that documents can drive it without
 * knowing the widget class. Calls come in through the overrides, and mouse and orientation events
 * go back out through the std::function members. The class holds three stages of one image: the
 * original, the working image and the rendered picture. Many overrides just store a value for
 * their getter or return a fixed answer, since filters and undo are not carried out here.
 */
#pragma once
// A plain image view for the document windows: shows the image of a series
// (grey data windowed from its minimum to its maximum, colour as is), fitted
// to the window or at its zoom, with the top-left information text. It keeps
// the view switches the documents set and carries out flips, rotations and
// inversion on its working copy of the image. The full image view control
// takes its place where it is built in.

#include "documents/DocumentView.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>

// QWidget has to stay the first base, because Qt's meta-object compiler expects the
// QObject-derived class there.
class TRQSimpleDocumentView : public QWidget, public IRQDocumentView {
    Q_OBJECT
public:
    explicit TRQSimpleDocumentView(QWidget* parent = nullptr);

    // The document's handlers of the view's events.
    std::function<void(bool inside, int value, int x, int y)> OnImageMouseMove;
    // The handlers may be left empty; each is tested before it is called.
    std::function<void()> OnImageMouseLeave;
    std::function<void()> OnImageMouseDown;
    // Runs after each flip or rotation of an existing image, once the picture is up to date.
    std::function<void()> OnOrientationChanged;
    // Runs for rotations only, just before OnOrientationChanged.
    std::function<void()> OnImageRotated;

    // The rendered picture (8-bit grey or colour) of the working image.
    const QImage& Picture() const { return picture; }

    // The index counts from 0. The switches for keeping the original and forcing grey are read
    // during this call, so set them first.
    void SetImageSeries(const CSafePtr<CImageSeries>& series, int index) override;
    void CopyFrom(IRQDocumentView& source) override;
    CSafePtr<CImageSeries> GetImageSeries() override { return series; }
    // Hands out the working image itself, not a copy; changes made through it do not reach the
    // picture until the next Render. GetModifiedImage gives an independent copy.
    CSafePtr<CImage> GetCurrentImage() override { return current; }
    CSafePtr<CImage> GetOriginalImage() override { return original; }
    std::string GetSeriesGuidText() override;
    void ClearImage() override;
    // Writes nothing and only tells whether there is an image.
    bool UpdateImageXml() override { return current.Get() != nullptr; }
    void UpdateFromImageXml() override {}

    void SetViewOnly(bool on) override { viewOnly = on; }
    // Stored without rendering; the picture follows at the next Render, for example when a series
    // is set.
    void SetForceToGrayscale(bool on) override { forceToGrayscale = on; }
    // Read when a series is set, so a change does not affect the image already loaded.
    void SetKeepOriginalImage(bool on) override { keepOriginal = on; }
    void SetDisplayColorInformation(bool) override {}
    void SetCalcBrightnessFromContrast(bool on) override { calcBrightness = on; }
    void SetMeasurementUnit(int unit) override { measurementUnit = unit; }
    void SetOverlayText(int position, const std::string& text) override;
    void SetShowOverlayInfo(bool on) override;

    int GetActiveTool() override { return tool; }
    void SetActiveTool(int value) override { tool = value; }
    bool GetFitToView() override { return fit; }
    void SetFitToView(bool on) override;
    // This switch and those for drawings, measurements, implants, markers and regions are
    // remembered for their getters; changing them does not repaint.
    bool GetPseudoColorsVisible() override { return pseudo; }
    void SetPseudoColorsVisible(bool on) override { pseudo = on; }
    bool GetDrawingsVisible() override { return drawings; }
    void SetDrawingsVisible(bool on) override { drawings = on; }
    bool GetMeasurementsVisible() override { return measurements; }
    void SetMeasurementsVisible(bool on) override { measurements = on; }
    bool GetImplantsVisible() override { return implants; }
    void SetImplantsVisible(bool on) override { implants = on; }
    bool GetMarkersVisible() override { return markers; }
    void SetMarkersVisible(bool on) override { markers = on; }
    bool GetRoisVisible() override { return rois; }
    void SetRoisVisible(bool on) override { rois = on; }
    bool GetInverted() override { return inverted; }
    void SetInverted(bool on) override;
    bool GetBadPixelCorrection() override { return badPixel; }
    void SetBadPixelCorrection(bool on) override { badPixel = on; }
    int GetBadPixelCorrectionWidth() override { return badPixelWidth; }
    void SetBadPixelCorrectionWidth(int width) override { badPixelWidth = width; }
    std::uint32_t GetDrawingColor() override { return drawingColor; }
    void SetDrawingColor(std::uint32_t colour) override { drawingColor = colour; }
    int GetLineWidth() override { return lineWidth; }
    void SetLineWidth(int width) override { lineWidth = width; }
    TColorMapPtr GetColorMap() override { return colorMap; }
    void SetColorMap(const TColorMapPtr& map) override { colorMap = map; }
    bool GetUseColorMap() override { return useColorMap; }
    void SetUseColorMap(bool on) override;
    double GetZoomPercentage() override;
    void SetZoomPercentage(double percent) override;
    // Without an image the answer is 7, whatever the field holds.
    int GetOrientation() override { return current.Get() ? orientation : 7; }
    void CopyFreeLutPresetsFrom(IRQDocumentView&) override {}
    // Connects the interface's call to the widget's own setVisible.
    void SetVisible(bool visible) override { setVisible(visible); }
    TRQFormPoint GetTopLeftPixelPosition() override;
    void SetTopLeftPixelPosition(int x, int y) override;

    bool IsGrayscaleImageShown() override;
    // Always null, as is the stub interface below, so callers must check the pointer before using
    // it.
    TRQCustomImageInterface* GetCustomImageInterface() override { return nullptr; }
    TRQImageStubInterface* GetImageStubInterface() override { return nullptr; }
    bool IsFiltered() override { return false; }
    std::string GetFiltersXml() override { return filtersXml; }
    // The text is kept and returned unchanged; no filter is run, and IsFiltered stays false.
    void SetFiltersXml(const std::string& xml) override { filtersXml = xml; }
    int GetNearestPreset() override { return 0; }
    // Preset 0 is the one that counts as active, and only while an image is present. This matches
    // GetNearestPreset.
    bool IsPresetActive(int preset) override { return preset == 0 && current.Get(); }
    // No undo history is kept, so this and the related queries give constant answers and Undo
    // returns false.
    std::int64_t GetLastUndoTimeStamp() override { return 0; }
    std::string GetUndoCaption() override { return {}; }
    int GetLastUndoOperationType() override { return -1; }
    int GetLastFilterOperationType() override { return -1; }
    CSafePtr<CImage> GetModifiedImage() override;
    TRQFormRect GetVisibleImageRect() override;

    void UnselectAllGraphicsItems() override {}
    void FlipVertical() override;
    void FlipHorizontal() override;
    void RotateLeft() override;
    void RotateRight() override;
    bool ApplyFilter(int) override { return false; }
    bool Undo() override { return false; }
    void DeleteSelectedItem() override {}
    void DeleteAllItems() override {}
    bool RemoveFilters() override { return false; }
    // True because there is nothing to clear, unlike the neighbouring operations, which report
    // that nothing was done.
    bool ClearUndoBuffers() override { return true; }
    bool SetQAWindowing() override { return false; }
    void ShowImplantDialog() override {}
    int GetLastUndoSource() override { return -1; }
    void ReloadImageSeries(const CSafePtr<CImageSeries>& series) override;
    bool GetCalcBrightnessFromContrast() override { return calcBrightness; }
    bool ApplyDisplaySettings(int, const TRQDisplaySettings&, bool, bool) override { return false; }
    bool GetRawData(CSafePtr<CImage>& image) override;
    bool GetProcessedImage(CSafePtr<CImage>& image, int mode) override;
    bool GetWindowImage(CSafePtr<CImage>& image, int mode) override;
    bool GetThumbnail(CSafePtr<CImage>& image) override;
    // The picture shown is the whole image: as shown and at its own size
    // alike.
    bool GetViewBitmap(CSafePtr<CImage>& image, bool fullResolution) override;
    bool GetEntireImage(CSafePtr<CImage>& image, int mode) override;
    // The mode stands between width and height, so the two sizes are easy to pass in the wrong
    // places.
    bool GetSizedImage(CSafePtr<CImage>& image, int width, int mode, int height) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Must run after a change to the working image, the inversion or the forced grey. Every path
    // through it ends by asking for a repaint.
    void Render();
    // Computed afresh on each call from the widget's current size, so resizing needs no handling
    // of its own.
    QRect ImageRect() const;
    bool PixelAt(const QPoint& point, int& x, int& y, int& value) const;

    CSafePtr<CImageSeries> series;
    // The working image, which flips and rotations change in place.
    CSafePtr<CImage> current;
    // Null when originals are not kept; GetRawData then falls back to the working image.
    CSafePtr<CImage> original;
    // Null whenever there is nothing to show. Otherwise it has the working image's width and
    // height, which PixelAt relies on.
    QImage picture;
    std::map<int, std::string> overlayTexts;
    bool showOverlay = false;
    // Forced grey starts on, so colour images appear grey until it is switched off and the picture
    // is rendered again.
    bool viewOnly = false, forceToGrayscale = true, keepOriginal = true, calcBrightness = false;
    int measurementUnit = 0;
    int tool = 0;
    bool fit = true;
    bool pseudo = false, drawings = true, measurements = true, implants = true, markers = true, rois = true;
    bool inverted = false, badPixel = false;
    int badPixelWidth = 0;
    std::uint32_t drawingColor = 0xFF0000;
    int lineWidth = 1;
    // Null until a map is set or colour mapping is first switched on.
    TColorMapPtr colorMap;
    bool useColorMap = false;
    std::string filtersXml;
    // The image pixel at the widget's top-left corner, used only while not fitted. The setter
    // keeps both parts at 0 or above.
    QPoint topLeft{0, 0};
    // Bits toggled since the series was set: 1 for a horizontal flip, 2 for a vertical flip, 4 for
    // a quarter turn.
    int orientation = 0;
};
