/*
 * Runs the file seeker, loader and saver against real worker threads, with the test thread acting
 * as the main thread. Workers hand their events to the queued invoker, and the callbacks run when
 * the test serves that queue, so a test that stops serving also holds up the worker. Images come
 * from the fake format table, whose shared state records the saves. The tests centre on stop,
 * cancel and restart from inside a callback, and on what is still reported afterwards.
 */
#include "settings/FileThreads.h"

#include "FakeImageFormatTable.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class FileThreads : public ::testing::Test {
protected:
    // Registration comes before the test body, so the workers' objects created there find the fake
    // table.
    void SetUp() override { shared_ = CFakeImageFormatTable::Register(); }
    void TearDown() override { SetImageFormatTableFactory(nullptr); }

    // Serves the worker's events until the condition holds (at most 10 s).
    bool Until(const std::function<bool()>& done)
    {
        auto start = std::chrono::steady_clock::now();
        // Serving and waiting have to be one step: the worker blocks until its event is handled,
        // so a plain sleep here would leave it stuck. The time limit turns a hang into a failed
        // assertion.
        invoker_->WaitServing([&] {
            return done() || std::chrono::steady_clock::now() - start > std::chrono::seconds(10);
        });
        // Asked again, because the wait also ends on timeout. The condition therefore runs many
        // times and must have no side effects.
        return done();
    }

    std::shared_ptr<CQueuedMainThreadInvoker> invoker_ = std::make_shared<CQueuedMainThreadInvoker>();
    std::shared_ptr<CFakeImageFormatTable::Shared> shared_;
    CScratchFolder folder_;
};

TEST_F(FileThreads, SeekerOfMissingFolderEndsEmpty)
{
    TRQFileSeeker seeker(invoker_);
    int ends = 0;
    seeker.OnSeekEnd = [&](TRQFileSeeker*) { ++ends; };
    // One seeker handles both cases in turn, which also shows that an ended seek leaves it ready
    // for another. An empty folder name and a missing folder both end normally, with no files.
    for (const std::string& folder : {std::string(), folder_.File("missing")}) {
        seeker.Folder = folder;
        ASSERT_TRUE(seeker.Seek());
        ASSERT_TRUE(Until([&] { return seeker.IsIdle(); }));
        // Runs whatever is still queued once the seeker reads idle, so the end event is counted
        // before the check below.
        invoker_->ProcessPending();
        EXPECT_EQ(seeker.GetFoundFiles(), "");
    }
    EXPECT_EQ(ends, 2);
}

TEST_F(FileThreads, SeekerFindsMatchingFilesRecursively)
{
    // The expected result is a.dcm and sub.dcm/c.DCM: the mask ignores letter case, applies to
    // subfolders too, and the matching folder itself is not reported as a file.
    folder_.Write("a.dcm", "");
    folder_.Write("b.txt", "");
    folder_.Write("sub.dcm/c.DCM", "");
    folder_.Write("other/d.dcm", "");  // the folder's name does not match the mask
    TRQFileSeeker seeker(invoker_);
    seeker.Folder = folder_.Path();
    seeker.Mask = "*.dcm";
    seeker.Recursive = true;
    std::vector<std::string> events;
    bool ended = false;
    seeker.OnFileFound = [&](TRQFileSeeker*, const std::string& path) { events.push_back(path); };
    seeker.OnSeekEnd = [&](TRQFileSeeker* sender) {
        EXPECT_EQ(sender, &seeker);
        ended = true;
    };
    ASSERT_TRUE(seeker.Seek());
    EXPECT_FALSE(seeker.Seek());  // busy or already done: never two jobs at once
    ASSERT_TRUE(Until([&] { return ended; }));
    EXPECT_EQ(events, (std::vector<std::string>{folder_.File("a.dcm"), folder_.File("sub.dcm/c.DCM")}));
    // Each path is followed by CR LF, the last one included.
    EXPECT_EQ(seeker.GetFoundFiles(), folder_.File("a.dcm") + "\r\n" + folder_.File("sub.dcm/c.DCM") + "\r\n");
}

