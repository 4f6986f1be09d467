#include "dicomnet/DcmStorageQueue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcistrmf.h"
#include "dcmtk/dcmdata/dcswap.h"
#include "dcmtk/dcmdata/dcpixel.h"

#include "coretal/XmlTreeNode.h"
#include "dicomnet/DcmtkNet.h"
#include "image/Guid.h"
#include "image/dicom/DicomChecks.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/DicomLibraryCall.h"

namespace fs = std::filesystem;

namespace {
// The pixel value's size and VR as the data set's image attributes give it;
// 0 when they give none.
std::size_t QueuedPixelBytes(DcmDataset& dataset, Uint16& allocated)
{
    Uint16 rows = 0, columns = 0, samples = 1;
    allocated = 8;
    Sint32 frames = 1;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset.findAndGetUint16(DCM_BitsAllocated, allocated);
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    return static_cast<std::size_t>(rows) * columns * samples * (allocated > 8 ? 2 : 1) *
           static_cast<std::size_t>(frames);
}

bool InsertQueuedPixels(DcmDataset& dataset, std::unique_ptr<DcmPixelData> pixelData, OFCondition cond,
                        std::string& details)
{
    if (cond.good())
        cond = dataset.insert(pixelData.release(), true);
    if (cond.bad()) {
        details = std::string("pixel data: ") + cond.text();
        return false;
    }
    return true;
}
}  // namespace

bool LoadQueuedDataset(const std::string& basePath, DcmDataset& dataset, std::string& details)
{
    DcmFileFormat file;
    OFCondition cond = LoadCheckedDicomFile(file, basePath + ".tmp", ERM_autoDetect, DCM_MaxReadLength);
    if (cond.bad()) {
        details = std::string("stream: ") + cond.text();
        return false;
    }
    dataset.copyFrom(*file.getDataset());
    Uint16 allocated = 8;
    const std::size_t expected = QueuedPixelBytes(dataset, allocated);
    const std::string pixelPath = basePath + ".pix";
    std::error_code sizeError;
    const std::uintmax_t pixelBytes = fs::file_size(pixelPath, sizeError);
    if (expected == 0 || expected > 0xFFFFFFFEu || sizeError || pixelBytes < expected) {
        details = "pixel file shorter than the image";
        return false;
    }
    auto pixelData = std::make_unique<DcmPixelData>(DCM_PixelData);
    cond = pixelData->setVR(allocated > 8 ? EVR_OW : EVR_OB);
    if (cond.good() && expected % 2 == 0) {
        // The frames stay in the pixel file (words least significant byte
        // first) until the value is read or sent, so that a series being sent
        // holds the pixels of one object at a time.
        cond = pixelData->createValueFromTempFile(new DcmInputFileStreamFactory(pixelPath.c_str(), 0),
                                                  static_cast<Uint32>(expected), EBO_LittleEndian);
    } else if (cond.good()) {
        // An odd count of 8-bit samples is read at once.
        Uint8* bytes = nullptr;
        cond = pixelData->createUint8Array(static_cast<Uint32>(expected), bytes);
        std::ifstream in(pixelPath, std::ios::binary);
        if (cond.good() && bytes) {
            in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(expected));
            if (static_cast<std::size_t>(in.gcount()) != expected) {
                details = "pixel file shorter than the image";
                return false;
            }
        } else if (cond.good()) {
            cond = EC_MemoryExhausted;
        }
    }
    return InsertQueuedPixels(dataset, std::move(pixelData), cond, details);
}

