// The ZORV source's capture procedures over the simulated sensor library:
// initialisation, a capture started by the shell's actions whose frame
// reaches the container's store, the end of a capture, refused starts, bad
// frames and the battery operations through the container.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "capture/RQImageCapture.h"
#include "capture/ZORVCapture.h"
#include "container/RQComponentContainer.h"
#include "database/RQLiteDatabase.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"

namespace {

class CZorvConnectedDatabase : public TRQLiteDatabase {
public:
    bool IsConnected() override { return true; }
};

class COptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    void SetAllowClearBatteryWear(bool value) override { AllowWear = value; }
    void SetAllowRefreshButton(bool) override {}
    void SetRefreshButtonType(int type) override { ButtonType = type; }
    bool AllowWear = false;
    int ButtonType = -1;
};

struct sStored {
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
};

// The container with the facade over a ZORV source on the simulated library;
// the library's messages wait in Queue until the test runs them.
struct CZorvCaptureFixture : ::testing::Test {
    CZorvCaptureFixture()
    {
        auto made = std::make_unique<CSimulatedZorvLibrary>();
        library = made.get();
        auto facade = std::make_unique<TRQImageCapture>();
        capture = facade.get();
        facade->SetSource(csiZORV, std::make_unique<TRQZORVCapture>(
                                       std::move(made), "", TRQZORVUtils(true, true),
                                       [this](std::function<void()> call) { Queue.push_back(std::move(call)); }));
        source = static_cast<TRQZORVCapture*>(capture->GetSource(csiZORV));
        facade->OnError = [this](TRQError& error) {
            (error.ErrorMessage.Silent ? logs : shown).push_back(error.ErrorMessage.Message);
        };
        container.SetImageCapture(std::move(facade));
        container.Components.Database = &database;
        container.Components.Routines.StoreCapturedImage =
            [this](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series) {
                stored.push_back({image, series});
            };
    }
    void RunQueue()
    {
        while (!Queue.empty()) {
            auto call = std::move(Queue.front());
            Queue.pop_front();
            call();
        }
    }
    bool Logged(const std::string& text) const { return std::find(logs.begin(), logs.end(), text) != logs.end(); }
    std::deque<std::function<void()>> Queue;
    CSimulatedZorvLibrary* library = nullptr;
    TRQImageCapture* capture = nullptr;
    TRQZORVCapture* source = nullptr;
    // Declared before the container: its facade logs while it is released.
    std::vector<std::string> logs, shown;
    std::vector<sStored> stored;
    CZorvConnectedDatabase database;
    TRQComponentContainer container;
};

unsigned ZorvPixel(CImage& image, unsigned x, unsigned y)
{
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.GetFrameBuffer(0));
    return samples[static_cast<std::size_t>(y) * image.width + x];
}

TEST_F(CZorvCaptureFixture, InitialisationFindsTheAttachedSensors)
{
    EXPECT_TRUE(source->IsInitialized());
    EXPECT_TRUE(capture->IsDeviceKindAvailable(1));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(4));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(6));
    EXPECT_FALSE(capture->IsDeviceKindAvailable(7));  // no large Pilo attached
    EXPECT_FALSE(capture->IsDeviceKindAvailable(2));

    auto failing = std::make_unique<CSimulatedZorvLibrary>();
    failing->InitializeAnswer = 4;
    std::vector<std::string> lines;
    TRQZORVCapture refused(std::move(failing), "", TRQZORVUtils(true, true), [](std::function<void()>) {});
    refused.OnError = [&](TRQImageCaptureSource*, TRQError& e) { lines.push_back(e.ErrorMessage.Message); };
    EXPECT_FALSE(refused.IsInitialized());
    EXPECT_FALSE(refused.IsDeviceKindAvailable(1));
}

