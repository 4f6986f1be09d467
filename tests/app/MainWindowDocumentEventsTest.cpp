// The document windows of the running program report their events to the
// form manager: a refused close, the close of a database series' last window
// and the busy periods reach the main window.

#include "AppTestFolders.h"
#include "FormMain.h"
#include "container/RQComponentContainer.h"
#include "controls/qt/RQStatusBarEx.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "documents/qt/RQCustomForm.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace main_window_document_events_test {

#if defined(QL_APP_WITH_DOCUMENTS)

namespace fs = std::filesystem;

namespace {

// Climbs two levels from the fixtures folder, so a fixtures path of /src/tests/fixtures gives
// /src/samples/exported_images. The macro must not end in a slash, because parent_path() would
// then spend one of the two steps on removing it.
fs::path SampleImagesFolder() { return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images"; }

// The process id in the name keeps test programs running at the same time apart. Within one
// process the path is the same for each test here, which is why each removes the folder at its
// end. The folder has to exist before the translations file is written into it. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
fs::path Program()
{
    fs::path folder = fs::temp_directory_path() / ("ql-app-events-" + std::to_string(getpid()));
    fs::create_directories(folder);
    CMldWriter writer;
    EXPECT_TRUE(CMldWriter::WriteFile((folder / "Translations.mld").string(), writer.Build()));
    return folder;
}

// Matches on the modality held in the series' info. Callers test the returned pointer with Get()
// before they use it.
CSafePtr<CImageSeries> FirstSeriesOfType(TRQComponentContainer* container, int type)
{
    return apptest::FirstSeries(
        container, [type](const CSafePtr<CImageSeries>& one) { return GetSeriesModality(one->GetInfo()) == type; });
}

TEST(DocumentWindowEvents, ClosingGoesThroughTheFormManager)
{
    qttest::EnsureQtApplication();
    // The flag is static so that running the test again in the same process does not register the
    // formats a second time.
    static bool registered = false;
    if (!registered) {
        RegisterAllImageFormats();
        registered = true;
    }
    const fs::path program = Program();
    CFakeMessages messages;
    TRQMainFormOptions options;
    // The path built by Program() has no trailing separator, so one is added here. The image
    // folder is joined directly to its "-p" switch, with no space between them.
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + SampleImagesFolder().string()};
    options.Messages = &messages;
    {
        // The form lives in an inner block so that it is destroyed before the program folder is
        // removed. The options and the fake messages are declared outside the block and therefore
        // outlive it.
        TFormMain form(options);
        form.resize(1000, 700);
        form.show();
        // The start needs a running event loop, which qWaitFor provides while it polls. It gives
        // up after 180000 ms, or three minutes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
        TRQComponentContainer* container = form.GetContainer();
        TRQFormManager* manager = container->GetFormManager();
        ASSERT_NE(manager, nullptr);
        CSafePtr<CImageSeries> panorama = FirstSeriesOfType(container, rqitPanorama);
        ASSERT_TRUE(panorama.Get());

        // Record the unlocks the manager asks of the container.
        std::vector<std::string> unlocked;
        // The handler already installed is kept and called from the replacement, so the container
        // still does its own unlocking while the test records the GUIDs.
        auto unlock = manager->OnUnlockSeries;
        manager->OnUnlockSeries = [&](const CSafePtr<CImageSeries>& series) {
            unlocked.push_back(series->GetGuid().GetString());
            if (unlock) {
                unlock(series);
            }
        };

        IRQDocumentForm* opened = nullptr;
        ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &opened));
        ASSERT_NE(opened, nullptr);
        QApplication::processEvents();
        const QList<QMdiSubWindow*> windows = form.findChildren<QMdiSubWindow*>();
        // Exactly one window must exist, so that front() below can only be the one just opened.
        ASSERT_EQ(windows.size(), 1);
        QMdiSubWindow* window = windows.front();

        // While all images are being saved no window may close.
        container->GetState()->SetSavingAllImages(true);
        // In Qt, close() returns false when the widget ignores the close event. The form manager
        // must still count the window, and no unlock may have been requested for a close that did
        // not happen.
        EXPECT_FALSE(window->close());
        QApplication::processEvents();
        EXPECT_EQ(manager->GetImageFormCount(), 1);
        EXPECT_TRUE(unlocked.empty());
        // Must be cleared before the final close below, which would otherwise be refused as well.
        container->GetState()->SetSavingAllImages(false);

        // Busy periods of the window reach the main window.
        auto* custom = dynamic_cast<TRQCustomForm*>(window->widget());
        ASSERT_NE(custom, nullptr);
        // The count is compared with its starting value rather than with zero, so other busy work
        // does not matter: from 2 it has to go to 3 and back to 2.
        const int busy = form.GetBusyCount();
        custom->BusyStart();
        EXPECT_EQ(form.GetBusyCount(), busy + 1);
        custom->BusyEnd();
        EXPECT_EQ(form.GetBusyCount(), busy);

        // The last window of a database series unlocks it when it closes.
        EXPECT_TRUE(window->close());
        QApplication::processEvents();
        EXPECT_EQ(manager->GetImageFormCount(), 0);
        // The size is asserted first because front() on an empty vector is undefined. A size of 1
        // also proves that the refused close and the real one together gave a single unlock.
        ASSERT_EQ(unlocked.size(), 1u);
        EXPECT_EQ(unlocked.front(), panorama->GetGuid().GetString());
        EXPECT_TRUE(messages.Errors.empty());
        // The replacement refers to local variables that are destroyed before the form, so the
        // saved handler goes back before the block ends.
        manager->OnUnlockSeries = unlock;
    }
    fs::remove_all(program);
}

