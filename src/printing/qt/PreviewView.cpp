/*
 * Shows a document's page at the shared zoom factor and lets the user select, move and resize its
 * elements with the mouse. The document's observer calls keep a list of components in step with
 * the elements; list order is paint order, and hit testing runs through it backwards. Positions
 * live in millimetres in the elements and in pixels in the components, so a change of zoom or
 * element recomputes the pixel boxes. A drag alters only the pixel box, and the element gets its
 * new millimetres when the button is released.
 */
#include "printing/qt/PreviewView.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "printing/qt/QtPrintCanvas.h"
#include "settings/Translator.h"

using namespace preview;

// The zoom factor and screen resolution are static and not kept per view, so making a view puts
// the zoom back to 1 for all code that reads them.
TPreviewView::TPreviewView(unsigned pageColor, QWidget* parent) : QWidget(parent), PageColor(pageColor)
{
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // widget; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    TPreviewScreen::FZoomFactor = 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 0;
    // Without a primary screen, or with a resolution that truncates to zero, 75 dpi is used, so
    // the conversion from millimetres does not work with zero.
    TPreviewScreen::FScreenDPI = dpi > 0 ? dpi : 75;
    resize(100, 100);
}

TPreviewView::~TPreviewView()
{
    // The document is told to forget the view only if it still points here; another view may have
    // taken its place.
    if (Document && Document->GetView() == this) Document->SetView(nullptr);
}

// Takes over the page size and limits only. It neither registers the view with the document nor
// touches the components, and null gives the 100 by 100 default size.
void TPreviewView::SetDocument(TPreviewDocument* document)
{
    Document = document;
    UpdateView();
}

// The pointer leads into the vector, so it holds only until a component is added or removed.
TPreviewView::TComponent* TPreviewView::Find(const TElement* element)
{
    for (auto& component : Components)
        if (component.Element == element) return &component;
    return nullptr;
}

void TPreviewView::AddElement(TElement* element)
{
    // Other kinds of element get no component. Null is dropped here too, since a dynamic_cast of
    // null gives null.
    if (!dynamic_cast<TImageElement*>(element) && !dynamic_cast<TTextElement*>(element)) return;
    Components.push_back(TComponent{element});
    PlaceComponent(Components.back());
    update();
}

void TPreviewView::AddBackgroundElement(TElement* element)
{
    if (!element) return;
    // At the front of the list the background is painted before the others and is the last to be
    // found by a click.
    Components.insert(Components.begin(), TComponent{element});
    PlaceComponent(Components.front());
    update();
}

void TPreviewView::RemoveElement(TElement* element)
{
    auto it = std::find_if(Components.begin(), Components.end(), [&](const TComponent& c) { return c.Element == element; });
    if (it == Components.end()) return;
    const int index = static_cast<int>(it - Components.begin());
    // Taking away the element being dragged ends the edit, so the next mouse move finds nothing to
    // work on.
    if (EditIndex == index) EditIndex = -1, Command = scNone;
    // The edit is held as an index and must follow the shift: with component 3 being dragged,
    // removing component 1 makes it 2.
    if (EditIndex > index) --EditIndex;
    Components.erase(it);
    update();
}

void TPreviewView::ElementModified(TElement* element)
{
    if (TComponent* component = Find(element)) {
        PlaceComponent(*component);
        update();
    }
}

void TPreviewView::UpdateView()
{
    if (!Document) {
        resize(100, 100);
        return;
    }
    const int w = MmToPixels(Document->PageWidth), h = MmToPixels(Document->PageHeight);
    // The left and top limits are positions, the right and bottom ones distances from the far
    // edge. Header and footer heights count as part of the forbidden bands.
    Limits.MinLeft = MmToPixels(Document->LeftMargin);
    Limits.RightInset = MmToPixels(Document->RightMargin);
    Limits.MinTop = MmToPixels(Document->GetHeaderHeight()) + MmToPixels(Document->TopMargin);
    Limits.BottomInset = MmToPixels(Document->GetFooterHeight()) + MmToPixels(Document->BottomMargin);
    if (size() != QSize(w, h)) resize(w, h);
    update();
}

void TPreviewView::UpdateComponents()
{
    for (auto& component : Components) PlaceComponent(component);
    update();
}