bool LoadQueuedContent(const TDcmTaskContent& content, DcmDataset& dataset, std::string& details)
{
    if (content.Stream.empty()) {
        details = "stream: empty";
        return false;
    }
    // The stream as the file reader takes it: a data set without meta
    // information, its transfer syntax found from its first bytes.
    const OFCondition refusal = DicomStructureCondition(
        DicomDataSetBytesStructure(reinterpret_cast<const std::uint8_t*>(content.Stream.data()), content.Stream.size()));
    if (refusal.bad()) {
        details = std::string("stream: ") + refusal.text();
        return false;
    }
    DcmInputBufferStream stream;
    stream.setBuffer(content.Stream.data(), static_cast<offile_off_t>(content.Stream.size()));
    stream.setEos();
    dataset.clear();
    dataset.transferInit();
    OFCondition cond =
        GuardedDicomCall([&] { return dataset.read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength); });
    dataset.transferEnd();
    if (cond.bad()) {
        details = std::string("stream: ") + cond.text();
        return false;
    }
    Uint16 allocated = 8;
    const std::size_t expected = QueuedPixelBytes(dataset, allocated);
    if (expected == 0 || expected > 0xFFFFFFFEu || content.Pixels.size() < expected) {
        details = "pixel file shorter than the image";
        return false;
    }
    auto pixelData = std::make_unique<DcmPixelData>(DCM_PixelData);
    cond = pixelData->setVR(allocated > 8 ? EVR_OW : EVR_OB);
    if (cond.good() && allocated > 8 && gLocalByteOrder == EBO_LittleEndian) {
        // Words least significant byte first, as in the pixel file: the
        // machine's own order, copied as they are.
        cond = pixelData->putUint16Array(reinterpret_cast<const Uint16*>(content.Pixels.data()),
                                         static_cast<unsigned long>(expected / 2));
    } else if (cond.good() && allocated > 8) {
        Uint16* words = nullptr;
        cond = pixelData->createUint16Array(static_cast<Uint32>(expected / 2), words);
        if (cond.good() && words) {
            std::memcpy(words, content.Pixels.data(), expected);
            swapIfNecessary(gLocalByteOrder, EBO_LittleEndian, words, static_cast<Uint32>(expected), sizeof(Uint16));
        } else if (cond.good()) {
            cond = EC_MemoryExhausted;
        }
    } else if (cond.good()) {
        cond = pixelData->putUint8Array(content.Pixels.data(), static_cast<unsigned long>(expected));
    }
    return InsertQueuedPixels(dataset, std::move(pixelData), cond, details);
}

std::string UnpublishedTaskPath(const std::string& basePath)
{
    const fs::path path(basePath);
    return (path.parent_path() / ("." + path.filename().string() + ".task.part")).string();
}

TDcmtkStorageControl::TDcmtkStorageControl(std::function<TDcmNetSettings()> config, std::string queueFolder,
                                           TCallbacks callbacks)
    : DestinationDialog(std::move(callbacks.DestinationDialog)), OnTaskDone(std::move(callbacks.OnTaskDone)),
      OnError(std::move(callbacks.OnError)), Config(std::move(config)), Folder(std::move(queueFolder))
{
    RemoveLeftovers();
    Worker = std::thread([this] { Run(); });
    Cleaner = std::thread([this] { Clean(); });
}

TDcmtkStorageControl::~TDcmtkStorageControl()
{
    Stop();
    if (FolderLock >= 0)
        ::close(FolderLock);
}

void TDcmtkStorageControl::RemoveLeftovers()
{
    std::error_code error;
    if (Folder.empty() || !fs::is_directory(Folder, error))
        return;
    // The folder is this queue's while it runs; a queue of another process
    // that holds it may be writing files that are not tasks yet.
    FolderLock = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderLock < 0 || ::flock(FolderLock, LOCK_EX | LOCK_NB) != 0)
        return;
    // The files of each task named after a GUID, as the front end names them.
    struct TFiles {
        bool Task = false;
        std::vector<fs::path> Left;
    };
    std::map<std::string, TFiles> byBase;
    const std::string partSuffix = ".task.part";
    for (const auto& entry : fs::directory_iterator(Folder, error)) {
        const std::string name = entry.path().filename().string();
        std::string base;
        bool task = false;
        if (name.size() > 1 + partSuffix.size() && name[0] == '.' &&
            name.compare(name.size() - partSuffix.size(), partSuffix.size(), partSuffix) == 0) {
            base = name.substr(1, name.size() - 1 - partSuffix.size());  // a series that never ended
        } else {
            const std::string extension = entry.path().extension().string();
            if (extension != ".task" && extension != ".tmp" && extension != ".pix")
                continue;
            base = entry.path().stem().string();
            task = extension == ".task";
        }
        tGuidBytes bytes;
        if (!CGuid::TextToBytes(base, bytes))
            continue;
        TFiles& files = byBase[base];
        if (task)
            files.Task = true;
        else
            files.Left.push_back(entry.path());
    }
    // Only what no queued task owns: the stream and pixels of a task whose
    // own file never appeared (its series never ended, or the program ended
    // before it was queued) or went first when it was delivered.
    for (auto& [base, files] : byBase) {
        if (files.Task)
            continue;
        std::sort(files.Left.begin(), files.Left.end(), [](const fs::path& a, const fs::path& b) {
            return (a.extension() == ".part") > (b.extension() == ".part");  // the task's own file first
        });
        for (const fs::path& path : files.Left)
            fs::remove(path, error);
    }
}

