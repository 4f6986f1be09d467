/*
 * Shows the two slices that hold a measurement's end points side by side and turns mouse presses
 * on them into callbacks. SetMeasurement pulls both slice images from the owner into cache_, has
 * the model lay out the views, and asks for a repaint. Painting and mouse handling then work from
 * that one stored layout, so what is drawn and what is hit agree. SetSliceCount has to come before
 * SetMeasurement: a new count empties the cache and fetches nothing itself.
 */
#include "volume/qt/ZQM3DMeasurementAdjuster.h"

#include "controls/qt/QtColors.h"
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "controls/qt/Cursors.h"
#include "volume/ScoutPanelModel.h"

namespace {


}  // namespace

TZQM3DMeasurementAdjuster::TZQM3DMeasurementAdjuster(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQM3DMeasurementAdjuster"));
    // Qt then skips erasing the background, which relies on PaintViews filling the whole widget
    // before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hovering over a ray.
    setMouseTracking(true);
}

void TZQM3DMeasurementAdjuster::ResetCache()
{
    // Discards the held images and leaves one invalid slot per slice; a negative count gives an
    // empty cache.
    cache_.assign(std::size_t(std::max(model_.SliceCount, 0)), TSlot());
}

bool TZQM3DMeasurementAdjuster::Fetch(int index)
{
    const int n = model_.SliceCount;
    if (index < 0 || index >= n) {
        return false;
    }
    TSlot& slot = cache_[std::size_t(index)];
    if (slot.Valid) {
        return true;
    }
    QImage image;
    if (OnGetSliceBitmap) {
        OnGetSliceBitmap(index, image);
    }
    // Only an exact n x n image is accepted, because DrawSlice uses measurement coordinates
    // directly as pixel positions in it. For n = 512, a 512 x 256 image is turned down and the
    // slot stays invalid, so the next Fetch asks the owner again.
    if (!image.isNull() && image.width() == n && image.height() == n) {
        slot.Image = image;
        slot.Valid = true;
        return true;
    }
    if (slot.Image.isNull()) {
        slot.Image = QImage(n, n, QImage::Format_RGB32);
        slot.Image.fill(Qt::black);
    }
    return false;
}

bool TZQM3DMeasurementAdjuster::HasSliceImage(int index) const
{
    return index >= 0 && index < static_cast<int>(cache_.size()) && cache_[std::size_t(index)].Valid;
}

void TZQM3DMeasurementAdjuster::SetSliceCount(int count)
{
    if (count == model_.SliceCount) {
        return;
    }
    model_.SliceCount = count;
    ResetCache();
}

void TZQM3DMeasurementAdjuster::SetMeasurement(const TZQM3DMeasurement& measurement)
{
    // Moving a point of the same measurement keeps the images already fetched; another Guid drops
    // them all.
    if (measurement.Guid != model_.Measurement.Guid) {
        ResetCache();
    }
    model_.Measurement = measurement;
    Fetch(measurement.SliceStartPos.SliceIndex);
    Fetch(measurement.SliceEndPos.SliceIndex);
    Relayout();
    update();
}

Currency TZQM3DMeasurementAdjuster::GetZoomFactor() const
{
    // The zoom is returned in ten-thousandths, rounded to the nearest: 1.5 becomes 15000.
    return static_cast<Currency>(std::llround(model_.Zoom * 10000.0));
}

void TZQM3DMeasurementAdjuster::Relayout()
{
    model_.Layout(4, 4, width() - 4, height() - 20);
    // Called after the model has its new layout, so a listener that calls GetZoomFactor gets the
    // new zoom.
    if (OnLayoutChanged) {
        OnLayoutChanged();
    }
}

