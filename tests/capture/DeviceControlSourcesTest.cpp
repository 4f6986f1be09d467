// Release rules and records of the plate-scanner, TRM-450 and intraoral
// camera sources over simulated controls; without controls they say that
// the control could not be created.

#include <gtest/gtest.h>

#include "capture/VKTCapture.h"
#include "coretal/MessageSink.h"
#include "capture/VozerIviCapture.h"
#include "capture/ZuDazuduzCapture.h"

namespace device_control_sources_test {

namespace {

// Plays the scanner's control for the VKT source. Only the calls whose order the tests compare are
// written to the list; the other methods answer success, zero or an empty text and leave no entry.
class CSimulatedVkt : public IVktControl {
public:
    // The list is held by reference and belongs to the test. It must outlive the control, because
    // the destructor still writes to it.
    explicit CSimulatedVkt(std::vector<std::string>& calls, bool opens = true) : Calls(calls), Opens(opens) {}
    ~CSimulatedVkt() override { Calls.push_back("deleted"); }
    // The outcome goes back through opened and not through a return value. With Opens false the
    // control exists but has no connected scanner, which is the case of kind 12 in the release
    // test.
    void OpenScanner(std::int32_t device, std::int32_t, bool& opened) override
    {
        Calls.push_back("open " + std::to_string(device));
        opened = Opens;
    }
    std::int32_t CloseScanner() override
    {
        // Recorded before the throw, so that a failing close still shows up as an attempted one.
        Calls.push_back("close");
        if (ThrowOnClose) {
            throw std::runtime_error("scanner gone");
        }
        return SoS_OK;
    }
    std::int32_t ActivateSetup(std::int32_t) override
    {
        Calls.push_back("setup");
        return SoS_OK;
    }
    std::int32_t ActivateSM(std::int32_t) override
    {
        Calls.push_back("maintenance");
        return SoS_OK;
    }
    std::int32_t ActivateScan(std::int32_t) override { return SoS_OK; }
    std::int32_t GetScannerStatus() override { return 0; }
    std::string GetScannerLabel() override { return ""; }
    std::string GetScannerVersion() override { return ""; }
    std::int32_t SetImageStore(const std::string& store) override
    {
        Store = store;
        return SoS_OK;
    }
    // Gives back the folder last set through SetImageStore, or an empty text before the first
    // call.
    std::string GetImageStore() override { return Store; }
    std::int32_t SetImageFormat(std::int32_t) override { return SoS_OK; }
    std::int32_t GetImageFormat() override { return 0; }
    std::int32_t SetPixelSize(std::int32_t) override { return SoS_OK; }
    std::int32_t GetPixelSize() override { return 0; }
    std::int32_t GetImageStatus() override { return 0; }
    std::int32_t GetImageSize() override { return 0; }
    std::int32_t GetPixelRange() override { return 0; }
    std::string GetImageId() override { return ""; }
    std::string GetImageParms() override { return ""; }
    std::int32_t DiscardImage() override { return SoS_OK; }
    std::int32_t EnableDevice(std::int32_t, std::int32_t) override { return SoS_OK; }
    std::int32_t CheckInstallation(std::int32_t, std::vector<std::string>&) override { return SoS_OK; }
    std::int32_t GetDeviceInfo(std::int32_t, VktDeviceInfo&) override { return SoS_OK; }
    std::int32_t ReserveDevice(std::int32_t) override { return SoS_OK; }
    std::int32_t SetPatientName(const std::string&) override { return SoS_OK; }
    std::vector<std::string>& Calls;
    std::string Store;
    bool Opens;
    bool ThrowOnClose = false;
};

struct CLog {
    // Replaces the source's error handler with one that writes "function: message" lines. The
    // handler keeps a pointer to this object, so the log must outlive the source, which still
    // reports from its destructor. Whatever was reported before the call is not in the list.
    void Attach(TRQImageCaptureSource& source)
    {
        source.OnError = [this](TRQImageCaptureSource*, TRQError& e) {
            Lines.push_back(e.ErrorMessage.Function + ": " + e.ErrorMessage.Message);
        };
    }
    std::vector<std::string> Lines;
};

TEST(VKTCapture, ReleaseClosesOpenConnectionsAndFinalizesControls)
{
    // Both lists stand outside the inner block because the lines under test are written while the
    // source is being destroyed at the block's end.
    std::vector<std::string> calls;
    CLog log;
    {
        // The factory is called with the device kind and makes one control per kind: the one for
        // 10 opens its scanner, the one for 12 does not.
        auto source = std::make_unique<TRQVKTCapture>(std::vector<int>{10, 12}, [&](int kind) {
            auto control = std::make_unique<CSimulatedVkt>(calls, kind == 10);
            control->ThrowOnClose = true;  // a failing close is reported; the release goes on
            return control;
        });
        EXPECT_TRUE(source->IsInitialized());
        // The records follow the order of the kinds given. Kind 12 keeps its record and its
        // control although it has no connection, so the release still has a control to finalize
        // there.
        ASSERT_EQ(source->Devices.size(), 2u);
        EXPECT_NE(source->Devices[0].Connection, nullptr);
        EXPECT_EQ(source->Devices[1].Connection, nullptr);  // the scanner did not open
        // A device that looks busy is released like an idle one: neither value changes the lines
        // expected below.
        source->Devices[0].Status = 3;
        source->Devices[0].StatusText = "busy";
        log.Attach(*source);
        // Drops what construction recorded, so that the list holds the calls of the release alone.
        calls.clear();
    }
    // One close for two deletions: the control of kind 12 was never connected, so there is nothing
    // to close, but it is deleted all the same.
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "deleted", "deleted"}));
    // The failed close gives an error line and the connection still counts as closed. Each device
    // is finished before the next: three lines for index 0, then one for index 1, which skips the
    // connection step.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"FinalizeConnection: Scanner could not be closed.",
                                                   "FinalizeConnection: Vistrel - Connection closed.",
                                                   "FinalizeControl: Vistrel - Device finalized.",
                                                   "FinalizeControl: Scan Trova - Device finalized."}));
}

