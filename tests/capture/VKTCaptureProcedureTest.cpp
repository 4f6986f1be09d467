// The plate-scanner source's capture procedures over simulated scanner
// controls, through the shell's actions, the facade and the container: a scan
// whose DICOM file reaches the store, the capture status entries it leaves,
// the end of a capture, refused and failed scans, an image left in the
// scanner, another workstation's reservation, settings dialogs and release.

#include "SourceFixtureQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "capture/RQImageCapture.h"
#include "capture/SimulatedVktControl.h"
#include "capture/VKTCapture.h"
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

namespace fs = std::filesystem;

namespace {

// Drives the capture facade from start to release and checks what a scan leaves in the log, the
// messages shown, the status entries and the store. The fixture gives the source a factory that
// builds one simulated control per kind and keeps raw pointers to them, so a test can set a
// control's answers before it calls the facade. A scan queues its events, and the source acts on
// them when RunQueue delivers them; several tests change a file or a setting in that gap. The raw
// pointers hold good while the facade lives, so tests that release it leave them alone afterwards.
class CConnectedDatabase : public TRQLiteDatabase {
public:
    bool IsConnected() override { return true; }
};

// One call of OnDeviceStatus, kept in the order it came. In the cases below StatusKind 0 goes with
// a ready or free device, 1 with a busy one or a pending image, 2 with waiting or a timeout, 3
// with an error or a cancelled scan, and 4 with a reservation by another workstation.
struct sStatus {
    int Kind;
    bool Active;
    int StatusKind;
    std::string Text;
};

// The container with the facade over a plate-scanner source with a Vistrel
// scanner (kind 10) and a Brisa unit (kind 16) on simulated controls; the
// controls' events wait in Queue until the test runs them. The capture status
// dialog follows the facade.
struct CVktCaptureFixture : ::testing::Test, CSourceFixtureQueue {
    // Wires the parts in order: error handler, source with its controls, dialog, recording
    // wrapper, then the container, which takes over the facade. The capture pointer is read from
    // the unique_ptr before that move, because facade is null afterwards.
    CVktCaptureFixture()
    {
        qttest::EnsureQtApplication();
        // The test's name is part of the path, so the tests do not read one another's image files.
        folder = fs::path(::testing::TempDir()) /
                 ("vkt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        auto facade = std::make_unique<TRQImageCapture>();
        capture = facade.get();
        // Sorts errors by their Silent flag: silent ones become log lines, the rest messages for
        // the user. A test that compares shown with a whole vector therefore also proves that no
        // further message appeared.
        facade->OnError = [this](TRQError& error) {
            (error.ErrorMessage.Silent ? logs : shown).push_back(error.ErrorMessage.Message);
        };
        facade->SetSource(csiVKT, std::make_unique<TRQVKTCapture>(
                                      std::vector<int>{10, 16},
                                      [this](int kind) {
                                          auto control = std::make_unique<CSimulatedVktControl>(
                                              [this](std::function<void()> call) { Queue.push_back(std::move(call)); });
                                          Configure(*control);
                                          // The raw pointer is noted before the move below empties
                                          // control; from then on the source owns the object.
                                          controls[kind] = control.get();
                                          return std::unique_ptr<IVktControl>(std::move(control));
                                      },
                                      folder.string()));
        source = static_cast<TRQVKTCapture*>(capture->GetSource(csiVKT));
        ConnectCaptureStatusDialog(*capture, dialog);
        // Wraps the handler that the dialog was connected with: the init capture copies it before
        // the assignment replaces it, so an update is recorded first and then still reaches the
        // dialog. The dialog must be connected before this line, or forward would not hold its
        // handler.
        facade->OnDeviceStatus = [this, forward = facade->OnDeviceStatus](int kind, bool active, int statusKind,
                                                                          const std::string& text) {
            statuses.push_back({kind, active, statusKind, text});
            forward(kind, active, statusKind, text);
        };
        container.SetImageCapture(std::move(facade));
        container.Components.Database = &database;
        // Takes the place of the real store: image and series are kept for the test to inspect,
        // the patient is ignored.
        container.Components.Routines.StoreCapturedImage =
            [this](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series) {
                stored.push_back({image, series});
            };
        // Delivers the events raised while the controls were opened, so a test begins with the
        // connection events already logged and no leftovers in the queue.
        RunQueue();
    }
    // Releases the facade while the targets of its handlers still exist, and before the folder
    // that holds the image files goes. The error_code overload reports a failed removal instead of
    // throwing it out of a destructor.
    ~CVktCaptureFixture() override
    {
        container.SetImageCapture(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    virtual void Configure(CSimulatedVktControl&) {}
    // Turns the recorded updates of one kind into comparable strings: {10, true, 1, "Device busy"}
    // gives "1 Device busy", and an inactive update gives "cleared" whatever its text. Updates of
    // other kinds are skipped, so the two scanners can be checked separately.
    std::vector<std::string> StatusTexts(int kind) const
    {
        std::vector<std::string> texts;
        for (const sStatus& s : statuses) {
            if (s.Kind == kind) {
                texts.push_back(s.Active ? std::to_string(s.StatusKind) + " " + s.Text : "cleared");
            }
        }
        return texts;
    }

    struct sStored {
        CSafePtr<CImage> Image;
        CSafePtr<CImageSeries> Series;
    };
    fs::path folder;
    std::map<int, CSimulatedVktControl*> controls;
    TRQImageCapture* capture = nullptr;
    TRQVKTCapture* source = nullptr;
    // Declared before the container: its facade logs while it is released.
    std::vector<sStatus> statuses;
    std::vector<sStored> stored;
    TRQCaptureStatusDialog dialog;
    CConnectedDatabase database;
    TRQComponentContainer container;
};

// Reads one 16-bit sample from the first frame, stored row by row: in an image 300 wide, (299,
// 150) is sample 150 * 300 + 299 = 45299. The caller must keep x and y inside the image, since
// nothing is checked here. It does not suit colour frames or frames of one byte per sample.
unsigned Pixel(CImage& image, unsigned x, unsigned y)
{
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.GetFrameBuffer(0));
    return samples[static_cast<std::size_t>(y) * image.width + x];
}

TEST_F(CVktCaptureFixture, InitialisationOpensEachScannerWithItsImageStore)
{
    EXPECT_TRUE(source->IsInitialized());
    EXPECT_TRUE(capture->IsDeviceKindAvailable(10));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(16));
    EXPECT_FALSE(capture->IsDeviceKindAvailable(11));  // no CENDRO attached
    // The kind is a folder in the path, so two scanners can use the same file name without
    // overwriting each other's image.
    EXPECT_EQ(controls[10]->ImageStore, (folder / "VKT" / "10" / "ScannedVKTImage.dcm").string());
    EXPECT_EQ(controls[10]->ImageFormat, kVktImageFormatDicom);
    // The connection event of a scanner that is not capturing sets no entry.
    EXPECT_TRUE(Logged("Vistrel - Control status event received: SoS_CONNECTED"));
    EXPECT_TRUE(statuses.empty());
}

// Follows one scan all the way: start through the shell's action, scan, delivery, pixel check,
// end. The order matters, since the state checked after the start (reserved, active, entry shown)
// is what the end has to undo.
TEST_F(CVktCaptureFixture, AScanReachesTheStoreAndTheStatusEntriesFollowIt)
{
    // Set before the start because the start passes the name on to the scanner, where it is
    // checked below in its formatted form.
    TRQPatientName name;
    name.FirstName = "Jane";
    name.LastName = "Doe";
    capture->SetPatientName(name);
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionStartCapture_Vistrel", 0);
    // The streamed shown[0] is evaluated when the assertion fails, and then the vector has an
    // element; on success the index is not touched.
    ASSERT_TRUE(shown.empty()) << shown[0];
    CSimulatedVktControl& scanner = *controls[10];
    EXPECT_TRUE(source->IsCapturing(10));
    EXPECT_TRUE(scanner.Reserved);
    EXPECT_TRUE(scanner.ScanActive);
    EXPECT_EQ(scanner.PatientName, FormatPatientName(name, true, false));
    EXPECT_TRUE(Logged("Vistrel - Device successfully reserved."));
    EXPECT_TRUE(Logged("Vistrel - Scan successfully activated."));
    EXPECT_TRUE(Logged("Vistrel - Patient name successfully updated."));
    ASSERT_TRUE(dialog.IsVisible());
    EXPECT_TRUE(dialog.Entry(10).Visible);
    EXPECT_EQ(dialog.Entry(10).Text, "System is ready for capturing");

    // The sizes differ from each other so that swapped width and height would be noticed, and 12
    // bits make the brightest sample 2^12 - 1 = 4095.
    scanner.Width = 300;
    scanner.Height = 200;
    scanner.Bits = 12;
    ASSERT_TRUE(scanner.Scan());
    EXPECT_TRUE(stored.empty());  // the events wait for the main thread
    RunQueue();
    ASSERT_EQ(stored.size(), 1u);
    CImage& image = *stored[0].Image;
    EXPECT_EQ(image.width, 300u);
    EXPECT_EQ(image.height, 200u);
    // The ramp runs from 0 at the left to the top of 12 bits at the right,
    // the marker block in the top-left corner: the frame is not flipped.
    EXPECT_EQ(Pixel(image, 0, 150), 0u);
    EXPECT_EQ(Pixel(image, 299, 150), 4095u);
    // Without the marker block the ramp would give 27 here, as it does at the same x near the
    // bottom edge, so 4095 shows that the block is at the top.
    EXPECT_EQ(Pixel(image, 2, 2), 4095u);
    EXPECT_EQ(Pixel(image, 2, 198), 27u);  // 2 * 4095 / 299
    EXPECT_EQ(GetImageModality(image.info), rqitIntra);
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(image.info, orientation));
    EXPECT_EQ(orientation, 7);
    EXPECT_EQ(GetSeriesReceivedFrom(stored[0].Series->GetInfo()), rqcsVKT);
    // The image was taken from the scanner and its file removed.
    EXPECT_FALSE(scanner.Pending);
    EXPECT_FALSE(fs::exists(scanner.ImageStore));
    EXPECT_TRUE(Logged("Vistrel - Image discarded successfully."));
    EXPECT_TRUE(Logged("Vistrel - End of image event received: SoS_OK"));
    // The entry goes from ready to busy and back within a single scan; the whole list is compared,
    // so a repeated or missing update fails the test.
    EXPECT_EQ(StatusTexts(10), (std::vector<std::string>{"0 System is ready for capturing", "1 Device busy",
                                                         "0 System is ready for capturing"}));
    EXPECT_TRUE(Logged("Vistrel - Device state changed: Device busy"));

