// The matrix viewer's scroll bar: never takes the focus, reports a mouse
// press before its own handling, and reports the end of a keyboard step
// (PgUp, PgDn, arrows) so that the viewer can end the scroll after a pause.
// The end of a drag or click comes from sliderReleased and the mouse release.
#pragma once

#include <QScrollBar>

#include <functional>

class TScrollBarEx : public QScrollBar
{
    Q_OBJECT
public:
    explicit TScrollBarEx(Qt::Orientation orientation, QWidget* parent = nullptr);

    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnExtraMouseDown;
    std::function<void()> OnButtonScrollEnd;
    // The mouse button went up (end of a click on the arrows or the track).
    std::function<void()> OnMouseRelease;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
