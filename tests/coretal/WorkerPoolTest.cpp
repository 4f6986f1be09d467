// The program's worker pool: sized by the processors the process may use,
// jobs run on at most as many workers, urgent ones before those waiting, and
// a pool of one's own ends after the jobs given to it.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <set>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coretal/WorkerPool.h"
#include "support/Sanitizers.h"

namespace {

// The processors the calling thread may use, in order.
std::vector<int> AllowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> list;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                list.push_back(cpu);
    return list;
}

// A call of 8 one-item blocks on four threads whose first block waits (for
// `limit` at most) until another thread has taken a block: the threads that
// took part, and the blocks taken.
struct TTakers {
    std::size_t Threads = 0;
    int Blocks = 0;
};
TTakers TakersOfAWaitingCall(std::chrono::seconds limit)
{
    std::mutex lock;
    std::condition_variable taken;
    std::set<std::thread::id> takers;
    int blocks = 0;
    RunInBlocks(8, 1, 4, [&](std::size_t first, std::size_t) {
        std::unique_lock<std::mutex> guard(lock);
        ++blocks;
        takers.insert(std::this_thread::get_id());
        taken.notify_all();
        if (first == 0)
            taken.wait_for(guard, limit, [&] { return takers.size() > 1; });
    });
    return {takers.size(), blocks};
}

}  // namespace

TEST(WorkerPoolTest, UsableProcessorsFollowTheAffinityNotTheMachine)
{
    const std::vector<int> allowed = AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(UsableProcessorCount(), allowed.size());
    // A thread kept to fewer processors counts those (its mask is what a
    // process started from it, or the pool's threads, would have).
    for (std::size_t kept : {std::size_t{1}, std::size_t{2}}) {
        if (kept > allowed.size())
            continue;
        SCOPED_TRACE(kept);
        unsigned counted = 0;
        std::thread probe([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (std::size_t k = 0; k < kept; ++k)
                CPU_SET(allowed[k], &mask);
            if (sched_setaffinity(0, sizeof mask, &mask) == 0)
                counted = UsableProcessorCount();
        });
        probe.join();
        EXPECT_EQ(counted, kept);
    }
}

TEST(WorkerPoolTest, JobsRunOnAtMostItsWorkersAndUrgentOnesFirst)
{
    std::mutex lock;
    std::vector<std::string> order;
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    {
        TWorkerPool pool(1);
        EXPECT_EQ(pool.Size(), 1u);
        // The one worker is held while the others queue.
        pool.Submit([gate] { gate.wait(); });
        for (const char* name : {"first", "second"})
            pool.Submit([&, name] {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(name);
            });
        pool.Submit(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back("urgent");
            },
            TJobPlace::Urgent);
        EXPECT_EQ(pool.Started(), 1u);
        open.set_value();
    }  // the pool ends after its jobs
    EXPECT_EQ(order, (std::vector<std::string>{"urgent", "first", "second"}));

    // Three workers at most, however many jobs wait; all of them run.
    std::atomic<int> running{0}, most{0}, done{0};
    {
        TWorkerPool pool(3);
        for (int k = 0; k < 12; ++k)
            pool.Submit([&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --running;
                ++done;
            });
        EXPECT_LE(pool.Started(), 3u);
    }
    EXPECT_EQ(done.load(), 12);
    EXPECT_LE(most.load(), 3);
    EXPECT_GE(most.load(), 1);
    EXPECT_GE(TWorkerPool::Shared().Size(), 1u);
    EXPECT_EQ(TWorkerPool::Shared().Size(), UsableProcessorCount());
}

TEST(WorkerPoolTest, BlocksCoverEveryItemOnceAndAThrownBlockEndsTheTaking)
{
    struct {
        std::size_t Count, Block;
        unsigned Threads;
    } const cases[] = {{0, 256, 4}, {1, 256, 4}, {255, 256, 4}, {257, 256, 4}, {10000, 256, 4}, {10000, 7, 16},
                       {10000, 256, 1}, {3, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + " items in blocks of " + std::to_string(c.Block) + " on " +
                     std::to_string(c.Threads));
        std::vector<std::atomic<int>> seen(c.Count);
        std::atomic<std::size_t> largest{0};
        RunInBlocks(c.Count, c.Block, c.Threads, [&](std::size_t first, std::size_t end) {
            ASSERT_LT(first, end);
            largest = std::max(largest.load(), end - first);
            for (std::size_t i = first; i < end; ++i)
                ++seen[i];
        });
        for (std::size_t i = 0; i < c.Count; ++i)
            ASSERT_EQ(seen[i].load(), 1) << "item " << i;
        EXPECT_LE(largest.load(), std::max<std::size_t>(c.Block, 1));
    }
    // A block that throws: the exception reaches the caller once every
    // thread has ended; on one thread no block is begun after it.
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> begun{0};
        EXPECT_THROW(RunInBlocks(100000, 10, threads,
                                 [&](std::size_t first, std::size_t) {
                                     ++begun;
                                     if (first == 500)
                                         throw std::runtime_error("block failed");
                                 }),
                     std::runtime_error);
        if (threads == 1) {
            EXPECT_EQ(begun.load(), 51);
        }
    }
    // Stopped: nothing more is taken once the stop says so.
    std::atomic<int> blocks{0};
    RunInBlocks(
        100000, 10, 4, [&](std::size_t, std::size_t) { ++blocks; }, [&] { return blocks.load() >= 50; });
    EXPECT_GE(blocks.load(), 50);
    EXPECT_LE(blocks.load(), 50 + 4);
}

