#pragma once
// The main-thread invoker driven by Qt's event loop: every queued call wakes
// the loop of the context object's thread, which then runs the queue.

#include "settings/MainThreadInvoker.h"

#include <memory>

class QObject;

// The context object (usually the application) lives on the main thread.
std::shared_ptr<CQueuedMainThreadInvoker> MakeQtMainThreadInvoker(QObject* context);