TEST_F(CZorvCaptureFixture, AFlarixExposureReachesTheContainersStoreAndTheEndStopsTheSensor)
{
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionStartCapture_Flarix", 0);
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_TRUE(source->IsCapturing(4));
    EXPECT_TRUE(Logged("Small Flarix - Capture enabled successfully."));
    ASSERT_TRUE(library->Expose(16));
    EXPECT_TRUE(stored.empty());  // the message waits for the main thread
    RunQueue();
    ASSERT_EQ(stored.size(), 1u);
    CImage& image = *stored[0].Image;
    EXPECT_EQ(image.width, 1040u);
    EXPECT_EQ(image.height, 1400u);
    EXPECT_EQ(image.type, static_cast<unsigned>(CImage::TypeGrey));
    // The ramp runs from 0 on the left to the top of 16 bits on the right;
    // the marker block stands in the top-left corner.
    EXPECT_EQ(ZorvPixel(image, 0, 700), 0u);
    EXPECT_EQ(ZorvPixel(image, 1039, 700), 0xFFFFu);
    EXPECT_EQ(ZorvPixel(image, 2, 2), 0xFFFFu);
    EXPECT_EQ(ZorvPixel(image, 2, 1398), 126u);  // 2 * 65535 / 1039
    EXPECT_EQ(GetImageModality(image.info), rqitIntra);
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(image.info, orientation));
    EXPECT_EQ(orientation, 7);
    EXPECT_EQ(image.info->GetChild("device_data")->GetChild("zorv_source_id")->GetOwnValue(), "16");
    EXPECT_EQ(GetSeriesReceivedFrom(stored[0].Series->GetInfo()), rqcsZORV);
    EXPECT_EQ(library->LiveImages(), 0);
    EXPECT_TRUE(Logged("Image freed from zorv."));

    capture->SetDeviceKindEnabled(4, 1);
    handler.Capture("ActionEndCapture_ZORV", 0);
    EXPECT_FALSE(source->IsCapturing(4));
    EXPECT_TRUE(Logged("Aborting capture for 1 device(s)."));
    EXPECT_FALSE(library->Expose(16));
    // A second end finds nothing to end.
    logs.clear();
    EXPECT_TRUE(capture->EndCaptureAll());
    EXPECT_TRUE(Logged("Done. Capturing is off. Nothing to end."));
}

TEST_F(CZorvCaptureFixture, TheIntraoralSensorGivesTwelveBitFramesInTheChosenRegion)
{
    TRQActionHandler handler(container.Components);
    capture->SetDeviceKindModality(1, rqitIntra);
    handler.Capture("ActionStartCapture_IntraRight", 0);
    ASSERT_TRUE(library->Expose(1));
    ASSERT_TRUE(library->Expose(1));
    RunQueue();
    ASSERT_EQ(stored.size(), 2u);
    CImage& image = *stored[1].Image;
    EXPECT_EQ(image.bits, 12u);
    EXPECT_EQ(ZorvPixel(image, image.width - 1, image.height - 1), 4095u);
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(image.info, orientation));
    EXPECT_EQ(orientation, 4);
    EXPECT_FALSE(Logged("Unknown modality => assume intra."));
}

TEST_F(CZorvCaptureFixture, RefusedStartsAndBadFramesStoreNothing)
{
    // No large Pilo sensor is attached.
    EXPECT_FALSE(capture->StartCapture(7));
    EXPECT_EQ(shown, (std::vector<std::string>{"Image capturing could not be started. No working devices were found."}));
    EXPECT_TRUE(Logged("Failed. No devices ready to be enabled."));
    // The sensor refuses to be enabled.
    shown.clear();
    library->Devices[16].EnableError = 9;
    EXPECT_FALSE(capture->StartCapture(4));
    EXPECT_TRUE(Logged("Small Flarix - Failed to enable capture."));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(source->IsCapturing(4));
    // A frame of an impossible depth is refused and still released.
    shown.clear();
    library->Devices[1].Bits = 20;
    ASSERT_TRUE(capture->StartCapture(1));
    ASSERT_TRUE(library->Expose(1));
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(Logged("Error receiving image."));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Image capturing failed. Image information could not be downloaded from the sensor."}));
    EXPECT_EQ(library->LiveImages(), 0);
    // An image-ready message for an image the library does not hold.
    shown.clear();
    library->Post(ZORV_MSG_IMAGE_READY, 77, 1);
    library->Post(0x7777, 5, 6);
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Logged("Error message received (WParam=5 LParam=6)"));
}

