/*
 * Connects a Qt widget to a status-bar model that holds the rows, panels and layout. The model
 * calls back through the functions set in AttachModel to measure text, request repaints and change
 * the height; the widget passes it width, mouse events and status tips. Painting walks the visible
 * panels that touch the dirty area and draws each in layers. The derived bar owns its model, so it
 * attaches it only in its own constructor body, and adds the glyph pictures and the hint window.
 */
#include "controls/qt/RQStatusBarEx.h"

#include "controls/qt/QtColors.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>

namespace {

// Translates Qt's button into the number handed to the model's MouseDown; a button other than
// these three gives 0.
int MouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 3;
    default:
        return 0;
    }
}

// Packs modifiers and held buttons into one bit set. On a press Qt already counts the new button
// among the held ones, so a left click carries ssLeft.
unsigned ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    unsigned shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The LUT-state pictures: the curve of each state on a white square.
QImage LutImage(int type)
{
    QImage image(kStatusImageSize, kStatusImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(1, 1, 14, 14), Qt::white);
    p.setPen(QColor(64, 64, 64));
    p.drawRect(QRect(1, 1, 13, 13));
    p.setPen(QColor(0, 0, 160));
    QPolygon curve;
    // Twelve points, with t running from 0 to 1. The value scales to 0..11 and is subtracted from
    // 13 because y grows downwards. For the log curve at x = 5, t is 5/11 and v about 0.707, so
    // the point is (7, 6).
    for (int x = 0; x <= 11; ++x) {
        const double t = x / 11.0;
        double v = t;
        switch (type) {
        case rqsiLog:
            v = std::log1p(9 * t) / std::log(10.0);
            break;
        case rqsiLowEq:
            // The equalised states blend an S-curve with the straight line, with S-curve shares of
            // 0.3, 0.6 and 1. Each blend still starts at 0 and ends at 1.
            v = t * t * (3 - 2 * t) * 0.3 + t * 0.7;
            break;
        case rqsiMediumEq:
            v = t * t * (3 - 2 * t) * 0.6 + t * 0.4;
            break;
        case rqsiHighEq:
            v = t * t * (3 - 2 * t);
            break;
        // Types without a formula keep the straight line; for the face the curve is computed but
        // not drawn.
        default:
            break;
        }
        curve << QPoint(2 + x, 13 - static_cast<int>(v * 11));
    }
    if (type == rqsiHappyFace) {
        p.setBrush(QColor(255, 220, 0));
        p.drawEllipse(QRect(2, 2, 11, 11));
        p.drawPoint(6, 6);
        p.drawPoint(9, 6);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 200 to
        // 340 degrees is the lower arc, the smile.
        p.drawArc(QRect(5, 6, 6, 5), 200 * 16, 140 * 16);
    } else {
        p.drawPolyline(curve);
    }
    return image;
}

}  // namespace

TRQCustomStatusBarEx::TRQCustomStatusBarEx(TRQCustomStatusBarModel& model, QWidget* parent)
    : TRQCustomStatusBarEx(model, parent, true)
{
}

// With attach false the model is only bound as a reference and not touched, because a derived
// class may pass a member that is not constructed yet.
TRQCustomStatusBarEx::TRQCustomStatusBarEx(TRQCustomStatusBarModel& model, QWidget* parent, bool attach)
    : QWidget(parent), model_(model)
{
    // Without tracking, Qt sends moves only while a button is held, and the model would not hear
    // of plain hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (attach)
        AttachModel();
}

void TRQCustomStatusBarEx::AttachModel()
{
    model_.TextWidth = [this](const TRQPanelFont& font, const std::string& text) {
        return QFontMetrics(PanelFont(font)).horizontalAdvance(QString::fromStdString(text));
    };
    model_.OnInvalidate = [this](const TRect& rect) {
        // An empty rectangle from the model stands for the whole bar. The same area is collected
        // in pending_ and given to Qt.
        const QRect r = rect.IsEmpty() ? this->rect() : ToQRect(rect);
        pending_ = pending_.united(r);
        update(r);
    };
    model_.OnHeightChanged = [this](int height) { setFixedHeight(height); };
    // The callback only reports later changes, so the current height is taken over here.
    setFixedHeight(model_.GetHeight());
}

