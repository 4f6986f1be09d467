// Before any Qt header: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include "AppTestFolders.h"
#include "FormMain.h"
#include "ControlsToolbarAdapter.h"
#include "Screenshot.h"

#include "container/RQComponentContainer.h"
#include "controls/qt/RQMultiSelectActionContainer.h"
#include "controls/qt/ToolbarContainer.h"
#include "controls/OpenGLInfo.h"
#include "controls/qt/Cursors.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "settings/MouseButtonSwapper.h"
#include "settings/Translator.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace form_main_test {

namespace fs = std::filesystem;

namespace {

// Drives the program's main form through start, scan, use and close, on the sample images or on
// small folders made for one test. The constructor already decides whether the start fails; show()
// then begins the scan, and the tests run the event loop with qWaitFor until the form reports
// StartEnded or TerminationRequested. A CFakeMessages stands in for the message boxes, so what the
// user would read is compared as text. Image formats, translator and mouse button swap are shared
// by the whole process, so tests register them once or put them back.
fs::path SampleFolder()
{
    // Two levels up from the fixtures folder: /a/b/c gives /a, then /a/samples/exported_images. A
    // trailing slash in QL_FIXTURES_DIR would use up one of the two steps.
    return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
}

fs::path FreshFolder(const std::string& name) { return apptest::FreshFolder("ql-app-", name); }

fs::path ProgramFolder() { return apptest::ProgramFolder("ql-app-"); }

// Has to run before a form is built: Qt needs its application object before the first widget, and
// the scan needs the image formats.
void Prepare()
{
    qttest::EnsureQtApplication();
    // Lives as long as the process, so the formats are registered once however many tests run in
    // it.
    static bool registered = false;
    if (!registered) {
        RegisterAllImageFormats();
        registered = true;
    }
}

// The options carry a bare pointer to the message dialogs. The tests declare their CFakeMessages
// before the form, so it is destroyed after the form that reports to it.
TRQMainFormOptions Options(const fs::path& program, const fs::path& images, IRQMessageDialogs* messages)
{
    TRQMainFormOptions options;
    // path.string() gives no slash at the end here, so it is added: /tmp/x becomes /tmp/x/.
    options.ProgramFolder = program.string() + "/";
    // Switch and folder form one parameter without a space, as in -p/tmp/x; the form hands it back
    // as ImageFolder /tmp/x.
    options.Parameters = {"-p" + images.string()};
    options.Messages = messages;
    return options;
}

// Keeps the order in which the messages were shown and drops their type, which tests read from the
// second member of the pair.
std::vector<std::string> Texts(const CFakeMessages& messages)
{
    std::vector<std::string> texts;
    for (const auto& message : messages.Messages) {
        texts.push_back(message.first);
    }
    return texts;
}

// Matches the whole name exactly, however often or in whatever order the action ran.
bool Executed(const TFormMain& form, const std::string& name)
{
    const auto& actions = form.GetExecutedActions();
    return std::find(actions.begin(), actions.end(), name) != actions.end();
}

}  // namespace

// The translator is shared by the whole program and keeps the first
// dictionary it loads: the damaged-dictionary case starts on a translator
// that has none (whatever ran before in this process) and leaves it with
// the dictionary it had.
namespace {

class CFreshTranslator {
public:
    // The file name is read in the initializer list, before the body closes the translator. An
    // empty Before means that no dictionary was loaded.
    CFreshTranslator()
        : Before(GetRQTranslator().IsLoaded() ? GetRQTranslator().GetFileName() : std::string())
    {
        GetRQTranslator().Close();
    }
    ~CFreshTranslator()
    {
        // Whatever the test loaded has to go first, since an open translator would keep it and
        // ignore the earlier file.
        GetRQTranslator().Close();
        if (!Before.empty()) {
            GetRQTranslator().SetFileName(Before);
            GetRQTranslator().Open();
        }
    }
    // A copy would close and reopen the shared translator a second time when it is destroyed.
    CFreshTranslator(const CFreshTranslator&) = delete;
    CFreshTranslator& operator=(const CFreshTranslator&) = delete;

private:
    std::string Before;
};

}  // namespace