    capture->SetDeviceKindEnabled(10, 1);
    // The action's name mentions another device than the one started, yet it ends the capture of
    // kind 10, as the next checks show.
    handler.Capture("ActionEndCapture_ZORV", 0);
    EXPECT_FALSE(source->IsCapturing(10));
    EXPECT_FALSE(scanner.Reserved);
    EXPECT_TRUE(Logged("Vistrel - Device was freed successfully."));
    EXPECT_TRUE(Logged("Vistrel - Device state was cleared."));
    EXPECT_EQ(StatusTexts(10).back(), "cleared");
    EXPECT_FALSE(dialog.IsVisible());
    // A second end finds nothing capturing.
    logs.clear();
    EXPECT_FALSE(capture->EndCaptureAll());
    EXPECT_TRUE(Logged("Vistrel - Capture end failed. Device is not capturing."));
    EXPECT_TRUE(shown.empty());
}

// The image type comes from the IMAGETYPE entry in the scan's parameter string; a string without
// that entry falls back to the panorama type for this unit.
TEST_F(CVktCaptureFixture, TheUnitsProgrammeChoosesTheImageType)
{
    CSimulatedVktControl& unit = *controls[16];
    unit.ImageParms = "IMAGETYPE=P4LZTCEPHLAT;DEVICE=Brisa;DOSE=3";
    ASSERT_TRUE(capture->StartCapture(16));
    ASSERT_TRUE(unit.Scan());
    // Changed before the first scan's events run, and the first image is still a cephalo image:
    // the parameters travel with the scan and are not read from the control at delivery.
    unit.ImageParms = "DEVICE=Brisa";  // no type: a unit takes panoramas
    RunQueue();
    ASSERT_TRUE(unit.Scan());
    RunQueue();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(GetImageModality(stored[0].Image->info), rqitCephalo);
    EXPECT_EQ(GetImageModality(stored[1].Image->info), rqitPanorama);
    EXPECT_TRUE(Logged("Brisa - Loading image with params: IMAGETYPE=P4LZTCEPHLAT;DEVICE=Brisa;DOSE=3"));
}

// Runs four starts that fail at different steps: reservation held elsewhere, reservation error,
// activation refused, and no device at all. After each one the scanner must be neither reserved
// nor active, and exactly one message must have been shown.
TEST_F(CVktCaptureFixture, RefusedStartsLeaveTheScannerFree)
{
    struct {
        const char* Name;
        // Setup changes the scanner's answers before the start, Shown is the full message for the
        // user and Line a log line that must be among those written.
        std::function<void(CSimulatedVktControl&)> Setup;
        int Kind;
        const char* Shown;
        const char* Line;
    } cases[] = {
        {"another workstation", [](CSimulatedVktControl& c) { c.OtherWorkstation = "WS-2"; }, 10,
         "Device is being used from another workstation (Vistrel).",
         "Vistrel - Device could not be reserved: another workstation holds it."},
        {"reservation error", [](CSimulatedVktControl& c) { c.ReserveAnswer = SoS_SCANNERERROR; }, 10,
         "Scanner could not be reserved.", "Vistrel - Device could not be reserved: SoS_SCANNERERROR"},
        {"scan refused", [](CSimulatedVktControl& c) { c.ActivateAnswer = SoS_IOERROR; }, 10,
         "Scanning could not be activated for device Vistrel.", "Vistrel - Error code: SoS_IOERROR"},
        {"no such device", [](CSimulatedVktControl&) {}, 11, "Capturing with CENDRO could not be started.",
         "CENDRO - Capture start failed. Device is not enabled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new control supplies the default answers, which are copied back so that one case's
        // refusal does not carry over into the next.
        CSimulatedVktControl fresh;
        CSimulatedVktControl& scanner = *controls[10];
        scanner.OtherWorkstation = fresh.OtherWorkstation;
        scanner.ReserveAnswer = fresh.ReserveAnswer;
        scanner.ActivateAnswer = fresh.ActivateAnswer;
        c.Setup(scanner);
        shown.clear();
        logs.clear();
        EXPECT_FALSE(capture->StartCapture(c.Kind));
        EXPECT_EQ(shown, (std::vector<std::string>{c.Shown}));
        EXPECT_TRUE(Logged(c.Line));
        EXPECT_FALSE(source->IsCapturing(c.Kind));
        // This matters for the refused scan: there the reservation has already succeeded when the
        // activation fails, so the start has to give the scanner back.
        EXPECT_FALSE(scanner.Reserved);
        EXPECT_FALSE(scanner.ScanActive);
        // Runs leftover events inside their own case; the next one then clears their log lines
        // with the rest.
        RunQueue();
    }
    EXPECT_FALSE(dialog.IsVisible());
    // A scanner without reservation serves whoever asks.
    controls[10]->OtherWorkstation.clear();
    // Unlike SoS_SCANNERERROR above, this answer does not stop the start: the failed reservation
    // is logged, no message is shown and capturing goes on. The activation answer is back at its
    // default, because the fourth case restored it.
    controls[10]->ReserveAnswer = SoS_NOTSUPPORTED;
    shown.clear();
    EXPECT_TRUE(capture->StartCapture(10));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Logged("Vistrel - Device could not be reserved: SoS_NOTSUPPORTED"));
}

// Four scans go wrong in different ways within one capture that is started once, which also shows
// that a failed scan does not end the capture. The shown messages are cleared between them so that
// each step is compared with its own message.
TEST_F(CVktCaptureFixture, FailedAndUnreadableScansStoreNothing)
{
    CSimulatedVktControl& scanner = *controls[10];
    ASSERT_TRUE(capture->StartCapture(10));
    // The user cancels the scan on the scanner.
    scanner.EndCode = SoS_CANCELLED;
    ASSERT_TRUE(scanner.Scan());
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"Problems occurred during scanning with Vistrel."}));
    EXPECT_TRUE(Logged("Vistrel - End of image event received: SoS_CANCELLED"));
    EXPECT_EQ(dialog.Entry(10).StatusKind, 3);
    EXPECT_EQ(dialog.Entry(10).Text, "Operation cancelled.");
    // A file that is no DICOM image is refused and taken from the scanner.
    shown.clear();
    scanner.EndCode = SoS_OK;
    ASSERT_TRUE(scanner.Scan());
    // Overwrites the file between the scan and the delivery. The temporary stream closes at the
    // end of the statement, so the text is on file before RunQueue makes the source read it.
    std::ofstream(scanner.ImageStore, std::ios::trunc) << "not an image";
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"Image could not be loaded."}));
    // The unreadable image is discarded too; left pending, it would be met again at the next
    // start.
    EXPECT_FALSE(scanner.Pending);
    // The file vanished before it was read.
    shown.clear();
    ASSERT_TRUE(scanner.Scan());
    fs::remove(scanner.ImageStore);
    RunQueue();
    EXPECT_EQ(shown, (std::vector<std::string>{"File could not be loaded."}));
    EXPECT_TRUE(Logged("Vistrel - Error code: SoS_READERROR"));
    // The scanner refuses to discard: the image is stored, the failure shown.
    shown.clear();
    // Discarding comes after the image has been read, so a refusal here costs a message but not
    // the image: stored grows to one.
    scanner.DiscardAnswer = SoS_SYSTEMERROR;
    ASSERT_TRUE(scanner.Scan());
    RunQueue();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(shown, (std::vector<std::string>{"Image could not be discarded from the scanner."}));
}

