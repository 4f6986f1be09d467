#pragma once
// The window part every tomography series window shares: the slice matrix
// viewer laid over the whole client area and answering the document's
// viewer port, the Delete key for the selected graphic, and the hand-over of
// the viewer's progress, selection and pixel events to the document.

#include "documents/qt/RQCustomImageForm.h"
#include "tomo/RQCustomZQMDocument.h"
#include "tomo/ZQMViewerPort.h"

class TZQMMatrixImageViewer;

// The document's viewer port over the matrix viewer.
class TRQMatrixViewerPort : public IRQZQMViewerPort
{
public:
    explicit TRQMatrixViewerPort(TZQMMatrixImageViewer& viewer) : Viewer(viewer) {}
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

private:
    TZQMMatrixImageViewer& Viewer;
};

class TRQCustomZQMForm : public TRQCustomImageForm
{
    Q_OBJECT
public:
    explicit TRQCustomZQMForm(QWidget* parent = nullptr);
    ~TRQCustomZQMForm() override;

    TZQMMatrixImageViewer* GetMatrixViewer() const { return Viewer; }
    QImage RenderPicture(bool entireImage) override;

protected:
    // Takes the viewer the derived window made, lays it over the client area
    // and binds its events to the document.
    void InstallViewer(TZQMMatrixImageViewer* viewer, TRQCustomZQMDocument& document);
    void resizeEvent(QResizeEvent* event) override;
    // Delete removes the selected graphic when the window allows it.
    void keyPressEvent(QKeyEvent* event) override;

    TZQMMatrixImageViewer* Viewer = nullptr;
    std::unique_ptr<TRQMatrixViewerPort> Port;
    TRQCustomZQMDocument* Document = nullptr;
};
