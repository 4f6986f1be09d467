/*
 * Wraps QScrollBar's event handlers with optional callbacks. A press is reported before the base
 * class acts, a release or key after it, so those listeners see the updated scroll bar.
 */
#include "matrix/qt/ScrollBarEx.h"

#include <QKeyEvent>
#include <QMouseEvent>

TScrollBarEx::TScrollBarEx(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TScrollBarEx::mousePressEvent(QMouseEvent* event)
{
    if (OnExtraMouseDown)
    {
        const QPoint p = event->position().toPoint();
        OnExtraMouseDown(event->button(), event->modifiers(), p.x(), p.y());
    }
    QScrollBar::mousePressEvent(event);
}

void TScrollBarEx::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollBar::mouseReleaseEvent(event);
    if (OnMouseRelease)
        OnMouseRelease();
}

void TScrollBarEx::keyPressEvent(QKeyEvent* event)
{
    QScrollBar::keyPressEvent(event);
    // Other keys, Home and End among them, are handled by the base class without a report.
    switch (event->key())
    {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (OnButtonScrollEnd)
            OnButtonScrollEnd();
        break;
    default:
        break;
    }
}
