/*
 * Runs folder searches, image loading and image saving each on a worker thread that lives as long
 * as its object and sleeps between jobs. StartJob clears Idle and wakes Loop, which calls the
 * derived RunJob; setting Idle again both marks the end of a job and asks a running one to stop.
 * Results reach the owner as events passed through the main-thread invoker. Lists shared between
 * the threads have their own reader-writer locks, and the load and save jobs work on copies taken
 * at their start. Each derived destructor must call Terminate before its own members disappear.
 */
#include "settings/FileThreads.h"

#include "settings/FileNameOperations.h"
#include "settings/SystemUtils.h"
#include "settings/ValueConversions.h"

#include "coretal/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <exception>


namespace {



// Sub-folders (no links) whose names match the mask, sorted by name.
std::vector<std::string> MatchingSubFolders(const std::string& folder, const std::string& mask)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        // The name is appended directly, so folder must end in a separator. lstat does not follow
        // links, which keeps a link to a parent folder from sending the recursive search round in
        // circles.
        if (lstat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && MatchesFileMask(name, mask)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    // readdir promises no order; sorting makes the order of visits repeatable regardless of case.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LowerText(a) < LowerText(b); });
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------

TRQWorkerThread::TRQWorkerThread(std::shared_ptr<IRQMainThreadInvoker> invoker)
    : invoker_(invoker ? std::move(invoker) : GetMainThreadInvokerPtr())
{
    thread_ = std::thread([this] { Loop(); });
}

TRQWorkerThread::~TRQWorkerThread()
{
    // Does nothing when a derived destructor has already joined the thread.
    Terminate();
}

void TRQWorkerThread::Terminate()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Two signals are needed: terminated_ ends Loop, and Idle makes a job in progress stop at
        // its next check.
        terminated_ = true;
        Idle = true;
    }
    wake_.notify_all();
    // Keep serving the worker's events while it ends its job.
    invoker_->WaitServing([this] { return finished_.load(); });
    // By now finished_ is set, so the worker has left its loop and has no further events to
    // deliver.
    thread_.join();
}

// A request made during a running job is refused, not queued. Testing and clearing Idle under one
// lock keeps two callers from both starting a job.
bool TRQWorkerThread::StartJob()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Idle || terminated_) {
            return false;
        }
        Idle = false;
    }
    wake_.notify_all();
    return true;
}

void TRQWorkerThread::SetIdle()
{
    std::lock_guard<std::mutex> lock(mutex_);
    Idle = true;
}

void TRQWorkerThread::RunOnMainThread(const std::function<void()>& call)
{
    invoker_->Invoke(call);
}

void TRQWorkerThread::Loop()
{
    while (true) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate is tested before sleeping. If RunJob returns with Idle still false,
            // the job therefore runs again at once; the loader and the saver use this to restart.
            wake_.wait(lock, [this] { return terminated_ || !Idle; });
            if (terminated_) {
                break;
            }
        }
        try {
            RunJob();
        } catch (...) {
            // Without this, a job that throws would leave Idle false and be repeated endlessly.
            SetIdle();
        }
    }
    // Must be set before Notify, so that the waiting Terminate finds its condition true when it is
    // woken.
    finished_ = true;
    invoker_->Notify();
}

// ---------------------------------------------------------------------------

TRQFileSeeker::TRQFileSeeker(std::shared_ptr<IRQMainThreadInvoker> invoker) : TRQWorkerThread(std::move(invoker)) {}

TRQFileSeeker::~TRQFileSeeker()
{
    // The worker has to be joined here, while found_, the lock and this class's RunJob still
    // exist; in the base destructor it would be too late.
    Terminate();
}

bool TRQFileSeeker::Seek()
{
    return StartJob();
}

void TRQFileSeeker::Stop()
{
    // The search tests Idle on entering a folder, so the files of the folder in progress are still
    // gone through.
    SetIdle();
}

