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
    Helper = std::thread([this] { Run(true); });
    Worker = std::thread([this] { Run(false); });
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
    // A thread may be queueing a hand-over: keep serving the invoker (the
    // hand-over sees the receiver gone and does nothing) until the worker
    // has ended.
    Invoker->WaitServing([this] {
        std::lock_guard<std::mutex> lock(Guard->Mutex);
        return Finished;
    });
    if (Worker.joinable())
        Worker.join();
    // The helper ends once the picture it is making is made (and dropped).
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

bool TThumbUpdateThread::IsMadeOrMaking(int type, const void* address) const
{
    for (const TJob& j : Made) {
        if (j.Type == type && j.Record.Address() == address)
            return true;
    }
    for (const TJob& j : Making) {
        if (j.Type == type && j.Record.Address() == address)
            return true;
    }
    return HasCurrent && Current.Type == type && Current.Record.Address() == address;
}

bool TThumbUpdateThread::IsListed(int type, const void* address) const
{
    if (type < 0 || type >= rqttCount)
        return false;
    for (const auto& e : Lists[static_cast<std::size_t>(type)]) {
        if (e.Address() == address)
            return true;
    }
    return false;
}

int TThumbUpdateThread::AheadCount() const
{
    int n = 0;
    for (const TJob& j : Made)
        n += j.Early ? 0 : 1;
    for (const TJob& j : Making)
        n += j.Early ? 0 : 1;
    return n;
}

bool TThumbUpdateThread::TakeMade(int type, const void* address, CSafePtr<CImage>& picture)
{
    for (auto it = Made.begin(); it != Made.end(); ++it) {
        if (it->Type == type && it->Record.Address() == address) {
            picture = it->Picture;
            Made.erase(it);
            return true;
        }
    }
    return false;
}

const TThumbUpdateThread::TEntry* TThumbUpdateThread::NextToMake(int& type) const
{
    for (int t = 0; t < rqttCount; ++t) {
        for (const auto& e : Lists[static_cast<std::size_t>(t)]) {
            if (!e.Delivered && !IsMadeOrMaking(t, e.Address())) {
                type = t;
                return &e;
            }
        }
    }
    return nullptr;
}

bool TThumbUpdateThread::SelectCurrent()
{
    for (int t = 0; t < rqttCount; ++t) {
        for (auto& e : Lists[static_cast<std::size_t>(t)]) {
            if (e.Delivered)
                continue;
            e.Delivered = true;
            Current = TJob{t, e, CSafePtr<CImage>(), false};
            HasCurrent = true;
            CurrentMade = TakeMade(t, e.Address(), Current.Picture);
            // A picture being made for it goes to it once made.
            CurrentMaking = false;
            for (auto it = Making.begin(); it != Making.end(); ++it) {
                if (it->Type == t && it->Record.Address() == e.Address()) {
                    Making.erase(it);
                    CurrentMaking = true;
                    break;
                }
            }
            return true;
        }
    }
    return false;
}

void TThumbUpdateThread::Store(int type, const TEntry& record, CSafePtr<CImage> picture, bool early)
{
    const void* address = record.Address();
    if (HasCurrent && CurrentMaking && Current.Type == type && Current.Record.Address() == address) {
        Current.Picture = std::move(picture);
        CurrentMaking = false;
        CurrentMade = true;
        return;
    }
    for (auto it = Making.begin(); it != Making.end(); ++it) {
        if (it->Type == type && it->Record.Address() == address) {
            Making.erase(it);
            break;
        }
    }
    // A record that left the lists (or whose picture was dropped by a
    // reload meanwhile) keeps nothing.
    if (!IsListed(type, address) || (Reload && type == rqttSeriesMount))
        return;
    Made.push_back(TJob{type, record, std::move(picture), early});
}

std::vector<CSafePtr<CFMSeries>> TThumbUpdateThread::StartReload()
{
    Reload = false;
    std::vector<CSafePtr<CFMSeries>> fms;
    for (auto& e : Lists[rqttSeriesMount]) {
        e.Delivered = false;
        fms.push_back(e.FMS);
    }
    // Templates made early or ahead date from before the reload.
    Made.erase(std::remove_if(Made.begin(), Made.end(), [](const TJob& j) { return j.Type == rqttSeriesMount; }),
               Made.end());
    return fms;
}

