#pragma once
// The storage control over DCMTK: the configured storage nodes are the
// destinations (numbered from 1), each queued task is a "<base>.task" file
// beside its ".tmp" and ".pix" files, and a worker thread sends the tasks of
// one series over one association. A task's files are deleted only when the
// destination answered success or a warning; a failed task stays in the
// folder and is sent again after a delay that doubles with each failure (up
// to a bound), at once when another store to its node succeeds, and when the
// queue next starts. A task keeps the name and number of the destination it
// was queued for and goes to that node's settings at the time of sending, so
// that a corrected title, host or port reaches the tasks already queued; a
// task that carries only an address (as written by earlier versions) keeps it.
//
// A task acknowledged to the caller survives a crash: its three files are on
// disk before its ".task" name appears. A task goes out at least once: a
// crash while its object is sent and not yet answered (or before its
// ".task" is removed, at once after the answer) sends it again at the next
// start; the tasks answered before it are not sent again. What a crash leaves beside them goes
// when the queue next starts: the stream and pixel files of a task without
// its ".task" (and the temporary task file of a series that never ended).
// Only files named after a GUID, as the front end names them, are touched,
// and only while no queue of another process holds the folder. The tasks of a series are written
// under a temporary name, flushed together when the series ends (one pass of
// writeback over all of them, then one wait per file) and renamed; a task
// outside a series is flushed at once. What the front end has just written
// is kept in memory (up to a bound) and sent from there, so that a series is
// not read back from the disk it was written to. The tasks of a series go
// out while it is still being queued, over one association; what that
// association cannot take is sent by the regular rounds once the series ends.

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmStorage.h"

// What the queue calls; given at construction, since the queue starts
// sending what an earlier run left before the constructor returns.
struct TDcmStorageQueueCallbacks {
    // The destination dialog: (nodes, current) -> chosen (from 1), 0 on Cancel.
    std::function<int(const std::vector<TDcmNetNode>& nodes, int current)> DestinationDialog{};
    // Called on a thread of the queue after each task, in the order of the
    // series: its base path, the response status (-1 none) and whether its
    // files were removed.
    std::function<void(const std::string& basePath, int status, bool removed)> OnTaskDone{};
    // Called on the worker thread when a series could not be sent at all,
    // and for each object the destination refused (the details then give
    // the response's status, its meaning and the peer's Error Comment).
    std::function<void(const std::string& message, const std::string& details)> OnError{};
};

class TDcmtkStorageControl : public IDcmStorageControl {
public:
    using TCallbacks = TDcmStorageQueueCallbacks;

    // The queue starts at once and sends what an earlier run left.
    TDcmtkStorageControl(std::function<TDcmNetSettings()> config, std::string queueFolder, TCallbacks callbacks = {});
    ~TDcmtkStorageControl() override;

    int GetDestinationCount() override;
    int GetCurrentDestIndex() override { return Current; }
    void SetCurrentDestIndex(int index) override;
    int CallDialogDest() override;
    void StartSeries(int count) override;
    void EndSeries() override;
    void SetTaskData(const std::string& patientName, const std::string& patientId, const std::string& studyDescription,
                     const std::string& dateTime) override;
    std::string SaveTaskWithFileName(const std::string& basePath, const std::string& serviceName,
                                     const std::string& modality) override;
    bool WantsTaskContent(std::size_t pixelBytes) override;
    bool OfferTaskContent(const std::string& basePath, std::shared_ptr<const TDcmTaskContent> content) override;

    // The callbacks as given, fixed for the queue's life (its threads read them).
    const std::function<int(const std::vector<TDcmNetNode>& nodes, int current)> DestinationDialog;
    const std::function<void(const std::string& basePath, int status, bool removed)> OnTaskDone;
    const std::function<void(const std::string& message, const std::string& details)> OnError;

    // Waits until no task waits to be sent (failed ones waiting for their
    // retry do not count).
    bool WaitIdle(int timeoutMs);
    void Stop();
    // The delay before the first retry of a failed task, and its bound.
    void SetRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // Tasks that failed and wait for their retry.
    std::size_t WaitingRetries();
    // The bytes of pixel content kept in memory for sending at most (beyond
    // it, tasks are read from their files), and the bytes kept now.
    void SetContentLimit(std::size_t bytes);
    std::size_t ContentInMemory();

