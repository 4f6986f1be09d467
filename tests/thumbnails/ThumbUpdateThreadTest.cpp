// The thumbnail thread with recording fakes: the order of the hand-overs,
// pause, stop, list changes while loading, the full-mouth reload and the
// destruction during a hand-over. Every wait is driven by a condition with a
// generous time-out, never by a measured time.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "thumbnails/ThumbUpdateThread.h"
#include "thumbnails/ThumbnailFixtures.h"

using namespace thumbtest;

namespace {

// A gate the fakes wait at while a test holds it closed.
struct Gate {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Open = true;
    int Waiting = 0;
    void Close()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Open = false;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Open = true;
        }
        Changed.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        ++Waiting;
        Changed.notify_all();
        Changed.wait(lock, [this] { return Open; });
        --Waiting;
    }
    bool HasWaiter() { return WaitingCount() > 0; }
    int WaitingCount()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return Waiting;
    }
};

struct Shared {
    std::thread::id Main = std::this_thread::get_id();
    std::atomic<int> BuiltOnMain{0};
    std::atomic<int> Built{0};
    std::atomic<int> TemplatesDropped{0};
    Gate gate;
};

class FakeSeries : public CImageSeries {
public:
    FakeSeries(int id, Shared& shared) : CImageSeries(CGuid(GuidText(id))), S(shared) {}
    CSafePtr<CImage> GetPreviewImage() override
    {
        if (std::this_thread::get_id() == S.Main)
            ++S.BuiltOnMain;
        S.gate.Pass();
        ++S.Built;
        return CSafePtr<CImage>(new CImage(4, 4, 8, 1, 1));
    }
    Shared& S;
};

class FakeFMS : public CFMSeries {
public:
    FakeFMS(int id, Shared& shared) : CFMSeries(CGuid(GuidText(id))), S(shared) {}
    TImagePtr GetTemplateImage() override
    {
        if (std::this_thread::get_id() == S.Main)
            ++S.BuiltOnMain;
        S.gate.Pass();
        ++S.Built;
        return TImagePtr(new CImage(4, 4, 8, 1, 1));
    }
    void SetTemplateImage(const TImagePtr& image) override
    {
        if (!image.Get())
            ++S.TemplatesDropped;
    }
    Shared& S;
};

struct Receiver : IRQThumbnailReceiver {
    void ThumbnailLoaded(int type, const void* record, const CSafePtr<CImage>& image) override
    {
        Types.push_back(type);
        Records.push_back(record);
        EXPECT_TRUE(image.Get());
    }
    std::vector<int> Types;
    std::vector<const void*> Records;
};

class ThreadTest : public ::testing::Test {
protected:
    TSeriesPtr Series(int id) { return TSeriesPtr(new FakeSeries(id, shared)); }
    CSafePtr<CFMSeries> Fms(int id) { return CSafePtr<CFMSeries>(new FakeFMS(id, shared)); }

    // Serves the invoker until the condition holds (or a generous time-out).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done()) {
            invoker.ProcessPending();
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Serves for a while without expecting anything more to happen.
    void PumpIdle(TThumbUpdateThread& thread)
    {
        ASSERT_TRUE(PumpUntil([&] { return thread.IsResting(); }));
        for (int i = 0; i < 20; ++i) {
            invoker.ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Shared shared;
    CQueuedMainThreadInvoker invoker;
    Receiver receiver;
};


TEST_F(ThreadTest, DeliversListsInTypeOrderOffTheMainThread)
{
    TSeriesList panoramas = {Series(1), Series(2), Series(3)};
    TFMSList fms = {Fms(4), Fms(5)};
    TThumbUpdateThread thread(true, &receiver, panoramas, {}, {}, {}, {}, fms, {}, &invoker);
    PumpIdle(thread);
    EXPECT_TRUE(receiver.Types.empty());  // created resting
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 5; }));
    EXPECT_EQ(receiver.Types, (std::vector<int>{0, 0, 0, 3, 3}));
    EXPECT_EQ(receiver.Records[0], panoramas[0].Get());
    EXPECT_EQ(receiver.Records[4], fms[1].Get());
    EXPECT_EQ(shared.BuiltOnMain, 0);
    ASSERT_TRUE(PumpUntil([&] { return thread.IsPaused() && thread.IsResting(); }));
}