std::string TRQFileSeeker::GetFoundFiles() const
{
    std::shared_lock<std::shared_mutex> lock(foundLock_);
    std::string text;
    for (const std::string& path : found_) {
        text += path + "\r\n";
    }
    return text;
}

void TRQFileSeeker::RunJob()
{
    {
        std::unique_lock<std::shared_mutex> lock(foundLock_);
        found_.clear();
    }
    SearchFolder(Folder);
    if (!Idle) {
        RunOnMainThread([this] {
            // Tested again on the main thread because Stop may have been called after the worker's
            // own test.
            if (OnSeekEnd && !Idle) {
                OnSeekEnd(this);
            }
        });
    }
    SetIdle();
}

void TRQFileSeeker::SearchFolder(const std::string& folderText)
{
    if (folderText.empty() || Idle) {
        return;
    }
    // The closing separator is needed by the concatenations below and by MatchingSubFolders.
    std::string folder = IncludeTrailingDelimiter(NativePath(folderText));
    if (!IsExistingFolder(folder)) {
        return;
    }
    try {
        for (const std::string& path : ListFolderFiles(folder, Mask, false)) {
            std::string name = ExtractFileName(path);
            if (name.empty()) {
                continue;
            }
            std::string entry = folder + name;
            {
                // The lock ends with this block, before the event is raised. The callback takes
                // the same lock from the main thread, as does a handler calling GetFoundFiles, and
                // would block if the worker still held it.
                std::unique_lock<std::shared_mutex> lock(foundLock_);
                found_.push_back(entry);
            }
            RunOnMainThread([this] {
                std::string last;
                {
                    std::shared_lock<std::shared_mutex> lock(foundLock_);
                    if (!found_.empty()) {
                        last = found_.back();
                    }
                }
                if (OnFileFound) {
                    OnFileFound(this, last);
                }
            });
        }
        // Files of a folder are reported before its sub-folders are entered, depth first.
        if (Recursive) {
            for (const std::string& sub : MatchingSubFolders(folder, Mask)) {
                SearchFolder(folder + sub);
            }
        }
    } catch (...) {
        // An unreadable folder ends its own search only.
    }
}

// ---------------------------------------------------------------------------

bool TRQImageFileThread::Cancel()
{
    // The negative index outlasts Idle: if a new job is started before the worker has finished its
    // current file, Idle is false again and only this mark shows that the old list was cancelled.
    currentIndex_ = -1;
    SetIdle();
    return true;
}

// Idle set means a plain stop. Idle clear with a negative index means Cancel was followed by a new
// start, so restart is set and RunJob returns without touching Idle, which makes Loop run it again
// with the new list.
bool TRQImageFileThread::StopAfterFile(bool& restart) const
{
    if (Idle) {
        return true;
    }
    if (currentIndex_ < 0) {
        restart = true;
        return true;
    }
    return false;
}

void TRQImageFileThread::RaiseFileEvent(const TRQImageFileEvent& event)
{
    // The event is captured by reference, so the invoker must finish the call before returning.
    // The tests run on the main thread to drop an event whose job was cancelled while it waited.
    RunOnMainThread([this, &event] {
        if (event && !Idle && currentIndex_ >= 0) {
            event(this, currentImage_, currentIndex_, currentName_);
        }
    });
}

// ---------------------------------------------------------------------------

TRQFileLoader::TRQFileLoader(std::shared_ptr<IRQMainThreadInvoker> invoker)
    : TRQImageFileThread(std::move(invoker))
{
}

TRQFileLoader::~TRQFileLoader()
{
    Terminate();
}

void TRQFileLoader::SetFiles(const std::string& files)
{
    std::unique_lock<std::shared_mutex> lock(filesLock_);
    files_ = TrimText(files);
}

std::string TRQFileLoader::GetFiles() const
{
    std::shared_lock<std::shared_mutex> lock(filesLock_);
    return files_;
}

bool TRQFileLoader::Load()
{
    return StartJob();
}


