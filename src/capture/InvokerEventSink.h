#pragma once
// A listener sink that hands each event to a handler through the main-thread
// invoker, so the handler runs later on the main thread, never inside the
// notifier's call. Events queued for a sink that is gone are dropped.

#include <functional>
#include <memory>

#include "coretal/ClassEventNotifier.h"
#include "settings/MainThreadInvoker.h"

class CInvokerEventSink : public IClassEventSink {
public:
    using THandler = std::function<void(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)>;
    explicit CInvokerEventSink(THandler handler, IRQMainThreadInvoker* invoker = nullptr)
        : Handler(std::make_shared<THandler>(std::move(handler))), Invoker(invoker)
    {
    }
    ~CInvokerEventSink() override { *Handler = nullptr; }

    void PostEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override
    {
        std::weak_ptr<THandler> handler = Handler;
        IRQMainThreadInvoker& invoker = Invoker ? *Invoker : GetMainThreadInvoker();
        invoker.Post([handler, message, wParam, lParam] {
            if (auto h = handler.lock(); h && *h) {
                (*h)(message, wParam, lParam);
            }
        });
    }

private:
    std::shared_ptr<THandler> Handler;
    IRQMainThreadInvoker* Invoker;
};

// Makes the sink of a listener around its handler; the GUI gives one that
// posts Qt events.
using TClassEventSinkFactory =
    std::function<std::unique_ptr<IClassEventSink>(CInvokerEventSink::THandler handler)>;
