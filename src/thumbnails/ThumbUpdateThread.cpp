#include "thumbnails/ThumbUpdateThread.h"

#include <algorithm>
#include <memory>

#include "database/FMSeries.h"
#include "database/SeriesThumbnails.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

namespace {
// Thread-list index by position in the constructor's argument order.
constexpr int kArgumentOrder[rqttCount] = {rqttPanorama, rqttCephalo,     rqttIntra,     rqttPhoto,
                                           rqttVTStudy,  rqttSeriesMount, rqttCBCTVolume};
}  // namespace

const void* TThumbUpdateThread::TEntry::Address() const
{
    return Series.Get() ? static_cast<const void*>(Series.Get()) : static_cast<const void*>(FMS.Get());
}

TThumbUpdateThread::TThumbUpdateThread(bool createSuspended, IRQThumbnailReceiver* dialog, const TSeriesList& panorama,
                                       const TSeriesList& cephalo, const TSeriesList& intra, const TSeriesList& photo,
                                       const TSeriesList& vt, const TFMSList& fms, const TSeriesList& cbct,
                                       IRQMainThreadInvoker* invoker)
    : Dialog(dialog), Invoker(invoker ? invoker : &GetMainThreadInvoker()), Paused(createSuspended),
      Started(!createSuspended)
{
    (void)kArgumentOrder;
    Assign(rqttPanorama, panorama);
    Assign(rqttCephalo, cephalo);
    Assign(rqttIntra, intra);
    Assign(rqttPhoto, photo);
    Assign(rqttVTStudy, vt);
    AssignFMS(fms);
    Assign(rqttCBCTVolume, cbct);
    Helper = std::thread([this] { RunAhead(); });
    Worker = std::thread([this] { Execute(); });
}

TThumbUpdateThread::~TThumbUpdateThread()
{
    Stop();
    {
        // Hand-overs still queued find the receiver gone and do nothing.
        std::lock_guard<std::mutex> guard(Guard->Mutex);
        Guard->Alive = false;
    }
    Guard->Changed.notify_all();
    // The worker may be waiting in a hand-over: keep serving the invoker
    // (the hand-over sees the stop and does nothing) until it has ended.
    Invoker->WaitServing([this] {
        std::lock_guard<std::mutex> lock(Mutex);
        return Finished;
    });
    if (Worker.joinable())
        Worker.join();
    // The worker no longer waits for the helper: it may end, dropping a
    // picture it made ahead.
    {
        std::lock_guard<std::mutex> ahead(Ahead.Mutex);
        Ahead.Quit = true;
    }
    Ahead.Changed.notify_all();
    if (Helper.joinable())
        Helper.join();
}

CSafePtr<CImage> TThumbUpdateThread::MakePicture(const TEntry& record)
{
    CSafePtr<CImage> image;
    try {
        if (record.Series.Get()) {
            image = record.Series->GetPreviewImage();
        } else if (record.FMS.Get()) {
            image = record.FMS->GetTemplateImage();
        }
        if (image.Get() && image->frameCount > 1)
            image = GetImageThumbnailFrame(image);
    } catch (...) {
        image = CSafePtr<CImage>();
    }
    return image;
}

void TThumbUpdateThread::RunAhead()
{
    std::unique_lock<std::mutex> lock(Ahead.Mutex);
    while (true) {
        Ahead.Changed.wait(lock, [this] { return Ahead.Quit || Ahead.Busy; });
        if (Ahead.Quit)
            break;
        const TEntry record = Ahead.Record;
        lock.unlock();
        CSafePtr<CImage> picture = MakePicture(record);
        lock.lock();
        Ahead.Picture = std::move(picture);
        Ahead.Busy = false;
        Ahead.Changed.notify_all();
        // A worker resting before the first Continue keeps the picture and
        // gives the next record (Mutex is never held while waiting for the
        // helper, so it is taken here with the helper's own lock released).
        lock.unlock();
        {
            std::lock_guard<std::mutex> main(Mutex);
            AheadFinished = true;
        }
        Wake.notify_all();
        lock.lock();
    }
}

