/*
 * Paints a caption followed by dots that a 250 ms timer moves on while the label is active. The
 * two friend functions change caption and activity, Tick raises step_, and PaintedText turns the
 * step into dots.
 */
#include "controls/qt/RQAnimatedLabel.h"

#include <QPainter>

namespace {

constexpr int kStepMs = 250;
constexpr int kMaxDots = 3;

}  // namespace

TRQAnimatedLabel::TRQAnimatedLabel(QWidget* parent) : QWidget(parent)
{
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void TRQAnimatedLabel::SetAlignment(Qt::Alignment alignment)
{
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    update();
}

QString TRQAnimatedLabel::PaintedText() const
{
    if (!active_ || step_ < 0)
        return caption_;
    // The remainder by 4 gives 0, 1, 2 and 3 dots, then none again; step 6 paints two.
    return caption_ + QString(step_ % (kMaxDots + 1), QLatin1Char('.'));
}

void TRQAnimatedLabel::Tick()
{
    if (!active_)
        return;
    ++step_;
    update();
}

void TRQAnimatedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(alignment_), PaintedText());
}

void SetAnimatedLabelText(TRQAnimatedLabel* label, const QString& text)
{
    if (!label || label->caption_ == text)
        return;
    label->caption_ = text;
    // Unlike update, repaint draws before it returns, so the text shows even if the caller then
    // keeps the event loop waiting.
    label->repaint();
}

void SetAnimatedLabelActive(TRQAnimatedLabel* label, bool active)
{
    if (!label || label->active_ == active)
        return;
    label->active_ = active;
    label->step_ = active ? 0 : -1;
    if (active)
        label->timer_.start();
    else
        label->timer_.stop();
    label->repaint();
}