void TDcmtkStorageControl::Stop()
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    if (Worker.joinable())
        Worker.join();
    // What was delivered is removed before the queue goes. The cleaner
    // reads the flag under the lock, so it either sees it before it waits
    // or is waiting when the notification comes.
    {
        std::lock_guard<std::mutex> lock(Lock);
        WorkerEnded = true;
    }
    CleanWake.notify_all();
    if (Cleaner.joinable())
        Cleaner.join();
}

void TDcmtkStorageControl::RetireDelivered(const std::string& basePath, int status)
{
    bool published = false;
    {
        std::lock_guard<std::mutex> lock(Lock);
        Removing.insert(basePath);
        const auto own = Own.find(basePath);
        published = own == Own.end() || own->second.State == TOwnTask::Published || own->second.Named;
        if (own != Own.end())
            own->second.Taken = true;
    }
    // From the first byte of the object sent to this a crash makes the task
    // go again (at least once): its ".task" is removed before anything else
    // happens, the next object waits for it, so that a crash resends the one
    // object in flight alone. One without its name yet never gets it (see
    // PublishTasks); the cleaner removes the rest.
    if (published)
        ::unlink((basePath + ".task").c_str());
    {
        std::lock_guard<std::mutex> lock(Lock);
        Removals.push_back({basePath, status});
    }
    CleanWake.notify_one();
}

void TDcmtkStorageControl::Clean()
{
    std::unique_lock<std::mutex> lock(Lock);
    while (true) {
        CleanWake.wait(lock, [this] { return !Removals.empty() || WorkerEnded; });
        if (Removals.empty())
            return;
        const TRemoval done = Removals.front();
        Removals.pop_front();
        const auto own = Own.find(done.BasePath);
        if (own != Own.end() && own->second.State == TOwnTask::Publishing) {
            // Its files are being flushed: removed once they have their names.
            own->second.Delivered = true;
            own->second.DeliveredStatus = done.Status;
            continue;
        }
        if (own != Own.end() && own->second.State == TOwnTask::Unpublished) {
            // Delivered before its series ended: it is never published.
            Unpublished.erase(std::remove(Unpublished.begin(), Unpublished.end(), done.BasePath), Unpublished.end());
            if (own->second.Content)
                ContentBytes -= own->second.Content->Pixels.size();
            Own.erase(own);
        }
        // Delivered: no retry waits for it any more.
        Failed.erase(done.BasePath);
        lock.unlock();
        // The task's own file first: a task is never seen without its files.
        std::error_code error;
        fs::remove(done.BasePath + ".task", error);
        fs::remove(UnpublishedTaskPath(done.BasePath), error);
        fs::remove(done.BasePath + ".tmp", error);
        fs::remove(done.BasePath + ".pix", error);
        ForgetContent(done.BasePath, true);
        if (OnTaskDone)
            OnTaskDone(done.BasePath, done.Status, true);
        lock.lock();
        Removing.erase(done.BasePath);
        if (Removals.empty())
            Wake.notify_all();
    }
}

int TDcmtkStorageControl::GetDestinationCount() { return Config ? static_cast<int>(Config().StorageNodes.size()) : 0; }

void TDcmtkStorageControl::SetCurrentDestIndex(int index)
{
    if (index >= 1 && index <= GetDestinationCount())
        Current = index;
}

int TDcmtkStorageControl::CallDialogDest()
{
    if (!DestinationDialog)
        return 0;
    const int chosen = DestinationDialog(Config().StorageNodes, Current);
    if (chosen >= 1 && chosen <= GetDestinationCount()) {
        Current = chosen;
        return chosen;
    }
    return 0;
}

void TDcmtkStorageControl::StartSeries(int)
{
    std::vector<std::string> left;
    {
        std::lock_guard<std::mutex> lock(Lock);
        SeriesId = CGuid().GetString();
        SeriesOrder = 0;
        left.swap(Unpublished);
    }
    // A series started before the last one ended: what it queued goes now.
    std::string details;
    if (!left.empty() && !PublishTasks(left, details) && OnError)
        OnError("Images could not be queued.", details);
}

void TDcmtkStorageControl::EndSeries()
{
    std::vector<std::string> batch;
    {
        std::lock_guard<std::mutex> lock(Lock);
        batch.swap(Unpublished);
    }
    std::string details;
    if (!batch.empty() && !PublishTasks(batch, details) && OnError)
        OnError("Images could not be queued.", details);
    {
        std::lock_guard<std::mutex> lock(Lock);
        SeriesId.clear();
        Kicked = true;
    }
    Wake.notify_all();
}

