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
    for (const auto& entry : fs::directory_iterator(Folder, error)) {
        if (entry.path().extension() != ".task")
            continue;
        TTask task;
        task.BasePath = (entry.path().parent_path() / entry.path().stem()).string();
        {
            std::lock_guard<std::mutex> lock(Lock);
            if (Failed.count(task.BasePath))
                continue;
        }
        CXmlTreeNode node;
        if (!node.LoadXmlFile(entry.path().string()))
            continue;
        task.Series = node.AttributeValue("series");
        task.Order = std::atoi(node.AttributeValue("order").c_str());
        task.Node.Title = node.GetChildValue("title");
        task.Node.Host = node.GetChildValue("host");
        task.Node.Port = std::atoi(node.GetChildValue("port").c_str());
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
            {
                std::lock_guard<std::mutex> lock(Lock);
                Failed.insert(task.BasePath);
            }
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
    // Each data set is freed once it is answered: its pixels were read from
    // the pixel file for the send, and the next object reuses the memory.
    const TDcmNetStatus status = DcmtkStoreDatasets(Config(), tasks.front().Node, pointers, statuses, nullptr,
                                                    [&datasets](std::size_t i) { datasets[i].reset(); });
    if (!status.Ok && OnError)
        OnError("Images could not be stored.", status.Details);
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
        } else {
            std::lock_guard<std::mutex> lock(Lock);
            Failed.insert(sent[i]->BasePath);
        }
        if (OnTaskDone)
            OnTaskDone(sent[i]->BasePath, code, removed);
    }
}

void TDcmtkStorageControl::Run()
{
    while (true) {
        {
            std::unique_lock<std::mutex> lock(Lock);
            Wake.wait_for(lock, std::chrono::seconds(5), [this] { return Kicked || Stopping; });
            if (Stopping)
                return;
            if (!Kicked)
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
