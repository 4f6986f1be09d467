// The CBCT source: its mailbox, its messages and log, the form's states, and
// end to end against the stand-in unit (ql_cbct_unit) on a loopback port:
// a scout and a 20-slice volume reach the container's store; a unit that
// drops the line mid-image, one that stays silent, one that sends a
// malformed frame; a full mailbox; shutdown within the link's time-out.

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>

#include "capture/CBCTCapture.h"
#include "capture/CbctProtocol.h"
#include "capture/RQImageCapture.h"
#include "capture/qt/CBCTCaptureForm.h"
#include "container/RQComponentContainer.h"
#include "coretal/MessageSink.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "controls/qt/RQAnimatedLabel.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "platform/System.h"
#include "settings/MainThreadInvoker.h"
#include "support/qt/QtTestSupport.h"

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawn so that the
// unit inherits the test's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The source owns its form, so the states are recorded in a vector that belongs to the test and
// can be read after the form is gone. That vector has to outlive the source.
class CRecordingForm : public ICBCTCaptureForm {
public:
    explicit CRecordingForm(std::vector<int>& states) : States(states) {}
    void SetState(int state) override { States.push_back(state); }
    void SetInfoText(const std::string&) override {}
    std::vector<int>& States;
};

// The stand-in unit, started with a script; killed and reaped at the end.
class CUnit {
public:
    // Starts the program and returns only when it has published its port, or when the wait is used
    // up. Check Port or the connection afterwards, because a constructor that gave up doesn't
    // report it.
    CUnit(const std::string& script, const fs::path& folder, const std::vector<std::string>& extra = {})
    {
        PortFile = (folder / "port").string();
        LogFile = (folder / "unit.log").string();
        std::vector<std::string> args = {QL_CBCT_UNIT_PATH, "--script", script, "--port-file", PortFile,
                                         "--log-file", LogFile};
        args.insert(args.end(), extra.begin(), extra.end());
        // posix_spawn wants a null-terminated array of writable strings. The pointers refer into
        // args, so args mustn't change once this array is filled.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&Pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            // Zero marks that there is no process. The destructor and WaitExit both test for it
            // before they use the number.
            Pid = 0;
            return;
        }
        // The unit picks its own port and tells it through this file. The limit is 18000 rounds of
        // 10 ms, three minutes, which leaves room for a heavily loaded machine.
        for (int i = 0; i < 18000 && !fs::exists(PortFile); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // If the file didn't appear, nothing is read and Port stays 0.
        std::ifstream(PortFile) >> Port;
    }
    ~CUnit()
    {
        // The test matters: kill with process id 0 would signal the whole process group, the test
        // program included. The waitpid after the signal reaps the child, so no zombie is left
        // behind.
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            int status = 0;
            ::waitpid(Pid, &status, 0);
        }
    }
    // Waits for the unit to end by itself (it ends after message 9).
    bool WaitExit(int ms = 3000)
    {
        // Polls without blocking, 300 rounds for the default 3000 ms.
        for (int i = 0; i < ms / 10 && Pid > 0; ++i) {
            int status = 0;
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                // The child has been reaped by the call above, so its number may be given to
                // another process. Clearing it keeps the destructor from signalling a stranger.
                Pid = 0;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Pid == 0;
    }
    // Gives one string for each line of the unit's log, for example "4" or "7 Doe, Jane". Tests
    // call it after WaitExit, when the unit has ended and its log is complete.
    std::vector<std::string> Received() const
    {
        std::vector<std::string> lines;
        std::ifstream in(LogFile);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    pid_t Pid = 0;
    int Port = 0;
    std::string PortFile, LogFile;
};

// Holds what the capture tests share: a folder, a queued invoker that the test thread serves
// itself, and lists filled by the source's callbacks. A test calls Make, drives the source with
// Serve or with direct reports, and then reads the lists.
struct CCbctFixture : ::testing::Test {
    void SetUp() override
    {
        // Process id and test name together keep test programs that run side by side out of each
        // other's folders.
        Folder = fs::temp_directory_path() /
                 ("ql_cbct_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Folder);
        // Declares the test thread to be the main thread. Calls queued from other threads then
        // wait until Serve runs them here, so the lists below are filled without locks.
        invoker.SetMainThread(std::this_thread::get_id());
    }
    void TearDown() override
    {
        // Destroying the source runs its shutdown, which still logs and reports form states. It
        // therefore goes first, while the invoker and the lists exist.
        source.reset();
        std::error_code ec;
        // This overload reports through ec and doesn't throw, so a folder that can't be removed
        // doesn't fail the test.
        fs::remove_all(Folder, ec);
    }
    void Make(const TRQCBCTSettings& settings)
    {
        // The callbacks are attached only after the constructor has run, so what the constructor
        // reports directly isn't in these lists. A second Make builds the new source before the
        // old one is destroyed, which is why tests that loop reset the source themselves.
        source = std::make_unique<TRQCBCTCapture>(settings, std::make_unique<CRecordingForm>(formStates), &invoker);
        source->OnError = [this](TRQImageCaptureSource*, TRQError& e) {
            // Function and message are joined with a colon and a blank. HasLog compares against
            // exactly this form.
            logs.push_back(e.ErrorMessage.Function + ": " + e.ErrorMessage.Message);
        };
        source->OnShowMessage = [this](const std::string& text) { messages.push_back(text); };
        source->OnImageCaptured = [this](TRQImageCaptureSource*, int kind, const CSafePtr<CImage>& image) {
            images.push_back({kind, image});
        };
    }
    // The time-out is in milliseconds. Tests about silent units lower it, so that the expected
    // abort comes soon.
    TRQCBCTSettings UnitSettings(const CUnit& unit, int timeoutMs = 5000)
    {
        TRQCBCTSettings s;
        s.Address = "127.0.0.1";
        s.Port = unit.Port;
        s.TimeoutMs = timeoutMs;
        return s;
    }
    // Serves the invoker until done or the time passed.
    bool Serve(const std::function<bool()>& done, int ms = 5000)
    {
        // A steady clock isn't moved by changes of the system time, so the limit holds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Runs the calls queued for the main thread. Without this step nothing that arrives
            // over the link could change what done looks at. As done is asked first, a condition
            // that already holds returns at once.
            invoker.ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Matches a whole entry, not a part of one; tests that look for a fragment search the list
    // themselves.
    bool HasLog(const std::string& text) const { return std::find(logs.begin(), logs.end(), text) != logs.end(); }

    fs::path Folder;
    CQueuedMainThreadInvoker invoker;
    std::vector<int> formStates;
    std::vector<std::string> logs, messages;
    std::vector<std::pair<int, CSafePtr<CImage>>> images;
    // Declared last, so it is destroyed before the lists and the invoker it refers to, even where
    // TearDown hasn't reset it.
    std::unique_ptr<TRQCBCTCapture> source;
};

TEST(CBCTMailBox, IdsStartAtOneRotateAndSkipIdsInUse)
{
    TRQMailBox<int> box;
    EXPECT_EQ(box.Put(10), 1);
    EXPECT_EQ(box.Put(11), 2);
    int value = 0;
    // Ids 1 and 2 stay occupied while every id from 3 to 65535 is given out and taken back at
    // once. This drives the 16-bit counter to its end without filling the box.
    for (int i = 3; i <= 65535; ++i) {
        const std::uint16_t id = box.Put(i);
        ASSERT_TRUE(box.Take(id, value));
    }
    EXPECT_EQ(box.GetLastId(), 65535);
    // 1 and 2 are still in the box: the next id is 3.
    EXPECT_EQ(box.Put(12), 3);
    ASSERT_TRUE(box.Take(1, value));
    EXPECT_EQ(value, 10);
    // Taking a message removes it, so the same id finds nothing the second time.
    EXPECT_FALSE(box.Take(1, value));
}

TEST(CBCTMailBox, AFullBoxThrowsAndStaysUsable)
{
    TRQMailBox<int> box;
    for (std::size_t i = 0; i < TRQMailBox<int>::MaxMessages; ++i) {
        box.Put(static_cast<int>(i));
    }
    // The refused message must leave the box as it was, which the size check below confirms.
    EXPECT_THROW(box.Put(1), eMailBoxFull);
    EXPECT_EQ(box.Size(), TRQMailBox<int>::MaxMessages);
    int value = 0;
    ASSERT_TRUE(box.Take(5, value));
    // One free place is enough to put again, but the number isn't the freed 5: ids go on upward
    // and gaps aren't filled first.
    EXPECT_EQ(box.Put(99), 1025);
}

TEST(CBCTFormState, TextsColoursAndAnimation)
{
    // The function takes this text by reference and changes it: state 1 empties it. A state 5
    // after that shows "Image ready, " with nothing behind the comma.
    std::string info = "abc";
    TRQCBCTFormView view = CBCTFormView(5, info);
    EXPECT_EQ(view.Text, "Image ready, abc");
    view = CBCTFormView(1, info);
    EXPECT_EQ(view.Text, "Ready for capturing");
    EXPECT_TRUE(view.Green);
    EXPECT_TRUE(info.empty());
    EXPECT_EQ(CBCTFormView(5, info).Text, "Image ready, ");
    // A state without a text of its own still shows the form, with an empty label and neither
    // colour nor animation. Only state 0 hides it.
    view = CBCTFormView(9, info);
    EXPECT_TRUE(view.Visible);
    EXPECT_EQ(view.Text, "");
    EXPECT_FALSE(view.Green);
    EXPECT_FALSE(view.Animated);
    EXPECT_TRUE(CBCTFormView(2, info).Animated);
    view = CBCTFormView(0, info);
    EXPECT_FALSE(view.Visible);
    EXPECT_FALSE(view.Animated);
}

TEST(CBCTCaptureFormWidget, StatesOneAndFive)
{
    qttest::EnsureQtApplication();
    TRQCBCTCaptureForm form;
    form.SetState(1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.IsGreen());
    EXPECT_EQ(form.GetStatusLabel()->GetCaption(), "Ready for capturing");
    qttest::SaveScreenshot(&form, "cbct_form_state1");
    QImage image = qttest::GrabImage(form.GetStatusLabel());
    // Looks at what was painted and not just at the flag: more than a quarter of the label's
    // pixels must be close to the green (0, 128, 0).
    EXPECT_GT(qttest::CountPixels(image, image.rect(), QColor(0, 128, 0), 10), image.width() * image.height() / 4);
    // Set after state 1, because that state clears the text, as the test of the view function
    // shows.
    form.SetInfoText("scout");
    form.SetState(5);
    EXPECT_EQ(form.GetStatusLabel()->GetCaption(), "Image ready, scout");
    EXPECT_FALSE(form.IsGreen());
    qttest::SaveScreenshot(&form, "cbct_form_state5");
    form.SetState(2);
    EXPECT_TRUE(form.GetStatusLabel()->GetActive());
    form.SetState(0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.GetStatusLabel()->GetActive());
}

TEST_F(CCbctFixture, WithoutAUnitTheSourceRefusesAndFinalizesQuietly)
{
    // Default settings hold no address, so nothing is connected and the start ends with one
    // message to the user. Finalize in this state must succeed without leaving a trace in the log
    // or the mailbox.
    TRQCBCTSettings settings;  // no address
    Make(settings);
    EXPECT_FALSE(source->StartCapture(22));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot start Cone Beam 3D capture because there is no valid IP address defined. Check IP "
                           "address in Cone Beam 3D settings.");
    // Finalize in state 0: nothing sent, nothing logged, not initialized.
    EXPECT_TRUE(source->Finalize());
    EXPECT_TRUE(logs.empty());
    EXPECT_FALSE(source->IsInitialized());
    EXPECT_EQ(source->GetMailbox().Size(), 0u);
}

TEST_F(CCbctFixture, FreeSpaceIsCheckedBeforeAStart)
{
    TRQCBCTSettings settings;
    settings.Address = "127.0.0.1";
    settings.Port = 1;  // nothing listens: not connected
    settings.DatabasePath = Folder.string();
    settings.DriverPath = Folder.string();
    settings.TimeoutMs = 300;
    Make(settings);
    // Sizes are megabytes shifted into bytes. 399 and 3499 lie one below the limits of 400 and
    // 3500. The ull suffix is needed: 4000 << 20 is 4194304000, more than a 32-bit int holds. The
    // last row has enough space and fails on the missing connection, which shows that space is
    // checked first.
    struct {
        std::uint64_t Database, Driver;
        bool Fails;
        std::string Message;
    } cases[] = {
        {399ull << 20, 4000ull << 20, false,
         "Cannot start Cone Beam 3D capture because there is not enough space available on database. A minimum of "
         "400MB of free space is required."},
        {500ull << 20, 3499ull << 20, false,
         "Cannot start Cone Beam 3D capture because there is not enough space available on driver's path. A minimum "
         "of 3500MB of free space is required."},
        {0, 0, true,
         "Cannot start Cone Beam 3D capture because checking for free disk space failed. Check correct driverpath xml "
         "value."},
        {500ull << 20, 4000ull << 20, false,
         "Cannot start capture because there is no connection between the driver and Cone Beam 3D unit."},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the count of one below covers this start alone.
        messages.clear();
        // Replaces the real query, so the outcome doesn't depend on the disks of the machine that
        // runs the test.
        source->OnQueryFreeSpace = [&](const std::string&, std::uint64_t& bytes) {
            static int call = 0;
            bytes = (call++ % 2 == 0) ? c.Database : c.Driver;
            return !c.Fails;
        };
        EXPECT_FALSE(source->StartCapture(23));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.Message);
    }
}

TEST_F(CCbctFixture, AScoutAndAVolumeReachTheContainersStore)
{
    CUnit unit("exam", Folder);
    ASSERT_GT(unit.Port, 0);
    auto cbct = std::make_unique<TRQCBCTCapture>(UnitSettings(unit), std::make_unique<CRecordingForm>(formStates),
                                                 &invoker);
    // Ownership moves on to the facade and then to the container. This pointer stays usable until
    // the container's capture is replaced by null near the end.
    TRQCBCTCapture* raw = cbct.get();
    auto facade = std::make_unique<TRQImageCapture>();
    facade->SetSource(csiCBCT, std::move(cbct));
    TRQImageCapture* capture = facade.get();
    capture->OnError = [this](TRQError& e) { logs.push_back(e.ErrorMessage.Function + ": " + e.ErrorMessage.Message); };
    TRQComponentContainer container;
    container.SetImageCapture(std::move(facade));
    std::vector<std::pair<CSafePtr<CImage>, CSafePtr<CImageSeries>>> stored;
    // Takes the place of the routine that stores images. Image and series are kept through smart
    // pointers, so they can be examined after the capture is over.
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>& series) {
        stored.push_back({image, series});
    };
    // The connection alone isn't enough: the active kind is known only once the unit has reported
    // its device.
    ASSERT_TRUE(Serve([&] { return raw->IsConnected() && raw->GetActiveKind() == 22; }));
    EXPECT_TRUE(capture->IsDeviceKindAvailable(22));
    // The unit offers one kind at a time, so kind 23 is refused while 22 is active.
    EXPECT_FALSE(capture->IsDeviceKindAvailable(23));
    EXPECT_EQ(capture->GetSourceText(27), "QUENTAR 3Dx");
    TRQPatientName name;
    name.LastName = "Doe";
    name.FirstName = "Jane";
    capture->SetPatientName(name);
    ASSERT_TRUE(container.Components.ImageCapture->StartCapture(22));
    // The start puts the source into state 4 at once, before the unit has answered.
    EXPECT_EQ(raw->GetCurrentState(), 4);
    // Waits for both conditions: the second image may be stored before the unit has closed the
    // exam and brought the state back to 0.
    ASSERT_TRUE(Serve([&] { return stored.size() == 2 && raw->GetCurrentState() == 0; }));
    EXPECT_EQ(stored[0].first->frameCount, 1u);
    EXPECT_EQ(stored[0].first->width, 32u);
    EXPECT_EQ(GetImageModality(stored[0].first->info), rqitCBCTScout);
    // All 20 slices arrive as frames of a single image. Frames count from 0, so frame 19 used
    // below is the last one.
    EXPECT_EQ(stored[1].first->frameCount, 20u);
    EXPECT_EQ(GetImageModality(stored[1].first->info), rqitCBCTVolume);
    // The series records where it came from, apart from the modality that each image carries.
    EXPECT_EQ(GetSeriesReceivedFrom(stored[1].second->GetInfo()), rqcsCBCT);
    // Slice 19, pixel 5 as the unit made it.
    EXPECT_EQ(reinterpret_cast<std::uint16_t*>(stored[1].first->GetFrameBuffer(19))[5], 19 * 1000 + 5);
    EXPECT_TRUE(HasLog("CommMessageHandler: Active device is QUENTAR3D"));
    EXPECT_TRUE(HasLog("DoStartCapture: Normal exam capture started"));
    EXPECT_TRUE(HasLog("CommMessageHandler: Download progress: 50"));
    EXPECT_TRUE(HasLog("ProcessActionMessage: Received ExamCloseProcessed"));
    // The exam gave its images before the unit closed it.
    EXPECT_TRUE(std::none_of(logs.begin(), logs.end(), [](const std::string& line) {
        return line.find("stopped from the unit") != std::string::npos;
    }));
    EXPECT_TRUE(HasLog(
        "CommMessageHandler: Status:2 (imageactionrequest:0, imagestate:1, imagetype:2, imageprocessingtime:15, "
        "examstate:5, errorcode:0)"));
    // State 5 is passed through and not final, so it is searched for in the whole record of the
    // form.
    EXPECT_NE(std::find(formStates.begin(), formStates.end(), 5), formStates.end());
    // The unit got the start with the patient's name; shutting down sends 9.
    container.SetImageCapture(nullptr);
    // Message 9, sent when the source is destroyed, makes the unit end by itself. Waiting for that
    // end ensures that its log is complete before it is read.
    ASSERT_TRUE(unit.WaitExit());
    const std::vector<std::string> received = unit.Received();
    ASSERT_GE(received.size(), 2u);
    // The last name comes first, with a comma and a blank before the first name.
    EXPECT_EQ(received.front(), "7 Doe, Jane");
    EXPECT_EQ(received.back(), "9");
}

