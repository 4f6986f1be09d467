// The intraoral camera source's capture procedures over a simulated camera,
// through the shell's actions, the facade and the container: images frozen
// by the camera's button and by the foot pedal (seen by the poll thread)
// reach the store; the end of a capture; an old video run-time, a pedal port
// that does not open, camera errors, failed requests and release.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "capture/RQImageCapture.h"
#include "capture/SimulatedCamera.h"
#include "capture/VozerIviCapture.h"
#include "capture/qt/CaptureStatusDialog.h"
#include "capture/qt/WorkstationCapture.h"
#include "container/RQComponentContainer.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"
#include "support/qt/QtTestSupport.h"

namespace vozer_ivi_capture_procedure_test {

namespace {

// The container with the facade over the camera source on a simulated
// camera; the camera's messages and the poll thread's requests wait in Queue
// (filled from any thread) until the test runs them.
struct CCameraFixture : ::testing::Test {
    // Builds the source with two uses of one queue: defer goes to each simulated camera for its
    // messages and to the source itself for the poll thread's requests. No camera exists yet at
    // the end of this constructor; the factory makes one when a capture starts.
    CCameraFixture()
    {
        qttest::EnsureQtApplication();
        // Takes the lock because the poll thread calls this while the test thread may be emptying
        // the queue.
        auto defer = [this](std::function<void()> call) {
            std::lock_guard lock(QueueLock);
            Queue.push_back(std::move(call));
        };
        auto facade = std::make_unique<TRQImageCapture>();
        capture = facade.get();
        facade->OnError = [this](TRQError& error) {
            (error.ErrorMessage.Silent ? logs : shown).push_back(error.ErrorMessage.Message);
        };
        facade->SetSource(csiVozerIvi, std::make_unique<TRQVozerIviCapture>(
                                           [this, defer]() -> std::unique_ptr<ICameraDevice> {
                                               // NoCamera and Setup are read at each start, not
                                               // when the fixture is built, so a test can change
                                               // them between two captures.
                                               if (NoCamera) {
                                                   return nullptr;
                                               }
                                               auto made = std::make_unique<CSimulatedCamera>(defer);
                                               if (Setup) {
                                                   // Runs before the source receives the camera, so a
                                                   // refusal set here already applies when the source
                                                   // registers its message handler.
                                                   Setup(*made);
                                               }
                                               // Points to the camera made last. The source owns
                                               // it, so the pointer must not be used once the
                                               // capture has ended or its start has failed.
                                               camera = made.get();
                                               return made;
                                           },
                                           defer));
        source = static_cast<TRQVozerIviCapture*>(capture->GetSource(csiVozerIvi));
        ConnectCaptureStatusDialog(*capture, dialog);
        container.SetImageCapture(std::move(facade));
        container.Components.Routines.StoreCapturedImage =
            [this](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series) {
                stored.push_back({image, series});
            };
    }
    // Releases the facade while the queue, its lock and the logs still exist, since the poll
    // thread and the closing camera may use them until then.
    ~CCameraFixture() override { container.SetImageCapture(nullptr); }
    // Takes one call at a time and lets go of the lock before running it. A call may queue
    // another, and the mutex is not recursive, so holding it would deadlock. Calls added on the
    // way are run too, until the queue is found empty.
    void RunQueue()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(QueueLock);
                if (Queue.empty()) {
                    return;
                }
                call = std::move(Queue.front());
                Queue.pop_front();
            }
            call();
        }
    }
    // Waits (at most three minutes) until a call is queued.
    bool WaitForQueue()
    {
        // The steady clock keeps the limit independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // Held for the check alone and released before the sleep, so the poll thread can
                // add its call in the meantime.
                std::lock_guard lock(QueueLock);
                if (!Queue.empty()) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Compares whole lines, so a part of a logged line does not count as a match.
    bool Logged(const std::string& text) const { return std::find(logs.begin(), logs.end(), text) != logs.end(); }

    struct sStored {
        CSafePtr<CImage> Image;
        CSafePtr<CImageSeries> Series;
    };
    std::mutex QueueLock;
    std::deque<std::function<void()>> Queue;
    std::function<void(CSimulatedCamera&)> Setup;
    bool NoCamera = false;
    CSimulatedCamera* camera = nullptr;
    TRQImageCapture* capture = nullptr;
    TRQVozerIviCapture* source = nullptr;
    // Declared before the container: its facade logs while it is released.
    std::vector<std::string> logs, shown;
    std::vector<sStored> stored;
    TRQCaptureStatusDialog dialog;
    TRQComponentContainer container;
};

