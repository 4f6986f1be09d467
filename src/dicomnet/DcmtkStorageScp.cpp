#include "dicomnet/DcmtkStorageScp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfcache.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcostrma.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/dul.h"

#include "dicomnet/DcmListenSocket.h"
#include "dicomnet/DcmNetRefusal.h"
#include "dicomnet/DcmScpReceivedFile.h"
#include "dicomnet/DcmtkCommandCheck.h"
#include "dicomnet/DcmtkNet.h"
#include "coretal/TextConversions.h"
#include "image/dicom/DcmLengthCheck.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/DicomLibraryCall.h"
#include "image/dicom/DicomTransferSyntaxName.h"

namespace {

using ScpClock = std::chrono::steady_clock;

// A UID from a peer as it may stand in a report: bytes other than printable
// ASCII (a line end among them) as \xHH.
std::string PrintableUid(const std::string& uid)
{
    std::string text;
    for (const char c : uid) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

// ---- Connections with deadlines ----

class TScpDeadlineConnection;

// A connection over its address's share has this long to send its request,
// which is then refused as a temporary limit.
constexpr std::chrono::milliseconds kScpOverShareRequestTime{1000};
// While every worker is taken and a connection waits to be accepted, one of
// these gives its worker up (in the order of TScpYieldRank): a connection
// still without its whole request, or an association without its first
// command, this long after its acceptance or its A-ASSOCIATE-AC (a peer
// sends both at once), an association that has sent nothing for the second
// time while it could send its next command. An association in the middle
// of a message is never taken; its time-out is the peer's.
constexpr std::chrono::milliseconds kScpRequestIdleToYield{250};
constexpr std::chrono::milliseconds kScpCommandIdleToYield{1000};
// How long a waiting peer waits for a connection of an earlier rank to be
// idle that long before one of a later rank that is gives its worker up.
constexpr std::chrono::milliseconds kScpYieldPatience{2000};

// Connections that ended before their association request had arrived in
// full (a port check, a monitor, a crowd of silent peers), reported summed:
// the first after a quiet spell at once, what came since at most once each
// kScpNoRequestReportInterval.
constexpr std::chrono::seconds kScpNoRequestReportInterval{10};

enum class TScpNoRequestCause { GivenUp, RequestTime, ClosedByPeer };

class TScpNoRequestTally {
public:
    void Add(const std::string& peer, TScpNoRequestCause cause)
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Total == 0)
            First = ScpClock::now();
        ++Total;
        ++Counts[static_cast<int>(cause)];
        if (Peers.insert(peer).second && Listed.size() < kListed)
            Listed.push_back(peer);
    }

    // The details of the report due at `now` (all: whatever is counted);
    // false when none is.
    bool TakeDue(ScpClock::time_point now, bool all, int requestSeconds, std::string& details)
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Total == 0 || (!all && now - LastReport < kScpNoRequestReportInterval))
            return false;
        const std::string causes[] = {
            "given up for another peer while every worker was taken",
            "the request time of " + std::to_string(requestSeconds) + " s passed",
            "closed by the peer",
        };
        if (Total == 1) {
            details = "from " + Listed.front() + ": no request received; ";
            for (int i = 0; i < 3; ++i)
                if (Counts[i] > 0)
                    details += causes[i];
        } else {
            std::string addresses;
            for (const std::string& peer : Listed)
                addresses += (addresses.empty() ? "" : ", ") + peer;
            if (Peers.size() > Listed.size())
                addresses += " and " + std::to_string(Peers.size() - Listed.size()) + " more";
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - First).count();
            details = "from " + std::to_string(Total) + " connections of " + std::to_string(Peers.size()) +
                      (Peers.size() == 1 ? " address (" : " addresses (") + addresses + ") within " +
                      std::to_string(std::max<long long>(1, seconds)) + " s: no request received; ";
            std::string counts;
            for (int i = 0; i < 3; ++i)
                if (Counts[i] > 0)
                    counts += (counts.empty() ? "" : ", ") + std::to_string(Counts[i]) + " " + causes[i];
            details += counts;
        }
        Total = 0;
        std::fill(std::begin(Counts), std::end(Counts), 0);
        Peers.clear();
        Listed.clear();
        LastReport = now;
        return true;
    }

private:
    static constexpr std::size_t kListed = 3;
    std::mutex Lock;
    int Total = 0;
    int Counts[3] = {};
    std::set<std::string> Peers;
    std::vector<std::string> Listed;
    ScpClock::time_point First{};
    ScpClock::time_point LastReport{};
};

// The open connections of one SCP, so that Stop can end them and a waiting
// peer can be given the worker of an idle one, and how many each peer
// address has; each connection enters on creation and leaves when DCMTK
// deletes it (its worker is then free).
struct TScpRegistry {
    std::mutex Lock;
    std::condition_variable Changed;  // a connection came or left
    std::set<TScpDeadlineConnection*> Open;
    std::atomic<bool> Stop{false};
    int RequestSeconds = 5;
    // The connections one address may have at once; 0: no share.
    int PerPeer = 0;
    std::map<std::string, int> ByPeer;
    // Addresses told about since they last held fewer than their share.
    std::set<std::string> ToldPeers;
    // Taken by the worker that waits to accept and given up once its
    // connection is counted, so that connections are counted in the order
    // the system accepted them: a peer's later connection never takes the
    // place of one it opened earlier, however the workers are scheduled.
    std::mutex AcceptTurn;
    // The connections that ended without their request, each counted as it
    // goes (the toolkit frees some inside its own calls).
    TScpNoRequestTally NoRequests;
};

// The accept turn the calling worker holds while the toolkit accepts and
// hands the socket to a new connection.
thread_local std::unique_lock<std::mutex>* tScpAcceptTurn = nullptr;

// The numeric address of the socket's peer ("" when unknown); an IPv4
// address mapped into IPv6 is written as IPv4.
std::string ScpPeerAddress(DcmNativeSocketType socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

// The largest association request whose items are checked as it arrives
// (a request proposes a few hundred contexts at most: some tens of KB).
constexpr std::uint64_t kScpCheckedRequestBytes = 1 << 20;

// What makes an A-ASSOCIATE-RQ PDU ill-formed ("" when nothing does): an
// item or sub-item whose length runs past what holds it, a name longer than
// a UID may be (application context, abstract and transfer syntaxes,
// implementation class: 64 bytes), a maximum length sub-item of another
// length than four bytes.
std::string ScpAssociateRequestFault(const std::string& pdu)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(pdu[at])); };
    struct TItem {
        unsigned Type;
        std::size_t Value;  // where its value begins
        std::size_t Length;
    };
    // The items in [begin, end); false when one runs past end.
    const auto items = [&](std::size_t begin, std::size_t end, std::vector<TItem>& out) {
        for (std::size_t at = begin; at < end;) {
            if (end - at < 4)
                return false;
            const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
            if (length > end - at - 4)
                return false;
            out.push_back({byte(at), at + 4, length});
            at += 4 + length;
        }
        return true;
    };
    const auto sized = [](const char* what, std::size_t length, std::size_t most) {
        return length >= 1 && length <= most
                   ? std::string()
                   : std::string(what) + " is " + std::to_string(length) + " bytes long (1 to " +
                         std::to_string(most) + ")";
    };
    // Type, length, protocol version, reserved, two titles, 32 reserved bytes.
    constexpr std::size_t kFixed = 6 + 68;
    if (pdu.size() < kFixed)
        return "the request is shorter than its fixed fields";
    std::vector<TItem> top;
    if (!items(kFixed, pdu.size(), top))
        return "an item's length runs past the end of the request";
    for (const TItem& item : top) {
        std::string fault;
        std::vector<TItem> subs;
        if (item.Type == 0x10) {
            fault = sized("the application context name", item.Length, 64);
        } else if (item.Type == 0x20) {
            if (item.Length < 4 || !items(item.Value + 4, item.Value + item.Length, subs))
                return "a presentation context item's sub-item runs past the item";
            for (const TItem& sub : subs)
                if (fault.empty() && (sub.Type == 0x30 || sub.Type == 0x40))
                    fault = sized(sub.Type == 0x30 ? "an abstract syntax name" : "a transfer syntax name", sub.Length,
                                  64);
        } else if (item.Type == 0x50) {
            if (!items(item.Value, item.Value + item.Length, subs))
                return "a user information sub-item runs past the item";
            for (const TItem& sub : subs) {
                if (!fault.empty())
                    break;
                if (sub.Type == 0x51 && sub.Length != 4)
                    fault = "the maximum length sub-item is " + std::to_string(sub.Length) + " bytes long (4)";
                else if (sub.Type == 0x52)
                    fault = sized("the implementation class UID", sub.Length, 64);
            }
        }
        if (!fault.empty())
            return fault;
    }
    return {};
}