bool TDcmtkStorageControl::PublishTasks(const std::vector<std::string>& allBasePaths, std::string& details)
{
    // Tasks delivered meanwhile are gone already (or go now).
    std::vector<std::string> basePaths;
    {
        std::lock_guard<std::mutex> lock(Lock);
        for (const std::string& base : allBasePaths) {
            const auto own = Own.find(base);
            if (own == Own.end())
                continue;
            own->second.State = TOwnTask::Publishing;
            basePaths.push_back(base);
        }
    }
    if (basePaths.empty())
        return true;
    // Writeback of every file first, then the waits: the disk sees the whole
    // batch at once instead of one file per round trip.
    bool ok = true;
    std::vector<int> files;
    files.reserve(basePaths.size() * 3);
    for (const std::string& base : basePaths)
        for (const std::string& path : {base + ".tmp", base + ".pix", UnpublishedTaskPath(base)}) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                if (ok)
                    details = path + ": " + std::strerror(errno);
                ok = false;
                continue;
            }
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            files.push_back(fd);
        }
    for (const int fd : files) {
        if (::fdatasync(fd) != 0 && ok) {
            details = std::string("flush: ") + std::strerror(errno);
            ok = false;
        }
        ::close(fd);
    }
    // The names last: a ".task" is only ever seen with its files complete.
    // A task delivered meanwhile never gets its name (the cleaner removes its
    // files once it is published).
    for (const std::string& base : basePaths) {
        std::lock_guard<std::mutex> lock(Lock);
        const auto own = Own.find(base);
        if (own != Own.end() && (own->second.Taken || own->second.Delivered))
            continue;
        if (::rename(UnpublishedTaskPath(base).c_str(), (base + ".task").c_str()) != 0) {
            if (ok)
                details = base + ".task: " + std::strerror(errno);
            ok = false;
        } else if (own != Own.end()) {
            own->second.Named = true;
        }
    }
    const std::string folder = basePaths.empty() ? std::string() : fs::path(basePaths.front()).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        if (ok)
            details = folder + ": " + std::strerror(errno);
        ok = false;
    }
    if (dir >= 0)
        ::close(dir);
    {
        std::lock_guard<std::mutex> lock(Lock);
        for (const std::string& base : basePaths) {
            const auto own = Own.find(base);
            if (own == Own.end())
                continue;
            own->second.State = TOwnTask::Published;
            if (own->second.Delivered)
                Removals.push_back({base, own->second.DeliveredStatus});
        }
    }
    CleanWake.notify_one();
    return ok;
}

bool TDcmtkStorageControl::WantsTaskContent(std::size_t pixelBytes)
{
    std::lock_guard<std::mutex> lock(Lock);
    return pixelBytes <= ContentLimit && ContentBytes + pixelBytes <= ContentLimit;
}

bool TDcmtkStorageControl::OfferTaskContent(const std::string& basePath,
                                            std::shared_ptr<const TDcmTaskContent> content)
{
    if (!content || basePath.empty())
        return false;
    std::lock_guard<std::mutex> lock(Lock);
    if (ContentBytes + content->Pixels.size() > ContentLimit)
        return false;
    ContentBytes += content->Pixels.size();
    auto& slot = Offered[basePath];
    if (slot)
        ContentBytes -= slot->Pixels.size();
    slot = std::move(content);
    return true;
}

void TDcmtkStorageControl::ForgetContent(const std::string& basePath, bool forgetTask)
{
    std::lock_guard<std::mutex> lock(Lock);
    const auto own = Own.find(basePath);
    if (own == Own.end())
        return;
    if (own->second.Content) {
        ContentBytes -= own->second.Content->Pixels.size();
        own->second.Content.reset();
    }
    if (forgetTask)
        Own.erase(own);
}

void TDcmtkStorageControl::SetContentLimit(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(Lock);
    ContentLimit = bytes;
}

std::size_t TDcmtkStorageControl::ContentInMemory()
{
    std::lock_guard<std::mutex> lock(Lock);
    return ContentBytes;
}

void TDcmtkStorageControl::SetTaskData(const std::string& patientName, const std::string& patientId,
                                       const std::string& studyDescription, const std::string& dateTime)
{
    TaskData[0] = patientName;
    TaskData[1] = patientId;
    TaskData[2] = studyDescription;
    TaskData[3] = dateTime;
}

