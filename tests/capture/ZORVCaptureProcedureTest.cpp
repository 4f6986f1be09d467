// The ZORV source's capture procedures over the simulated sensor library:
// initialisation, a capture started by the shell's actions whose frame
// reaches the container's store, the end of a capture, refused starts, bad
// frames and the battery operations through the container.

#include "SourceFixtureQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "capture/RQImageCapture.h"
#include "capture/ZORVCapture.h"
#include "container/RQComponentContainer.h"
#include "coretal/XmlTreeNode.h"
#include "database/RQLiteDatabase.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"

namespace zorv_capture_procedure_test {

namespace {

// Answers that a connection is up without opening one, so container code that asks IsConnected
// goes on as if a real database were there.
class CZorvConnectedDatabase : public TRQLiteDatabase {
public:
    bool IsConnected() override { return true; }
};

// Stands in for the options dialog. The container pushes the battery state through two setters,
// which are kept for the tests to read; the other setters do nothing and the getters give fixed
// answers.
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
    // No expected value in the tests is -1, so finding 0 here proves that the container really
    // called the setter.
    int ButtonType = -1;
};

// One call of the container's store routine. The patient argument is dropped, so tests can check
// the image and its series but not whom it was stored for.
struct sStored {
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
};

// The container with the facade over a ZORV source on the simulated library;
// the library's messages wait in Queue until the test runs them.
struct CZorvCaptureFixture : ::testing::Test, CSourceFixtureQueue {
    // Ownership moves inward to outward: the library goes into the source, the source into the
    // facade, the facade into the container. A raw pointer is taken at each stage because the
    // unique_ptr is empty after its move.
    CZorvCaptureFixture()
    {
        auto made = std::make_unique<CSimulatedZorvLibrary>();
        library = made.get();
        auto facade = std::make_unique<TRQImageCapture>();
        capture = facade.get();
        // The source receives its "run on the main thread" function here. It only appends the call
        // to Queue, so nothing the library posts takes effect until RunQueue, which lets tests
        // look at the state before and after delivery.
        facade->SetSource(csiZORV, std::make_unique<TRQZORVCapture>(
                                       std::move(made), "", TRQZORVUtils(true, true),
                                       [this](std::function<void()> call) { Queue.push_back(std::move(call)); }));
        // The cast is unchecked. It holds because the csiZORV slot was filled with a
        // TRQZORVCapture just above.
        source = static_cast<TRQZORVCapture*>(capture->GetSource(csiZORV));
        // Splits messages by their Silent flag: silent ones go to logs, which Logged searches, and
        // the rest to shown, which stands for what the user sees. The source already exists by
        // now, so lines from its construction are not collected.
        facade->OnError = [this](TRQError& error) {
            (error.ErrorMessage.Silent ? logs : shown).push_back(error.ErrorMessage.Message);
        };
        container.SetImageCapture(std::move(facade));
        container.Components.Database = &database;
        // Replaces the container's store routine, so a captured image ends in the vector instead
        // of the database.
        container.Components.Routines.StoreCapturedImage =
            [this](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series) {
                stored.push_back({image, series});
            };
    }
    // These three pointers own nothing. They stay valid while the container holds the facade, so
    // after SetImageCapture(nullptr) a test must not use them again.
    CSimulatedZorvLibrary* library = nullptr;
    TRQImageCapture* capture = nullptr;
    TRQZORVCapture* source = nullptr;
    // Declared before the container: its facade logs while it is released.
    std::vector<sStored> stored;
    CZorvConnectedDatabase database;
    // Must stay the last member. Members are destroyed in reverse order, so the container goes
    // first, while the database whose address it holds and the vector its routine fills still
    // exist.
    TRQComponentContainer container;
};

// Reads frame 0 as 16-bit samples in rows without padding, also for 12-bit images. In an image
// 1040 wide, pixel (2, 2) is sample 2 * 1040 + 2 = 2082. The caller must keep x below the width
// and y below the height.
unsigned ZorvPixel(CImage& image, unsigned x, unsigned y)
{
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.GetFrameBuffer(0));
    // Widening y first makes the product a size_t, so it does not wrap in 32 bits for a large
    // frame.
    return samples[static_cast<std::size_t>(y) * image.width + x];
}