// The image file and the Pending flag are set by hand, without a scan and its events. The source
// has to notice the flag during the start, and the image is stored before StartCapture returns,
// since no RunQueue follows.
TEST_F(CVktCaptureFixture, AnImageLeftInTheScannerIsTakenWhenTheCaptureStarts)
{
    CSimulatedVktControl& scanner = *controls[10];
    ASSERT_TRUE(scanner.WriteImageFile(scanner.ImageStore));
    scanner.Pending = true;
    ASSERT_TRUE(capture->StartCapture(10));
    EXPECT_TRUE(Logged("Vistrel - Image waiting on the device detected."));
    ASSERT_EQ(stored.size(), 1u);
    // The test sets no size, so 640 is the width the simulated control uses by default.
    EXPECT_EQ(stored[0].Image->width, 640u);
    EXPECT_FALSE(scanner.Pending);
}

// Feeds the unit a row of events and compares log line, entry text and status kind after each. The
// capture must be running first, because a scanner that is not capturing gets no entry.
TEST_F(CVktCaptureFixture, MultiWorkstationStatesAndStatusEventsBecomeEntries)
{
    ASSERT_TRUE(capture->StartCapture(16));
    // Clears the events of the start out of the queue, so that the entry checked in the loop
    // reflects the event just raised.
    RunQueue();
    CSimulatedVktControl& unit = *controls[16];
    struct {
        // Chooses the route: true raises a multi-workstation state with a workstation name, false
        // a plain status code. Each multi-workstation row passes "WS-7", but the name turns up in
        // the text and log of the reserved one alone.
        bool Mc;
        std::int32_t Code;
        const char* Text;
        int StatusKind;
        const char* Line;
    } events[] = {
        {true, SoS_MC_RESERVED_OTHER, "Reserved for workstation \"WS-7\"", 4,
         "Brisa - Multi-workstation state: Reserved by another workstation (WS-7)"},
        {true, SoS_MC_DISCONNECTED, "Device disconnected", 3, "Brisa - Multi-workstation state: Disconnected"},
        {true, SoS_MC_ERROR, "Device error", 3, "Brisa - Multi-workstation state: Scanner error"},
        {true, SoS_MC_FREE, "Device available", 0, "Brisa - Multi-workstation state: Free"},
        {false, SoS_DISCONNECTED, "Waiting for scanner", 2, "Brisa - Control status event received: SoS_DISCONNECTED"},
        {false, SoS_TIMEOUT, "Timeout.", 2, "Brisa - Control status event received: SoS_TIMEOUT"},
        {false, SoS_IMAGEPENDING, "Image pending.", 1, "Brisa - Control status event received: SoS_IMAGEPENDING"},
        {false, SoS_CONNECTED, "System is ready for capturing", 0,
         "Brisa - Control status event received: SoS_CONNECTED"},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.Text);
        if (e.Mc) {
            unit.RaiseMCStatus(e.Code, "WS-7");
        } else {
            unit.RaiseStatus(e.Code);
        }
        RunQueue();
        EXPECT_TRUE(Logged(e.Line));
        EXPECT_EQ(dialog.Entry(16).Text, e.Text);
        EXPECT_EQ(dialog.Entry(16).StatusKind, e.StatusKind);
        EXPECT_TRUE(dialog.Entry(16).Active);
    }
    // A code without a name is logged with its number and leaves the entry as it was, which is the
    // text set by the table's last row.
    unit.RaiseStatus(99);
    RunQueue();
    EXPECT_TRUE(Logged("Brisa - Control status event received: Unknown (99)"));
    EXPECT_EQ(dialog.Entry(16).Text, "System is ready for capturing");
}

