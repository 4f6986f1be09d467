/*
 * Runs one worker thread that owns the TCP socket to the unit and alternates between sending
 * queued mailbox messages and reading frames. Callers put a message into the mailbox and hand its
 * id to SendMessage or PostMessage; HandleQueued takes it out and sends it. Incoming frames pass
 * ReadFrame, IsWellFormed and DecodeCbctFrame, and the resulting reports go to the sink through
 * the invoker. Lock guards the flags, QueueLock the id queue and its counters, while Socket,
 * ExamHeardAt and EndSeen belong to the worker until it is joined. The connection is opened once
 * per object; after a drop the worker only empties the queue until it is stopped.
 */
#include "capture/CBCTLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "image/Image.h"
#include "settings/MainThreadInvoker.h"

using namespace cbct;

namespace {

std::int64_t NowMs()
{
    // The steady clock keeps time-outs right when the wall clock is set. Only differences between
    // two readings mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The cast keeps the bit pattern, so the bytes FF FF FF FF become -1.
std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }

}  // namespace

TRQCBCTImageCaptureCommunication::TRQCBCTImageCaptureCommunication(std::string address, int port,
                                                                   TRQMailBox<TRQCBCTCommMessage>& mailbox,
                                                                   IRQMainThreadInvoker& invoker, TReportSink sink,
                                                                   int timeoutMs)
    : Address(std::move(address)), Port(port), Mailbox(mailbox), Invoker(invoker), Sink(std::move(sink)),
      TimeoutMs(timeoutMs)
{
    {
        // Set before the thread starts, so that IsRunning holds at once and cannot overwrite the
        // false that Run stores at its end.
        std::unique_lock lock(Lock);
        Running = true;
    }
    Thread = std::thread([this] { Run(); });
}

TRQCBCTImageCaptureCommunication::~TRQCBCTImageCaptureCommunication()
{
    // The order matters: Join may block for about TimeoutMs while Run waits for message 9, and
    // only after it may this thread touch Socket. Reports still queued in the invoker then find
    // Alive false or expired and skip the sink.
    SetStopRequested(true);
    Join();
    *Alive = false;
    CloseSocket();
}

bool TRQCBCTImageCaptureCommunication::IsRunning() const
{
    std::shared_lock lock(Lock);
    return Running;
}

void TRQCBCTImageCaptureCommunication::SetActive(bool value)
{
    std::unique_lock lock(Lock);
    Active = value;
}

bool TRQCBCTImageCaptureCommunication::IsActive() const
{
    std::shared_lock lock(Lock);
    return Active;
}

void TRQCBCTImageCaptureCommunication::SetStopRequested(bool value)
{
    {
        std::unique_lock lock(Lock);
        StopRequested = value;
    }
    // Wakes the waits in Run. They are bounded at 50 and 100 ms, so a notification that arrives
    // between their check and their sleep costs no more than that.
    QueueChanged.notify_all();
}

bool TRQCBCTImageCaptureCommunication::IsStopRequested() const
{
    std::shared_lock lock(Lock);
    return StopRequested;
}

void TRQCBCTImageCaptureCommunication::Join()
{
    // A second call does nothing, so the destructor may follow an explicit Join.
    if (Thread.joinable()) {
        Thread.join();
    }
}

bool TRQCBCTImageCaptureCommunication::SendMessage(std::uint16_t id)
{
    std::unique_lock lock(QueueLock);
    Queue.push_back(id);
    // The running count serves as a ticket, since ids are handled in queue order: with Queued 4
    // and Taken 3, this message gets 5 and waits until Taken reaches 5.
    const std::uint64_t mine = ++Queued;
    QueueChanged.notify_all();
    // True means that the link handled the id, not that the unit received it: Taken also rises
    // when the socket is closed. After a time-out the id stays queued and may still be sent later.
    return QueueChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                                 [&] { return Taken >= mine || Ended; }) &&
           Taken >= mine;
}

void TRQCBCTImageCaptureCommunication::PostMessage(std::uint16_t id)
{
    std::lock_guard lock(QueueLock);
    Queue.push_back(id);
    // Posted ids must count too, or the tickets of later SendMessage calls would no longer match
    // Taken.
    ++Queued;
    QueueChanged.notify_all();
}

