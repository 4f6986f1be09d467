// The restore-media selector: no selection, Restore versus Restore from, the
// copy check box and Abort.

#include "options/RestoreMediaSelection.h"
#include "options/qt/RestoreMediaSelector.h"

#include "support/qt/QtTestSupport.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Tests the choice of a medium to restore on two levels: the bare selection object, then the form
// that Execute opens around it. The selection answers whether a row is missing, whether to stay
// open or whether a medium was chosen, and the form shows a message, stays or closes accordingly.
// Execute blocks, so the form tests click the buttons from OnFormShown and read Selection after it
// returns. Where a message or the folder browser could open, the handler first replaces
// ShowInformation or BrowseFolder with its own function.
std::vector<TRQMediaRecord> TwoMedia()
{
    return {{"0f0e0d0c-0000-0000-0000-000000000001", "/archive/a", "Disc A", "2024-01-02"},
            {"0f0e0d0c-0000-0000-0000-000000000002", "/archive/b", "Disc B", "2024-02-03"}};
}

}  // namespace

TEST(RestoreMediaSelection, RestoreAndRestoreFromTakeTheRowAndTheFolder)
{
    TRQRestoreMediaSelection selection;
    selection.MediaList = TwoMedia();
    EXPECT_EQ(selection.Restore(-1, true), TRQRestoreMediaSelection::aNoSelection);
    // Both ends of the range are covered: -1 stands for no row, and 2 is the first index past a
    // list of two.
    EXPECT_EQ(selection.RestoreFrom(2, true, "/x"), TRQRestoreMediaSelection::aNoSelection);
    EXPECT_EQ(selection.RestoreFrom(1, true, ""), TRQRestoreMediaSelection::aStay);
    // An empty folder must leave the selection as it was: no medium is taken, and OpenOnly stays
    // false although true was passed.
    EXPECT_EQ(selection.SelectedMedium, TRQMediaRecord{});
    EXPECT_FALSE(selection.OpenOnly);
    EXPECT_EQ(selection.RestoreFrom(1, true, "/mnt/moved"), TRQRestoreMediaSelection::aChosen);
    EXPECT_EQ(selection.SelectedMedium.Label, "Disc B");
    EXPECT_EQ(selection.AlternativeFolder, "/mnt/moved");
    EXPECT_TRUE(selection.OpenOnly);
    // A later plain Restore clears the folder.
    EXPECT_EQ(selection.Restore(0, false), TRQRestoreMediaSelection::aChosen);
    EXPECT_EQ(selection.SelectedMedium.Guid, "0f0e0d0c-0000-0000-0000-000000000001");
    // The folder of the earlier RestoreFrom must not survive, or a restore from the medium's own
    // place would still carry "/mnt/moved".
    EXPECT_EQ(selection.AlternativeFolder, "");
    EXPECT_FALSE(selection.OpenOnly);
}

