#pragma once
// TThumbLoadThread: makes the thumbnails of database series for the slots of
// the DICOMDIR dialog's browser in export mode. The dialog hands it the
// series of the slots in slot order and starts it; for each series the
// thread makes a thumbnail, gives it the series' DICOM values and reports it
// on the main thread (posted through the main-thread invoker, in order; the
// thread goes on with the next item meanwhile), where the dialog puts it into
// slot i.
//
// The thread works on its own copies: SetSeriesList copies each series with
// its XML (the images are shared and only read), and the reported image is a
// fresh copy of the copy's preview with its own XML, so neither a series'
// preview nor its stored XML is ever written by the thread.
//
// The import uses the same thread on a list of image files.
//
// Stop marks the pass unwanted: the series in hand is not reported, nor is
// any report of the pass still queued for the main thread, and a Start right
// after it begins a new pass at index 0 of the list then set. (The reports
// of a pass that ended by itself arrive even after a later Start: an owner
// that sets a new list stops the thread first.)
// Destruction stops the thread and waits for it while serving the invoker;
// no report reaches the owner afterwards. Everything the pass throws is
// caught and reported through OnError on the main thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicomdir/DcmDirEntries.h"
#include "image/Image.h"
#include "settings/MainThreadInvoker.h"

class TThumbLoadThread {
public:
    explicit TThumbLoadThread(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    ~TThumbLoadThread();
    TThumbLoadThread(const TThumbLoadThread&) = delete;
    TThumbLoadThread& operator=(const TThumbLoadThread&) = delete;

    // Copies the list (each series with a copy of its XML).
    void SetSeriesList(const dcmdir::TSeriesList& list);
    // The thread's copies.
    dcmdir::TSeriesList GetSeriesList() const;
    // Instead of series: image files, loaded with LoadFile and reported with
    // their names (an empty name or a failed load reports an empty image).
    void SetFileList(const std::vector<std::string>& files);
    std::function<CSafePtr<CImage>(const std::string& fileName)> LoadFile;
    // Starts a pass when idle; false (nothing done) while a pass runs.
    bool Start();
    // Marks the pass unwanted and the thread idle; does not wait.
    bool Stop();
    bool IsIdle() const { return Idle.load(); }
    // Whether the worker is between passes (resting).
    bool IsResting() const;

    // Makes the preview of a series (the thread's copy); run on the worker.
    // Default: the reduced copy of the series' middle image.
    std::function<bool(const CSafePtr<CImageSeries>& series)> MakeThumbnail;
    // Main thread: the thumbnail of series Index (Series is the caller's own
    // series, not the copy).
    std::function<void(TThumbLoadThread* sender, const CSafePtr<CImage>& image, int index, const std::string& fileName,
                       const TSeriesPtr& series)>
        OnFileReady;
    // Main thread: what ended a pass early.
    std::function<void(TThumbLoadThread* sender, const std::string& message)> OnError;

private:
    struct TItem {
        TSeriesPtr Original;
        TSeriesPtr Copy;
        bool IsFile = false;
        std::string FileName;
    };
    void Loop();
    void RunPass();
    CSafePtr<CImage> MakeImage(const TSeriesPtr& copy);

    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::vector<TItem> Items;
    std::atomic<bool> Idle{true};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Resting{true};
    std::atomic<bool> Finished{false};
    // Raised by Stop; a pass whose number changed is unwanted.
    std::atomic<unsigned> StopCount{0};
    std::atomic<int> CurrentIndex{0};
    // Main thread: false once the thread is destroyed; the queued reports
    // hold it.
    std::shared_ptr<std::atomic<bool>> Alive = std::make_shared<std::atomic<bool>>(true);
    std::thread Worker;
};
