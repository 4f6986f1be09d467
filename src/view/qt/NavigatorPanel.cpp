#include "view/qt/NavigatorPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "image/Image.h"
#include "view/qt/ControlHostWidget.h"

TRQNavigatorPanel::TRQNavigatorPanel(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    model_.Owner = this;
    model_.OnRepaint = [this] { update(); };
    model_.OnViewAreaChange = [this](void*, bool byUser) {
        if (OnViewAreaChange) OnViewAreaChange(this, byUser);
    };
    model_.SetPanelSize(width(), height());
}

TRQNavigatorPanel::~TRQNavigatorPanel()
{
    model_.OnViewAreaChange = nullptr;
    model_.OnRepaint = nullptr;
}

QImage TRQNavigatorPanel::PictureOf(CImage& image)
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    const unsigned char* pixels = image.GetFrameBuffer(0);
    if (!pixels || w <= 0 || h <= 0) return QImage();
    QImage picture(w, h, QImage::Format_RGB32);
    const int shift = image.bytesPerPixel == 2 ? std::max(0, static_cast<int>(image.bits) - 8) : 0;
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (image.bytesPerPixel == 1) {
                out[x] = qRgb(pixels[i], pixels[i], pixels[i]);
            } else if (image.bytesPerPixel == 2) {
                const int v = std::min(255, reinterpret_cast<const std::uint16_t*>(pixels)[i] >> shift);
                out[x] = qRgb(v, v, v);
            } else {
                const unsigned char* p = pixels + i * image.bytesPerPixel;
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    return picture;
}

void TRQNavigatorPanel::SetImage(CSafePtr<CImage> image)
{
    image_ = image;
    picture_ = image_.IsValid() ? PictureOf(*image_) : QImage();
    update();
}

void TRQNavigatorPanel::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        if (!picture_.isNull()) {
            painter.fillRect(rect(), palette().window());
            const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint(0, 0), size), picture_);
        } else {
            painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
        }
        const TRect& area = model_.GetViewArea();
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
    if (event->button() == Qt::LeftButton) releaseMouse();
    setCursor(TRQControlHostWidget::StandardCursorShape(model_.GetCursor()));
}