    // The node a task is sent to: the configured node of that name (a node's
    // name, or its title when it has none), else the configured node of that
    // number, else the address the task holds.
    static TDcmNetNode ResolveTaskNode(const TDcmNetSettings& config, const std::string& name, int destination,
                                       const TDcmNetNode& stored);

private:
    struct TTask {
        std::string BasePath;
        std::string Series;
        int Order = 0;
        TDcmNetNode Node;
        std::shared_ptr<const TDcmTaskContent> Content;  // null: read from the files
    };
    // A task this control queued in this run, as its ".task" file says.
    struct TOwnTask {
        std::string Series;
        int Order = 0;
        std::string NodeName;
        int Destination = 0;
        TDcmNetNode Stored;
        std::shared_ptr<const TDcmTaskContent> Content;
        enum { Unpublished, Publishing, Published } State = Published;
        bool Delivered = false;  // while unpublished or being published
        int DeliveredStatus = 0;
        bool Named = false;  // its ".task" has its name (published or being published)
        bool Taken = false;  // the destination took it (its removal may be on its way)
    };
    struct TRetry {
        int Failures = 0;
        bool Permanent = false;  // unreadable: no use trying again before a restart
        std::chrono::steady_clock::time_point Next;
        TDcmNetNode Node;
    };
    // Removes what an earlier run left that no queued task owns (see above).
    void RemoveLeftovers();
    void MarkFailed(const std::string& basePath, const TDcmNetNode& node, bool permanent);
    // Flushes the files of the tasks (written under their temporary task
    // name) and gives them their ".task" names; false when any step failed.
    bool PublishTasks(const std::vector<std::string>& basePaths, std::string& details);
    // Sends the open series' tasks over one association as they are queued.
    void SendLive();
    void ForgetContent(const std::string& basePath, bool forgetTask);
    void Run();
    // A task the destination has just taken: its ".task" file goes at once
    // (when it has its name), the rest is left to the cleaner.
    void RetireDelivered(const std::string& basePath, int status);
    // Removes the files of delivered tasks while the worker sends on.
    void Clean();
    std::vector<TTask> PendingTasks();
    void SendSeries(std::vector<TTask>& tasks);

    std::function<TDcmNetSettings()> Config;
    std::string Folder;
    int Current = -1;
    std::string SeriesId;
    int SeriesOrder = 0;
    std::string TaskData[4];
    std::mutex Lock;
    std::condition_variable Wake;
    bool Kicked = true;
    bool Stopping = false;
    bool Working = false;
    std::map<std::string, TRetry> Failed;
    std::map<std::string, TOwnTask> Own;  // by base path
    std::map<std::string, std::shared_ptr<const TDcmTaskContent>> Offered;
    std::vector<std::string> Unpublished;  // the open series' tasks
    // Tasks of the open series sent while it is queued: waiting, and all
    // from there to their answer (the regular rounds leave those alone).
    std::deque<std::string> Live;
    std::set<std::string> LiveOwned;
    std::string LiveRefusedSeries;  // no second try while it is queued
    std::size_t ContentBytes = 0;
    std::size_t ContentLimit = std::size_t(128) << 20;
    std::chrono::milliseconds FirstRetryDelay{5000};
    std::chrono::milliseconds LongestRetryDelay{600000};
    struct TRemoval {
        std::string BasePath;
        int Status = 0;
    };
    std::deque<TRemoval> Removals;  // delivered, files still there
    std::set<std::string> Removing;
    // Set by Stop once the worker has ended: the cleaner leaves when nothing
    // is left to remove.
    bool WorkerEnded = false;
    std::condition_variable CleanWake;
    std::thread Worker;
    std::thread Cleaner;
    int FolderLock = -1;  // the queue folder, locked while this queue runs
    // The failure last reported per series and node (worker thread only):
    // the same failure again is not reported again.
    std::map<std::string, std::string> ReportedFailures;
};

// The pixel data of a stored task: the data set of "<base>.tmp" with the
// frames of "<base>.pix" as its Pixel Data (8-bit samples as OB, wider as OW).
// The ".tmp" is the data set stream that TDcmStream writes; a DICOM file with
// its meta header, as the queue wrote it before, is read too.
// The pixels are read from the ".pix" when the value is first read or sent,
// so the file has to stay until then.
class DcmDataset;
bool LoadQueuedDataset(const std::string& basePath, DcmDataset& dataset, std::string& details);
// The same data set from the content the front end wrote to those files.
bool LoadQueuedContent(const TDcmTaskContent& content, DcmDataset& dataset, std::string& details);
// The temporary name a task file has until its series is flushed.
std::string UnpublishedTaskPath(const std::string& basePath);