void TZQM3DMeasurementAdjuster::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TZQM3DMeasurementAdjuster::DrawSlice(QPainter& painter, const TZQMAdjusterView& view, double zoom,
                                          const TZQM3DMeasurementSlicePos& pos)
{
    const int n = model_.SliceCount;
    if (pos.SliceIndex < 0 || pos.SliceIndex >= n || pos.SliceIndex >= static_cast<int>(cache_.size())) {
        return;
    }
    const QImage& image = cache_[std::size_t(pos.SliceIndex)].Image;
    if (image.isNull()) {
        return;
    }
    const QRect target(view.Rect.Left, view.Rect.Top, view.Rect.Right - view.Rect.Left,
                       view.Rect.Bottom - view.Rect.Top);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Each view shows half the image's width at full height, starting at column Offset. With a
    // 512-wide image and Offset 128 these are columns 128 to 383.
    painter.drawImage(target, image, QRect(view.Offset, 0, image.width() / 2, image.height()));
    painter.setPen(QPen(BgrToQColor(std::uint32_t(model_.Measurement.Color)), 1));
    // Maps image coordinates to the widget. With Left 4, Offset 128 and zoom 0.5, x = 228 lands at
    // 4 + 50 = 54.
    auto screen = [&](double x, double y) {
        return QPointF(view.Rect.Left + std::round((x - view.Offset) * zoom), view.Rect.Top + std::round(y * zoom));
    };
    painter.drawLine(screen(pos.InnerLimitPos.X, pos.InnerLimitPos.Y), screen(pos.OuterLimitPos.X, pos.OuterLimitPos.Y));
    const QPointF c = screen(pos.CurrentPos.X, pos.CurrentPos.Y);
    // For an upright or level ray the tick is a cross stroke of 4 pixels either way, whatever the
    // zoom. For a slanted ray the model gives the ends in image coordinates, so that tick scales
    // with the zoom.
    if (pos.InnerLimitPos.X == pos.OuterLimitPos.X) {
        painter.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
    } else if (pos.InnerLimitPos.Y == pos.OuterLimitPos.Y) {
        painter.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
    } else {
        double x1, y1, x2, y2;
        TZQM3DMeasurementAdjusterModel::TickEnds(pos, x1, y1, x2, y2);
        painter.drawLine(screen(x1, y1), screen(x2, y2));
    }
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    const QString number = QString::number(pos.SliceIndex + 1);
    const int ascent = QFontMetrics(font).ascent();
    // The number is drawn twice, one pixel apart in two colours, so that it stands out from the
    // image beneath.
    painter.setPen(BgrToQColor(0xFF0000));
    painter.drawText(view.Rect.Left + 2, view.Rect.Top + 2 + ascent, number);
    painter.setPen(BgrToQColor(0xFFFF00));
    painter.drawText(view.Rect.Left + 1, view.Rect.Top + 1 + ascent, number);
}

void TZQM3DMeasurementAdjuster::PaintViews(QPainter& painter, int width, int height, const TZQMAdjusterView& start,
                                           const TZQMAdjusterView& end, double zoom)
{
    painter.fillRect(0, 0, width, height, Qt::black);
    DrawSlice(painter, start, zoom, model_.Measurement.SliceStartPos);
    DrawSlice(painter, end, zoom, model_.Measurement.SliceEndPos);
}

void TZQM3DMeasurementAdjuster::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintViews(painter, width(), height(), model_.StartView, model_.EndView, model_.Zoom);
}

QImage TZQM3DMeasurementAdjuster::RenderToBitmap()
{
    const int n = model_.SliceCount;
    if (n <= 0) {
        return QImage();
    }
    QImage bitmap(n, n, QImage::Format_RGB32);
    TZQMAdjusterView start, end;
    double zoom = 1.0;
    // The layout goes into local variables, so the views used for painting the widget are not the
    // ones filled here.
    model_.Layout(0, 0, n, n, start, end, zoom);
    QPainter painter(&bitmap);
    PaintViews(painter, n, n, start, end, zoom);
    return bitmap;
}

void TZQM3DMeasurementAdjuster::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setCursor(CursorFromNumber(model_.OverRay(p.x(), p.y()) ? kMeas3DSelectCursor : crDefault));
}

void TZQM3DMeasurementAdjuster::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const TZQM3DMeasurementAdjusterModel::TPress press = model_.Press(p.x(), p.y());
    if (press.Action == TZQM3DMeasurementAdjusterModel::actPointPicked && OnPointPicked) {
        OnPointPicked(model_.Measurement.Guid, press.X, press.Y, press.StartPoint);
    } else if (press.Action == TZQM3DMeasurementAdjusterModel::actSliceClicked && OnSliceClicked) {
        OnSliceClicked(press.Slice);
    }
}
