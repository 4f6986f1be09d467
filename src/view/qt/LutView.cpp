/*
 * Connects a LUT model to a Qt widget. Mouse and resize events are translated into model calls,
 * and the model answers through callbacks that request painting or the mouse capture. For each
 * paint the model supplies a finished drawing, which paintEvent only has to stroke. The colour,
 * type and option setters write plain model fields and therefore request the repaint themselves.
 */
#include "view/qt/LutView.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "controls/qt/Cursors.h"
#include "controls/qt/QtColors.h"

namespace {

constexpr TCursor kContrastBrightnessCursor = 6668;

// Qt's buttons() reports the state after the event, so on a release the button just let go is
// missing from the result.
TShiftState LutShiftOf(const QMouseEvent* event)
{
    TShiftState shift = 0;
    if (event->buttons() & Qt::LeftButton)
        shift |= ssLeft;
    if (event->buttons() & Qt::RightButton)
        shift |= ssRight;
    if (event->buttons() & Qt::MiddleButton)
        shift |= ssMiddle;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= ssShift;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= ssCtrl;
    if (event->modifiers() & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

TMouseButton LutButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    // Any button other than right or middle counts as the left one.
    default:
        return mbLeft;
    }
}

} // namespace

TRQLutView::TRQLutView(QWidget* parent) : QWidget(parent)
{
    resize(300, 100);
    // Set by hand because Qt holds back the resize event of a hidden widget until it is shown, and
    // the model needs a size before that.
    model_.Width = 300;
    model_.Height = 100;
    setCursor(CursorFromNumber(kContrastBrightnessCursor));
    // update() queues a paint, while repaint() paints before it returns.
    model_.OnInvalidate = [this] { update(); };
    model_.OnRepaint = [this] { repaint(); };
    model_.OnCaptureMouse = [this](bool capture) {
        if (capture)
            grabMouse();
        else
            releaseMouse();
    };
}

TRQLutView::~TRQLutView()
{
    // Detaches the model from the image interface while the model is still whole.
    model_.SetImageDataInterface(nullptr);
}

void TRQLutView::SetLutColor(TColor color)
{
    model_.LutColor = color;
    update();
}

void TRQLutView::SetLutType(TLutType type)
{
    model_.LutType = type;
    update();
}

void TRQLutView::SetShowGamma(bool show)
{
    model_.ShowGamma = show;
    update();
}

void TRQLutView::SetUseAutoMinMax(bool use)
{
    model_.UseAutoMinMax = use;
    update();
}

void TRQLutView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    model_.Width = width();
    model_.Height = height();
    update();
}

void TRQLutView::paintEvent(QPaintEvent*)
{
    TRQLutViewDrawing drawing;
    model_.Draw(drawing);
    QPainter painter(this);
    // A polyline needs at least two points.
    if (drawing.Curve.size() > 1) {
        QPolygon polyline;
        for (const TPoint& point : drawing.Curve)
            polyline << QPoint(point.X, point.Y);
        painter.setPen(TColorToQColor(model_.LutColor, palette()));
        painter.drawPolyline(polyline);
    }
    if (drawing.Band) {
        const QColor colour = TColorToQColor(drawing.BandColor, palette());
        painter.setPen(colour);
        painter.setBrush(QBrush(colour, Qt::DiagCrossPattern));
        // The band's edges may arrive in either order, so they are sorted first.
        const int left = std::min(drawing.BandLeft, drawing.BandRight);
        const int right = std::max(drawing.BandLeft, drawing.BandRight);
        // The outline falls one pixel beyond the QRect's right and bottom. Edges 80 and 30 give a
        // rectangle from 30 to 79 with its outline ending at 80; at height 100 it ends on the last
        // row, 99. For equal edges, say 50, the max keeps the right side at 50 instead of 49.
        painter.drawRect(QRect(QPoint(left, 0), QPoint(std::max(right - 1, left), height() - 2)));
    }
}

void TRQLutView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    TShiftState shift = LutShiftOf(event);
    // The pressed button counts as held, whatever the button state reports.
    if (event->button() == Qt::LeftButton)
        shift |= ssLeft;
    else if (event->button() == Qt::RightButton)
        shift |= ssRight;
    model_.MouseDown(LutButtonOf(event->button()), shift, p.x(), p.y());
}

void TRQLutView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    model_.MouseMove(LutShiftOf(event), p.x(), p.y());
}

void TRQLutView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    model_.MouseUp(LutButtonOf(event->button()), LutShiftOf(event), p.x(), p.y());
}
