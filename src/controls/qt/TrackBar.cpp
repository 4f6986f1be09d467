/*
 * Shows the slider and turns user input into calls on a model, which holds the range, position and
 * geometry, while the widget keeps colours, caption and frame. Mouse and key handlers hand their
 * input to the model, and its callbacks, set in the constructor, come back to repaint and to
 * notify the owner. Painting asks the model for a fresh layout from the current size, caption and
 * font metrics and draws from that alone, so a setter has to store its value and request a
 * repaint, with no layout to refresh.
 */
#include "controls/qt/TrackBar.h"

#include "controls/qt/QtColors.h"
#include "coretal/Trace.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TRQTrackBar::TRQTrackBar(QWidget* parent) : QWidget(parent)
{
    setGeometry(20, 20, 150, 40);
    setFocusPolicy(Qt::StrongFocus);
    // The owner's handler is looked up at the time of the call, so it may be assigned or replaced
    // after construction. update() merely queues a paint, which therefore normally runs after the
    // handler has returned and shows what the handler changed as well.
    model_.OnChange = [this]() {
        update();
        if (OnChange) {
            OnChange(this);
        }
    };
    model_.OnDisabledClick = [this]() {
        if (OnDisabledClick) {
            OnDisabledClick(this);
        }
    };
}

void TRQTrackBar::SetValueSpacing(int spacing)
{
    model_.SetValueSpacing(spacing);
    update();
}

void TRQTrackBar::SetMinValue(int value)
{
    model_.SetMinValue(value);
}

void TRQTrackBar::SetMaxValue(int value)
{
    model_.SetMaxValue(value);
}

// The repaint is requested here because a position set from code does not come back through the
// model's change callback.
void TRQTrackBar::SetPosition(int value)
{
    model_.SetPosition(value);
    update();
}

void TRQTrackBar::SetValueWidth(int width)
{
    model_.SetValueWidth(width);
    update();
}

void TRQTrackBar::SetCaptionHeight(int height)
{
    model_.SetCaptionHeight(height);
    update();
}

void TRQTrackBar::SetMarkerWidth(int width)
{
    model_.SetMarkerWidth(width);
    update();
}

void TRQTrackBar::SetMarkerHeight(int height)
{
    model_.SetMarkerHeight(height);
    update();
}

void TRQTrackBar::SetLineHeight(int height)
{
    model_.SetLineHeight(height);
    update();
}

void TRQTrackBar::SetPadding(int padding)
{
    model_.SetPadding(padding);
    update();
}

void TRQTrackBar::SetTickMarkFrequency(double frequency)
{
    model_.TickMarkFrequency = frequency;
    update();
}

void TRQTrackBar::SetOrientation(TRQTrackBarOrientation orientation)
{
    // The comparison has to come before the assignment below, which would make both sides equal.
    // The top left corner stays in place: a control of 150 by 40 becomes 40 by 150, and setting
    // the same orientation again swaps nothing.
    if (orientation != model_.Orientation && !Loading) {
        setGeometry(x(), y(), height(), width());
    }
    model_.Orientation = orientation;
    update();
}

void TRQTrackBar::SetValueStyle(TRQTrackBarValueStyle style)
{
    model_.ValueStyle = style;
    update();
}

// This switch lives in the model and leaves the QWidget enabled, so mouse and key events still
// arrive and are handed on. setEnabled(false) in contrast makes Qt withhold them. Line and marker
// look disabled in both cases; ticks and texts follow this switch alone.
void TRQTrackBar::SetTrackBarEnabled(bool enabled)
{
    model_.EnableTrackBar = enabled;
    update();
}

void TRQTrackBar::SetEnabledInvalidate(bool enabled)
{
    setEnabled(enabled);
    update();
}

void TRQTrackBar::SetCaption(const std::string& caption)
{
    caption_ = caption;
    update();
}

void TRQTrackBar::SetColors()
{
    update();
}