// Checks the device kinds the facade reports for the simulated sensors, then builds a second
// source whose library refuses to initialise and expects it to offer no device.
TEST_F(CZorvCaptureFixture, InitialisationFindsTheAttachedSensors)
{
    EXPECT_TRUE(source->IsInitialized());
    EXPECT_TRUE(capture->IsDeviceKindAvailable(1));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(4));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(6));
    EXPECT_FALSE(capture->IsDeviceKindAvailable(7));  // no large Pilo attached
    EXPECT_FALSE(capture->IsDeviceKindAvailable(2));

    auto failing = std::make_unique<CSimulatedZorvLibrary>();
    // Has to be set before the source is built, because initialisation runs inside the
    // constructor.
    failing->InitializeAnswer = 4;
    // Declared before the source so that it outlives it: the handler below writes here, also if
    // the source reports something while it is destroyed.
    std::vector<std::string> lines;
    TRQZORVCapture refused(std::move(failing), "", TRQZORVUtils(true, true), [](std::function<void()>) {});
    refused.OnError = [&](TRQImageCaptureSource*, TRQError& e) { lines.push_back(e.ErrorMessage.Message); };
    EXPECT_FALSE(refused.IsInitialized());
    EXPECT_FALSE(refused.IsDeviceKindAvailable(1));
}

// Follows one image the whole way: action name, facade, source, library, queued message, store.
// The facade and source speak of device kinds and the library of its own device numbers; kind 4
// here is device 16.
TEST_F(CZorvCaptureFixture, AFlarixExposureReachesTheContainersStoreAndTheEndStopsTheSensor)
{
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionStartCapture_Flarix", 0);
    // The text after the assertion is evaluated only when it fails, which means shown is not
    // empty, so shown[0] is a valid access.
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_TRUE(source->IsCapturing(4));
    EXPECT_TRUE(Logged("Small Flarix - Capture enabled successfully."));
    // Expose answers true while the sensor is enabled. The same call after the end of the capture
    // below must answer false, which shows that the library's device was really switched off.
    ASSERT_TRUE(library->Expose(16));
    EXPECT_TRUE(stored.empty());  // the message waits for the main thread
    RunQueue();
    // An ASSERT rather than an EXPECT, because the next line indexes the first element and the
    // test must stop if there is none.
    ASSERT_EQ(stored.size(), 1u);
    CImage& image = *stored[0].Image;
    EXPECT_EQ(image.width, 1040u);
    EXPECT_EQ(image.height, 1400u);
    EXPECT_EQ(image.type, static_cast<unsigned>(CImage::TypeGrey));
    // The ramp runs from 0 on the left to the top of 16 bits on the right;
    // the marker block stands in the top-left corner.
    EXPECT_EQ(ZorvPixel(image, 0, 700), 0u);
    // Column 1039 is the last of 1040, where the ramp reaches its top value.
    EXPECT_EQ(ZorvPixel(image, 1039, 700), 0xFFFFu);
    // This pixel and the next one fix the vertical direction. Both are in column 2, but only the
    // upper one lies in the marker. A frame stored upside down would swap the two values.
    EXPECT_EQ(ZorvPixel(image, 2, 2), 0xFFFFu);
    EXPECT_EQ(ZorvPixel(image, 2, 1398), 126u);  // 2 * 65535 / 1039
    EXPECT_EQ(GetImageModality(image.info), rqitIntra);
    // Starts at a value that is not expected, so the 7 must have come from the image information.
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(image.info, orientation));
    EXPECT_EQ(orientation, 7);
    // The stored id is the library's device number, 16, as text and not the device kind, 4.
    EXPECT_EQ(image.info->GetChild("device_data")->GetChild("zorv_source_id")->GetOwnValue(), "16");
    EXPECT_EQ(GetSeriesReceivedFrom(stored[0].Series->GetInfo()), rqcsZORV);
    // The library holds no image any more, so the source gave the frame back once the stored image
    // had been made.
    EXPECT_EQ(library->LiveImages(), 0);
    EXPECT_TRUE(Logged("Image freed from zorv."));

    capture->SetDeviceKindEnabled(4, 1);
    handler.Capture("ActionEndCapture_ZORV", 0);
    EXPECT_FALSE(source->IsCapturing(4));
    EXPECT_TRUE(Logged("Aborting capture for 1 device(s)."));
    EXPECT_FALSE(library->Expose(16));
    // A second end finds nothing to end.
    logs.clear();
    // Ending when nothing runs still counts as success. The log was cleared first so that lines
    // from the first end cannot satisfy the check.
    EXPECT_TRUE(capture->EndCaptureAll());
    EXPECT_TRUE(Logged("Done. Capturing is off. Nothing to end."));
}