TEST_F(CCbctFixture, FinalizeInStateSevenPostsTwoThenSendsFourAndEight)
{
    CUnit unit("silent", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected() && source->GetActiveKind() == 22; }));
    logs.clear();
    // Plants the entry that Finalize would repeat. Only the text "OK." decides: the repeated one
    // comes from another function and is still left out.
    source->Log("OK.", "Initialize");
    // Sets the state by hand, so that Finalize finds a running exam without the unit having to
    // play one.
    source->SetCurrentState(7);
    EXPECT_TRUE(source->Finalize());
    // The same text right after, from Finalize, is not written again.
    EXPECT_EQ(logs, (std::vector<std::string>{"Initialize: OK."}));
    EXPECT_FALSE(source->IsInitialized());
    EXPECT_EQ(formStates.back(), 0);
    source.reset();
    ASSERT_TRUE(unit.WaitExit());
    // The log keeps the order of arrival. 2, 4 and 8 come from Finalize and must not overtake each
    // other; the closing 9 follows when the source is destroyed.
    EXPECT_EQ(unit.Received(), (std::vector<std::string>{"2", "4", "8", "9"}));
}

TEST_F(CCbctFixture, MessageSevenCarriesAtMost1024Characters)
{
    CUnit unit("silent", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected(); }));
    // Of the 1500 characters only the first 1024 travel; the rest is cut and the call still
    // succeeds.
    ASSERT_TRUE(source->SendCommMessage(7, true, std::string(1500, 'x')));
    // Message 4 takes no text, so what is passed along is dropped and the unit logs the bare
    // number.
    ASSERT_TRUE(source->SendCommMessage(4, true, "ignored"));
    source.reset();
    ASSERT_TRUE(unit.WaitExit());
    const std::vector<std::string> received = unit.Received();
    // At least two, not exactly two, because the shutdown adds messages of its own to the log.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0], "7 " + std::string(1024, 'x'));
    EXPECT_EQ(received[1], "4");
}

