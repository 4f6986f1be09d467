#include "settings/qt/QtMainThreadInvoker.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

std::shared_ptr<CQueuedMainThreadInvoker> MakeQtMainThreadInvoker(QObject* context)
{
    auto invoker = std::make_shared<CQueuedMainThreadInvoker>();
    std::weak_ptr<CQueuedMainThreadInvoker> weak = invoker;
    QPointer<QObject> target(context);
    invoker->OnCallQueued = [weak, target] {
        if (!target) {
            return;
        }
        QMetaObject::invokeMethod(
            target.data(),
            [weak] {
                if (auto alive = weak.lock()) {
                    alive->ProcessPending();
                }
            },
            Qt::QueuedConnection);
    };
    return invoker;
}