TEST_F(ThreadTest, EmptyListsRestAndWakeToRestAgain)
{
    TThumbUpdateThread thread(true, &receiver, {}, {}, {}, {}, {}, {}, {}, &invoker);
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return thread.IsPaused() && thread.IsResting(); }));
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return thread.IsPaused() && thread.IsResting(); }));
    EXPECT_TRUE(receiver.Types.empty());
}

TEST_F(ThreadTest, PauseWhileLoadingDeliversTheCurrentRecordOnly)
{
    TSeriesList intra = {Series(1), Series(2), Series(3)};
    shared.gate.Close();
    TThumbUpdateThread thread(false, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    ASSERT_TRUE(PumpUntil([&] { return shared.gate.HasWaiter(); }));
    thread.Pause();
    shared.gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 1; }));
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types.size(), 1u);
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 3; }));
    EXPECT_EQ(receiver.Records[2], intra[2].Get());
}

TEST_F(ThreadTest, StopWhilePausedEndsWithoutLoading)
{
    TSeriesList intra = {Series(1)};
    {
        TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
        PumpIdle(thread);
        thread.Stop();
    }
    EXPECT_EQ(shared.Built, 0);
    EXPECT_TRUE(receiver.Types.empty());
}

// New lists are taken without loading anything: the thread pauses and every
// list counts as loaded to its end; the picture already being made still
// arrives, nothing after it, also after Continue; only the full-mouth reload
// starts work again.
TEST_F(ThreadTest, SetListsStopsAllLoadingUntilTheFullMouthReload)
{
    TSeriesList intra = {Series(1), Series(2), Series(3)};
    TFMSList fms = {Fms(4)};
    TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, fms, {}, &invoker);
    shared.gate.Close();
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return shared.gate.HasWaiter(); }));
    // Record 1 is being made; 2 and 3 wait for their pictures and stay.
    thread.SetLists({}, {}, {intra[1], intra[2]}, {}, {}, fms, {});
    EXPECT_EQ(thread.PendingCount(), 0);
    shared.gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 1; }));
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types.size(), 1u);
    EXPECT_EQ(receiver.Records[0], intra[0].Get());
    // Continue finds nothing left to load.
    thread.Continue();
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types.size(), 1u);
    // The reload makes the full-mouth templates again, and only them.
    thread.ReloadFMSThumbnails();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 2; }));
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types.size(), 2u);
    EXPECT_EQ(receiver.Types[1], 3);
    EXPECT_EQ(receiver.Records[1], fms[0].Get());
}

TEST_F(ThreadTest, ReloadDeliversOnlyTheFullMouthSeriesAgainFromTheFirst)
{
    TSeriesList intra = {Series(1)};
    TFMSList fms = {Fms(4), Fms(5)};
    TThumbUpdateThread thread(false, &receiver, {}, {}, intra, {}, {}, fms, {}, &invoker);
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 3; }));
    thread.SetLists({}, {}, intra, {}, {}, fms, {});
    thread.ReloadFMSThumbnails();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 5; }));
    EXPECT_EQ(std::vector<int>(receiver.Types.begin() + 3, receiver.Types.end()), (std::vector<int>{3, 3}));
    EXPECT_EQ(receiver.Records[3], fms[0].Get());
    EXPECT_EQ(shared.TemplatesDropped, 2);
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types.size(), 5u);
}

TEST_F(ThreadTest, DestroyingDuringAHandOverDropsItWithoutDeadlock)
{
    TSeriesList intra = {Series(1), Series(2), Series(3), Series(4), Series(5), Series(6)};
    auto thread =
        std::make_unique<TThumbUpdateThread>(false, &receiver, TSeriesList{}, TSeriesList{}, intra, TSeriesList{},
                                             TSeriesList{}, TFMSList{}, TSeriesList{}, &invoker);
    // Hand-overs are queued (the main thread serves none) until the queue is
    // full and the worker waits for room.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (shared.Built < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(shared.Built, 5);
    thread.reset();  // stops the waiting worker; the queued hand-overs are dropped
    invoker.ProcessPending();
    EXPECT_TRUE(receiver.Types.empty());
}