// A TCP connection whose reads end at a deadline the association's worker
// moves along (request, command, whole association). A read that would pass
// it fails, so a peer that trickles bytes cannot hold the worker longer than
// its deadline; Stop shuts the socket down, which ends any wait at once.
// Its bytes go through the checks of every connection of the program
// (TDcmtkCheckedConnection): a refused command ends the association, and the
// tap of those checks keeps the SOP Instance UID of every command as it was
// sent (the DICOM library takes blanks and line ends out of a UID it reads,
// so "1.2.3 4" would name the file of "1.2.34").
//
// A PDU that holds a fragment after the end of a message ends the
// association as well: the library keeps the rest of the PDU in the buffer
// it then writes its response into, and reads on from the overwritten bytes
// (the worker ended on a segmentation fault).
class TScpDeadlineConnection : public TDcmtkCheckedConnection {
public:
    TScpDeadlineConnection(DcmNativeSocketType socket, ScpClock::time_point deadline, TScpRegistry& registry);
    ~TScpDeadlineConnection() override;

    // Where the connection stands, for the choice of one to give its worker up.
    enum class TPhase { Request, AwaitingCommand, InMessage };

    void SetDeadline(ScpClock::time_point deadline) { Deadline = deadline.time_since_epoch().count(); }
    const std::string& Peer() const { return PeerAddress; }
    // Accepted while its address had its share of the associations: its
    // request is refused.
    bool OverShare() const { return Refused; }
    // Whether this is the first connection refused since the address last
    // held fewer than its share.
    bool FirstRefusal() const { return FirstRefused; }

    void SetPhase(TPhase phase)
    {
        PhaseSince = ScpClock::now().time_since_epoch().count();
        Phase = phase;
    }
    TPhase CurrentPhase() const { return Phase.load(); }
    // How long the connection has been idle in its phase: since its
    // acceptance while it sends its request, since its last byte or the end
    // of its last message while it may send a command.
    ScpClock::duration Idle(ScpClock::time_point now) const
    {
        const ScpClock::rep since =
            Phase.load() == TPhase::Request ? Accepted : std::max(PhaseSince.load(), LastRead.load());
        return now - ScpClock::time_point{ScpClock::duration(since)};
    }
    // Ends the connection's reads for a peer that waits for a worker; what
    // it writes (an abort) still goes out.
    void Yield()
    {
        Yielded = true;
        YieldedNote->store(true);
        ::shutdown(Socket, SHUT_RD);
    }
    bool HasYielded() const { return Yielded.load(); }
    // The same mark, kept by whoever holds it past the connection: the
    // toolkit frees a connection whose read failed inside its own calls.
    std::shared_ptr<const std::atomic<bool>> YieldMark() const { return YieldedNote; }

    ssize_t read(void* buf, size_t nbyte) override
    {
        if (!WaitReadable(-1)) {
            if (!Yielded.load())
                TimedOut = true;
            errno = ETIMEDOUT;
            return -1;
        }
        ssize_t got = DcmTCPConnection::read(buf, nbyte);
        if (got > 0) {
            LastRead = ScpClock::now().time_since_epoch().count();
            NoteRequestBytes(static_cast<const unsigned char*>(buf), static_cast<std::size_t>(got));
            got = Checked(buf, got);
            if (got > 0 && Tap.HeldFragmentPastMessageEnd()) {
                // The library is never handed that PDU: the association ends.
                Refuse("a P-DATA-TF PDU held a fragment after the end of a message, which the DICOM library "
                       "cannot read");
                errno = ECONNRESET;
                return -1;
            }
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            PeerEnded = true;
        }
        return got;
    }

    // Whether the first PDU (the association request) arrived in full.
    bool RequestReceived() const { return RequestLength > 0 && BytesRead >= RequestLength; }
    // What made the association request ill-formed ("" when nothing did);
    // such a request is aborted as soon as it is whole.
    const std::string& RequestFault() const { return Fault; }
    // Why the connection's reads ended before that.
    bool ReadsTimedOut() const { return TimedOut.load(); }
    // The connection's end was reported on its own: it is not counted among
    // those without a request.
    void MarkReported() { Reported = true; }
    bool EndedByPeer() const { return PeerEnded.load(); }

    // The SOP Instance UID of the next command the library hands over, as
    // the peer sent it (TDcmtkMessageTap); false when it is not known. Taken
    // once for every command the library has read.
    bool TakeCommandInstanceUid(std::string& uid) { return Tap.TakeInstanceUid(uid); }

    // Objects stored over the connection's association.
    void CountStored() { ++StoredCount; }
    bool HasStored() const { return StoredCount.load() > 0; }
    // Whether the association has sent a command (any, answered or not).
    void NoteCommand() { CommandSent = true; }
    bool HasSentCommand() const { return CommandSent.load(); }

    OFBool networkDataAvailable(int timeout) override
    {
        // Past the deadline the next read reports the failure.
        if (Remaining().count() <= 0)
            return OFTrue;
        return WaitReadable(timeout) ? OFTrue : OFFalse;
    }

private:
    // Counts the bytes read, and keeps the first PDU until it is whole: an
    // ill-formed association request is aborted then, before the toolkit
    // reads its items (it takes some as they come and waits on others).
    void NoteRequestBytes(const unsigned char* bytes, std::size_t count)
    {
        BytesRead += count;
        for (std::size_t used = 0; !RequestChecked && used < count;) {
            const std::size_t wanted = RequestLength > 0 ? RequestLength : 6;
            const std::size_t take = std::min<std::size_t>(count - used, wanted - RequestPdu.size());
            RequestPdu.append(reinterpret_cast<const char*>(bytes + used), take);
            used += take;
            if (RequestLength == 0 && RequestPdu.size() == 6) {
                const auto at = [&](int i) { return std::uint64_t(static_cast<unsigned char>(RequestPdu[i])); };
                RequestLength = 6 + (at(2) << 24 | at(3) << 16 | at(4) << 8 | at(5));
                if (RequestLength > kScpCheckedRequestBytes)
                    RequestChecked = true;
            }
            if (RequestLength > 0 && RequestPdu.size() >= RequestLength) {
                RequestChecked = true;
                if (RequestPdu[0] == 0x01)
                    Fault = ScpAssociateRequestFault(RequestPdu);
                if (!Fault.empty())
                    AbortAsProvider(6);  // invalid-PDU-parameter value
            }
        }
        if (RequestChecked)
            std::string().swap(RequestPdu);
    }

    ScpClock::time_point DeadlinePoint() const { return ScpClock::time_point{ScpClock::duration(Deadline.load())}; }
    std::chrono::milliseconds Remaining() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(DeadlinePoint() - ScpClock::now());
    }

    // Waits until data (or the peer's end) can be read: up to timeoutSeconds
    // (-1: no bound of its own) and never past the deadline. The socket is
    // looked at at least once, also with a time-out of 0.
    bool WaitReadable(int timeoutSeconds)
    {
        const auto limit = timeoutSeconds < 0 ? ScpClock::time_point::max()
                                              : ScpClock::now() + std::chrono::seconds(timeoutSeconds);
        while (true) {
            const auto now = ScpClock::now();
            const auto deadline = DeadlinePoint();
            if (now >= deadline || Yielded.load())
                return false;
            const auto until = std::min(limit, deadline);
            const long long wait =
                until > now ? std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1 : 0;
            pollfd entry{Socket, POLLIN, 0};
            const int result = ::poll(&entry, 1, static_cast<int>(std::min<long long>(wait, 1000)));
            if (result > 0 || (result < 0 && errno != EINTR))
                return true;  // data, the peer's end or an error: the read tells which
            if (ScpClock::now() >= until)
                return false;
        }
    }

    std::atomic<ScpClock::rep> Deadline;
    TScpRegistry& Registry;
    std::string PeerAddress;
    const ScpClock::rep Accepted = ScpClock::now().time_since_epoch().count();
    std::atomic<TPhase> Phase{TPhase::Request};
    std::atomic<ScpClock::rep> PhaseSince{Accepted};
    std::atomic<ScpClock::rep> LastRead{Accepted};
    std::atomic<bool> Yielded{false};
    std::shared_ptr<std::atomic<bool>> YieldedNote = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> TimedOut{false};
    std::atomic<bool> PeerEnded{false};
    std::atomic<int> StoredCount{0};
    std::atomic<bool> CommandSent{false};
    // Read on the worker's thread alone.
    std::string RequestPdu;
    std::uint64_t BytesRead = 0;
    std::uint64_t RequestLength = 0;
    bool RequestChecked = false;
    std::string Fault;
    bool Counted = false;
    bool Refused = false;
    bool Reported = false;
    bool FirstRefused = false;
};

// Hands every accepted socket to a deadline connection and keeps the open ones,
// so that Stop can end them.
class TScpTransportLayer : public DcmTransportLayer {
public:
    explicit TScpTransportLayer(TScpRegistry& registry) : Registry(registry) {}
    DcmTransportConnection* createConnection(DcmNativeSocketType openSocket, OFBool /*useSecureLayer*/) override
    {
        // The request must arrive in full within its own time (ARTIM).
        return new TScpDeadlineConnection(openSocket,
                                          ScpClock::now() + std::chrono::seconds(Registry.RequestSeconds), Registry);
    }

private:
    TScpRegistry& Registry;
};