// The threads that help a call are kept for the next calls: many calls,
// side by side from several threads and nested inside each other's blocks,
// each cover their items once, the helpers take part, and the process's
// threads do not grow with the number of calls.
TEST(WorkerPoolTest, BlocksOfManyCallsShareKeptHelpers)
{
    const auto threadCount = [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            (void)entry;
            ++count;
        }
        return count;
    };
    // A helper takes a block.
    EXPECT_GT(TakersOfAWaitingCall(std::chrono::seconds(120)).Threads, 1u);
    const std::size_t before = threadCount();
    constexpr int kCallers = 6, kCalls = 30;
    constexpr std::size_t kItems = 2000, kInner = 100;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&] {
            for (int call = 0; call < kCalls; ++call) {
                std::vector<std::atomic<int>> seen(kItems);
                RunInBlocks(kItems, 50, 4, [&](std::size_t first, std::size_t end) {
                    for (std::size_t i = first; i < end; ++i)
                        ++seen[i];
                    if (first == 0) {
                        std::vector<std::atomic<int>> inner(kInner);
                        RunInBlocks(kInner, 10, 3, [&](std::size_t from, std::size_t to) {
                            for (std::size_t i = from; i < to; ++i)
                                ++inner[i];
                        });
                        for (const std::atomic<int>& item : inner)
                            wrong += item.load() == 1 ? 0 : 1;
                    }
                });
                for (const std::atomic<int>& item : seen)
                    wrong += item.load() == 1 ? 0 : 1;
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
    // The callers have ended; the helpers that the calls side by side asked
    // for stay (a few for each caller at most), however many calls came.
    const std::size_t after = threadCount();
    EXPECT_LE(after, before + kCallers * 5);
    for (int call = 0; call < 50; ++call)
        RunInBlocks(1000, 10, 4, [](std::size_t, std::size_t) {});
    EXPECT_EQ(threadCount(), after);
}

// A process forked after helpers were started has none of them: its calls
// start helpers of their own, which take part as in the parent.
TEST(WorkerPoolTest, AForkedProcessHasHelpersOfItsOwn)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << "the thread sanitizer lets no forked child of a threaded process start threads";
    if (testsupport::kUnderAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer's allocator can stay locked in a forked child of a threaded "
                        "process: the child's new threads then wait for it at their start, forever";
    RunInBlocks(64, 1, 4, [](std::size_t, std::size_t) {});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TTakers takers = TakersOfAWaitingCall(std::chrono::seconds(60));
        ::_exit(takers.Blocks != 8 ? 2 : takers.Threads > 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: an item was missed, 3: no helper took part";
}

// A thread waiting for a job of its own given to the workers sleeps until a
// job ends (one that throws counts too), whatever the job's length; with no
// job queued or running it is answered at once, as nothing could end. Each
// wait's limit is minutes: a wait that missed its job's end would show as
// an answer of false.
// A job to be done when idle waits behind every other job, those submitted
// after it too; it still counts for the pool's end and for a wait.
TEST(WorkerPoolTest, AJobForIdleTimeRunsOnceNoOtherJobWaits)
{
    std::mutex lock;
    std::vector<std::string> order;
    auto note = [&](const char* name) {
        return [&, name] {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(name);
        };
    };
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    {
        TWorkerPool pool(1);
        pool.Submit([gate] { gate.wait(); });
        pool.Submit(note("idle 1"), TJobPlace::WhenIdle);
        pool.Submit(note("queued 1"), TJobPlace::Queued);
        pool.Submit(note("idle 2"), TJobPlace::WhenIdle);
        pool.Submit(note("urgent"), TJobPlace::Urgent);
        pool.Submit(note("queued 2"));
        EXPECT_EQ(pool.Started(), 1u);
        open.set_value();
    }  // the pool ends after its jobs, those for idle time among them
    EXPECT_EQ(order, (std::vector<std::string>{"urgent", "queued 1", "queued 2", "idle 1", "idle 2"}));

    // A job queued while one for idle time waits goes first; a wait for a
    // job's end waits for one for idle time alone.
    constexpr std::chrono::minutes kLimit(3);
    TWorkerPool pool(1);
    std::promise<void> hold;
    std::shared_future<void> held = hold.get_future().share();
    order.clear();
    pool.Submit([held] { held.wait(); });
    pool.Submit(note("idle"), TJobPlace::WhenIdle);
    pool.Submit(note("queued"));
    const std::uint64_t seen = pool.JobsEnded();
    hold.set_value();
    std::uint64_t now = seen;
    while (now < seen + 3 && pool.WaitForJobEnd(now, kLimit))
        now = pool.JobsEnded();
    EXPECT_EQ(now, seen + 3);
    EXPECT_EQ(order, (std::vector<std::string>{"queued", "idle"}));
    EXPECT_FALSE(pool.WaitForJobEnd(pool.JobsEnded(), kLimit));
}

TEST(WorkerPoolTest, AWaitForAJobEndEndsWithTheJobOrAtOnceWhenNoneRuns)
{
    constexpr std::chrono::minutes kLimit(3);
    TWorkerPool pool(2);
    const std::uint64_t none = pool.JobsEnded();
    EXPECT_FALSE(pool.WaitForJobEnd(none, kLimit));
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "a job that throws" : "a job that returns");
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic<bool> done{false};
        const std::uint64_t seen = pool.JobsEnded();
        pool.Submit([opened, &done, throws] {
            opened.wait();
            done = true;
            if (throws)
                throw std::runtime_error("failed");
        });
        std::thread opener([&gate] { gate.set_value(); });
        EXPECT_TRUE(pool.WaitForJobEnd(seen, kLimit));
        EXPECT_TRUE(done.load());
        EXPECT_EQ(pool.JobsEnded(), seen + 1);
        opener.join();
    }
    // Every job counts once.
    const std::uint64_t before = pool.JobsEnded();
    for (int i = 0; i < 5; ++i)
        pool.Submit([] {});
    std::uint64_t now = before;
    while (now < before + 5 && pool.WaitForJobEnd(now, kLimit))
        now = pool.JobsEnded();
    EXPECT_EQ(pool.JobsEnded(), before + 5);
    EXPECT_FALSE(pool.WaitForJobEnd(pool.JobsEnded(), kLimit));
}

