// A reconstruction started from the projection window travels the whole way:
// the action reaches the window through the action handler, the window's
// checks pass, the form manager hands the request to the queue front end,
// which sends it over a local socket to the stand-in queue program; the
// stand-in keeps the task as a VTRecoTask document, and the task's event is
// shown by the notice of reconstruction events.

#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT) && defined(QL_RECOQUEUE_STANDIN_PATH)

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionContainer.h"
#include "shell/RQActionHandler.h"
#include "shell/RQFormManager.h"
#include "ZQMWindowHost.h"
#include "support/qt/QtTestSupport.h"
#include "tomo/qt/ZQMRecoEventDialog.h"
#include "volume/RecoControl.h"

// POSIX leaves this declaration to the program; it is passed on so the child process inherits the
// test's environment.
extern char** environ;

namespace reconstruction_start_test {

using namespace qttest;

namespace {

using zqmtest::CArea;
using zqmtest::CMessages;
using zqmtest::CMetrics;

// The stand-in queue on a socket in a private temporary folder.
class StandInQueue
{
public:
    // Creates the folders, starts the program and waits for its ready file. Failure is not thrown,
    // so a caller has to check Ready() before using the socket.
    StandInQueue()
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/ql-reco-XXXXXX";
        Folder = mkdtemp(pattern);
        Socket = Folder + "/queue.sock";
        Store = Folder + "/tasks";
        std::filesystem::create_directory(Store);
        std::vector<std::string> args{QL_RECOQUEUE_STANDIN_PATH, Socket, Store};
        // posix_spawn wants mutable, null-terminated pointers. They point into the strings of
        // args, so args must stay unchanged until the call returns.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // The call returns an error number instead of setting errno, and Pid is unspecified after
        // a failure, so it is put back to -1.
        if (posix_spawn(&Pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            Pid = -1;
        }
        // Polls every 20 ms, at most 9000 times, which is about three minutes for a slow start.
        for (int i = 0; i < 9000 && !std::filesystem::exists(Store + "/ready"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~StandInQueue()
    {
        // The guard matters: kill with -1 would signal every process the user may signal. Waiting
        // afterwards reaps the child and ensures it writes nothing more while the folder is
        // removed.
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        std::filesystem::remove_all(Folder);
    }
    bool Ready() const { return Pid > 0 && std::filesystem::exists(Store + "/ready"); }
    // The task documents the stand-in wrote.
    std::vector<std::filesystem::path> Tasks() const
    {
        // The extension filter leaves out the ready marker, which lives in the same folder.
        // Directory order is unspecified, so callers should not rely on the sequence.
        std::vector<std::filesystem::path> tasks;
        for (const auto& entry : std::filesystem::directory_iterator(Store)) {
            if (entry.path().extension() == ".xml") {
                tasks.push_back(entry.path());
            }
        }
        return tasks;
    }
    std::string Folder, Socket, Store;
    pid_t Pid = -1;
};

// A projection of 4 x 4 pixels with three markers.
CSafePtr<CImage> Projection(std::uint16_t grey)
{
    // Two bytes per pixel, hence the 16-bit pointer below and 4 x 4 = 16 values to fill.
    CSafePtr<CImage> image(new CImage(4, 4, 12, 2, CImage::TypeGrey));
    auto* pixels = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int i = 0; i < 16; ++i) {
        pixels[i] = grey;
    }
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    image->info->ParseXml("<image><overlay_graphics><layer name=\"marker\"><graphic/><graphic/><graphic/></layer>"
                          "</overlay_graphics></image>");
    return image;
}

// Declared as the first local of a test, so the Qt application exists before any widget there is
// built.
struct AppFirst {
    AppFirst() { EnsureQtApplication(); }
};

}  // namespace

TEST(ReconstructionStart, FromTheProjectionWindowToTheQueueAndTheNotice)
{
    AppFirst app;
    // Declared ahead of the queue front end, so the front end is destroyed before the process is
    // killed and its socket folder removed.
    StandInQueue queue;
    ASSERT_TRUE(queue.Ready());

    QMdiArea mdi;
    mdi.resize(900, 700);
    SetGlobalMDIParent(&mdi);
    CSafePtr<CPatient> patient(new CPatient());
    // The three GUIDs differ only in their endings, so the checks on the task document would
    // reveal a swapped pair.
    patient->GetGuid() = CGuid("0a1b2c3d-0000-4000-8000-00000000aa01");
    CSafePtr<CStudy> study(new CStudy());
    study->GetGuid() = CGuid("0a1b2c3d-0000-4000-8000-00000000bb02");
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid("0a1b2c3d-0000-4000-8000-00000000cc03")));
    // Adds an info node only if the series came without one; the setters below write into it.
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), rqitProjection);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    SetSeriesDateTime(series->GetInfo(), "2024-06-10", "09:45:00", "");
    // Greys run from 500 to 500 + 300 x 4 = 1700, which stays within 12 bits.
    for (int i = 0; i < 5; ++i) {
        series->AddImage(Projection(static_cast<std::uint16_t>(500 + 300 * i)));
    }

    TRQTomoFormFactory factory;
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = study;
    };
    CArea area;
    CMetrics metrics;
    CMessages messages;
    TRQFormManager manager(&area, nullptr, &metrics);
    TZQMRecoControl control(queue.Socket);
    std::vector<std::string> queueErrors;
    // Collects the front end's errors so the test can require that there were none.
    control.OnError = [&](TZQMRecoControl*, TRQError& e) { queueErrors.push_back(e.ErrorMessage.Message); };
    manager.Tomography.RecoQueue = &control;
    manager.Tomography.Messages = &messages;

    IRQDocumentForm* form = factory.CreateForm(rqfkProjSeries);
    ASSERT_NE(form, nullptr);
    // The form is listed in the area by hand, and has to be taken out again before it is deleted.
    area.Forms = {form};
    // Connects the form to the manager, the link its start request takes to the queue; it has to
    // be in place before the action is handled.
    form->BindFormEvents(&manager);
    ASSERT_TRUE(form->LoadSeries(series, false));

    // No panorama is associated: the window asks once and the user goes on.
    std::vector<std::string> asked;
    docmsg::SetMessageFunction([&](const std::string& text, int, int) {
        asked.push_back(text);
        return docmsg::ResultYes;
    });
    TRQShellComponents components;
    components.FormManager = &manager;
    components.Messages = &messages;
    TRQActionHandler handler(components);
    TRQAction action(nullptr, "ActionStartReconstruction");
    // Runs the whole chain synchronously: the task folder is read right afterwards without
    // waiting, so the document must be on disk when this returns.
    handler.HandleAction(&action);
    docmsg::SetMessageFunction({});

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Panorama image has not been associated"), std::string::npos);
    EXPECT_TRUE(queueErrors.empty());
    EXPECT_TRUE(messages.Texts.empty());

    // The stand-in received the GUIDs in the queue's order and wrote the task.
    const std::vector<std::filesystem::path> tasks = queue.Tasks();
    // Stops the test here unless there is exactly one document, because tasks[0] is used next.
    ASSERT_EQ(tasks.size(), 1u);
    CXmlTreeNode task;
    ASSERT_TRUE(task.LoadXmlFile(tasks[0].string()));
    EXPECT_EQ(task.GetName(), "VTRecoTask");
    EXPECT_EQ(task.GetChildValue("ProjectionSeriesGuid"), "0a1b2c3d-0000-4000-8000-00000000cc03");
    EXPECT_EQ(task.GetChildValue("PatientGuid"), "0a1b2c3d-0000-4000-8000-00000000aa01");
    EXPECT_EQ(task.GetChildValue("StudyGuid"), "0a1b2c3d-0000-4000-8000-00000000bb02");
    // No priority is set in this test, so the value comes from the code that builds the request.
    EXPECT_EQ(task.GetChildValue("Priority"), "20");
    // The document is named after the task's own GUID; stem() drops the .xml ending.
    EXPECT_EQ(tasks[0].stem().string(), task.GetChildValue("Guid"));

    // The queue reports the task done; the notice shows the event.
    TZQMRecoEventDialog notice;
    // Fixed text metrics keep the layout independent of installed fonts. Height is 16 per line,
    // with one line more than there are CR LF pairs, so five breaks give 6 x 16 = 96. Writing i +
    // 1 < size avoids the unsigned wrap that size - 1 would cause on empty text.
    notice.Measurer.TextHeight = [](const std::string& text, int) {
        int lines = 1;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            lines += text.compare(i, 2, "\r\n") == 0 ? 1 : 0;
        }
        return lines * 16;
    };
    notice.Measurer.CaptionWidth = [](const std::string& caption) { return static_cast<int>(caption.size()) * 6; };
    notice.SetAnchor({880, 680});
    TZQMRecoEventTaskInfo event;
    event.EventKind = 2;
    event.EventTime = 45453.5;
    // The identifiers are read back from the written document, which ties the notice to the task
    // that was really queued.
    event.Info1 = task.GetChildValue("Guid");
    event.PatientGuid = task.GetChildValue("PatientGuid");
    event.PatientName = "Lindqvist, Anna";
    // A day number with the time as its fraction: 0.40625 x 24 = 9.75 hours, the 09:45 given to
    // the series above.
    event.ProjectionSeriesTime = 45453.40625;
    // The event is added and the patient chosen before the refresh, and the window is fetched only
    // after it.
    notice.Model().AddTaskInfo(event);
    notice.SetPatientGuid(event.PatientGuid);
    notice.RefreshEvents();
    TZQMRecoEventDialogForm* window = notice.Form();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Items().size(), 1u);
    const TZQMRecoEventDisplayItem& item = window->Items()[0];
    EXPECT_NE(item.Text.find("Lindqvist, Anna"), std::string::npos);
    // Six lines (no area), then the buttons.
    EXPECT_EQ(item.TextRect.Bottom - item.TextRect.Top, 6 * 16);
    const QImage picture = GrabImage(window);
    SaveScreenshot(picture, "reco-start-notice");
    // QRect takes a width and a height while TextRect holds edges, hence the subtractions.
    const QRect text(item.TextRect.Left, item.TextRect.Top, item.TextRect.Right - item.TextRect.Left,
                     item.TextRect.Bottom - item.TextRect.Top);
    // Requires that text was really painted in the rectangle, without depending on exact glyph
    // shapes.
    EXPECT_GT(CountPixels(picture, text, Qt::black, 100), 50);

    // The form leaves the area's list before it is deleted, and it is deleted while the MDI area
    // still exists. The global parent is cleared last, before the local area goes out of scope.
    area.Forms.clear();
    delete dynamic_cast<QWidget*>(form);
    SetGlobalMDIParent(nullptr);
}