TScpDeadlineConnection::TScpDeadlineConnection(DcmNativeSocketType socket, ScpClock::time_point deadline,
                                               TScpRegistry& registry)
    : TDcmtkCheckedConnection(socket), Deadline(deadline.time_since_epoch().count()), Registry(registry),
      PeerAddress(ScpPeerAddress(socket))
{
    std::lock_guard<std::mutex> lock(Registry.Lock);
    Registry.Open.insert(this);
    Registry.Changed.notify_all();
    if (Registry.Stop.load())
        ShutDown();
    int& held = Registry.ByPeer[PeerAddress];
    if (Registry.PerPeer > 0 && held >= Registry.PerPeer) {
        // The address has its share: its request, when it comes at once, is
        // refused as a temporary limit; the worker is held no longer.
        Refused = true;
        FirstRefused = Registry.ToldPeers.insert(PeerAddress).second;
        SetDeadline(std::min(DeadlinePoint(), ScpClock::now() + kScpOverShareRequestTime));
    } else {
        ++held;
        Counted = true;
    }
    if (tScpAcceptTurn && tScpAcceptTurn->owns_lock())
        tScpAcceptTurn->unlock();
}

TScpDeadlineConnection::~TScpDeadlineConnection()
{
    // A connection that ends without its whole request is counted with its
    // cause here, wherever it ends: the toolkit frees one whose read failed
    // (nothing or a few bytes until the request time) inside its own calls.
    // One over its address's share, an ill-formed request and one reported
    // on its own are told otherwise.
    if (!Reported && !Refused && Fault.empty() && !RequestReceived() && !Registry.Stop.load()) {
        TScpNoRequestCause cause = TScpNoRequestCause::ClosedByPeer;
        if (Yielded.load())
            cause = TScpNoRequestCause::GivenUp;
        else if (TimedOut.load() || ScpClock::now() >= DeadlinePoint())
            cause = TScpNoRequestCause::RequestTime;
        Registry.NoRequests.Add(PeerAddress, cause);
    }
    std::lock_guard<std::mutex> lock(Registry.Lock);
    Registry.Open.erase(this);
    Registry.Changed.notify_all();
    const auto held = Registry.ByPeer.find(PeerAddress);
    if (held == Registry.ByPeer.end())
        return;
    if (Counted)
        --held->second;
    if (held->second < Registry.PerPeer)
        Registry.ToldPeers.erase(PeerAddress);
    if (held->second <= 0)
        Registry.ByPeer.erase(held);
}

// The order in which connections give their workers up while every worker
// is taken and another peer waits, lowest first, by what each has done since
// it opened: a connection over its address's share that has not sent its
// request; one that has not completed its association; an association that
// has never sent a command (a peer sends its first one at once); an
// association of an address holding more than its fair share of the workers
// (the workers over the addresses that hold them); the other associations;
// then those that have stored objects, of an address over its fair share
// first. Within a rank the longest idle goes first. A connection in the
// middle of a message is never taken, nor one idle less than its phase's
// time (above); while one of an earlier rank is not idle that long yet, the
// waiting peer waits for it (patient), up to kScpYieldPatience. An
// association that has stored is never taken while a connection that has
// never sent a command holds a worker: that one is idle long enough soon.
struct TScpYieldRank {
    int Rank = 0;
    ScpClock::duration Idle{};
    bool operator<(const TScpYieldRank& other) const
    {
        return Rank != other.Rank ? Rank < other.Rank : Idle > other.Idle;
    }
};

// The ranks from which an association that has stored is given up.
constexpr int kScpStoredRank = 5;

TScpDeadlineConnection* ChooseToYield(const std::set<TScpDeadlineConnection*>& open, int workers,
                                      ScpClock::time_point now, bool patient)
{
    using TPhase = TScpDeadlineConnection::TPhase;
    std::map<std::string, int> held;
    for (const TScpDeadlineConnection* connection : open)
        if (!connection->HasYielded())
            ++held[connection->Peer()];
    const int fairShare = std::max<int>(1, workers / std::max<int>(1, static_cast<int>(held.size())));
    TScpDeadlineConnection* chosen = nullptr;
    TScpYieldRank chosenRank;
    int soonest = kScpStoredRank + 2;  // the earliest rank of a connection not idle long enough yet
    bool withoutCommand = false;       // a connection that has never sent a command holds a worker
    for (TScpDeadlineConnection* connection : open) {
        if (connection->HasYielded())
            continue;
        if (!connection->HasSentCommand())
            withoutCommand = true;
        const TPhase phase = connection->CurrentPhase();
        TScpYieldRank rank{0, connection->Idle(now)};
        bool idleEnough = false;
        if (phase == TPhase::Request) {
            rank.Rank = connection->OverShare() ? 0 : 1;
            idleEnough = connection->OverShare() || rank.Idle >= kScpRequestIdleToYield;
        } else if (phase == TPhase::AwaitingCommand && !connection->HasSentCommand()) {
            rank.Rank = 2;
            idleEnough = rank.Idle >= kScpRequestIdleToYield;
        } else if (phase == TPhase::AwaitingCommand) {
            const bool overShare = held[connection->Peer()] > fairShare;
            rank.Rank = (connection->HasStored() ? kScpStoredRank : 3) + (overShare ? 0 : 1);
            idleEnough = rank.Idle >= kScpCommandIdleToYield;
        } else {
            continue;
        }
        if (!idleEnough) {
            soonest = std::min(soonest, rank.Rank);
            continue;
        }
        if (!chosen || rank < chosenRank) {
            chosen = connection;
            chosenRank = rank;
        }
    }
    if (chosen && chosenRank.Rank >= kScpStoredRank && withoutCommand)
        return nullptr;
    if (chosen && patient && soonest < chosenRank.Rank)
        return nullptr;
    return chosen;
}

}  // namespace

struct TDcmtkStorageScp::TImpl {
    TDcmNetSettings Config;
    TScpRegistry Registry;
    std::atomic<bool>& Stop = Registry.Stop;
    T_ASC_Network* Network = nullptr;
    std::unique_ptr<DcmTransportLayer> Layer;
    std::mutex CallbackLock;
    std::function<void(const TReceived&)> Received;
    std::function<void(const std::string&, const std::string&)> Error;
    std::function<void(const std::string&)> Log;

    void ReportError(const std::string& message, const std::string& details)
    {
        std::lock_guard<std::mutex> lock(CallbackLock);
        if (Error)
            Error(message, details);
    }
    void ReportLog(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(CallbackLock);
        if (Log)
            Log(message);
    }
    void ReportReceived(const TReceived& received)
    {
        std::lock_guard<std::mutex> lock(CallbackLock);
        if (Received)
            Received(received);
    }
    int TimeoutSeconds() const { return Config.TimeoutSeconds > 0 ? Config.TimeoutSeconds : 30; }
    int RequestSeconds() const { return Config.StorageScpRequestSeconds > 0 ? Config.StorageScpRequestSeconds : 5; }
    // An association may wait this long before its next command: half the
    // time-out of a message in progress, and no less than the request time.
    int IdleSeconds() const { return std::max(RequestSeconds(), TimeoutSeconds() / 2); }

    int WorkerCount = 1;
    int ListenSocket = -1;
    std::thread Supervisor;
    // Reports the connections without a request counted so far, when due.
    void ReportNoRequests(bool all)
    {
        std::string details;
        if (Registry.NoRequests.TakeDue(ScpClock::now(), all, RequestSeconds(), details))
            ReportError("An association request was not received.", details);
    }

    void Serve();
    // While every worker is taken and a connection waits in the listen
    // queue, gives it the worker of the longest idle connection (see above).
    void Supervise();
    void HandleAssociation(T_ASC_Association* assoc);
    bool Negotiate(T_ASC_Association* assoc);
    // SENTUID: the request's SOP Instance UID as the peer sent it ("" when
    // not known).
    OFCondition HandleStore(T_ASC_Association* assoc, T_ASC_PresentationContextID presId, const std::string& sentUid,
                            T_DIMSE_C_StoreRQ& request);
};

