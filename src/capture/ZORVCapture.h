#pragma once
// Capture source 0: the Zenta, Zenta M, Flarix and Pilo sensors and the
// VQDVJD and Morrant D units through the device-communication library
// (IZorvLibrary). This platform has no such library: the program builds the
// source without one (it reports "ZORV dll not found." and stays not
// initialized) unless the simulated devices are chosen; tests give it one.
// When the library's folder is configured, a missing folder is reported as
// the library missing, and its INI file is checked (and completed) before
// the library is initialised.
// The library posts its messages to the source; the source takes them on the
// main thread (through the defer function) and answers them there: a ready
// frame becomes a captured image, battery messages become warnings.

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "capture/RQImageCaptureSource.h"
#include "capture/ZORVUtils.h"
#include "capture/ZorvLibrary.h"

// The result of one wrapped library call: Code 0 is success; 1 when the call
// raised an exception.
struct TRQZORVCallResult {
    bool Completed = false;
    std::int32_t Code = 0;
    bool Failed() const { return Code != 0; }
};

// Polls the library for the devices of a capture.
class TRQZORVCaptureThread {
public:
    TRQZORVCaptureThread();
    ~TRQZORVCaptureThread();
    // Stops polling; waits while the thread is busy and 1.5 s more, at most
    // MaxQuitWaitMs in all.
    void Quit();
    bool IsBusy() const;
    void WaitFor();
    // Marks the thread busy for ms milliseconds (a poll of a slow device).
    void SimulateBusy(int ms);
    static constexpr int MaxQuitWaitMs = 5000;

private:
    void Run();
    mutable std::shared_mutex Lock;
    bool Polling = true;
    int PollInterval = 100;
    bool Busy = false;
    bool QuitRequested = false;
    int BusyFor = 0;
    std::thread Thread;
};

// Where the library keeps its files, and the free space a capture start
// warns below.
struct TRQZORVFiles {
    // The library's folder, holding its INI file "Zorv.ini"; empty when the
    // library keeps no files (nothing is checked then).
    std::string LibraryFolder;
    // The warning limit of the free space in the temporary capture folder
    // (the INI file's TempImagePath), in MiB.
    std::uint32_t TempSpaceWarningMiB = 200;
};

// The capture state of one device as the status report names it.
enum class eZorvDeviceState { Standby, WaitingForStart, Enabled, Active };

class TRQZORVCapture : public TRQImageCaptureSource {
public:
    // gainFolder: the only folder into which gain files are downloaded.
    // defer: runs a call later on the main thread (the main-thread invoker's
    // Post when null).
    TRQZORVCapture(std::unique_ptr<IZorvLibrary> library, std::string gainFolder,
                   TRQZORVUtils utils = TRQZORVUtils(),
                   std::function<void(std::function<void()>)> defer = nullptr, TRQZORVFiles files = {});
    ~TRQZORVCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool IsDeviceKindAvailable(int deviceKind) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override;
    // A stored image's temporary file (its capture id is the file's ID) is
    // no longer needed.
    bool DoReleaseTempImage(const std::string& captureId) override;

    bool SendGainFileInstallRequest(int deviceType, const std::string& id, const std::string& path);
    bool DownloadGainfileFromSensor(int deviceType, const std::string& path);
    static bool GetGainFileModality(int deviceKind, std::string& modality);
    static std::string MakeUniqueFileName(const std::string& folder, const std::string& name, const std::string& ext);
    void Log(const std::string& text, const std::string& function);
    TRQZORVCallResult ReleaseLibrary();
    TRQZORVCallResult ReadDeviceProperty(int deviceType, int property, ZorvPropertyValue*& value);
    TRQZORVCallResult FreePropertyValue(ZorvPropertyValue* value);

    // Takes the library's waiting messages and answers each (main thread).
    void ProcessMessages();
    void ProcessMessage(const ZorvMessage& message);
    void ReceiveImage(std::int32_t imageId, std::int32_t deviceType);
    // Reads the battery state of a device type; logs and warns of a needed
    // refresh or change. False when the state could not be read.
    bool BatteryStateCheck(int deviceType);
    void BatteryStatusChange(int deviceType, int level);
    // The attached device types that are captured as the kind.
    std::vector<int> DeviceTypesOfKind(int deviceKind) const;
    bool IsCapturing(int deviceKind) const { return CapturingKinds.count(deviceKind) != 0; }

