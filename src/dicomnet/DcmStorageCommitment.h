#pragma once
// Storage commitment: after a series was stored, the message thread asks the
// destination with an N-ACTION per series to commit its instances and takes
// the N-EVENT-REPORT either on that association or, when it comes later, on
// the commitment port (a listener of its own, the component's auxiliary
// object). The cleaner thread, while active (enabled and the second switch,
// DeleteCommittedSeries), hands the owner's delete event each series whose
// every instance was committed, once the configured delay has passed.
// Both threads stop by their stop flag, polled every 20 ms in their bodies,
// and every network wait has the configuration's time-out.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicomnet/DcmNetConfig.h"

constexpr const char* kStorageCommitmentSopClass = "1.2.840.10008.1.20.1";
constexpr const char* kStorageCommitmentSopInstance = "1.2.840.10008.1.20.1.1";

struct TDcmCommitInstance {
    std::string SopClassUid;
    std::string SopInstanceUid;
};

// One series to commit (serialised as XML text in the message queue).
struct TDcmCommitSeries {
    std::string SeriesInstanceUid;
    std::string TransactionUid;
    TDcmNetNode Node;
    std::vector<TDcmCommitInstance> Instances;
    std::string ToXml() const;
    static bool FromXml(const std::string& xml, TDcmCommitSeries& series);
};

// A received commitment report: the transaction and its committed and failed instances.
struct TDcmCommitReport {
    std::string TransactionUid;
    std::vector<std::string> Committed;
    std::vector<std::string> Failed;
    std::string ToXml() const;
    static bool FromXml(const std::string& xml, TDcmCommitReport& report);
};

// A worker of the stop protocol: a stop flag and a running flag polled at 20 ms.
class TDcmCommitmentWorker {
public:
    virtual ~TDcmCommitmentWorker();
    void Start();
    // Asks the thread to end, sets the stop flag and polls the running flag
    // every 20 ms until the thread cleared it; then joins it.
    void Stop();
    bool IsRunning() const { return Running.load(); }
    bool IsStopping() const { return StopFlag.load(); }

protected:
    virtual void Execute() = 0;
    // Sleeps up to ms in 20 ms steps; false when asked to stop.
    bool Wait(int ms);
    std::atomic<bool> StopFlag{false};
    std::atomic<bool> Running{false};

private:
    std::thread Thread;
};

class TDcmStorageCommitmentMsgThread : public TDcmCommitmentWorker {
public:
    explicit TDcmStorageCommitmentMsgThread(std::function<TDcmNetSettings()> config);
    ~TDcmStorageCommitmentMsgThread() override;
    void AddRequest(const std::string& seriesXml);
    void AddReport(const std::string& reportXml);
    bool TakeReport(std::string& reportXml);
    std::size_t PendingRequests() const;
    // Called on this thread after each request: sent, and whether the report came on the same association.
    std::function<void(const TDcmCommitSeries&, bool sent, bool reportOnSameAssociation)> OnRequestDone;

protected:
    void Execute() override;

private:
    std::function<TDcmNetSettings()> Config;
    mutable std::mutex Lock;
    std::deque<std::string> Requests;
    std::deque<std::string> Reports;
};

class TDcmStorageCommitmentCleanerThread : public TDcmCommitmentWorker {
public:
    TDcmStorageCommitmentCleanerThread(TDcmStorageCommitmentMsgThread& messages);
    ~TDcmStorageCommitmentCleanerThread() override;
    void SetActive(bool value);
    bool IsActive() const;
    void AddSeries(const TDcmCommitSeries& series);
    std::size_t SeriesCount() const;
    // Whether a series added waits for its commitment (a report is awaited).
    bool AwaitsReport() const;
    std::chrono::milliseconds Delay{0};
    // The owner's delete event (called on this thread).
    std::function<void(const std::string& seriesInstanceUid)> OnDeleteSeries;

protected:
    void Execute() override;

private:
    struct TEntry {
        TDcmCommitSeries Series;
        std::set<std::string> Committed;
        bool Failed = false;
        std::chrono::steady_clock::time_point CompleteAt{};
        bool Complete = false;
    };
    TDcmStorageCommitmentMsgThread& Messages;
    mutable std::shared_mutex Sync;
    bool Active = false;
    mutable std::mutex ListLock;
    std::vector<TEntry> Entries;
};

class TDcmStorageCommitment {
public:
    explicit TDcmStorageCommitment(std::function<TDcmNetSettings()> config);
    ~TDcmStorageCommitment();

    // The second switch: the configuration's DeleteCommittedSeries.
    void SetSecondSwitch(bool value);
    void SetEnabled(bool value);
    bool IsEnabled() const { return Enabled; }
    void SetDeleteDelay(std::chrono::milliseconds delay);
    // Queues the commitment of a stored series (when enabled).
    bool CommitSeries(const TDcmCommitSeries& series);
    bool StopThreads();
    // Starts the commitment port listener when a port is configured.
    bool StartListener(std::string& details);
    // Why the commitment port last ended an association on a command it
    // refused before the DICOM library read it ("" while it refused none).
    std::string LastPortRefusal() const;

    std::function<void(const std::string& seriesInstanceUid)> OnDeleteSeries;
    TDcmStorageCommitmentMsgThread* GetMessageThread() { return MsgThread.get(); }
    TDcmStorageCommitmentCleanerThread* GetCleanerThread() { return Cleaner.get(); }

private:
    struct TListener;
    std::function<TDcmNetSettings()> Config;
    bool Enabled = false;
    bool SecondSwitch = false;
    std::unique_ptr<TDcmStorageCommitmentMsgThread> MsgThread;
    std::unique_ptr<TDcmStorageCommitmentCleanerThread> Cleaner;
    std::unique_ptr<TListener> Auxiliary;
};

// Builds and reads the commitment data sets (ActionTypeID 1, EventTypeID 1 or 2).
class DcmDataset;
bool BuildCommitRequest(const TDcmCommitSeries& series, DcmDataset& dataset);
bool ReadCommitReport(DcmDataset& dataset, TDcmCommitReport& report);