TEST(DocumentWindowEvents, TheStatusBarAndTheDocumentAreaReportToTheContainer)
{
    qttest::EnsureQtApplication();
    const fs::path program = Program();
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + SampleImagesFolder().string()};
    options.Messages = &messages;
    {
        TFormMain form(options);
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
        TRQComponentContainer* container = form.GetContainer();
        TRQStatusBarExModel& bar = form.GetStatusBar()->Model();

        // The battery panel's hint comes from the container and names the
        // level the panel shows.
        int row = -1;
        int panel = -1;
        // The break leaves only the inner loop; the row < 0 condition then ends the outer one. A
        // match at row 1, panel 3 stops the search with those values, while no match leaves both
        // at -1 and fails the assertion below.
        for (int r = 0; r < 3 && row < 0; ++r) {
            for (int p = 0; p < 40; ++p) {
                if (bar.PanelTypeAt(r, p) == 14) {
                    row = r;
                    panel = p;
                    break;
                }
            }
        }
        ASSERT_GE(row, 0);
        std::string shown;
        // The callback writes to a local string that dies before the form and its status bar, so
        // it is cleared again once the hint has been checked.
        bar.ShowPanelHint = [&](const std::string& hint, int, int) { shown = hint; };
        // The level is set before the mouse move because the hint text has to carry this same
        // number.
        bar.SetBatteryStatus(64);
        bar.PanelMouseMove(0, 5, 5, row, panel);
        EXPECT_EQ(shown, "Battery level 64 %");
        bar.ShowPanelHint = nullptr;

        // The study button's click checks the study manager's action.
        IRQToolbarContainer* toolbars = container->Components.Toolbars;
        ASSERT_NE(toolbars, nullptr);
        // The click toggles the button, so the state before it is read and both the button and the
        // toolbar action are expected to show its opposite.
        const bool down = bar.GetStudyButtonDown();
        bar.PanelMouseDown(TRQStatusBarExModel::kMouseLeft, 0, 1, 1, 2, 0);
        EXPECT_EQ(bar.GetStudyButtonDown(), !down);
        EXPECT_EQ(toolbars->GetActionCheck("ActionToggleStudyManager"), !down);

        // A document window counts as an open child while it is shown.
        CSafePtr<CImageSeries> panorama = FirstSeriesOfType(container, rqitPanorama);
        ASSERT_TRUE(panorama.Get());
        TRQState* state = container->GetState();
        // Copied to a plain int because the state object changes as windows open and close. Events
        // are processed before each later reading, so that queued window events are handled first.
        const int children = state->OpenChildCount;
        IRQDocumentForm* opened = nullptr;
        ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &opened));
        QApplication::processEvents();
        EXPECT_EQ(state->OpenChildCount, children + 1);
        const QList<QMdiSubWindow*> windows = form.findChildren<QMdiSubWindow*>();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_TRUE(windows.front()->close());
        QApplication::processEvents();
        EXPECT_EQ(state->OpenChildCount, children);
        EXPECT_TRUE(messages.Errors.empty());
    }
    fs::remove_all(program);
}

TEST(DocumentWindowEvents, ADeleteTheDatabaseRefusesKeepsTheWindowAndSaysSo)
{
    qttest::EnsureQtApplication();
    const fs::path program = Program();
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + SampleImagesFolder().string()};
    options.Messages = &messages;
    {
        TFormMain form(options);
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
        TRQComponentContainer* container = form.GetContainer();
        CSafePtr<CImageSeries> panorama = FirstSeriesOfType(container, rqitPanorama);
        ASSERT_TRUE(panorama.Get());
        IRQDocumentForm* opened = nullptr;
        ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &opened));
        QApplication::processEvents();
        std::vector<std::string> asked;
        // Answers Yes in place of a message box, which would wait for a user, and records the
        // question. It is installed after the window has opened, so only questions asked from the
        // delete onwards are collected.
        docmsg::SetMessageFunction([&](const std::string& text, int, int) {
            asked.push_back(text);
            return static_cast<int>(docmsg::ResultYes);
        });
        // The folder of exported images is never written: its records stay,
        // and so does the window that shows one.
        container->ExecuteActionByName("ActionDeleteImage", true);
        QApplication::processEvents();
        // Reset because the function refers to the local list of questions.
        docmsg::SetMessageFunction({});
        // Comparing the whole list checks the wording and also that the question was asked exactly
        // once.
        EXPECT_EQ(asked, std::vector<std::string>{"Are you sure you want to delete selected image?"});
        EXPECT_EQ(container->GetFormManager()->GetImageFormCount(), 1);
        EXPECT_TRUE(container->GetFormManager()->IsItemOpen(panorama->GetGuid().GetString()));
        // The error is searched for rather than compared with the whole list, so its position and
        // any other errors do not affect the result.
        EXPECT_NE(
            std::find(messages.Errors.begin(), messages.Errors.end(), "Image cannot be deleted from the database."),
            messages.Errors.end());
    }
    fs::remove_all(program);
}

}  // namespace

#endif

}  // namespace main_window_document_events_test