// Recomputes the pixel box from the element, so bounds from an unfinished drag are lost. A zero
// width or height becomes 7 pixels, which leaves something to see and click.
void TPreviewView::PlaceComponent(TComponent& component)
{
    const TElement* e = component.Element;
    if (!e) return;
    const int w = e->Width == 0.0 ? 7 : MmToPixels(e->Width);
    const int h = e->Height == 0.0 ? 7 : MmToPixels(e->Height);
    component.Bounds = QRect(MmToPixels(e->Left), MmToPixels(e->Top), w, h);
    // Dropped even if the box is unchanged, because the element's content may have changed at the
    // same size.
    component.Cache = QImage();
}

void TPreviewView::RenderComponent(TComponent& component)
{
    // Only the part on the page is drawn: an image at a large scale reaches
    // far beyond it, and the page shows what lies on the paper.
    const QRect shown = component.Bounds.intersected(rect());
    const QSize size = shown.isEmpty() ? QSize(1, 1) : shown.size();
    // The offset is where the visible part starts within the box. A box at left -30, 200 wide, on
    // a page 150 wide shows 150 pixels from offset 30, and the cache is then drawn at -30 + 30 =
    // 0.
    const QPoint offset = shown.isEmpty() ? QPoint() : shown.topLeft() - component.Bounds.topLeft();
    // The box, the offset and the size must all match for the cache to be reused; a page that
    // changes size can alter the last two while the box stays the same.
    if (!component.Cache.isNull() && component.CacheFor == component.Bounds && component.CacheOffset == offset &&
        component.Cache.size() == size)
        return;
    component.CacheFor = component.Bounds;
    component.CacheOffset = offset;
    component.Cache = QImage(size, QImage::Format_RGB32);
    const bool isImage = dynamic_cast<TImageElement*>(component.Element) != nullptr;
    const int red = PageColor & 0xFF;
    // An image stands on a grey 10 steps away from the page's red value, so its area can be told
    // from the page: 255 gives 245, and 0 gives 10.
    const int g = isImage ? (red < 128 ? red + 10 : red - 10) : red;
    component.Cache.fill(isImage && !component.Element->IsGridBackground ? QColor(g, g, g)
                                                                          : TQtPrintCanvas::ToQColor(PageColor));
    QPainter painter(&component.Cache);
    TQtPrintCanvas canvas(&painter, false);
    try {
        // The negative offset moves the element so that its visible part begins at the cache's top
        // left corner.
        component.Element->Paint(canvas, -offset.x(), -offset.y(), TPreviewScreen::Resolution());
    } catch (const std::exception&) {
        if (!Warned && Document) {
            // Set before the message box opens, as its event loop can repaint the view and fail
            // here again. The fit and the message thus come once per view.
            Warned = true;
            Document->FitToPage();
            QMessageBox::warning(this, QString::fromStdString(Translate("Warning")),
                                 QString::fromStdString(
                                     Translate("Image is too large to be opened to its full size. \nIt will be fitted to the page.")));
        }
    }
}

void TPreviewView::PaintText(QPainter& painter, const TComponent& component) const
{
    painter.save();
    painter.setClipRect(component.Bounds.intersected(rect()), Qt::IntersectClip);
    TQtPrintCanvas canvas(&painter, false);
    component.Element->Paint(canvas, component.Bounds.left(), component.Bounds.top(), TPreviewScreen::Resolution());
    painter.restore();
}

QColor TPreviewView::GraphicColor() const
{
    // The page colour's complement in its 24 RGB bits: handles and frames
    // show on any page.
    return TQtPrintCanvas::ToQColor(~PageColor & 0xFFFFFFu);
}

void TPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TQtPrintCanvas::ToQColor(PageColor));
    for (std::size_t i = 0; i < Components.size(); ++i) {
        TComponent& component = Components[i];
        if (!component.Element || !component.Element->Visible) continue;
        if (!dynamic_cast<TImageElement*>(component.Element)) {
            // A text (a header or footer line) shows only its letters, as
            // on paper: its box reaches below the band it takes on the page
            // and covers the top of the images under the band otherwise.
            PaintText(painter, component);
        } else if (const bool resizing = static_cast<int>(i) == EditIndex && Command != scMove && Command != scNone;
                   !resizing) {
            RenderComponent(component);
            painter.drawImage(component.Bounds.topLeft() + component.CacheOffset, component.Cache);
        } else {
            // While a box is being resized the cached picture is neither rendered again nor
            // scaled; it moves with the top left corner until the button is released.
            painter.drawImage(component.Bounds.topLeft() + component.CacheOffset, component.Cache);
            const QRect b = component.Bounds;
            // How far the old picture reaches into the box. After widening from 100 to 140 pixels
            // cw stays 100, and the strip of 40 on the right is filled with the page colour; ch
            // does the same for the height.
            const int cw = std::min(b.width(), component.CacheOffset.x() + component.Cache.width()),
                      ch = std::min(b.height(), component.CacheOffset.y() + component.Cache.height());
            painter.fillRect(QRect(b.left() + cw, b.top(), b.width() - cw, b.height()), TQtPrintCanvas::ToQColor(PageColor));
            painter.fillRect(QRect(b.left(), b.top() + ch, b.width(), b.height() - ch), TQtPrintCanvas::ToQColor(PageColor));
            painter.setPen(GraphicColor());
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(b.adjusted(0, 0, -1, -1));
        }
        if (component.Selected) {
            const QRect b = component.Bounds;
            painter.setPen(QPen(GraphicColor(), 1));
            painter.setBrush(TQtPrintCanvas::ToQColor(PageColor));
            if (b.width() > 10 && b.height() > 10) {
                // QRect::right() is the last pixel inside, so right() - 3 makes a square of 4
                // pixels end flush with the edge: a box from 0 to 19 has it at 16 to 19. The size
                // is reduced by one because the outline pen adds a pixel.
                for (const QPoint& corner : {b.topLeft(), QPoint(b.right() - 3, b.top()), QPoint(b.left(), b.bottom() - 3),
                                             QPoint(b.right() - 3, b.bottom() - 3)})
                    painter.drawRect(QRect(corner, QSize(4, 4)).adjusted(0, 0, -1, -1));
            } else {
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(b.adjusted(0, 0, -1, -1));
            }
        }
    }
}

int TPreviewView::ComponentAt(const QPoint& point) const
{
    // Backwards, so that the component painted last, which lies on top, wins.
    for (int i = static_cast<int>(Components.size()) - 1; i >= 0; --i) {
        const TComponent& c = Components[static_cast<std::size_t>(i)];
        if (c.Element && c.Element->Visible && c.Bounds.contains(point)) return i;
    }
    return -1;
}

void TPreviewView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (ZoomMode != pvzmNone) {
        // The owner's zoom box has the say if its callbacks are set; otherwise the view's own
        // position and the current factor are used.
        const int selected = GetZoomBoxIndex ? GetZoomBoxIndex() : ZoomListIndex;
        const double last = GetLastZoom ? GetLastZoom() : TPreviewScreen::FZoomFactor;
        const bool left = event->button() == Qt::LeftButton, right = event->button() == Qt::RightButton;
        if ((left && (ZoomMode == pvzmInOut || ZoomMode == pvzmIn)))
            SetZoomFactorUp(selected, last);
        else if ((left && ZoomMode == pvzmOut) || (right && ZoomMode == pvzmInOut))
            SetZoomFactorDown(selected, last);
        return;
    }
    const int index = ComponentAt(point);
    if (event->button() != Qt::LeftButton || index < 0) return;
    TComponent& c = Components[static_cast<std::size_t>(index)];
    // The first click only selects, in mouseReleaseEvent; a drag needs a second press on the
    // component now selected.
    if (!c.Selected || !c.Element->Movable) return;
    EditIndex = index;
    Command = CommandAt(point.x() - c.Bounds.left(), point.y() - c.Bounds.top(), c.Bounds.width(), c.Bounds.height());
    PressPoint = point;
    // The box at the press stays fixed during the drag, and each move applies the whole distance
    // from it, so rounding and clamping do not add up.
    PressBounds = c.Bounds;
    update();
}

void TPreviewView::mouseMoveEvent(QMouseEvent* event)
{
    if (EditIndex < 0 || Command == scNone) return;
    TComponent& c = Components[static_cast<std::size_t>(EditIndex)];
    const QPoint delta = event->position().toPoint() - PressPoint;
    // These rectangles hold left plus width as their right side, one more than QRect::right()
    // would give.
    const TPrintRect start{PressBounds.left(), PressBounds.top(), PressBounds.left() + PressBounds.width(),
                           PressBounds.top() + PressBounds.height()};
    const TPrintRect current{c.Bounds.left(), c.Bounds.top(), c.Bounds.left() + c.Bounds.width(),
                             c.Bounds.top() + c.Bounds.height()};
    const TPrintRect wanted = DragBounds(Command, start, delta.x(), delta.y());
    const TPrintRect clamped = ClampBounds(Command, current, wanted, Limits, width(), height());
    c.Bounds = QRect(clamped.Left, clamped.Top, clamped.Width(), clamped.Height());
    update();
}