// Two starts fail for different reasons and must give different messages: first a file that is
// present but unreadable as a dictionary, then a folder without one.
TEST(FormMain, DamagedOrMissingDictionaryStopsTheStart)
{
    Prepare();
    // Declared first and so destroyed last: the earlier dictionary comes back only after both
    // forms are gone.
    CFreshTranslator fresh;
    fs::path program = FreshFolder("damaged");
    {
        // The inner block closes the stream, so the text is on disk before the form looks for the
        // file.
        std::ofstream out(program / "Translations.mld", std::ios::binary);
        out << "MLD this is no dictionary";
    }
    CFakeMessages messages;
    {
        // The form is never shown: the failure is already known when the constructor returns, and
        // no container exists then.
        TFormMain form(Options(program, SampleFolder(), &messages));
        EXPECT_TRUE(form.StartupFailed());
        EXPECT_TRUE(form.TerminationRequested());
        EXPECT_EQ(form.GetContainer(), nullptr);
    }
    ASSERT_EQ(Texts(messages),
              std::vector<std::string>{"Application cannot be started. Translator could not be initialized."});
    EXPECT_EQ(messages.Messages[0].second, rqmtError);

    // Without this the first start's message would still be in the list compared below.
    messages.Messages.clear();
    fs::path empty = FreshFolder("nodictionary");
    TFormMain form(Options(empty, SampleFolder(), &messages));
    EXPECT_TRUE(form.StartupFailed());
    EXPECT_EQ(Texts(messages), std::vector<std::string>{"Application cannot be started. Translation file is missing."});
}