TEST_F(ThreadTest, TheNextPictureIsMadeAheadAtOnceAndEachRecordIsAskedOnce)
{
    TSeriesList intra = {Series(1), Series(2), Series(3), Series(4)};
    TFMSList fms = {Fms(5)};
    shared.gate.Close();
    TThumbUpdateThread thread(false, &receiver, {}, {}, intra, {}, {}, fms, {}, &invoker);
    // The worker's record and the one made ahead wait at the gate together.
    ASSERT_TRUE(PumpUntil([&] { return shared.gate.WaitingCount() == 2; }));
    shared.gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 5; }));
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types, (std::vector<int>{2, 2, 2, 2, 3}));
    for (std::size_t i = 0; i < intra.size(); ++i)
        EXPECT_EQ(receiver.Records[i], intra[i].Get());
    EXPECT_EQ(receiver.Records[4], fms[0].Get());
    EXPECT_EQ(shared.Built, 5);
    EXPECT_EQ(shared.BuiltOnMain, 0);
}

TEST_F(ThreadTest, APictureMadeAheadBeforeAPauseArrivesAfterContinueWithoutBeingMadeAgain)
{
    TSeriesList intra = {Series(1), Series(2), Series(3)};
    shared.gate.Close();
    TThumbUpdateThread thread(false, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    ASSERT_TRUE(PumpUntil([&] { return shared.gate.WaitingCount() == 2; }));
    thread.Pause();
    shared.gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 1; }));
    PumpIdle(thread);
    EXPECT_EQ(receiver.Types.size(), 1u);
    EXPECT_EQ(thread.PendingCount(), 2);
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 3; }));
    EXPECT_EQ(receiver.Records[1], intra[1].Get());
    EXPECT_EQ(receiver.Records[2], intra[2].Get());
    EXPECT_EQ(shared.Built, 3);
}

// A series whose picture takes a while and waits (a bounded time) for
// another picture to be in the making beside it.
struct Pairing {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Inside = 0;
    int Met = 0;  // pictures that had another beside them
    void Make()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        ++Inside;
        Changed.notify_all();
        if (Changed.wait_for(lock, std::chrono::seconds(2), [this] { return Inside >= 2; }))
            ++Met;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        lock.lock();
        --Inside;
    }
};

class PairedSeries : public CImageSeries {
public:
    PairedSeries(int id, Pairing& pairing) : CImageSeries(CGuid(GuidText(id))), P(pairing) {}
    CSafePtr<CImage> GetPreviewImage() override
    {
        P.Make();
        return CSafePtr<CImage>(new CImage(4, 4, 8, 1, 1));
    }
    Pairing& P;
};

// The worker does not wait for the helper's picture with nothing to do: when
// it takes one made ahead, it makes the next record itself while the helper
// makes the one after, so two pictures are in the making all along, not
// only the first two.
TEST_F(ThreadTest, TwoPicturesAreInTheMakingThroughoutTheLists)
{
    Pairing pairing;
    TSeriesList intra;
    for (int i = 0; i < 10; ++i)
        intra.push_back(TSeriesPtr(new PairedSeries(i + 1, pairing)));
    TThumbUpdateThread thread(false, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == intra.size(); }));
    for (std::size_t i = 0; i < intra.size(); ++i)
        EXPECT_EQ(receiver.Records[i], intra[i].Get());
    std::lock_guard<std::mutex> lock(pairing.Mutex);
    EXPECT_GE(pairing.Met, 6);
}

TEST_F(ThreadTest, AFullQueueHoldsTheWorkerUntilTheMainThreadPlacesPictures)
{
    TSeriesList intra;
    for (int i = 0; i < 8; ++i)
        intra.push_back(Series(i + 1));
    TThumbUpdateThread thread(false, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (shared.Built < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 50; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(shared.Built, 5);  // four queued, the fifth waits for room
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == 8; }));
    for (std::size_t i = 0; i < intra.size(); ++i)
        EXPECT_EQ(receiver.Records[i], intra[i].Get());
}

