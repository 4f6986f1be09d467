#include "dicomnet/DcmStorageQueue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmf.h"
#include "dcmtk/dcmdata/dcpixel.h"

#include "coretal/XmlTreeNode.h"
#include "dicomnet/DcmtkNet.h"
#include "image/Guid.h"

namespace fs = std::filesystem;

bool LoadQueuedDataset(const std::string& basePath, DcmDataset& dataset, std::string& details)
{
    DcmFileFormat file;
    OFCondition cond = file.loadFile((basePath + ".tmp").c_str());
    if (cond.bad()) {
        details = std::string("stream: ") + cond.text();
        return false;
    }
    dataset.copyFrom(*file.getDataset());
    Uint16 rows = 0, columns = 0, samples = 1, allocated = 8;
    Sint32 frames = 1;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset.findAndGetUint16(DCM_BitsAllocated, allocated);
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    const std::size_t expected =
        static_cast<std::size_t>(rows) * columns * samples * (allocated > 8 ? 2 : 1) * static_cast<std::size_t>(frames);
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
    if (cond.good())
        cond = dataset.insert(pixelData.release(), true);
    if (cond.bad()) {
        details = std::string("pixel data: ") + cond.text();
        return false;
    }
    return true;
}

TDcmtkStorageControl::TDcmtkStorageControl(std::function<TDcmNetSettings()> config, std::string queueFolder)
    : Config(std::move(config)), Folder(std::move(queueFolder))
{
    Worker = std::thread([this] { Run(); });
}

TDcmtkStorageControl::~TDcmtkStorageControl() { Stop(); }

void TDcmtkStorageControl::Stop()
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    if (Worker.joinable())
        Worker.join();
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
    std::lock_guard<std::mutex> lock(Lock);
    SeriesId = CGuid().GetString();
    SeriesOrder = 0;
}

void TDcmtkStorageControl::EndSeries()
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        SeriesId.clear();
        Kicked = true;
    }
    Wake.notify_all();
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
    CXmlTreeNode task("store_task");
    task.AttributeValueRef("series") = series;
    task.SetAttributeInt("order", order);
    // The node by name and number; the address as it is now, for the record
    // and for a node that is gone by the time the task is sent.
    task.AddChildWithValue("node", node.Name.empty() ? node.Title : node.Name);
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
    try {
        task.SaveXmlFile(basePath + ".task");
    } catch (...) {
        return {};
    }
    if (single) {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Kicked = true;
        }
        Wake.notify_all();
    }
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
        }
        CXmlTreeNode node;
        if (!node.LoadXmlFile(entry.path().string()))
            continue;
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

void TDcmtkStorageControl::SendSeries(const std::vector<TTask>& tasks)
{
    std::vector<std::unique_ptr<DcmDataset>> datasets;
    std::vector<DcmDataset*> pointers;
    std::vector<const TTask*> sent;
    for (const TTask& task : tasks) {
        auto dataset = std::make_unique<DcmDataset>();
        std::string details;
        if (!LoadQueuedDataset(task.BasePath, *dataset, details)) {
            MarkFailed(task.BasePath, task.Node, true);
            if (OnError)
                OnError("A queued image could not be read.", details);
            if (OnTaskDone)
                OnTaskDone(task.BasePath, -1, false);
            continue;
        }
        pointers.push_back(dataset.get());
        datasets.push_back(std::move(dataset));
        sent.push_back(&task);
    }
    if (pointers.empty())
        return;
    std::vector<int> statuses;
    std::vector<std::string> refusals;
    // Each data set is freed once it is answered: its pixels were read from
    // the pixel file for the send, and the next object reuses the memory.
    const TDcmNetStatus status = DcmtkStoreDatasets(
        Config(), tasks.front().Node, pointers, statuses, nullptr, [&datasets](std::size_t i) { datasets[i].reset(); },
        &refusals);
    if (!status.Ok && OnError)
        OnError("Images could not be stored.", status.Details);
    bool anyDelivered = false;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const int code = statuses[i];
        // Success, or a warning (0xB000, 0xB007, 0xB006, 0x0107, 0x0116).
        const bool delivered = code == 0 || (code & 0xF000) == 0xB000 || code == 0x0107 || code == 0x0116;
        bool removed = false;
        if (delivered) {
            std::error_code error;
            fs::remove(sent[i]->BasePath + ".task", error);
            fs::remove(sent[i]->BasePath + ".tmp", error);
            fs::remove(sent[i]->BasePath + ".pix", error);
            removed = true;
            anyDelivered = true;
            std::lock_guard<std::mutex> lock(Lock);
            Failed.erase(sent[i]->BasePath);
        } else {
            MarkFailed(sent[i]->BasePath, sent[i]->Node, false);
            // The peer answered and refused the object: its status, the
            // meaning and its own comment say why.
            if (code >= 0 && OnError)
                OnError("The storage destination refused an image.",
                        "C-STORE status " + refusals[i] + " (" + sent[i]->BasePath + ")");
        }
        if (OnTaskDone)
            OnTaskDone(sent[i]->BasePath, code, removed);
    }
    if (anyDelivered) {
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
            Wake.wait_until(lock, until, [this] { return Kicked || Stopping; });
            if (Stopping)
                return;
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
    return Wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !Kicked && !Working; });
}