TEST_F(CCbctFixture, UnitDroppingTheLineMidImageAbortsTheCapture)
{
    CUnit unit("cut", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected(); }));
    ASSERT_TRUE(source->StartCapture(22));
    // The message to the user marks the end of the abort, so everything checked below has settled
    // by then.
    ASSERT_TRUE(Serve([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], "Capturing was aborted, because connection to Cone Beam 3D unit was disconnected. Check "
                           "the connection to the unit.");
    ASSERT_EQ(images.size(), 1u);  // the scout; the cut volume never arrives
    EXPECT_EQ(images[0].second->frameCount, 1u);
    EXPECT_EQ(source->GetCurrentState(), 0);
    // A kind counts as available only while the unit is connected, so losing the line withdraws
    // it.
    EXPECT_FALSE(source->IsDeviceKindAvailable(22));
}

// A unit that never answers the exam start, and one that answers it with
// one status and then tells nothing more (the connection left open), are
// dropped as disconnected: the watch lasts the whole exam.
TEST_F(CCbctFixture, ASilentUnitTimesOut)
{
    // The second row shows that one answer doesn't end the watch: a status is read and logged, and
    // the silence after it must still lead to the abort.
    struct Case {
        const char* script;
        const char* answer;  // the log of the one answer the unit gives, if any
    };
    const Case cases[] = {
        {"silent", nullptr},
        {"once", "CommMessageHandler: Status:2 (imageactionrequest:0, imagestate:1, imagetype:2, "
                 "imageprocessingtime:15, examstate:5, errorcode:0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The source of the previous round refers to a unit that is already gone; it is taken down
        // before the lists are cleared, so its last entries don't mix with the new round.
        source.reset();
        messages.clear();
        logs.clear();
        // Both rounds use the same folder. A port file left from the first would end the wait in
        // CUnit at once and supply the port of a unit that no longer runs.
        fs::remove(Folder / "port");
        CUnit unit(c.script, Folder);
        // The link gives up after 400 ms, while the calls of Serve may take up to two minutes. The
        // abort thus comes quickly, and a slow machine doesn't fail the test.
        Make(UnitSettings(unit, 400));
        // The greeting read first, so that the request below is all it waits on.
        ASSERT_TRUE(Serve([&] { return source->GetDeviceInformation().find("SN-0042") != std::string::npos; }, 120000))
            << "waited for the unit's device information; connected: " << source->IsConnected();
        ASSERT_TRUE(source->StartCapture(22));
        ASSERT_TRUE(Serve([&] { return !messages.empty(); }, 120000))
            << "waited for the capture to be aborted; state: " << source->GetCurrentState();
        EXPECT_EQ(messages[0], "Capturing was aborted, because connection to Cone Beam 3D unit was disconnected. "
                               "Check the connection to the unit.");
        if (c.answer) {
            EXPECT_TRUE(HasLog(c.answer)) << "the unit's one answer was to be read before it fell silent";
        }
        EXPECT_EQ(source->GetCurrentState(), 0);
        EXPECT_TRUE(images.empty());
    }
}

TEST_F(CCbctFixture, AUnitWhoseGreetingComesAfterTheExamStartAndThenFallsSilentTimesOut)
{
    CUnit unit("late", Folder);
    Make(UnitSettings(unit, 400));
    // Waits for the connection only. This unit sends its greeting after the exam start, so waiting
    // for the device information here would use up the whole limit.
    ASSERT_TRUE(Serve([&] { return source->IsConnected(); }, 120000)) << "waited for the link to connect";
    ASSERT_TRUE(source->StartCapture(22));
    // The greeting arrives while the exam is already being watched. It must be taken in without
    // ending that watch, or the silence that follows would go unnoticed.
    ASSERT_TRUE(Serve([&] { return source->GetDeviceInformation().find("SN-0042") != std::string::npos; }, 120000))
        << "waited for the greeting that the exam start brings";
    ASSERT_TRUE(Serve([&] { return !messages.empty(); }, 120000))
        << "waited for the capture to be aborted; state: " << source->GetCurrentState();
    EXPECT_EQ(messages[0], "Capturing was aborted, because connection to Cone Beam 3D unit was disconnected. Check "
                           "the connection to the unit.");
    EXPECT_TRUE(images.empty());
}

TEST_F(CCbctFixture, AMalformedFrameDropsTheLine)
{
    CUnit unit("malformed", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected(); }));
    ASSERT_TRUE(source->StartCapture(22));
    ASSERT_TRUE(Serve([&] { return !messages.empty(); }));
    EXPECT_TRUE(HasLog("CommMessageHandler: Unknown message received"));
    // A frame that can't be understood isn't skipped: it costs the connection, and the running
    // capture ends with a message.
    EXPECT_FALSE(source->IsConnected());
}