// Follows one start through its states: starting after the constructor, scanning after show(),
// ready once StartEnded holds, closing after the last close().
TEST(FormMain, StartsOnTheSampleFolderAndOpensThePatientSearch)
{
    Prepare();
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), SampleFolder(), &messages));
    // Stops the test here on a failed start, because GetContainer() would be null and the next
    // line reads through it.
    ASSERT_FALSE(form.StartupFailed());
    TRQState* state = form.GetContainer()->GetState();
    EXPECT_TRUE(state->GetStarting());
    // The constructor leaves one busy section open; show() ends it, which the count of 0 further
    // down confirms.
    EXPECT_EQ(form.GetBusyCount(), 1);
    EXPECT_EQ(form.GetCommandLine().ImageFolder, SampleFolder().string());
    EXPECT_NE(form.GetContainer()->OpenGLInfo, nullptr);  // volumes ask the adapter through it
    // The main form's hint window is the container's, and the routines show
    // their progress in it.
    ASSERT_NE(form.GetContainer()->GetHintWindow(), nullptr);
    EXPECT_EQ(form.GetContainer()->Components.Routines.Hint, form.GetContainer()->GetHintWindow());
    // The start loaded the cursors and the DICOM dictionary and shows OpenGL failures.
    EXPECT_TRUE(CustomCursorsLoaded());
    EXPECT_NE(GetDefaultDcmDictionary().FindEntry(TDicomTag{0x0010, 0x0010}), nullptr);  // Patient's Name
    EXPECT_TRUE(static_cast<bool>(GetOpenGLInfo().OnError));
    // The toolbars got the palette, the grid sizes and the multi-select groups with their selections.
    auto* toolbars = dynamic_cast<TRQControlsToolbarAdapter*>(form.GetContainer()->Components.Toolbars);
    ASSERT_NE(toolbars, nullptr);
    ASSERT_NE(toolbars->GetContainer(), nullptr);
    EXPECT_EQ(toolbars->GetContainer()->GetColors().size(), 6u);
    EXPECT_EQ(toolbars->GetContainer()->GetGridSizes().size(), 5u);
    // The size is asserted, not just expected, because elements 0 and 3 are read right after it.
    ASSERT_EQ(toolbars->GetMultiSelects().Actions().size(), 4u);
    EXPECT_EQ(toolbars->GetMultiSelects().Actions()[0].SelectedIndex, 0);
    EXPECT_EQ(toolbars->GetMultiSelects().Actions()[3].SubActions.size(), 2u);
    // Starts at -1 so that the 0 expected below can only come from the call.
    int sharpening = -1;
    EXPECT_TRUE(toolbars->GetContainer()->GetMultiSelectIndex("ActionFilterAndChangeSharpening", sharpening));
    EXPECT_EQ(sharpening, 0);
    // The state changes inside show() itself: the checks that follow run before any event loop
    // does.
    form.show();
    EXPECT_FALSE(state->GetStarting());
    EXPECT_TRUE(state->GetScanning());
    EXPECT_EQ(form.GetBusyCount(), 0);
    // Nothing is enabled while the program scans, not even Exit.
    TRQActionContainer* actions = form.GetContainer()->GetActionContainer();
    EXPECT_FALSE(actions->FindAction("ActionExit")->GetEnabled());
    // Closing is refused while the program scans.
    EXPECT_FALSE(form.close());
    // close() returned false, so the close event was refused and the window must still be there.
    EXPECT_TRUE(form.isVisible());

    // The scan window exists only during the scan, so each poll notes whether it was seen; after
    // the wait GetScanWindow() is already null.
    bool scanWindowShown = false;
    // Waits at most 180000 ms, three minutes, but returns as soon as the start has ended. Events
    // are handled meanwhile, which lets the scan go on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            scanWindowShown = scanWindowShown || (form.GetScanWindow() && form.GetScanWindow()->isVisible());
            return form.StartEnded();
        },
        180000));
    EXPECT_TRUE(scanWindowShown);
    EXPECT_EQ(form.GetScanWindow(), nullptr);
    EXPECT_FALSE(state->GetScanning());
    // With several patients the start ends in the patient search; with a single one it opens the
    // images, as OnePatientOpensItsImages checks.
    EXPECT_TRUE(Executed(form, "ActionOpenPatient"));
    EXPECT_FALSE(Executed(form, "ActionOpenImage"));
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_TRUE(messages.Errors.empty());

    // The database holds the four named patients and the unknown patient.
    std::list<CSafePtr<CPatient>> patients;
    ASSERT_TRUE(form.GetContainer()->GetDatabase()->GetPatientList(patients));
    std::set<std::string> names;
    for (const auto& patient : patients) {
        names.insert(patient->GetLastName());
    }
    // Counted on the list and not on the set of names, where patients with the same last name
    // would fall together: four named and one unknown make 5.
    EXPECT_EQ(patients.size(), 5u);
    for (const char* name : {"Almeida", "Lindqvist", "Tanaka", "Virtanen"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    // Ready: the actions of the viewer are enabled, the patient search visible.
    EXPECT_TRUE(actions->FindAction("ActionExit")->GetEnabled());
    EXPECT_TRUE(actions->FindAction("ActionOpenPatient")->GetEnabled());
    EXPECT_TRUE(actions->FindAction("ActionOpenPatient")->GetVisible());
    EXPECT_FALSE(actions->FindAction("ActionStartCapture_Intra")->GetVisible());
    EXPECT_FALSE(actions->FindAction("ActionStoreImage")->GetEnabled());
    // The button swap of "Right Button" works in the program's windows and its check mark follows.
    GetMouseButtonSwapper().SetSwapped(true);
    EXPECT_TRUE(GetMouseButtonSwapper().GetSwapped());
    EXPECT_TRUE(toolbars->GetActionCheck("ActionMouseButtonSwap"));
    // The swapper is shared by the process, so the swap is taken back for the tests that follow,
    // and the check mark must follow this way too.
    GetMouseButtonSwapper().SetSwapped(false);
    EXPECT_FALSE(toolbars->GetActionCheck("ActionMouseButtonSwap"));

    // Lets pending layout and paint events run, so that the picture shows the finished window.
    QApplication::processEvents();
    QImage shot = qttest::GrabImage(&form);
    qttest::SaveScreenshot(shot, "app_main_window");
    EXPECT_FALSE(qttest::IsUniform(shot, shot.rect()));
    // The document area shows its gradient: lighter at the top than at the bottom.
    QWidget* area = reinterpret_cast<QWidget*>(form.GetMDIParent());
    QImage areaShot = qttest::GrabImage(area);
    EXPECT_GT(qttest::ColorAt(areaShot, {5, 5}).lightness(),
              qttest::ColorAt(areaShot, {5, areaShot.height() - 5}).lightness());

    // The same call was refused during the scan; now it goes through and sets the closing state.
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(state->GetClosing());
}

// A fresh folder holding the sample files of one patient (Almeida).
fs::path AlmeidaFolder(const char* name)
{
    fs::path folder = FreshFolder(name);
    for (const auto& entry : fs::directory_iterator(SampleFolder())) {
        // rfind with position 0 can only match at the start, so this is a prefix test:
        // Almeida_1.png is copied, X_Almeida.png is not.
        if (entry.path().filename().string().rfind("Almeida", 0) == 0) {
            fs::copy_file(entry.path(), folder / entry.path().filename());
        }
    }
    return folder;
}

// The counterpart of the sample folder start: one patient in the database leads straight to the
// images, without a patient search.
TEST(FormMain, OnePatientOpensItsImages)
{
    Prepare();
    fs::path folder = AlmeidaFolder("onepatient");
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), folder, &messages));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
    EXPECT_EQ(form.GetContainer()->GetDatabase()->GetPatientCount(), 1);
    EXPECT_TRUE(Executed(form, "ActionOpenImage"));
    EXPECT_FALSE(Executed(form, "ActionOpenPatient"));
    // With one patient the patient search's action is hidden.
    EXPECT_FALSE(form.GetContainer()->GetActionContainer()->FindAction("ActionOpenPatient")->GetVisible());
}

