#include "settings/qt/QtMainThreadInvoker.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace {

// Lives on the context's thread, as its child. A worker's wake-up carries only
// the member to call: what the main thread then reads was written there or
// under the invoker's own lock, never by the worker alone.
class CInvokerWakeTarget : public QObject {
public:
    CInvokerWakeTarget(QObject* parent, std::weak_ptr<CQueuedMainThreadInvoker> invoker)
        : QObject(parent), Wake(new QTimer(this)), Invoker(std::move(invoker))
    {
        Wake->setSingleShot(true);
        Wake->setInterval(0);
        QObject::connect(Wake, &QTimer::timeout, this, &CInvokerWakeTarget::Process);
    }
    QTimer* GetWake() const { return Wake; }
    void Process()
    {
        if (auto alive = Invoker.lock()) {
            alive->ProcessPending();
        }
    }

private:
    QTimer* Wake;
    std::weak_ptr<CQueuedMainThreadInvoker> Invoker;
};

}  // namespace

std::shared_ptr<CQueuedMainThreadInvoker> MakeQtMainThreadInvoker(QObject* context)
{
    auto invoker = std::make_shared<CQueuedMainThreadInvoker>();
    QPointer<QTimer> wake = context ? (new CInvokerWakeTarget(context, invoker))->GetWake() : nullptr;
    invoker->OnCallQueued = [wake] {
        if (!wake) {
            return;
        }
        // Started by name, the queued call is made and freed by Qt alone: the
        // worker hands nothing of its own to the main thread this way (a
        // functor would be made here and freed there, an order that only
        // Qt's own locks know of). Wake-ups coming closer than the loop
        // turns run the queue once.
        QMetaObject::invokeMethod(wake.data(), "start", Qt::QueuedConnection);
    };
    return invoker;
}