// One capture takes an image by each route. The button goes through the camera's queued messages:
// request, new-image message, then the image itself. The pedal is first noticed on another thread,
// which queues a request for the test thread to run.
TEST_F(CCameraFixture, ButtonAndPedalImagesReachTheStore)
{
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionStartCapture_VozerIvi", 0);
    ASSERT_TRUE(shown.empty()) << shown[0];
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(source->IsCapturing());
    EXPECT_EQ(CurrentVozerIviCapture, source);
    EXPECT_NE(source->GetPollThread(), nullptr);
    // The full log before the queue has run: the camera's own messages are missing here because
    // they still wait, and they appear after RunQueue.
    const std::vector<std::string> started = {
        "Creating camera control...",    "Registering message handler...", "Camera control initialized successfully.",
        "Starting capture...",           "Capture started successfully.",  "Vendral button polling was started successfully."};
    EXPECT_EQ(logs, started);
    ASSERT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.Entry(9).Text, "System is ready for capturing");
    RunQueue();
    EXPECT_TRUE(Logged("IOCAM_FORM_OPEN"));
    EXPECT_TRUE(Logged("IOCAM_PREVIEW_ON"));

    // The camera's own button.
    camera->PressButton();
    RunQueue();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(Logged("Image requested from device VOZERIVI (camera button)."));
    EXPECT_TRUE(Logged("Image request succeeded."));
    EXPECT_TRUE(Logged("IOCAM_NEW_IMAGE"));
    EXPECT_TRUE(Logged("Image received."));
    CImage& image = *stored[0].Image;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    EXPECT_EQ(image.type, static_cast<unsigned>(CImage::TypeColour));
    // Three bytes per pixel, row by row: row 240, column 639 starts at (240 * 640 + 639) * 3 =
    // 462717. Red is the third byte, at index 2.
    const unsigned char* right = image.GetFrameBuffer(0) + (static_cast<std::size_t>(240) * 640 + 639) * 3;
    EXPECT_EQ(right[0], 0x40);
    EXPECT_EQ(right[2], 255);  // red rises to the right edge
    const unsigned char* corner = image.GetFrameBuffer(0);
    // The bitwise AND of three bytes is 255 just when all three are 255, so one check covers the
    // white pixel.
    EXPECT_EQ(corner[0] & corner[1] & corner[2], 255);  // the marker block: not flipped
    EXPECT_EQ(GetImageModality(image.info), rqitPhoto);
    EXPECT_EQ(GetSeriesReceivedFrom(stored[0].Series->GetInfo()), rqcsVozerIvi);

    // The foot pedal, seen by the poll thread.
    camera->PressPedal();
    // The pedal press has no effect until the poll thread sees it, so running the queue at once
    // could find it empty.
    ASSERT_TRUE(WaitForQueue());
    RunQueue();
    // Picks up what the poll thread may have queued after the first run found nothing left.
    RunQueue();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(Logged("Image requested by the poll thread (Vendral button)."));
    EXPECT_EQ(camera->Requests, 2);

    logs.clear();
    capture->SetDeviceKindEnabled(9, 1);
    handler.Capture("ActionEndCapture_ZORV", 0);
    // The message handler is unregistered before the control is deleted, so no message can arrive
    // for a control that is going away. Comparing the whole log fixes this order.
    EXPECT_EQ(logs, (std::vector<std::string>{"Ending capture...", "Unregistering message handler...",
                                              "Message handler unregistered.", "Deleting camera control...",
                                              "Control deleted.", "Capture ended successfully."}));
    EXPECT_EQ(source->GetCameraControl(), nullptr);
    EXPECT_EQ(source->GetPollThread(), nullptr);
    EXPECT_EQ(CurrentVozerIviCapture, nullptr);
    EXPECT_FALSE(dialog.IsVisible());
    RunQueue();  // the camera's closing messages find no control
    EXPECT_EQ(stored.size(), 2u);
}