// Sorting in parts gives what one sort gives, stable or not, for counts
// whose last part is short or that leave a part alone at a merge (three
// parts of 1,167, 1,167 and 1,166 items: the second merge of the first width
// has no second half), and touches nothing past the end of the range: an
// item there that would sort first stays where it is.
TEST(WorkerPoolTest, SortingInPartsGivesOneSortsOrderAndStaysInItsRange)
{
    struct TItem {
        int Key;
        int Place;
    };
    const auto byKey = [](const TItem& a, const TItem& b) { return a.Key < b.Key; };
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{2048},
                                    std::size_t{3500}, std::size_t{3101}, std::size_t{5000}, std::size_t{9001}}) {
        for (const unsigned threads : {1u, 2u, 3u, 4u, 7u}) {
            for (const bool stable : {false, true}) {
                SCOPED_TRACE(std::to_string(count) + " items, " + std::to_string(threads) + " threads" +
                             (stable ? ", stable" : ""));
                std::vector<TItem> items;
                unsigned seed = 12345u + static_cast<unsigned>(count);
                for (std::size_t i = 0; i < count; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    // Few keys, so that many items compare equal.
                    items.push_back({static_cast<int>((seed >> 16) % 97), static_cast<int>(i)});
                }
                items.push_back({-1, -1});  // past the range
                std::vector<TItem> expected(items.begin(), items.end() - 1);
                std::stable_sort(expected.begin(), expected.end(), byKey);
                SortInParts(items.begin(), items.end() - 1, threads, byKey, 1024, stable);
                ASSERT_EQ(items.back().Key, -1);
                ASSERT_EQ(items.back().Place, -1);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(items[i].Key, expected[i].Key) << i;
                    if (stable) {
                        ASSERT_EQ(items[i].Place, expected[i].Place) << i;
                    }
                }
                if (!stable) {
                    // Every item once.
                    std::vector<int> places;
                    for (std::size_t i = 0; i < count; ++i) places.push_back(items[i].Place);
                    std::sort(places.begin(), places.end());
                    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(places[i], static_cast<int>(i));
                }
            }
        }
    }
}
