/*
 * Paints the projection scout and feeds mouse input to its model, which holds the geometry, the
 * active index and the lamp states. Setters pass values to the model and ask for a repaint; a
 * changed active index comes back through the model's callback, which tells the owner and
 * repaints. Pictures are loaded from resources and recoloured for the background, so a new
 * background colour reloads them. The status text is worked out during painting.
 */
#include "volume/qt/ProjectionScoutPanel.h"

#include "controls/qt/QtColors.h"
#include <QBitmap>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

#include "settings/Translator.h"

namespace {


// Swaps the red and blue bytes, as the panel's colours are 0x00BBGGRR and QImage's are 0x00RRGGBB:
// 0xC8D0D4 becomes 0xD4D0C8.
std::uint32_t Rgb(std::uint32_t bgr)
{
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Floods the white surround of a picture from its top-left corner.
void Recolour(QImage& image, std::uint32_t bgr, int tolerance)
{
    if (image.isNull()) {
        return;
    }
    // RGB32 has four bytes per pixel, which makes the cast to 32-bit words below valid and lets
    // the row stride be given in pixels as bytesPerLine / 4.
    image = image.convertToFormat(QImage::Format_RGB32);
    FloodFillColor(reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                   static_cast<int>(image.bytesPerLine() / 4), 0, 0, tolerance, Rgb(bgr), 0xFFFFFF);
}

}  // namespace

TProjectionScoutPanel::TProjectionScoutPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProjectionScoutPanel"));
    // Qt no longer erases the background, so paintEvent has to cover the whole widget itself,
    // which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    statusLabel_ = new QLabel(statusBar_);
    statusBar_->addWidget(statusLabel_, 1);
    model_.OnActiveIndexChange = [this]() {
        if (OnActiveIndexChange) {
            OnActiveIndexChange(this);
        }
        update();
    };
    LoadAreaImage();
    LoadLamps();
}

void TProjectionScoutPanel::LoadAreaImage()
{
    // The resource name depends on the model's view area, so the model must hold the new area
    // before this runs.
    const QString name = QStringLiteral(":/volume/art/%1.jpg").arg(QString::fromStdString(
        ProjectionAreaPicture(model_.GetViewArea())));
    QImage image(name);
    if (image.isNull()) {
        // On a failed load the picture shown before stays in place.
        QMessageBox::information(this, QString(),
                                 QString::fromStdString(Translate("Could not load image from resource file")));
        return;
    }
    // The flood uses the same tolerance of 60, so a background that close to white leaves the
    // picture as it is.
    if (ColorDistance(0xFFFFFF, background_) > 60) {
        Recolour(image, background_, 60);
    }
    picture_ = image.convertToFormat(QImage::Format_RGB32);
}

void TProjectionScoutPanel::LoadLamps()
{
    // The order matters: paintEvent finds a lamp's picture by its model code minus lampGreen, so
    // the first entry is the green one.
    const int ids[3] = {101, 102, 103};
    for (int i = 0; i < 3; ++i) {
        QImage lamp(QStringLiteral(":/volume/art/lamp%1.bmp").arg(ids[i]));
        if (lamp.isNull()) {
            continue;
        }
        lamp = lamp.convertToFormat(QImage::Format_RGB32);
        if (ColorDistance(0xFFFFFF, background_) > 0) {
            Recolour(lamp, background_, 0);
        }
        // The surround (the colour of the corner) is transparent.
        QPixmap pixmap = QPixmap::fromImage(lamp);
        // The key colour is read from the bottom-left pixel after recolouring. Pixels of exactly
        // that colour drop out wherever they are, inside the lamp as well.
        pixmap.setMask(QBitmap::fromImage(lamp.createMaskFromColor(lamp.pixel(0, lamp.height() - 1))));
        lamps_[i] = pixmap;
    }
    if (!lamps_[0].isNull()) {
        // One lamp's size serves the whole layout, so the three pictures should be equally large.
        model_.SetLampSize(lamps_[0].width(), lamps_[0].height());
    }
}

void TProjectionScoutPanel::Relayout()
{
    // The status bar sits in no layout and is placed by hand. The model gets the rest, starting at
    // the widget's origin, so mouse positions need no offset. With a height of 300 and a bar of 22
    // the model has 278.
    const int bar = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, height() - bar, width(), bar);
    model_.SetClientSize(width(), height() - bar);
}

void TProjectionScoutPanel::SetViewArea(int area)
{
    model_.SetViewArea(area);
    LoadAreaImage();
    Relayout();
    update();
}