void TThumbUpdateThread::Run(bool helper)
{
    std::unique_lock<std::mutex> lock(Guard->Mutex);
    while (!Terminated) {
        // The worker rests while paused with no current picture to finish.
        if (!helper && !(Paused && !HasCurrent && !Posting))
            Resting = false;
        // The current picture, once made, goes to the invoker's queue while
        // it has room; one thread at a time queues, so the order holds.
        if (HasCurrent && CurrentMade && !Posting) {
            if (Guard->Outstanding >= kMaxOutstanding) {
                Guard->Changed.wait(lock);
                continue;
            }
            ++Guard->Outstanding;
            Posting = true;
            const int type = Current.Type;
            const void* address = Current.Record.Address();
            CSafePtr<CImage> image = std::move(Current.Picture);
            Current = TJob();
            HasCurrent = false;
            CurrentMade = false;
            lock.unlock();
            std::shared_ptr<TGuard> shared = Guard;
            IRQThumbnailReceiver* dialog = Dialog;
            auto handOver = [shared, dialog, type, address, image] {
                bool alive = false;
                {
                    std::lock_guard<std::mutex> guard(shared->Mutex);
                    alive = shared->Alive;
                }
                // Runs on the main thread, where the receiver is destroyed
                // too: it cannot go away while it places the picture.
                if (alive && dialog)
                    dialog->ThumbnailLoaded(type, address, image);
                {
                    std::lock_guard<std::mutex> guard(shared->Mutex);
                    --shared->Outstanding;
                }
                shared->Changed.notify_all();
            };
            const bool posted = Invoker->Post(handOver);
            lock.lock();
            if (!posted)
                --Guard->Outstanding;
            Posting = false;
            Guard->Changed.notify_all();
            continue;
        }
        // The full-mouth templates are made again once no picture is on its
        // way: none made before the reload is handed over after it.
        if (Reload && !Paused) {
            if (HasCurrent || Posting || !Making.empty()) {
                Guard->Changed.wait(lock);
                continue;
            }
            std::vector<CSafePtr<CFMSeries>> fms = StartReload();
            lock.unlock();
            for (auto& f : fms) {
                if (f.Get())
                    f->SetTemplateImage(CSafePtr<CImage>());
            }
            lock.lock();
            Guard->Changed.notify_all();
            continue;
        }
        if (!Paused && !HasCurrent && !Posting) {
            if (!SelectCurrent()) {
                Paused = true;
                Guard->Changed.notify_all();
                continue;
            }
            Guard->Changed.notify_all();
            continue;
        }
        TJob job;
        bool current = false;
        if (HasCurrent && !CurrentMade && !CurrentMaking) {
            // The current record's picture, made even after a pause.
            CurrentMaking = true;
            job = Current;
            current = true;
        } else if (!Paused && !Reload && HasCurrent &&
                   Guard->Outstanding + 1 + AheadCount() + 1 <= kMaxOutstanding + 1) {
            int type = -1;
            if (const TEntry* next = NextToMake(type)) {
                job = TJob{type, *next, CSafePtr<CImage>(), false};
                Making.push_back(job);
            }
        } else if (helper && Paused && !Started && EarlyAllowed && EarlyWanted && !Reload && Making.empty()) {
            int early = 0;
            for (const TJob& j : Made)
                early += j.Early ? 1 : 0;
            int type = -1;
            const TEntry* next = early < kMaxEarly ? NextToMake(type) : nullptr;
            if (next) {
                job = TJob{type, *next, CSafePtr<CImage>(), true};
                Making.push_back(job);
            } else {
                EarlyWanted = false;
            }
        }
        if (job.Type >= 0) {
            lock.unlock();
            // The heavy part, outside the lock: reading and reducing the picture.
            CSafePtr<CImage> picture = MakePicture(job.Record);
            lock.lock();
            if (current && HasCurrent && CurrentMaking) {
                Current.Picture = std::move(picture);
                CurrentMaking = false;
                CurrentMade = true;
            } else {
                Store(job.Type, job.Record, std::move(picture), job.Early);
            }
            Guard->Changed.notify_all();
            continue;
        }
        // Nothing to do: rest until something changes. The flags are tested
        // under the lock that Continue, Reload and Stop take to change them:
        // no wake-up is lost. The invoker is told outside the lock (its
        // hand-overs take it), and the state is looked at again after.
        if (!helper && !Resting && Paused && !HasCurrent && !Posting) {
            Resting = true;
            lock.unlock();
            Invoker->Notify();
            lock.lock();
            continue;
        }
        Guard->Changed.wait(lock);
    }
    if (!helper) {
        Finished = true;
        Resting = true;
    }
    lock.unlock();
    Guard->Changed.notify_all();
    if (!helper)
        Invoker->Notify();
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
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    Paused = true;
}