// Two frames are exposed before the queue runs, so both messages wait together and both must be
// stored from one start, without one replacing the other.
TEST_F(CZorvCaptureFixture, TheIntraoralSensorGivesTwelveBitFramesInTheChosenRegion)
{
    TRQActionHandler handler(container.Components);
    // Set before the start so that the source has a modality for this kind. The last check of the
    // test confirms that it did not fall back to assuming one.
    capture->SetDeviceKindModality(1, rqitIntra);
    handler.Capture("ActionStartCapture_IntraRight", 0);
    ASSERT_TRUE(library->Expose(1));
    ASSERT_TRUE(library->Expose(1));
    RunQueue();
    ASSERT_EQ(stored.size(), 2u);
    CImage& image = *stored[1].Image;
    EXPECT_EQ(image.bits, 12u);
    // The bottom-right pixel is the top of the ramp: 4095 is 2 to the power 12 minus 1, so the
    // values are kept in their 12-bit range and not stretched to 16 bits.
    EXPECT_EQ(ZorvPixel(image, image.width - 1, image.height - 1), 4095u);
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(image.info, orientation));
    // The region comes from the action that started the capture: this one gives 4, while the
    // Flarix start in the test above gives 7.
    EXPECT_EQ(orientation, 4);
    EXPECT_FALSE(Logged("Unknown modality => assume intra."));
}

// Runs several failures in a row on one fixture. The shown list is emptied between them because
// each part checks the messages of its own failure.
TEST_F(CZorvCaptureFixture, RefusedStartsAndBadFramesStoreNothing)
{
    // No large Pilo sensor is attached.
    EXPECT_FALSE(capture->StartCapture(7));
    EXPECT_EQ(shown, (std::vector<std::string>{"Image capturing could not be started. No working devices were found."}));
    EXPECT_TRUE(Logged("Failed. No devices ready to be enabled."));
    // The sensor refuses to be enabled.
    shown.clear();
    // Makes the library refuse when the source enables device 16. The setting stays on, so the
    // later parts of this test use kind 1 instead of kind 4.
    library->Devices[16].EnableError = 9;
    EXPECT_FALSE(capture->StartCapture(4));
    EXPECT_TRUE(Logged("Small Flarix - Failed to enable capture."));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(source->IsCapturing(4));
    // A frame of an impossible depth is refused and still released.
    shown.clear();
    library->Devices[1].Bits = 20;
    // The odd depth does not stop the start. It is found when the frame arrives, so the failure
    // shows up after RunQueue.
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
    // A message number the source does not know is logged with both parameters. The two posts
    // together give a single shown message.
    library->Post(0x7777, 5, 6);
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(Logged("Error message received (WParam=5 LParam=6)"));
}

// The queue still holds a call made for a source that no longer exists. Running it must do
// nothing, neither storing an image nor touching the destroyed source.
TEST_F(CZorvCaptureFixture, MessagesWaitingWhenTheSourceIsGoneAreDropped)
{
    ASSERT_TRUE(capture->StartCapture(4));
    ASSERT_TRUE(library->Expose(16));
    container.SetImageCapture(nullptr);  // releases the facade and its sources
    RunQueue();
    EXPECT_TRUE(stored.empty());
}

// Drives the battery operations through the facade and checks three results for them: the return
// value, the message shown and the state the container passes to the options dialog.
TEST_F(CZorvCaptureFixture, BatteryOperationsThroughTheContainer)
{
    // Filled by the creator below, which keeps a raw pointer to the stub before handing it over,
    // so the test can read what the container sets on it.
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
    // With the intraoral sensor attached, clearing the wear counters is allowed. Button type 0
    // means that no refresh runs and 1 that one does, as the steps below show.
    EXPECT_TRUE(options->AllowWear);
    EXPECT_EQ(options->ButtonType, 0);

    // The order matters because the library's state carries over from step to step. The second
    // start fails since a refresh already runs, and the second abort fails since none is left to
    // stop.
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
    // A value other than zero, so that the zero checked after the loop proves the counter was
    // reset.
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
    // With no refresh and no battery change needed, the check succeeds and shows nothing. Once a
    // change is needed it still returns true, and the warning is the only difference the user
    // sees.
    library->Devices[1].RefreshNeeded = false;
    EXPECT_TRUE(capture->PerformDeviceOperation(TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(1, "CheckBatteryState"))));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Logged("No refresh needed."));
    library->Devices[1].ChangeNeeded = true;
    EXPECT_TRUE(capture->PerformDeviceOperation(TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(1, "CheckBatteryState"))));
    EXPECT_EQ(shown, (std::vector<std::string>{"The battery needs to be changed.\nPlease change the battery as soon as possible."}));

    // A level message from the sensor fires the battery change event.
    std::vector<std::pair<int, int>> levels;
    // This event belongs to the source and not to the facade. The first message parameter names
    // the sensor and the second becomes the level, so posting 1 and 15 gives the pair {1, 15}.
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