TEST(VKTCapture, RecordsLogLinesAndIndexBounds)
{
    CLog log;
    // Without kinds there are no device records and no control to make, so a null factory will do.
    TRQVKTCapture source(std::vector<int>{}, nullptr);
    log.Attach(source);
    // Index 5 has no record. The text is still logged, with "Unknown device" where the device's
    // name would stand.
    source.Log(5, "text", "Somewhere");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Somewhere: Unknown device - text"}));
    // With no records even 0 is past the end, and -1 lies before the start. Both are refused with
    // false instead of being used as an index.
    EXPECT_FALSE(source.FinalizeConnection(0));
    EXPECT_FALSE(source.FinalizeControl(-1));
    EXPECT_FALSE(source.IsInitialized());
}

TEST(VKTCapture, WithoutAControlTheCreationFailureIsReported)
{
    // The error goes out during construction: catch it through the message sink.
    CRecordingMessageSink sink;
    CScopedMessageSink scope(&sink);
    // The factory itself is there but answers an empty pointer. One kind gives one message, and
    // the source stays uninitialized.
    TRQVKTCapture source(std::vector<int>{11}, [](int) { return std::unique_ptr<IVktControl>(); });
    ASSERT_EQ(sink.GetMessages().size(), 1u);
    EXPECT_EQ(sink.GetMessages()[0].Text, "ActiveX control could not be created.");
    EXPECT_FALSE(source.IsInitialized());
}

TEST(VKTCapture, SettingsDialogsGoToTheControl)
{
    std::vector<std::string> calls;
    TRQVKTCapture source(std::vector<int>{15}, [&](int) { return std::make_unique<CSimulatedVkt>(calls); },
                         ::testing::TempDir());
    ASSERT_TRUE(source.StartCapture(15));
    // Forgets the calls made by construction and start, so that only those of the dialogs are
    // compared.
    calls.clear();
    EXPECT_TRUE(source.ShowSettingsDialog(15, "Setup"));
    EXPECT_TRUE(source.ShowSettingsDialog(15, "Maintenance"));
    // An unknown dialog name is refused before it reaches the control: the list below has no third
    // entry.
    EXPECT_FALSE(source.ShowSettingsDialog(15, "Other"));
    EXPECT_EQ(calls, (std::vector<std::string>{"setup", "maintenance"}));
}

// Initializes without trouble but lists no devices and refuses to capture, which is enough to
// follow its ownership. Deletions are counted, so that a second one would show as 2.
class CSimulatedZuDazuduz : public IZuDazuduzControl {
public:
    explicit CSimulatedZuDazuduz(int& deleted) : Deleted(deleted) {}
    ~CSimulatedZuDazuduz() override { ++Deleted; }
    bool Initialize() override { return true; }
    std::vector<ZuDazuduzDevice> GetDevices() override { return {}; }
    bool SetFilter(const std::string&) override { return true; }
    bool StartCapture(std::int32_t) override { return false; }
    bool StopCapture() override { return true; }
    bool GetImage(ZuDazuduzImage&) override { return false; }
    bool ShowSetup() override { return true; }
    int& Deleted;
};

