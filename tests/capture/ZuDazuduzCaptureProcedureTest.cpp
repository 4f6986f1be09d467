// The TRM-450 source's capture procedures over a simulated sensor control,
// through the shell's actions, the facade and the container: an exposure
// that reaches the store, the capture status entries it leaves, the end of a
// capture, refused starts and ends, sensor errors, bad frames, the setup
// dialog and release.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "capture/RQImageCapture.h"
#include "capture/SimulatedZuDazuduzControl.h"
#include "capture/ZuDazuduzCapture.h"
#include "capture/qt/CaptureStatusDialog.h"
#include "capture/qt/WorkstationCapture.h"
#include "container/RQComponentContainer.h"
#include "coretal/MessageSink.h"
#include "database/RQLiteDatabase.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Reports a connection without one being opened, so the container finds a connected database while
// the images go to the fixture's own list.
class CZuDazuduzConnectedDatabase : public TRQLiteDatabase {
public:
    bool IsConnected() override { return true; }
};

// The container with the facade over the TRM-450 source on a simulated
// control (made by Make); the control's events wait in Queue until the test
// runs them. The capture status dialog follows the facade.
struct CZuDazuduzFixture : ::testing::Test {
    CZuDazuduzFixture()
    {
        qttest::EnsureQtApplication();
        container.Components.Database = &database;
        // Replaces the storing step, so a captured image and its series end up in stored, where
        // the tests can examine them.
        container.Components.Routines.StoreCapturedImage =
            [this](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series) {
                stored.push_back({image, series});
            };
    }
    // Takes the facade out while the members are still alive, because its release reports to the
    // vectors and the status dialog.
    ~CZuDazuduzFixture() override { container.SetImageCapture(nullptr); }
    // Setup runs on the new control before the source receives it, so a setting such as
    // Initializes is in place when the source initialises. A further call replaces the earlier
    // facade and points capture, source and sensor at the new objects.
    void Make(const std::function<void(CSimulatedZuDazuduzControl&)>& setup = nullptr)
    {
        auto facade = std::make_unique<TRQImageCapture>();
        capture = facade.get();
        // Silent errors go to logs and the others to shown, which therefore holds what a user
        // would be told.
        facade->OnError = [this](TRQError& error) {
            (error.ErrorMessage.Silent ? logs : shown).push_back(error.ErrorMessage.Message);
        };
        facade->SetSource(csiZuDazuduz, std::make_unique<TRQZuDazuduzCapture>([this, setup] {
                              // The control posts its events through this function. They wait in
                              // Queue in place of the main thread's event loop, and a test decides
                              // when they are delivered.
                              auto control = std::make_unique<CSimulatedZuDazuduzControl>(
                                  [this](std::function<void()> call) { Queue.push_back(std::move(call)); });
                              if (setup) {
                                  setup(*control);
                              }
                              sensor = control.get();
                              return std::unique_ptr<IZuDazuduzControl>(std::move(control));
                          }));
        source = static_cast<TRQZuDazuduzCapture*>(capture->GetSource(csiZuDazuduz));
        ConnectCaptureStatusDialog(*capture, dialog);
        // The capture in the lambda copies the present handler before the assignment replaces it,
        // so the recorder notes the status and then passes it on to the dialog. For that the
        // dialog has to be connected first.
        facade->OnDeviceStatus = [this, forward = facade->OnDeviceStatus](int kind, bool active, int statusKind,
                                                                          const std::string& text) {
            statuses.push_back(active ? std::to_string(statusKind) + " " + text : "cleared");
            forward(kind, active, statusKind, text);
        };
        container.SetImageCapture(std::move(facade));
    }
    void RunQueue()
    {
        while (!Queue.empty()) {
            // The call is taken out of the queue before it runs, so it may add events of its own;
            // the loop goes on until those have run too.
            auto call = std::move(Queue.front());
            Queue.pop_front();
            call();
        }
    }

    struct sStored {
        CSafePtr<CImage> Image;
        CSafePtr<CImageSeries> Series;
    };
    std::deque<std::function<void()>> Queue;
    CSimulatedZuDazuduzControl* sensor = nullptr;
    TRQImageCapture* capture = nullptr;
    TRQZuDazuduzCapture* source = nullptr;
    // Declared before the container: its facade logs while it is released.
    std::vector<std::string> logs, shown, statuses;
    std::vector<sStored> stored;
    TRQCaptureStatusDialog dialog;
    CZuDazuduzConnectedDatabase database;
    TRQComponentContainer container;
};