std::string TDcmtkStorageControl::SaveTaskWithFileName(const std::string& basePath, const std::string& serviceName,
                                                       const std::string& modality)
{
    const TDcmNetSettings config = Config();
    if (Current < 1 || Current > static_cast<int>(config.StorageNodes.size()) || basePath.empty())
        return {};
    const TDcmNetNode& node = config.StorageNodes[static_cast<std::size_t>(Current - 1)];
    bool single = false;
    std::string series;
    int order = 0;
    {
        std::lock_guard<std::mutex> lock(Lock);
        single = SeriesId.empty();
        series = single ? CGuid().GetString() : SeriesId;
        order = SeriesOrder++;
    }
    TOwnTask own;
    own.Series = series;
    own.Order = order;
    own.NodeName = node.Name.empty() ? node.Title : node.Name;
    own.Destination = Current;
    own.Stored = node;
    {
        std::lock_guard<std::mutex> lock(Lock);
        const auto offered = Offered.find(basePath);
        if (offered != Offered.end()) {
            own.Content = std::move(offered->second);
            Offered.erase(offered);
        }
    }
    const auto dropContent = [&] {
        std::lock_guard<std::mutex> lock(Lock);
        if (own.Content)
            ContentBytes -= own.Content->Pixels.size();
    };
    CXmlTreeNode task("store_task");
    task.AttributeValueRef("series") = series;
    task.SetAttributeInt("order", order);
    // The node by name and number; the address as it is now, for the record
    // and for a node that is gone by the time the task is sent.
    task.AddChildWithValue("node", own.NodeName);
    task.AddChildWithValue("destination", std::to_string(Current));
    task.AddChildWithValue("title", node.Title);
    task.AddChildWithValue("host", node.Host);
    task.AddChildWithValue("port", std::to_string(node.Port));
    task.AddChildWithValue("service", serviceName);
    task.AddChildWithValue("modality", modality);
    task.AddChildWithValue("patient_name", TaskData[0]);
    task.AddChildWithValue("patient_id", TaskData[1]);
    task.AddChildWithValue("study_description", TaskData[2]);
    task.AddChildWithValue("date_time", TaskData[3]);
    // Written under its temporary name; it gets its ".task" name once it and
    // its files are on disk.
    const std::string part = UnpublishedTaskPath(basePath);
    bool written = false;
    try {
        const std::string xml = task.GetXml();
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < xml.size()) {
                const ssize_t n = ::write(fd, xml.data() + done, xml.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            written = ::close(fd) == 0 && done == xml.size();
        }
    } catch (...) {
        written = false;
    }
    if (!written) {
        std::error_code ignored;
        fs::remove(part, ignored);
        dropContent();
        return {};
    }
    {
        // Registered before it has its name: from then on the worker may send
        // it and the cleaner remove it, and both look it up here.
        std::lock_guard<std::mutex> lock(Lock);
        own.State = TOwnTask::Unpublished;
        const bool live = !single && own.Content && series != LiveRefusedSeries;
        Own[basePath] = std::move(own);
        if (!single) {
            Unpublished.push_back(basePath);
            if (live) {
                Live.push_back(basePath);
                LiveOwned.insert(basePath);
            }
        }
    }
    if (single) {
        std::string details;
        if (!PublishTasks({basePath}, details)) {
            std::error_code ignored;
            fs::remove(part, ignored);
            fs::remove(basePath + ".task", ignored);
            ForgetContent(basePath, true);
            return {};
        }
        std::lock_guard<std::mutex> lock(Lock);
        Kicked = true;
    }
    Wake.notify_all();
    return basePath;
}

