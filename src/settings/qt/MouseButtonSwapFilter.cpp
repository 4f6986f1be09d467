/*
 * Sits on the application object, where Qt shows it events before their receivers. A button event
 * is replaced by a copy with left and right exchanged, which is sent at once to the same receiver,
 * and the original is swallowed; the swapper hears of it afterwards. Delivering is set during that
 * send, so that the copy passes through this filter without being exchanged back.
 */
#include "settings/qt/MouseButtonSwapFilter.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

namespace {

Qt::MouseButton Swapped(Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        return Qt::RightButton;
    }
    if (button == Qt::RightButton) {
        return Qt::LeftButton;
    }
    return button;
}

Qt::MouseButtons Swapped(Qt::MouseButtons buttons)
{
    // Both bits are cleared first and then set crosswise from the input, so left plus middle
    // becomes right plus middle, and left plus right stays as it is.
    Qt::MouseButtons result = buttons & ~(Qt::LeftButton | Qt::RightButton);
    if (buttons.testFlag(Qt::LeftButton)) {
        result |= Qt::RightButton;
    }
    if (buttons.testFlag(Qt::RightButton)) {
        result |= Qt::LeftButton;
    }
    return result;
}

TRQMouseMessage MessageOf(QEvent::Type type, Qt::MouseButton button)
{
    // Only a release counts as up, so a double click is reported as a button going down.
    const bool up = type == QEvent::MouseButtonRelease;
    switch (button) {
    case Qt::LeftButton:
        return up ? rqmmLeftUp : rqmmLeftDown;
    case Qt::RightButton:
        return up ? rqmmRightUp : rqmmRightDown;
    case Qt::MiddleButton:
        return up ? rqmmMiddleUp : rqmmMiddleDown;
    default:
        return rqmmMove;
    }
}

}  // namespace

CQtMouseButtonSwapFilter::CQtMouseButtonSwapFilter(QObject* parent) : QObject(parent) {}

CQtMouseButtonSwapFilter::~CQtMouseButtonSwapFilter() { Remove(); }

bool CQtMouseButtonSwapFilter::Install(TRQMouseButtonSwapper& swapper)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    Swapper = &swapper;
    // Installing again does not filter twice: Qt moves a filter that is already there to the
    // front.
    app->installEventFilter(this);
    return true;
}

void CQtMouseButtonSwapFilter::Remove()
{
    if (Swapper == nullptr) {
        return;
    }
    Swapper = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool CQtMouseButtonSwapFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (Swapper == nullptr || Delivering) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::Wheel || type == QEvent::MouseMove) {
        // Passed on unchanged; the swapper learns of them and keeps the swap.
        Swapper->MouseHookProc(type == QEvent::Wheel ? rqmmWheel : rqmmMove);
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = Swapped(mouse->button());
    QMouseEvent swapped(type, mouse->position(), mouse->scenePosition(), mouse->globalPosition(), button,
                        Swapped(mouse->buttons()), mouse->modifiers(), mouse->pointingDevice());
    swapped.setTimestamp(mouse->timestamp());
    // The event goes on first, with its buttons exchanged.
    QPointer<CQtMouseButtonSwapFilter> self(this);
    Delivering = true;
    QCoreApplication::sendEvent(watched, &swapped);
    // The receiver may delete this filter while it handles the event; no member may be touched
    // after that.
    if (self.isNull()) {
        return true;
    }
    Delivering = false;
    // Qt looks at the original event to learn whether the receiver took it, so the answer given to
    // the copy is carried over.
    event->setAccepted(swapped.isAccepted());
    // The receiver may have called Remove in the meantime. The button reported is the exchanged
    // one: a physical left press arrives as rqmmRightDown.
    if (Swapper != nullptr) {
        Swapper->MouseHookProc(MessageOf(type, button));
    }
    return true;
}