// The rounded frame is drawn in the rectangle given here, not in the widget's own, so after a
// resize it stays as it was until this is called again.
void TRQTrackBar::SetFrame(const TRQFrameParams& params)
{
    frame_ = params;
    update();
}

void TRQTrackBar::SetFrameStyle(TRQFrameStyle style)
{
    frameStyle_ = style;
    update();
}

QFont TRQTrackBar::SmallFont() const
{
    QFont small = QApplication::font();
    small.setPointSize(7);
    return small;
}

// Measures with the two fonts that paintEvent draws with, so that the positions in the layout fit
// the drawn text. The lambdas hold their font metrics by value because they are used after this
// method has returned.
TRQTextMetrics TRQTrackBar::Metrics() const
{
    TRQTextMetrics metrics;
    const QFontMetrics normal(font());
    const QFontMetrics small(SmallFont());
    metrics.Width = [normal](const std::string& t) { return normal.horizontalAdvance(QString::fromStdString(t)); };
    metrics.Height = normal.height();
    metrics.SmallWidth = [small](const std::string& t) { return small.horizontalAdvance(QString::fromStdString(t)); };
    metrics.SmallHeight = small.height();
    return metrics;
}

namespace {

// Created at the first use and shared by all track bars.
CSimpleTrace& TrackBarTrace()
{
    static CSimpleTrace trace("Controls", "TrackBar", false);
    return trace;
}

// A system colour is taken from the palette first, so that darkening works on
// its real value.
QColor Darkened(TColor color, const QPalette& palette)
{
    const TColor resolved = QColorToTColor(TColorToQColor(color, palette));
    return TColorToQColor(DarkenTrackBarColor(resolved), palette);
}

// The right and bottom of a TRect lie just outside it, while a QRect built from two points
// includes both, hence the minus one. Left 10 and Right 20 become the columns 10 to 19, a width of
// 10.
QRect Rect(const TRect& r)
{
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

}  // namespace

// Disabled is tested before focus, because a control whose track bar is switched off in the model
// can still hold the keyboard focus and must keep its disabled colour.
QColor TRQTrackBar::CurrentLineColor() const
{
    const QPalette pal = palette();
    if (!isEnabled() || !model_.EnableTrackBar) {
        return TColorToQColor(DisabledLineColor, pal);
    }
    if (hasFocus()) {
        return Darkened(LineColor, pal);
    }
    return TColorToQColor(LineColor, pal);
}

QColor TRQTrackBar::CurrentMarkerColor() const
{
    const QPalette pal = palette();
    if (!isEnabled() || !model_.EnableTrackBar) {
        return TColorToQColor(DisabledMarkerColor, pal);
    }
    if (hasFocus()) {
        // clNone means that no focus colour was chosen, so it has to be caught before the
        // conversion to a drawable colour.
        return FocusedMarkerColor == clNone ? Darkened(MarkerColor, pal) : TColorToQColor(FocusedMarkerColor, pal);
    }
    return TColorToQColor(MarkerColor, pal);
}

// The order of drawing is the stacking order: background, line, ticks, marker, texts, and the
// frame on top. When the layout reports that the track is not to be drawn, the background and the
// frame are still painted.
void TRQTrackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette pal = palette();
    const int W = width();
    const int H = height();
    painter.fillRect(rect(), TColorToQColor(BackGroundColor, pal));
    const TRQTrackBarLayout layout = model_.Layout(W, H, caption_, Metrics());
    if (layout.DrawTrack) {
        // Track.
        const QRect line = Rect(layout.Line);
        painter.fillRect(line, CurrentLineColor());
        if (LineStyle != tbsOriginal) {
            DrawEdgeRect(painter, line, LineStyle == tbs3draised ? edRaisedOuter : edSunkenOuter);
        }
        // Tick scale.
        const bool trackBarEnabled = model_.EnableTrackBar;
        if (!layout.Ticks.empty()) {
            painter.setPen(trackBarEnabled ? QColor(Qt::black) : TColorToQColor(DisabledTickColor, pal));
            // Both end points belong to a line, so each tick covers the 11 rows from 0 to 10; the
            // horizontal line in row 2 ties them together.
            for (int x : layout.Ticks) {
                painter.drawLine(x, 0, x, 10);
            }
            painter.drawLine(layout.TickLineLeft, 2, layout.TickLineRight, 2);
        }
        const QColor textColour = TColorToQColor(trackBarEnabled ? ValueTextColor : DisabledValueTextColor, pal);
        const QString value = QString::number(model_.GetPosition());
        if (layout.SmallFontLabels) {
            painter.setFont(SmallFont());
            painter.setPen(trackBarEnabled ? TColorToQColor(ValueTextColor, pal) : TColorToQColor(DisabledTickColor, pal));
            // The layout gives the top of a text but drawText wants its baseline, so the ascent is
            // added: a top of 4 with an ascent of 9 puts the baseline at 13. The metrics must be
            // taken after the small font is set.
            const QFontMetrics small(painter.font());
            painter.drawText(layout.MaxText.X, layout.MaxText.Y + small.ascent(), QString::number(model_.GetMaxValue()));
            painter.drawText(layout.MinText.X, layout.MinText.Y + small.ascent(), QString::number(model_.GetMinValue()));
        }
        // Marker.
        const TRect m = layout.Marker;
        painter.setBrush(CurrentMarkerColor());
        if (layout.PointedMarker) {
            painter.setPen(QColor(0x40, 0x40, 0x40));
            // The outline runs down the left side, along the bottom, up the right side and to an
            // apex five pixels above the top. A marker with Left 10, Top 20, Right 20, Bottom 40
            // and an apex at 15 gives (10,20), (10,39), (20,39), (20,20) and (15,15). The white
            // lines come afterwards because they lighten the left edge and left slope over the
            // dark outline.
            const QPoint points[5] = {QPoint(m.Left, m.Top), QPoint(m.Left, m.Bottom - 1), QPoint(m.Right, m.Bottom - 1),
                                      QPoint(m.Right, m.Top), QPoint(layout.MarkerApexX, m.Top - 5)};
            painter.drawPolygon(points, 5);
            painter.setPen(Qt::white);
            painter.drawLine(m.Left, m.Bottom, m.Left, m.Top);
            painter.drawLine(m.Left, m.Top, layout.MarkerApexX, m.Top - 5);
        } else {
            painter.setPen(Qt::black);
            // With a one pixel pen drawRect covers one pixel more than the rectangle's width and
            // height, so the rectangle is shrunk to keep the outline inside the marker.
            painter.drawRect(Rect(m).adjusted(0, 0, -1, -1));
            if (MarkerStyle != tbsOriginal) {
                DrawEdgeRect(painter, Rect(m), MarkerStyle == tbs3draised ? edRaised : edSunken);
            }
        }
        painter.setBrush(Qt::NoBrush);
        // Value text and caption.
        painter.setPen(layout.SmallFontLabels ? (trackBarEnabled ? TColorToQColor(ValueTextColor, pal)
                                                                 : TColorToQColor(DisabledTickColor, pal))
                                              : textColour);
        // The painter's font still depends on the branch above: the small font if end labels were
        // drawn, otherwise the widget's own. The caption sets the normal font again, so it never
        // appears small.
        const QFontMetrics valueMetrics(painter.font());
        painter.drawText(layout.ValueText.X, layout.ValueText.Y + valueMetrics.ascent(), value);
        painter.setFont(font());
        painter.setPen(textColour);
        const QFontMetrics normal(font());
        painter.drawText(layout.CaptionText.X, layout.CaptionText.Y + normal.ascent(),
                         QString::fromStdString(caption_));
    }
    DrawFrame(painter);
}