namespace {

// ---- Writing a received data set as it arrives ----

// Writes to a file until the size limit or the first failed write (a full
// disk); past either the bytes are counted and dropped, so that the rest of
// the data set is still read off the association and the peer gets a proper
// refusal for that object instead of an abort of the association.
class TScpLimitedFileSink : public DcmConsumer {
public:
    TScpLimitedFileSink(std::FILE* file, long long limit) : File(file), Limit(limit) {}
    OFBool good() const override { return OFTrue; }
    OFCondition status() const override { return EC_Normal; }
    OFBool isFlushed() const override { return OFTrue; }
    offile_off_t avail() const override { return 1 << 20; }
    offile_off_t write(const void* buf, offile_off_t buflen) override
    {
        Total += buflen;
        if (TooLarge() || Error != 0)
            return buflen;
        errno = 0;
        if (std::fwrite(buf, 1, static_cast<size_t>(buflen), File) != static_cast<size_t>(buflen))
            Error = errno != 0 ? errno : EIO;  // the object is refused
        return buflen;
    }
    void flush() override {}
    bool TooLarge() const { return Limit > 0 && Total > Limit; }
    bool WriteFailed() const { return Error != 0; }
    // The system's word for the failed write.
    std::string WriteError() const { return std::strerror(Error); }

private:
    std::FILE* File;
    long long Limit;
    long long Total = 0;
    int Error = 0;
};

class TScpLimitedFileStream : public DcmOutputStream {
public:
    explicit TScpLimitedFileStream(TScpLimitedFileSink* sink) : DcmOutputStream(sink) {}
};

// ---- Partial files ----
//
// An arriving object is written to a hidden file in the folder, ".<UID>.part",
// which its writer holds locked (flock) until the object has its final name
// or is discarded. The lock tells a live writer's file from one whose writer
// died (the lock goes with the process): a resend of the object takes its
// own left-over file over, and a starting SCP removes every left-over one.
// A second live writer of the same UID writes ".<UID>.<pid>-<n>.part".

enum class TScpLock { Locked, Busy, Unsupported };

TScpLock ScpTryLock(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return TScpLock::Locked;
    return errno == EWOULDBLOCK ? TScpLock::Busy : TScpLock::Unsupported;
}

// Whether the open file is still the regular file of that name (not renamed,
// removed or replaced while its lock was being taken).
bool ScpIsNamed(int fd, const std::filesystem::path& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(opened.st_mode) &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A name the SCP gives partial files: ".", digits, dots and hyphens, ".part".
bool IsScpPartialName(const std::string& name)
{
    const std::string suffix = ".part";
    if (name.size() < 1 + 1 + suffix.size() || name[0] != '.' || name[1] < '0' || name[1] > '9' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return std::all_of(name.begin() + 1, name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
}

class TScpPartialFile {
public:
    TScpPartialFile() = default;
    TScpPartialFile(const TScpPartialFile&) = delete;
    TScpPartialFile& operator=(const TScpPartialFile&) = delete;
    ~TScpPartialFile() { Close(); }

    // Creates (or takes over) the object's partial file, empty and locked.
    bool Open(const std::filesystem::path& folder, const std::string& uid, std::string& error)
    {
        static std::atomic<unsigned long> counter{0};
        const std::filesystem::path own = folder / ("." + uid + ".part");
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int fd = ::open(own.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0)
                break;
            const TScpLock lock = ScpTryLock(fd);
            if (lock == TScpLock::Locked && ScpIsNamed(fd, own)) {
                if (::ftruncate(fd, 0) != 0) {
                    error = own.string() + ": " + std::strerror(errno);
                    ::close(fd);
                    return false;
                }
                Fd = fd;
                Path = own;
                return true;
            }
            ::close(fd);
            if (lock != TScpLock::Locked)
                break;  // another live writer, or no locks here: a name of our own
            // Renamed or removed meanwhile: look again.
        }
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::filesystem::path path =
                folder / ("." + uid + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part");
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                error = path.string() + ": " + std::strerror(errno);
                return false;
            }
            const TScpLock lock = ScpTryLock(fd);
            if (lock != TScpLock::Busy && ScpIsNamed(fd, path)) {
                Fd = fd;
                Path = path;
                return true;
            }
            ::close(fd);  // taken away by a starting SCP before it was locked
        }
        error = own.string() + ": no partial file could be created";
        return false;
    }

    int Descriptor() const { return Fd; }
    const std::filesystem::path& Name() const { return Path; }

    // Removes the file while it is still locked.
    void Discard()
    {
        if (Fd < 0)
            return;
        ::unlink(Path.c_str());
        Close();
    }
    void Close()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }

private:
    int Fd = -1;
    std::filesystem::path Path;
};

// Removes the partial files in the folder that no live writer holds; the
// number removed.
int RemoveLeftPartialFiles(const std::filesystem::path& folder)
{
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path path = entry.path();
        if (!IsScpPartialName(path.filename().string()))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (ScpTryLock(fd) == TScpLock::Locked && ScpIsNamed(fd, path) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

// ---- The same object again ----

// Where the data set begins in a file whose meta information starts with its
// group length, as the SCP writes it; 0 for any other file.
std::uint64_t ScpDataSetOffset(std::FILE* file)
{
    unsigned char head[144];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head)
        return 0;
    if (std::memcmp(head + 128, "DICM", 4) != 0 || std::memcmp(head + 132, "\x02\x00\x00\x00UL\x04\x00", 8) != 0)
        return 0;
    const std::uint64_t length = head[140] | head[141] << 8 | head[142] << 16 | std::uint64_t(head[143]) << 24;
    return 144 + length;
}

// Whether the two files hold the same bytes after their meta information.
bool ScpSameDataSetBytes(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fa(std::fopen(a.c_str(), "rb"), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fb(std::fopen(b.c_str(), "rb"), &std::fclose);
    if (!fa || !fb)
        return false;
    const std::uint64_t offsetA = ScpDataSetOffset(fa.get());
    const std::uint64_t offsetB = ScpDataSetOffset(fb.get());
    if (offsetA == 0 || offsetB == 0)
        return false;
    std::error_code error;
    const std::uintmax_t sizeA = std::filesystem::file_size(a, error);
    const std::uintmax_t sizeB = error ? 0 : std::filesystem::file_size(b, error);
    if (error || sizeA < offsetA || sizeB < offsetB || sizeA - offsetA != sizeB - offsetB)
        return false;
    if (::fseeko(fa.get(), static_cast<off_t>(offsetA), SEEK_SET) != 0 ||
        ::fseeko(fb.get(), static_cast<off_t>(offsetB), SEEK_SET) != 0)
        return false;
    std::vector<char> bufferA(1 << 20), bufferB(1 << 20);
    while (true) {
        const std::size_t na = std::fread(bufferA.data(), 1, bufferA.size(), fa.get());
        const std::size_t nb = std::fread(bufferB.data(), 1, bufferB.size(), fb.get());
        if (na != nb || std::memcmp(bufferA.data(), bufferB.data(), na) != 0)
            return false;
        if (na < bufferA.size())
            return std::feof(fa.get()) && std::feof(fb.get());
    }
}

// The comparison of two data sets read from their files, element by
// element: values longer than the read limit stay in the files and are
// compared a piece at a time in little-endian order, so that neither object
// is held whole (two objects at the size limit would take twice that).
class TScpElementComparison {
public:
    TScpElementComparison(E_TransferSyntax first, E_TransferSyntax second) : FirstSyntax(first), SecondSyntax(second)
    {
    }

    bool SameItems(DcmItem& a, DcmItem& b)
    {
        const unsigned long count = a.card();
        if (count != b.card())
            return false;
        for (unsigned long i = 0; i < count; ++i) {
            DcmElement* x = a.getElement(i);
            DcmElement* y = b.getElement(i);
            if (!x || !y || !SameElement(*x, *y))
                return false;
        }
        return true;
    }

private:
    // OB and OW (and the dictionary's either-or) hold the same bytes in
    // little-endian order; a data set read without explicit VRs has them
    // from the dictionary.
    static DcmEVR Kind(DcmEVR vr)
    {
        return vr == EVR_OW || vr == EVR_ox || vr == EVR_px ? EVR_OB : vr;
    }

    bool SameElement(DcmElement& a, DcmElement& b)
    {
        if (a.getTag().getXTag() != b.getTag().getXTag() || Kind(a.ident()) != Kind(b.ident()))
            return false;
        if (a.ident() == EVR_SQ) {
            auto& x = static_cast<DcmSequenceOfItems&>(a);
            auto& y = static_cast<DcmSequenceOfItems&>(b);
            const unsigned long count = x.card();
            if (count != y.card())
                return false;
            for (unsigned long i = 0; i < count; ++i)
                if (!x.getItem(i) || !y.getItem(i) || !SameItems(*x.getItem(i), *y.getItem(i)))
                    return false;
            return true;
        }
        if (a.getTag().getXTag() == DCM_PixelData) {
            auto* x = dynamic_cast<DcmPixelData*>(&a);
            auto* y = dynamic_cast<DcmPixelData*>(&b);
            const bool encapsulatedA = DcmXfer(FirstSyntax).isEncapsulated();
            const bool encapsulatedB = DcmXfer(SecondSyntax).isEncapsulated();
            if (x && y && (encapsulatedA || encapsulatedB)) {
                // Compressed frames are the same only as the same fragments.
                DcmPixelSequence* fragmentsA = nullptr;
                DcmPixelSequence* fragmentsB = nullptr;
                if (!encapsulatedA || !encapsulatedB ||
                    x->getEncapsulatedRepresentation(FirstSyntax, nullptr, fragmentsA).bad() ||
                    y->getEncapsulatedRepresentation(SecondSyntax, nullptr, fragmentsB).bad() || !fragmentsA ||
                    !fragmentsB || fragmentsA->card() != fragmentsB->card())
                    return false;
                for (unsigned long i = 0; i < fragmentsA->card(); ++i) {
                    DcmPixelItem* fa = nullptr;
                    DcmPixelItem* fb = nullptr;
                    if (fragmentsA->getItem(fa, i).bad() || fragmentsB->getItem(fb, i).bad() || !fa || !fb ||
                        !SameValue(*fa, *fb))
                        return false;
                }
                return true;
            }
        }
        return SameValue(a, b);
    }

    bool SameValue(DcmElement& a, DcmElement& b)
    {
        const Uint32 length = a.getLength();
        if (length != b.getLength())
            return false;
        for (Uint32 offset = 0; offset < length;) {
            const Uint32 piece = std::min<Uint32>(length - offset, static_cast<Uint32>(BufferA.size()));
            if (a.getPartialValue(BufferA.data(), offset, piece, &CacheA, EBO_LittleEndian).bad() ||
                b.getPartialValue(BufferB.data(), offset, piece, &CacheB, EBO_LittleEndian).bad() ||
                std::memcmp(BufferA.data(), BufferB.data(), piece) != 0)
                return false;
            offset += piece;
        }
        return true;
    }

    E_TransferSyntax FirstSyntax;
    E_TransferSyntax SecondSyntax;
    DcmFileCache CacheA;
    DcmFileCache CacheB;
    std::vector<char> BufferA = std::vector<char>(1 << 20);
    std::vector<char> BufferB = std::vector<char>(1 << 20);
};

}  // namespace

// Whether an object that arrived holds the same object as the one stored
// under its UID. The same when, in the same transfer syntax, the data sets
// are the same bytes (a plain resend), or when both data sets read to equal
// elements and values (the same object encoded another way, say in
// big-endian order or without explicit VRs). The meta information (which
// the SCP writes, with the sender's title) does not count. Neither object
// is held in memory whole.
bool ScpSameObject(const std::filesystem::path& stored, const std::filesystem::path& arrived)
{
    // Values longer than this stay in their files.
    constexpr Uint32 kHeldValueLength = 1024;
    DcmFileFormat first;
    DcmFileFormat second;
    const auto load = [](DcmFileFormat& file, const std::filesystem::path& path) {
        return LoadCheckedDicomFile(file, path.string(), ERM_autoDetect, kHeldValueLength);
    };
    if (load(first, stored).bad() || load(second, arrived).bad())
        return false;
    OFString firstSyntax;
    OFString secondSyntax;
    first.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, firstSyntax);
    second.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, secondSyntax);
    if (!firstSyntax.empty() && firstSyntax == secondSyntax && ScpSameDataSetBytes(stored, arrived))
        return true;
    TScpElementComparison comparison(first.getDataset()->getOriginalXfer(), second.getDataset()->getOriginalXfer());
    return comparison.SameItems(*first.getDataset(), *second.getDataset());
}