TEST_F(CCbctFixture, AFullMailboxRefusesTheMessageAndTheShutdownStillEnds)
{
    // No address is set, so no unit takes messages out and the box stays as full as the loop below
    // makes it.
    TRQCBCTSettings settings;
    settings.TimeoutMs = 300;
    Make(settings);
    for (std::size_t i = 0; i < TRQMailBox<TRQCBCTCommMessage>::MaxMessages; ++i) {
        source->GetMailbox().Put(TRQCBCTCommMessage());
    }
    // The exception of the full box passes through to the caller, who learns that the message
    // wasn't accepted.
    EXPECT_THROW(source->SendCommMessage(4, false, ""), eMailBoxFull);
    // State 7 makes the shutdown treat an exam as running, the case in which it has messages to
    // post. With the box full it must come to its end all the same.
    source->SetCurrentState(7);
    const auto start = std::chrono::steady_clock::now();
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    // The entry is made by the destructor itself. It can be read here because the list belongs to
    // the fixture and not to the source.
    EXPECT_TRUE(HasLog("~TRQCBCTCapture: CBCTCapture's destructor ended."));
}

TEST_F(CCbctFixture, ShutdownWithASilentUnitEndsWithinTheTimeOut)
{
    CUnit unit("silent", Folder);
    Make(UnitSettings(unit, 1000));
    ASSERT_TRUE(Serve([&] { return source->IsConnected(); }));
    ::kill(unit.Pid, SIGSTOP);  // the unit reads nothing any more
    // A stopped process keeps its connection open, so the link sees no disconnect and only the
    // time-out can end its wait. The bound is that time-out of 1000 ms plus 1500 ms of slack.
    const auto start = std::chrono::steady_clock::now();
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000 + 1500));
    ::kill(unit.Pid, SIGCONT);
    // The unit was continued just above because a stopped process doesn't act on SIGTERM: the
    // destructor of CUnit would wait for it without end.
    EXPECT_TRUE(HasLog("~TRQCBCTCapture: CBCTCapture's destructor ended."));
}

// A status report of the unit: status, image state, exam state and error code.
TRQCBCTReport CbctStatus(int status, int imageState, int examState, int errorCode)
{
    TRQCBCTReport report;
    report.Kind = TRQCBCTReport::Status;
    // The fields follow the order in which a status is logged: status, image action request, image
    // state, image type, processing time, exam state, error code. The three that the tests don't
    // vary are 0.
    const int fields[7] = {status, 0, imageState, 0, 0, examState, errorCode};
    std::copy(std::begin(fields), std::end(fields), std::begin(report.Fields));
    return report;
}

TEST_F(CCbctFixture, TheUnitRefusingAStartEndsTheCaptureWithItsReason)
{
    CUnit unit("silent", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected() && source->GetActiveKind() == 22; }));
    // Codes 1 to 3 each have a text for the user. A code without one, such as 9, shows nothing but
    // still ends the capture and logs it.
    const struct {
        int ErrorCode;
        std::vector<std::string> Shown;
    } cases[] = {
        {1, {"Cannot start capture because the application could not initialize the driver."}},
        {2, {"Cannot start capture because the login was prevented by the Cone Beam 3D unit."}},
        {3, {"Cannot start capture because the driver is processing the earlier image."}},
        {9, {}},
    };
    for (const auto& c : cases) {
        // Each round needs a source that is back in state 0, so a start that succeeds here also
        // proves that the refusal before it was cleaned up.
        ASSERT_TRUE(source->StartCapture(22));
        messages.clear();
        logs.clear();
        // Hands the report straight to the handler on the test's thread, without link or invoker,
        // so its effects can be checked on the next line.
        source->CommMessageHandler(CbctStatus(4, 0, 0, c.ErrorCode));
        EXPECT_EQ(messages, c.Shown) << c.ErrorCode;
        EXPECT_EQ(source->GetCurrentState(), 0) << c.ErrorCode;
        EXPECT_TRUE(HasLog("ProcessStateMessage: Capture ended, because starting capture failed: 4")) << c.ErrorCode;
        EXPECT_EQ(formStates.back(), 0);
    }
    // An error code after the start is the unit's business: the exam goes on.
    ASSERT_TRUE(source->StartCapture(22));
    // Exam state 7 takes the source past its start. The same code 3 that ended a start above now
    // leaves the exam in state 7.
    source->CommMessageHandler(CbctStatus(2, 0, 7, 0));
    source->CommMessageHandler(CbctStatus(2, 0, 7, 3));
    EXPECT_EQ(source->GetCurrentState(), 7);
}

TEST_F(CCbctFixture, AnExamStopsWhenTheDisksRunOutOfSpace)
{
    CUnit unit("silent", Folder);
    TRQCBCTSettings settings = UnitSettings(unit);
    // The two folders aren't created. Their paths need only differ, because the query below tells
    // the disks apart by comparing the path.
    settings.DatabasePath = (Folder / "db").string();
    settings.DriverPath = (Folder / "driver").string();
    Make(settings);
    ASSERT_TRUE(Serve([&] { return source->IsConnected() && source->GetActiveKind() == 22; }));
    const struct {
        std::uint64_t Database, Driver;
        bool DatabaseFails, DriverFails;
        std::string Shown;
    } cases[] = {
        {399ull << 20, 4000ull << 20, false, false,
         "Cannot continue Cone Beam 3D exam because available space on database has exhausted. A minimum of 400MB of "
         "free space is required."},
        {500ull << 20, 3499ull << 20, false, false,
         "Cannot continue Cone Beam 3D exam because available disk space in driver's path has exhausted. A minimum of "
         "3500MB of free space is required."},
        {0, 4000ull << 20, true, false,
         "Cannot continue Cone Beam 3D exam because checking for free disk space on database failed."},
        {500ull << 20, 0, false, true,
         "Cannot continue Cone Beam 3D exam because checking for free disk space on driver path failed. Check correct "
         "driverpath xml value."},
        {500ull << 20, 4000ull << 20, false, false, ""},
    };
    // The query reads these variables by reference, so space can vanish between the start of an
    // exam and the next status.
    std::uint64_t database = 0, driver = 0;
    bool databaseFails = false, driverFails = false;
    source->OnQueryFreeSpace = [&](const std::string& path, std::uint64_t& bytes) {
        const bool isDatabase = path == settings.DatabasePath;
        bytes = isDatabase ? database : driver;
        return !(isDatabase ? databaseFails : driverFails);
    };
    for (const auto& c : cases) {
        // Begins each round with plenty of space on both disks, since a start would otherwise be
        // refused before the exam could run.
        database = driver = 4000ull << 20;
        databaseFails = driverFails = false;
        ASSERT_TRUE(source->StartCapture(22)) << c.Shown;
        database = c.Database;
        driver = c.Driver;
        databaseFails = c.DatabaseFails;
        driverFails = c.DriverFails;
        messages.clear();
        // A status of the running exam triggers the new check of the disks. With too little space
        // or a failed query the state falls to 0; otherwise it becomes 7.
        source->CommMessageHandler(CbctStatus(2, 0, 7, 0));
        EXPECT_EQ(messages, c.Shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Shown});
        EXPECT_EQ(source->GetCurrentState(), c.Shown.empty() ? 7 : 0) << c.Shown;
        // Needed after the last row, where the exam is still running; the other rows have already
        // ended theirs.
        source->EndCapture(22);
    }
}

