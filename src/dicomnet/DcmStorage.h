#pragma once
// The storage front end: each image becomes two queue files (the data set
// as a store-request stream "<GUID>.tmp" and the frames "<GUID>.pix") and a
// task of the storage control behind IDcmStorageControl, which sends it. The
// DCMTK control (DcmStorageQueue.h) sends the queued tasks with one
// association per series; the tests use a recording fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "settings/RQError.h"

class CImage;
class TDcmXmlInfo;

// What the front end has just written for a task, kept in memory: the bytes
// of "<base>.tmp" (the data set stream) and of "<base>.pix" (the frames as
// written). A control that sends from memory need not read the files back.
struct TDcmTaskContent {
    std::vector<std::uint8_t> Stream;
    std::vector<std::uint8_t> Pixels;
};

// The storage control's operations.
class IDcmStorageControl {
public:
    virtual ~IDcmStorageControl() = default;
    virtual bool Connect() { return true; }
    virtual int GetDestinationCount() = 0;
    // The current destination (numbered from 1); negative when none is selected.
    virtual int GetCurrentDestIndex() = 0;
    virtual void SetCurrentDestIndex(int index) = 0;
    // The modal destination dialog: the chosen destination, 0 on Cancel.
    virtual int CallDialogDest() = 0;
    virtual void StartSeries(int count) = 0;
    virtual void EndSeries() = 0;
    virtual void SetTaskData(const std::string& patientName, const std::string& patientId,
                             const std::string& studyDescription, const std::string& dateTime) = 0;
    // Queues the task of the files basePath + ".tmp" / ".pix"; non-empty on success.
    virtual std::string SaveTaskWithFileName(const std::string& basePath, const std::string& serviceName,
                                             const std::string& modality) = 0;
    // The content of those two files as written, offered just before
    // SaveTaskWithFileName; a control may keep it to send from. Answers
    // whether it was kept (false: the front end need not build it).
    virtual bool OfferTaskContent(const std::string& /*basePath*/, std::shared_ptr<const TDcmTaskContent> /*content*/)
    {
        return false;
    }
    // Whether the control would keep content of that many pixel bytes.
    virtual bool WantsTaskContent(std::size_t /*pixelBytes*/) { return false; }
};

// The service name of a SOP Class UID; empty when the table has none.
std::string DcmServiceNameOfSopClass(const std::string& sopClassUid);

class TDcmStorage {
public:
    explicit TDcmStorage(std::unique_ptr<IDcmStorageControl> control);
    ~TDcmStorage();

    std::string QueueFolder;
    std::string DefaultServiceName = "STANDARD_SEC_CAPTURE";
    bool DumpDicomData = false;
    std::string DumpFileName;
    int GetDefaultDestIndex() const { return DefaultDestIndex; }

    std::function<void(TDcmStorage*)> OnDialogStart, OnDialogEnd, OnBusyStart, OnBusyEnd;
    std::function<void(TDcmStorage*, TRQError& error)> OnError;
    // The tray balloon (title, text); unset: nothing shown.
    std::function<void(const std::string& title, const std::string& text)> ShowBalloon;
    // The image's DICOM data set (the image's DICOM data from its metadata);
    // unset: read through the conversion service from the image's XML.
    std::function<bool(const CSafePtr<CImage>& image, std::string& dataSetXml)> GetImageDataSet;

    bool SelectDestination(bool alwaysShowDialog);
    bool SelectDefaultDestination();
    bool InitDefaultDestination();
    bool StoreImage(const CSafePtr<CImage>& image);
    bool StoreImageToDefaultDestination(const CSafePtr<CImage>& image);
    bool StoreImages(const std::vector<CSafePtr<CImage>>& images);
    bool StoreImagesToDefaultDestination(const std::vector<CSafePtr<CImage>>& images);

    std::string GetServiceName(TDcmXmlInfo& dataSet);
    // The data set XML as a C-STORE request stream in Explicit VR Little Endian.
    static bool CreateStreamFile(const std::string& dicomXml, const std::string& serviceName,
                                 const std::string& fileName);
    // All frames, red and blue exchanged for colour images.
    static bool WritePixelFile(const std::string& fileName, const CSafePtr<CImage>& image);
    // The same two files from content built in memory (BuildTaskContent),
    // which then is what a control sends from.
    static bool BuildTaskContent(const std::string& dicomXml, const std::string& serviceName,
                                 const CSafePtr<CImage>& image, TDcmTaskContent& content);
    static bool WriteTaskFiles(const std::string& basePath, const TDcmTaskContent& content, bool& streamWritten);
    bool DumpDicomXml(const std::string& dicomXml);

private:
    void Error(const std::string& message, const std::string& function, const std::string& details = "",
               std::uint8_t type = 2, bool silent = false);
    void SetBusy(bool value);
    void SetDialog(bool value);
    bool StoreAll(const std::vector<CSafePtr<CImage>>& images, bool toDefault);

    std::unique_ptr<IDcmStorageControl> Control;
    int DefaultDestIndex = -1;
    bool Busy = false;
    bool Dialog = false;
};