bool TThumbUpdateThread::IsEarly(int type, const void* address) const
{
    for (const TEarly& e : Early) {
        if (e.Type == type && e.Record.Address() == address)
            return true;
    }
    return false;
}

bool TThumbUpdateThread::TakeEarly(int type, const void* address, CSafePtr<CImage>& picture)
{
    for (auto it = Early.begin(); it != Early.end(); ++it) {
        if (it->Type == type && it->Record.Address() == address) {
            picture = it->Picture;
            Early.erase(it);
            return true;
        }
    }
    return false;
}

void TThumbUpdateThread::StepEarly()
{
    AheadFinished = false;
    std::lock_guard<std::mutex> ahead(Ahead.Mutex);
    if (Ahead.Busy)
        return;
    if (Ahead.Held) {
        Early.push_back(TEarly{Ahead.Type, Ahead.Record, Ahead.Picture});
        Ahead.Picture.Reset();
        Ahead.Record = TEntry();
        Ahead.Held = false;
    }
    const TEntry* next = nullptr;
    int type = -1;
    if (Early.size() < static_cast<std::size_t>(kMaxEarly)) {
        for (int t = 0; t < rqttCount && !next; ++t) {
            for (const auto& e : Lists[static_cast<std::size_t>(t)]) {
                if (!e.Delivered && !IsEarly(t, e.Address())) {
                    next = &e;
                    type = t;
                    break;
                }
            }
        }
    }
    if (!next) {
        EarlyWanted = false;
        return;
    }
    Ahead.Record = *next;
    Ahead.Type = type;
    Ahead.Picture.Reset();
    Ahead.Held = true;
    Ahead.Busy = true;
    Ahead.Changed.notify_all();
}

void TThumbUpdateThread::StartAhead(int type, const TEntry& record)
{
    std::unique_lock<std::mutex> lock(Ahead.Mutex);
    if (Ahead.Held && Ahead.Type == type && Ahead.Record.Address() == record.Address())
        return;
    Ahead.Changed.wait(lock, [this] { return !Ahead.Busy; });
    Ahead.Record = record;
    Ahead.Type = type;
    Ahead.Picture.Reset();
    Ahead.Held = true;
    Ahead.Busy = true;
    lock.unlock();
    Ahead.Changed.notify_all();
}

bool TThumbUpdateThread::TakeAhead(int type, const void* address, CSafePtr<CImage>& picture)
{
    std::unique_lock<std::mutex> lock(Ahead.Mutex);
    if (!Ahead.Held || Ahead.Type != type || Ahead.Record.Address() != address)
        return false;
    Ahead.Changed.wait(lock, [this] { return !Ahead.Busy; });
    picture = Ahead.Picture;
    Ahead.Picture.Reset();
    Ahead.Record = TEntry();
    Ahead.Held = false;
    return true;
}

void TThumbUpdateThread::DropAhead()
{
    std::unique_lock<std::mutex> lock(Ahead.Mutex);
    Ahead.Changed.wait(lock, [this] { return !Ahead.Busy; });
    Ahead.Picture.Reset();
    Ahead.Record = TEntry();
    Ahead.Held = false;
}

void TThumbUpdateThread::Assign(int index, const TSeriesList& list)
{
    TEntryList entries;
    entries.reserve(list.size());
    for (const auto& s : list) {
        TEntry e;
        e.Series = s;
        entries.push_back(std::move(e));
    }
    Lists[static_cast<std::size_t>(index)] = std::move(entries);
}

void TThumbUpdateThread::AssignFMS(const TFMSList& list)
{
    TEntryList entries;
    entries.reserve(list.size());
    for (const auto& f : list) {
        TEntry e;
        e.FMS = f;
        entries.push_back(std::move(e));
    }
    Lists[rqttSeriesMount] = std::move(entries);
}

void TThumbUpdateThread::Pause()
{
    std::lock_guard<std::mutex> lock(Mutex);
    Paused = true;
}

void TThumbUpdateThread::Continue()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (!Paused)
            return;
        Paused = false;
        Started = true;
    }
    Wake.notify_all();
}

void TThumbUpdateThread::MakeEarly()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (Started || EarlyAllowed)
            return;
        EarlyAllowed = true;
        EarlyWanted = true;
        AheadFinished = true;
    }
    Wake.notify_all();
}

void TThumbUpdateThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Terminated = true;
        Paused = false;
    }
    Wake.notify_all();
    {
        // A worker waiting for room in the queue wakes to see the stop.
        std::lock_guard<std::mutex> guard(Guard->Mutex);
    }
    Guard->Changed.notify_all();
}

void TThumbUpdateThread::ReloadFMSThumbnails()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Reload = true;
    }
    Continue();
}

void TThumbUpdateThread::SetLists(const TSeriesList& panorama, const TSeriesList& cephalo, const TSeriesList& intra,
                                  const TSeriesList& photo, const TSeriesList& vt, const TFMSList& fms,
                                  const TSeriesList& cbct)
{
    // The worker reads the lists only under the lock and loads from its own
    // copy of the record pointer, so the lists may be replaced at any time.
    // A record that stays keeps whether its picture was delivered; a record
    // still waiting for its picture is loaded further.
    std::lock_guard<std::mutex> lock(Mutex);
    auto keep = [this](int index, TEntryList entries) {
        const TEntryList& old = Lists[static_cast<std::size_t>(index)];
        for (auto& e : entries) {
            e.Delivered = true;
            for (const auto& o : old) {
                if (o.Address() == e.Address()) {
                    e.Delivered = o.Delivered;
                    break;
                }
            }
        }
        Lists[static_cast<std::size_t>(index)] = std::move(entries);
    };
    auto series = [](const TSeriesList& list) {
        TEntryList entries;
        for (const auto& s : list) {
            TEntry e;
            e.Series = s;
            entries.push_back(std::move(e));
        }
        return entries;
    };
    TEntryList fmsEntries;
    for (const auto& f : fms) {
        TEntry e;
        e.FMS = f;
        fmsEntries.push_back(std::move(e));
    }
    keep(rqttPanorama, series(panorama));
    keep(rqttCephalo, series(cephalo));
    keep(rqttIntra, series(intra));
    keep(rqttPhoto, series(photo));
    keep(rqttVTStudy, series(vt));
    keep(rqttSeriesMount, std::move(fmsEntries));
    keep(rqttCBCTVolume, series(cbct));
    if (EarlyAllowed && !Started) {
        EarlyWanted = true;
        Wake.notify_all();
    }
}

std::vector<TThumbUpdateThread::TEarlyPicture> TThumbUpdateThread::TakeLeadingEarly()
{
    std::vector<TEarlyPicture> taken;
    std::lock_guard<std::mutex> lock(Mutex);
    if (Started || Terminated)
        return taken;
    for (int t = 0; t < rqttCount; ++t) {
        for (auto& e : Lists[static_cast<std::size_t>(t)]) {
            if (e.Delivered)
                continue;
            CSafePtr<CImage> picture;
            if (!TakeEarly(t, e.Address(), picture))
                return taken;
            e.Delivered = true;
            taken.push_back(TEarlyPicture{t, e.Address(), picture});
        }
    }
    return taken;
}

int TThumbUpdateThread::EarlyCount() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    return static_cast<int>(Early.size());
}

bool TThumbUpdateThread::IsTerminated() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    return Terminated;
}

bool TThumbUpdateThread::IsPaused() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    return Paused;
}

bool TThumbUpdateThread::IsResting() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    return Resting || Finished;
}

int TThumbUpdateThread::PendingCount() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    int n = 0;
    for (const auto& list : Lists) {
        for (const auto& e : list)
            n += e.Delivered ? 0 : 1;
    }
    return n;
}