TEST_F(CCbctFixture, TheUnitTellsWhoseImageItHolds)
{
    TRQCBCTSettings settings;
    Make(settings);
    const auto pending = [](const std::string& name) {
        TRQCBCTReport report;
        report.Kind = TRQCBCTReport::PendingImage;
        report.Text = name;
        return report;
    };
    // The frame of a pending image carries the bare text, without a terminating zero.
    EXPECT_TRUE(cbct::IsWellFormed({cbct::kPendingImage, {'D', 'o', 'e'}}));
    const struct {
        std::string Name;
        std::string Shown;
    } cases[] = {
        {"Doe, Jane", "There is an image for patient \"Doe, Jane\" in the Cone Beam 3D unit. Start Cone Beam 3D "
                      "capture to retrieve it."},
        {"", "There is an image for an unknown patient in the Cone Beam 3D unit. Start Cone Beam 3D capture to "
             "retrieve it."},
    };
    for (const auto& c : cases) {
        // Image state 0 makes the source forget the image of the round before. Otherwise the next
        // report would count as already told.
        source->CommMessageHandler(CbctStatus(1, 0, 0, 0));  // the unit holds nothing
        messages.clear();
        source->CommMessageHandler(pending(c.Name));
        source->CommMessageHandler(pending(c.Name));  // told once
        // The unit may mention the same image by a status too. This adds no second message, as the
        // comparison with a single text shows.
        source->CommMessageHandler(CbctStatus(1, 1, 0, 0));
        EXPECT_EQ(messages, std::vector<std::string>{c.Shown});
    }
}

TEST_F(CCbctFixture, AnImageWaitingInTheUnitAndAnExamTheUnitStopped)
{
    CUnit unit("silent", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected() && source->GetActiveKind() == 22; }));
    // Idle: the unit reports an image it holds, once.
    source->CommMessageHandler(CbctStatus(1, 1, 0, 0));
    // The repeated status is silent. The text names no patient, because a status, unlike a
    // pending-image report, carries no name.
    source->CommMessageHandler(CbctStatus(1, 1, 0, 0));
    EXPECT_EQ(messages, (std::vector<std::string>{"There is an image pending in the Cone Beam 3D unit. Start Cone "
                                                  "Beam 3D capture to retrieve it."}));
    // The unit closes an exam that gave no image.
    ASSERT_TRUE(source->StartCapture(22));
    source->CommMessageHandler(CbctStatus(2, 0, 7, 0));
    // An action report tells what the unit did, here that it closed the exam. No image has come
    // before it, so the capture counts as stopped from the unit.
    TRQCBCTReport close;
    close.Kind = TRQCBCTReport::Action;
    close.Value = cbct::kActionExamCloseProcessed;
    source->CommMessageHandler(close);
    EXPECT_EQ(source->GetCurrentState(), 0);
    // The number at the end of the log line is the state the capture was in: 7 after the status
    // above, and 4 in the next case, where the unit is lost right after the start.
    EXPECT_TRUE(HasLog("ProcessStateMessage: Capture ended, because it was stopped from the unit: 7"));
    // A unit lost mid-exam.
    ASSERT_TRUE(source->StartCapture(22));
    // The report is made by hand while the link is still up, so only the handling of a loss is
    // tested here and not its detection.
    TRQCBCTReport lost;
    lost.Kind = TRQCBCTReport::Disconnected;
    source->CommMessageHandler(lost);
    EXPECT_TRUE(HasLog("ProcessStateMessage: Capture ended, unit was disconnected: 4"));
}

// A pending-image report of the unit for a patient text.
TRQCBCTReport CbctPending(const std::string& guid, const std::string& name)
{
    // Unlike the helper inside the test above, this one fills in the GUID as well, which decides
    // whose image it is.
    TRQCBCTReport report;
    report.Kind = TRQCBCTReport::PendingImage;
    report.PatientGuid = guid;
    report.Text = name;
    return report;
}

TEST(CBCTProtocol, PatientTextsCarryTheGuidBesideTheName)
{
    // A tab separates the GUID from the name, so a tab inside a name is replaced by a blank before
    // joining; splitting would be ambiguous otherwise. Without a GUID the text has no tab and is
    // the name alone.
    const struct {
        std::string Guid, Name, Text, BackName;
    } cases[] = {
        {"{A1}", "Doe, Jane", "{A1}\tDoe, Jane", "Doe, Jane"},
        {"", "Doe, Jane", "Doe, Jane", "Doe, Jane"},
        {"{A1}", "Tab\tbed", "{A1}\tTab bed", "Tab bed"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cbct::PatientText(c.Guid, c.Name), c.Text);
        // Filled beforehand, so the split must overwrite both, even with an empty text.
        std::string guid = "x", name = "y";
        cbct::SplitPatientText(c.Text, guid, name);
        EXPECT_EQ(guid, c.Guid);
        EXPECT_EQ(name, c.BackName);
    }
    // The payload is one byte followed by five texts, each closed by a zero: 1 + 5 * 2 = 11 bytes.
    // Removing the last zero leaves the fifth text open, which makes the frame malformed.
    std::vector<std::uint8_t> info{1};
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        info.push_back(static_cast<std::uint8_t>(text[0]));
        info.push_back(0);
    }
    EXPECT_TRUE(cbct::IsWellFormed({cbct::kDeviceInfo, info}));
    info.pop_back();
    EXPECT_FALSE(cbct::IsWellFormed({cbct::kDeviceInfo, info}));
    EXPECT_FALSE(cbct::IsWellFormed({cbct::kEnableResult, {}}));
    // One byte for the result is required, while a reason behind it is optional.
    EXPECT_TRUE(cbct::IsWellFormed({cbct::kEnableResult, {0}}));
}