// Returns true when the chosen style was drawn in full or asks for nothing, and false for an empty
// rectangle, a ring without area or a style that no case handles. The paint code ignores the
// result.
bool TRQTrackBar::DrawFrame(QPainter& painter)
{
    switch (frameStyle_) {
    case frsNone:
        return true;
    case frsRaised:
        DrawEdgeRect(painter, rect(), edRaised);
        return true;
    case frsRounded: {
        const TRect r = frame_.Rect;
        if (r.Width() == 0 || r.Height() == 0) {
            return false;
        }
        const QColor colours[4] = {QColor(0xC0, 0xC0, 0xC0), QColor(0xA0, 0xA0, 0xA4), QColor(0xA0, 0xA0, 0xA4),
                                   QColor(0x80, 0x80, 0x80)};
        const int ring = frame_.RingWidth;
        // The corner size is a diameter: 8 gives a radius of 4.
        const qreal corner = frame_.CornerSize / 2.0;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int k = 0; k < 4; ++k) {
            const int left = r.Left + k * ring;
            const int top = r.Top + k * ring;
            const int right = r.Width() - k * ring;
            const int bottom = r.Height() - k * ring;
            // A small rectangle or a wide ring leaves no room before the fourth round. The rings
            // already painted stay, and the painter state is restored on this way out too, because
            // each save() needs its restore().
            if (right <= left || bottom <= top) {
                CSimpleTrace& trace = TrackBarTrace();
                trace.BeginLine();
                trace << "TRQTrackBar::DrawFrame: ring " << k << " has no area; the frame stops there";
                trace.WriteLine();
                painter.restore();
                return false;
            }
            // Each ring is the area between two rounded rectangles and is filled rather than
            // stroked, so its thickness is the ring width and no pen setting matters.
            QPainterPath outer;
            outer.addRoundedRect(QRectF(left, top, right - left, bottom - top), corner, corner);
            QPainterPath inner;
            inner.addRoundedRect(QRectF(left + ring, top + ring, right - left - 2 * ring, bottom - top - 2 * ring),
                                 corner, corner);
            painter.fillPath(outer.subtracted(inner), colours[k]);
        }
        painter.restore();
        return true;
    }
    }
    return false;
}