// One report of a capture state. In the tables below, status kind 0 goes with a sensor that is
// ready, 1 with waiting or work in progress, 2 with a timeout coming near and 3 with a sensor that
// is not ready.
struct sZorvStatus {
    int Kind;
    int StatusKind;
    std::string Text;
    // Needed so that EXPECT_EQ can compare single reports and whole vectors of them.
    bool operator==(const sZorvStatus& other) const
    {
        return Kind == other.Kind && StatusKind == other.StatusKind && Text == other.Text;
    }
};

TEST_F(CZorvCaptureFixture, LibraryMessagesBecomeTheSensorsCaptureStates)
{
    std::vector<sZorvStatus> states;
    capture->OnDeviceStatus = [&](int kind, bool active, int statusKind, const std::string& text) {
        // Reports for an inactive device are skipped, so the vector holds just the states of
        // running captures.
        if (active) {
            states.push_back({kind, statusKind, text});
        }
    };
    ASSERT_TRUE(capture->StartCapture(4));
    // The warm-up state is reported during StartCapture itself. The ready state follows when the
    // library's queued messages are run.
    EXPECT_EQ(states.front(), (sZorvStatus{4, 1, "Please wait while warming up..."}));
    RunQueue();
    EXPECT_EQ(states.back(), (sZorvStatus{4, 0, "System is ready for capturing"}));
    const struct {
        std::uint32_t Message;
        int StatusKind;
        const char* Text;
    } cases[] = {
        {ZORV_MSG_START_PROGRAM, 1, "Program started... Waiting for image"},
        {ZORV_MSG_END_PROGRAM, 1, "Waiting for image"},
        {ZORV_MSG_START_CAPTURE, 1, "Capturing image..."},
        {ZORV_MSG_ZENTAM_SEARCHING_SENSOR, 1, "Searching sensor"},
        {ZORV_MSG_ZENTAM_TRYING_TO_LOCK_SENSOR, 1, "Locking sensor"},
        {ZORV_MSG_ZENTAM_SETTING_SENSOR_PARAMETERS, 1, "Setting sensor parameters"},
        {ZORV_MSG_ZENTAM_CAPTURE_PROGRESS, 1, "Downloading image"},
        {ZORV_MSG_FLARIX_FLASH_PROGRESS, 1, "Downloading gain file"},
        {ZORV_MSG_CAPTURE_WAIT_TIMEOUT, 1, "Entering detect mode"},
        {ZORV_MSG_NEAR_CAPTURE_WAIT_TIMEOUT, 2, "Timeout approaching"},
        {ZORV_MSG_SYSTEM_READY_FOR_CAPTURE, 0, "System is ready for capturing"},
        {ZORV_MSG_STOP_PROGRAM, 3, "System is not ready for capturing"},
        {ZORV_INFO_PROGRAM_INTERRUPTED, 3, "System is not ready for capturing"},
    };
    for (const auto& c : cases) {
        states.clear();
        // Parameter 16 names the sensor, so the report must come back for kind 4. The 40 matters
        // to the two progress messages, which log it as a percentage.
        library->Post(c.Message, 16, 40);
        RunQueue();
        // The vector was cleared before the post, so this also proves that one message gives
        // exactly one report and not several.
        EXPECT_EQ(states, (std::vector<sZorvStatus>{{4, c.StatusKind, c.Text}})) << ZorvMessageName(c.Message);
        // The two progress messages are excused here because their log lines carry the percentage
        // after the name. They are checked after the loop.
        EXPECT_TRUE(Logged(ZorvMessageName(c.Message)) || c.Message == ZORV_MSG_ZENTAM_CAPTURE_PROGRESS ||
                    c.Message == ZORV_MSG_FLARIX_FLASH_PROGRESS)
            << ZorvMessageName(c.Message);
    }
    EXPECT_TRUE(Logged("ZORV_MSG_ZENTAM_CAPTURE_PROGRESS (40%)"));
    EXPECT_TRUE(Logged("ZORV_MSG_FLARIX_FLASH_PROGRESS (40%)"));
    EXPECT_TRUE(shown.empty());
    // None of these messages ends the capture, not even the two that report status kind 3. That
    // status describes the sensor and does not by itself stop the source.
    EXPECT_TRUE(source->IsCapturing(4));
}