// The limit 8.0.400 is itself accepted, and an empty version counts as too old. "10.0" passes
// because parts compare as numbers; as text it would sort below "8". A refusal must also delete
// the control that was created to ask for the version.
TEST_F(CCameraFixture, AnOldVideoRunTimeRefusesTheStart)
{
    struct {
        const char* Version;
        bool Starts;
    } cases[] = {{"8.0.399", false}, {"", false}, {"8.0.400", true}, {"10.0", true}, {"8.1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        // Replaced in each round, so the camera made by the next start reports this row's version.
        Setup = [&](CSimulatedCamera& made) { made.VideoVersion = c.Version; };
        shown.clear();
        EXPECT_EQ(capture->StartCapture(9), c.Starts);
        if (!c.Starts) {
            EXPECT_EQ(shown, (std::vector<std::string>{"Capturing cannot be started. Installed DirectX version is too "
                                                       "old (" + std::string(c.Version) +
                                                       "). To capture images you must have version 8.0.400 or "
                                                       "newer."}));
            EXPECT_EQ(source->GetCameraControl(), nullptr);
        } else {
            EXPECT_TRUE(shown.empty());
            // Ends the capture so that the next round creates a new camera instead of meeting one
            // still running.
            EXPECT_TRUE(capture->GetSource(csiVozerIvi)->EndCapture(9));
        }
    }
}

// Parts are compared from the left as numbers: "8.0.40" is older because 40 < 400, and "9" is
// newer at its first part. An extra part makes a version newer, and a part that is no number ranks
// below 0, so "8.x" comes before "8.0".
TEST(VozerIviCapture, VersionsCompareByTheirNumbers)
{
    EXPECT_EQ(TRQVozerIviCapture::CompareVersions("8.0.400", "8.0.400"), 0);
    EXPECT_EQ(TRQVozerIviCapture::CompareVersions("8.0.40", "8.0.400"), -1);
    EXPECT_EQ(TRQVozerIviCapture::CompareVersions("9", "8.0.400"), 1);
    EXPECT_EQ(TRQVozerIviCapture::CompareVersions("8.0.400.1", "8.0.400"), 1);
    EXPECT_EQ(TRQVozerIviCapture::CompareVersions("8.x", "8.0"), -1);
    EXPECT_EQ(TRQVozerIviCapture::CameraMessageName(IOCAM_COM_PORT_CHANGED), "IOCAM_COM_PORT_CHANGED");
    EXPECT_EQ(TRQVozerIviCapture::CameraMessageName(0x9999), "Unknown");
}

// Breaks the start at three points: no camera made, handler not registered, capture not started.
// The control must be gone after the second, and after the last the source must not count as
// capturing or leave an entry in the dialog.
TEST_F(CCameraFixture, StartFailuresDeleteTheControl)
{
    NoCamera = true;
    EXPECT_FALSE(capture->StartCapture(9));
    EXPECT_EQ(logs, (std::vector<std::string>{"Creating camera control...",
                                              "Camera control initialization failed. Deleting control...",
                                              "Control deleted."}));
    NoCamera = false;
    logs.clear();
    Setup = [](CSimulatedCamera& made) { made.Registers = false; };
    EXPECT_FALSE(capture->StartCapture(9));
    EXPECT_TRUE(Logged("Camera control initialization failed. Deleting control..."));
    EXPECT_EQ(source->GetCameraControl(), nullptr);
    logs.clear();
    Setup = [](CSimulatedCamera& made) { made.Starts = false; };
    EXPECT_FALSE(capture->StartCapture(9));
    EXPECT_TRUE(Logged("Capturing could not be started."));
    EXPECT_FALSE(source->IsCapturing());
    EXPECT_FALSE(dialog.IsVisible());
}

// The pedal is an extra: when its port fails, the user is told and there is no poll thread, but
// the start still succeeds. The port-changed message then starts polling without a new capture.
TEST_F(CCameraFixture, APedalPortThatDoesNotOpenLeavesTheButton)
{
    Setup = [](CSimulatedCamera& made) {
        made.PedalOpens = false;
        made.ComPort = "COM4";
    };
    ASSERT_TRUE(capture->StartCapture(9));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"COM port COM4 could not be opened. Footpedal cannot be used to capture images."}));
    EXPECT_TRUE(Logged("Vendral button polling could not be started."));
    EXPECT_EQ(source->GetPollThread(), nullptr);
    // The user picks another port: polling starts on it.
    camera->PedalOpens = true;
    camera->ComPort = "COM3";
    camera->Post(IOCAM_COM_PORT_CHANGED);
    RunQueue();
    EXPECT_NE(source->GetPollThread(), nullptr);
    EXPECT_TRUE(Logged("Vendral button polling was started successfully."));
}