// With an OnMouseDown handler assigned, neither the focus request nor the model call below is
// reached. Otherwise any button requests the focus, and the model is told whether it was the left
// one.
void TRQTrackBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) {
        OnMouseDown(this, event->button(), p.x(), p.y());
        return;
    }
    setFocus(Qt::MouseFocusReason);
    model_.MouseDown(event->button() == Qt::LeftButton, p.x(), p.y(), width(), height());
    update();
}

void TRQTrackBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // In a move event button() is empty and the held buttons are in buttons(). No repaint is
    // requested here; it comes through the model's change callback.
    model_.MouseMove(event->buttons() & Qt::LeftButton, p.x(), p.y(), width(), height());
}

// The model is not told of the release. It can see the end of a drag from the left button state
// that every move passes along.
void TRQTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseUp) {
        OnMouseUp(this, event->button(), p.x(), p.y());
    }
}

void TRQTrackBar::keyPressEvent(QKeyEvent* event)
{
    TRQTrackBarModel::TKey key = TRQTrackBarModel::keyOther;
    switch (event->key()) {
    case Qt::Key_Left: key = TRQTrackBarModel::keyLeft; break;
    case Qt::Key_Right: key = TRQTrackBarModel::keyRight; break;
    case Qt::Key_Up: key = TRQTrackBarModel::keyUp; break;
    case Qt::Key_Down: key = TRQTrackBarModel::keyDown; break;
    default: break;
    }
    // While the track bar is switched off, each key that arrives is shown to the model and then
    // accepted whatever the model answers, so it does not travel on to the parent widget. When it
    // is switched on, keys the model does not use go to the base class, which lets the parent have
    // them.
    if (!model_.EnableTrackBar) {
        model_.KeyDown(key);
        event->accept();
        return;
    }
    if (model_.KeyDown(key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Line and marker colours depend on hasFocus(), so both gaining and losing the focus need a
// repaint.
void TRQTrackBar::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TRQTrackBar::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}