void TRQCBCTImageCaptureCommunication::Report(TRQCBCTReport report)
{
    // The closure holds copies and a weak pointer instead of this, because it may run after the
    // link is gone.
    std::weak_ptr<bool> alive = Alive;
    TReportSink sink = Sink;
    Invoker.Post([alive, sink, report = std::move(report)] {
        if (auto a = alive.lock(); a && *a && sink) {
            sink(report);
        }
    });
}

bool TRQCBCTImageCaptureCommunication::ConnectSocket()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(Port));
    // Only a dotted IPv4 address is accepted; host names are not resolved.
    if (Port <= 0 || Port > 65535 || inet_pton(AF_INET, Address.c_str(), &address.sin_addr) != 1) {
        return false;
    }
    // A driver the source has just started may not listen yet: a refused
    // connection is tried again until the time-out passed.
    const std::int64_t start = NowMs();
    for (;;) {
        Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Socket < 0) {
            return false;
        }
        // Connect with the time-out, then go back to a blocking socket.
        const int flags = fcntl(Socket, F_GETFL, 0);
        fcntl(Socket, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // errno is saved at once, before another call can change it.
        int error = rc == 0 ? 0 : errno;
        if (rc != 0 && error == EINPROGRESS) {
            pollfd p{Socket, POLLOUT, 0};
            // All attempts share one time-out: with 5000 ms allowed and 4200 gone, 800 are left.
            // The minimum of 1 matters because poll takes a negative time as no limit.
            const std::int64_t left = std::max<std::int64_t>(1, TimeoutMs - (NowMs() - start));
            if (::poll(&p, 1, static_cast<int>(left)) == 1) {
                // Writable only means that the attempt is over; SO_ERROR tells whether it
                // succeeded.
                socklen_t length = sizeof error;
                if (getsockopt(Socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                    error = EIO;
                }
            } else {
                error = ETIMEDOUT;
            }
        }
        fcntl(Socket, F_SETFL, flags);
        if (error == 0) {
            break;
        }
        CloseSocket();
        // Only a refused connection is retried; any other error, a spent time-out or a stop
        // request gives up.
        if (error != ECONNREFUSED || NowMs() - start >= TimeoutMs || IsStopRequested()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int one = 1;
    // Sends the small command frames at once instead of holding them back to be merged.
    setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Split into seconds and microseconds: 2500 ms becomes 2 and 500000.
    timeval timeout{TimeoutMs / 1000, (TimeoutMs % 1000) * 1000};
    setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(Socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return true;
}

void TRQCBCTImageCaptureCommunication::CloseSocket()
{
    if (Socket >= 0) {
        ::close(Socket);
        Socket = -1;
    }
}

bool TRQCBCTImageCaptureCommunication::SendAll(const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the unit into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(Socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool TRQCBCTImageCaptureCommunication::ReadExactly(std::uint8_t* buffer, std::size_t count, bool& timedOut,
                                                   bool frameStarted)
{
    timedOut = false;
    std::size_t got = 0;
    std::int64_t lastByte = NowMs();
    while (got < count) {
        if (IsStopRequested()) {
            return false;
        }
        pollfd p{Socket, POLLIN, 0};
        // Waiting in slices of 100 ms lets a stop request interrupt a long read.
        const int ready = ::poll(&p, 1, 100);
        if (ready == 0) {
            // Silence is measured from the last byte received, so a large image may take longer
            // than TimeoutMs in total as long as bytes keep coming.
            if (frameStarted && NowMs() - lastByte > TimeoutMs) {
                timedOut = true;
                return false;
            }
            continue;
        }
        const ssize_t n = ::recv(Socket, buffer + got, count - got, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                timedOut = true;
            }
            return false;
        }
        got += static_cast<std::size_t>(n);
        lastByte = NowMs();
    }
    return true;
}

void TRQCBCTImageCaptureCommunication::HandleQueued()
{
    for (;;) {
        std::uint16_t id = 0;
        {
            // The lock covers only the queue access, so senders can add ids while a message is
            // being sent.
            std::lock_guard lock(QueueLock);
            if (Queue.empty()) {
                return;
            }
            id = Queue.front();
            Queue.pop_front();
        }
        TRQCBCTCommMessage message;
        const bool found = Mailbox.Take(id, message);
        // Without a socket the message is still taken out of the mailbox and then dropped, which
        // keeps the mailbox from filling up.
        if (found && Socket >= 0) {
            std::vector<std::uint8_t> payload;
            if (message.MessageType() == 7) {
                std::string text = message.Text();
                payload.assign(text.begin(), text.end());
                // Starts the watch for silence that Run keeps during an exam.
                ExamHeardAt = NowMs();
            } else if (message.MessageType() == 4 || message.MessageType() == 8 || message.MessageType() == 9) {
                ExamHeardAt = 0;  // the source ended the exam
            }
            // Message 7 goes out as type 0x0107.
            if (!SendAll(EncodeFrame(static_cast<std::uint16_t>(kMailbox + message.MessageType()), payload))) {
                CloseSocket();
                TRQCBCTReport report;
                report.Kind = TRQCBCTReport::Disconnected;
                Report(report);
            }
        }
        // Message 9 ends the link once the unit was told.
        if (found && message.MessageType() == 9) {
            EndSeen = true;
            // Leads Run into its stop branch, where EndSeen ends the loop at once.
            SetStopRequested(true);
        }
        {
            std::lock_guard lock(QueueLock);
            // Counted after the send and even for an id the mailbox does not know, so that tickets
            // stay in step.
            ++Taken;
        }
        QueueChanged.notify_all();
    }
}

bool TRQCBCTImageCaptureCommunication::HandleFrame(const sFrame& frame)
{
    TRQCBCTReport report;
    if (!DecodeCbctFrame(frame, report))
        return false;
    Report(std::move(report));
    return true;
}

bool DecodeCbctFrame(const sFrame& frame, TRQCBCTReport& report)
{
    // The cases index the payload without checking its size, so the frame must have passed
    // IsWellFormed.
    const std::uint8_t* p = frame.Payload.data();
    switch (frame.Type) {
    case kActiveDevice:
        report.Kind = TRQCBCTReport::ActiveDevice;
        report.Value = p[0];
        break;
    case kStatus:
        report.Kind = TRQCBCTReport::Status;
        for (int i = 0; i < 7; ++i) {
            report.Fields[i] = GetI32(p + 4 * i);
        }
        report.Value = report.Fields[0];
        break;
    case kDownload:
        report.Kind = TRQCBCTReport::Download;
        report.Value = GetI32(p);
        break;
    case kStatusText:
        report.Kind = TRQCBCTReport::StatusText;
        report.Text.assign(frame.Payload.begin(),
                           frame.Payload.begin() + static_cast<std::ptrdiff_t>(std::min(frame.Payload.size(), kMaxText)));
        break;
    case kAction:
        report.Kind = TRQCBCTReport::Action;
        report.Value = p[0];
        break;
    case kPendingImage: {
        report.Kind = TRQCBCTReport::PendingImage;
        const std::string text(frame.Payload.begin(),
                               frame.Payload.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(frame.Payload.size(), kMaxText)));
        SplitPatientText(text, report.PatientGuid, report.Text);
        break;
    }
    case kEnableResult:
        report.Kind = TRQCBCTReport::EnableResult;
        report.Value = p[0];
        // Byte 0 is the result, so the text runs from byte 1 to at most byte 1024.
        report.Text.assign(frame.Payload.begin() + 1,
                           frame.Payload.begin() +
                               static_cast<std::ptrdiff_t>(std::min(frame.Payload.size(), kMaxText + 1)));
        break;
    case kDeviceInfo: {
        report.Kind = TRQCBCTReport::DeviceInfo;
        report.Value = p[0] != 0 ? 1 : 0;
        std::size_t at = 1;
        for (std::size_t i = 0; i < kDeviceInfoTexts; ++i) {
            // IsWellFormed has made sure of five NUL bytes after byte 0, the last one ending the
            // payload, so strlen stays inside. A long text is cut in the report, but the position
            // still moves past all of it.
            const std::size_t end = at + std::strlen(reinterpret_cast<const char*>(p + at));
            report.Texts[i].assign(reinterpret_cast<const char*>(p + at), std::min(end - at, kMaxText));
            at = end + 1;
        }
        break;
    }
    case kImage: {
        report.Kind = TRQCBCTReport::Image;
        const unsigned width = GetU32(p), height = GetU32(p + 4), bits = GetU16(p + 8), frames = GetU16(p + 10);
        try {
            CSafePtr<CImage> image(new CImage(width, height, bits, bits / 8, frames, CImage::TypeGrey));
            const std::size_t frameBytes = static_cast<std::size_t>(width) * height * (bits / 8);
            for (unsigned f = 0; f < frames; ++f) {
                // Slices lie back to back after the header: at 512 x 512 and 16 bits each has
                // 524288 bytes, so slice 2 starts at 12 + 1048576.
                std::memcpy(image->GetFrameBuffer(f), p + kImageHeaderSize + f * frameBytes, frameBytes);
            }
            image->orientation = 7;
            report.Value = static_cast<int>(frames);
            report.Picture = image;
        } catch (const std::exception&) {
            return false;
        }
        break;
    }
    default:
        return false;  // the unit sends no mailbox frames
    }
    return true;
}

void TRQCBCTImageCaptureCommunication::Run()
{
    const bool connected = ConnectSocket();
    {
        TRQCBCTReport report;
        report.Kind = connected ? TRQCBCTReport::Connected : TRQCBCTReport::Disconnected;
        Report(report);
    }
    // A malformed frame yields two reports, Malformed and then Disconnected, so the source sees
    // the end of the connection either way.
    auto drop = [this](TRQCBCTReport::TKind kind) {
        CloseSocket();
        ExamHeardAt = 0;
        if (kind == TRQCBCTReport::Malformed) {
            TRQCBCTReport malformed;
            malformed.Kind = TRQCBCTReport::Malformed;
            Report(malformed);
        }
        TRQCBCTReport report;
        report.Kind = TRQCBCTReport::Disconnected;
        Report(report);
    };
    // After a stop request the link still serves the mailbox until message 9
    // came or the time-out passed, so that the source's closing messages
    // reach the unit.
    std::int64_t stopSeenAt = 0;
    for (;;) {
        // Runs before the stop check, so messages queued ahead of a stop request still go out.
        HandleQueued();
        if (IsStopRequested()) {
            if (!stopSeenAt) {
                stopSeenAt = NowMs();
            }
            if (EndSeen || NowMs() - stopSeenAt > TimeoutMs) {
                break;
            }
            std::unique_lock lock(QueueLock);
            QueueChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return !Queue.empty(); });
            continue;
        }
        if (Socket < 0) {
            std::unique_lock lock(QueueLock);
            // The predicate takes Lock while QueueLock is held. Code that holds Lock must
            // therefore not take QueueLock, or the two threads could block each other.
            QueueChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return !Queue.empty() || IsStopRequested(); });
            continue;
        }
        pollfd p{Socket, POLLIN, 0};
        // The short wait bounds how long a newly queued message sits before HandleQueued runs
        // again.
        if (::poll(&p, 1, 50) == 0) {
            if (ExamHeardAt && NowMs() - ExamHeardAt > TimeoutMs) {
                drop(TRQCBCTReport::Disconnected);
            }
            continue;
        }
        bool timedOut = false;
        sFrame frame;
        const TFrameRead read = ReadFrame(
            [&](std::uint8_t* buffer, std::size_t count) { return ReadExactly(buffer, count, timedOut, true); }, frame);
        if (read == TFrameRead::Malformed) {
            drop(TRQCBCTReport::Malformed);
            continue;
        }
        if (read == TFrameRead::Ended) {
            // A stop request also interrupts a read; the socket then stays open for the closing
            // messages.
            if (!IsStopRequested()) {
                drop(TRQCBCTReport::Disconnected);
            }
            continue;
        }
        // Only a frame of the exam tells that the unit is at it: the
        // greeting (active device, device information, a pending image) may
        // still be on its way when the request goes out, and says nothing of
        // whether the unit heard it. The unit's ExamCloseProcessed ends the
        // watch.
        if (ExamHeardAt && AnswersExamStart(frame.Type)) {
            // The payload is checked for being empty because IsWellFormed runs only further down.
            const bool closed = frame.Type == kAction && !frame.Payload.empty() &&
                                frame.Payload[0] == kActionExamCloseProcessed;
            ExamHeardAt = closed ? 0 : NowMs();
        }
        if (!IsWellFormed(frame) || !HandleFrame(frame)) {
            drop(TRQCBCTReport::Malformed);
        }
    }
    // Messages still queued are taken so that no sender waits for nothing.
    HandleQueued();
    {
        std::unique_lock lock(Lock);
        Running = false;
    }
    // Under the lock the senders wait with: a sender either sees the end
    // before it waits or is waiting when the notification comes.
    {
        std::lock_guard lock(QueueLock);
        Ended = true;
    }
    QueueChanged.notify_all();
}
