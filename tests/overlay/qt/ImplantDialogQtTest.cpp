// The implant library dialog on screen (offscreen platform): the tree whose
// refused expansion collapses again, the number edits, OK that hides the
// window and ends the run a moment later, the messages, and the dialog as the
// component container runs it over a database that serves a library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "container/RQComponentContainer.h"
#include "coretal/MessageSink.h"
#include "database/RQLiteDatabase.h"
#include "overlay/qt/ImplantDialogQt.h"
#include "shell/RQState.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Builds a group in memory, with one graphic node per name. All implants share one outline, whose
// last point repeats the first to close it, so tests tell them apart by name alone. Without names
// the group has a title and no graphics.
TImplantGroupPtr MakeTaperedGroup(const std::string& name, const std::vector<std::string>& implants = {})
{
    TImplantGroupPtr group(new CImplantLibrary());
    group->GetXmlPtr()->SetAttributeChildValue("ImplantGroupDisplayName", name);
    for (const std::string& implant : implants) {
        tXmlTreeNodePtr node(new CXmlTreeNode("graphic"));
        node->AttributeValueRef("type") = "Implant";
        node->SetAttributeChildValue("displayname", implant);
        node->SetAttributeChildValue("measure_unit", "mm");
        // A tapered outline, 4 wide and 12 high.
        node->SetAttributeChildValue("points",
                                     "(-2.000;0.000;0.000)(2.000;0.000;0.000)(1.000;12.000;0.000)(-1.000;12.000;0.000)"
                                     "(-2.000;0.000;0.000)");
        group->GetXmlPtr()->AppendNode(node);
    }
    return group;
}

// A database that serves an implant library and records the calls.
class TLibraryDatabase : public TRQLiteDatabase {
public:
    std::vector<TImplantGroupPtr> Groups;
    // One entry per call, in call order: the bare word "list", or a verb, a colon and the group's
    // display name. Tests compare the whole sequence, so an extra or missing call shows up as well
    // as a wrong order.
    std::vector<std::string> Calls;
    bool RefreshOk = true;

    bool GetImplantLibrary(std::list<CSafePtr<CImplantLibrary>>& list) override
    {
        Calls.push_back("list");
        for (const TImplantGroupPtr& g : Groups)
            list.push_back(g);
        return true;
    }
    bool LockImplantGroup(CSafePtr<CImplantLibrary> group) override
    {
        Calls.push_back("lock:" + group->GetImplantGroupDisplayName());
        return true;
    }
    bool UnlockImplantGroup(CSafePtr<CImplantLibrary> group) override
    {
        Calls.push_back("unlock:" + group->GetImplantGroupDisplayName());
        return true;
    }
    bool RefreshImplantGroup(CSafePtr<CImplantLibrary> group) override
    {
        // Recorded before the answer, so a refused refresh still leaves its entry. Nothing is
        // loaded here, since the groups already hold their implants.
        Calls.push_back("refresh:" + group->GetImplantGroupDisplayName());
        return RefreshOk;
    }
    bool InsertImplantGroup(CSafePtr<CImplantLibrary>& group) override
    {
        Calls.push_back("insert:" + group->GetImplantGroupDisplayName());
        return true;
    }
    bool UpdateImplantGroup(CSafePtr<CImplantLibrary> group) override
    {
        Calls.push_back("update:" + group->GetImplantGroupDisplayName());
        return true;
    }
};