TEST_F(FileThreads, SeekerStopTakesEffectAtTheNextFolder)
{
    folder_.Write("1.x", "");
    folder_.Write("2.x", "");
    folder_.Write("deeper/3.x", "");
    TRQFileSeeker seeker(invoker_);
    seeker.Folder = folder_.Path();
    seeker.Recursive = true;
    int found = 0;
    bool ended = false;
    seeker.OnFileFound = [&](TRQFileSeeker* sender, const std::string&) {
        ++found;
        // Called from the first file's event. The second file of the same folder still arrives,
        // but deeper is not entered, so the count stays at 2.
        sender->Stop();
    };
    seeker.OnSeekEnd = [&](TRQFileSeeker*) { ended = true; };
    ASSERT_TRUE(seeker.Seek());
    // The current folder's files still come.
    ASSERT_TRUE(Until([&] { return found == 2; }));
    // Keeps serving for another 100 ms, so that a late file or end event would show up. The result
    // is ignored, as the condition is only the clock.
    auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    Until([&] { return std::chrono::steady_clock::now() > settle; });
    EXPECT_EQ(found, 2);
    // A stopped search sends no end event, so a caller must not wait for one after Stop.
    EXPECT_FALSE(ended);
}

// A seek right after a stop, while the stopped search still runs, starts no
// search of its own: the running one takes it, goes on to its end and idles.
TEST_F(FileThreads, SeekerSeekRightAfterStopIsTakenByTheRunningSearch)
{
    folder_.Write("1.x", "");
    folder_.Write("deeper/2.x", "");
    TRQFileSeeker seeker(invoker_);
    seeker.Folder = folder_.Path();
    seeker.Recursive = true;
    std::vector<std::string> found;
    int ends = 0;
    bool restarted = false;
    seeker.OnFileFound = [&](TRQFileSeeker* sender, const std::string& path) {
        found.push_back(path);
        // Without this guard the second file would stop and seek again.
        if (!restarted) {
            restarted = true;
            sender->Stop();
            // Seek succeeds here although the search is still running, because Stop came first.
            // Without the Stop it would be refused as busy.
            EXPECT_TRUE(sender->Seek());
        }
    };
    seeker.OnSeekEnd = [&](TRQFileSeeker*) { ++ends; };
    ASSERT_TRUE(seeker.Seek());
    ASSERT_TRUE(Until([&] { return ends == 1 && seeker.IsIdle(); }));
    auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    Until([&] { return std::chrono::steady_clock::now() > settle; });
    invoker_->ProcessPending();
    EXPECT_EQ(ends, 1);
    // Both files appear once, so the folder was not searched again from its start.
    EXPECT_EQ(found, (std::vector<std::string>{folder_.File("1.x"), folder_.File("deeper/2.x")}));
    EXPECT_TRUE(seeker.IsIdle());
}

TEST_F(FileThreads, LoaderReportsLoadedFilesByLine)
{
    folder_.Write("one.d32", "x");
    folder_.Write("broken.d32", "x");
    folder_.Write("three.d32", "x");
    TRQFileLoader loader(invoker_);
    // Blank lines are dropped before numbering: one.d32 is 0, missing.d32 is 1, broken.d32 is 2
    // and three.d32 is 3.
    loader.SetFiles("  \r\n" + folder_.File("one.d32") + "\r\n" + folder_.File("missing.d32") + "\r\n" +
                    folder_.File("broken.d32") + "\r\n" + folder_.File("three.d32") + "\r\n\r\n");
    EXPECT_EQ(loader.GetFiles().substr(0, 1), "/");
    std::vector<int> indexes;
    loader.OnFileReady = [&](void* sender, const TRQImageHandle& image, int index, const std::string& name) {
        EXPECT_EQ(sender, &loader);
        ASSERT_TRUE(image);
        // The fake sets the id to the length of the file name, which ties the image to the name it
        // was loaded from.
        EXPECT_EQ(static_cast<CFakeImage*>(image.get())->id, static_cast<int>(name.size()));
        EXPECT_EQ(loader.GetCurrentIndex(), index);
        indexes.push_back(index);
    };
    ASSERT_TRUE(loader.Load());
    ASSERT_TRUE(Until([&] { return loader.IsIdle(); }));
    invoker_->ProcessPending();
    // Missing and unreadable files raise no event but keep their numbers, so callers can map an
    // index back to its line.
    EXPECT_EQ(indexes, (std::vector<int>{0, 3}));
}