void TThumbUpdateThread::Continue()
{
    {
        std::lock_guard<std::mutex> lock(Guard->Mutex);
        if (!Paused)
            return;
        Paused = false;
        Started = true;
        // No longer resting from here on, also before the worker wakes: the
        // helper may hand the rest over first, and the state would say
        // "resting" while a picture is still on its way.
        Resting = false;
    }
    Guard->Changed.notify_all();
}

void TThumbUpdateThread::MakeEarly()
{
    {
        std::lock_guard<std::mutex> lock(Guard->Mutex);
        if (Started || EarlyAllowed)
            return;
        EarlyAllowed = true;
        EarlyWanted = true;
    }
    Guard->Changed.notify_all();
}

void TThumbUpdateThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(Guard->Mutex);
        Terminated = true;
        Paused = false;
    }
    Guard->Changed.notify_all();
}

void TThumbUpdateThread::ReloadFMSThumbnails()
{
    {
        std::lock_guard<std::mutex> lock(Guard->Mutex);
        Reload = true;
    }
    Continue();
}

void TThumbUpdateThread::SetLists(const TSeriesList& panorama, const TSeriesList& cephalo, const TSeriesList& intra,
                                  const TSeriesList& photo, const TSeriesList& vt, const TFMSList& fms,
                                  const TSeriesList& cbct)
{
    // The threads read the lists only under the lock and load from their own
    // copies of the record pointers, so the lists may be replaced at any
    // time. The lists are taken without loading anything: the thread pauses
    // and every list counts as loaded to its end (the remaining slots keep
    // the thumbnails they have; only the full-mouth reload starts work
    // again). A picture already on its way still arrives.
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    Paused = true;
    auto keep = [this](int index, TEntryList entries) {
        for (auto& e : entries)
            e.Delivered = true;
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
    // Pictures made for records that left the lists are never handed over.
    Made.erase(std::remove_if(Made.begin(), Made.end(),
                              [this](const TJob& j) { return !IsListed(j.Type, j.Record.Address()); }),
               Made.end());
    if (EarlyAllowed && !Started)
        EarlyWanted = true;
    Guard->Changed.notify_all();
}

std::vector<TThumbUpdateThread::TEarlyPicture> TThumbUpdateThread::TakeLeadingEarly()
{
    std::vector<TEarlyPicture> taken;
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    if (Started || Terminated)
        return taken;
    for (int t = 0; t < rqttCount; ++t) {
        for (auto& e : Lists[static_cast<std::size_t>(t)]) {
            if (e.Delivered)
                continue;
            CSafePtr<CImage> picture;
            if (!TakeMade(t, e.Address(), picture))
                return taken;
            e.Delivered = true;
            taken.push_back(TEarlyPicture{t, e.Address(), picture});
        }
    }
    return taken;
}

int TThumbUpdateThread::EarlyCount() const
{
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    int n = 0;
    for (const TJob& j : Made)
        n += j.Early ? 1 : 0;
    return n;
}

bool TThumbUpdateThread::IsTerminated() const
{
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    return Terminated;
}

bool TThumbUpdateThread::IsPaused() const
{
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    return Paused;
}

bool TThumbUpdateThread::IsResting() const
{
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    return Resting || Finished;
}

int TThumbUpdateThread::PendingCount() const
{
    std::lock_guard<std::mutex> lock(Guard->Mutex);
    int n = 0;
    for (const auto& list : Lists) {
        for (const auto& e : list)
            n += e.Delivered ? 0 : 1;
    }
    return n;
}