namespace {

// A capture facade whose sources hold an image in their unit: closing the
// program asks it, and it answers as told.
class CClosingQueryCapture : public IRQImageCapture {
public:
    bool StartCapture(int) override { return false; }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return false; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    void SetRegion(int) override {}
    bool IsDeviceKindAvailable(int) const override { return false; }
    bool IsSourceReady(int) const override { return true; }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr&) override { return false; }
    std::string GetSourceText(int) const override { return std::string(); }
    // Counts each question, so the test can tell that one close() asks exactly once.
    bool QueryCloseApplication() override
    {
        ++Queries;
        return MayClose;
    }
    bool MayClose = false;
    int Queries = 0;
};

// Closes twice with the same facade, first answering no and then yes. The answer alone decides,
// since nothing else changes in between.
TEST(FormMain, AnImageLeftInACaptureUnitKeepsTheProgramOpenWhenTheUserSaysSo)
{
    Prepare();
    fs::path folder = AlmeidaFolder("captureclose");
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), folder, &messages));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
    auto owned = std::make_unique<CClosingQueryCapture>();
    // The container takes ownership in the next line, so the plain pointer is kept to read Queries
    // and to change MayClose afterwards.
    CClosingQueryCapture* capture = owned.get();
    form.GetContainer()->SetImageCapture(std::move(owned));
    EXPECT_FALSE(form.close());
    EXPECT_EQ(capture->Queries, 1);
    // Refused: the program is not closing and its window stays.
    EXPECT_FALSE(form.GetContainer()->GetState()->GetClosing());
    EXPECT_TRUE(form.isVisible());
    capture->MayClose = true;
    EXPECT_TRUE(form.close());
    EXPECT_EQ(capture->Queries, 2);
    EXPECT_TRUE(form.GetContainer()->GetState()->GetClosing());
}

}  // namespace