// A form over the groups, shown (its show step fills the tree).
struct TShownForm {
    TOVGImplantDialogForm Form;
    std::vector<std::string> Refreshes;
    bool RefreshOk = true;
    explicit TShownForm(std::vector<TImplantGroupPtr> groups, bool locked = true)
    {
        // Groups, lock state and handlers all go into the model before show(), because showing is
        // what fills the tree from them.
        for (const TImplantGroupPtr& g : groups)
            Form.Model().ImplantGroups.push_back(g);
        Form.Model().CustomGroupLocked = locked;
        // Notes the name before answering, so Refreshes also counts refused attempts. RefreshOk is
        // read at each call, which lets a test change the answer between two expansions.
        Form.Model().OnRefreshGroup = [this](void*, TImplantGroupPtr group, bool& ok) {
            Refreshes.push_back(group->GetImplantGroupDisplayName());
            ok = RefreshOk;
        };
        // Saving fails by default. A test that needs a successful save replaces this handler.
        Form.Model().OnUpdateGroup = [](void*, TImplantGroupPtr, bool& ok) { ok = false; };
        Form.show();
    }
    QTreeWidgetItem* Top(int i) { return Form.Tree()->topLevelItem(i); }
};

// Counts pixels with a gray value below 64 on the scale of 0 to 255, so the white background and
// light edge shades do not count as drawn lines.
int CountDark(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 64)
                ++dark;
    return dark;
}

}  // namespace

TEST(ImplantDialogQt, CollatorComparesWithoutLetterCase)
{
    qttest::EnsureQtApplication();
    TOVGCompareText compare = LocaleCompareTextIgnoringCase();
    EXPECT_EQ(compare("Custom Implants", "CUSTOM IMPLANTS"), 0);
    // By character code "alpha" would come after "Beta" and "Gamma" before "beta", because
    // capitals have the lower codes. Both expectations therefore fail for a comparison that
    // respects case.
    EXPECT_LT(compare("alpha", "Beta"), 0);
    EXPECT_GT(compare("Gamma", "beta"), 0);
}

TEST(ImplantDialogQt, RefusedExpansionCollapsesAgainAndKeepsLoading)
{
    qttest::EnsureQtApplication();
    TShownForm f({MakeTaperedGroup("Brand A", {"A1", "A2"})});
    QTreeWidgetItem* group = f.Top(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), "Brand A");
    // A group that is not loaded yet carries one placeholder child, which gives the tree something
    // to expand.
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), "Loading...");

    f.RefreshOk = false;
    group->setExpanded(true);
    // Checked without running the event loop: the refusal must have collapsed the group by the
    // time setExpanded returns.
    EXPECT_FALSE(group->isExpanded());
    // The placeholder has to survive the refusal, otherwise the group would have no child left and
    // could not be expanded for another try.
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), "Loading...");

    f.RefreshOk = true;
    group->setExpanded(true);
    EXPECT_TRUE(group->isExpanded());
    // The accepted refresh swaps the placeholder for the real implants, so the count is 2 and not
    // 3.
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(1)->text(0), "A2");
    // Two entries show that the second expansion asked again instead of remembering the refusal.
    EXPECT_EQ(f.Refreshes, (std::vector<std::string>{"Brand A", "Brand A"}));
}

TEST(ImplantDialogQt, ClickOnAnImplantPreviewsItsOutlineAndEnablesOk)
{
    qttest::EnsureQtApplication();
    TShownForm f({MakeTaperedGroup("Brand A", {"A1"})});
    EXPECT_FALSE(f.Form.ButtonOK()->isEnabled());
    f.Top(0)->setExpanded(true);
    // Fetched only after the expansion; before it, child 0 is the placeholder.
    QTreeWidgetItem* implant = f.Top(0)->child(0);
    QTreeWidget* tree = f.Form.Tree();
    const QRect rect = tree->visualItemRect(implant);
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(f.Form.ButtonOK()->isEnabled());
    // An implant of a brand group can be chosen but not deleted; deletion is tested on the custom
    // group further down.
    EXPECT_FALSE(f.Form.ButtonDelete()->isEnabled());
    const QImage preview = f.Form.ImplantPreview()->pixmap().toImage();
    ASSERT_EQ(preview.size(), QSize(100, 100));
    // The outline: its top edge on row 0, centred on the middle column.
    EXPECT_EQ(qGray(preview.pixel(48, 0)), 0);
    // This pixel lies inside the shape and stays white, so the preview draws the outline without
    // filling it.
    EXPECT_EQ(qGray(preview.pixel(48, 50)), 255);
    EXPECT_GT(CountDark(preview), 100);
}