TEST(ZuDazuduzCapture, ReleaseFreesTheControlAndAMissingOneIsReportedOnStart)
{
    int deleted = 0;
    {
        TRQZuDazuduzCapture source([&] { return std::make_unique<CSimulatedZuDazuduz>(deleted); });
        EXPECT_TRUE(source.ShowSettingsDialog(25, "Setup"));
        // The control offers a setup dialog only, so the same name that the VKT source accepts is
        // refused here.
        EXPECT_FALSE(source.ShowSettingsDialog(25, "Maintenance"));
        EXPECT_TRUE(source.FreeControl());
        EXPECT_EQ(deleted, 1);
        // Freeing twice is allowed: the second call finds no control, answers true and deletes
        // nothing. The destructor at the block's end must leave the count at 1 as well.
        EXPECT_TRUE(source.FreeControl());
    }
    EXPECT_EQ(deleted, 1);
    CLog log;
    TRQZuDazuduzCapture missing(nullptr);
    log.Attach(missing);
    // Here the missing control is reported by the start and not by the constructor, so a handler
    // attached in between receives the message.
    EXPECT_FALSE(missing.StartCapture(25));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"DoStartCapture: ActiveX control could not be created."}));
}

// The button never reads as pressed and no image is offered, so a running poll thread finds
// nothing to do. The polling calls themselves leave no entry, which keeps the list independent of
// the thread's timing.
class CSimulatedCamera : public ICameraDevice {
public:
    explicit CSimulatedCamera(std::vector<std::string>& calls) : Calls(calls) {}
    ~CSimulatedCamera() override { Calls.push_back("deleted"); }
    std::string GetVideoVersion() override { return "9.0"; }
    bool EndCapture() override { return true; }
    bool RequestImage() override { return false; }
    bool GetImage(CameraFrame&) override { return false; }
    bool GetLastError(CameraError&) override { return false; }
    bool StartButtonPolling() override { return true; }
    void StopButtonPolling() override {}
    bool IsButtonPressed() override { return false; }
    std::string GetComPort() override { return "COM1"; }
    bool RegisterMessageHandler(void*) override
    {
        Calls.push_back("register");
        return true;
    }
    bool UnregisterMessageHandler(void*) override
    {
        Calls.push_back("unregister");
        return true;
    }
    bool StartCapture() override
    {
        Calls.push_back("start");
        return true;
    }
    std::vector<std::string>& Calls;
};

TEST(VozerIviCapture, ReleaseStopsThePollThreadThenTheCamera)
{
    std::vector<std::string> calls;
    CLog log;
    {
        TRQVozerIviCapture source([&] { return std::make_unique<CSimulatedCamera>(calls); });
        log.Attach(source);
        ASSERT_TRUE(source.StartCapture(9));
        EXPECT_EQ(CurrentVozerIviCapture, &source);
        EXPECT_NE(source.GetPollThread(), nullptr);
        // Only the log is cleared. The list of calls keeps "register" and "start", so the
        // comparison below covers the whole life of the camera.
        log.Lines.clear();
    }
    EXPECT_EQ(CurrentVozerIviCapture, nullptr);
    // The handler is taken off while the camera still exists; after the deletion there would be
    // nothing left to unregister it from.
    EXPECT_EQ(calls, (std::vector<std::string>{"register", "start", "unregister", "deleted"}));
    const std::string op = "~TRQVozerIviCapture: ";
    // The thread has ended before the handler and the camera go. In another order it could still
    // poll a camera that is already deleted.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{op + "Pollthread termination started.",
                                                   op + "Pollthread::Quit returned.",
                                                   op + "Pollthread::WaitFor returned.", op + "Pollthread terminated.",
                                                   op + "Unregistering message handler...",
                                                   op + "Deleting camera control...", op + "Control deleted."}));
}

TEST(VozerIviCapture, AnIdleSourceLogsNothingAndLeavesAnotherCurrentAlone)
{
    std::vector<std::string> calls;
    TRQVozerIviCapture current([&] { return std::make_unique<CSimulatedCamera>(calls); });
    ASSERT_TRUE(current.StartCapture(9));
    CLog log;
    {
        // Never started and without a factory, so its release has neither a thread to stop nor a
        // camera to delete, and must stay silent.
        TRQVozerIviCapture idle(nullptr);
        log.Attach(idle);
        EXPECT_FALSE(idle.IsInitialized());
    }
    EXPECT_TRUE(log.Lines.empty());
    // A destructor may clear the global pointer only when it points to its own object. Otherwise
    // the end of an idle source would cut off the one that is capturing.
    EXPECT_EQ(CurrentVozerIviCapture, &current);
}

}  // namespace

}  // namespace device_control_sources_test
