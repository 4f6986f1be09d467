// The one widget behind a surface of window-less controls: it wraps the
// surface's pixel buffer as its QImage (no copy), paints the dirty rectangles
// with QPainter::drawImage and feeds Qt's mouse, wheel and leave events to the
// controls. Views add their displays, lenses and layers to Surface().
#pragma once

#include <QImage>
#include <QWidget>

#include "controls/MovableControls.h"

class TRQControlHostWidget : public QWidget, public IRQSurfaceWindow
{
    Q_OBJECT
public:
    explicit TRQControlHostWidget(QWidget* parent = nullptr);
    ~TRQControlHostWidget() override;

    TRQControlSurface& Surface() { return surface_; }
    // The buffer as an image (shares the pixels).
    QImage BufferImage();

    // Maps the standard cursor numbers to Qt's shapes. The widget shows the
    // program's cursor table (custom cursors 6666 ...) unless CursorProvider
    // is set.
    static Qt::CursorShape StandardCursorShape(TCursor cursor);
    std::function<QCursor(TCursor)> CursorProvider;

    // IRQSurfaceWindow
    void InvalidateWindowRect(const TRect& rect) override;
    void RepaintWindowNow() override;
    void SetWindowCursor(TCursor cursor) override;
    void GrabWindowMouse(bool grab) override;
    std::vector<TObject*> ParentObjects() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TRQControlSurface surface_;
    bool grabbed_ = false;
};
