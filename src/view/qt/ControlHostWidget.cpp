/*
 * Connects a surface of controls, which draws into a 32-bit pixel buffer, with a Qt widget. Qt's
 * paint, resize, mouse and wheel events are translated and handed to surface_; the window methods
 * serve the other direction, for repaints and cursors. A paint first brings the buffer to the
 * widget's size, then has the surface draw each damaged rectangle and copies it to the screen.
 * Buffer and image share the same memory, so an image must be fetched anew after a resize.
 */
#include "view/qt/ControlHostWidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "controls/qt/Cursors.h"
#include "graphics/GraphicsCanvas.h"

namespace {

// Qt's buttons() includes the button just pressed but no longer the one just released, so a
// release arrives without its own button in the set.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// For other buttons out stays unset, so callers test the result first and drop the event.
bool ButtonOf(Qt::MouseButton button, TMouseButton& out)
{
    switch (button) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
    }
}

} // namespace

TRQControlHostWidget::TRQControlHostWidget(QWidget* parent) : QWidget(parent), surface_(this)
{
    // Qt need not erase the background, as paintEvent covers the damaged area from the buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Otherwise Qt would report moves only while a button is held.
    setMouseTracking(true);
    // The buffer is sized by the first resize event (sent at the latest when
    // the widget is shown) or paint: a hidden widget's size is not its last,
    // and a dialog that makes hundreds of them would fill a buffer each for
    // nothing.
}

// Detaches the surface while the widget is still whole, before the members and the QWidget base
// are destroyed.
TRQControlHostWidget::~TRQControlHostWidget() { surface_.SetWindow(nullptr); }

QImage TRQControlHostWidget::BufferImage()
{
    TRQPixelBuffer& b = surface_.Buffer();
    if (b.Width() == 0 || b.Height() == 0) return QImage();
    // Wraps the buffer without copying: rows of four bytes per pixel with no padding, the fourth
    // byte ignored by Format_RGB32.
    return QImage(reinterpret_cast<uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4, QImage::Format_RGB32);
}

Qt::CursorShape TRQControlHostWidget::StandardCursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

void TRQControlHostWidget::InvalidateWindowRect(const TRect& rect)
{
    // Only queues a paint, which Qt may merge with others; QRect takes a width and height, not a
    // second corner.
    update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TRQControlHostWidget::RepaintWindowNow()
{
    // Qt paints no hidden widget, so the surface then draws straight into its buffer, bounded by
    // the buffer's own size because the widget's may differ.
    if (isVisible())
        repaint();
    else
        surface_.PaintRect(TRect{0, 0, surface_.Buffer().Width(), surface_.Buffer().Height()});
}

void TRQControlHostWidget::SetWindowCursor(TCursor cursor)
{
    // A provider, when set, decides every cursor, crNone included.
    if (CursorProvider)
        setCursor(CursorProvider(cursor));
    else if (cursor == crNone)
        setCursor(QCursor(Qt::BlankCursor));
    else
        setCursor(CursorFromNumber(cursor)); // the program's cursor table

}

void TRQControlHostWidget::GrabWindowMouse(bool grab)
{
    // Qt delivers moves and the release to the pressed widget on its own; an
    // explicit grab is needed only for a capture taken without a press.
    grabbed_ = grab;
}

std::vector<TObject*> TRQControlHostWidget::ParentObjects() const
{
    std::vector<TObject*> result;
    // Starts at the widget itself and climbs to the top, so the nearest come first. The
    // dynamic_cast skips objects that aren't also a TObject.
    for (const QObject* o = this; o; o = o->parent())
        if (auto* t = dynamic_cast<TObject*>(const_cast<QObject*>(o))) result.push_back(t);
    return result;
}

void TRQControlHostWidget::paintEvent(QPaintEvent* event)
{
    // A paint may find the buffer at another size; resizing must precede BufferImage, whose result
    // points into the buffer.
    if (surface_.Buffer().Width() != width() || surface_.Buffer().Height() != height())
        surface_.Resize(width(), height());
    QImage image = BufferImage();
    if (image.isNull()) return;
    QPainter painter(this);
    for (const QRect& r : event->region()) {
        // QRect's right() is the last pixel inside, TRect's Right the first one outside: left 10
        // and width 5 give right() 14, passed on as 15. The surface must paint before drawImage
        // reads the same memory.
        surface_.PaintRect(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        painter.drawImage(r.topLeft(), image, r);
    }
}

void TRQControlHostWidget::resizeEvent(QResizeEvent* event)
{
    surface_.Resize(width(), height());
    QWidget::resizeEvent(event);
}

void TRQControlHostWidget::mousePressEvent(QMouseEvent* event)
{
    TMouseButton b;
    if (!ButtonOf(event->button(), b)) return;
    const QPoint p = event->position().toPoint();
    TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    // The second press of a double click comes here too (Qt's default
    // double-click handler); the overlay graphics read it.
    if (event->type() == QEvent::MouseButtonDblClick)
        shift |= ssDouble;
    surface_.MouseDown(b, shift, p.x(), p.y());
}

void TRQControlHostWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    surface_.MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TRQControlHostWidget::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton b;
    if (!ButtonOf(event->button(), b)) return;
    const QPoint p = event->position().toPoint();
    surface_.MouseUp(b, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TRQControlHostWidget::wheelEvent(QWheelEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int delta = event->angleDelta().y();
    // An ignored wheel event goes on to the parent widget, so a scroll area around this one can
    // still scroll. Purely horizontal turns have delta 0 and take that way too.
    if (delta == 0 || !surface_.MouseWheel(ShiftOf(event->modifiers(), event->buttons()), delta, p.x(), p.y()))
        event->ignore();
    else
        event->accept();
}

void TRQControlHostWidget::leaveEvent(QEvent* event)
{
    surface_.MouseLeave();
    QWidget::leaveEvent(event);
}