// Waits for TerminationRequested, since a start without images ends the program instead of opening
// anything.
TEST(FormMain, EmptyFolderSaysSoAndEnds)
{
    Prepare();
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), FreshFolder("empty"), &messages));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.TerminationRequested(); }, 180000));
    EXPECT_EQ(Texts(messages), std::vector<std::string>{"No images were found. Viewer will now close."});
    EXPECT_EQ(messages.Messages[0].second, rqmtInformation);
    EXPECT_TRUE(form.GetExecutedActions().empty());
}

TEST(FormMain, CancelDuringTheScanEndsSilently)
{
    Prepare();
    fs::path folder = FreshFolder("cancel");
    // Forty copies of each sample make the scan long enough to be cancelled. The round in front
    // keeps the names apart, from 0_ to 39_; copy_file would throw on a name that already exists.
    for (int round = 0; round < 40; ++round) {
        for (const auto& entry : fs::directory_iterator(SampleFolder())) {
            fs::copy_file(entry.path(), folder / (std::to_string(round) + "_" + entry.path().filename().string()));
        }
    }
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), folder, &messages));
    form.show();
    // Also ends when the scan was over before its window was seen; the assertion below then fails
    // at once instead of after three minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.GetScanWindow() != nullptr || form.StartEnded(); }, 180000));
    ASSERT_NE(form.GetScanWindow(), nullptr);
    form.GetScanWindow()->Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.TerminationRequested(); }, 180000));
    // A cancelled start never counts as ended: termination is requested, while StartEnded stays
    // false.
    EXPECT_FALSE(form.StartEnded());
    EXPECT_TRUE(form.GetContainer()->GetState()->GetScanning());  // nothing else may run
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_TRUE(form.GetExecutedActions().empty());
}

// The parameters are read in the constructor, so the form need not be shown.
TEST(FormMain, UnknownParametersAreReportedAndTheStartGoesOn)
{
    Prepare();
    CFakeMessages messages;
    TRQMainFormOptions options = Options(ProgramFolder(), SampleFolder(), &messages);
    // Case matters: -P/x is unknown while -p with the folder is taken. -rx is refused as a whole
    // and does not switch Recursive on, and -m*.d32 gives the mask *.d32.
    options.Parameters = {"-P/x", "-p" + SampleFolder().string(), "-rx", "-m*.d32"};
    TFormMain form(options);
    EXPECT_FALSE(form.StartupFailed());
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"Unknown parameter: -P/x", "Unknown parameter: -rx"}));
    EXPECT_EQ(form.GetCommandLine().FileMask, "*.d32");
    EXPECT_FALSE(form.GetCommandLine().Recursive);
}

// The count goes 1, 0, 0 with the first two ends, then 1, 2 with the starts and 1, 0 with the last
// ends. Had it dropped to -1, the two starts would reach only 1 and the wait cursor would vanish
// one end too early.
TEST(FormMain, BusySectionsNestAndNeverGoBelowZero)
{
    Prepare();
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), SampleFolder(), &messages));
    EXPECT_EQ(form.GetBusyCount(), 1);
    form.BusyEnd();
    form.BusyEnd();
    EXPECT_EQ(form.GetBusyCount(), 0);
    // A null override cursor means that none is left on Qt's stack, so the extra BusyEnd took
    // nothing away that it should not.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    form.BusyStart();
    form.BusyStart();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    form.BusyEnd();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    form.BusyEnd();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(FormMain, ErrorsShowUnlessSilentOrALogEntry)
{
    Prepare();
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), SampleFolder(), &messages));
    // The three errors differ in the number and in the last flag: 2 with false is shown, while 2
    // with true and 3 with false stay out of the messages.
    TRQError shown("Shown", 2, "C", "F", "", false);
    TRQError silent("Silent", 2, "C", "F", "", true);
    TRQError log("Log", 3, "C", "F", "", false);
    form.ErrorOccurred(shown);
    form.ErrorOccurred(silent);
    form.ErrorOccurred(log);
    EXPECT_EQ(messages.Errors, std::vector<std::string>{"Shown"});
}