// Reads two-byte samples stored row after row without padding. In an image 1000 pixels wide, pixel
// (999, 700) is sample 700999.
unsigned ZuDazuduzPixel(CImage& image, unsigned x, unsigned y)
{
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.GetFrameBuffer(0));
    return samples[static_cast<std::size_t>(y) * image.width + x];
}

TEST_F(CZuDazuduzFixture, AnExposureReachesTheStoreAndTheEntryFollowsTheCapture)
{
    Make();
    ASSERT_EQ(source->Devices.size(), 1u);
    EXPECT_EQ(source->Devices[0].Serial, "SIM-0001");
    EXPECT_EQ(source->Devices[0].Filters, (std::list<std::string>{"Standard", "Sharp"}));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(25));
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionStartCapture_TRM450", 0);
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_TRUE(source->IsCapturing());
    // Armed is 1 during a capture and -1 once the sensor is disarmed or a start has failed.
    EXPECT_EQ(sensor->Armed, 1);
    // The test chose no filter; "Standard" is the first in the device's list.
    EXPECT_EQ(sensor->Filter, "Standard");
    ASSERT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.Entry(25).Text, "System is ready for capturing");

    ASSERT_TRUE(sensor->Expose());
    EXPECT_TRUE(stored.empty());  // the events wait for the main thread
    RunQueue();
    ASSERT_EQ(stored.size(), 1u);
    CImage& image = *stored[0].Image;
    EXPECT_EQ(image.width, 1000u);
    EXPECT_EQ(image.height, 1400u);
    EXPECT_EQ(image.bits, 12u);
    EXPECT_EQ(image.type, static_cast<unsigned>(CImage::TypeGrey));
    EXPECT_EQ(ZuDazuduzPixel(image, 0, 700), 0u);
    // 4095 is the largest 12-bit value, 2^12 - 1. With 0 at the left edge of the same row, a
    // mirrored or inverted image would swap the two.
    EXPECT_EQ(ZuDazuduzPixel(image, 999, 700), 4095u);
    EXPECT_EQ(ZuDazuduzPixel(image, 2, 2), 4095u);  // the marker block: not flipped
    EXPECT_EQ(GetImageModality(image.info), rqitIntra);
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(image.info, orientation));
    EXPECT_EQ(orientation, 7);
    EXPECT_EQ(GetSeriesReceivedFrom(stored[0].Series->GetInfo()), rqcsZuDazuduz);
    // The second ready entry comes without another start: after an exposure the source stays armed
    // for the next image.
    EXPECT_EQ(statuses, (std::vector<std::string>{"0 System is ready for capturing", "1 Device busy",
                                                  "0 System is ready for capturing"}));

    capture->SetDeviceKindEnabled(25, 1);
    // The action carries the name of another source, yet it ends the running capture of kind 25,
    // as the disarmed sensor shows.
    handler.Capture("ActionEndCapture_ZORV", 0);
    EXPECT_FALSE(source->IsCapturing());
    EXPECT_EQ(sensor->Armed, -1);
    EXPECT_EQ(statuses.back(), "cleared");
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_FALSE(sensor->Expose());
    // Nothing more to end.
    EXPECT_FALSE(capture->EndCaptureAll());
    EXPECT_TRUE(shown.empty());
}