TScpCommit ScpCommitWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                     std::string& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TScpCommit::Stored;
    if (errno == EEXIST)
        return TScpCommit::NameInUse;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = to.string() + ": " + std::strerror(errno);
        return TScpCommit::Failed;
    }
    // A file system that cannot rename without replacing: one commit at a
    // time in this process.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return TScpCommit::NameInUse;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = to.string() + ": " + std::strerror(errno);
        return TScpCommit::Failed;
    }
    return TScpCommit::Stored;
}

namespace {

// The bytes of a UID element of the item, without its padding (trailing
// NULs and blanks), as they were read: false when the item has none. Read
// before anything asks for the element's text, they are the file's (the
// library's text of a UID is cleaned of blanks); a value longer than any UID
// is read only as far as it shows that.
bool ScpHeldUidValue(DcmItem& item, const DcmTagKey& tag, std::string& value)
{
    value.clear();
    DcmElement* element = nullptr;
    if (item.findAndGetElement(tag, element, OFFalse).bad() || !element)
        return false;
    const Uint32 length = std::min<Uint32>(element->getLengthField(), 256);
    value.assign(length, '\0');
    if (length > 0 && element->getPartialValue(value.data(), 0, length).bad())
        return false;
    while (!value.empty() && (value.back() == '\0' || value.back() == ' '))
        value.pop_back();
    return true;
}

}  // namespace

TScpReadBack ScpReadBackReceived(const std::string& path, const std::string& uid, const std::string& sopClass)
{
    // Large values stay on disk while it is checked.
    TScpReadBack result;
    DcmFileFormat check;
    OFString sopInstance;
    OFString storedClass;
    const OFCondition read = LoadCheckedDicomFile(check, path, ERM_autoDetect, 1024);
    if (read.bad()) {
        // Not a mismatch: the data set itself cannot be read (a length past
        // its end, a value cut short); nesting or items beyond what is read
        // are named to the peer.
        result.Status = STATUS_STORE_Error_CannotUnderstand;
        result.Comment = IsDicomStructureRefusal(read) ? read.text() : "data set cannot be read";
        result.Detail = uid + ": the data set cannot be read (" + read.text() + ")";
        return result;
    }
    // The data set's UID as its bytes hold it, before the library's reading
    // of it takes its blanks and line ends out.
    std::string held;
    if (ScpHeldUidValue(*check.getDataset(), DCM_SOPInstanceUID, held) && !IsValidSopInstanceUid(held)) {
        result.Status = STATUS_STORE_Error_CannotUnderstand;
        result.Comment = "SOP Instance UID not valid";
        result.Detail = uid + ": the data set's SOP Instance UID is not valid: " + PrintableUid(held);
        return result;
    }
    if (check.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, sopInstance).bad() ||
        sopInstance != OFString(uid.c_str()) ||
        check.getDataset()->findAndGetOFString(DCM_SOPClassUID, storedClass).bad() ||
        storedClass != OFString(sopClass.c_str())) {
        result.Status = STATUS_STORE_Error_DataSetDoesNotMatchSOPClass;
        result.Comment = "data set does not match the request";
        result.Detail = uid + ": the data set does not match the request (SOP Class or Instance UID)";
    }
    return result;
}

std::filesystem::path ScpStoredName(const std::filesystem::path& folder, const std::string& uid)
{
    return folder / (uid + ".dcm");
}

namespace {

// The file meta information of a received object, written ahead of its data set.
OFCondition WriteScpMetaHeader(DcmOutputStream& stream, const T_DIMSE_C_StoreRQ& request, const char* transferSyntax,
                               const char* callingTitle, const char* calledTitle)
{
    DcmFileFormat fileFormat;
    DcmMetaInfo* meta = fileFormat.getMetaInfo();
    DcmDataset* dataset = fileFormat.getDataset();
    dataset->putAndInsertString(DCM_SOPClassUID, request.AffectedSOPClassUID);
    dataset->putAndInsertString(DCM_SOPInstanceUID, request.AffectedSOPInstanceUID);
    const DcmXfer xfer(transferSyntax);
    OFCondition cond = fileFormat.validateMetaInfo(xfer.getXfer());
    if (cond.bad())
        return cond;
    meta->putAndInsertString(DCM_SourceApplicationEntityTitle, callingTitle);
    meta->putAndInsertString(DCM_ReceivingApplicationEntityTitle, calledTitle);
    cond = meta->computeGroupLengthAndPadding(EGL_recalcGL, EPD_noChange, EXS_LittleEndianExplicit,
                                              EET_ExplicitLength);
    if (cond.bad())
        return cond;
    meta->transferInit();
    cond = meta->write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr);
    meta->transferEnd();
    return cond;
}

// The code of the condition for a data set that came on another
// presentation context than its command (beyond the toolkit's own codes).
constexpr unsigned short kScpDataSetContextCode = 0xF01;

std::string ScpContextResult(T_ASC_P_ResultReason reason)
{
    switch (reason) {
    case ASC_P_USERREJECTION: return "user rejection";
    case ASC_P_NOREASON: return "no reason";
    case ASC_P_ABSTRACTSYNTAXNOTSUPPORTED: return "abstract syntax not supported";
    case ASC_P_TRANSFERSYNTAXESNOTSUPPORTED: return "none of the proposed transfer syntaxes is supported";
    default: return "not negotiated";
    }
}

// A transfer syntax by the reader's name for it.
std::string ScpSyntaxName(const char* uid) { return TransferSyntaxDisplayName(uid ? uid : ""); }

bool IsLoopbackBinding(const std::string& address)
{
    return address == "127.0.0.1" || address == "localhost" || address == "::1";
}

bool IsLoopbackPeer(const std::string& peer)
{
    return peer.rfind("127.", 0) == 0 || peer.rfind("localhost", 0) == 0 || peer.rfind("::1", 0) == 0;
}

}  // namespace

