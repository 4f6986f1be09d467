#pragma once
// The GUI's listener sink: each event becomes a TClassEvent posted with
// QCoreApplication::postEvent to a receiver object, which runs the handler
// when Qt's loop delivers it on the receiver's thread.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>

#include "capture/InvokerEventSink.h"

class TClassEvent : public QEvent {
public:
    static QEvent::Type EventType();
    TClassEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
        : QEvent(EventType()), Message(message), WParam(wParam), LParam(lParam)
    {
    }
    std::uint32_t Message;
    std::uint32_t WParam;
    std::uint32_t LParam;
};

// Runs a handler for every TClassEvent it receives.
class TClassEventReceiver : public QObject {
    Q_OBJECT
public:
    explicit TClassEventReceiver(CInvokerEventSink::THandler handler, QObject* parent = nullptr)
        : QObject(parent), Handler(std::move(handler))
    {
    }
    bool event(QEvent* e) override;

private:
    CInvokerEventSink::THandler Handler;
};

class TQtClassEventSink : public IClassEventSink {
public:
    // Posts to a receiver it owns.
    explicit TQtClassEventSink(CInvokerEventSink::THandler handler);
    // Posts to a receiver of the caller's; events to a receiver that is gone
    // are dropped.
    explicit TQtClassEventSink(QObject* receiver);
    ~TQtClassEventSink() override;
    void PostEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override;

private:
    std::unique_ptr<TClassEventReceiver> Owned;
    QPointer<QObject> Receiver;
};

// The sink factory the capture sources use in the program.
TClassEventSinkFactory QtClassEventSinkFactory();