void TRQFileLoader::RunJob()
{
    // The job uses this copy; names given to SetFiles later take effect with the next run.
    std::vector<std::string> lines = SplitTextLines(GetFiles());
    std::unique_ptr<IRQImageFormatTable> table = CreateImageFormatTable();
    bool restart = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        currentIndex_ = static_cast<int>(i);
        currentName_ = lines[i];
        std::string path = NativePath(currentName_);
        // A missing or unreadable file raises no event but still uses up its index: with the
        // second of three files missing, the events carry 0 and 2.
        if (IsExistingFile(path)) {
            currentImage_.reset();
            try {
                if (table) {
                    currentImage_ = table->Load(path, true);
                }
            } catch (const std::exception&) {
                currentImage_.reset();
            }
            if (currentImage_) {
                RaiseFileEvent(OnFileReady);
            }
        }
        if (StopAfterFile(restart)) {
            break;
        }
    }
    // Releases the last image so that the sleeping worker does not keep it in memory.
    currentImage_.reset();
    // On a restart Idle must stay false, as Loop would otherwise go to sleep and the new request
    // would be lost.
    if (!restart) {
        SetIdle();
    }
}

// ---------------------------------------------------------------------------

TRQFileSaver::TRQFileSaver(std::shared_ptr<IRQMainThreadInvoker> invoker)
    : TRQImageFileThread(std::move(invoker))
{
}

TRQFileSaver::~TRQFileSaver()
{
    Terminate();
}

void TRQFileSaver::SetFileNames(const std::string& names)
{
    std::unique_lock<std::shared_mutex> lock(namesLock_);
    names_ = TrimText(names);
}

std::string TRQFileSaver::GetFileNames() const
{
    std::shared_lock<std::shared_mutex> lock(namesLock_);
    return names_;
}

void TRQFileSaver::SetImages(const std::list<TRQImageHandle>& images)
{
    std::unique_lock<std::shared_mutex> lock(imagesLock_);
    images_ = images;
}

std::list<TRQImageHandle> TRQFileSaver::GetImages() const
{
    std::shared_lock<std::shared_mutex> lock(imagesLock_);
    return images_;
}

bool TRQFileSaver::IsBusy() const
{
    return !Idle;
}

bool TRQFileSaver::Save()
{
    return StartJob();
}


void TRQFileSaver::RunJob()
{
    std::vector<std::string> names = SplitTextLines(GetFileNames());
    // Copies the list of handles, so SetImages can replace the original during the job.
    std::list<TRQImageHandle> images = GetImages();
    std::unique_ptr<IRQImageFormatTable> table = CreateImageFormatTable();
    bool restart = false;
    auto image = images.begin();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name without an image of its own is reported as failed.
        currentImage_ = image != images.end() ? *image : TRQImageHandle();
        // Images pair with names by position. The test keeps the iterator from moving past the end
        // when there are more names than images; surplus images are not used.
        if (image != images.end()) {
            ++image;
        }
        currentIndex_ = static_cast<int>(i);
        currentName_ = names[i];
        std::string path = NativePath(currentName_);
        bool saved = false;
        std::string folder = ExtractFilePath(path);
        // A bare file name has no folder part, so no directory needs to be created. A missing
        // image, a missing table or a failed folder creation leaves saved false.
        if (currentImage_ && table && (folder.empty() || ForceDirectoryPath(folder))) {
            try {
                table->Save(path, currentImage_, nullptr, FormatIndex, false);
                saved = true;
            } catch (...) {
                saved = false;
            }
        }
        RaiseFileEvent(saved ? OnFileSaved : OnFileSaveFailed);
        if (StopAfterFile(restart)) {
            break;
        }
    }
    currentImage_.reset();
    images.clear();
    if (!restart) {
        // Idle is set before the closing event, so its handler can call Save again and have it
        // accepted. With an empty name list this is the only event raised.
        SetIdle();
        RunOnMainThread([this] {
            if (OnAllFilesSaved) {
                OnAllFilesSaved(this);
            }
        });
    }
}
