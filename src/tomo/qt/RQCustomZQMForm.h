#pragma once
// The window part every tomography series window shares: the slice matrix
// viewer laid over the whole client area and answering the document's
// viewer port, the Delete key for the selected graphic, and the hand-over of
// the viewer's progress, selection and pixel events to the document.

#include <memory>

#include "documents/qt/RQCustomImageForm.h"
#include "tomo/RQCustomZQMDocument.h"
#include "tomo/ZQMViewerPort.h"

class TZQMMatrixImageViewer;
class TRQViewMouseTools;

// The document's viewer port over the matrix viewer. It runs the window's
// mouse tools (zoom, pan, colour pick, contrast and brightness) on the
// viewer's image interface, following the viewer's tool.
class TRQMatrixViewerPort : public IRQZQMViewerPort
{
public:
    explicit TRQMatrixViewerPort(TZQMMatrixImageViewer& viewer);
    ~TRQMatrixViewerPort() override;
    bool ShowSeries(const CSafePtr<CImageSeries>& series) override;
    void SetSingleImageMode(bool single) override;
    TRQFormPoint GetMatrixSize() const override;
    void SetMatrixSize(int columns, int rows) override;
    int GetLastSelectedIndex() const override;
    void SetLastSelectedIndex(int index) override;
    bool GetImageBookmarked(int index) const override;
    void SetImageBookmarked(int index, bool value) override;
    bool GetDisplayOnlyBookmarked() const override;
    void SetDisplayOnlyBookmarked(bool value) override;
    bool GetFitToView() const override;
    bool GetShowOverlayInfo() const override;
    bool IsFiltered() const override;
    bool UpdateImageXml() override;
    bool GetImageIgnored(int index) const override;
    void SetImageIgnored(int index, bool value) override;
    void SetHourGlass(int index, bool value) override;
    void SetImageAt(int index, const CSafePtr<CImage>& image) override;
    void SetCommonLut(bool on) override;
    void ClearAll() override;
    void Refresh() override;
    std::vector<bool> GetSelection() const override;
    void SelectAll() override;

    void ApplyFilter(int filterType) override;
    bool Undo() override;
    bool ClearUndoBuffer() override;
    void DeleteSelectedGraphic() override;
    void DeleteAllGraphics() override;
    bool RemoveFilters() override;
    bool ShowImplantDialog() override;
    bool ApplyLutPreset(int preset) override;
    bool ApplyDisplaySettings(const TRQDisplaySettings& settings, bool brightnessFromContrast, bool inverted) override;
    bool GetCommonLut() const override;
    void SetBadPixelCorrection(bool on) override;
    int GetActiveTool() const override;
    void SetActiveTool(int tool) override;
    TRQCustomImageInterface* GetImageInterface() const override;
    void SetFitToView(bool on) override;
    bool GetDrawingsVisible() const override;
    void SetDrawingsVisible(bool on) override;
    bool GetMeasurementsVisible() const override;
    void SetMeasurementsVisible(bool on) override;
    bool GetImplantsVisible() const override;
    void SetImplantsVisible(bool on) override;
    bool GetMarkersVisible() const override;
    void SetMarkersVisible(bool on) override;
    bool GetRoisVisible() const override;
    void SetRoisVisible(bool on) override;
    bool GetPseudoColorsVisible() const override;
    void SetPseudoColorsVisible(bool on) override;
    CSafePtr<CImage> GetWindowPicture() override;
    CSafePtr<CImage> GetEntirePicture(int index) override;
    CSafePtr<CImage> GetSizedPicture(int index, int width, int height) override;
    CSafePtr<CImage> GetThumbnail() override;
    double GetZoomPercent() const override;
    void GetVisibleRange(int& first, int& last) const override;
    bool GetSelectedGraphic(int& kind, std::string& xml) override;

    TRQViewMouseTools* GetMouseTools() const { return MouseTools.get(); }

private:
    TZQMMatrixImageViewer& Viewer;
    std::unique_ptr<TRQViewMouseTools> MouseTools;
};

class TRQCustomZQMForm : public TRQCustomImageForm
{
    Q_OBJECT
public:
    explicit TRQCustomZQMForm(QWidget* parent = nullptr);
    ~TRQCustomZQMForm() override;

    TZQMMatrixImageViewer* GetMatrixViewer() const { return Viewer; }
    // The clipboard's picture: the viewer as shown, or the last selected
    // image at its full size with its overlays (none without a selection).
    QImage RenderPicture(bool entireImage) override;

protected:
    // Takes the viewer the derived window made, lays it over the client area
    // and binds its events to the document.
    void InstallViewer(TZQMMatrixImageViewer* viewer, TRQCustomZQMDocument& document);
    // Unbinds the viewer from the document. The derived windows are their
    // own documents, a base destroyed before this one: they call it in their
    // destructors.
    void ReleaseViewer();
    void resizeEvent(QResizeEvent* event) override;
    // Delete removes the selected graphic when the window allows it.
    void keyPressEvent(QKeyEvent* event) override;

    TZQMMatrixImageViewer* Viewer = nullptr;
    std::unique_ptr<TRQMatrixViewerPort> Port;
    TRQCustomZQMDocument* Document = nullptr;
};