// Separates messages that merely inform from those that stop the capture. The gain file notices at
// the top of the table and the warning at its end leave the sensor enabled; the errors between
// them switch it off.
TEST_F(CZorvCaptureFixture, LibraryErrorsAreShownAndEndTheCapture)
{
    const struct {
        std::uint32_t Message;
        const char* Shown;
        bool Ends;
    } cases[] = {
        {ZORV_MSG_ZENTAM_ERROR_CHECKING_GAIN_FILE,
         "A sensor which has no gain file on this workstation was found from the network. Because of this the "
         "scanning of the WLAN sensors may be slow. Please use Velmora software to install the missing gain file to "
         "avoid unnecessary delay.",
         false},
        {ZORV_MSG_ZENTAM_ERROR_PREPROCESSOR_NO_GAIN_FILE,
         "Gain and blemish corrections could not be completed because correct gain file was not found. Image may "
         "appear in lower quality than usual.",
         false},
        {ZORV_MSG_ZENTAM_ERROR_INVALID_GAIN_FILE,
         "Gain and blemish corrections could not be completed because invalid gain file was found. Image may appear "
         "in lower quality than usual.",
         false},
        {ZORV_MSG_ZENTAM_ERROR_TOO_MANY_USB_SENSORS,
         "More than one sensor of the same size are connected to this computer's usb ports. Only one sensor of the "
         "same size is allowed. Disconnect a sensor.",
         true},
        {ZORV_MSG_ZENTAM_ERROR_FAILED_TO_SET_SENSOR_PARAMETERS,
         "Sensor settings could not be updated. Capturing was aborted.", true},
        {ZORV_MSG_ZENTAM_ERROR_NOT_SENSOR_OWNER,
         "Capturing cannot be started because sensor could not be locked. Selected sensor is being used by another "
         "workstation.",
         true},
        {ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED,
         "Capturing cannot be started because sensor could not be locked. Selected sensor is being used by another "
         "workstation.",
         true},
        {ZORV_MSG_ZENTAM_ERROR_POLLING_IMAGE, "Image capturing aborted. Sensor status cannot be accessed.", true},
        {ZORV_MSG_ZENTAM_ERROR_MISSING_GAINFILE,
         "Capturing cannot be started. Gain file for selected sensor was not found.", true},
        {ZORV_MSG_ZENTAM_ERROR_LOOSE_SENSOR, "Sensor is not attached to the Zenta M device.", true},
        {ZORV_MSG_ZENTAM_ERROR_BATTERY_LEVEL_CRITICAL, "Capturing cannot be started. Battery is empty.", true},
        {ZORV_MSG_WARNING, "ZORV warning: warning number=16", false},
    };
    std::vector<sZorvStatus> states;
    capture->OnDeviceStatus = [&](int kind, bool active, int statusKind, const std::string& text) {
        if (active) {
            states.push_back({kind, statusKind, text});
        }
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(capture->StartCapture(4));
        // Runs the messages caused by the start itself. Together with the two clears below, this
        // leaves only the effects of the posted message to compare.
        RunQueue();
        shown.clear();
        states.clear();
        // The 16 names the sensor for the errors, while the warning prints it as its number, which
        // is why the last expected text ends in 16.
        library->Post(c.Message, 16, 5);
        RunQueue();
        EXPECT_EQ(shown, (std::vector<std::string>{c.Shown})) << c.Message;
        EXPECT_EQ(source->IsCapturing(4), !c.Ends) << c.Message;
        // Checked in the library as well as in the source, since a source that only changed its
        // own flag would leave the sensor running.
        EXPECT_EQ(library->Devices[16].Enabled, !c.Ends) << c.Message;
        if (c.Ends) {
            EXPECT_EQ(states, (std::vector<sZorvStatus>{{4, 3, "System is not ready for capturing"}})) << c.Message;
        }
        // Ends the captures that survived their message, so that the next turn starts from an idle
        // sensor. After an error that already ended the capture it finds nothing to do.
        capture->EndCapture();
    }
    EXPECT_TRUE(Logged("Warning message received"));
}