TEST(FormMain, WheelTurnsPassWholeNotchesAndStillReachTheWidgets)
{
    Prepare();
    // One notch is 120 and the rest is cut off towards zero: 250 gives 2, and -119 gives 0, not
    // -1.
    for (const auto& [delta, notches] :
         std::vector<std::pair<int, int>>{{0, 0}, {119, 0}, {-119, 0}, {120, 1}, {250, 2}, {-360, -3}}) {
        EXPECT_EQ(TRQFormManager::WheelNotches(delta), notches) << delta;
    }
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), SampleFolder(), &messages));
    ASSERT_FALSE(form.StartupFailed());
    // The main window's filter only observes: the widget under the wheel
    // still gets the turn.
    struct CWheelCounter : QWidget {
        int Wheels = 0;
        void wheelEvent(QWheelEvent* event) override
        {
            ++Wheels;
            // An accepted event is not passed on to a parent, so one turn counts once.
            event->accept();
        }
    } target;
    target.resize(50, 50);
    target.show();
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the counter can be checked right away.
    QApplication::sendEvent(&target, &event);
    EXPECT_EQ(target.Wheels, 1);
}

#if defined(QL_APP_WITH_DOCUMENTS)
TEST(FormMain, ASeriesOfTheDatabaseOpensInADocumentWindow)
{
    Prepare();
    CFakeMessages messages;
    TFormMain form(Options(ProgramFolder(), SampleFolder(), &messages));
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
    TRQComponentContainer* container = form.GetContainer();
    std::list<CSafePtr<CPatient>> patients;
    ASSERT_TRUE(container->GetDatabase()->GetPatientList(patients));
    // Stays null until the loops find a panorama. The first one is kept and later ones are
    // ignored, though the loops run to the end.
    CSafePtr<CImageSeries> panorama;
    for (const auto& patient : patients) {
        std::list<CSafePtr<CStudy>> studies;
        container->GetDatabase()->GetStudies(studies, patient);
        for (const auto& study : studies) {
            std::list<CSafePtr<CImageSeries>> series;
            container->GetDatabase()->GetSeries(series, study, false, false);
            for (const auto& one : series) {
                if (!panorama.Get() && GetSeriesModality(one->GetInfo()) == rqitPanorama) {
                    panorama = one;
                }
            }
        }
    }
    ASSERT_TRUE(panorama.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &opened));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(container->GetFormManager()->GetImageFormCount(), 1);
    EXPECT_TRUE(container->GetFormManager()->IsItemOpen(panorama->GetGuid().GetString()));
    // Opening it again only activates the window.
    IRQDocumentForm* again = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &again));
    // The same pointer and an unchanged form count show that no second window was made for the
    // series.
    EXPECT_EQ(again, opened);
    EXPECT_EQ(container->GetFormManager()->GetImageFormCount(), 1);
    // Gives the event loop 50 ms to lay out the new window before its sizes are measured.
    QTest::qWait(50);
    // The small sample panorama at the panorama zoom still gets a window with
    // the form's minimum area and a title bar that shows its caption beside
    // the buttons.
    const QList<QMdiSubWindow*> windows = form.findChildren<QMdiSubWindow*>();
    // Exactly one window must exist before front() is called, which is undefined on an empty list.
    ASSERT_EQ(windows.size(), 1);
    QMdiSubWindow* window = windows.front();
    ASSERT_NE(window->widget(), nullptr);
    EXPECT_GE(window->widget()->width(), 80);
    EXPECT_GE(window->widget()->height(), 80);
    // Ten average characters more than the smallest width leave room for a caption, whatever font
    // the platform uses.
    EXPECT_GE(window->width(), window->minimumSizeHint().width() + 10 * window->fontMetrics().averageCharWidth());
    qttest::SaveScreenshot(&form, "app_with_document_window");
    EXPECT_TRUE(messages.Errors.empty());
    // Closing the main window closes the document windows first.
    EXPECT_TRUE(form.close());
    // The form is a local object that close() does not destroy, so its container can still be
    // asked.
    EXPECT_EQ(container->GetFormManager()->GetImageFormCount(), 0);
}
#endif

}  // namespace form_main_test
