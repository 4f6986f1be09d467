#pragma once
// Capture source 0: the Zenta, Zenta M, Flarix and Pilo sensors and the
// VQDVJD and Morrant D units through the device-communication library
// (IZorvLibrary). This platform has no such library: the program builds the
// source without one (it reports "ZORV dll not found." and stays not
// initialized); tests and the simulated device give it one.

#include <atomic>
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

class TRQZORVCapture : public TRQImageCaptureSource {
public:
    // gainFolder: the only folder into which gain files are downloaded.
    TRQZORVCapture(std::unique_ptr<IZorvLibrary> library, std::string gainFolder,
                   TRQZORVUtils utils = TRQZORVUtils());
    ~TRQZORVCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override;

    bool SendGainFileInstallRequest(int deviceType, const std::string& id, const std::string& path);
    bool DownloadGainfileFromSensor(int deviceType, const std::string& path);
    static bool GetGainFileModality(int deviceKind, std::string& modality);
    static std::string MakeUniqueFileName(const std::string& folder, const std::string& name, const std::string& ext);
    void Log(const std::string& text, const std::string& function);
    TRQZORVCallResult ReleaseLibrary();
    TRQZORVCallResult ReadDeviceProperty(int deviceType, int property, ZorvPropertyValue*& value);
    TRQZORVCallResult FreePropertyValue(ZorvPropertyValue* value);

    TRQZORVCaptureThread* GetPollThread() const { return PollThread.get(); }
    IZorvLibrary* GetLibrary() const { return Library.get(); }

    // The largest gain file the source writes.
    static constexpr std::uint32_t MaxGainFileSize = 64u * 1024u * 1024u;

private:
    std::unique_ptr<IZorvLibrary> Library;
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