TEST(ImplantDialogQt, NumberEditsDropLettersButTakePastedText)
{
    qttest::EnsureQtApplication();
    TShownForm f({MakeTaperedGroup("Custom Implants")});
    // Each character arrives as its own key press, so the filter sees them one at a time: a and x
    // are dropped, while the digits and the comma stay.
    QTest::keyClicks(f.Form.EditWidth(), "1a2,5x");
    EXPECT_EQ(f.Form.EditWidth()->text(), "12,5");
    // The minus sign is dropped like a letter, so a negative size cannot be typed.
    QTest::keyClicks(f.Form.EditHeight(), "-3.5e");
    EXPECT_EQ(f.Form.EditHeight()->text(), "3.5");
    // Backspace has to get past the filter too, or a typing mistake could not be corrected.
    QTest::keyClick(f.Form.EditHeight(), Qt::Key_Backspace);
    EXPECT_EQ(f.Form.EditHeight()->text(), "3.");
    // Both sizes are filled in, so only the missing name keeps the button off. Once it is typed
    // the button goes on, which also shows that "12,5" and "3." both parse as numbers.
    EXPECT_FALSE(f.Form.ButtonAddNew()->isEnabled());
    QTest::keyClicks(f.Form.EditName(), "Mine");
    EXPECT_TRUE(f.Form.ButtonAddNew()->isEnabled());
    // Pasted text goes in; only the parse decides.
    f.Form.EditWidth()->selectAll();
    // insert() puts text in without key presses and replaces the selection, so it bypasses the key
    // filter just as a paste does.
    f.Form.EditWidth()->insert("abc");
    EXPECT_EQ(f.Form.EditWidth()->text(), "abc");
    EXPECT_FALSE(f.Form.ButtonAddNew()->isEnabled());
}

TEST(ImplantDialogQt, EditingIsOffWithoutTheLock)
{
    qttest::EnsureQtApplication();
    // The second argument withholds the lock. The custom group is present and filled, so the
    // disabled edits come from the missing lock and not from a missing group.
    TShownForm f({MakeTaperedGroup("Custom Implants", {"Mine"})}, false);
    EXPECT_FALSE(f.Form.EditName()->isEnabled());
    EXPECT_FALSE(f.Form.EditWidth()->isEnabled());
    EXPECT_FALSE(f.Form.EditHeight()->isEnabled());
    EXPECT_FALSE(f.Form.ButtonAddNew()->isEnabled());
    EXPECT_FALSE(f.Form.ButtonDelete()->isEnabled());
}

TEST(ImplantDialogQt, FailedSaveIsReportedAndLeavesNoTreeNode)
{
    qttest::EnsureQtApplication();
    TShownForm f({MakeTaperedGroup("Custom Implants", {"Old"})});
    f.Top(0)->setExpanded(true);
    QTest::keyClicks(f.Form.EditName(), "New");
    QTest::keyClicks(f.Form.EditWidth(), "4");
    QTest::keyClicks(f.Form.EditHeight(), "10");
    QString shown;
    // Set up before the click, because the message box is modal: the click does not return until
    // something closes the box. The driver reads the text and accepts it from inside that wait.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(f.Form.ButtonAddNew(), Qt::LeftButton);
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(shown, "Save failed.");
    // The new implant must be gone from the tree after the failed save, leaving only the one that
    // was there before.
    ASSERT_EQ(f.Top(0)->childCount(), 1);
    EXPECT_EQ(f.Top(0)->child(0)->text(0), "Old");
    // The name edit is emptied even though the save failed, so the user has to type it again.
    EXPECT_EQ(f.Form.EditName()->text(), "");
}

