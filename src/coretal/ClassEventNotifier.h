#pragma once
// Tells any number of listeners that something happened, without knowing who
// they are. A listener is a sink with an id and the message number it wants
// to receive; Notify queues the event to every listener in ascending id order
// and never waits for them.

#include <cstdint>
#include <map>

// Where a notifier's events go. A sink queues the event for its owner (the GUI
// posts a QEvent, plain code a call to the main-thread invoker); it must not
// run the owner's handling inside PostEvent.
class IClassEventSink {
public:
    virtual ~IClassEventSink() = default;
    // The key of the sink in a notifier's listener map.
    virtual std::uintptr_t GetListenerId() const { return reinterpret_cast<std::uintptr_t>(this); }
    // message: the number the listener registered; wParam: the data value;
    // lParam: the event value.
    virtual void PostEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) = 0;
};

class CClassEventNotifier {
public:
    CClassEventNotifier() = default;
    virtual ~CClassEventNotifier();
    CClassEventNotifier(const CClassEventNotifier&) = delete;
    CClassEventNotifier& operator=(const CClassEventNotifier&) = delete;

    // Registers the sink (not owned) with its message number; a sink that is
    // already registered keeps one entry and gets the new message number.
    void AddListener(IClassEventSink* sink, std::uint32_t message);
    // Removes the sink's entry; an unknown sink is ignored.
    void RemoveListener(IClassEventSink* sink);
    // Queues (message, data, event) to every listener; always 0.
    int Notify(std::uint32_t event, std::uint32_t data);

    std::size_t GetListenerCount() const { return Listeners.size(); }

private:
    struct sListener {
        IClassEventSink* Sink = nullptr;
        std::uint32_t Message = 0;
    };
    std::map<std::uintptr_t, sListener> Listeners;
};
