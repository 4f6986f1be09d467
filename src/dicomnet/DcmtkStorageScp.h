#pragma once
// The in-process storage SCP over DCMTK's association and message layers.
//
// The listening socket is bound to the configured address alone ("0.0.0.0"
// or "::" for every address), so a peer elsewhere is refused at connect. A
// bounded set of worker threads shares it, so that several peers are served
// at once and a peer that is slow or silent holds only the worker that took
// its connection; while every worker is taken and another peer waits to be
// accepted, one connection gives its worker up, chosen by what it has done
// since it opened: a connection that has not completed its association
// first, then an association that has never sent a command, then one of an
// address holding more than its fair share of the workers, then one that
// has stored nothing, an association that has stored objects last; the
// longest idle of a kind goes first, and the waiting peer waits up to two
// seconds for one of an earlier kind to be idle long enough before one of a
// later kind goes. An association that has stored keeps its worker while
// any connection that has never sent a command holds one. Connections that end before
// their request arrives (a port check, a monitor, a crowd) are reported
// summed, with the cause. One peer address holds at most its share of the
// workers: a further association request from it is refused as
// a temporary local limit (a connection that sends none within a second is
// closed), said once until the address holds fewer again. Every
// connection has its own deadlines: the association request must arrive in
// full within the request time (ARTIM), each command within the idle time
// (half the time-out, at least the request time), and the association ends
// after the configured overall bound. Proposed presentation contexts are
// negotiated one by one against every storage SOP class DCMTK knows and
// every transfer syntax whose data set can be kept as received; each refused
// context is logged with its reason, its transfer syntaxes by the names the
// file reader gives them. Received data sets go to disk as they arrive, byte
// for byte as the peer encoded them, under a hidden name that becomes
// "<SOP Instance UID>.dcm" once the object is complete and checked; an object
// above the configured maximum size, or one the disk has no room for, is
// read to its end, discarded and refused with "out of resources", and the
// association goes on. A stored object is never replaced: the same object
// again (the same data set bytes, or data sets that read to equal elements,
// compared from the files a piece at a time) is a normal receipt that keeps
// the stored file, and a different object under a UID in use is refused
// with "duplicate SOP instance" (0x0111) and reported.
// Partial files whose writer is gone (a crash mid-object) are removed when
// the SCP starts, and a resend of the object takes its own over.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dicomnet/DcmNetConfig.h"

class TDcmtkStorageScp {
public:
    struct TReceived {
        std::string FileName;
        std::string SopInstanceUid;
        std::string CallingTitle;
        // The UID of the transfer syntax the object came in (and is kept in).
        std::string TransferSyntax;
    };

    explicit TDcmtkStorageScp(const TDcmNetSettings& config);
    ~TDcmtkStorageScp();
    TDcmtkStorageScp(const TDcmtkStorageScp&) = delete;
    TDcmtkStorageScp& operator=(const TDcmtkStorageScp&) = delete;

    // Starts listening; false (details set) when the port is 0, the folder
    // missing, or the socket could not be bound. Listens on return.
    bool Start(std::string& details);
    // Ends every association at once and waits for the workers.
    void Stop();
    bool IsRunning() const { return Running.load(); }

    // The callbacks run on the SCP's threads, one call at a time.
    // Each stored object.
    std::function<void(const TReceived&)> OnReceived;
    // Each error (an object refused or not saved, an association refused or aborted).
    std::function<void(const std::string& message, const std::string& details)> OnError;
    // Notes on the negotiation: each refused presentation context and why.
    std::function<void(const std::string& message)> OnLog;

    // The transfer syntaxes an SCP accepts for storage, in order of preference.
    static std::vector<std::string> StorageTransferSyntaxes();

private:
    struct TImpl;
    TDcmNetSettings Config;
    std::shared_ptr<TImpl> Impl;
    std::vector<std::thread> Workers;
    std::atomic<bool> Running{false};
};
