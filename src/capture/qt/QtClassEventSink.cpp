/*
 * Carries three numbers through Qt's event queue to a handler. PostEvent uses Receiver in either
 * case; Owned is set only when the sink made the receiver itself.
 */
#include "capture/qt/QtClassEventSink.h"

#include <QCoreApplication>

QEvent::Type TClassEvent::EventType()
{
    // Registered once, on first use, so sender and receiver compare the same type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TClassEventReceiver::event(QEvent* e)
{
    if (e->type() == TClassEvent::EventType()) {
        auto* ce = static_cast<TClassEvent*>(e);
        if (Handler) {
            Handler(ce->Message, ce->WParam, ce->LParam);
        }
        return true;
    }
    return QObject::event(e);
}

// Owned is declared before Receiver and so is ready when Receiver takes its pointer.
TQtClassEventSink::TQtClassEventSink(CInvokerEventSink::THandler handler)
    : Owned(std::make_unique<TClassEventReceiver>(std::move(handler))), Receiver(Owned.get())
{
}

TQtClassEventSink::TQtClassEventSink(QObject* receiver) : Receiver(receiver) {}

TQtClassEventSink::~TQtClassEventSink()
{
    if (Owned) {
        // Pending events of a deleted receiver are removed by Qt.
        Owned.reset();
    }
}

void TQtClassEventSink::PostEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    if (Receiver) {
        // Qt's queue takes ownership of the event and deletes it.
        QCoreApplication::postEvent(Receiver.data(), new TClassEvent(message, wParam, lParam));
    }
}

TClassEventSinkFactory QtClassEventSinkFactory()
{
    return [](CInvokerEventSink::THandler handler) -> std::unique_ptr<IClassEventSink> {
        return std::make_unique<TQtClassEventSink>(std::move(handler));
    };
}
