/*
 * Connects a tomography document to a matrix viewer inside a Qt window. TRQMatrixViewerPort
 * answers the document's requests by forwarding them to the viewer, converting enums, points and
 * pictures on the way, while the form handles resizing, the Delete key, the popup menu and picture
 * rendering. InstallViewer wires both directions: the document receives the port, and the viewer's
 * callbacks call the document. These links are raw pointers, so ReleaseViewer has to cut them
 * before either side goes away.
 */
#include "tomo/qt/RQCustomZQMForm.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include "controls/qt/BitmapHelpers.h"
#include "documents/qt/ViewMouseTools.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "view/CustomUberInterface.h"

// The port does not own the viewer, which has to outlive it; the mouse tools are built on the same
// viewer.
TRQMatrixViewerPort::TRQMatrixViewerPort(TZQMMatrixImageViewer& viewer)
    : Viewer(viewer), MouseTools(std::make_unique<TRQViewMouseTools>(&viewer, viewer.GetImageStubInterface()))
{
}

// Defined here, where ViewMouseTools.h is included, because the unique_ptr needs the complete type
// to delete the mouse tools.
TRQMatrixViewerPort::~TRQMatrixViewerPort() = default;

int TRQMatrixViewerPort::GetActiveTool() const { return static_cast<int>(Viewer.ActiveTool()); }

// The viewer and the mouse tools each keep their own tool, so both have to be told; otherwise
// GetActiveTool, which asks only the viewer, could differ from what the mouse does.
void TRQMatrixViewerPort::SetActiveTool(int tool)
{
    Viewer.SetActiveTool(static_cast<TRQActiveTool>(tool));
    MouseTools->SetViewTool(tool);
}

TRQCustomImageInterface* TRQMatrixViewerPort::GetImageInterface() const { return Viewer.GetCustomImageInterface(); }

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

void TRQMatrixViewerPort::SetFitToView(bool on) { Viewer.SetFitToView(on); }

bool TRQMatrixViewerPort::GetShowOverlayInfo() const { return Viewer.GetShowOverlayInfo(); }

// Compares the series objects, not their pixels: the answer is true when the series for filtering
// is a different object from the original. Without a series for filtering it is false.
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

// Walks the original series, so entry i belongs to image i whatever range is visible. Without a
// series the result is empty.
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

namespace {

// A null picture and a failed conversion both give an empty pointer, so the picture methods below
// have a single failure value.
CSafePtr<CImage> PictureToImage(const QImage& picture)
{
    CSafePtr<CImage> image;
    if (picture.isNull() || !BitmapToImage(picture, image)) {
        return {};
    }
    return image;
}

}  // namespace

// The selection is changed directly in the viewer's state object, so the view is updated
// explicitly afterwards.
void TRQMatrixViewerPort::SelectAll()
{
    Viewer.State().SelectAllImages();
    Viewer.UpdateView();
}

void TRQMatrixViewerPort::ApplyFilter(int filterType)
{
    Viewer.ApplyFilter(static_cast<TFilterType>(filterType), true);
}

bool TRQMatrixViewerPort::Undo() { return Viewer.Undo(); }

bool TRQMatrixViewerPort::ClearUndoBuffer() { return Viewer.ClearUndoBuffer(); }

void TRQMatrixViewerPort::DeleteSelectedGraphic() { Viewer.DeleteSelectedItem(false); }

void TRQMatrixViewerPort::DeleteAllGraphics() { Viewer.DeleteAllItems(true); }

bool TRQMatrixViewerPort::RemoveFilters() { return Viewer.RemoveFilters(); }

bool TRQMatrixViewerPort::ShowImplantDialog() { return Viewer.ShowImplantDialog(); }

// The preset number is cast straight to TRQImagePresetType, so the two numberings have to agree.
// Without an interface the answer is false.
bool TRQMatrixViewerPort::ApplyLutPreset(int preset)
{
    TRQCustomUberInterface* face = Viewer.GetUberInterface();
    return face && face->SetLUTPresets(static_cast<TRQImagePresetType>(preset));
}

