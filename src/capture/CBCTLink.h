#pragma once
// The CBCT communication link: a worker thread with a blocking TCP socket to
// the unit's imaging service (CbctProtocol.h). It takes the source's numbered
// messages out of the mailbox and sends them, and turns the unit's frames into
// reports that reach the source on the main thread through the invoker.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "capture/CBCTMailBox.h"
#include "capture/CbctProtocol.h"
#include "coretal/SafePtr.h"

class CImage;
class IRQMainThreadInvoker;

// What the link reports to the source.
struct TRQCBCTReport {
    enum TKind {
        Connected,
        ActiveDevice,
        Status,
        Download,
        StatusText,
        Action,
        Image,
        Disconnected,
        Malformed,
        PendingImage,
        EnableResult,
        DeviceInfo
    };
    TKind Kind = Connected;
    int Value = 0;
    int Fields[7] = {};  // status, then the six fields of a status report
    // PendingImage: the patient's name and GUID (both empty when the unit does
    // not know the patient); EnableResult: the reason of a failure (Value not
    // 0); DeviceInfo: Value 1 when the unit lets this workstation log in, and
    // its five texts.
    std::string Text;
    std::string PatientGuid;
    std::string Texts[cbct::kDeviceInfoTexts];
    CSafePtr<CImage> Picture;
};

// The report of one well-formed frame from the unit (cbct::IsWellFormed);
// false for a frame the link does not take (a mailbox frame, an image it
// cannot hold).
bool DecodeCbctFrame(const cbct::sFrame& frame, TRQCBCTReport& report);

class TRQCBCTImageCaptureCommunication {
public:
    using TReportSink = std::function<void(const TRQCBCTReport&)>;

    // address: the unit's IPv4 address; timeoutMs: connect and read
    // time-out. Reports go to sink through the invoker (queued calls).
    TRQCBCTImageCaptureCommunication(std::string address, int port, TRQMailBox<TRQCBCTCommMessage>& mailbox,
                                     IRQMainThreadInvoker& invoker, TReportSink sink, int timeoutMs = 5000);
    ~TRQCBCTImageCaptureCommunication();

    bool IsRunning() const;
    void SetActive(bool value);
    void SetStopRequested(bool value);
    bool IsStopRequested() const;
    bool IsActive() const;
    int GetTimeoutMs() const { return TimeoutMs; }

    // A message of the mailbox is waiting under id: Send waits until the link
    // took it (or the time-out passed; false then), Post only queues it.
    bool SendMessage(std::uint16_t id);
    void PostMessage(std::uint16_t id);

    // Waits for the thread to end.
    void Join();

private:
    void Run();
    bool ConnectSocket();
    void CloseSocket();
    bool SendAll(const std::vector<std::uint8_t>& bytes);
    // Reads exactly count bytes; false on a closed socket or a time-out
    // (timedOut set) or a stop request.
    bool ReadExactly(std::uint8_t* buffer, std::size_t count, bool& timedOut, bool frameStarted);
    void HandleQueued();
    void Report(TRQCBCTReport report);
    bool HandleFrame(const cbct::sFrame& frame);

    std::string Address;
    int Port;
    TRQMailBox<TRQCBCTCommMessage>& Mailbox;
    IRQMainThreadInvoker& Invoker;
    TReportSink Sink;
    int TimeoutMs;
    int Socket = -1;

    mutable std::shared_mutex Lock;
    bool Active = true;
    bool Running = false;
    bool StopRequested = false;

    std::mutex QueueLock;
    std::condition_variable QueueChanged;
    std::deque<std::uint16_t> Queue;
    std::uint64_t Taken = 0;
    std::uint64_t Queued = 0;
    // The thread takes no more messages (under QueueLock).
    bool Ended = false;
    // While an exam runs (from message 7 until the unit's ExamCloseProcessed
    // or the source's message 4, 8 or 9), when the unit last told of it
    // (0: no exam).
    std::int64_t ExamHeardAt = 0;
    // Message 9 was handled: the link may end.
    bool EndSeen = false;
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::thread Thread;
};
