/*
 * Paints two curves of slice angles as a strip and reports clicks on its lock marks. All values
 * live in the model; a setter changes one of them and schedules a repaint. paintEvent asks the
 * model to convert angles and slices to pixels for the current widget size, and mousePressEvent
 * asks it which mark lies under the pointer. Nothing is cached between paints, so a resize needs
 * no extra handling.
 */
#include "volume/qt/ZQMAngleViewer.h"

#include "controls/qt/QtColors.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {


}  // namespace

TZQMAngleViewer::TZQMAngleViewer(QWidget* parent) : QWidget(parent)
{
    // Valid because paintEvent fills the whole rectangle first; Qt no longer clears it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("ZQMAngleViewer"));
}

void TZQMAngleViewer::SetSliceAngles1(const std::vector<std::string>* list)
{
    TZQMAngleViewerModel::SetSliceAngles(model_.Angles1, list);
    update();
}

void TZQMAngleViewer::SetSliceAngles2(const std::vector<std::string>* list)
{
    TZQMAngleViewerModel::SetSliceAngles(model_.Angles2, list);
    update();
}

void TZQMAngleViewer::SetSliceLocks(const std::vector<bool>& locks)
{
    // The position in this list is the slice number, which paintEvent uses to place the mark and
    // OnLockClick reports.
    model_.Locks = locks;
    update();
}

void TZQMAngleViewer::SetColor1(std::uint32_t colour)
{
    model_.Angle1Color = colour;
    update();
}

void TZQMAngleViewer::SetColor2(std::uint32_t colour)
{
    model_.Angle2Color = colour;
    update();
}

void TZQMAngleViewer::SetMinAngle(double angle)
{
    model_.MinAngle = angle;
    update();
}

void TZQMAngleViewer::SetMaxAngle(double angle)
{
    model_.MaxAngle = angle;
    update();
}

void TZQMAngleViewer::SetHighLightPosition(double position)
{
    model_.HighLightPosition = position;
    update();
}

void TZQMAngleViewer::SetHightLightColor(std::uint32_t colour)
{
    model_.HighLightColor = colour;
    update();
}

void TZQMAngleViewer::SetVisibleAreaBeginIndicator(double position)
{
    model_.VisibleAreaBeginIndicator = position;
    update();
}

void TZQMAngleViewer::SetVisibleAreaEndIndicator(double position)
{
    model_.VisibleAreaEndIndicator = position;
    update();
}

void TZQMAngleViewer::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.fillRect(rect(), BgrToQColor(model_.BackgroundColor));
    int x1 = 0, x2 = 0;
    // Painted right after the background so that the guide lines, highlight and curves stay
    // visible on top of the band. When the model answers false, no band is drawn.
    if (model_.VisibleBand(w, x1, x2)) {
        painter.setPen(BgrToQColor(0xC0C0C0));
        painter.setBrush(BgrToQColor(0xF0F0F0));
        painter.drawPolygon(QPolygon({QPoint(x1, h), QPoint(x2, h), QPoint(x2, 0), QPoint(x1, 0)}));
        painter.setBrush(Qt::NoBrush);
    }
    // Level guide lines at -15, 0 and 15 degrees, with the zero line in its own colour.
    const std::pair<double, std::uint32_t> lines[] = {{-15.0, 0xC0C0C0}, {0.0, 0x000000}, {15.0, 0xC0C0C0}};
    for (const auto& [angle, colour] : lines) {
        const int y = model_.AngleToRow(angle, h);
        painter.setPen(BgrToQColor(colour));
        painter.drawLine(0, y, w, y);
    }
    int x = 0;
    if (model_.HighLightColumn(w, x)) {
        painter.setPen(BgrToQColor(model_.HighLightColor));
        painter.drawLine(x, 0, x, h);
    }
    // The second curve is painted later and covers the first where they meet. The pairs hold
    // pointers, so the angle lists are not copied on each paint.
    for (const auto& [values, colour] : {std::make_pair(&model_.Angles1, model_.Angle1Color),
                                         std::make_pair(&model_.Angles2, model_.Angle2Color)}) {
        const std::vector<TPoint> points = model_.CurvePoints(*values, w, h);
        if (points.empty()) {
            continue;
        }
        painter.setPen(BgrToQColor(colour));
        QPolygon line;
        for (const TPoint& p : points) {
            line << QPoint(p.X, p.Y);
        }
        // A polyline through one point draws nothing, so a single value needs drawPoint to be
        // seen.
        if (line.size() == 1) {
            painter.drawPoint(line.first());
        } else {
            painter.drawPolyline(line);
        }
    }
    // Lock marks take the second curve's colour for both outline and fill.
    painter.setPen(BgrToQColor(model_.Angle2Color));
    painter.setBrush(BgrToQColor(model_.Angle2Color));
    for (std::size_t i = 0; i < model_.Locks.size(); ++i) {
        if (model_.Locks[i]) {
            const int m = model_.LockPosInView(static_cast<int>(i), w);
            // A triangle standing on the bottom edge, 10 pixels wide and 10 high. For m = 50 and h
            // = 40 its corners are (45, 40), (55, 40) and (50, 30).
            painter.drawPolygon(QPolygon({QPoint(m - 5, h), QPoint(m + 5, h), QPoint(m, h - 10)}));
        }
    }
}

void TZQMAngleViewer::mousePressEvent(QMouseEvent* event)
{
    // The base handler ignores the event, so the press also travels on to the parent widget.
    QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    // Takes the same width and height as the painting, so the test matches the marks on screen. A
    // negative answer means no mark was hit.
    const int slice = model_.LockAt(p.x(), p.y(), width(), height());
    if (slice >= 0 && OnLockClick) {
        OnLockClick(this, slice);
    }
}