std::vector<std::string> TDcmtkStorageScp::StorageTransferSyntaxes()
{
    // Uncompressed first; then every encapsulated syntax whose pixel data is
    // part of the data set (referenced pixel data is not kept, nor private
    // syntaxes).
    std::vector<std::string> syntaxes = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax,
                                         UID_BigEndianExplicitTransferSyntax,
                                         UID_DeflatedExplicitVRLittleEndianTransferSyntax};
    for (int value = EXS_JPEGProcess1; value <= EXS_HEVCMain10ProfileLevel5_1; ++value) {
        const auto syntax = static_cast<E_TransferSyntax>(value);
        if (syntax == EXS_DeflatedLittleEndianExplicit || syntax == EXS_JPIPReferenced ||
            syntax == EXS_JPIPReferencedDeflate)
            continue;
        const DcmXfer xfer(syntax);
        const char* uid = xfer.getXferID();
        if (uid && *uid && std::find(syntaxes.begin(), syntaxes.end(), uid) == syntaxes.end())
            syntaxes.push_back(uid);
    }
    return syntaxes;
}

bool TDcmtkStorageScp::TImpl::Negotiate(T_ASC_Association* assoc)
{
    T_ASC_Parameters* params = assoc->params;
    const std::string calling = params->DULparams.callingAPTitle;
    const std::string called = params->DULparams.calledAPTitle;
    // The peer by the address of its connection (the toolkit writes IPv4 alone).
    const auto* connection =
        dynamic_cast<const TScpDeadlineConnection*>(DUL_getTransportConnection(assoc->DULassociation));
    const std::string peer = connection ? connection->Peer() : std::string(params->DULparams.callingPresentationAddress);
    T_ASC_RejectParameters reject{ASC_RESULT_REJECTEDPERMANENT, ASC_SOURCE_SERVICEUSER, ASC_REASON_SU_NOREASON};
    std::string why;
    if (called != Config.AETitle) {
        reject.reason = ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED;
        why = "called title \"" + called + "\" is not ours";
    } else if (IsLoopbackBinding(Config.StorageScpAddress) && !IsLoopbackPeer(peer)) {
        // An SCP bound to the loopback address answers only loopback peers.
        why = "peer " + peer + " is not on this machine";
    } else if (Stop.load()) {
        reject.result = ASC_RESULT_REJECTEDTRANSIENT;
        reject.source = ASC_SOURCE_SERVICEPROVIDER_PRESENTATION_RELATED;
        reject.reason = ASC_REASON_SP_PRES_TEMPORARYCONGESTION;
        why = "the SCP is stopping";
    }
    if (!why.empty()) {
        ASC_rejectAssociation(assoc, &reject);
        ReportError("An association was refused.", "from " + calling + " at " + peer + ": " + why);
        return false;
    }

    // Each proposed context on its own against the full lists: verification
    // in the uncompressed syntaxes, every storage class in every storage syntax.
    static const std::vector<std::string> storageSyntaxes = TDcmtkStorageScp::StorageTransferSyntaxes();
    std::vector<const char*> storageSyntaxPointers;
    for (const auto& uid : storageSyntaxes)
        storageSyntaxPointers.push_back(uid.c_str());
    const char* echoSyntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax,
                                  UID_BigEndianExplicitTransferSyntax};
    const char* echoClasses[] = {UID_VerificationSOPClass};
    OFCondition cond = ASC_acceptContextsWithPreferredTransferSyntaxes(params, echoClasses, 1, echoSyntaxes, 3);
    if (cond.good())
        cond = ASC_acceptContextsWithPreferredTransferSyntaxes(
            params, const_cast<const char**>(dcmAllStorageSOPClassUIDs), numberOfDcmAllStorageSOPClassUIDs,
            storageSyntaxPointers.data(), static_cast<int>(storageSyntaxPointers.size()));
    if (cond.bad()) {
        ReportError("An association could not be negotiated.", cond.text());
        ASC_abortAssociation(assoc);
        return false;
    }
    const int count = ASC_countPresentationContexts(params);
    for (int i = 0; i < count; ++i) {
        T_ASC_PresentationContext context;
        if (ASC_getPresentationContext(params, i, &context).bad() || context.resultReason == ASC_P_ACCEPTANCE)
            continue;
        std::string proposed;
        for (int k = 0; k < context.transferSyntaxCount; ++k)
            proposed += (k ? ", " : "") + ScpSyntaxName(context.proposedTransferSyntaxes[k]);
        const bool known = dcmIsaStorageSOPClassUID(context.abstractSyntax, ESSC_All) ||
                           std::strcmp(context.abstractSyntax, UID_VerificationSOPClass) == 0;
        const T_ASC_P_ResultReason reason = context.resultReason == ASC_P_NOTYETNEGOTIATED && !known
                                                ? ASC_P_ABSTRACTSYNTAXNOTSUPPORTED
                                                : context.resultReason;
        ReportLog("Presentation context " + std::to_string(context.presentationContextID) + " from " + calling +
                  " refused: " + ScpContextResult(reason) + "; abstract syntax " +
                  DescribeUid(context.abstractSyntax) + ", transfer syntaxes " + proposed);
    }
    cond = ASC_acknowledgeAssociation(assoc);
    if (cond.bad()) {
        ReportError("An association could not be acknowledged.", cond.text());
        return false;
    }
    return true;
}

