#pragma once
// The background loader of the image dialog's thumbnails: walks seven work
// lists (one per thumbnail type, in type order), asks each record for its
// thumbnail (a series' preview, a full-mouth series' template picture) and
// hands every picture to the dialog on the main thread through the settings'
// invoker, waiting until it has been placed.
//
// The worker does not wait for each hand-over to be placed: up to four
// pictures may wait in the invoker's queue, so decoding the next one overlaps
// with placing the last. A hand-over still queued when the thread is
// destroyed is dropped.
//
// The pictures are made on two threads: while the worker makes one, a helper
// makes the next record's ahead, which the worker takes when it comes to that
// record; having taken one, the worker gives the helper the record after the
// next and makes the next itself, so that both threads keep making pictures
// (not the helper alone while the worker waits for it). The worker alone
// marks records, hands pictures over (in the order
// of the lists) and waits for room: a picture made ahead belongs to a record
// not yet marked, so pausing, stopping and SetLists treat it as not started.
// It is made only while it fits in the window above (the pictures being made
// and the four waiting included), and each record is asked for its picture
// once.
//
// A thread created suspended rests until its first Continue, unless it was
// told to MakeEarly: the helper then makes the first records' pictures one
// after the other meanwhile (up to kMaxEarly), which the worker keeps for
// their records, so that they are handed over as soon as the dialog lets it
// (the dialog is still being built and shown while they are made). Such a
// record is not marked either, and its picture is not made again; the worker
// never waits for a picture made early except when it comes to its record.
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

    void Execute();
    // A record's picture (empty when it cannot be made); any thread.
    static CSafePtr<CImage> MakePicture(const TEntry& record);
    // The helper that makes a picture ahead: one record at a time.
    struct TAhead {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Quit = false;
        bool Busy = false;  // a record has been given and its picture is not made yet
        bool Held = false;  // a record has been given (made or being made)
        TEntry Record;
        int Type = -1;
        CSafePtr<CImage> Picture;
    };
    void RunAhead();
    // Gives the helper a record to make ahead, unless it has that one
    // already; a picture it made for another record is given up.
    void StartAhead(int type, const TEntry& record);
    // The picture made ahead for the record, waiting for it while it is being
    // made; false when the helper holds another record (or none).
    bool TakeAhead(int type, const void* address, CSafePtr<CImage>& picture);
    // Forgets what the helper holds, waiting until it is idle.
    void DropAhead();
    // The picture made early for the record (under Mutex); false when none.
    bool TakeEarly(int type, const void* address, CSafePtr<CImage>& picture);
    bool IsEarly(int type, const void* address) const;
    // Before the first Continue: keeps what the helper made and gives it the
    // next record (under Mutex, never waiting for the helper).
    void StepEarly();
    void Assign(int index, const TSeriesList& list);
    void AssignFMS(const TFMSList& list);

    // What the queued hand-overs share with the thread: whether the receiver
    // may still be called, and how many hand-overs wait.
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
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    bool Paused;
    bool Reload = false;
    bool Terminated = false;
    bool Resting = false;
    bool Finished = false;
    std::array<TEntryList, rqttCount> Lists;
    // Until the first Continue (under Mutex).
    bool Started = false;
    bool EarlyAllowed = false;
    // Whether a record may still want its picture made early (cleared when
    // none did, set again when the lists change).
    bool EarlyWanted = false;
    // Set by the helper when it made a picture, for the worker resting
    // before the first Continue.
    bool AheadFinished = false;
    struct TEarly {
        int Type = -1;
        TEntry Record;
        CSafePtr<CImage> Picture;
    };
    std::vector<TEarly> Early;
    TAhead Ahead;
    std::thread Helper;
    std::thread Worker;
};
