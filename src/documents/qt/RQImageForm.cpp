/*
 * Joins one image view to the single-image document: the view's events go to the document's
 * handlers, and its questions about default settings, calibration and software version are
 * answered through the document. The constructor builds the view widget, keeps its adapter and
 * attaches the view; the destructor detaches it. In between, the window itself takes the Delete
 * key and renders its picture from the view widget.
 */
#include "documents/qt/RQImageForm.h"

#include "documents/qt/DocumentViewFactory.h"
#include "documents/qt/SimpleDocumentView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TRQImageForm::TRQImageForm(QWidget* parent) : TRQCustomImageForm(parent)
{
    resize(355, 290);
    CreateImageView();
}

TRQImageForm::~TRQImageForm()
{
    // Detached while the adapter and the widget still exist: ViewAdapter is destroyed right after
    // this body and the child widget later, by the QWidget base, so the document must have let go
    // of the view before then.
    AttachView(nullptr);
}

void TRQImageForm::CreateImageView()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TRQDocumentViewEvents events;
    events.MouseMove = [this](bool inside, int value, int x, int y) { ViewMouseMove(inside, value, x, y); };
    events.MouseLeave = [this]() { ViewMouseLeave(); };
    events.MouseDown = [this]() { ViewImageMouseDown(); };
    events.OrientationChanged = [this]() { ViewOrientationChanged(); };
    events.ImageRotated = [this]() { ViewImageGeometryChanged(); };
    events.ImageModified = [this]() { ViewImageModified(); };
    events.ToolChanged = [this]() { ViewToolChanged(); };
    events.ZoomChanged = [this]() { ViewZoomChanged(); };
    events.ViewAreaChanged = [this]() { ViewAreaChanged(); };
    events.RoiDrop = [this]() { RequestActiveTool(0); };
    events.FilterProgress = [this](int percent) { ViewFilterProgress(percent); };
    events.ImageCropped = [this](const CSafePtr<CImage>& cropped) { ViewImageCropped(cropped); };
    events.Error = [this](const TRQError& error) { ViewError(error); };
    events.DefaultImageSettings = [this](const CSafePtr<CImage>& image, bool initializing,
                                         TRQDisplaySettings& settings, bool& qa) {
        GetDefaultImageSettings(image, GetQuerySeries(), initializing, settings, qa);
    };
    events.DefaultCalibration = [this](const CSafePtr<CImage>& image, double& w, double& h) {
        GetDefaultCalibration(image, w, h);
    };
    events.SoftwareVersion = [this]() { return GetSoftwareVersion(); };
    events.RestoreImages = [this](const CSafePtr<CImageSeries>& series) { RestoreImages(series); };
    events.GraphicSelectionChanged = [this]() { ViewGraphicSelectionChanged(); };
    events.OverlayDialogClosed = [this]() { ViewOverlayDialogClosed(); };
    events.GraphicAdded = [this]() { ViewGraphicAdded(); };
    events.Calibrate = [this]() { ViewCalibrate(); };
    events.GetNewImplant = [this](CSafePtr<CXmlTreeNode>& implant, bool&) { ViewGetNewImplant(implant); };
    events.EditImplant = [this](IRQDocumentGraphic* graphic, bool& changed) { AddImplant(graphic, changed); };
    // Set before the factory call below, which takes the menu together with the handlers.
    events.PopupMenu = InitImagePopupMenu("Image");
    IRQDocumentView* view = nullptr;
    ViewWidget = CreateDocumentViewWidget(this, view, ViewAdapter, events);
    layout->addWidget(ViewWidget);
    AttachView(view);
}

void TRQImageForm::keyPressEvent(QKeyEvent* event)
{
    // Delete is accepted whatever HandleDeleteKey did, so it does not travel on to a parent
    // widget; other keys go the base's way.
    if (event->key() == Qt::Key_Delete) {
        HandleDeleteKey();
        event->accept();
        return;
    }
    TRQCustomImageForm::keyPressEvent(event);
}

QImage TRQImageForm::RenderPicture(bool entireImage)
{
    // Without a loaded image or a view the answer is a null QImage.
    if (!IsImageLoaded() || !ViewWidget)
        return {};
    return RenderDocumentPicture(ViewWidget, entireImage);
}