TEST_F(FileThreads, LoaderCancelAndRestartTakesTheNewList)
{
    folder_.Write("a.d32", "x");
    folder_.Write("b.d32", "x");
    folder_.Write("c.d32", "x");
    TRQFileLoader loader(invoker_);
    loader.SetFiles(folder_.File("a.d32") + "\n" + folder_.File("b.d32"));
    std::vector<std::string> names;
    bool restarted = false;
    loader.OnFileReady = [&](void*, const TRQImageHandle&, int, const std::string& name) {
        names.push_back(name);
        if (!restarted) {
            restarted = true;
            // Cancel has to come first: it makes the loader accept a new list and a new Load while
            // its worker is still inside this callback. b.d32 from the old list is then not
            // reported.
            loader.Cancel();
            loader.SetFiles(folder_.File("c.d32"));
            EXPECT_TRUE(loader.Load());
        }
    };
    ASSERT_TRUE(loader.Load());
    // Waits for the second name as well as for idleness, so the check can't run before the
    // restarted list has been handled.
    ASSERT_TRUE(Until([&] { return names.size() >= 2 && loader.IsIdle(); }));
    invoker_->ProcessPending();
    EXPECT_EQ(names, (std::vector<std::string>{folder_.File("a.d32"), folder_.File("c.d32")}));
}

TEST_F(FileThreads, SaverWithEmptyListEndsAtOnce)
{
    TRQFileSaver saver(invoker_);
    int all = 0;
    saver.OnAllFilesSaved = [&](TRQFileSaver*) { ++all; };
    ASSERT_TRUE(saver.Save());
    // With nothing to save, the final event still has to come, or a caller waiting for it would
    // hang.
    ASSERT_TRUE(Until([&] { return all == 1; }));
    EXPECT_FALSE(saver.IsBusy());
}

TEST_F(FileThreads, SaverCreatesFoldersAndReportsEachFile)
{
    TRQFileSaver saver(invoker_);
    saver.FormatIndex = 3;
    auto image1 = std::make_shared<CFakeImage>();
    image1->id = 1;
    auto image2 = std::make_shared<CFakeImage>();
    image2->id = 2;
    // Three images face four names. They pair up by position, so the last name has no image and
    // must be reported as failed.
    saver.SetImages({image1, image2, image1});
    std::string first = folder_.File("new/deep/one.dcm");
    std::string second = folder_.File("fail.dcm");
    std::string third = folder_.File("three.dcm");
    // Compared with the full path inside the fake's Save. It is set before the saver starts, while
    // no worker reads it.
    shared_->failSaveOf = second;
    saver.SetFileNames(first + "\r\n" + second + "\r\n" + third + "\r\n" + folder_.File("no-image.dcm"));
    std::vector<std::string> events;
    int all = 0;
    saver.OnFileSaved = [&](void*, const TRQImageHandle&, int index, const std::string&) {
        events.push_back("saved " + std::to_string(index));
    };
    saver.OnFileSaveFailed = [&](void*, const TRQImageHandle&, int index, const std::string&) {
        events.push_back("failed " + std::to_string(index));
    };
    saver.OnAllFilesSaved = [&](TRQFileSaver*) { ++all; };
    ASSERT_TRUE(saver.Save());
    ASSERT_TRUE(Until([&] { return all == 1; }));
    EXPECT_EQ(events, (std::vector<std::string>{"saved 0", "failed 1", "saved 2", "failed 3"}));
    struct stat st {};
    // The fake writes nothing to disk, so the nested folder can only have been created by the
    // saver.
    EXPECT_EQ(stat(folder_.File("new/deep").c_str(), &st), 0);
    // The fake fills these vectors on the worker's thread under the same mutex.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    EXPECT_EQ(shared_->saved, (std::vector<std::string>{first, third}));
    // Names 0 and 2 both carry image1, hence 1 and 1. The fake would record -1 for an empty image,
    // so the fourth name never reached it.
    EXPECT_EQ(shared_->savedIds, (std::vector<int>{1, 1}));
    EXPECT_EQ(shared_->formatIndexes, (std::vector<int>{3, 3}));
}

