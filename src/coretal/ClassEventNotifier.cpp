/*
 * Holds one entry per listener id in a map; Notify walks it and posts the event once for each
 * entry.
 */
#include "coretal/ClassEventNotifier.h"

CClassEventNotifier::~CClassEventNotifier() { Listeners.clear(); }

void CClassEventNotifier::AddListener(IClassEventSink* sink, std::uint32_t message)
{
    if (!sink) {
        return;
    }
    Listeners[sink->GetListenerId()] = sListener{sink, message};
}

void CClassEventNotifier::RemoveListener(IClassEventSink* sink)
{
    if (!sink) {
        return;
    }
    Listeners.erase(sink->GetListenerId());
}

int CClassEventNotifier::Notify(std::uint32_t event, std::uint32_t data)
{
    // Erasing the current entry would invalidate this loop's iterator, so a sink must not call
    // RemoveListener from PostEvent.
    for (const auto& [id, listener] : Listeners) {
        (void)id;
        listener.Sink->PostEvent(listener.Message, data, event);
    }
    return 0;
}