// Plays the user's answer to the library's questions. For a failed capture, yes leaves the sensor
// capturing and no leaves it off.
TEST_F(CZorvCaptureFixture, QuestionsOfTheLibraryRestartOrEndTheCapture)
{
    std::vector<std::string> asked;
    // The handler holds this by reference, so assigning it before a message is run decides the
    // reply to that message.
    bool answer = false;
    capture->OnAskQuestion = [&](const std::string& question, bool) {
        asked.push_back(question);
        return answer;
    };
    const std::string restart =
        "Image capturing failed. Image information could not be downloaded from the sensor. An attempt to rescue the "
        "image will be made the next time you start capturing with the same sensor. Do you want to restart capturing "
        "now?";
    const struct {
        std::uint32_t Message;
        int DeviceType;
        int Kind;
        std::string Question;
        bool Answer;
        bool CapturingAfter;
    } cases[] = {
        {ZORV_MSG_ZENTAM_ERROR_DOWNLOADING_IMAGE, 16, 4, restart, false, false},
        {ZORV_MSG_ZENTAM_ERROR_READING_IMAGE_PROPERTIES, 16, 4, restart, true, true},
        {ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED_OR_UNAVAILABLE, 11, 2,
         "Failed to start image capturing for sensor \"Unnamed small sensor\". Either the sensor disappeared from "
         "network or it is locked by another user. Do you want to continue searching for the sensor?",
         false, false},
        {ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED_OR_UNAVAILABLE, 12, 3,
         "Failed to start image capturing for sensor \"Unnamed large sensor\". Either the sensor disappeared from "
         "network or it is locked by another user. Do you want to continue searching for the sensor?",
         true, true},
    };
    // Giving devices 11 and 12 a size attaches them to the simulated library. They serve kinds 2
    // and 3, which must be present before StartCapture can succeed.
    library->Devices[11].Width = library->Devices[12].Width = 800;
    library->Devices[11].Height = library->Devices[12].Height = 1000;
    for (const auto& c : cases) {
        ASSERT_TRUE(capture->StartCapture(c.Kind));
        RunQueue();
        asked.clear();
        answer = c.Answer;
        library->Post(c.Message, c.DeviceType, 0);
        RunQueue();
        EXPECT_EQ(asked, (std::vector<std::string>{c.Question})) << c.Message;
        EXPECT_EQ(source->IsCapturing(c.Kind), c.CapturingAfter) << c.Message;
        EXPECT_EQ(library->Devices[c.DeviceType].Enabled, c.CapturingAfter) << c.Message;
        capture->EndCapture();
    }

    // The library asks for a battery refresh: yes starts it, no warns.
    const std::string refresh =
        "Battery needs to be refreshed.\nThis operation takes ca. 6 hours to complete.\nOnce started, the refresh "
        "will continue whether you close the application or not.\nDo you wish to refresh it now?";
    // No comes first because a yes leaves the refresh running, and the check for the no case needs
    // it to be off.
    for (bool yes : {false, true}) {
        asked.clear();
        shown.clear();
        answer = yes;
        library->Post(ZORV_INFO_REFRESH_BATTERY, 1, 0);
        RunQueue();
        EXPECT_EQ(asked, (std::vector<std::string>{refresh}));
        EXPECT_EQ(library->Devices[1].RefreshRunning, yes);
        EXPECT_EQ(shown, (std::vector<std::string>{yes ? "Battery refresh started succesfully."
                                                       : "Battery needs to be refreshed.\nRefresh battery as soon "
                                                         "as possible."}));
    }
    // Nobody to ask: no refresh starts.
    capture->OnAskQuestion = nullptr;
    // The yes above left the refresh running. It is reset so that the last check can tell whether
    // a new one was started.
    library->Devices[1].RefreshRunning = false;
    library->Post(ZORV_INFO_REFRESH_BATTERY, 1, 0);
    RunQueue();
    EXPECT_FALSE(library->Devices[1].RefreshRunning);
}

TEST_F(CZorvCaptureFixture, CapturesRunningWhenTheSourceGoesAreAbortedForAllDevices)
{
    ASSERT_TRUE(capture->StartCapture(4));
    ASSERT_TRUE(capture->StartCapture(1));
    EXPECT_TRUE(library->Devices[16].Enabled);
    // Leaves only the lines written while the source is released. From the next line on the
    // library pointer is no longer valid, so the checks read just the log.
    logs.clear();
    container.SetImageCapture(nullptr);
    EXPECT_TRUE(Logged("Aborting capture for all devices."));
    // The captures end before the poll thread stops.
    EXPECT_LT(std::find(logs.begin(), logs.end(), "Aborting capture for all devices."),
              std::find(logs.begin(), logs.end(), "Pollthread termination started."));
}