// The last two flags go to SetFreeLUTPresets in the opposite order, inverted before
// brightnessFromContrast. Both are bool, so the compiler would not notice a swap.
bool TRQMatrixViewerPort::ApplyDisplaySettings(const TRQDisplaySettings& settings, bool brightnessFromContrast,
                                               bool inverted)
{
    TRQCustomUberInterface* face = Viewer.GetUberInterface();
    return face && face->SetFreeLUTPresets(static_cast<TBaseOperation>(settings.BaseOperation),
                                           static_cast<TWindowingPriority>(settings.WindowingPriority),
                                           settings.Brightness, settings.Contrast, settings.LogarithmOffset,
                                           settings.Gamma, settings.Squeeze, inverted, brightnessFromContrast);
}

bool TRQMatrixViewerPort::GetCommonLut() const { return Viewer.GetCommonLutForAllImages(); }

void TRQMatrixViewerPort::SetBadPixelCorrection(bool on) { Viewer.SetBadPixelCorrection(on); }

bool TRQMatrixViewerPort::GetDrawingsVisible() const { return Viewer.GetDrawingsVisible(); }

void TRQMatrixViewerPort::SetDrawingsVisible(bool on) { Viewer.SetDrawingsVisible(on); }

bool TRQMatrixViewerPort::GetMeasurementsVisible() const { return Viewer.GetMeasurementsVisible(); }

void TRQMatrixViewerPort::SetMeasurementsVisible(bool on) { Viewer.SetMeasurementsVisible(on); }

bool TRQMatrixViewerPort::GetImplantsVisible() const { return Viewer.GetImplantsVisible(); }

void TRQMatrixViewerPort::SetImplantsVisible(bool on) { Viewer.SetImplantsVisible(on); }

bool TRQMatrixViewerPort::GetMarkersVisible() const { return Viewer.GetMarkersVisible(); }

void TRQMatrixViewerPort::SetMarkersVisible(bool on) { Viewer.SetMarkersVisible(on); }

bool TRQMatrixViewerPort::GetRoisVisible() const { return Viewer.GetRoisVisible(); }

void TRQMatrixViewerPort::SetRoisVisible(bool on) { Viewer.SetRoisVisible(on); }

// Pseudo colours are the viewer's isodensity display; getter and setter have to use the same
// switch.
bool TRQMatrixViewerPort::GetPseudoColorsVisible() const { return Viewer.GetIsoDensityVisible(); }

void TRQMatrixViewerPort::SetPseudoColorsVisible(bool on) { Viewer.SetIsoDensityVisible(on); }

CSafePtr<CImage> TRQMatrixViewerPort::GetWindowPicture()
{
    QImage picture;
    return Viewer.GetWindowImage(picture, false) ? PictureToImage(picture) : CSafePtr<CImage>();
}

CSafePtr<CImage> TRQMatrixViewerPort::GetEntirePicture(int index)
{
    QImage picture;
    return Viewer.GetEntireImage(picture, index, igsAsShown) ? PictureToImage(picture) : CSafePtr<CImage>();
}

CSafePtr<CImage> TRQMatrixViewerPort::GetSizedPicture(int index, int width, int height)
{
    QImage picture;
    return Viewer.GetSizedImage(picture, index, width, height, igsAsShown) ? PictureToImage(picture)
                                                                            : CSafePtr<CImage>();
}

// The viewer delivers a CImage itself, so no conversion from QImage is needed. On failure an empty
// pointer is returned instead of whatever the call left in thumbnail.
CSafePtr<CImage> TRQMatrixViewerPort::GetThumbnail()
{
    CSafePtr<CImage> thumbnail;
    return Viewer.GetThumbnail(thumbnail) ? thumbnail : CSafePtr<CImage>();
}

// Without an interface the zoom counts as 100, the same answer as the port's default.
double TRQMatrixViewerPort::GetZoomPercent() const
{
    TRQCustomUberInterface* face = Viewer.GetUberInterface();
    return face ? CurrencyToDouble(face->GetZoomPercentage()) : 100.0;
}

void TRQMatrixViewerPort::GetVisibleRange(int& first, int& last) const
{
    first = Viewer.GetFirstVisibleImageIndex();
    last = Viewer.GetLastVisibleImageIndex();
}