void TPreviewView::WriteBack(TComponent& component)
{
    TElement* e = component.Element;
    if (Command != scMove) {
        e->SetWidth(PixelsToMm(component.Bounds.width()));
        e->SetHeight(PixelsToMm(component.Bounds.height()));
    }
    e->SetLeft(PixelsToMm(component.Bounds.left()));
    e->SetTop(PixelsToMm(component.Bounds.top()));
    if (auto* image = dynamic_cast<TImageElement*>(e)) {
        image->NotifyMoved();
        // An image's box is taken again from the element, so that it shows the values the element
        // holds after the notification.
        PlaceComponent(component);
    }
}

void TPreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (EditIndex >= 0 && Command != scNone && event->button() == Qt::LeftButton) {
        TComponent& c = Components[static_cast<std::size_t>(EditIndex)];
        // A click without movement writes nothing, which keeps the millimetres from being rounded
        // to whole pixels.
        if (c.Bounds != PressBounds) WriteBack(c);
    }
    EditIndex = -1;
    Command = scNone;
    if (ZoomMode == pvzmNone) {
        // Remembered because a click on empty paper or on an immovable element would leave nothing
        // selected; the former selection is then put back below.
        int previous = -1;
        for (std::size_t i = 0; i < Components.size(); ++i)
            if (Components[i].Selected) previous = static_cast<int>(i);
        const int hit = ComponentAt(event->position().toPoint());
        for (std::size_t i = 0; i < Components.size(); ++i) {
            TComponent& c = Components[i];
            if (static_cast<int>(i) == hit) {
                c.Selected = c.Element->Movable;
                if (ImageSelected) {
                    auto* image = dynamic_cast<TImageElement*>(c.Element);
                    // A text reports -1, a grid background reports nothing.
                    if (!c.Element->IsGridBackground) ImageSelected(image ? image->ImageIndex : -1);
                }
            } else {
                c.Selected = false;
            }
        }
        const bool any = std::any_of(Components.begin(), Components.end(), [](const TComponent& c) { return c.Selected; });
        if (!any && previous >= 0) Components[static_cast<std::size_t>(previous)].Selected = true;
    }
    update();
}

void TPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit Resized();
}

void TPreviewView::SetZoomMode(TPVZoomMode mode)
{
    ZoomMode = mode;
    if (mode != pvzmNone) {
        // Clicks zoom in these modes, so no component may stay selected; SetSelection keeps to the
        // same rule.
        for (auto& c : Components) c.Selected = false;
    }
    update();
}

void TPreviewView::ApplyZoom(int index)
{
    // The index is used unchecked and must be a position in ZoomList. The factor has to change
    // first, since both updates convert with it.
    TPreviewScreen::FZoomFactor = ZoomList[static_cast<std::size_t>(index)];
    UpdateView();
    UpdateComponents();
}

int TPreviewView::SetZoomFactorUp(int selected, double lastZoom)
{
    bool moved = false;
    const int index = ZoomStep(selected, lastZoom, true, &moved);
    // At a step that moves nowhere the page is left as it is, but the position is still stored and
    // reported.
    if (moved) ApplyZoom(index);
    ZoomListIndex = index;
    if (OnZoomed) OnZoomed(index);
    return index;
}

int TPreviewView::SetZoomFactorDown(int selected, double lastZoom)
{
    bool moved = false;
    const int index = ZoomStep(selected, lastZoom, false, &moved);
    if (moved) ApplyZoom(index);
    ZoomListIndex = index;
    if (OnZoomed) OnZoomed(index);
    return index;
}

void TPreviewView::ZoomManual(double factor)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.0)) return;
    TPreviewScreen::FZoomFactor = factor;
    UpdateView();
    UpdateComponents();
}

void TPreviewView::SetSelection(int imageIndex)
{
    for (auto& c : Components) {
        auto* image = dynamic_cast<TImageElement*>(c.Element);
        // A negative index clears the selection, and so does any index under a zoom mode. Images
        // of the header and footer are passed over even if their index matches.
        c.Selected = ZoomMode == pvzmNone && image && imageIndex >= 0 && image->ImageIndex == imageIndex &&
                     !image->IsHeaderFooter && c.Element->Movable;
    }
    update();
}

int TPreviewView::GetSelectedImage() const
{
    for (const auto& c : Components) {
        auto* image = dynamic_cast<TImageElement*>(c.Element);
        if (c.Selected && image) return image->ImageIndex;
    }
    return -1;
}

// During a drag this is the box as dragged, not yet written to the element; an element without a
// component gives a null rectangle.
QRect TPreviewView::ElementRect(const TElement* element) const
{
    for (const auto& c : Components)
        if (c.Element == element) return c.Bounds;
    return QRect();
}
