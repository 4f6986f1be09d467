/*
 * Keeps the widgets and adapters of a stack's layers in a map keyed by view, while the document's
 * items only point at the views. Where the layer matters, an event handler passes its own view on,
 * so the document can tell which layer is meant. The scroll bar and the active layer follow each
 * other, and a flag keeps the bar's own updates from choosing a layer. A resize lays the layers
 * out again, centred in the space beside the bar.
 */
#include "documents/qt/RQImageStackForm.h"

#include "documents/qt/DocumentViewFactory.h"
#include "documents/qt/SimpleDocumentView.h"
#include "image/Image.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>

TRQImageStackForm::TRQImageStackForm(QWidget* parent) : TRQCustomImageForm(parent)
{
    resize(635, 337);
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->setRange(0, 0);
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(1);
    // Without focus the bar cannot take the keyboard away from the layer views when it is clicked.
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    ScrollBar->hide();
    InitImagePopupMenu("StackImage");
    // Only a move by the user may choose a layer; UpdateLayerScrollBar raises the flag while it
    // changes the bar, since those changes emit valueChanged too.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!UpdatingScrollBar)
            SetActiveItem(value);
    });
}

TRQImageStackForm::~TRQImageStackForm()
{
    // The layer views are child widgets; the items only point at them.
    Items.clear();
}

// Goes from the index to the item's view and from there to the map entry; null for an index out of
// range or a view that has no entry.
QWidget* TRQImageStackForm::GetLayerWidget(int index) const
{
    if (!IsValidIndex(index))
        return nullptr;
    const auto it = LayerViews.find(GetItem(index).View);
    return it == LayerViews.end() ? nullptr : it->second.Widget;
}

IRQDocumentView* TRQImageStackForm::CreateItemView()
{
    // The handlers find their layer's view through this slot once it is made.
    auto self = std::make_shared<IRQDocumentView*>(nullptr);
    // Each handler that captures self holds a share of the slot, so the slot outlives this method.
    // Until it is filled near the end, such a handler passes a null view.
    TRQDocumentViewEvents events;
    events.MouseMove = [this, self](bool inside, int value, int x, int y) {
        ViewMouseMove(*self, inside, value, x, y);
    };
    events.MouseLeave = [this, self]() { ViewMouseLeave(*self); };
    events.MouseDown = [this]() {
        if (!IsFormActive())
            RequestActivation();
    };
    // Only the active layer's orientation is reported as the window's state; a change in a hidden
    // layer stays silent.
    events.OrientationChanged = [this, self]() {
        if (IsActiveView(*self))
            StateChanged(5);
    };
    events.ImageRotated = [this]() { ViewImageGeometryChanged(); };
    events.ImageModified = [this, self]() { ViewImageModified(*self); };
    events.ToolChanged = [this, self]() { ViewToolChanged(*self); };
    events.ZoomChanged = [this, self]() { ViewZoomChanged(*self); };
    events.ViewAreaChanged = [this, self]() { ViewAreaChanged(*self); };
    events.RoiDrop = [this]() { RequestActiveTool(0); };
    events.Error = [this](const TRQError& error) { DoError(error); };
    // The settings are asked with the series of the layer owning the view.
    events.DefaultImageSettings = [this, self](const CSafePtr<CImage>& image, bool initializing,
                                               TRQDisplaySettings& settings, bool& qa) {
        // The layer is looked up at each request, not remembered, because its index can change and
        // the view may be asked before an item holds it. Without an item the series is null.
        int index = -1;
        const CSafePtr<CImageSeries> series =
            FindItemByView(*self, index) ? GetItem(index).Series : CSafePtr<CImageSeries>();
        GetDefaultImageSettings(image, series, initializing, settings, qa);
    };
    events.DefaultCalibration = [this](const CSafePtr<CImage>& image, double& w, double& h) {
        GetDefaultCalibration(image, w, h);
    };
    events.SoftwareVersion = [this]() { return GetSoftwareVersion(); };
    events.RestoreImages = [this](const CSafePtr<CImageSeries>& series) { RestoreImages(series); };
    events.GraphicSelectionChanged = [this, self]() { ViewGraphicSelectionChanged(*self); };
    events.OverlayDialogClosed = [this]() { ViewOverlayDialogClosed(); };
    events.GraphicAdded = [this]() { ViewGraphicAdded(); };
    events.Calibrate = [this, self]() { ViewCalibrate(*self); };
    events.GetNewImplant = [this](CSafePtr<CXmlTreeNode>& implant, bool&) { ViewGetNewImplant(implant); };
    events.EditImplant = [this](IRQDocumentGraphic* graphic, bool& changed) { AddImplant(graphic, changed); };
    // One popup menu serves every layer.
    events.PopupMenu = InitImagePopupMenu("StackImage");
    IRQDocumentView* view = nullptr;
    LayerView layer;
    layer.Widget = CreateDocumentViewWidget(this, view, layer.Adapter, events);
    // Qt shows a child together with its parent unless it was hidden explicitly, so without this a
    // new layer could appear over the active one.
    layer.Widget->hide();
    *self = view;
    // The entry owns the adapter and is moved in because a unique_ptr cannot be copied; the widget
    // belongs to this window as its parent.
    LayerViews[view] = std::move(layer);
    return view;
}

