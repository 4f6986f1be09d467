/*
 * Shows a small picture of the image with a frame around the visible area and lets the mouse move
 * that frame. The model holds the area, the cursor and the enabled state; the widget feeds it
 * panel size and mouse input, and repaints when the model asks. After each mouse event the cursor
 * is fetched from the model again, since the event may have changed it.
 */
#include "view/qt/NavigatorPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "view/qt/ControlHostWidget.h"

TRQNavigatorPanel::TRQNavigatorPanel(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // follow a hovering mouse.
    setMouseTracking(true);
    model_.Owner = this;
    model_.OnRepaint = [this] { update(); };
    // Listeners receive this panel as the sender, not the model's own sender argument.
    model_.OnViewAreaChange = [this](void*, bool byUser) {
        if (OnViewAreaChange) OnViewAreaChange(this, byUser);
    };
    model_.SetPanelSize(width(), height());
}

TRQNavigatorPanel::~TRQNavigatorPanel()
{
    // The model outlives this destructor's body, so its callbacks are cut before they could reach
    // a widget that is being destroyed.
    model_.OnViewAreaChange = nullptr;
    model_.OnRepaint = nullptr;
}

void TRQNavigatorPanel::SetImage(CSafePtr<CImage> image)
{
    image_ = image;
    update();
}

void TRQNavigatorPanel::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        // The button face under everything; the picture is drawn over it by
        // the shared image painter, which leaves it alone for images that no
        // bitmap can describe (more than 8 bits per sample).
        painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
        if (image_.IsValid()) {
            // Keeps painter settings changed by DrawImage from affecting the frame drawn
            // afterwards.
            painter.save();
            DrawImage(&painter, width(), height(), image_.Get(), true);
            painter.restore();
        }
        const TRect& area = model_.GetViewArea();
        // An area without width or height draws no frame.
        if (area.Right - area.Left > 0 && area.Bottom - area.Top > 0) {
            const TRect r = model_.ImageRectToPanel(area);
            painter.setPen(QPen(model_.GetEnabled() ? Qt::red : Qt::blue, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
        }
    } catch (...) {
    }
}

void TRQNavigatorPanel::resizeEvent(QResizeEvent* event)
{
    model_.SetPanelSize(width(), height());
    QWidget::resizeEvent(event);
}

void TRQNavigatorPanel::mousePressEvent(QMouseEvent* event)
{
    // The grab keeps a drag going when the mouse leaves the panel.
    if (event->button() == Qt::LeftButton && model_.GetEnabled()) grabMouse();
    const QPoint p = event->position().toPoint();
    model_.MouseDown(event->button() == Qt::LeftButton ? mbLeft : mbRight, p.x(), p.y());
    setCursor(TRQControlHostWidget::StandardCursorShape(model_.GetCursor()));
}

void TRQNavigatorPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    model_.MouseMove((event->buttons() & Qt::LeftButton) ? ssLeft : 0, p.x(), p.y());
    setCursor(TRQControlHostWidget::StandardCursorShape(model_.GetCursor()));
}

void TRQNavigatorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    model_.MouseUp(event->button() == Qt::LeftButton ? mbLeft : mbRight, p.x(), p.y());
    // Released whatever the enabled state is by now, so a panel disabled in mid-drag does not keep
    // the mouse.
    if (event->button() == Qt::LeftButton) releaseMouse();
    setCursor(TRQControlHostWidget::StandardCursorShape(model_.GetCursor()));
}