TEST_F(FileThreads, SaverCancelAloneEndsIdleWithAllSaved)
{
    TRQFileSaver saver(invoker_);
    saver.SetImages({std::make_shared<CFakeImage>(), std::make_shared<CFakeImage>()});
    saver.SetFileNames(folder_.File("a.dcm") + "\n" + folder_.File("b.dcm"));
    int saved = 0;
    int all = 0;
    saver.OnFileSaved = [&](void*, const TRQImageHandle&, int, const std::string&) {
        ++saved;
        // Cancelling during the first file leaves b.dcm unsaved, yet the final event is still
        // sent, unlike a stopped seeker, which stays silent.
        saver.Cancel();
    };
    saver.OnAllFilesSaved = [&](TRQFileSaver*) { ++all; };
    ASSERT_TRUE(saver.Save());
    ASSERT_TRUE(Until([&] { return all == 1; }));
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(saver.IsBusy());
}

TEST_F(FileThreads, SaverCancelAndRestart)
{
    TRQFileSaver saver(invoker_);
    saver.SetImages({std::make_shared<CFakeImage>(), std::make_shared<CFakeImage>()});
    saver.SetFileNames(folder_.File("a.dcm") + "\n" + folder_.File("b.dcm"));
    std::vector<std::string> names;
    int all = 0;
    bool restarted = false;
    saver.OnFileSaved = [&](void*, const TRQImageHandle&, int, const std::string& name) {
        names.push_back(name.substr(name.find_last_of('/') + 1));
        if (!restarted) {
            restarted = true;
            saver.Cancel();
            // Only the names are replaced. The images set earlier remain, so c.dcm has one at
            // position 0.
            saver.SetFileNames(folder_.File("c.dcm"));
            EXPECT_TRUE(saver.Save());
        }
    };
    saver.OnAllFilesSaved = [&](TRQFileSaver*) { ++all; };
    ASSERT_TRUE(saver.Save());
    ASSERT_TRUE(Until([&] { return all == 1; }));
    EXPECT_EQ(names, (std::vector<std::string>{"a.dcm", "c.dcm"}));
}

TEST_F(FileThreads, DestroyWhileTheWorkerWaitsForTheMainThread)
{
    for (int i = 0; i < 20; ++i) {
        folder_.Write("f" + std::to_string(i) + ".d32", "x");
    }
    std::string list;
    for (int i = 0; i < 20; ++i) {
        list += folder_.File("f" + std::to_string(i) + ".d32") + "\n";
    }
    // Declared outside the inner block because the callback refers to it and must not outlive it.
    int events = 0;
    {
        TRQFileLoader loader(invoker_);
        loader.SetFiles(list);
        loader.OnFileReady = [&](void*, const TRQImageHandle&, int, const std::string&) { ++events; };
        ASSERT_TRUE(loader.Load());
        // Give the worker time to block on its first event, then destroy it
        // without draining the queue first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The destructor has to release a worker that waits for this very thread. Whether the first
    // event still runs is left open, but a second one must not.
    EXPECT_LE(events, 1);
    // Nothing may remain queued that refers to the destroyed loader.
    EXPECT_EQ(invoker_->ProcessPending(), 0);
}

}  // namespace
