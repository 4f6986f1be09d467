#pragma once
// The sizing grip in the lower right corner of a resizable dialog: it keeps
// itself in that corner at the scroll-bar size of the system metrics and
// resizes its window when dragged.

#include "controls/SystemMetrics.h"

#include <QSizeGrip>

class TRQSizeGrip : public QSizeGrip {
    Q_OBJECT
public:
    explicit TRQSizeGrip(QWidget* parent, const IRQSystemMetrics& metrics = GetRQSystemMetrics());

    // Puts the grip into its parent's lower right corner (the current place
    // without a parent) at the scroll-bar size.
    void ForceToBottomRight();
    // Whether a point of the grip lies on the sizing square (edges included).
    bool HitTestBottomRight(const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const IRQSystemMetrics& metrics_;
    bool forcing_ = false;
};