TEST(ImplantDialogQt, ThroughTheContainerOkHidesAtOnceAndConfirmsTheChosenImplant)
{
    qttest::EnsureQtApplication();
    TRQComponentContainer container;
    auto owned = std::make_unique<TLibraryDatabase>();
    // The container takes ownership a few lines below; this plain pointer stays behind to read the
    // recorded calls at the end.
    TLibraryDatabase* db = owned.get();
    db->Groups = {MakeTaperedGroup("Straight Implants", {"S 3.5 x 10", "S 4.0 x 12"}),
                  MakeTaperedGroup("Tapered Implants", {"T 3.3 x 8", "T 4.1 x 12", "T 4.8 x 14"}),
                  MakeTaperedGroup("Custom Implants", {"My post"})};
    container.SetDatabase(std::move(owned));
    container.SetState(std::make_unique<TRQState>());
    TQtOVGImplantDialog* dialog = nullptr;
    // The creator hands the component to the container and keeps a plain pointer, the test's only
    // way to reach the concrete dialog type. It is set when CreateImplantDialog runs, hence the
    // null check after that call.
    container.Creators.ImplantDialog = [&](TRQComponentContainer&, const TRQComponentKeys& keys) {
        auto made = std::make_unique<TQtOVGImplantDialog>(keys.Path);
        dialog = made.get();
        return std::unique_ptr<IRQComponent>(std::move(made));
    };
    container.CreateImplantDialog();
    ASSERT_NE(dialog, nullptr);

    // The preselection carries both the implant name and its group name; the group name tells the
    // dialog which group to open.
    tXmlTreeNodePtr preselected(new CXmlTreeNode("graphic"));
    preselected->SetAttributeChildValue("displayname", "T 4.1 x 12");
    preselected->SetAttributeChildValue("ImplantGroupDisplayName", "Tapered Implants");
    dialog->SetImplant(preselected);

    bool hiddenAtOnce = false;
    qint64 closedAfterMs = -1;
    QElapsedTimer clock;
    // Runs inside Execute while the dialog is open, so everything a user would do has to happen
    // here. A failed ASSERT leaves only this lambda, before the click on OK.
    dialog->OnFormShown = [&](TOVGImplantDialogForm& form) {
        QWidget* window = form.window();
        EXPECT_EQ(window->windowTitle(), "Implant Library");
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(window->size(), QSize(346, 500));
        QTreeWidgetItem* selected = form.Tree()->currentItem();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->text(0), "T 4.1 x 12");
        EXPECT_TRUE(selected->parent()->isExpanded());
        EXPECT_TRUE(form.ButtonOK()->isEnabled());
        EXPECT_GT(CountDark(form.ImplantPreview()->pixmap().toImage()), 50);
        qttest::SaveScreenshot(window, "overlay-implant-dialog");
        // Started just before the click, so the time measured includes the click itself.
        clock.start();
        QTest::mouseClick(form.ButtonOK(), Qt::LeftButton);
        // Read as soon as the click returns, while Execute is still running, to separate hiding
        // the window from ending the run.
        hiddenAtOnce = !window->isVisible();
        // The lambda writes to locals of the test by reference, so the window must be destroyed
        // before they go out of scope.
        QObject::connect(window, &QObject::destroyed, [&] { closedAfterMs = clock.elapsed(); });
    };
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(hiddenAtOnce);
    // Only a lower bound, so a slow machine cannot fail it. The starting value of -1 fails the
    // check if the window was never destroyed.
    EXPECT_GE(closedAfterMs, 90);
    ASSERT_NE(dialog->GetImplant().Get(), nullptr);
    EXPECT_EQ(dialog->GetImplant()->GetAttributeChildValue("displayname"), "T 4.1 x 12");
    EXPECT_EQ(dialog->GetImplant()->GetAttributeChildValue("ImplantGroupDisplayName"), "Tapered Implants");
    // Only the preselected group is refreshed; the straight and custom groups stay closed and cost
    // no call. The custom group is locked after the list is fetched and unlocked last, even though
    // nothing in it was edited.
    EXPECT_EQ(db->Calls, (std::vector<std::string>{"list", "lock:Custom Implants", "refresh:Tapered Implants",
                                                   "unlock:Custom Implants"}));
    EXPECT_EQ(dialog->GetOpenForm(), nullptr);
}