// Tries both dialogs before a capture, then during one, then on a kind without a control, and
// expects a different message for each kind of refusal.
TEST_F(CVktCaptureFixture, SettingsDialogsOnlyWhileCapturing)
{
    EXPECT_FALSE(capture->ShowDeviceDialog(10, "Setup"));
    EXPECT_FALSE(capture->ShowDeviceDialog(10, "Maintenance"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Vistrel settings can be changed only when capturing is activated.",
                                               "Vistrel maintenance tool can be used only when capturing is activated."}));
    ASSERT_TRUE(capture->StartCapture(10));
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionVistrelSettings", 0);
    handler.Capture("ActionVistrelMaintenanceTool", 0);
    // A count of one shows that the refused attempt before the start did not get as far as the
    // control.
    EXPECT_EQ(controls[10]->SetupShown, 1);
    EXPECT_EQ(controls[10]->MaintenanceShown, 1);
    EXPECT_TRUE(Logged("Vistrel - Opening settings dialog (Setup)"));
    EXPECT_TRUE(Logged("Vistrel - Maintenance dialog opened successfully."));
    // A device without connection.
    shown.clear();
    EXPECT_FALSE(capture->ShowDeviceDialog(12, "Setup"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Scan Trova settings dialog could not be opened."}));
}

// The scan's events are still queued when the facade goes. Running them afterwards must store
// nothing and must not reach the destroyed controls, so a queued call has to be able to outlive
// its source.
TEST_F(CVktCaptureFixture, ReleaseWhileCapturingClosesTheScannersAndDropsWaitingEvents)
{
    ASSERT_TRUE(capture->StartCapture(10));
    ASSERT_TRUE(controls[10]->Scan());
    container.SetImageCapture(nullptr);  // releases the facade and its sources
    RunQueue();
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(Logged("Vistrel - Connection closed."));
    EXPECT_TRUE(Logged("Vistrel - Device finalized."));
    EXPECT_TRUE(Logged("Brisa - Device finalized."));
    EXPECT_TRUE(Logged("VKTCapture released."));
}

// A close that fails is shown to the user but does not stop the release: the connection is logged
// as closed all the same. The message still arrives because shown outlives the facade.
TEST_F(CVktCaptureFixture, AScannerThatWillNotCloseIsReportedAtRelease)
{
    ASSERT_TRUE(capture->StartCapture(10));
    controls[10]->CloseAnswer = SoS_SCANNERERROR;
    shown.clear();
    container.SetImageCapture(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Scanner could not be closed."}));
    EXPECT_TRUE(Logged("Vistrel - Connection closed."));
}

// Disabling a device in use has to end its capture and free its reservation before the device
// counts as unavailable; the other scanner stays available. Once enabled again, the device takes a
// new start as before.
TEST_F(CVktCaptureFixture, DisablingADeviceEndsItsCaptureAndKeepsItFromCapturing)
{
    CSimulatedVktControl& scanner = *controls[10];
    ASSERT_TRUE(capture->StartCapture(10));
    ASSERT_TRUE(source->SetDeviceEnableStatus(10, false));
    EXPECT_FALSE(scanner.DeviceEnabled);
    EXPECT_FALSE(source->IsCapturing(10));
    EXPECT_FALSE(scanner.Reserved);
    EXPECT_FALSE(capture->IsDeviceKindAvailable(10));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(16));
    logs.clear();
    EXPECT_FALSE(capture->StartCapture(10));
    EXPECT_TRUE(Logged("Vistrel - Capture start failed. Device is not enabled."));
    EXPECT_EQ(shown, (std::vector<std::string>{"Capturing with Vistrel could not be started."}));
    ASSERT_TRUE(source->SetDeviceEnableStatus(10, true));
    EXPECT_TRUE(scanner.DeviceEnabled);
    EXPECT_TRUE(capture->StartCapture(10));
    EXPECT_TRUE(scanner.ScanActive);
}

// EnableAnswer covers both directions, so the same field makes the driver refuse to enable kind 10
// and to disable kind 16. Kind 11 has no control and must fail both ways even though its row says
// SoS_OK.
TEST_F(CVktCaptureFixture, ADriverThatRefusesToEnableOrDisableIsReported)
{
    const struct {
        int Kind;
        bool Enable;
        std::int32_t Answer;
        std::string Shown;
    } cases[] = {
        {10, true, SoS_SYSTEMERROR, "Device Vistrel could not be enabled."},
        {16, false, SoS_NOTSUPPORTED, "Device Brisa could not be disabled."},
        // No device of the kind is attached.
        {11, true, SoS_OK, "Device CENDRO could not be enabled."},
        {11, false, SoS_OK, "Device CENDRO could not be disabled."},
    };
    for (const auto& c : cases) {
        shown.clear();
        // Checks first because operator[] on the map would insert a null pointer for kind 11,
        // which the assignment would then dereference.
        if (controls.count(c.Kind)) {
            controls[c.Kind]->EnableAnswer = c.Answer;
        }
        EXPECT_FALSE(source->SetDeviceEnableStatus(c.Kind, c.Enable)) << c.Shown;
        EXPECT_EQ(shown, std::vector<std::string>{c.Shown});
    }
    // A refused change leaves the device as it was.
    EXPECT_TRUE(capture->IsDeviceKindAvailable(10));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(16));
}