// The widget pointer is read first because erasing the entry destroys it along with the adapter;
// the widget goes last. A view without an entry is ignored.
void TRQImageStackForm::FreeItemView(IRQDocumentView* view)
{
    const auto it = LayerViews.find(view);
    if (it == LayerViews.end())
        return;
    QWidget* widget = it->second.Widget;
    LayerViews.erase(it);
    delete widget;
}

void TRQImageStackForm::UpdateLayerScrollBar()
{
    // Shrinking the range can clamp the value and emit valueChanged: a bar at 4 in a range of 0 to
    // 4 jumps to 1 when two layers remain. The flag keeps that from reaching SetActiveItem.
    UpdatingScrollBar = true;
    const int count = GetItemCount();
    if (count >= 2) {
        ScrollBar->setRange(0, count - 1);
        // A negative active index, when no layer is active, puts the bar at the first position.
        ScrollBar->setValue(std::max(0, GetActiveIndex()));
        ScrollBar->show();
        SetAspectMargins(0, 0, ScrollBar->sizeHint().width(), 0);
    } else {
        ScrollBar->hide();
        ScrollBar->setRange(0, 0);
        SetAspectMargins(0, 0, 0, 0);
    }
    UpdatingScrollBar = false;
}

// Taken from the size hint, so the width is known also while the bar is hidden or not yet laid
// out.
int TRQImageStackForm::GetLayerScrollBarWidth() const { return ScrollBar->sizeHint().width(); }

void TRQImageStackForm::ArrangeItemViews()
{
    const int barWidth = GetItemCount() >= 2 ? ScrollBar->sizeHint().width() : 0;
    const int availableWidth = width() - barWidth;
    const int clientHeight = height();
    ScrollBar->setGeometry(availableWidth, 0, barWidth, clientHeight);
    const TRQFormPoint largest = GetLargestImageSize();
    for (int i = 0; i < GetItemCount(); ++i) {
        QWidget* widget = GetLayerWidget(i);
        const auto& image = GetItem(i).Image;
        if (!widget)
            continue;
        // In fit mode a layer gets its share of the space, measured against the largest size. With
        // 618 x 337 available and a largest size of 1000 x 800, a 500 x 400 image gets 309 x 169
        // (168.5 rounded up) at 154, 84. Otherwise the layer fills the space.
        int w = availableWidth;
        int h = clientHeight;
        if (FitMode && image.Get() && largest.x > 0 && largest.y > 0) {
            w = static_cast<int>(std::round(static_cast<double>(image->width) * availableWidth / largest.x));
            h = static_cast<int>(std::round(static_cast<double>(image->height) * clientHeight / largest.y));
        }
        widget->setGeometry((availableWidth - w) / 2, (clientHeight - h) / 2, w, h);
    }
}

QWidget* TRQImageStackForm::ImagePopupAnchor()
{
    QWidget* layer = GetLayerWidget(GetActiveIndex());
    return layer ? layer : this;
}

void TRQImageStackForm::resizeEvent(QResizeEvent* event)
{
    TRQCustomImageForm::resizeEvent(event);
    ArrangeItemViews();
}

void TRQImageStackForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // The key is consumed even when nothing can be deleted, so it does not reach a parent
        // widget.
        if (HasCapability(fac_OLGDeleteSelected))
            DeleteSelectedGraphic();
        event->accept();
        return;
    }
    TRQCustomImageForm::keyPressEvent(event);
}

QImage TRQImageStackForm::RenderPicture(bool entireImage)
{
    // Only the active layer is rendered; a stack without one gives a null picture.
    QWidget* widget = GetLayerWidget(GetActiveIndex());
    if (!widget)
        return {};
    return RenderDocumentPicture(widget, entireImage);
}