OFCondition TDcmtkStorageScp::TImpl::HandleStore(T_ASC_Association* assoc, T_ASC_PresentationContextID presId,
                                                 const std::string& sentUid,
                                                 T_DIMSE_C_StoreRQ& request)
{
    namespace fs = std::filesystem;
    const std::string uid = request.AffectedSOPInstanceUID;
    T_DIMSE_C_StoreRSP response{};
    response.MessageIDBeingRespondedTo = request.MessageID;
    OFStandard::strlcpy(response.AffectedSOPClassUID, request.AffectedSOPClassUID, sizeof response.AffectedSOPClassUID);
    OFStandard::strlcpy(response.AffectedSOPInstanceUID, request.AffectedSOPInstanceUID,
                        sizeof response.AffectedSOPInstanceUID);
    response.opts = O_STORE_AFFECTEDSOPCLASSUID | O_STORE_AFFECTEDSOPINSTANCEUID;
    response.DataSetType = DIMSE_DATASET_NULL;
    DcmDataset detail;
    auto respond = [&](Uint16 status, const std::string& comment) {
        response.DimseStatus = status;
        DcmDataset* statusDetail = nullptr;
        if (!comment.empty()) {
            detail.putAndInsertString(DCM_ErrorComment, comment.substr(0, 64).c_str());
            statusDetail = &detail;
        }
        return DIMSE_sendStoreResponse(assoc, presId, &request, &response, statusDetail);
    };

    // The UID as the peer sent it (the library's copy has lost its blanks
    // and line ends), or the library's where it is not known.
    const std::string& sent = sentUid.empty() ? uid : sentUid;
    if (!IsValidSopInstanceUid(uid) || !IsValidSopInstanceUid(sent)) {
        DIC_UL bytes = 0, pdvs = 0;
        const OFCondition cond = DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &bytes, &pdvs);
        if (cond.bad())
            return cond;
        ReportError("A received object was refused.", "SOP Instance UID not valid: " + PrintableUid(sent));
        return respond(STATUS_STORE_Error_CannotUnderstand, "SOP Instance UID not valid");
    }

    T_ASC_PresentationContext context;
    if (ASC_findAcceptedPresentationContext(assoc->params, presId, &context).bad())
        return DIMSE_BADCOMMANDTYPE;

    const fs::path folder(Config.StorageScpFolder);
    const fs::path target = ScpStoredName(folder, uid);
    const std::string calling = assoc->params->DULparams.callingAPTitle;
    TScpPartialFile partial;
    std::string openError;
    std::FILE* file = nullptr;
    if (partial.Open(folder, uid, openError)) {
        // Written through a stream of its own; the partial file's own
        // descriptor keeps the lock until the object has its final name.
        const int fd = ::dup(partial.Descriptor());
        file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!file) {
            openError = partial.Name().string() + ": " + std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            partial.Discard();
        }
    }
    if (!file) {
        DIC_UL bytes = 0, pdvs = 0;
        const OFCondition cond = DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &bytes, &pdvs);
        if (cond.bad())
            return cond;
        ReportError("A received object could not be saved.", openError);
        return respond(STATUS_STORE_Refused_OutOfResources, "cannot create the file");
    }
    const fs::path& temporary = partial.Name();
    TScpLimitedFileSink sink(file, Config.StorageScpMaxObjectBytes);
    OFCondition cond;
    {
        TScpLimitedFileStream stream(&sink);
        cond = WriteScpMetaHeader(stream, request, context.acceptedTransferSyntax, assoc->params->DULparams.callingAPTitle,
                                  assoc->params->DULparams.calledAPTitle);
        if (cond.good()) {
            T_ASC_PresentationContextID dataId = presId;
            cond = GuardedDicomCall([&] {
                return DIMSE_receiveDataSetInFile(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &dataId, &stream, nullptr,
                                                  nullptr);
            });
            // A message's data set travels on its command's presentation
            // context (PS3.8 9.3.5): one on another is not this object's.
            if (cond.good() && dataId != presId)
                cond = makeOFCondition(OFM_dcmnet, kScpDataSetContextCode, OF_error,
                                       ("the data set of " + uid + " came on presentation context " +
                                        std::to_string(dataId) + ", its command on " + std::to_string(presId))
                                           .c_str());
        } else {
            // The data set must still be read off the association.
            DIC_UL bytes = 0, pdvs = 0;
            const OFCondition ignored =
                DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &bytes, &pdvs);
            if (ignored.bad()) {
                std::fclose(file);
                partial.Discard();
                return ignored;
            }
        }
        stream.flush();
    }
    // What stdio still holds goes out now: a disk that fills with it fails here.
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    const std::string closeError = closed ? std::string() : std::strerror(errno != 0 ? errno : EIO);
    if (cond.bad() && cond.module() == OFM_dcmnet && cond.code() == kScpDataSetContextCode) {
        // Ends the association (reported there); nothing is answered.
        partial.Discard();
        return cond;
    }
    if (cond.bad() && (cond.module() == OFM_dcmnet || IsDicomLibraryFailure(cond))) {
        // The association itself failed mid-object (or the library threw
        // while it took the object off it): nothing to answer.
        partial.Discard();
        ReportError("A received object was lost.",
                    uid + ": " + (Stop.load() ? std::string("the storage SCP was stopping") : std::string(cond.text())));
        return cond;
    }
    if (sink.TooLarge()) {
        partial.Discard();
        const std::string limit = std::to_string(Config.StorageScpMaxObjectBytes);
        ReportError("A received object was refused.", uid + " is larger than the maximum of " + limit + " bytes");
        return respond(STATUS_STORE_Refused_OutOfResources, "object larger than " + limit + " bytes");
    }
    if (cond.bad() || sink.WriteFailed() || !closed) {
        partial.Discard();
        ReportError("A received object could not be saved.",
                    uid + ": " +
                        (cond.bad()            ? std::string(cond.text())
                         : sink.WriteFailed() ? temporary.string() + ": " + sink.WriteError()
                                              : temporary.string() + ": " + closeError));
        return respond(STATUS_STORE_Refused_OutOfResources, "cannot write the file");
    }

    // The object as written must hold what the request announced.
    const TScpReadBack readBack = ScpReadBackReceived(temporary.string(), uid, request.AffectedSOPClassUID);
    if (readBack.Status != STATUS_Success) {
        partial.Discard();
        ReportError("A received object was refused.", readBack.Detail);
        return respond(readBack.Status, readBack.Comment);
    }
    // A stored object is never replaced: the same object again is received
    // once more (the stored file stays), a different one under its UID is
    // refused.
    std::string commitError;
    const TScpCommit commit = ScpCommitWithoutReplacing(temporary, target, commitError);
    if (commit == TScpCommit::Failed) {
        partial.Discard();
        ReportError("A received object could not be saved.", commitError);
        return respond(STATUS_STORE_Refused_OutOfResources, "cannot rename the file");
    }
    if (commit == TScpCommit::NameInUse) {
        const bool same = ScpSameObject(target, temporary);
        partial.Discard();
        if (!same) {
            ReportError("A received object was refused.",
                        uid + " from " + calling + ": the SOP Instance UID is in use by a different object, " +
                            target.string() + ", which is kept");
            return respond(STATUS_N_DuplicateSOPInstance, "SOP Instance UID in use by a different object");
        }
    }
    partial.Close();
    if (auto* connection = dynamic_cast<TScpDeadlineConnection*>(DUL_getTransportConnection(assoc->DULassociation)))
        connection->CountStored();
    ReportReceived({target.string(), uid, calling, context.acceptedTransferSyntax});
    return respond(STATUS_Success, "");
}

void TDcmtkStorageScp::TImpl::HandleAssociation(T_ASC_Association* assoc)
{
    // The connection is used only while the toolkit's last call succeeded:
    // a read that fails may close and free it inside the call.
    auto* connection =
        dynamic_cast<TScpDeadlineConnection*>(DUL_getTransportConnection(assoc->DULassociation));
    const std::shared_ptr<const std::atomic<bool>> yielded = connection ? connection->YieldMark() : nullptr;
    const std::shared_ptr<const std::string> byteFault = connection ? connection->ByteFault() : nullptr;
    const std::string peer = connection ? connection->Peer() : std::string();
    const auto overall = ScpClock::now() + std::chrono::seconds(std::max(1, Config.StorageScpAssociationSeconds));
    if (!Negotiate(assoc))
        return;
    const std::string calling = assoc->params->DULparams.callingAPTitle;
    OFCondition cond = EC_Normal;
    while (cond.good() && !Stop.load()) {
        // The next command must arrive in full within the idle time, and the
        // association may give its worker up while it waits for it.
        const auto idleUntil = ScpClock::now() + std::chrono::seconds(IdleSeconds());
        if (connection) {
            connection->SetDeadline(std::min(overall, idleUntil));
            connection->SetPhase(TScpDeadlineConnection::TPhase::AwaitingCommand);
        }
        T_ASC_PresentationContextID presId = 0;
        T_DIMSE_Message message;
        std::memset(&message, 0, sizeof message);
        // A command the library throws on is answered as a failed read:
        // the association is aborted, the SCP goes on serving others.
        cond = GuardedDicomCall([&] {
            return DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, TimeoutSeconds(), &presId, &message, nullptr);
        });
        if (cond.bad()) {
            if (yielded && yielded->load() && !Stop.load()) {
                ReportError("An association was aborted.",
                            "with " + calling + " at " + peer +
                                ": it sent no command while every worker was taken and another peer waited");
                ASC_abortAssociation(assoc);
                return;
            }
            // The toolkit's words for a wait that ran out name no cause.
            const auto now = ScpClock::now();
            if (!Stop.load() && cond != DUL_PEERREQUESTEDRELEASE && cond != DUL_PEERABORTEDASSOCIATION &&
                (now >= overall || now >= idleUntil)) {
                const std::string why =
                    now >= overall
                        ? "its time of " + std::to_string(std::max(1, Config.StorageScpAssociationSeconds)) + " s passed"
                        : "it sent no command within the idle time of " + std::to_string(IdleSeconds()) + " s";
                ReportError("An association was aborted.", "with " + calling + " at " + peer + ": " + why);
                ASC_abortAssociation(assoc);
                return;
            }
            break;
        }
        // The data set may take as long as the association may last.
        std::string sentUid;
        if (connection) {
            connection->NoteCommand();
            connection->SetPhase(TScpDeadlineConnection::TPhase::InMessage);
            connection->SetDeadline(overall);
            if (!connection->TakeCommandInstanceUid(sentUid))
                sentUid.clear();
        }
        switch (message.CommandField) {
        case DIMSE_C_ECHO_RQ:
            cond = DIMSE_sendEchoResponse(assoc, presId, &message.msg.CEchoRQ, STATUS_Success, nullptr);
            break;
        case DIMSE_C_STORE_RQ:
            cond = HandleStore(assoc, presId, sentUid, message.msg.CStoreRQ);
            break;
        default:
            ReportError("An association was aborted.",
                        calling + " sent a command the storage SCP does not serve (" +
                            std::to_string(static_cast<unsigned>(message.CommandField)) + ")");
            cond = DIMSE_BADCOMMANDTYPE;
            break;
        }
    }
    if (cond == DUL_PEERREQUESTEDRELEASE) {
        ASC_acknowledgeRelease(assoc);
    } else if (cond == DUL_PEERABORTEDASSOCIATION) {
        // nothing more to say
    } else {
        if (!Stop.load() && byteFault && !byteFault->empty())
            ReportError("An association was aborted.", "with " + calling + " at " + peer + ": " + *byteFault);
        else if (!Stop.load() && cond.bad() && cond != DIMSE_BADCOMMANDTYPE)
            ReportError("An association was aborted.", "with " + calling + ": " + cond.text());
        ASC_abortAssociation(assoc);
    }
}