void TThumbUpdateThread::Execute()
{
    std::unique_lock<std::mutex> lock(Mutex);
    while (!Terminated) {
        if (Paused && !Started && EarlyWanted && AheadFinished && !Reload)
            StepEarly();
        if (Paused) {
            // The flag is tested under the lock that Continue, Reload and Stop
            // take to clear it: no wake-up is lost.
            Resting = true;
            Invoker->Notify();
            Wake.wait(lock, [this] {
                return !Paused || Terminated || (!Started && EarlyWanted && AheadFinished && !Reload);
            });
            Resting = false;
            continue;
        }
        if (Reload) {
            Reload = false;
            std::vector<CSafePtr<CFMSeries>> fms;
            for (auto& e : Lists[rqttSeriesMount]) {
                e.Delivered = false;
                fms.push_back(e.FMS);
            }
            // Templates made early or ahead date from before the reload.
            Early.erase(std::remove_if(Early.begin(), Early.end(),
                                       [](const TEarly& e) { return e.Type == rqttSeriesMount; }),
                        Early.end());
            lock.unlock();
            DropAhead();
            for (auto& f : fms) {
                if (f.Get())
                    f->SetTemplateImage(CSafePtr<CImage>());
            }
            lock.lock();
            continue;
        }
        int type = -1;
        TEntry* next = nullptr;
        for (int t = 0; t < rqttCount && !next; ++t) {
            for (auto& e : Lists[static_cast<std::size_t>(t)]) {
                if (!e.Delivered) {
                    next = &e;
                    type = t;
                    break;
                }
            }
        }
        if (!next) {
            Paused = true;
            continue;
        }
        next->Delivered = true;
        TEntry record = *next;
        // The two records after it: the helper makes the first ahead, or the
        // second when this one's picture was made ahead (the worker then
        // makes the first itself, beside the helper).
        int followingType[2] = {-1, -1};
        TEntry following[2];
        int found = 0;
        for (int t = type; t < rqttCount && found < 2; ++t) {
            for (const auto& e : Lists[static_cast<std::size_t>(t)]) {
                if (!e.Delivered && !IsEarly(t, e.Address())) {
                    following[found] = e;
                    followingType[found] = t;
                    if (++found == 2)
                        break;
                }
            }
        }
        CSafePtr<CImage> image;
        const bool madeEarly = TakeEarly(type, record.Address(), image);
        lock.unlock();
        // The heavy part, outside the lock: reading and reducing the picture,
        // taken from the helper when it made this one ahead. The helper makes
        // the next one meanwhile while both fit in the window beside the
        // pictures waiting for the main thread.
        const bool madeAhead = madeEarly || TakeAhead(type, record.Address(), image);
        // A picture made early leaves the worker free for the next one: the
        // helper makes the first record that has none.
        const int ahead = madeAhead && !madeEarly ? 1 : 0;
        if (followingType[ahead] >= 0) {
            bool room = false;
            {
                // The picture being made ahead, and when this one was made
                // ahead the one the worker makes next, beside those waiting.
                std::lock_guard<std::mutex> guard(Guard->Mutex);
                room = Guard->Outstanding + 2 + ahead <= kMaxOutstanding + 1;
            }
            if (room)
                StartAhead(followingType[ahead], following[ahead]);
        }
        if (!madeAhead)
            image = MakePicture(record);
        const void* address = record.Address();
        // At most kMaxOutstanding pictures wait for the main thread.
        {
            std::unique_lock<std::mutex> guard(Guard->Mutex);
            Guard->Changed.wait(guard, [this] { return Guard->Outstanding < kMaxOutstanding || IsTerminated(); });
            ++Guard->Outstanding;
        }
        lock.lock();
        if (Terminated)
            break;
        lock.unlock();
        std::shared_ptr<TGuard> shared = Guard;
        IRQThumbnailReceiver* dialog = Dialog;
        auto handOver = [shared, dialog, type, address, image] {
            bool alive = false;
            {
                std::lock_guard<std::mutex> guard(shared->Mutex);
                alive = shared->Alive;
            }
            // Runs on the main thread, where the receiver is destroyed too:
            // it cannot go away while it places the picture.
            if (alive && dialog)
                dialog->ThumbnailLoaded(type, address, image);
            {
                std::lock_guard<std::mutex> guard(shared->Mutex);
                --shared->Outstanding;
            }
            shared->Changed.notify_all();
        };
        if (!Invoker->Post(handOver)) {
            std::lock_guard<std::mutex> guard(Guard->Mutex);
            --Guard->Outstanding;
        }
        lock.lock();
    }
    Finished = true;
    Resting = true;
    lock.unlock();
    Invoker->Notify();
}