// Compares whole errors rather than the texts in shown, because the names of the blocking devices
// are in Details. An empty list passes, a filled one is joined with ", ", and a kind without a
// control gives its own message.
TEST_F(CVktCaptureFixture, IncompatibleDevicesBlockTheInstallation)
{
    std::vector<TRQError> errors;
    capture->OnError = [&](TRQError& error) {
        if (!error.ErrorMessage.Silent) {
            errors.push_back(error);
        }
    };
    EXPECT_TRUE(source->CheckInstallation(10));
    controls[16]->IncompatibleDevices = {"Old scanner", "Other unit"};
    EXPECT_FALSE(source->CheckInstallation(16));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Incompatible devices block installation.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Old scanner, Other unit");
    EXPECT_FALSE(source->CheckInstallation(12));  // no device of the kind
    EXPECT_EQ(errors.back().ErrorMessage.Message, "Control does not exist.");
}

// The text lists driver, scanner name, version and status, then image types, then programmes, one
// per line with no line break at the end. Known codes are put into words, while an unknown one
// such as P9NEW is passed through unchanged.
TEST_F(CVktCaptureFixture, DeviceInformationListsTheDriverScannerAndImageTypes)
{
    CSimulatedVktControl& unit = *controls[16];
    unit.Info.DriverVersion = "3.0.2";
    unit.Info.ImageTypes = {"PANORAMIC", "CEPHALOMETRIC"};
    unit.Info.Programmes = {"P1LZTPAN", "P2LZTCHILD", "P4LZTCEPHLAT", "P4LZTCEPHPA", "P9NEW"};
    std::string text;
    ASSERT_TRUE(source->GetDeviceInformation(16, text));
    EXPECT_EQ(text, "DRIVER VERSION: 3.0.2\nSCANNER NAME: Simulated scanner\nSCANNER VERSION: 1.0\nSTATUS: "
                    "Connected\nPanoramic\nCephalometric\nAdult Panoramic\nChild Panoramic\nLateral Ceph\nPA "
                    "Ceph\nP9NEW");
    EXPECT_TRUE(shown.empty());
    unit.InfoAnswer = SoS_DISCONNECTED;
    EXPECT_FALSE(source->GetDeviceInformation(16, text));
    // The string still held the first call's text, so this shows that a failed query empties it.
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"VKT device information could not be retrieved. Unknown error "
                                               "occurred."}));
}