TEST_F(CZuDazuduzFixture, RefusedStartsAreReportedWithTheDeviceName)
{
    struct {
        const char* Name;
        std::function<void(CSimulatedZuDazuduzControl&)> Setup;
        std::vector<std::string> Shown;
        std::size_t ReportedWhenMade;
    } cases[] = {
        {"sensor refuses", [](CSimulatedZuDazuduzControl& c) { c.Starts = false; },
         {"Capturing with TRM-450 could not be started."}, 0},
        {"no sensor", [](CSimulatedZuDazuduzControl& c) { c.Devices.clear(); },
         {"Capturing with TRM-450 could not be started."}, 0},
        {"control fails", [](CSimulatedZuDazuduzControl& c) { c.Initializes = false; },
         {"Capturing with TRM-450 could not be started."}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round has its own sink, so the count at its end covers the messages of one row.
        CRecordingMessageSink sink;
        CScopedMessageSink scope(&sink);
        Make(c.Setup);
        // Drops what making the source may have shown, so the comparison below sees the refused
        // start alone.
        shown.clear();
        EXPECT_FALSE(capture->StartCapture(25));
        EXPECT_EQ(shown, c.Shown);
        EXPECT_FALSE(source->IsCapturing());
        EXPECT_EQ(sensor->Armed, -1);
        // A control that fails says so while the source is made.
        EXPECT_EQ(sink.GetMessages().size(), c.ReportedWhenMade);
    }
    EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(CZuDazuduzFixture, AFailingInitialisationIsReportedOnce)
{
    CRecordingMessageSink sink;
    CScopedMessageSink scope(&sink);
    Make([](CSimulatedZuDazuduzControl& c) { c.Initializes = false; });
    // The source is built as an argument, before SetSource can attach it to the facade. Its
    // failure therefore arrives at the message sink and not at the facade's OnError.
    ASSERT_EQ(sink.GetMessages().size(), 1u);
    EXPECT_EQ(sink.GetMessages()[0].Text, "TRM-450 could not be initialized.");
    EXPECT_FALSE(capture->IsDeviceKindAvailable(25));
}

TEST_F(CZuDazuduzFixture, SensorErrorsAndBadFramesStoreNothing)
{
    Make();
    ASSERT_TRUE(capture->StartCapture(25));
    sensor->RaiseError(41, "Sensor overheated");
    RunQueue();
    // The message is a general one; neither the number 41 nor the sensor's own text appears in it.
    EXPECT_EQ(shown, (std::vector<std::string>{"Problems occurred during scanning with TRM-450."}));
    EXPECT_EQ(dialog.Entry(25).StatusKind, 3);
    EXPECT_EQ(dialog.Entry(25).Text, "Device error");
    // A frame of an impossible depth.
    shown.clear();
    sensor->Bits = 20;
    // The exposure itself succeeds. The depth of 20 bits is refused later, when the queued events
    // are handled, and nothing is stored.
    ASSERT_TRUE(sensor->Expose());
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"Problems occurred during scanning with TRM-450."}));
    // An image-ready event with no frame waiting.
    shown.clear();
    // Calls the handler directly, past the queue, so the error is there at once without RunQueue.
    sensor->OnImageReady(1);
    EXPECT_EQ(shown.size(), 1u);
    // The sensor is unplugged.
    sensor->RaiseDeviceRemoved();
    RunQueue();
    EXPECT_EQ(dialog.Entry(25).Text, "Device disconnected");
    // The sensor refuses to be disarmed: reported, and the capture still ends.
    shown.clear();
    sensor->Stops = false;
    // Asks the source itself and not the facade, so the answer is that of the source: false for
    // the refused disarming, although the capture is over.
    EXPECT_FALSE(capture->GetSource(csiZuDazuduz)->EndCapture(25));
    EXPECT_EQ(shown, (std::vector<std::string>{"Capturing with device TRM-450 could not be ended properly."}));
    EXPECT_FALSE(source->IsCapturing());
    EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(CZuDazuduzFixture, TheSetupDialogGoesToTheControl)
{
    Make();
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionTRM450Settings", 0);
    EXPECT_EQ(sensor->SetupShown, 1);
    // Makes the control refuse the dialog. The first opening worked without a capture running and
    // showed nothing, so the message below belongs to this second attempt.
    sensor->SetupOpens = false;
    handler.Capture("ActionTRM450Settings", 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"TRM-450 settings dialog could not be opened."}));
}

TEST_F(CZuDazuduzFixture, ReleaseWhileCapturingDropsWaitingEvents)
{
    Make();
    ASSERT_TRUE(capture->StartCapture(25));
    ASSERT_TRUE(sensor->Expose());
    // From here on capture, source and sensor point to released objects and must not be used. The
    // queued calls outlive them as well, so these have to notice that the source is gone and do
    // nothing.
    container.SetImageCapture(nullptr);
    RunQueue();
    EXPECT_TRUE(stored.empty());
    // Waiting events may be dropped, but the release itself still has to be logged.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "ZuDazuduzCapture released."), logs.end());
}

}  // namespace
