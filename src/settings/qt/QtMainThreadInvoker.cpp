#include "settings/qt/QtMainThreadInvoker.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace {

// Lives on the context's thread, as its child. A worker's wake-up carries only
// the member to call: what the main thread then reads was written there or
// under the invoker's own lock, never by the worker alone.
class CInvokerWakeTarget : public QObject {
public:
    CInvokerWakeTarget(QObject* parent, std::weak_ptr<CQueuedMainThreadInvoker> invoker)
        : QObject(parent), Invoker(std::move(invoker))
    {
    }
    void Process()
    {
        if (auto alive = Invoker.lock()) {
            alive->ProcessPending();
        }
    }

private:
    std::weak_ptr<CQueuedMainThreadInvoker> Invoker;
};

}  // namespace

std::shared_ptr<CQueuedMainThreadInvoker> MakeQtMainThreadInvoker(QObject* context)
{
    auto invoker = std::make_shared<CQueuedMainThreadInvoker>();
    QPointer<CInvokerWakeTarget> target = context ? new CInvokerWakeTarget(context, invoker) : nullptr;
    invoker->OnCallQueued = [target] {
        if (!target) {
            return;
        }
        QMetaObject::invokeMethod(target.data(), &CInvokerWakeTarget::Process, Qt::QueuedConnection);
    };
    return invoker;
}