    // Gives the Zenta M adapters the address of the network adapter they
    // reach their sensors through; refused while a Zenta M capture runs.
    // True when the adapters have that address afterwards.
    bool UpdateZentaMAdapterIPAddress(const std::string& address);
    // The state, hardware id, gain file, versions, battery and wireless
    // sensor of an attached device type, as lines of text.
    std::string GetDeviceStatusReport(int deviceType);
    eZorvDeviceState GetDeviceState(int deviceType) const;
    // The library's INI file: missing devices are added; false when the file
    // does not exist.
    bool ValidateIniFile();
    // The library's temporary capture folder (the INI file's TempImagePath).
    const std::string& GetCaptureTempFolder() const { return CaptureTempFolder; }

    // A battery's level changed (device kind, level in percent).
    std::function<void(TRQZORVCapture*, int deviceKind, int level)> OnBatteryChange;

    TRQZORVCaptureThread* GetPollThread() const { return PollThread.get(); }
    IZorvLibrary* GetLibrary() const { return Library.get(); }

    // The largest gain file the source writes.
    static constexpr std::uint32_t MaxGainFileSize = 64u * 1024u * 1024u;

private:
    static void MessageWaiting(void* context);
    bool IsLibraryVersionSupported();
    std::int32_t SetLibraryFlag(std::int32_t property);
    bool ReadDWordProperty(int deviceType, int property, std::uint32_t& number);
    TRQZORVCallResult SetDeviceTextProperty(int deviceType, int property, const std::string& text);
    // The XML information the library keeps with each image: the patient and
    // study the capture is for.
    std::string PrepareImageXml() const;
    // The images a device still holds from an earlier capture: each becomes
    // a captured image of the current patient, and the user learns whether it
    // was meant for this patient and study.
    void RescueRemainderImages(int deviceKind, int deviceType);
    void RescueRemainderImage(int deviceKind, int deviceType, std::int32_t imageId);
    // The temporary images of the kind that an earlier run left (the base's
    // recovery service) become captured images of the current patient, the
    // same way as the images the device still holds.
    void RecoverTempImages(int deviceKind);
    // Logs and tells the user where a rescued image came from: whether it was
    // captured for the current patient and study.
    void AnnounceRescuedImage(int deviceKind, const std::string& patientGuid, const std::string& studyGuid,
                              const std::string& function);
    // Tells the Zenta M adapters of the kind which wireless sensor they
    // capture with; the next capture of the kind names it.
    bool SetZentaMDeviceAssociation(int deviceKind, const std::string& association);
    std::map<int, std::string> Associations;
    TRQZORVCallResult WriteDWordProperty(int deviceType, int property, std::uint32_t number);
    bool PerformBatteryOperation(const std::string& name, TRQImageCaptureDeviceOperation& operation);
    bool StartBatteryRefresh(int deviceType);
    // A library error that ends the kind's capture: shown, then the capture
    // ends and the device is reported out of capture.
    void AbortCaptureOnError(int deviceKind, const std::string& text);
    void EndCaptureOfKind(int deviceKind);
    void ShowMessage(const std::string& text, std::uint8_t type, const std::string& function);
    std::string DevicePrefix(int deviceKind) const;
    void SetDeviceState(int deviceKind, eZorvDeviceState state);
    // Warns when the temporary capture folder has less free space than the
    // warning limit.
    void CheckCaptureTempSpace();
    bool ReadLibraryDWord(int property, std::uint32_t& number);
    bool ReadDeviceBytes(int deviceType, int property, std::uint32_t type, std::string& bytes);
    std::string GetVersion();
    void ShowLibraryError(int deviceKind, std::int32_t code, const std::string& function);
    TRQZORVFiles Files;
    std::string CaptureTempFolder;
    // The capture state of each device kind that is not in standby.
    std::map<int, eZorvDeviceState> DeviceStates;
    std::unique_ptr<IZorvLibrary> Library;
    std::function<void(std::function<void()>)> Defer;
    // Cleared by the destructor: messages posted before it ran find no source.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::set<int> CapturingKinds;
    std::unique_ptr<TRQZORVCaptureThread> PollThread;
    std::string GainFolder;
    TRQZORVUtils Utils;
};

// The source the library's callbacks address, and whether the translation
// callback translates.
extern TRQZORVCapture* CurrentZORVCapture;
extern std::atomic<bool> TranslateLibraryTexts;
std::int32_t ZorvTranslationCallback(const char* text, char* buffer, std::int32_t length);
std::int32_t ZorvGainFileQueryCallback(std::int32_t deviceType, const char* id, const char* path);
