#include "tomo/qt/RQCustomZQMForm.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"

bool TRQMatrixViewerPort::ShowSeries(const CSafePtr<CImageSeries>& series) { return Viewer.SetSeries(series); }

void TRQMatrixViewerPort::SetSingleImageMode(bool single) { Viewer.SetMode(single ? zqmivmStack : zqmivmMatrix); }

TRQFormPoint TRQMatrixViewerPort::GetMatrixSize() const
{
    const QPoint size = Viewer.GetMatrixSize();
    return {size.x(), size.y()};
}

void TRQMatrixViewerPort::SetMatrixSize(int columns, int rows) { Viewer.SetMatrixSize(columns, rows); }

int TRQMatrixViewerPort::GetLastSelectedIndex() const { return Viewer.GetLastSelectedImageIndex(); }

void TRQMatrixViewerPort::SetLastSelectedIndex(int index)
{
    Viewer.SetLastSelectedImageIndex(index, zqmsivScroll, -1, false);
}

bool TRQMatrixViewerPort::GetImageBookmarked(int index) const { return Viewer.GetImageBookmarked(index); }

void TRQMatrixViewerPort::SetImageBookmarked(int index, bool value) { Viewer.SetImageBookmarked(index, value); }

bool TRQMatrixViewerPort::GetDisplayOnlyBookmarked() const { return Viewer.GetDisplayOnlyBookmarkedImages(); }

void TRQMatrixViewerPort::SetDisplayOnlyBookmarked(bool value) { Viewer.SetDisplayOnlyBookmarkedImages(value); }

bool TRQMatrixViewerPort::GetFitToView() const { return Viewer.GetFitToView(); }

bool TRQMatrixViewerPort::GetShowOverlayInfo() const { return Viewer.GetShowOverlayInfo(); }

bool TRQMatrixViewerPort::IsFiltered() const
{
    const CSafePtr<CImageSeries> filtered = Viewer.GetSeriesForFiltering();
    return filtered.Get() && filtered.Get() != Viewer.GetOriginalSeries().Get();
}

bool TRQMatrixViewerPort::UpdateImageXml() { return Viewer.UpdateImageXml(); }

bool TRQMatrixViewerPort::GetImageIgnored(int index) const { return Viewer.GetImageIgnored(index); }

void TRQMatrixViewerPort::SetImageIgnored(int index, bool value) { Viewer.SetImageIgnored(index, value); }

void TRQMatrixViewerPort::SetHourGlass(int index, bool value) { Viewer.SetDisplayOverlayHourGlass(index, value); }

void TRQMatrixViewerPort::SetImageAt(int index, const CSafePtr<CImage>& image) { Viewer.SetImageAtIndex(index, image); }

void TRQMatrixViewerPort::SetCommonLut(bool on) { Viewer.SetCommonLutForAllImages(on); }

void TRQMatrixViewerPort::ClearAll() { Viewer.ClearEverything(); }

void TRQMatrixViewerPort::Refresh() { Viewer.UpdateView(); }

std::vector<bool> TRQMatrixViewerPort::GetSelection() const
{
    std::vector<bool> selected;
    const CSafePtr<CImageSeries> series = Viewer.GetOriginalSeries();
    const int count = series.Get() ? static_cast<int>(series->GetImageCount()) : 0;
    for (int i = 0; i < count; ++i) {
        selected.push_back(Viewer.GetSelected(i));
    }
    return selected;
}

TRQCustomZQMForm::TRQCustomZQMForm(QWidget* parent) : TRQCustomImageForm(parent) {}

TRQCustomZQMForm::~TRQCustomZQMForm()
{
    if (Document) {
        Document->SetViewerPort(nullptr);
    }
}

void TRQCustomZQMForm::InstallViewer(TZQMMatrixImageViewer* viewer, TRQCustomZQMDocument& document)
{
    Viewer = viewer;
    Document = &document;
    Port = std::make_unique<TRQMatrixViewerPort>(*viewer);
    document.SetViewerPort(Port.get());
    viewer->setGeometry(rect());
    viewer->SetCommonLutForAllImages(true);
    viewer->SetMode(zqmivmMatrix);
    viewer->SetMatrixSize(2, 2);
    TRQCustomZQMDocument* doc = &document;
    viewer->OnLastSelectedImageChange = [doc] {
        doc->StateChanged(8);
        doc->UpdateEnabledActions();
    };
    viewer->OnProgressStart = [doc](int minimum, int maximum) { doc->ViewerProgressStart(minimum, maximum); };
    viewer->OnProgress = [doc](int position) { doc->ViewerProgressPosition(position); };
    viewer->OnProgressEnd = [doc] { doc->ViewerProgressEnd(); };
    viewer->OnImageMouseMove = [doc](bool overImage, int x, int y, int grayValue) {
        doc->SetCursorInfo(overImage, x, y, grayValue);
    };
    viewer->OnErrorMessage = [doc](TRQError& error) { doc->DoError(error); };
}

void TRQCustomZQMForm::resizeEvent(QResizeEvent* event)
{
    TRQCustomImageForm::resizeEvent(event);
    if (Viewer) {
        Viewer->setGeometry(rect());
    }
}

void TRQCustomZQMForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // The key is the form's own: with the action disabled it is dropped.
        if (Document && Document->IsActionEnabled("ActionOLGDeleteSelected")) {
            Document->DeleteSelectedGraphic();
        }
        event->accept();
        return;
    }
    TRQCustomImageForm::keyPressEvent(event);
}

QImage TRQCustomZQMForm::RenderPicture(bool)
{
    return Viewer ? Viewer->grab().toImage() : QImage();
}