void TDcmtkStorageScp::TImpl::Serve()
{
    while (!Stop.load()) {
        T_ASC_Association* assoc = nullptr;
        // One worker at a time waits on the shared listening socket and
        // accepts; it gives the turn to the next as soon as its connection is
        // counted (see the connection), then reads the request.
        std::unique_lock<std::mutex> turn(Registry.AcceptTurn);
        if (Stop.load())
            break;
        tScpAcceptTurn = &turn;
        const OFCondition cond =
            ASC_receiveAssociation(Network, &assoc, ASC_DEFAULTMAXPDU, nullptr, nullptr, OFFalse, DUL_NOBLOCK, 1);
        tScpAcceptTurn = nullptr;
        if (turn.owns_lock())
            turn.unlock();
        DcmTransportConnection* transport =
            assoc && assoc->DULassociation ? DUL_getTransportConnection(assoc->DULassociation) : nullptr;
        const bool connected = transport != nullptr;
        auto* connection = dynamic_cast<TScpDeadlineConnection*>(transport);
        if (connection && cond.good() && assoc)
            connection->SetPhase(TScpDeadlineConnection::TPhase::InMessage);
        if (connection && !connection->RequestFault().empty()) {
            // Aborted as soon as it was whole (see the connection).
            if (!Stop.load())
                ReportError("An association was aborted.",
                            "from " + connection->Peer() + ": its request is ill-formed: " + connection->RequestFault());
        } else if (connection && connection->OverShare()) {
            // A request that came is refused as the standard has it for a
            // local limit, which the peer may try again; a connection that
            // sent none is closed. Told once until the address holds fewer
            // than its share again.
            if (cond.good() && assoc) {
                T_ASC_RejectParameters reject{ASC_RESULT_REJECTEDTRANSIENT,
                                              ASC_SOURCE_SERVICEPROVIDER_PRESENTATION_RELATED,
                                              ASC_REASON_SP_PRES_LOCALLIMITEXCEEDED};
                ASC_rejectAssociation(assoc, &reject);
            }
            if (connection->FirstRefusal() && !Stop.load())
                ReportError(cond.good() && assoc ? "An association was refused." : "A connection was closed.",
                            "peer " + connection->Peer() + " has " + std::to_string(Registry.PerPeer) +
                                " associations, as many as one address may have at once");
        } else if (connection && !connection->RequestReceived() &&
                   (cond.good() || connection->HasYielded() || connection->ReadsTimedOut() ||
                    connection->EndedByPeer())) {
            // The connection ended before its whole request came (the
            // toolkit reads a peer's close there as a request of nothing):
            // counted as it goes, like one the toolkit frees itself.
        } else if (cond.good() && assoc) {
            HandleAssociation(assoc);
        } else if (cond != DUL_NOASSOCIATIONREQUEST && connected && !Stop.load()) {
            // A request the toolkit could not read: the peer is told at
            // once, not left to wait for its request time.
            if (connection && connection->RequestReceived())
                connection->AbortAsProvider(0);  // reason not specified
            if (connection)
                connection->MarkReported();
            ReportError("An association request was not received.",
                        std::string(cond.text()) + (connection ? " (peer " + connection->Peer() + ")" : std::string()));
        } else if (cond != DUL_NOASSOCIATIONREQUEST && !connected) {
            // Accept itself failed (out of descriptors): a short pause keeps
            // a lasting failure from spinning every worker.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (assoc) {
            ASC_dropSCPAssociation(assoc);
            ASC_destroyAssociation(&assoc);
        }
    }
}

void TDcmtkStorageScp::TImpl::Supervise()
{
    // Since when a peer waits with every worker taken and none given up.
    ScpClock::time_point waitingSince{};
    while (!Stop.load()) {
        pollfd entry{ListenSocket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 100);
        if (Stop.load())
            break;
        ReportNoRequests(false);
        if (ready <= 0 || !(entry.revents & POLLIN)) {
            waitingSince = ScpClock::time_point{};
            continue;
        }
        std::unique_lock<std::mutex> lock(Registry.Lock);
        if (static_cast<int>(Registry.Open.size()) < WorkerCount) {
            // A worker is free and takes the connection.
            waitingSince = ScpClock::time_point{};
            Registry.Changed.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        // Every worker is taken: the one to give its worker up is chosen by
        // what each connection has done (see TScpYieldRank).
        const auto now = ScpClock::now();
        if (waitingSince == ScpClock::time_point{})
            waitingSince = now;
        TScpDeadlineConnection* chosen =
            ChooseToYield(Registry.Open, WorkerCount, now, now - waitingSince < kScpYieldPatience);
        if (chosen) {
            waitingSince = ScpClock::time_point{};
            chosen->Yield();
            // Its worker ends the connection and takes the waiting one.
            Registry.Changed.wait_for(lock, std::chrono::milliseconds(200));
        } else {
            // None may give its worker up yet: the peer waits in the queue.
            Registry.Changed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
}

TDcmtkStorageScp::TDcmtkStorageScp(const TDcmNetSettings& config) : Config(config), Impl(std::make_shared<TImpl>()) {}

TDcmtkStorageScp::~TDcmtkStorageScp() { Stop(); }

bool TDcmtkStorageScp::Start(std::string& details)
{
    if (Running)
        return true;
    if (Config.StorageScpPort <= 0 || Config.StorageScpPort > 65535) {
        details = "no storage SCP port configured";
        return false;
    }
    std::error_code error;
    if (Config.StorageScpFolder.empty() || !std::filesystem::is_directory(Config.StorageScpFolder, error)) {
        details = "storage SCP folder missing: " + Config.StorageScpFolder;
        return false;
    }
    // Blanks around the address are not part of it.
    Config.StorageScpAddress = TrimWhiteSpace(Config.StorageScpAddress);
    DcmtkQuiet();
    // Peers are known by their numeric addresses: a reverse lookup of each
    // accepted connection would hold the worker that took it for as long as
    // the name service takes to answer.
    dcmDisableGethostbyaddr.set(OFTrue);
    Impl = std::make_shared<TImpl>();
    Impl->Config = Config;
    Impl->Received = [this](const TReceived& received) {
        if (OnReceived)
            OnReceived(received);
    };
    Impl->Error = [this](const std::string& message, const std::string& text) {
        if (OnError)
            OnError(message, text);
    };
    Impl->Log = [this](const std::string& message) {
        if (OnLog)
            OnLog(message);
    };
    const int workers = std::max(1, Config.StorageScpMaxAssociations);
    // The socket listens on the configured address alone. Its queue holds
    // more than the workers (as many as the system allows), so that a peer's
    // connection waits there for a worker instead of being dropped and
    // tried again by its system seconds later.
    const int listenSocket = OpenDcmListeningSocket(Config.StorageScpAddress, Config.StorageScpPort,
                                                    std::max(SOMAXCONN, 4 * workers), details);
    if (listenSocket < 0)
        return false;
    // The toolkit's network on a port of the kernel's choosing, which it
    // gives up for the socket above.
    OFCondition cond = ASC_initializeNetwork(NET_ACCEPTOR, 0, Impl->TimeoutSeconds(), &Impl->Network);
    if (cond.bad()) {
        details = std::string("listen: ") + cond.text();
        Impl->Network = nullptr;
        ::close(listenSocket);
        return false;
    }
    AdoptDcmListeningSocket(Impl->Network, listenSocket);
    Impl->Registry.RequestSeconds = Impl->RequestSeconds();
    Impl->WorkerCount = workers;
    Impl->ListenSocket = listenSocket;
    Impl->Registry.PerPeer =
        Config.StorageScpMaxAssociationsPerPeer < workers ? std::max(1, Config.StorageScpMaxAssociationsPerPeer) : 0;
    Impl->Layer = std::make_unique<TScpTransportLayer>(Impl->Registry);
    cond = ASC_setTransportLayer(Impl->Network, Impl->Layer.get(), 0);
    if (cond.bad()) {
        details = std::string("listen: ") + cond.text();
        ASC_dropNetwork(&Impl->Network);
        return false;
    }
    // Workers that lose the race for a connection must not block in accept.
    const int flags = ::fcntl(listenSocket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(listenSocket, F_SETFL, flags | O_NONBLOCK) < 0) {
        details = std::string("listen: ") + std::strerror(errno);
        ASC_dropNetwork(&Impl->Network);
        return false;
    }
    // What an earlier run (or a writer that died) left half written goes
    // before the first object arrives.
    const int left = RemoveLeftPartialFiles(Config.StorageScpFolder);
    if (left > 0)
        Impl->ReportLog("Removed " + std::to_string(left) +
                        " partial files of objects that did not arrive in full before the storage SCP started.");
    Running = true;
    for (int i = 0; i < workers; ++i)
        Workers.emplace_back([impl = Impl] { impl->Serve(); });
    Impl->Supervisor = std::thread([impl = Impl.get()] { impl->Supervise(); });
    return true;
}

void TDcmtkStorageScp::Stop()
{
    if (!Impl)
        return;
    Impl->Stop = true;
    {
        std::lock_guard<std::mutex> lock(Impl->Registry.Lock);
        for (TScpDeadlineConnection* connection : Impl->Registry.Open)
            connection->ShutDown();
    }
    for (auto& worker : Workers)
        if (worker.joinable())
            worker.join();
    Workers.clear();
    if (Impl->Supervisor.joinable())
        Impl->Supervisor.join();
    Impl->ReportNoRequests(true);
    if (Impl->Network)
        ASC_dropNetwork(&Impl->Network);
    Impl->Network = nullptr;
    Running = false;
}