TEST(ImplantDialogQt, CancelEndsTheRunWithoutAnImplant)
{
    qttest::EnsureQtApplication();
    TQtOVGImplantDialog dialog;
    dialog.OnRefreshImplantGroup = [](void*, bool& ok, CSafePtr<CImplantLibrary>) { ok = true; };
    int lists = 0;
    dialog.OnGetImplantGroupList = [&lists](void*, std::list<CSafePtr<CImplantLibrary>>& list) {
        ++lists;
        list.push_back(MakeTaperedGroup("Brand A", {"A1"}));
    };
    // Starts as true, so only a nested Execute that really ran and returned false can satisfy the
    // check below.
    bool second = true;
    dialog.OnFormShown = [&](TOVGImplantDialogForm& form) {
        // A second run while this one is open is refused before any event.
        second = dialog.Execute();
        form.Tree()->topLevelItem(0)->setExpanded(true);
        // An implant is selected before Cancel, so the empty result shows that cancelling discards
        // a real choice.
        form.Tree()->setCurrentItem(form.Tree()->topLevelItem(0)->child(0));
        QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.GetImplant().Get(), nullptr);
    EXPECT_FALSE(second);
    // The refused nested run must not fetch the groups again, so the list was asked for once.
    EXPECT_EQ(lists, 1);
}

TEST(ImplantDialogQt, TheViewersFolderDatabaseRefusesAndNoDialogOpens)
{
    // The viewer's folder database has no implant library: the list and the
    // insert of the custom group are refused, one message each, and the
    // dialog ends without showing its window (no lock, no unlock).
    qttest::EnsureQtApplication();
    // Collects the messages so that their text and order can be compared. It is installed before
    // the container gets its database, so no refusal is missed.
    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    TRQComponentContainer container;
    container.SetDatabase(std::make_unique<TRQLiteDatabase>());
    container.SetState(std::make_unique<TRQState>());
    TQtOVGImplantDialog* dialog = nullptr;
    container.Creators.ImplantDialog = [&](TRQComponentContainer&, const TRQComponentKeys& keys) {
        auto made = std::make_unique<TQtOVGImplantDialog>(keys.Path);
        dialog = made.get();
        return std::unique_ptr<IRQComponent>(std::move(made));
    };
    container.CreateImplantDialog();
    ASSERT_NE(dialog, nullptr);
    bool shown = false;
    dialog->OnFormShown = [&](TOVGImplantDialogForm&) { shown = true; };
    // A node is passed in on purpose: after the refused run GetImplant must return null and not
    // this node.
    dialog->SetImplant(tXmlTreeNodePtr(new CXmlTreeNode("graphic")));
    EXPECT_FALSE(dialog->Execute());
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialog->GetImplant().Get(), nullptr);
    std::vector<std::string> texts;
    for (const auto& message : sink.GetMessages())
        texts.push_back(message.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "This function has not been implemented yet: TRQLiteDatabase::GetImplantLibrary",
                         "This function has not been implemented yet: TRQLiteDatabase::InsertImplantGroup"}));
}

