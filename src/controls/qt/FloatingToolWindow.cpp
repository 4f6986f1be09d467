/*
 * Builds a frameless tool window with its own caption strip and hosts one exchangeable content
 * widget below it. As there is no system title bar, an event filter on the strip and its label
 * does the dragging and turns double-clicks into dock requests. Closing by button or by request
 * runs through closeEvent, which hides the window so that it can be shown again. The owner of the
 * window learns of closing, moving and dock requests through optional callbacks.
 */
#include "controls/qt/FloatingToolWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TRQFloatingToolWindow::TRQFloatingToolWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), strip_(new QWidget(this)), caption_(new QLabel(strip_)),
      close_(new QToolButton(strip_)), layout_(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    strip_->setObjectName(QStringLiteral("RQCaptionStrip"));
    strip_->setAutoFillBackground(true);
    QPalette stripPalette = strip_->palette();
    // The strip paints itself in the selection colours; the label inherits the matching text
    // colour from it.
    stripPalette.setColor(QPalette::Window, stripPalette.color(QPalette::Highlight));
    stripPalette.setColor(QPalette::WindowText, stripPalette.color(QPalette::HighlightedText));
    strip_->setPalette(stripPalette);
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(3, 0, 0, 0);
    stripLayout->setSpacing(2);
    QFont small = caption_->font();
    // One point smaller, but at least 6: 9 gives 8 and 6.5 gives 6. A font sized in pixels reports
    // -1 and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    caption_->setFont(small);
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setIconSize(QSize(10, 10));
    close_->setFixedSize(16, 16);
    stripLayout->addWidget(caption_, 1);
    stripLayout->addWidget(close_);
    strip_->setFixedHeight(16);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(0);
    layout_->addWidget(strip_);
    // Both need the filter, because the label covers most of the strip and receives the mouse
    // events there first.
    strip_->installEventFilter(this);
    caption_->installEventFilter(this);
    connect(close_, &QToolButton::clicked, this, [this]() { close(); });
}

void TRQFloatingToolWindow::SetCaption(const QString& caption)
{
    caption_->setText(caption);
    setWindowTitle(caption);
}

QString TRQFloatingToolWindow::GetCaption() const
{
    return caption_->text();
}

void TRQFloatingToolWindow::SetContent(QWidget* content)
{
    if (content_ == content) {
        return;
    }
    if (content_) {
        // The old content just leaves the layout. It stays a child of this window, neither hidden
        // nor deleted here, until the caller moves it elsewhere.
        layout_->removeWidget(content_);
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout_->addWidget(content_, 1);
        // Changing a widget's parent hides it, so it has to be shown again.
        content_->show();
    }
}

int TRQFloatingToolWindow::CaptionHeight() const
{
    return strip_->height();
}

bool TRQFloatingToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == strip_ || watched == caption_) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (OnDockRequest) {
                OnDockRequest();
            }
            return true;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                dragging_ = true;
                // Remembers where in the window it was grabbed. Grabbed at (210, 105) with the
                // window at (200, 100), the offset is (10, 5); a move to (250, 125) then puts the
                // window at (240, 120). Global coordinates make this the same for strip and label.
                dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A move event carries no button of its own, so the held buttons are tested instead.
            if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
                move(mouse->globalPosition().toPoint() - dragOffset_);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TRQFloatingToolWindow::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps Qt from closing the window itself; it is hidden before OnClosed
    // runs, so the handler finds it already gone from the screen.
    event->ignore();
    hide();
    if (OnClosed) {
        OnClosed();
    }
}

void TRQFloatingToolWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Reports moves made by code as well as drags, so a handler that moves the window can cause
    // another call.
    if (OnMoved) {
        OnMoved();
    }
}
