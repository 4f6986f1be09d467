/*
 * Shows a text hint in a pop-up window, with timers for hiding it and for moving its progress bar.
 * TRQHint keeps the state and passes it on to TRQHintWindow, which measures, places and paints. A
 * change of text, position or anchor goes through Update(), which measures the text, turns the
 * anchor point into a top-left corner and shows the window there; colours and progress only need a
 * repaint. Both classes hold their own defaults for colours, margins and progress, and the TRQHint
 * constructor does not pass its values on, so the two sets must be kept equal.
 */
#include "controls/qt/RQHint.h"

#include "controls/qt/QtColors.h"
#include "settings/ValueConversions.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

TRQHintWindow::TRQHintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(QToolTip::font());
    SetHintColor(TColorToQColor(0xE1FAFF));
}

// Measures each line by itself and hands the widths, one common line height and the margins to the
// shared layout function. The font must be the one used for painting.
TRect TRQHintWindow::CalcHintRect(const QString& text) const
{
    const QFontMetrics metrics(font());
    std::vector<int> widths;
    int height = 0;
    for (const std::string& line : SplitTextLines(text.toStdString())) {
        const QString l = QString::fromStdString(line);
        widths.push_back(metrics.horizontalAdvance(l));
        height = std::max(height, metrics.height());
    }
    return ::CalcHintRect(widths, height, horizontalMargin_, verticalMargin_);
}

// The window is slightly larger than the measured rectangle: 2 wider and, after -2 and +4, 2
// higher, plus 30 for a progress bar. A rectangle of 100 x 23 becomes 102 x 25, or 102 x 55 with
// the bar.
void TRQHintWindow::ActivateHintAt(int x, int y, const QString& text)
{
    text_ = text;
    TRect r = CalcHintRect(text);
    r.Right += 2;
    r.Bottom -= 2;
    int height = r.Height() + (showProgress_ ? 30 : 0) + 4;
    int width = r.Width();
    QRect g(x, y, std::max(width, 1), std::max(height, 1));
    // Keeps the hint on the screen that contains the requested corner; a point on no screen is
    // used as it is. With a right edge at 1919, a hint 102 wide asked for at 1900 moves to 1818.
    // Left and top are corrected last, so a hint larger than the screen still shows its beginning.
    if (const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y))) {
        const QRect area = screen->geometry();
        if (g.right() > area.right())
            g.moveRight(area.right());
        if (g.bottom() > area.bottom())
            g.moveBottom(area.bottom());
        if (g.left() < area.left())
            g.moveLeft(area.left());
        if (g.top() < area.top())
            g.moveTop(area.top());
    }
    setGeometry(g);
    show();
    raise();
    // New text of the same size leaves the geometry unchanged, so the repaint is requested
    // explicitly.
    update();
}

// Only repaints; the room for the bar is added by the next ActivateHintAt, which TRQHint triggers
// through Update().
void TRQHintWindow::SetShowProgressBar(bool value)
{
    showProgress_ = value;
    update();
}

void TRQHintWindow::SetProgressPos(int value)
{
    value = std::clamp(value, 0, progressMax_);
    if (value == progressPos_)
        return;
    progressPos_ = value;
    update();
}

void TRQHintWindow::SetProgressMax(int value)
{
    // A maximum of at least 1 keeps the bounds of the clamp in SetProgressPos in order.
    progressMax_ = std::max(1, value);
    progressPos_ = std::min(progressPos_, progressMax_);
    update();
}

void TRQHintWindow::SetProgressColor(const QColor& color)
{
    progressColor_ = color;
    update();
}

// Takes effect with the next measurement and painting; nothing is resized here.
void TRQHintWindow::SetMargins(int horizontal, int vertical)
{
    horizontalMargin_ = horizontal;
    verticalMargin_ = vertical;
}

void TRQHintWindow::SetHintColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
    update();
}