// Frames read from bytes as the link reads them from the unit: a length
// beyond what the frame's type holds, or an image header declaring another
// payload or a picture beyond the image limits, is malformed before its
// payload is read; a declared length that no bytes follow reserves no more
// than the bytes that came.
TEST(CBCTProtocol, FramesAreReadAsTheirBytesComeAndWithinTheirTypesLengths)
{
    // Builds the six bytes of a frame's head, length before type, and then the payload. The length
    // is passed on its own, so a frame can declare more than it brings.
    const auto frameBytes = [](std::uint16_t type, std::uint32_t length, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> out;
        cbct::PutU32(out, length);
        cbct::PutU16(out, type);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    // Twelve bytes: width and height with four each, bits per sample and number of frames with two
    // each. The samples follow directly.
    const auto imageHeader = [](std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint16_t frames) {
        std::vector<std::uint8_t> out;
        cbct::PutU32(out, width);
        cbct::PutU32(out, height);
        cbct::PutU16(out, bits);
        cbct::PutU16(out, frames);
        return out;
    };
    // 3 x 2 pixels of 8 bits in one frame need 6 bytes, which are the six values appended here.
    // The payload is 18 bytes long.
    std::vector<std::uint8_t> scout = imageHeader(3, 2, 8, 1);
    scout.insert(scout.end(), {1, 2, 3, 4, 5, 6});
    // A status has to be 28 bytes, seven fields of four, so 29 is refused. 16384 x 16384 is 2^28
    // pixels, too many even though length and header agree. The volume of 500 x 512 x 512 x 2 =
    // 262144000 bytes is allowed; it ends for lack of data and isn't malformed.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        cbct::TFrameRead outcome;
    } cases[] = {
        {"a status report", frameBytes(cbct::kStatus, 28, std::vector<std::uint8_t>(28, 1)), cbct::TFrameRead::Read},
        {"a scout image", frameBytes(cbct::kImage, static_cast<std::uint32_t>(scout.size()), scout), cbct::TFrameRead::Read},
        {"a status report of another size", frameBytes(cbct::kStatus, 29, std::vector<std::uint8_t>(29, 1)),
         cbct::TFrameRead::Malformed},
        {"a text of 1 MB", frameBytes(cbct::kStatusText, 1u << 20, {}), cbct::TFrameRead::Malformed},
        {"a mailbox frame", frameBytes(cbct::kMailbox + 7, 0, {}), cbct::TFrameRead::Malformed},
        {"an image beyond the largest payload", frameBytes(cbct::kImage, cbct::kMaxPayload + 1, {}),
         cbct::TFrameRead::Malformed},
        {"an image header declaring another payload", frameBytes(cbct::kImage, 1000, imageHeader(3, 2, 8, 1)),
         cbct::TFrameRead::Malformed},
        {"a frame of 2^28 pixels", frameBytes(cbct::kImage, 12 + (1u << 28), imageHeader(16384, 16384, 8, 1)),
         cbct::TFrameRead::Malformed},
        // 250 MB of 500 slices declared, the header alone sent.
        {"a volume whose samples never come", frameBytes(cbct::kImage, 12 + 500u * 512 * 512 * 2, imageHeader(512, 512, 16, 500)),
         cbct::TFrameRead::Ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t at = 0;
        // Gives the requested bytes completely or not at all, and moves on only when it succeeds.
        const auto read = [&](std::uint8_t* buffer, std::size_t count) {
            // Compared as what is left, not as at + count: at doesn't exceed the size, so the
            // subtraction can't wrap, and a huge count can't overflow a sum.
            if (count > c.bytes.size() - at)
                return false;
            std::memcpy(buffer, c.bytes.data() + at, count);
            at += count;
            return true;
        };
        cbct::sFrame frame;
        EXPECT_EQ(cbct::ReadFrame(read, frame), c.outcome);
        // The room reserved stays within 2 MB, even for the volume that declares 250 MB, so memory
        // grows with the bytes received and not with the number announced.
        EXPECT_LE(frame.Payload.capacity(), std::size_t{2} << 20);
        if (c.outcome == cbct::TFrameRead::Read) {
            EXPECT_TRUE(cbct::IsWellFormed(frame));
            // A frame that was read completely must also be well formed and decodable, which ties
            // the three functions to the same rules.
            TRQCBCTReport report;
            EXPECT_TRUE(DecodeCbctFrame(frame, report));
        }
    }
}

TEST_F(CCbctFixture, AnImageForAnotherPatientIsRetrievedOnlyForItsOwnPatient)
{
    CUnit unit("silent", Folder);
    Make(UnitSettings(unit));
    ASSERT_TRUE(Serve([&] { return source->IsConnected() && source->GetActiveKind() == 22; }));
    std::vector<std::string> asked;
    bool answer = false;
    // Notes each question and returns the answer of the current row, so a row can show both what
    // was asked and what the answer led to.
    source->OnAskQuestion = [&](const std::string& question, bool) {
        asked.push_back(question);
        return answer;
    };
    std::vector<std::string> looked;
    bool exists = true;
    source->OnPatientExists = [&](const std::string& guid) {
        looked.push_back(guid);
        return exists;
    };
    const std::string gone = "There is an image pending in the device for a patient who no longer exists in the "
                             "database. Do you want to capture the image for the current patient?";
    // The database is asked only when the image belongs to a patient other than the active one,
    // and the user only when that patient isn't found. In the first three rows both lists stay
    // empty and the capture starts.
    const struct {
        std::string PendingGuid;
        bool Exists, Answer, Starts;
        std::vector<std::string> Shown, Asked, Looked;
    } cases[] = {
        // The active patient's own image (GUIDs compare without case).
        {"{ABC-1}", true, false, true, {}, {}, {}},
        {"{abc-1}", true, false, true, {}, {}, {}},
        // The unit does not know whose image it is.
        {"", true, false, true, {}, {}, {}},
        // Another patient of the database: open that patient first.
        {"{OTHER}", true, true, false,
         {"There is an image pending in the device for patient \"Roe, Rick\". Please open correct patient before "
          "starting capture."},
         {}, {"{OTHER}"}},
        // A patient gone from the database: the user decides.
        {"{GONE}", false, false, false, {}, {gone}, {"{GONE}"}},
        {"{GONE}", false, true, true, {}, {gone}, {"{GONE}"}},
    };
    source->SetPatientGuid("{ABC-1}");
    for (const auto& c : cases) {
        source->CommMessageHandler(CbctStatus(1, 0, 0, 0));  // the unit holds nothing
        source->CommMessageHandler(CbctPending(c.PendingGuid, c.PendingGuid.empty() ? "" : "Roe, Rick"));
        // The pending report has just produced its own message, so the lists are cleared here and
        // hold only what the start brings.
        messages.clear();
        asked.clear();
        looked.clear();
        exists = c.Exists;
        answer = c.Answer;
        EXPECT_EQ(source->StartCapture(22), c.Starts) << c.PendingGuid;
        // A permitted start leads to state 4, and a refused one must leave the source idle.
        EXPECT_EQ(source->GetCurrentState(), c.Starts ? 4 : 0) << c.PendingGuid;
        EXPECT_EQ(messages, c.Shown) << c.PendingGuid;
        EXPECT_EQ(asked, c.Asked) << c.PendingGuid;
        EXPECT_EQ(looked, c.Looked) << c.PendingGuid;
        // Ends the capture of the rows that started, so the next row begins idle.
        source->EndCapture(22);
    }
    source.reset();
    ASSERT_TRUE(unit.WaitExit());
    // The exams asked for carry the active patient's GUID beside the name.
    const std::vector<std::string> received = unit.Received();
    // Four of the six rows start. Nothing stands behind the tab, as no patient name was set. The
    // {GONE} row that starts also sends {ABC-1}: the image is taken for the current patient.
    EXPECT_EQ(std::count(received.begin(), received.end(), "7 {ABC-1}\t"), 4);
}

TEST_F(CCbctFixture, TheUnitsPendingImageArrivesWithItsPatient)
{
    // The extra arguments make the unit report this image, written as GUID, tab and name.
    CUnit unit("silent", Folder, {"--pending", "{P-7}\tRoe, Rick"});
    auto cbct = std::make_unique<TRQCBCTCapture>(UnitSettings(unit), std::make_unique<CRecordingForm>(formStates),
                                                 &invoker);
    TRQCBCTCapture* raw = cbct.get();
    TRQImageCapture facade;
    facade.SetSource(csiCBCT, std::move(cbct));
    // The handlers are set on the facade, although the messages come from the source it owns; the
    // facade passes them on.
    facade.OnShowMessage = [this](const std::string& text) { messages.push_back(text); };
    std::vector<std::string> asked;
    facade.OnAskQuestion = [&](const std::string& question, bool) {
        asked.push_back(question);
        return false;
    };
    // This patient exists in the database, so the start below is refused with a message and the
    // user isn't asked.
    facade.OnPatientExists = [](const std::string& guid) { return guid == "{P-7}"; };
    ASSERT_TRUE(Serve([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"There is an image for patient \"Roe, Rick\" in the Cone Beam 3D "
                                                  "unit. Start Cone Beam 3D capture to retrieve it."}));
    // Another patient is active: the start is refused with the image's patient.
    facade.SetPatientGuid("{Q-8}");
    messages.clear();
    EXPECT_FALSE(facade.StartCapture(22));
    EXPECT_EQ(messages, (std::vector<std::string>{"There is an image pending in the device for patient \"Roe, "
                                                  "Rick\". Please open correct patient before starting capture."}));
    // Closing the program asks first; "no" keeps it open.
    EXPECT_FALSE(facade.QueryCloseApplication());
    // Holds the closing question alone, which also proves that the refused start asked nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "There is an image for patient \"Roe, Rick\" in the Cone Beam 3D unit. The image should be "
                         "retrieved before closing the application. Are you sure you want to close the application "
                         "without retriving the image?"}));
    EXPECT_EQ(raw->GetCurrentState(), 0);
}