QFont TRQCustomStatusBarEx::PanelFont(const TRQPanelFont& font) const
{
    QFont f = this->font();
    f.setBold(font.Bold);
    return f;
}

QImage TRQCustomStatusBarEx::GlyphImage(int) const { return {}; }

// Refits the panels one by one and realigns once at the end, when the widths have been updated.
void TRQCustomStatusBarEx::RemeasureTexts()
{
    for (int r = 0; r < model_.GetRowCount(); ++r)
        for (int p = 0; p < model_.GetRow(r)->GetPanelCount(); ++p)
            model_.RefitPanel(*model_.GetRow(r)->GetPanel(p));
    model_.Realign();
}

bool TRQCustomStatusBarEx::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        model_.ShowHintText(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
        // Reporting the tip as handled stops Qt from passing it on to the parent widget.
        return true;
    }
    const bool result = QWidget::event(event);
    // Runs after the base class has processed the event, so the measuring uses the updated font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)
        RemeasureTexts();
    return result;
}

void TRQCustomStatusBarEx::paintEvent(QPaintEvent* event)
{
    ++paintCount_;
    // Cleared before drawing, so that it collects only what is invalidated from this paint on.
    pending_ = QRect();
    QPainter painter(this);
    PaintBar(painter, event->rect());
}

void TRQCustomStatusBarEx::PaintBar(QPainter& painter, const QRect& clip)
{
    for (int r = 0; r < model_.GetRowCount(); ++r) {
        const TRQStatusBarRow* row = model_.GetRow(r);
        if (!row->GetVisible())
            continue;
        for (int p = 0; p < row->GetPanelCount(); ++p) {
            const TRQStatusPanel* panel = row->GetPanel(p);
            if (!panel->GetVisible() || panel->GetWidth() <= 0)
                continue;
            if (!clip.intersects(ToQRect(panel->Bounds())))
                continue;
            PaintPanel(painter, *panel);
        }
    }
}

