#pragma once
// Reusable worker threads that move slow file work off the main thread:
// TRQFileSeeker collects the files of a folder that match a mask,
// TRQFileLoader loads a list of image files, TRQFileSaver saves images under a
// list of names. Each sleeps while idle, runs one job at a time, reports every
// file and the end of a job through events that run on the main thread (the
// worker waits meanwhile), and can be stopped in the middle of a job. For
// the loader and the saver, a new start right after a cancel makes the running
// job begin again with the new lists. The seeker has no such restart: a Seek
// right after Stop, while the stopped search is still running, is taken by
// that search (it goes on, ends and goes idle), so no new search starts; wait
// for IsIdle() after Stop before seeking again. Destroying a thread stops it;
// while it waits, the main thread keeps serving the worker's events, so
// destruction never deadlocks.

#include "settings/ImageFormatAccess.h"
#include "settings/MainThreadInvoker.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

// The worker mechanics shared by the three threads.
class TRQWorkerThread {
public:
    TRQWorkerThread(const TRQWorkerThread&) = delete;
    TRQWorkerThread& operator=(const TRQWorkerThread&) = delete;

    bool IsIdle() const { return Idle.load(); }

protected:
    explicit TRQWorkerThread(std::shared_ptr<IRQMainThreadInvoker> invoker);
    virtual ~TRQWorkerThread();

    // Clears the idle flag and wakes the worker; false while a job runs.
    bool StartJob();
    // Sets the idle flag (the job stops at its next test).
    void SetIdle();
    // Ends the worker; derived destructors call it first.
    void Terminate();
    // Runs the call on the main thread and waits for it.
    void RunOnMainThread(const std::function<void()>& call);

    virtual void RunJob() = 0;

    std::atomic<bool> Idle{true};

private:
    void Loop();

    std::shared_ptr<IRQMainThreadInvoker> invoker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

class TRQFileSeeker : public TRQWorkerThread {
public:
    explicit TRQFileSeeker(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    ~TRQFileSeeker() override;

    // Set while the seeker is idle.
    std::string Folder;
    std::string Mask = "*.*";
    bool Recursive = false;

    std::function<void(TRQFileSeeker* sender)> OnSeekEnd;
    std::function<void(TRQFileSeeker* sender, const std::string& fileName)> OnFileFound;

    // Starts a search when idle (true); false while one runs.
    bool Seek();
    // Makes the search stop before its next folder; does not wait. A Seek
    // before IsIdle() is true again starts nothing new (see above).
    void Stop();
    // The found paths, one per line with CR LF.
    std::string GetFoundFiles() const;

private:
    void RunJob() override;
    void SearchFolder(const std::string& folder);

    std::vector<std::string> found_;
    mutable std::shared_mutex foundLock_;
};

using TRQImageFileEvent =
    std::function<void(void* sender, const TRQImageHandle& image, int index, const std::string& fileName)>;

// The state of the file being worked on, shared by the loader and the saver.
class TRQImageFileThread : public TRQWorkerThread {
public:
    // Stops the job; a start right after it makes the job begin again.
    bool Cancel();

    // Valid while an event runs.
    TRQImageHandle GetCurrentImage() const { return currentImage_; }
    int GetCurrentIndex() const { return currentIndex_.load(); }
    std::string GetCurrentFileName() const { return currentName_; }

protected:
    using TRQWorkerThread::TRQWorkerThread;

    // The test after each file: true when the job stops; restart is set when
    // it stops for a new start after a cancel.
    bool StopAfterFile(bool& restart) const;
    // Raises the event on the main thread while the job is wanted.
    void RaiseFileEvent(const TRQImageFileEvent& event);

    TRQImageHandle currentImage_;
    std::string currentName_;
    std::atomic<int> currentIndex_{-1};
};

class TRQFileLoader : public TRQImageFileThread {
public:
    explicit TRQFileLoader(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    ~TRQFileLoader() override;

    TRQImageFileEvent OnFileReady;

    // The file names, one per line; stored trimmed of surrounding blanks.
    void SetFiles(const std::string& files);
    std::string GetFiles() const;
    bool Load();

private:
    void RunJob() override;

    std::string files_;
    mutable std::shared_mutex filesLock_;
};

class TRQFileSaver : public TRQImageFileThread {
public:
    explicit TRQFileSaver(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    ~TRQFileSaver() override;

    TRQImageFileEvent OnFileSaved;
    TRQImageFileEvent OnFileSaveFailed;
    std::function<void(TRQFileSaver* sender)> OnAllFilesSaved;
    // Handed to the format table's save; -1 chooses the format by extension.
    std::atomic<int> FormatIndex{-1};

    void SetFileNames(const std::string& names);
    std::string GetFileNames() const;
    void SetImages(const std::list<TRQImageHandle>& images);
    std::list<TRQImageHandle> GetImages() const;
    bool IsBusy() const;
    bool Save();

private:
    void RunJob() override;

    std::string names_;
    mutable std::shared_mutex namesLock_;
    std::list<TRQImageHandle> images_;
    mutable std::shared_mutex imagesLock_;
};