QRect TRQHintWindow::ProgressBarRect() const
{
    if (!showProgress_)
        return {};
    // Client area inside the one-pixel edge.
    const QRect client = rect().adjusted(1, 1, -1, -1);
    // QRect's right() and bottom() are inclusive, hence the +1 and -1 around the distances of 6
    // and 24. In a window of 102 x 55 the client runs from (1, 1) to (100, 53) and the bar from
    // (7, 30) to (94, 47): 88 x 18, with 6 pixels free at the left, right and bottom.
    return QRect(QPoint(client.left() + 6, client.bottom() + 1 - 24),
                 QPoint(client.right() + 1 - 6 - 1, client.bottom() + 1 - 6 - 1));
}

void TRQHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, palette().color(QPalette::Window));
    // Raised outer edge.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(all.topLeft(), all.topRight());
    painter.drawLine(all.topLeft(), all.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(all.bottomLeft(), all.bottomRight());
    painter.drawLine(all.topRight(), all.bottomRight());
    const QRect client = all.adjusted(1, 1, -1, -1);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(client.adjusted(horizontalMargin_, verticalMargin_, 0, 0), Qt::TextWordWrap, text_);
    if (showProgress_) {
        const QRect bar = ProgressBarRect();
        // Dark above and light below, the reverse of the window's edge, makes the bar look sunken.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(bar.topLeft(), bar.topRight());
        painter.drawLine(bar.topLeft(), bar.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(bar.bottomLeft(), bar.bottomRight());
        painter.drawLine(bar.topRight(), bar.bottomRight());
        const QRect inner = bar.adjusted(3, 3, -3, -3);  // edge (2) + 1 on each side
        const int fill = ProgressFillWidth(inner.width(), progressPos_, progressMax_);
        if (fill > 0)
            painter.fillRect(QRect(inner.left(), inner.top(), fill, inner.height()), progressColor_);
    }
}

// One function shared by all hints. An empty one counts as inactive, so no hint appears.
std::function<bool()>& TRQHint::ApplicationActive()
{
    static std::function<bool()> active = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    return active;
}

TRQHint::TRQHint(QObject* parent) : QObject(parent), window_(new TRQHintWindow())
{
    // QTimer repeats by default, so the time-out handler stops it. The window has no Qt parent and
    // is deleted in the destructor.
    hideTimer_.setInterval(displayTime_);
    progressTimer_.setInterval(autoProgressInterval_);
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        hideTimer_.stop();
        SetHintVisible(false);
    });
    connect(&progressTimer_, &QTimer::timeout, this, [this] { AdvanceProgress(); });
}

TRQHint::~TRQHint()
{
    hideTimer_.stop();
    progressTimer_.stop();
    delete window_;
}

// Does nothing while hidden: setters then just store their value, and SetHintVisible(true) applies
// them together. It leaves the hide timer alone, so new text does not prolong the display.
void TRQHint::Update()
{
    if (!visible_)
        return;
    const TRect r = window_->CalcHintRect(text_);
    const TPoint p = HintTopLeft(positionType_, x_, y_, r.Width(), r.Height());
    window_->ActivateHintAt(p.X, p.Y, text_);
}

void TRQHint::UpdateProgressTimer()
{
    if (visible_ && autoProgress_)
        progressTimer_.start();
    else
        progressTimer_.stop();
}

// Shows or hides the hint; asking for the present state does nothing. A request to show while the
// application is inactive is dropped, not kept for later.
void TRQHint::SetHintVisible(bool value)
{
    if (visible_ == value)
        return;
    if (!value) {
        // The state is settled before the callback runs, so OnHintHide already sees a hidden hint.
        visible_ = false;
        progressTimer_.stop();
        hideTimer_.stop();
        window_->hide();
        if (OnHintHide)
            OnHintHide(this);
        return;
    }
    if (!ApplicationActive() || !ApplicationActive()())
        return;
    // Must be set before Update(), which returns at once while the hint is hidden.
    visible_ = true;
    Update();
    if (OnHintShow)
        OnHintShow(this);
    if (autoHide_)
        hideTimer_.start();
    UpdateProgressTimer();
}

