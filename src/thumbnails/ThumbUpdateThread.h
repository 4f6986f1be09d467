#pragma once
// The background loader of the image dialog's thumbnails: walks seven work
// lists (one per thumbnail type, in type order), asks each record for its
// thumbnail (a series' preview, a full-mouth series' template picture) and
// hands every picture to the dialog on the main thread through the settings'
// invoker, in the order of the lists.
//
// The hand-overs are not waited for one by one: up to four pictures may wait
// in the invoker's queue, so making the next ones overlaps with placing the
// last. A hand-over still queued when the thread is destroyed is dropped.
//
// The pictures are made on two threads alike (the worker and a helper), each
// taking the next record that nobody makes yet, so neither waits for the
// other's picture while there is a record to make. The record due next (the
// first in list order that has not been handed over) is the current one: it
// is marked delivered when it becomes current, and its picture is handed over
// as soon as it is made, by whichever thread made it or finds it made, even
// after a pause. Every other picture is made ahead: it belongs to a record
// not yet marked, so pausing, stopping and SetLists treat it as not started,
// and it is taken when its record becomes current. Pictures are made ahead
// only while not paused and while they fit in the window above (the current
// picture, those made or being made ahead and the four waiting included), and
// each record is asked for its picture once.
//
// A thread created suspended rests until its first Continue, unless it was
// told to MakeEarly: the helper then makes the first records' pictures one
// after the other meanwhile (up to kMaxEarly), which are kept for their
// records, so that they are handed over as soon as the dialog lets it (the
// dialog is still being built and shown while they are made). Such a record
// is not marked either, and its picture is not made again.
//
// Every record carries its own delivery: the dialog is told which record the
// picture belongs to, so a picture lands in that record's slot even when the
// dialog's lists changed while it was loading. SetLists keeps the records whose
// pictures have not arrived yet and goes on loading them.

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "settings/MainThreadInvoker.h"
#include "thumbnails/ThumbnailTypes.h"

// What receives the thumbnails (the dialog form); called on the main thread.
class IRQThumbnailReceiver {
public:
    virtual ~IRQThumbnailReceiver() = default;
    // type: the thread-list index (the thumbnail type); record: the address of
    // the series or full-mouth series the picture belongs to.
    virtual void ThumbnailLoaded(int type, const void* record, const CSafePtr<CImage>& image) = 0;
};

class TThumbUpdateThread {
public:
    // The lists in this order: panoramic, cephalometric, intraoral, photo,
    // volumetric tomography, full-mouth series, cone-beam 3D. Created
    // suspended the thread rests until Continue.
    TThumbUpdateThread(bool createSuspended, IRQThumbnailReceiver* dialog, const TSeriesList& panorama,
                       const TSeriesList& cephalo, const TSeriesList& intra, const TSeriesList& photo,
                       const TSeriesList& vt, const TFMSList& fms, const TSeriesList& cbct,
                       IRQMainThreadInvoker* invoker = nullptr);
    // Stops the thread and waits for it, serving the invoker meanwhile: a
    // hand-over already queued is dropped, never run on a freed receiver.
    ~TThumbUpdateThread();
    TThumbUpdateThread(const TThumbUpdateThread&) = delete;
    TThumbUpdateThread& operator=(const TThumbUpdateThread&) = delete;

    // Before the first Continue, lets the helper make the first pictures
    // (see above); no effect once the thread was continued.
    void MakeEarly();
    void Pause();
    void Continue();
    void Stop();
    void ReloadFMSThumbnails();
    void SetLists(const TSeriesList& panorama, const TSeriesList& cephalo, const TSeriesList& intra,
                  const TSeriesList& photo, const TSeriesList& vt, const TFMSList& fms, const TSeriesList& cbct);

    // A picture made early, taken by the owner.
    struct TEarlyPicture {
        int Type;
        const void* Record;
        CSafePtr<CImage> Image;
    };
    // Before the first Continue: the pictures made early for the first
    // records in the loading order, up to the first record that has none
    // yet, for the owner to place itself; those records count as delivered
    // and are never handed over. Empty once the thread was continued.
    std::vector<TEarlyPicture> TakeLeadingEarly();

    // State, for the owner and tests.
    bool IsPaused() const;
    bool IsTerminated() const;
    // True while the worker rests (paused and waiting) or has ended.
    bool IsResting() const;
    // Records still to be loaded.
    int PendingCount() const;
    // Pictures made early and not taken yet.
    int EarlyCount() const;

private:
    struct TEntry {
        TSeriesPtr Series;
        CSafePtr<CFMSeries> FMS;
        bool Delivered = false;
        const void* Address() const;
    };
    using TEntryList = std::vector<TEntry>;
    // A record's picture, made or being made, before it is handed over.
    struct TJob {
        int Type = -1;
        TEntry Record;
        CSafePtr<CImage> Picture;
        bool Early = false;  // made before the first Continue
    };

    // The loop of both threads: the worker (early false) and the helper,
    // which also makes the pictures asked for before the first Continue.
    void Run(bool helper);
    // A record's picture (empty when it cannot be made); any thread.
    static CSafePtr<CImage> MakePicture(const TEntry& record);
    // The following, under the lock.
    // Makes the record current: the first one not handed over, taking a
    // picture made for it; false when every record was handed over.
    bool SelectCurrent();
    // The next record that nobody makes and has no picture yet (null when none).
    const TEntry* NextToMake(int& type) const;
    bool IsMadeOrMaking(int type, const void* address) const;
    bool IsListed(int type, const void* address) const;
    // Pictures made or being made ahead (not early, not the current one).
    int AheadCount() const;
    // Keeps a picture just made for its record.
    void Store(int type, const TEntry& record, CSafePtr<CImage> picture, bool early);
    // Takes the record's picture from those made (false when none).
    bool TakeMade(int type, const void* address, CSafePtr<CImage>& picture);
    // Drops the full-mouth pictures and marks the full-mouth records to be
    // loaded again (the templates are dropped outside the lock).
    std::vector<CSafePtr<CFMSeries>> StartReload();
    void Assign(int index, const TSeriesList& list);
    void AssignFMS(const TFMSList& list);

    // What the queued hand-overs share with the thread: the lock of all the
    // thread's state, whether the receiver may still be called, and how many
    // hand-overs wait.
    struct TGuard {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Alive = true;
        int Outstanding = 0;
    };
    static constexpr int kMaxOutstanding = 4;
    // Pictures made before the first Continue: about a first row of
    // thumbnails (each a small 8-bit picture).
    static constexpr int kMaxEarly = 16;

    IRQThumbnailReceiver* Dialog;
    IRQMainThreadInvoker* Invoker;
    std::shared_ptr<TGuard> Guard = std::make_shared<TGuard>();
    // All below under Guard->Mutex; Guard->Changed tells of every change.
    bool Paused;
    bool Reload = false;
    bool Terminated = false;
    bool Resting = false;
    bool Finished = false;
    std::array<TEntryList, rqttCount> Lists;
    // Until the first Continue.
    bool Started = false;
    bool EarlyAllowed = false;
    // Whether a record may still want its picture made early (cleared when
    // none did, set again when the lists change).
    bool EarlyWanted = false;
    // The record due next, marked delivered, until its picture is handed over.
    bool HasCurrent = false;
    bool CurrentMade = false;
    bool CurrentMaking = false;
    TJob Current;
    // A thread is handing a picture to the invoker (outside the lock): the
    // next one waits, so that they are queued in order.
    bool Posting = false;
    std::vector<TJob> Made;
    std::vector<TJob> Making;  // records whose pictures are being made ahead or early
    std::thread Helper;
    std::thread Worker;
};