// Uses no fixture, because the version and the refused properties must be in place before the
// source is built, and the fixture would already have built one.
TEST(ZORVCaptureInitialisation, RefusedVersionsAndPropertiesLeaveTheSourceNotInitialized)
{
    const struct {
        std::uint32_t Version;
        std::int32_t Refused;
        const char* Logged;
    } cases[] = {
        {0x00020009u, 0, "Version check failed."},
        {0x00030000u, ZORV_PROP_GET_ALL_DEVICES_ON_DEVICE_QUERY,
         "Cannot set ZORV_PROP_GET_ALL_DEVICES_ON_DEVICE_QUERY."},
        {0x00030000u, ZORV_PROP_USE_IMAGE_XML_INFO, "Cannot set ZORV_PROP_USE_IMAGE_XML_INFO."},
        {0x00040001u, 0, "Done."},
    };
    for (const auto& c : cases) {
        auto made = std::make_unique<CSimulatedZorvLibrary>();
        made->Version = c.Version;
        if (c.Refused) {
            made->RefusedProperties.insert(c.Refused);
        }
        CSimulatedZorvLibrary* library = made.get();
        TRQZORVCapture source(std::move(made), "", TRQZORVUtils(true, true), [](std::function<void()>) {});
        // The initialisation logs before anyone can listen: its outcome tells.
        const bool done = std::string(c.Logged) == "Done.";
        EXPECT_EQ(source.IsInitialized(), done) << c.Logged;
        if (done) {
            // Compares the whole map, so initialisation must set these two properties to 1 and no
            // others.
            EXPECT_EQ(library->Properties, (std::map<std::int32_t, std::uint32_t>{
                                               {ZORV_PROP_GET_ALL_DEVICES_ON_DEVICE_QUERY, 1},
                                               {ZORV_PROP_USE_IMAGE_XML_INFO, 1}}));
        }
    }
}

// The XML information the source hands the library for a capture.
std::string ZorvCaptureXml(const std::string& patient, const std::string& study)
{
    // The ids are joined in without escaping, so they must be free of characters that mean
    // something in XML. P1 and S0, for example, describe an image of patient P1 in study S0.
    return "<zorv_capture><patient_guid>" + patient + "</patient_guid><study_guid>" + study +
           "</study_guid></zorv_capture>";
}

// A remainder image is one the sensor still held from an earlier capture. The ids in its XML are
// compared with the source's current ones, and the outcome decides the log line and the message to
// the user.
TEST_F(CZorvCaptureFixture, RemainderImagesAreRescuedWhenTheSensorCapturesAgain)
{
    for (int type : {11, 12}) {
        library->Devices[type].Width = library->Devices[type].Height = 64;
    }
    // Set before the start, since the source hands both ids to the library as XML when the capture
    // begins. The parse below reads them back from the device.
    source->SetPatientGuid("P1");
    source->SetStudyGuid("S1");
    ASSERT_TRUE(capture->StartCapture(2));
    CXmlTreeNode handed;
    ASSERT_TRUE(handed.ParseXml(library->Devices[11].ImageXml));
    EXPECT_EQ(handed.GetChildValue("patient_guid"), "P1");
    EXPECT_EQ(handed.GetChildValue("study_guid"), "S1");
    capture->EndCapture();
    const std::string unknown =
        "A remainder image from an unknown patient has been received from the device.\nThe received image should be "
        "exported to a file for later inspection, but not be used for medical purposes.\nPlease inform the "
        "manufacturer.";
    // The current ids are P1 and S1. P1 with S0 is the right patient but another study. P9 with S1
    // counts as a wrong patient although the study matches, so the patient decides first.
    const struct {
        int DeviceType;
        int Kind;
        std::string Xml;
        const char* Logged;
        std::string Shown;
    } cases[] = {
        {11, 2, ZorvCaptureXml("P1", "S1"), "Remainder image rescued from Zenta M sensor (same patient, same study).",
         "Image was recovered from the sensor successfully."},
        {12, 3, ZorvCaptureXml("P1", "S0"), "Remainder image rescued from Zenta M sensor (same patient, wrong study).",
         "Image was recovered from the sensor. Image was originally intended for another study."},
        {11, 2, ZorvCaptureXml("P9", "S1"), "Remainder image rescued from Zenta M sensor (wrong patient).", unknown},
        {1, 1, ZorvCaptureXml("P1", "S1"), "Remainder image rescued from Zenta sensor.",
         "Image was recovered from the sensor successfully."},
    };
    for (const auto& c : cases) {
        library->LeaveRemainder(c.DeviceType, c.Xml.c_str());
        logs.clear();
        shown.clear();
        stored.clear();
        // The rescue takes place inside StartCapture. The queue is not run before the checks, so
        // the image must already be stored and released when the call returns.
        ASSERT_TRUE(capture->StartCapture(c.Kind)) << c.Logged;
        EXPECT_TRUE(Logged(c.Logged)) << c.Logged;
        EXPECT_EQ(shown, (std::vector<std::string>{c.Shown})) << c.Logged;
        // An image is stored in every case, also for an unknown patient; only the messages differ.
        EXPECT_EQ(stored.size(), 1u) << c.Logged;
        EXPECT_EQ(library->LiveImages(), 0) << c.Logged;
        capture->EndCapture();
    }
}