TEST(RestoreMediaSelector, EmptyListOnlyShowsTheMessageAndCancelAnswersFalse)
{
    qttest::EnsureQtApplication();
    TRQRestoreMediaSelector selector;
    std::vector<std::string> messages;
    selector.OnFormShown = [&](TFormRestoreMediaSelector& form) {
        form.ShowInformation = [&](const std::string& text) { messages.push_back(text); };
        // The row has to be checked before the browser opens, so a call to this function already
        // fails the test.
        form.BrowseFolder = [] {
            ADD_FAILURE() << "no browser without a selection";
            return std::string("/x");
        };
        EXPECT_EQ(form.ListViewMedia->topLevelItemCount(), 0);
        form.ButtonRestore->click();
        form.ButtonRestoreFrom->click();
        EXPECT_TRUE(form.isVisible());
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(selector.Execute());
    // One message for Restore and one for Restore from. Neither click closed the form.
    EXPECT_EQ(messages, (std::vector<std::string>{"Media must be selected.", "Media must be selected."}));
}

TEST(RestoreMediaSelector, RestoreFromWithTheFolderBrowserAndTheCopyBox)
{
    qttest::EnsureQtApplication();
    TRQRestoreMediaSelector selector;
    selector.Selection.MediaList = TwoMedia();
    selector.Selection.ShowCopySelection = true;
    selector.Selection.OpenOnly = true;
    int browsed = 0;
    selector.OnFormShown = [&](TFormRestoreMediaSelector& form) {
        EXPECT_EQ(form.ListViewMedia->topLevelItemCount(), 2);
        // The columns show label, date and folder, another order than in the records of TwoMedia.
        EXPECT_EQ(form.ListViewMedia->topLevelItem(1)->text(0), "Disc B");
        EXPECT_EQ(form.ListViewMedia->topLevelItem(1)->text(1), "2024-02-03");
        EXPECT_EQ(form.ListViewMedia->topLevelItem(1)->text(2), "/archive/b");
        // The first row is selected from the start, so a click on Restore works without choosing a
        // row.
        EXPECT_EQ(form.ListViewMedia->currentItem(), form.ListViewMedia->topLevelItem(0));
        EXPECT_TRUE(form.CheckBoxDoNotCopy->isVisibleTo(&form));
        // The box starts from OpenOnly, which was set to true above.
        EXPECT_TRUE(form.CheckBoxDoNotCopy->isChecked());
        qttest::SaveScreenshot(&form, "restore_media_selector");
        // A cancelled browser keeps the form open.
        form.BrowseFolder = [&] {
            ++browsed;
            // An empty path means that the user cancelled the browser.
            return std::string();
        };
        form.ButtonRestoreFrom->click();
        EXPECT_TRUE(form.isVisible());
        form.BrowseFolder = [&] {
            ++browsed;
            return std::string("/mnt/copy");
        };
        // Leaves the preselected row, so that "Disc B" in the result proves that the current row
        // was used.
        form.ListViewMedia->setCurrentItem(form.ListViewMedia->topLevelItem(1));
        // The opposite of the starting value: OpenOnly can end as false only if the box is read
        // back.
        form.CheckBoxDoNotCopy->setChecked(false);
        form.ButtonRestoreFrom->click();
    };
    EXPECT_TRUE(selector.Execute());
    EXPECT_EQ(browsed, 2);
    EXPECT_EQ(selector.Selection.SelectedMedium.Label, "Disc B");
    EXPECT_EQ(selector.Selection.AlternativeFolder, "/mnt/copy");
    EXPECT_FALSE(selector.Selection.OpenOnly);
}

TEST(RestoreMediaSelector, HiddenCopyBoxShortensTheFormAndAbortAnswersFalse)
{
    qttest::EnsureQtApplication();
    TRQRestoreMediaSelector selector;
    selector.Selection.MediaList = TwoMedia();
    selector.Selection.OpenOnly = true;
    int shownHeight = 0;
    selector.OnFormShown = [&](TFormRestoreMediaSelector& form) {
        EXPECT_FALSE(form.CheckBoxDoNotCopy->isVisibleTo(&form));
        // Copied out because the check follows after Execute, when the form is no longer open.
        shownHeight = form.height();
        // Called from inside the running form: Abort ends it, and Execute answers false without a
        // medium.
        EXPECT_TRUE(selector.Abort());
    };
    EXPECT_FALSE(selector.Execute());
    EXPECT_LT(shownHeight, 260);
    EXPECT_EQ(selector.Selection.SelectedMedium, TRQMediaRecord{});
    // Restore with the hidden box keeps OpenOnly as it was.
    selector.OnFormShown = [](TFormRestoreMediaSelector& form) { form.ButtonRestore->click(); };
    // The same selector runs again after the abort. No row is chosen by hand, so the preselected
    // first one gives "Disc A".
    EXPECT_TRUE(selector.Execute());
    EXPECT_TRUE(selector.Selection.OpenOnly);
    EXPECT_EQ(selector.Selection.SelectedMedium.Label, "Disc A");
}