TEST_F(CCbctFixture, ClosingTheProgramAsksAboutAnImageLeftInTheUnit)
{
    Make(TRQCBCTSettings());
    std::vector<std::string> asked;
    bool answer = true;
    source->OnAskQuestion = [&](const std::string& question, bool) {
        asked.push_back(question);
        return answer;
    };
    // The wording, its spelling included, is compared letter by letter with what the source asks.
    const std::string unknown = "There is an image for an unknown patient in the Cone Beam 3D unit. The image should "
                                "be retrieved before closing the application. Are you sure you want to close the "
                                "application without retriving the image?";
    const std::string named = "There is an image for patient \"Doe, Jane\" in the Cone Beam 3D unit. The image should "
                              "be retrieved before closing the application. Are you sure you want to close the "
                              "application without retriving the image?";
    // The first row would answer no and closes all the same, because nothing is held and so
    // nothing is asked. A status with an image but no name leads to the question about an unknown
    // patient. In the last row the later status withdraws the image again.
    const struct {
        std::vector<TRQCBCTReport> Reports;
        bool Answer, Closes;
        std::vector<std::string> Asked;
    } cases[] = {
        {{CbctStatus(1, 0, 0, 0)}, false, true, {}},
        {{CbctStatus(1, 1, 0, 0)}, true, true, {unknown}},
        {{CbctPending("", "")}, false, false, {unknown}},
        {{CbctPending("{G}", "Doe, Jane")}, false, false, {named}},
        {{CbctPending("{G}", "Doe, Jane")}, true, true, {named}},
        // The image was retrieved (the unit holds nothing any more).
        {{CbctPending("{G}", "Doe, Jane"), CbctStatus(1, 0, 0, 0)}, false, true, {}},
    };
    for (const auto& c : cases) {
        // Forgets the image of the row before, so each row depends on its own reports only.
        source->CommMessageHandler(CbctStatus(1, 0, 0, 0));
        for (const TRQCBCTReport& report : c.Reports) {
            source->CommMessageHandler(report);
        }
        asked.clear();
        answer = c.Answer;
        EXPECT_EQ(source->QueryCloseApplication(), c.Closes);
        EXPECT_EQ(asked, c.Asked);
    }
    // Through the facade: the first source that refuses ends the query.
    TRQImageCapture facade;
    // With no source set nobody can object, so the facade agrees to close.
    EXPECT_TRUE(facade.QueryCloseApplication());
    facade.SetSource(csiCBCT, std::move(source));
    // The fixture's pointer is empty after the move, so the source is fetched back from its new
    // owner.
    auto* cbct = static_cast<TRQCBCTCapture*>(facade.GetSource(csiCBCT));
    cbct->CommMessageHandler(CbctPending("", ""));
    int questions = 0;
    facade.OnAskQuestion = [&](const std::string& question, bool) {
        ++questions;
        EXPECT_EQ(question, unknown);
        return false;
    };
    EXPECT_FALSE(facade.QueryCloseApplication());
    // The question has reached the facade's handler, and just once; the handler set on the source
    // earlier in this test no longer takes it.
    EXPECT_EQ(questions, 1);
}

TEST_F(CCbctFixture, CancelOnTheUnitIsLoggedWithTheStatesItSpans)
{
    Make(TRQCBCTSettings());
    // The cancel is logged only during an exam, so a running one is set up here by hand.
    source->SetCurrentState(7);
    logs.clear();
    // Exam state 7 is the last one before the cancel. Status 8 then opens the cancel, and the
    // first status 1 confirms it with exam state 11, which gives the span from "7" to "11". The
    // repeated reports add no lines.
    source->CommMessageHandler(CbctStatus(2, 0, 7, 0));
    source->CommMessageHandler(CbctStatus(8, 0, 7, 0));
    source->CommMessageHandler(CbctStatus(8, 0, 10, 0));  // still cancelling: told once
    source->CommMessageHandler(CbctStatus(1, 0, 11, 0));
    source->CommMessageHandler(CbctStatus(1, 0, 11, 0));
    std::vector<std::string> cancels;
    // Other entries are logged as well, so only the lines that speak of a cancel are compared, in
    // their order.
    std::copy_if(logs.begin(), logs.end(), std::back_inserter(cancels),
                 [](const std::string& line) { return line.find("cancel") != std::string::npos; });
    EXPECT_EQ(cancels, (std::vector<std::string>{"ProcessStateMessage: User invoked cancel between states",
                                                 "ProcessStateMessage: cancel was confirmed between states \"7\" and "
                                                 "\"11\""}));
    EXPECT_EQ(source->GetCurrentState(), 11);
    // Idle, a cancelling status is not an exam's cancel.
    source->SetCurrentState(0);
    logs.clear();
    source->CommMessageHandler(CbctStatus(8, 0, 0, 0));
    source->CommMessageHandler(CbctStatus(1, 0, 0, 0));
    EXPECT_TRUE(std::none_of(logs.begin(), logs.end(),
                             [](const std::string& line) { return line.find("cancel") != std::string::npos; }));
}

// A free loopback port: bound, read and released again.
int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port in the zeroed address is 0, which lets the system choose a free one; getsockname
    // then reads the choice. If either call fails the function returns 0.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(s);
    return port;
}

TEST_F(CCbctFixture, TheDriverThatCannotBeStartedIsReported)
{
    CRecordingMessageSink sink;
    // Has to be installed before Make, because the driver is started while the source is
    // constructed and a failure is reported right there.
    CScopedMessageSink scoped(&sink);
    const struct {
        std::string Program;
        std::string Shown;
    } cases[] = {
        {"", "No Cone Beam 3D driver path set"},
        {(Folder / "no-such-driver").string(), "Cone Beam 3D driver couldn't be started"},
        {Folder.string(), "Cone Beam 3D driver couldn't be started"},  // a folder is no program
    };
    for (const auto& c : cases) {
        sink.Clear();
        TRQCBCTSettings settings;
        settings.Address = "127.0.0.1";
        // No program listens at this port, so a connection can't hide that the driver wasn't
        // started.
        settings.Port = FreeLoopbackPort();
        settings.TimeoutMs = 300;
        settings.LaunchDriver = true;
        settings.DriverProgram = c.Program;
        Make(settings);
        const std::vector<CRecordingMessageSink::sMessage> shown = sink.GetMessages();
        ASSERT_EQ(shown.size(), 1u) << c.Program;
        EXPECT_EQ(shown[0].Kind, eUserMessageKind::Error);
        EXPECT_EQ(shown[0].Text, c.Shown);
        // The value -1 stands for no driver process. The device isn't available either, so a
        // failed launch leaves a source that exists but can't capture.
        EXPECT_EQ(source->GetDriverProcess(), -1);
        EXPECT_FALSE(source->IsDeviceKindAvailable(22));
        source.reset();
    }
}