bool RecordsAre(const Receiver& receiver, const TSeriesList& expected)
{
    if (receiver.Records.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (receiver.Records[i] != expected[i].Get())
            return false;
    }
    return true;
}

// Told to make pictures early, a thread created suspended makes the first
// records' pictures (a bounded number) but hands none over before Continue;
// once continued it hands every record over in list order, the early ones
// without making them again.
TEST_F(ThreadTest, PicturesMadeEarlyWaitForContinueAndAreNotMadeAgain)
{
    TSeriesList intra;
    for (int i = 1; i <= 40; ++i)
        intra.push_back(Series(i));
    TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    thread.MakeEarly();
    ASSERT_TRUE(PumpUntil([&] { return thread.IsResting() && shared.Built > 0; }));
    PumpIdle(thread);
    const int early = shared.Built;
    EXPECT_GT(early, 0);
    EXPECT_LT(early, static_cast<int>(intra.size()));
    EXPECT_TRUE(receiver.Types.empty());
    EXPECT_EQ(thread.PendingCount(), static_cast<int>(intra.size()));
    thread.Continue();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == intra.size(); }));
    EXPECT_TRUE(RecordsAre(receiver, intra));
    EXPECT_EQ(shared.Built, static_cast<int>(intra.size()));
    EXPECT_EQ(shared.BuiltOnMain, 0);
}

// Stopped before it was ever continued, a thread that made pictures early
// hands none over.
TEST_F(ThreadTest, StopBeforeContinueDropsThePicturesMadeEarly)
{
    TSeriesList intra = {Series(1), Series(2)};
    {
        TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
        thread.MakeEarly();
        ASSERT_TRUE(PumpUntil([&] { return shared.Built == 2; }));
        PumpIdle(thread);
        thread.Stop();
    }
    EXPECT_TRUE(receiver.Types.empty());
}

// Lists changed before Continue: they are taken without loading anything,
// so no early picture is handed over at Continue, neither of a record that
// left the lists nor of one that stays.
TEST_F(ThreadTest, SetListsBeforeContinueHandsNoEarlyPictureOver)
{
    TSeriesList intra = {Series(1), Series(2), Series(3)};
    TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    thread.MakeEarly();
    ASSERT_TRUE(PumpUntil([&] { return shared.Built == 3; }));
    PumpIdle(thread);
    const TSeriesList changed = {intra[1], intra[2]};
    thread.SetLists({}, {}, changed, {}, {}, {}, {});
    PumpIdle(thread);
    EXPECT_TRUE(receiver.Types.empty());
    thread.Continue();
    PumpIdle(thread);
    EXPECT_TRUE(receiver.Types.empty());
    EXPECT_EQ(thread.PendingCount(), 0);
    EXPECT_EQ(shared.Built, 3);
}

// The owner takes the pictures made early for the leading records, in the
// loading order, and only up to the first record that has none yet; what it
// took is never handed over by the thread, and nothing is taken once the
// thread was continued.
TEST_F(ThreadTest, LeadingEarlyPicturesAreTakenInOrderAndNeverHandedOverAgain)
{
    TSeriesList intra = {Series(1), Series(2), Series(3)};
    TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    shared.gate.Close();
    thread.MakeEarly();
    // The first record's picture is being made, held at the gate: nothing
    // can be taken before it.
    ASSERT_TRUE(PumpUntil([&] { return shared.gate.HasWaiter(); }));
    EXPECT_TRUE(thread.TakeLeadingEarly().empty());
    EXPECT_EQ(thread.PendingCount(), 3);
    shared.gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return thread.EarlyCount() == 3; }));
    const std::vector<TThumbUpdateThread::TEarlyPicture> taken = thread.TakeLeadingEarly();
    ASSERT_EQ(taken.size(), 3u);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].Record, intra[i].Get()) << i;
        EXPECT_EQ(taken[i].Type, rqttIntra) << i;
        EXPECT_TRUE(taken[i].Image.Get()) << i;
    }
    EXPECT_EQ(thread.EarlyCount(), 0);
    EXPECT_EQ(thread.PendingCount(), 0);
    EXPECT_TRUE(thread.TakeLeadingEarly().empty());
    thread.Continue();
    PumpIdle(thread);
    EXPECT_TRUE(receiver.Types.empty());
    EXPECT_EQ(shared.Built, 3);
    EXPECT_TRUE(thread.TakeLeadingEarly().empty());
}