std::vector<TDcmtkStorageControl::TTask> TDcmtkStorageControl::PendingTasks()
{
    std::vector<TTask> tasks;
    std::error_code error;
    if (Folder.empty() || !fs::is_directory(Folder, error))
        return tasks;
    const TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    const auto now = std::chrono::steady_clock::now();
    for (const auto& entry : fs::directory_iterator(Folder, error)) {
        if (entry.path().extension() != ".task")
            continue;
        TTask task;
        task.BasePath = (entry.path().parent_path() / entry.path().stem()).string();
        {
            std::lock_guard<std::mutex> lock(Lock);
            const auto failed = Failed.find(task.BasePath);
            if (failed != Failed.end() && (failed->second.Permanent || failed->second.Next > now))
                continue;
            if (Removing.count(task.BasePath) || LiveOwned.count(task.BasePath))
                continue;  // delivered (its files are being removed), or going out live
            // A task queued in this run is known without reading its file.
            const auto own = Own.find(task.BasePath);
            if (own != Own.end()) {
                task.Series = own->second.Series;
                task.Order = own->second.Order;
                task.Node = ResolveTaskNode(config, own->second.NodeName, own->second.Destination, own->second.Stored);
                task.Content = own->second.Content;
                tasks.push_back(task);
                continue;
            }
        }
        CXmlTreeNode node;
        try {
            if (!node.LoadXmlFile(entry.path().string()))
                continue;
        } catch (const std::exception&) {
            // Gone or unreadable since the listing (delivered and removed by
            // the cleaner, or taken away from outside): nothing to send now;
            // a task that is still there is read again on the next round.
            continue;
        }
        task.Series = node.AttributeValue("series");
        task.Order = std::atoi(node.AttributeValue("order").c_str());
        TDcmNetNode stored;
        stored.Title = node.GetChildValue("title");
        stored.Host = node.GetChildValue("host");
        stored.Port = std::atoi(node.GetChildValue("port").c_str());
        const std::string name = node.GetChildValue("node");
        const std::string destination = node.GetChildValue("destination");
        if (name.empty() && destination.empty())
            task.Node = stored;  // an explicit address stays
        else
            task.Node = ResolveTaskNode(config, name, std::atoi(destination.c_str()), stored);
        tasks.push_back(task);
    }
    return tasks;
}

void TDcmtkStorageControl::SendSeries(std::vector<TTask>& tasks)
{
    std::vector<std::unique_ptr<DcmDataset>> datasets;
    std::vector<DcmDataset*> pointers;
    std::vector<const TTask*> sent;
    for (TTask& task : tasks) {
        auto dataset = std::make_unique<DcmDataset>();
        std::string details;
        if (!(task.Content ? LoadQueuedContent(*task.Content, *dataset, details)
                           : LoadQueuedDataset(task.BasePath, *dataset, details))) {
            ForgetContent(task.BasePath, false);
            MarkFailed(task.BasePath, task.Node, true);
            if (OnError)
                OnError("A queued image could not be read.", details);
            if (OnTaskDone)
                OnTaskDone(task.BasePath, -1, false);
            continue;
        }
        if (task.Content) {
            // The data set holds its own copy now.
            task.Content.reset();
            ForgetContent(task.BasePath, false);
        }
        pointers.push_back(dataset.get());
        datasets.push_back(std::move(dataset));
        sent.push_back(&task);
    }
    if (pointers.empty())
        return;
    std::vector<int> statuses;
    // Success, or a warning (0xB000, 0xB007, 0xB006, 0x0107, 0x0116).
    const auto isDelivered = [](int code) {
        return code == 0 || (code & 0xF000) == 0xB000 || code == 0x0107 || code == 0x0116;
    };
    bool anyDelivered = false;
    // Each data set is freed once it is answered: the next object reuses the
    // memory. A delivered task's files are removed (and the task reported)
    // by the cleaner while this thread sends the next object.
    const auto answered = [&](std::size_t i) {
        datasets[i].reset();
        if (!isDelivered(statuses[i]))
            return;
        anyDelivered = true;
        RetireDelivered(sent[i]->BasePath, statuses[i]);
    };
    std::vector<std::string> refusals;
    const TDcmNetStatus status =
        DcmtkStoreDatasets(Config(), tasks.front().Node, pointers, statuses, nullptr, answered, &refusals);
    // Said once per series and node: the retries of a series the node
    // refuses (a SOP class it does not take) say nothing new until the
    // failure changes, the node's settings change or the association works.
    // A node that cannot be reached, or that refuses the association
    // whatever it is asked for, is said once per outage, not once per series:
    // every series would fail the same way until it answers again.
    const TDcmNetNode& node = tasks.front().Node;
    const std::string nodeKey = "\n" + node.Title + "@" + node.Host + ":" + std::to_string(node.Port);
    const std::string reportKey = tasks.front().Series + nodeKey;
    const bool classesRefused = status.Details.find("accepts none of the proposed SOP classes") != std::string::npos;
    const bool nodeDown = !status.Ok && !classesRefused &&
                          (status.Details.rfind("Network:", 0) == 0 || status.Details.rfind("Association:", 0) == 0);
    if (status.Ok) {
        ReportedFailures.erase(reportKey);
        ReportedFailures.erase(nodeKey);
    } else if (nodeDown) {
        if (!ReportedFailures.count(nodeKey) && OnError)
            OnError("Images could not be stored.", status.Details);
        ReportedFailures[nodeKey] = status.Details;
    } else {
        std::string& reported = ReportedFailures[reportKey];
        if (reported != status.Details && OnError)
            OnError("Images could not be stored.", status.Details);
        reported = status.Details;
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const int code = statuses[i];
        if (isDelivered(code))
            continue;
        // Retries read the files: memory is for what goes out at once.
        ForgetContent(sent[i]->BasePath, false);
        MarkFailed(sent[i]->BasePath, sent[i]->Node, false);
        // The peer answered and refused the object: its status, the meaning
        // and its own comment say why.
        if (code >= 0 && OnError)
            OnError("The storage destination refused an image.",
                    "C-STORE status " + refusals[i] + " (" + sent[i]->BasePath + ")");
        if (OnTaskDone)
            OnTaskDone(sent[i]->BasePath, code, false);
    }
    if (anyDelivered) {
        ReportedFailures.erase(nodeKey);
        // The node takes objects again: what failed for it before goes now.
        std::lock_guard<std::mutex> lock(Lock);
        bool retryNow = false;
        for (auto& [path, retry] : Failed)
            if (!retry.Permanent && retry.Node == tasks.front().Node) {
                retry.Next = std::chrono::steady_clock::now();
                retryNow = true;
            }
        Kicked = Kicked || retryNow;
    }
}