// Works without the fixture because the failure happens in the source's constructor, before a
// facade exists to report it. Either refusal must leave the source uninitialised, and a facade
// given such a source must refuse to start.
TEST(VKTCaptureInitialisation, AStoreOrFormatTheScannerRefusesLeavesTheDeviceUnavailable)
{
    struct {
        const char* Name;
        std::function<void(CSimulatedVktControl&)> Setup;
        const char* Shown;
    } cases[] = {
        {"store", [](CSimulatedVktControl& c) { c.ImageStoreAnswer = SoS_INVALIDPATH; }, "Image store could not be set."},
        {"open", [](CSimulatedVktControl& c) { c.Opens = false; }, "Scanner could not be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> shown;
        // The errors go out during construction: caught through the message sink.
        CRecordingMessageSink sink;
        // Has to be in force before the source is constructed; each case gets its own sink, so one
        // message in it belongs to this case.
        CScopedMessageSink scope(&sink);
        auto source = std::make_unique<TRQVKTCapture>(
            std::vector<int>{13}, [&](int) {
                // Events are dropped here, as the test looks at nothing that arrives through the
                // queue.
                auto control = std::make_unique<CSimulatedVktControl>([](std::function<void()>) {});
                c.Setup(*control);
                return std::unique_ptr<IVktControl>(std::move(control));
            },
            ::testing::TempDir());
        ASSERT_EQ(sink.GetMessages().size(), 1u);
        EXPECT_EQ(sink.GetMessages()[0].Text, c.Shown);
        EXPECT_FALSE(source->IsInitialized());
        EXPECT_FALSE(source->IsDeviceKindAvailable(13));
        TRQImageCapture facade;
        facade.OnShowMessage = [&](const std::string& text) { shown.push_back(text); };
        facade.SetSource(csiVKT, std::move(source));
        EXPECT_FALSE(facade.StartCapture(13));
        EXPECT_EQ(shown, (std::vector<std::string>{"Capturing is not initialized."}));
    }
}

}  // namespace