TEST(ReconstructionStart, AQueueThatRefusesShowsNoSuccess)
{
    AppFirst app;
    // No queue on the socket: the front end reports, the window starts nothing.
    char pattern[] = "/tmp/ql-reco-XXXXXX";
    // Only the folder is created. The socket name used below never exists in it, so connecting has
    // to fail.
    const std::string folder = mkdtemp(pattern);
    QMdiArea mdi;
    SetGlobalMDIParent(&mdi);
    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CStudy> study(new CStudy());
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), rqitProjection);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    for (int i = 0; i < 5; ++i) {
        series->AddImage(Projection(700));
    }
    TRQTomoFormFactory factory;
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = study;
    };
    CArea area;
    CMetrics metrics;
    TRQFormManager manager(&area, nullptr, &metrics);
    // The short limit of 500 ms keeps the expected failure from holding up the test run.
    TZQMRecoControl control(folder + "/none.sock", std::chrono::milliseconds(500));
    std::vector<std::string> queueErrors;
    control.OnError = [&](TZQMRecoControl*, TRQError& e) { queueErrors.push_back(e.ErrorMessage.Message); };
    manager.Tomography.RecoQueue = &control;
    IRQDocumentForm* form = factory.CreateForm(rqfkProjSeries);
    ASSERT_NE(form, nullptr);
    area.Forms = {form};
    form->BindFormEvents(&manager);
    ASSERT_TRUE(form->LoadSeries(series, false));
    // Every question is answered with yes, so a false result cannot come from the user declining.
    docmsg::SetMessageFunction([](const std::string&, int, int) { return docmsg::ResultYes; });
    // The concrete type is needed to call the start directly and read its result, which the action
    // handler route in the other test does not show.
    auto* doc = dynamic_cast<TRQProjSeriesDocument*>(form);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->StartReconstruction(""));
    docmsg::SetMessageFunction({});
    // Comparing whole vectors checks the text and also that the error was reported exactly once.
    EXPECT_EQ(queueErrors, std::vector<std::string>{"VT reconstruction couldn't be started."});
    area.Forms.clear();
    delete dynamic_cast<QWidget*>(form);
    SetGlobalMDIParent(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace reconstruction_start_test

#endif