void TDcmtkStorageControl::MarkFailed(const std::string& basePath, const TDcmNetNode& node, bool permanent)
{
    std::lock_guard<std::mutex> lock(Lock);
    TRetry& retry = Failed[basePath];
    retry.Permanent = permanent;
    retry.Node = node;
    auto delay = FirstRetryDelay;
    for (int i = 0; i < retry.Failures && delay < LongestRetryDelay; ++i)
        delay *= 2;
    retry.Next = std::chrono::steady_clock::now() + std::min(delay, LongestRetryDelay);
    ++retry.Failures;
}

void TDcmtkStorageControl::SetRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        FirstRetryDelay = std::max(first, std::chrono::milliseconds(1));
        LongestRetryDelay = std::max(longest, FirstRetryDelay);
    }
    Wake.notify_all();
}

std::size_t TDcmtkStorageControl::WaitingRetries()
{
    std::lock_guard<std::mutex> lock(Lock);
    std::size_t count = 0;
    for (const auto& entry : Failed)
        count += entry.second.Permanent ? 0 : 1;
    return count;
}

TDcmNetNode TDcmtkStorageControl::ResolveTaskNode(const TDcmNetSettings& config, const std::string& name,
                                                  int destination, const TDcmNetNode& stored)
{
    if (!name.empty())
        for (const TDcmNetNode& node : config.StorageNodes)
            if ((node.Name.empty() ? node.Title : node.Name) == name)
                return node;
    if (destination >= 1 && destination <= static_cast<int>(config.StorageNodes.size()))
        return config.StorageNodes[static_cast<std::size_t>(destination - 1)];
    return stored;
}