// Checks that trouble reported by the camera during a capture is logged and shown without storing
// an image. The error's details are filled in before the message is posted, because the message
// itself carries just a code.
TEST_F(CCameraFixture, CameraErrorsAndFailedRequests)
{
    ASSERT_TRUE(capture->StartCapture(9));
    RunQueue();
    camera->LastError.FileName = "video.cpp";
    camera->LastError.Line = 120;
    camera->LastError.Code = 7;
    camera->LastError.RequireReset = true;
    camera->LastError.Parameters = "640x480";
    camera->LastError.AdditionalInfo = "no signal";
    logs.clear();
    camera->Post(IOCAM_ERROR);
    // A code without a name is logged as "Unknown" and adds no message for the user.
    camera->Post(0x0999);
    RunQueue();
    EXPECT_EQ(logs, (std::vector<std::string>{"IOCAM_ERROR", "Filename=\"video.cpp\"", "Line=120", "Error code: 7",
                                              "Require reset: Yes", "Parameters:", "640x480", "Additional info:",
                                              "no signal", "Unknown"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Video initialization failed. Settings shall be reset."}));
    EXPECT_EQ(dialog.Entry(9).StatusKind, 3);
    EXPECT_EQ(dialog.Entry(9).Text, "Device error");

    struct {
        std::function<void(CSimulatedCamera&)> Setup;
        const char* Line;
    } requests[] = {
        {[](CSimulatedCamera& c) { c.RequestRefused = true; }, "Image request failed."},
        {[](CSimulatedCamera& c) { c.RequestThrows = true; }, "Image request caused an unknown error."},
    };
    // The flags add up: RequestRefused is still set in the second round, and the exception is what
    // gets logged there. Neither failure may escape from RunQueue.
    for (const auto& r : requests) {
        SCOPED_TRACE(r.Line);
        r.Setup(*camera);
        logs.clear();
        camera->PressButton();
        RunQueue();
        EXPECT_TRUE(Logged(r.Line));
    }
    EXPECT_TRUE(stored.empty());
    // A new-image message with no frozen frame.
    shown.clear();
    // Announces an image although none was frozen, so the source finds no frame to fetch and must
    // report that instead of storing something empty.
    camera->Post(IOCAM_NEW_IMAGE);
    RunQueue();
    EXPECT_EQ(shown, (std::vector<std::string>{"Image could not be loaded."}));
    EXPECT_TRUE(stored.empty());
}

// Releases the facade with calls still waiting and the poll thread running. The thread has to be
// stopped before the source is gone, and the waiting calls, run afterwards, must find nothing to
// act on.
TEST_F(CCameraFixture, ReleaseWhileCapturingStopsThePollThreadAndDropsWaitingCalls)
{
    ASSERT_TRUE(capture->StartCapture(9));
    camera->PressButton();
    camera->PressPedal();
    ASSERT_TRUE(WaitForQueue());
    container.SetImageCapture(nullptr);
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(CurrentVozerIviCapture, nullptr);
    EXPECT_TRUE(Logged("Pollthread terminated."));
    EXPECT_TRUE(Logged("Control deleted."));
}

}  // namespace

}  // namespace vozer_ivi_capture_procedure_test