void TProjectionScoutPanel::SetImageCount(int count)
{
    if (model_.SetImageCount(count)) {
        update();
    }
}

void TProjectionScoutPanel::SetActiveIndex(int index)
{
    // No update here: the repaint comes from the model's OnActiveIndexChange handler.
    model_.SetActiveIndex(index);
}

void TProjectionScoutPanel::SetProjectionAngle(float degrees)
{
    if (model_.SetProjectionAngle(degrees)) {
        update();
    }
}

void TProjectionScoutPanel::SetBackgroundColor(std::uint32_t colour)
{
    if (colour == background_) {
        return;
    }
    // Must be stored before the two loads, which recolour towards background_.
    background_ = colour;
    LoadAreaImage();
    LoadLamps();
    update();
}

void TProjectionScoutPanel::SetProjectionStates(std::vector<int> states)
{
    model_.SetProjectionStates(std::move(states));
    update();
}

void TProjectionScoutPanel::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

QSize TProjectionScoutPanel::GetImageSize() const
{
    return picture_.isNull() ? QSize(1, 1) : picture_.size();
}

QMargins TProjectionScoutPanel::GetDecorationMargins() const
{
    return QMargins(0, 0, 0, statusBar_->sizeHint().height());
}

QString TProjectionScoutPanel::StatusText() const { return statusLabel_->text(); }

void TProjectionScoutPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TProjectionScoutPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BgrToQColor(background_));
    const int w = model_.ViewWidth(), h = model_.ViewHeight();
    // An empty view also skips the status text further down.
    if (w == 0 || h == 0) {
        return;
    }
    const int l = model_.ViewLeft(), t = model_.ViewTop();
    if (!picture_.isNull()) {
        painter.drawImage(QRect(l, t, w, h), picture_);
    }
    // Area 0 shows the picture alone, without beam, square, axis and lamps.
    if (model_.GetViewArea() != 0) {
        QPen pen(Qt::black);
        painter.setPen(pen);
        TPoint q1, q2, lamp;
        bool hasLamp = false;
        if (model_.Beam(q1, q2, lamp, hasLamp)) {
            if (hasLamp) {
                // Dotted lines run from the lamp to both ends of the beam line; the pen goes back
                // to solid for that line and for the shapes after it.
                pen.setStyle(Qt::DotLine);
                painter.setPen(pen);
                painter.drawLine(lamp.X, lamp.Y, q1.X, q1.Y);
                painter.drawLine(lamp.X, lamp.Y, q2.X, q2.Y);
                pen.setStyle(Qt::SolidLine);
                painter.setPen(pen);
            }
            painter.drawLine(q1.X, q1.Y, q2.X, q2.Y);
        }
        const TPoint c = model_.Centre();
        // Four lines make a square of side 2d around the centre: centre (50, 40) with d = 3 runs
        // from (47, 37) to (53, 43).
        const int d = model_.SquareHalfSide();
        painter.drawLine(c.X - d, c.Y - d, c.X + d, c.Y - d);
        painter.drawLine(c.X - d, c.Y + d, c.X + d, c.Y + d);
        painter.drawLine(c.X - d, c.Y - d, c.X - d, c.Y + d);
        painter.drawLine(c.X + d, c.Y - d, c.X + d, c.Y + d);
        TPoint from, to;
        model_.Axis(from, to);
        painter.drawLine(from.X, from.Y, to.X, to.Y);
        const std::vector<TRect>& rects = model_.LampRects();
        for (std::size_t k = 0; k < rects.size(); ++k) {
            // Turns the lamp code into an index of lamps_, so codes have to lie within three of
            // lampGreen.
            const int lampIndex = model_.LampOf(static_cast<int>(k)) - TProjectionScoutModel::lampGreen;
            painter.drawPixmap(rects[k].Left, rects[k].Top, lamps_[lampIndex]);
        }
    }
    std::string text;
    if (model_.StatusText([](const std::string& s) { return Translate(s); }, text)) {
        const QString status = QString::fromStdString(text);
        // Setting the text schedules more painting, so an unchanged text is left alone while
        // inside a paint event.
        if (statusLabel_->text() != status) {
            statusLabel_->setText(status);
        }
    }
}

void TProjectionScoutPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        model_.MousePress(p.x(), p.y());
    }
}

void TProjectionScoutPanel::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        model_.MouseMove(p.x(), p.y());
    }
}