// Draws from back to front: bevel, background, progress, glyph, text. Each later layer may cover
// the earlier ones, so the order matters.
void TRQCustomStatusBarEx::PaintPanel(QPainter& painter, const TRQStatusPanel& panel)
{
    const QPalette& pal = palette();
    QRect rect = ToQRect(panel.Bounds());
    if (panel.GetBevel() != 0) {
        // Each pass draws one edge and continues with the rectangle it returns. Bevel 1 is sunken,
        // any other non-zero value raised.
        for (int i = 0; i < panel.GetBevelWidth(); ++i)
            rect = DrawEdgeRect(painter, rect, panel.GetBevel() == 1 ? edSunkenOuter : edRaisedInner);
    }
    const int margin = panel.GetMargin();
    rect.adjust(margin, margin, -margin, -margin);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(rect, TColorToQColor(panel.GetColor(), pal));
    const QFont font = PanelFont(panel.GetFont());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.boundingRect("X").height();
    const QColor textColour = TColorToQColor(panel.GetFont().Color, pal);

    if (panel.GetShowProgress()) {
        int start = rect.left();
        if (!panel.GetProgressText().empty()) {
            const QString label = QString::fromStdString(panel.GetProgressText());
            painter.setPen(textColour);
            painter.drawText(QRect(rect.left() + 2, rect.top() + (rect.height() - textHeight) / 2,
                                   metrics.horizontalAdvance(label) + 1, textHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
            // The label begins 2 pixels in and leaves 2 more before the bar: with rect.left() 10
            // and a label 30 wide, the bar starts at 44.
            start = rect.left() + metrics.horizontalAdvance(label) + 4;
        }
        // One past the last pixel, unlike QRect::right(), so that fillEnd - start is a plain
        // width.
        const int right = rect.left() + rect.width();
        if (right > start) {
            const int fillEnd = ShadedBarFillEnd(start, right, panel.ProgressPercent());
            const std::vector<TColor> rows = ShadedBarRows(panel.GetProgressColor(), rect.height());
            // One horizontal line per shade, from top to bottom; nothing is drawn when the filled
            // part is empty.
            for (int y = 0; y < static_cast<int>(rows.size()) && fillEnd > start; ++y)
                painter.fillRect(QRect(start, rect.top() + y, fillEnd - start, 1),
                                 TColorToQColor(rows[static_cast<std::size_t>(y)]));
        }
    }
    if (panel.GetGlyph() != 0) {
        const QImage glyph = GlyphImage(panel.GetGlyph());
        if (!glyph.isNull()) {
            int x = rect.left();
            // Alignment 1 is right with a spare pixel, 2 is centred, the rest left. In a rectangle
            // at 0 of width 100, a 16-pixel glyph lands at 83, 42 or 0.
            if (panel.GetAlignment() == 1)
                x = rect.left() + rect.width() - glyph.width() - 1;
            else if (panel.GetAlignment() == 2)
                x = rect.left() + (rect.width() - glyph.width()) / 2;
            painter.drawImage(QPoint(x, rect.top() + (rect.height() - glyph.height()) / 2), glyph);
        }
    }
    if (!panel.GetText().empty()) {
        const QString text = QString::fromStdString(panel.GetText());
        const int width = metrics.horizontalAdvance(text);
        int x = rect.left();
        if (panel.GetAlignment() == 1)
            x = rect.left() + rect.width() - width - 1;
        else if (panel.GetAlignment() == 2)
            x = rect.left() + (rect.width() - width) / 2;
        // Text wider than the panel gets an x left of it when right-aligned or centred, so it is
        // clipped. Save and restore keep that clip from reaching the next panel.
        painter.save();
        painter.setClipRect(rect);
        painter.setPen(textColour);
        painter.drawText(QRect(x, rect.top() + (rect.height() - textHeight) / 2, width + 1, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
}

void TRQCustomStatusBarEx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    model_.SetWidth(width());
}

void TRQCustomStatusBarEx::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    model_.MouseDown(MouseButton(event->button()), ShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TRQCustomStatusBarEx::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    model_.MouseMove(ShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TRQCustomStatusBarEx::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    model_.MouseEnter();
}

void TRQCustomStatusBarEx::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    model_.MouseLeave();
}

// The base class is constructed before the member model_, so it receives only a reference and must
// not use it; AttachModel follows once the member exists.
TRQStatusBarEx::TRQStatusBarEx(QWidget* parent) : TRQCustomStatusBarEx(model_, parent, false)
{
    AttachModel();
    // The state number is the index into images_, which has 7 slots, so rqsiHappyFace must stay
    // below 7.
    for (int i = rqsiLinear; i <= rqsiHappyFace; ++i)
        images_[static_cast<std::size_t>(i)] = LutImage(i);
    hint_.SetDisplayTime(1000);
    hint_.SetPositionType(hptBottomRight);
    hint_.SetHintColor(0xE1FAFF);
    hint_.SetAutoHide(true);
    model_.ShowPanelHint = [this](const std::string& text, int x, int y) {
        // The model gives widget coordinates, while the hint is placed on the screen. Text and
        // position are set before it becomes visible.
        const QPoint global = mapToGlobal(QPoint(x, y));
        hint_.SetHintText(QString::fromStdString(text));
        hint_.SetXPosition(global.x() - 10);
        hint_.SetYPosition(global.y());
        hint_.SetHintVisible(true);
    };
    model_.HidePanelHint = [this] { hint_.SetHintVisible(false); };
    // The model was built before the widget existed: measure the panels'
    // texts and lay them out.
    RemeasureTexts();
}

// The fixed panels are fitted first, because the base version ends with the realignment that has
// to see their new widths.
void TRQStatusBarEx::RemeasureTexts()
{
    model_.FitFixedPanelsToTexts();
    TRQCustomStatusBarEx::RemeasureTexts();
}

QImage TRQStatusBarEx::GlyphImage(int glyph) const
{
    // Guards the array index; the null image makes PaintPanel skip the glyph.
    if (glyph <= rqsiNone || glyph > rqsiHappyFace)
        return {};
    return images_[static_cast<std::size_t>(glyph)];
}