TEST(ImplantDialogQt, AddNewAndDeleteThroughTheButtons)
{
    qttest::EnsureQtApplication();
    TImplantGroupPtr custom = MakeTaperedGroup("Custom Implants", {"Old"});
    // The custom group comes second, so it is reached as Top(1) below.
    TShownForm f({MakeTaperedGroup("Brand A", {"A1"}), custom});
    std::vector<std::string> stored;
    // Replaces the refusing handler of TShownForm. Each save stores the group's XML as text, a
    // snapshot that later edits to the group cannot change.
    f.Form.Model().OnUpdateGroup = [&](void*, TImplantGroupPtr group, bool& ok) {
        stored.push_back(group->GetXmlPtr()->GetXml());
        ok = true;
    };
    QTest::keyClicks(f.Form.EditName(), "Post 4x10");
    QTest::keyClicks(f.Form.EditWidth(), "4");
    QTest::keyClicks(f.Form.EditHeight(), "10");
    ASSERT_TRUE(f.Form.ButtonAddNew()->isEnabled());
    QTest::mouseClick(f.Form.ButtonAddNew(), Qt::LeftButton);
    ASSERT_EQ(stored.size(), 1u);
    // The typed width of 4 is centred on x = 0, so the top edge runs from -2 to 2, and it lies at
    // y = -1.
    EXPECT_NE(stored[0].find("(-2.000;-1.000;0.000)(2.000;-1.000;0.000)"), std::string::npos);
    // The custom group was opened (refreshed) to show the new implant, which
    // is selected and previewed; the edits are empty again.
    QTreeWidgetItem* group = f.Top(1);
    ASSERT_EQ(group->text(0), "Custom Implants");
    EXPECT_TRUE(group->isExpanded());
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(1)->text(0), "Post 4x10");
    EXPECT_EQ(f.Form.Tree()->currentItem(), group->child(1));
    EXPECT_EQ(f.Form.EditName()->text(), "");
    EXPECT_FALSE(f.Form.ButtonAddNew()->isEnabled());
    EXPECT_TRUE(f.Form.ButtonDelete()->isEnabled());
    const QImage preview = f.Form.ImplantPreview()->pixmap().toImage();
    EXPECT_EQ(qGray(preview.pixel(48, 0)), 0);
    qttest::SaveScreenshot(&f.Form, "overlay-implant-dialog-custom-added");

    // Deletes the implant that adding has just selected; no other selection is made in between.
    QTest::mouseClick(f.Form.ButtonDelete(), Qt::LeftButton);
    ASSERT_EQ(stored.size(), 2u);
    // The second snapshot must lack the name, so the deletion reached the saved data and not just
    // the tree.
    EXPECT_EQ(stored[1].find("Post 4x10"), std::string::npos);
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), "Old");
    // After the deletion no implant counts as chosen, so Delete and OK both go off although "Old"
    // is still listed.
    EXPECT_FALSE(f.Form.ButtonDelete()->isEnabled());
    EXPECT_FALSE(f.Form.ButtonOK()->isEnabled());
}

TEST(ImplantDialogQt, BusyPeriodOfTheWindowsCreationReachesTheComponentEvents)
{
    qttest::EnsureQtApplication();
    TQtOVGImplantDialog dialog;
    std::vector<std::string> events;
    dialog.OnBusyStart = [&](void* sender) {
        // The sender has to be the component and not the form, since handlers know only the
        // component.
        EXPECT_EQ(sender, static_cast<void*>(&dialog));
        events.push_back("busy");
    };
    dialog.OnBusyEnd = [&](void*) { events.push_back("idle"); };
    dialog.OnGetImplantGroupList = [](void*, std::list<CSafePtr<CImplantLibrary>>& list) {
        list.push_back(MakeTaperedGroup("Brand A", {"A1"}));
    };
    dialog.OnFormShown = [&](TOVGImplantDialogForm& form) {
        events.push_back("shown");
        // The click ends the run; without it Execute would keep waiting.
        QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);
    };
    EXPECT_FALSE(dialog.Execute());
    // The busy period is over before OnFormShown, so a handler never meets the open dialog in the
    // busy state. The exact list also rules out a second busy period when the dialog closes.
    EXPECT_EQ(events, (std::vector<std::string>{"busy", "idle", "shown"}));
}