// A record whose picture takes long while it is made early holds back only
// itself: the records before it arrive once the thread is continued.
TEST_F(ThreadTest, ASlowPictureMadeEarlyHoldsBackOnlyItsOwnRecord)
{
    TSeriesList intra = {Series(1), Series(2), Series(3)};
    TThumbUpdateThread thread(true, &receiver, {}, {}, intra, {}, {}, {}, {}, &invoker);
    shared.gate.Close();
    thread.MakeEarly();
    // The first record waits at the gate while it is made early; the gate
    // opens for it once the thread is continued.
    ASSERT_TRUE(PumpUntil([&] { return shared.gate.HasWaiter(); }));
    thread.Continue();
    shared.gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Types.size() == intra.size(); }));
    EXPECT_TRUE(RecordsAre(receiver, intra));
    EXPECT_EQ(shared.Built, 3);
}

}  // namespace

namespace {

// Pictures finished out of order: an even record's picture waits (a bounded
// time) until the record after it has its picture, so the two threads finish
// them the other way round.
struct Overtaking {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::set<int> Made;
    int Overtaken = 0;  // pictures finished after the next record's
    void Make(int id)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        if (id % 2 == 0 &&
            Changed.wait_for(lock, std::chrono::seconds(2), [&] { return Made.count(id + 1) > 0; }))
            ++Overtaken;
        Made.insert(id);
        Changed.notify_all();
    }
};

class OvertakenSeries : public CImageSeries {
public:
    OvertakenSeries(int id, Overtaking& overtaking)
        : CImageSeries(CGuid(GuidText(id))), Id(id), O(overtaking), Picture(new CImage(4, 4, 8, 1, 1))
    {
    }
    CSafePtr<CImage> GetPreviewImage() override
    {
        O.Make(Id);
        return Picture;
    }
    const int Id;
    Overtaking& O;
    const CSafePtr<CImage> Picture;
};

// Records the picture each hand-over brings.
struct PictureReceiver : IRQThumbnailReceiver {
    void ThumbnailLoaded(int type, const void* record, const CSafePtr<CImage>& image) override
    {
        Types.push_back(type);
        Records.push_back(record);
        Images.push_back(image.Get());
    }
    std::vector<int> Types;
    std::vector<const void*> Records;
    std::vector<const CImage*> Images;
};

// Pictures finished in another order than the lists' still arrive in the
// lists' order, each record once and with its own picture, across rows.
TEST_F(ThreadTest, PicturesFinishedOutOfOrderArriveInListOrderWithTheirOwnRecords)
{
    Overtaking overtaking;
    auto make = [&](int id) { return TSeriesPtr(new OvertakenSeries(id, overtaking)); };
    TSeriesList panoramas, intra;
    for (int id = 0; id < 6; ++id)
        panoramas.push_back(make(id));
    for (int id = 6; id < 40; ++id)
        intra.push_back(make(id));
    PictureReceiver pictures;
    TThumbUpdateThread thread(false, &pictures, panoramas, {}, intra, {}, {}, {}, {}, &invoker);
    ASSERT_TRUE(PumpUntil([&] { return pictures.Records.size() >= panoramas.size() + intra.size(); }));
    PumpIdle(thread);
    TSeriesList all = panoramas;
    all.insert(all.end(), intra.begin(), intra.end());
    ASSERT_EQ(pictures.Records.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(pictures.Records[i], all[i].Get()) << i;
        EXPECT_EQ(pictures.Types[i], i < panoramas.size() ? rqttPanorama : rqttIntra) << i;
        EXPECT_EQ(pictures.Images[i], dynamic_cast<const OvertakenSeries&>(*all[i]).Picture.Get()) << i;
    }
    std::lock_guard<std::mutex> lock(overtaking.Mutex);
    EXPECT_EQ(overtaking.Made.size(), all.size());
    // The out-of-order finishing did happen (at least for most pairs).
    EXPECT_GE(overtaking.Overtaken, 10);
}

}  // namespace