TEST_F(CCbctFixture, TheStartedDriverEnablesItsDeviceAndTellsAboutIt)
{
    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    const struct {
        std::vector<std::string> Extra;
        bool Enabled;
        std::string Shown;
    } cases[] = {
        {{}, true, ""},
        {{"--enable-fails", "unit is in service mode"}, false, "Failed to enable device: unit is in service mode"},
    };
    for (const auto& c : cases) {
        sink.Clear();
        logs.clear();
        TRQCBCTSettings settings;
        settings.Address = "127.0.0.1";
        settings.Port = FreeLoopbackPort();
        settings.LaunchDriver = true;
        settings.DriverProgram = QL_CBCT_UNIT_PATH;
        const std::string unitLog = (Folder / "driver.log").string();
        // Both rows log to the same path. Removing the old log ensures that the first line read at
        // the end comes from this row's driver.
        fs::remove(unitLog);
        // Here the source starts the unit, so the port is fixed beforehand and given to both
        // sides; no port file is involved.
        settings.DriverArguments = {"--script", "silent", "--port", std::to_string(settings.Port), "--log-file",
                                    unitLog};
        settings.DriverArguments.insert(settings.DriverArguments.end(), c.Extra.begin(), c.Extra.end());
        Make(settings);
        std::vector<std::string> failures;
        // Replaces the handler set by Make and keeps only errors that aren't silent, those meant
        // for the user. Ordinary log entries are ignored.
        source->OnError = [&](TRQImageCaptureSource*, TRQError& e) {
            if (!e.ErrorMessage.Silent) {
                failures.push_back(e.ErrorMessage.Function + ": " + e.ErrorMessage.Message);
            }
        };
        EXPECT_TRUE(sink.GetMessages().empty());
        const int pid = source->GetDriverProcess();
        ASSERT_GT(pid, 0);
        // Ends on either outcome, enabled or failed, so the row with the refusing driver doesn't
        // wait for a success that can't come.
        ASSERT_TRUE(Serve([&] {
            return source->IsConnected() && source->GetActiveKind() == 22 &&
                   (source->IsDeviceEnabled() || !failures.empty());
        }));
        EXPECT_EQ(source->IsDeviceEnabled(), c.Enabled);
        // Availability follows the enabling: a connected unit of the right kind still isn't
        // offered when its device was refused.
        EXPECT_EQ(source->IsDeviceKindAvailable(22), c.Enabled);
        EXPECT_EQ(failures, c.Shown.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"EnableDevice: " + c.Shown});
        ASSERT_TRUE(Serve([&] { return source->GetDeviceInformation().find("SN-0042") != std::string::npos; }));
        EXPECT_EQ(source->GetDeviceInformation(), "QX7 version: 7.2.1\nProduct version: 3.4\nDevice serial number: "
                                                  "SN-0042\nDevice description: Stand-in unit\nDevice status: Ready");
        // The source ends the driver it started.
        source.reset();
        // The driver must be gone as soon as the reset returns, without any polling, so the source
        // waits for its end.
        EXPECT_FALSE(platform::System::ProcessAlive(pid));
        std::ifstream in(unitLog);
        std::string first;
        std::getline(in, first);
        // Message 5 must come before anything else the source sends to the driver it started.
        EXPECT_EQ(first, "5");
    }
}

TEST_F(CCbctFixture, DeviceInformationTellsAPreventedLogin)
{
    Make(TRQCBCTSettings());
    TRQCBCTReport info;
    info.Kind = TRQCBCTReport::DeviceInfo;
    // Value 0 stands for a prevented login and adds " No Login" behind the device status; with 1,
    // further down, the status stands alone.
    info.Value = 0;
    const char* texts[] = {"1", "2", "3", "4", "Busy"};
    std::copy(std::begin(texts), std::end(texts), std::begin(info.Texts));
    source->CommMessageHandler(info);
    EXPECT_EQ(source->GetDeviceInformation(), "QX7 version: 1\nProduct version: 2\nDevice serial number: 3\nDevice "
                                              "description: 4\nDevice status: Busy No Login");
    info.Value = 1;
    source->CommMessageHandler(info);
    // Cuts out the last line, the text behind the final line break, since only the status line
    // changes.
    EXPECT_EQ(source->GetDeviceInformation().substr(source->GetDeviceInformation().rfind('\n') + 1),
              "Device status: Busy");
    // A start the unit refused for the login says so too.
    source->SetCurrentState(4);
    source->CommMessageHandler(CbctStatus(4, 0, 0, cbct::kErrorLoginPrevented));
    EXPECT_NE(source->GetDeviceInformation().find("Device status: Busy No Login"), std::string::npos);
}

// A database that holds the patients of the GUIDs given.
class CCbctPatientDatabase : public TRQLiteDatabase {
public:
    // Notes every GUID before looking it up, so unknown ones are recorded too. A known one gets a
    // blank patient, as the tests look only at whether it was found.
    bool GetPatient(std::string guid, CSafePtr<CPatient>& patient) override
    {
        Asked.push_back(guid);
        if (Known.count(guid) == 0) {
            return false;
        }
        patient = CSafePtr<CPatient>(new CPatient());
        return true;
    }
    std::set<std::string> Known;
    std::vector<std::string> Asked;
};

TEST_F(CCbctFixture, TheContainersDatabaseTellsWhetherThePendingImagesPatientExists)
{
    CUnit unit("silent", Folder, {"--pending", "{GONE}\tRoe, Rick"});
    auto cbct = std::make_unique<TRQCBCTCapture>(UnitSettings(unit), std::make_unique<CRecordingForm>(formStates),
                                                 &invoker);
    TRQCBCTCapture* raw = cbct.get();
    auto facade = std::make_unique<TRQImageCapture>();
    facade->SetSource(csiCBCT, std::move(cbct));
    facade->OnShowMessage = [this](const std::string& text) { messages.push_back(text); };
    CCbctPatientDatabase database;
    database.Known = {"{KNOWN}"};
    TRQComponentContainer container;
    // Only a pointer is handed over. The database is declared before the container and so outlives
    // it.
    container.Components.Database = &database;
    container.SetImageCapture(std::move(facade));
    IRQImageCapture* capture = container.Components.ImageCapture;
    // The container itself connects this callback to its database when it takes over the capture,
    // so the test sets none.
    ASSERT_TRUE(capture->OnPatientExists);
    EXPECT_TRUE(capture->OnPatientExists("{KNOWN}"));
    EXPECT_FALSE(capture->OnPatientExists("{OTHER}"));
    ASSERT_TRUE(Serve([&] { return raw->IsConnected() && !messages.empty(); }));
    // The image's patient is gone: the container's question (no message
    // dialogs here: unanswered, so no) keeps the image for its own patient.
    database.Asked.clear();
    capture->SetPatientGuid("{KNOWN}");
    EXPECT_FALSE(capture->StartCapture(22));
    // One lookup only: for the image's patient and not for the active one.
    EXPECT_EQ(database.Asked, std::vector<std::string>{"{GONE}"});
    EXPECT_EQ(raw->GetCurrentState(), 0);
    // Destroys the capture while the database and the unit still exist; raw and capture mustn't be
    // used after this.
    container.SetImageCapture(nullptr);
}

}  // namespace