// Both outputs are reset first, so values from an earlier call do not survive. A selected graphic
// without an XML node still gives true, with empty text; callers have to go by the return value,
// not by xml.
bool TRQMatrixViewerPort::GetSelectedGraphic(int& kind, std::string& xml)
{
    kind = 0;
    xml.clear();
    TRQCustomUberInterface* face = Viewer.GetUberInterface();
    tXmlTreeNodePtr graphic;
    if (!face || !face->GetSelectedGraphicInfo(kind, graphic)) {
        return false;
    }
    xml = graphic.Get() ? graphic->GetXml() : std::string();
    return true;
}

TRQCustomZQMForm::TRQCustomZQMForm(QWidget* parent) : TRQCustomImageForm(parent) { InitImagePopupMenu("Image"); }

// Runs before the members are destroyed, so the document gives up its pointer to Port while Port
// still exists.
TRQCustomZQMForm::~TRQCustomZQMForm() { ReleaseViewer(); }

// May be called more than once: Document is null after the first call and its part is skipped.
// Viewer is not cleared, so resizing and RenderPicture can still use it.
void TRQCustomZQMForm::ReleaseViewer()
{
    if (Document) {
        Document->SetViewerPort(nullptr);
        Document = nullptr;
    }
    if (Viewer) {
        // These callbacks capture the document or this form by raw pointer, so one left set could
        // call an object that no longer exists.
        Viewer->OnLastSelectedImageChange = nullptr;
        Viewer->OnProgressStart = nullptr;
        Viewer->OnProgress = nullptr;
        Viewer->OnProgressEnd = nullptr;
        Viewer->OnImageMouseMove = nullptr;
        Viewer->OnImageMouseUp = nullptr;
        Viewer->OnErrorMessage = nullptr;
    }
}

void TRQCustomZQMForm::InstallViewer(TZQMMatrixImageViewer* viewer, TRQCustomZQMDocument& document)
{
    Viewer = viewer;
    Document = &document;
    // Assigning Port destroys an earlier port, so a document that still uses that one has to be
    // released before another is installed.
    Port = std::make_unique<TRQMatrixViewerPort>(*viewer);
    document.SetViewerPort(Port.get());
    viewer->setGeometry(rect());
    // The display defaults are set before the callbacks are attached, so on a new viewer these
    // calls do not reach the document as selection changes.
    viewer->SetCommonLutForAllImages(true);
    viewer->SetMode(zqmivmMatrix);
    viewer->SetMatrixSize(2, 2);
    // The lambdas copy this pointer and do not look at the Document member. Setting Document to
    // null therefore does not silence them; they have to be cleared as well.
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
    // A plain right click with the point tool opens the image popup menu.
    viewer->OnImageMouseUp = [this, viewer](TMouseButton button, TShiftState shift, int x, int y) {
        // Only these four bits block the menu; other bits in shift are ignored.
        if (button != mbRight || (shift & (ssShift | ssAlt | ssCtrl | ssDouble)) != 0)
            return;
        if (viewer->ActiveTool() != rqatPoint)
            return;
        // The click position is taken relative to the viewer, while the menu is placed in screen
        // coordinates.
        PopupImageMenu(viewer->mapToGlobal(QPoint(x, y)));
    };
}

void TRQCustomZQMForm::resizeEvent(QResizeEvent* event)
{
    TRQCustomImageForm::resizeEvent(event);
    // A resize can arrive before InstallViewer has run; that method then sets the geometry itself.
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
        // Returning here keeps the key from the base class handler, whether or not a graphic was
        // deleted.
        event->accept();
        return;
    }
    TRQCustomImageForm::keyPressEvent(event);
}

// The window picture needs no selection. The entire picture is made of the last selected image,
// and a null QImage is returned when there is no viewer, no selection or the rendering fails.
QImage TRQCustomZQMForm::RenderPicture(bool entireImage)
{
    QImage picture;
    if (!Viewer) {
        return picture;
    }
    if (!entireImage) {
        Viewer->GetWindowImage(picture, false);
        return picture;
    }
    const int selected = Viewer->GetLastSelectedImageIndex();
    // The index is tested first, so the viewer is not asked to draw image -1. A failed call
    // returns a fresh QImage, dropping anything already put into picture.
    if (selected < 0 || !Viewer->GetEntireImage(picture, selected, igsAsShown)) {
        return QImage();
    }
    return picture;
}
