/*
 * Lets the left mouse button move or resize a widget within its parent. A press turns the
 * pointer's zone into a command and records the starting point and geometry. Later moves rebuild
 * the geometry from that record, so rounding or clamping never accumulates, until the left release
 * clears the command. A nonzero command_ marks a running operation; while it is 0, moves only
 * update the cursor.
 */
#include "controls/qt/RQMovableWinControl.h"

#include <QMouseEvent>

namespace {

constexpr int kBorder = 4;

Qt::CursorShape ShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Tracking delivers moves with no button down, which the cursor change over the borders depends
// on.
TRQMovableWinControl::TRQMovableWinControl(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TRQMovableWinControl::SetEnableMovability(bool enable)
{
    setCursor(Qt::ArrowCursor);
    enableMovability_ = enable;
}

int TRQMovableWinControl::PickCommand(int x, int y, int width, int height)
{
    const int b = kBorder;
    // Bounds are inclusive: with width 100 the left zone is x 0 to 4 and the right one 96 to 99.
    // Where zones overlap in a tiny control, the order of the tests below decides, top-left before
    // the other corners.
    const bool left = x <= b;
    const bool right = x >= width - b;
    const bool top = y <= b;
    const bool bottom = y >= height - b;
    const bool innerX = b < x && x < width - b;
    const bool innerY = b < y && y < height - b;
    if (right && innerY) return 0xF002;
    if (innerX && top) return 0xF003;
    if (left && top) return 0xF004;
    if (right && top) return 0xF005;
    if (innerX && bottom) return 0xF006;
    if (bottom && left) return 0xF007;
    if (bottom && right) return 0xF008;
    if (left && innerY) return 0xF001;
    return 0xF012;
}

TCursor TRQMovableWinControl::CursorAt(int x, int y, int width, int height)
{
    const int b = kBorder;
    const bool innerX = b < x && x < width - b;
    const bool innerY = b < y && y < height - b;
    if (innerX && innerY) return crDefault;
    if (innerX) return crSizeNS;
    if (innerY) return crSizeWE;
    const bool leftSide = x <= b;
    const bool topSide = y <= b;
    return leftSide == topSide ? crSizeNWSE : crSizeNESW;
}

void TRQMovableWinControl::mousePressEvent(QMouseEvent* event)
{
    if (enableMovability_ && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        command_ = PickCommand(p.x(), p.y(), width(), height());
        // Parent coordinates, since local ones shift as the widget moves under the pointer.
        start_ = mapToParent(p);
        startGeometry_ = geometry();
    }
    QWidget::mousePressEvent(event);
}

void TRQMovableWinControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (enableMovability_ && command_ == 0) setCursor(ShapeOf(CursorAt(p.x(), p.y(), width(), height())));
    if (command_ != 0) {
        const QPoint d = mapToParent(p) - start_;
        QRect g = startGeometry_;
        const int minimum = 2 * kBorder + 2;
        switch (command_) {
        case 0xF012: g.translate(d); break;
        default: {
            const bool l = command_ == 0xF001 || command_ == 0xF004 || command_ == 0xF007;
            const bool r = command_ == 0xF002 || command_ == 0xF005 || command_ == 0xF008;
            const bool t = command_ == 0xF003 || command_ == 0xF004 || command_ == 0xF005;
            const bool bo = command_ == 0xF006 || command_ == 0xF007 || command_ == 0xF008;
            // The opposite edge stays put and stops the drag. With left 20 and width 100, right()
            // is 119, so a drag of +200 stops left at 109, which leaves a width of 11.
            if (l) g.setLeft(std::min(g.left() + d.x(), g.right() - minimum));
            if (r) g.setRight(std::max(g.right() + d.x(), g.left() + minimum));
            if (t) g.setTop(std::min(g.top() + d.y(), g.bottom() - minimum));
            if (bo) g.setBottom(std::max(g.bottom() + d.y(), g.top() + minimum));
            break;
        }
        }
        setGeometry(g);
    }
    QWidget::mouseMoveEvent(event);
}

void TRQMovableWinControl::mouseReleaseEvent(QMouseEvent* event)
{
    const bool ended = command_ != 0 && event->button() == Qt::LeftButton;
    // Cleared before MoveEnd, which therefore sees GetCommand() as 0; a click without motion ends
    // here too.
    if (ended) command_ = 0;
    QWidget::mouseReleaseEvent(event);
    if (ended) MoveEnd();
}