void TDcmtkStorageControl::SendLive()
{
    const TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    std::string series;
    std::string firstBase;
    TDcmNetNode node;
    std::shared_ptr<const TDcmTaskContent> firstContent;
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Live.empty())
            return;
        firstBase = Live.front();
        Live.pop_front();
        const auto own = Own.find(firstBase);
        if (own == Own.end() || !own->second.Content) {
            LiveOwned.erase(firstBase);
            return;
        }
        series = own->second.Series;
        firstContent = own->second.Content;
        node = ResolveTaskNode(config, own->second.NodeName, own->second.Destination, own->second.Stored);
    }
    // Success, or a warning (0xB000, 0xB007, 0xB006, 0x0107, 0x0116).
    const auto isDelivered = [](int code) {
        return code == 0 || (code & 0xF000) == 0xB000 || code == 0x0107 || code == 0x0116;
    };
    // What goes out or is left: the regular rounds take what is handed back.
    const auto handBack = [this](const std::string& base) {
        std::lock_guard<std::mutex> lock(Lock);
        LiveOwned.erase(base);
    };
    auto current = std::make_unique<DcmDataset>();
    std::string details;
    if (!LoadQueuedContent(*firstContent, *current, details)) {
        handBack(firstBase);
        return;
    }
    OFString sopClass;
    current->findAndGetOFString(DCM_SOPClassUID, sopClass);
    ForgetContent(firstBase, false);
    firstContent.reset();
    std::vector<std::string> sent{firstBase};
    std::string pending = firstBase;  // taken, not yet answered
    bool firstTaken = false;
    const auto next = [&]() -> DcmDataset* {
        if (!firstTaken) {
            firstTaken = true;
            return current.get();
        }
        while (true) {
            std::string base;
            std::shared_ptr<const TDcmTaskContent> content;
            {
                std::unique_lock<std::mutex> lock(Lock);
                Wake.wait(lock, [&] { return Stopping || !Live.empty() || SeriesId != series; });
                if (Stopping || Live.empty())
                    return nullptr;
                base = Live.front();
                const auto own = Own.find(base);
                if (own == Own.end() || !own->second.Content || own->second.Series != series ||
                    !(ResolveTaskNode(config, own->second.NodeName, own->second.Destination, own->second.Stored) ==
                      node))
                    return nullptr;
                Live.pop_front();
                content = own->second.Content;
            }
            current = std::make_unique<DcmDataset>();
            if (!LoadQueuedContent(*content, *current, details)) {
                handBack(base);  // the regular round reports it
                continue;
            }
            ForgetContent(base, false);
            sent.push_back(base);
            pending = base;
            return current.get();
        }
    };
    bool anyDelivered = false;
    const auto answered = [&](std::size_t i, int status, const std::string& refusal) {
        current.reset();
        pending.clear();
        const std::string& base = sent[i];
        if (isDelivered(status)) {
            anyDelivered = true;
            {
                std::lock_guard<std::mutex> lock(Lock);
                LiveOwned.erase(base);
            }
            RetireDelivered(base, status);
            return;
        }
        MarkFailed(base, node, false);
        handBack(base);
        if (status >= 0 && OnError)
            OnError("The storage destination refused an image.", "C-STORE status " + refusal + " (" + base + ")");
        if (OnTaskDone)
            OnTaskDone(base, status, false);
    };
    DcmDataset* refused = nullptr;
    const TDcmNetStatus status =
        DcmtkStoreDatasetsAsTheyCome(config, node, sopClass.c_str(), next, answered, refused);
    {
        std::lock_guard<std::mutex> lock(Lock);
        // The one taken but not sent, and those still waiting, go the
        // regular way; after a failed association not live again.
        if (!pending.empty())
            LiveOwned.erase(pending);
        if (!status.Ok) {
            LiveRefusedSeries = series;
            for (const std::string& base : Live)
                LiveOwned.erase(base);
            Live.clear();
        }
        bool retryNow = false;
        if (anyDelivered) {
            // The node takes objects again: what failed for it before goes now.
            for (auto& [path, retry] : Failed)
                if (!retry.Permanent && retry.Node == node && !LiveOwned.count(path)) {
                    retry.Next = std::chrono::steady_clock::now();
                    retryNow = true;
                }
        }
        Kicked = Kicked || retryNow || !status.Ok || refused != nullptr;
    }
    current.reset();
}

void TDcmtkStorageControl::Run()
{
    while (true) {
        {
            std::unique_lock<std::mutex> lock(Lock);
            // Sleep until asked, or until the earliest retry is due.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            for (const auto& entry : Failed)
                if (!entry.second.Permanent)
                    until = std::min(until, entry.second.Next);
            Wake.wait_until(lock, until, [this] { return Kicked || Stopping || !Live.empty(); });
            if (Stopping)
                return;
            if (!Live.empty()) {
                Working = true;
                lock.unlock();
                SendLive();
                lock.lock();
                Working = false;
                Wake.notify_all();
                continue;
            }
            bool due = false;
            const auto now = std::chrono::steady_clock::now();
            for (const auto& entry : Failed)
                due = due || (!entry.second.Permanent && entry.second.Next <= now);
            if (!Kicked && !due)
                continue;
            Kicked = false;
            Working = true;
        }
        // Series still being queued wait for their EndSeries.
        std::string open;
        {
            std::lock_guard<std::mutex> lock(Lock);
            open = SeriesId;
        }
        std::map<std::string, std::vector<TTask>> bySeries;
        for (TTask& task : PendingTasks())
            if (task.Series != open)
                bySeries[task.Series].push_back(task);
        for (auto& [series, tasks] : bySeries) {
            {
                std::lock_guard<std::mutex> lock(Lock);
                if (Stopping)
                    break;
            }
            std::sort(tasks.begin(), tasks.end(), [](const TTask& a, const TTask& b) { return a.Order < b.Order; });
            SendSeries(tasks);
        }
        {
            std::lock_guard<std::mutex> lock(Lock);
            Working = false;
        }
        Wake.notify_all();
    }
}

bool TDcmtkStorageControl::WaitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(Lock);
    return Wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return !Kicked && !Working && Removals.empty() && Removing.empty() && Live.empty() && LiveOwned.empty();
    });
}
