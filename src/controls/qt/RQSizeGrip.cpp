/*
 * Pins the grip to its parent's corner by recomputing its geometry whenever the parent resizes or
 * the grip itself is moved or resized. The event filter and both event handlers lead to
 * ForceToBottomRight, which forcing_ keeps from re-entering.
 */
#include "controls/qt/RQSizeGrip.h"

#include <QEvent>

TRQSizeGrip::TRQSizeGrip(QWidget* parent, const IRQSystemMetrics& metrics) : QSizeGrip(parent), metrics_(metrics)
{
    if (parent)
        parent->installEventFilter(this);
    ForceToBottomRight();
    lower();
}

void TRQSizeGrip::ForceToBottomRight()
{
    // setGeometry below can send move and resize events straight back here; without the guard they
    // would recurse.
    if (forcing_)
        return;
    forcing_ = true;
    const int w = metrics_.GetSystemMetric(SM_CXHSCROLL);
    const int h = metrics_.GetSystemMetric(SM_CYVSCROLL);
    if (QWidget* parent = parentWidget()) {
        const QRect client = parent->contentsRect();
        // A contents rectangle at 0,0 of 400 x 300 with metrics of 17 puts the grip at 383,283.
        setGeometry(client.x() + client.width() - w, client.y() + client.height() - h, w, h);
    } else {
        setGeometry(x(), y(), w, h);
    }
    forcing_ = false;
}

bool TRQSizeGrip::HitTestBottomRight(const QPoint& pos) const
{
    const int w = metrics_.GetSystemMetric(SM_CXHSCROLL);
    const int h = metrics_.GetSystemMetric(SM_CYVSCROLL);
    return pos.x() >= width() - w && pos.x() <= width() && pos.y() >= height() - h && pos.y() <= height();
}

bool TRQSizeGrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        ForceToBottomRight();
    return QSizeGrip::eventFilter(watched, event);
}

void TRQSizeGrip::moveEvent(QMoveEvent* event)
{
    QSizeGrip::moveEvent(event);
    ForceToBottomRight();
}

void TRQSizeGrip::resizeEvent(QResizeEvent* event)
{
    QSizeGrip::resizeEvent(event);
    ForceToBottomRight();
}