void TRQHint::SetHintText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    Update();
}

void TRQHint::SetDisplayTime(int ms)
{
    if (displayTime_ == ms)
        return;
    displayTime_ = ms;
    // A negative time counts as 0 for the timer. Changing the interval of a running QTimer
    // restarts it, so a visible hint gets the full new time.
    hideTimer_.setInterval(std::max(0, ms));
}

void TRQHint::SetXPosition(int x)
{
    if (x_ == x)
        return;
    x_ = x;
    Update();
}

void TRQHint::SetYPosition(int y)
{
    if (y_ == y)
        return;
    y_ = y;
    Update();
}

void TRQHint::SetPositionType(TRQHintPositionType type)
{
    if (positionType_ == type)
        return;
    positionType_ = type;
    Update();
}

void TRQHint::SetHintColor(TColor color)
{
    if (hintColor_ == color)
        return;
    hintColor_ = color;
    window_->SetHintColor(TColorToQColor(color));
}

void TRQHint::SetAutoHide(bool value)
{
    if (autoHide_ == value)
        return;
    autoHide_ = value;
    if (visible_) {
        // Switching on while visible starts a full display time from now; switching off leaves the
        // hint up until it is hidden by a call.
        if (value)
            hideTimer_.start();
        else
            hideTimer_.stop();
    }
}

void TRQHint::SetHorizontalMargin(int value)
{
    horizontalMargin_ = value;
    window_->SetMargins(horizontalMargin_, verticalMargin_);
}

void TRQHint::SetVerticalMargin(int value)
{
    verticalMargin_ = value;
    window_->SetMargins(horizontalMargin_, verticalMargin_);
}

void TRQHint::SetShowProgressBar(bool value)
{
    if (showProgress_ == value)
        return;
    showProgress_ = value;
    window_->SetShowProgressBar(value);
    Update();
}

void TRQHint::SetProgressPos(int value)
{
    value = std::clamp(value, 0, progressMax_);
    if (progressPos_ == value)
        return;
    progressPos_ = value;
    // Automatic progress goes on from the fraction, so it has to follow a position set by hand.
    fraction_ = value;
    window_->SetProgressPos(value);
}

void TRQHint::SetProgressMax(int value)
{
    value = std::max(1, value);
    if (progressMax_ == value)
        return;
    progressMax_ = value;
    if (progressPos_ > value) {
        progressPos_ = value;
        fraction_ = value;
    }
    // The fraction can lie above the maximum although the rounded position does not: 10.4 shown as
    // 10 becomes 10.0 when the maximum drops to 10.
    fraction_ = std::min(fraction_, static_cast<double>(value));
    // The maximum goes first, because the window clamps a position to the maximum it holds at that
    // moment.
    window_->SetProgressMax(value);
    window_->SetProgressPos(progressPos_);
}

void TRQHint::SetProgressColor(TColor color)
{
    if (progressColor_ == color)
        return;
    progressColor_ = color;
    window_->SetProgressColor(TColorToQColor(color));
}

void TRQHint::SetAutoProgress(bool value)
{
    if (autoProgress_ == value)
        return;
    autoProgress_ = value;
    // The timer runs only while the hint is visible. The position is not reset on hiding, so the
    // next showing continues from it.
    UpdateProgressTimer();
}

void TRQHint::SetAutoProgressInterval(int ms)
{
    autoProgressInterval_ = std::max(1, ms);
    progressTimer_.setInterval(autoProgressInterval_);
}

void TRQHint::SetAutoProgressStep(int step) { autoProgressStep_ = std::max(1, step); }

void TRQHint::AdvanceProgress()
{
    // Steps are summed in the fraction, so parts of a unit are not lost between ticks; the window
    // is told only when the rounded position changes.
    fraction_ = NextAutoProgress(autoProgressStyle_, fraction_, autoProgressStep_, progressMax_);
    const int p = RoundedProgress(fraction_, progressMax_);
    if (p != progressPos_) {
        progressPos_ = p;
        window_->SetProgressPos(p);
    }
}
