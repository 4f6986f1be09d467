// A windowed control that the user moves and resizes with the left mouse
// button once movability is on: the border zones (4 pixels) size it, the rest
// moves it; the operation runs until the button is released, then MoveEnd.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "settings/ControlTypes.h"

class TRQMovableWinControl : public QWidget
{
    Q_OBJECT
public:
    explicit TRQMovableWinControl(QWidget* parent = nullptr);

    void SetEnableMovability(bool enable);
    bool GetEnableMovability() const { return enableMovability_; }

    // The operation a left press at (x, y) starts, as the window system's
    // size and move commands number them: 0xF001 left, 0xF002 right, 0xF003
    // top, 0xF004 top-left, 0xF005 top-right, 0xF006 bottom, 0xF007
    // bottom-left, 0xF008 bottom-right, 0xF012 move.
    static int PickCommand(int x, int y, int width, int height);
    // The cursor over (x, y) while movability is on.
    static TCursor CursorAt(int x, int y, int width, int height);
    int GetCommand() const { return command_; }

protected:
    // Called once after each move or size operation; empty here.
    virtual void MoveEnd() {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool enableMovability_ = false;
    int command_ = 0;
    QPoint start_;
    QRect startGeometry_;
};