TEST_F(CZorvCaptureFixture, MessagesWaitingWhenTheSourceIsGoneAreDropped)
{
    ASSERT_TRUE(capture->StartCapture(4));
    ASSERT_TRUE(library->Expose(16));
    container.SetImageCapture(nullptr);  // releases the facade and its sources
    RunQueue();
    EXPECT_TRUE(stored.empty());
}

TEST_F(CZorvCaptureFixture, BatteryOperationsThroughTheContainer)
{
    COptions* options = nullptr;
    container.SetState(std::make_unique<TRQState>());
    container.Creators.OptionsDialog = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<COptions>();
        options = made.get();
        return std::unique_ptr<IRQOptionsDialog>(std::move(made));
    };
    container.CreateOptionsDialog();
    ASSERT_NE(options, nullptr);
    container.UpdateBatteryRefreshState();
    EXPECT_TRUE(options->AllowWear);
    EXPECT_EQ(options->ButtonType, 0);

    struct {
        const char* Operation;
        bool Result;
        const char* Shown;
        bool RunningAfter;
    } steps[] = {
        {"StartBatteryRefresh", true, "Battery refresh started succesfully.", true},
        {"StartBatteryRefresh", false, "USBZORV failed to start battery refresh.", true},
        {"AbortBatteryRefresh", true, "Battery refresh was succesfully discontinued.", false},
        {"AbortBatteryRefresh", false, "Unable to discontinue battery refresh.", false},
        {"ClearBatteryWearCounters", true, "Battery wear was succesfully reset", false},
    };
    library->Devices[1].Wear = 500;
    for (const auto& step : steps) {
        shown.clear();
        EXPECT_EQ(capture->PerformDeviceOperation(
                      TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(1, step.Operation))),
                  step.Result)
            << step.Operation;
        EXPECT_EQ(shown, (std::vector<std::string>{step.Shown})) << step.Operation;
        container.UpdateBatteryRefreshState();
        EXPECT_EQ(options->ButtonType, step.RunningAfter ? 1 : 0) << step.Operation;
    }
    EXPECT_EQ(library->Devices[1].Wear, 0u);

    // The state check warns of what the battery needs.
    shown.clear();
    library->Devices[1].RefreshNeeded = false;
    EXPECT_TRUE(capture->PerformDeviceOperation(TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(1, "CheckBatteryState"))));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Logged("No refresh needed."));
    library->Devices[1].ChangeNeeded = true;
    EXPECT_TRUE(capture->PerformDeviceOperation(TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(1, "CheckBatteryState"))));
    EXPECT_EQ(shown, (std::vector<std::string>{"The battery needs to be changed.\nPlease change the battery as soon as possible."}));

    // A level message from the sensor fires the battery change event.
    std::vector<std::pair<int, int>> levels;
    source->OnBatteryChange = [&](TRQZORVCapture*, int kind, int level) { levels.push_back({kind, level}); };
    library->Post(ZORV_MSG_ZENTAM_BATTERY_LEVEL_LOW, 1, 15);
    RunQueue();
    EXPECT_EQ(levels, (std::vector<std::pair<int, int>>{{1, 15}}));
    EXPECT_TRUE(Logged("Firing battery change event (level=15)."));

    // Without the intraoral sensor the battery cannot be addressed.
    library->Devices.erase(1);
    container.UpdateBatteryRefreshState();
    EXPECT_FALSE(options->AllowWear);
    EXPECT_EQ(options->ButtonType, 0);
}

}  // namespace