// Nothing may be stored when a remainder image is unusable or cannot be listed, yet the new
// capture must start all the same.
TEST_F(CZorvCaptureFixture, RemainderImagesThatCannotBeRescued)
{
    const std::string preparing =
        "An error occurred while preparing to recover images from JQL. Some images cannot be recovered.";
    // The first three cases have missing, cut off or foreign XML. The fourth has good XML but no
    // readable frame. In the last two the library fails before any image can be examined, so the
    // message speaks of preparing the recovery.
    const struct {
        const char* Xml;
        bool BrokenFrame;
        std::int32_t CountError;
        std::int32_t NextError;
        const char* Logged;
        std::string Shown;
    } cases[] = {
        {nullptr, false, 0, 0, "Null pointer received for image info.", "Image could not be recovered."},
        {"<zorv_capture><patient_guid>", false, 0, 0, "Invalid image xml.", "Image could not be recovered."},
        {"<other/>", false, 0, 0, "Invalid image xml.", "Image could not be recovered."},
        {"<zorv_capture/>", true, 0, 0, "Null pointer received for image.", "Image could not be recovered."},
        {"<zorv_capture/>", false, 4, 0, "Cannot get count of unreleased images.", preparing},
        {"<zorv_capture/>", false, 0, 4, "Cannot initialize ZorvGetNextImage.", preparing},
    };
    for (const auto& c : cases) {
        // The id is kept for two uses: marking this image's frame as broken, and releasing it at
        // the end of the turn.
        const std::int32_t id = library->LeaveRemainder(16, c.Xml);
        if (c.BrokenFrame) {
            library->BrokenFrames.insert(id);
        }
        library->CountError = c.CountError;
        library->NextImageError = c.NextError;
        logs.clear();
        shown.clear();
        ASSERT_TRUE(capture->StartCapture(4)) << c.Logged;  // the capture itself starts
        EXPECT_TRUE(Logged(c.Logged)) << c.Logged;
        EXPECT_EQ(shown, (std::vector<std::string>{c.Shown})) << c.Logged;
        EXPECT_TRUE(stored.empty()) << c.Logged;
        // A refused image is released; one the library would not list stays.
        EXPECT_EQ(library->LiveImages(), c.CountError || c.NextError ? 1 : 0) << c.Logged;
        capture->EndCapture();
        library->CountError = library->NextImageError = 0;
        library->BrokenFrames.clear();
        // Clears what a listing error left behind, so the next case does not find an old image.
        // The loop ends because the image with this id is the only one that can remain.
        while (library->LiveImages() > 0) {
            library->ZorvReleaseImage(id);
        }
    }
}

// Ties a sensor name to an adapter kind and reads it back, first without the adapter, then with
// the library refusing, then with success.
TEST_F(CZorvCaptureFixture, ZentaMSensorAssociation)
{
    const auto associate = [&](int kind, const std::string& sensor) {
        return capture->PerformDeviceOperation(
            TRQDeviceOperationPtr(new TRQZORVDeviceOperation_SetZentaMDeviceAssociation(kind, sensor)));
    };
    // The operation carries its own answer: the source writes SensorID into the object. The raw
    // pointer stays usable because the operation pointer lives to the end of the lambda, after the
    // string to return has been made.
    const auto next = [&](int kind) {
        auto* query = new TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID(kind);
        TRQDeviceOperationPtr operation(query);
        EXPECT_TRUE(capture->PerformDeviceOperation(operation));
        return query->SensorID;
    };
    // No small Zenta M adapter is attached yet.
    EXPECT_FALSE(associate(2, "sensor-7"));
    EXPECT_TRUE(Logged("Association attempt failed. Device not installed."));
    // Setting a size is what attaches the adapter, so the next failure comes from the library's
    // error and not from a missing device.
    library->Devices[11].Width = library->Devices[11].Height = 64;
    library->Devices[11].AssociationError = 6;
    EXPECT_FALSE(associate(2, "sensor-7"));
    EXPECT_TRUE(Logged("Association attempt failed. Error occurred in ZORV."));
    // The refused attempt must leave no name behind for this kind.
    EXPECT_EQ(next(2), "");
    library->Devices[11].AssociationError = 0;
    logs.clear();
    EXPECT_TRUE(associate(2, "sensor-7"));
    EXPECT_TRUE(Logged("Association successful."));
    EXPECT_EQ(library->Devices[11].Association, "sensor-7");
    EXPECT_EQ(next(2), "sensor-7");
    // Associations are held per kind: naming a sensor for kind 2 leaves kind 3 empty.
    EXPECT_EQ(next(3), "");
}

}  // namespace

}  // namespace zorv_capture_procedure_test
