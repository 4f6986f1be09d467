// The implant library dialog and its form's model with a library fake behind
// the six events and a form that runs a scripted answer instead of showing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "overlay/ImplantDialog.h"

namespace {

// A group record named `name` holding implants of the given names.
TImplantGroupPtr MakeGroup(const std::string& name, const std::vector<std::string>& implants = {})
{
    // The display name goes into the group's XML as an attribute child, so it sits in the same
    // child list as the implants. Code that walks the children has to tell the two apart, as
    // ImplantNames does.
    TImplantGroupPtr group(new CImplantLibrary());
    group->GetXmlPtr()->SetAttributeChildValue("ImplantGroupDisplayName", name);
    for (const std::string& implant : implants) {
        tXmlTreeNodePtr node(new CXmlTreeNode("graphic"));
        node->AttributeValueRef("type") = "Implant";
        node->SetAttributeChildValue("displayname", implant);
        // Three points that span x from -1 to 1 and y from 0 to 8. The outline has a real extent,
        // so a test that selects such an implant can expect preview lines.
        node->SetAttributeChildValue("points", "(-1.000;0.000;0.000)(1.000;0.000;0.000)(1.000;8.000;0.000)");
        group->GetXmlPtr()->AppendNode(node);
    }
    return group;
}

// Reads the names straight from the group's XML, in child order. Tests compare this with
// ChildTexts, which reads the form's tree, to see that stored data and display agree after an add,
// a delete or a rollback.
std::vector<std::string> ImplantNames(const TImplantGroupPtr& group)
{
    std::vector<std::string> names;
    const tXmlTreeNodePtr xml = group->GetXmlPtr();
    for (std::size_t i = 0; i < xml->GetChildCount(); ++i) {
        tXmlTreeNodePtr child = xml->GetChildAt(i);
        // Attribute children, such as the group's display name, are passed over; what counts is a
        // real child element called graphic.
        if (!child->IsAttributeChild() && child->GetName() == "graphic")
            names.push_back(child->GetAttributeChildValue("displayname"));
    }
    return names;
}

// The implant library behind the events: its groups, which calls it answers
// with success, the order of the calls, and the stored group XML per update.
struct TLibraryFake {
    // The dialog receives these same group objects, not copies, so an edit made through the form
    // can be checked here afterwards.
    std::vector<TImplantGroupPtr> Groups;
    bool InsertOk = true, LockOk = true, RefreshOk = true;
    // Indexed by the number of updates received so far. With {false, true} the first update is
    // refused, the second succeeds, and a third succeeds because the list has run out.
    std::vector<bool> UpdateAnswers;  // in order; true when it runs out
    std::vector<std::string> Calls;
    // Gets one entry per update call, an empty string for a refused one, so that the index is the
    // number of the call. The answer lookup in Bind depends on this.
    std::vector<std::string> Stored;
    // What a refresh does to a group (the database reads its implants).
    std::function<void(const TImplantGroupPtr&)> OnRefresh;

    // The handlers capture this fake by address. It must stay in place and outlive every event the
    // dialog raises, which is why the tests declare it before the dialog.
    void Bind(IRQImplantDialog& dialog)
    {
        dialog.OnGetImplantGroupList = [this](void*, std::list<CSafePtr<CImplantLibrary>>& list) {
            Calls.push_back("list");
            for (const TImplantGroupPtr& g : Groups)
                list.push_back(g);
        };
        dialog.OnInsertImplantGroup = [this](void*, CSafePtr<CImplantLibrary>& group, bool& ok) {
            // The new group is logged but not added to Groups. If it appears in the form, the
            // dialog has put it in its own list.
            Calls.push_back("insert:" + group->GetImplantGroupDisplayName());
            ok = InsertOk;
        };
        dialog.OnLockImplantGroup = [this](void*, bool& ok, CSafePtr<CImplantLibrary> group) {
            Calls.push_back("lock:" + group->GetImplantGroupDisplayName());
            ok = LockOk;
        };
        dialog.OnUnlockImplantGroup = [this](void*, bool& ok, CSafePtr<CImplantLibrary> group) {
            Calls.push_back("unlock:" + group->GetImplantGroupDisplayName());
            ok = true;
        };
        dialog.OnRefreshImplantGroup = [this](void*, bool& ok, CSafePtr<CImplantLibrary> group) {
            Calls.push_back("refresh:" + group->GetImplantGroupDisplayName());
            // The hook runs before the answer is given and is skipped when the refresh is refused,
            // so a refused refresh leaves the group as it was.
            if (RefreshOk && OnRefresh)
                OnRefresh(group);
            ok = RefreshOk;
        };
        dialog.OnUpdateImplantGroup = [this](void*, bool& ok, CSafePtr<CImplantLibrary> group) {
            Calls.push_back("update:" + group->GetImplantGroupDisplayName());
            // Must be read before the push_back below, since the count of earlier updates is the
            // index of this one's answer.
            const std::size_t n = Stored.size();
            ok = n < UpdateAnswers.size() ? UpdateAnswers[n] : true;
            // The XML is taken as text at the moment of the call, so later edits to the group,
            // including a rollback, do not change what the test sees as stored.
            Stored.push_back(ok ? group->GetXmlPtr()->GetXml() : std::string());
        };
    }
};

// Replaces the two visible actions of the form model with records: messages are collected in
// order, and a confirming close sets a flag. The object stays usable after ClosedOk is set, so a
// test can go on issuing clicks.
class TFakeForm : public TOVGImplantDialogFormModel {
public:
    std::vector<std::string> Messages;
    bool ClosedOk = false;

protected:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void HideAndCloseOk() override { ClosedOk = true; }
};

// The dialog with a form that is shown by running Script on it.
class TFakeDialog : public TOVGImplantDialog {
public:
    // Runs after DoShow and before FinishForm, in the place where a user would work with the form.
    // Without a script the form counts as cancelled, because nothing sets ClosedOk.
    std::function<void(TFakeForm&)> Script;
    // Points at the library fake's call log, not owned, so that "form" lands between the library
    // calls in true order. While it is null, showing the form leaves no entry.
    std::vector<std::string>* Calls = nullptr;
    bool Throw = false;
    // What the form looked like when the script ran.
    bool FormLocked = false;
    // Copied out of the form because the form is a local of ShowForm and is gone when Execute
    // returns. It is appended to and not cleared.
    std::vector<std::string> GroupOrder;

protected:
    // Stands in for showing the form modally: prepare, show, take a snapshot, run the script,
    // finish. The return value tells Execute whether the form was confirmed.
    bool ShowForm() override
    {
        // Logged ahead of the throw, so a test can see that the form was reached even when it
        // fails.
        if (Calls)
            Calls->push_back("form");
        if (Throw)
            throw std::runtime_error("form failed");
        TFakeForm form;
        PrepareForm(form);
        form.DoShow();
        // The snapshot is taken before the script, so it shows what PrepareForm and DoShow
        // produced and not what the clicks changed.
        FormLocked = form.CustomGroupLocked;
        for (const auto& root : form.Roots())
            GroupOrder.push_back(root->Text);
        if (Script)
            Script(form);
        // Runs for a cancelled form too. Discarding the choice in that case is visible in
        // Execute's result, not here.
        FinishForm(form);
        return form.ClosedOk;
    }
};

// Matches texts exactly, including letter case, and returns null when nothing matches. The node
// belongs to the form's tree. Implants can be found only once their group has been expanded,
// because until then the group holds just the loading entry.
TOVGImplantTreeNode* FindNode(const TOVGImplantDialogFormModel& form, const std::string& group,
                              const std::string& implant = {})
{
    for (const auto& root : form.Roots()) {
        if (root->Text != group)
            continue;
        // An empty implant name asks for the group node itself.
        if (implant.empty())
            return root.get();
        for (const auto& child : root->Children)
            if (child->Text == implant)
                return child.get();
    }
    return nullptr;
}

// The node must not be null; a FindNode result is passed in directly, so the group has to exist.
std::vector<std::string> ChildTexts(const TOVGImplantTreeNode* node)
{
    std::vector<std::string> texts;
    for (const auto& child : node->Children)
        texts.push_back(child->Text);
    return texts;
}

// A form over the given groups, as the dialog prepares it, shown.
struct TFormFixture {
    // Library comes first because the handlers bound to Dialog and Form refer to it. They also
    // hold the fixture's own address, so the fixture must not be copied or moved.
    TLibraryFake Library;
    TFakeDialog Dialog;
    TFakeForm Form;
    // The constructor does not call DoShow, so a test can first replace a handler or set a
    // preselected implant and then show the form itself.
    explicit TFormFixture(std::vector<TImplantGroupPtr> groups, bool locked = true)
    {
        Library.Groups = std::move(groups);
        Library.Bind(Dialog);
        for (const TImplantGroupPtr& g : Library.Groups)
            Form.ImplantGroups.push_back(g);
        Form.CustomGroupLocked = locked;
        // Refreshes are answered here directly and do not pass through the dialog's event, so the
        // library's OnRefresh hook has no effect on a form from this fixture. A test that needs
        // one replaces this handler.
        Form.OnRefreshGroup = [this](void*, TImplantGroupPtr group, bool& ok) {
            Library.Calls.push_back("refresh:" + group->GetImplantGroupDisplayName());
            ok = Library.RefreshOk;
        };
        // Updates do go through the dialog's event, so UpdateAnswers and Stored work the same as
        // for a full dialog run.
        Form.OnUpdateGroup = [this](void* s, TImplantGroupPtr group, bool& ok) {
            Dialog.OnUpdateImplantGroup(s, ok, group);
        };
    }
    // The order matters: expanding replaces the loading entry by the implants, and only then is
    // there an implant node to select and click.
    void Select(const std::string& group, const std::string& implant)
    {
        Form.Expanding(FindNode(Form, group));
        Form.SelectionChanged(FindNode(Form, group, implant));
        Form.Click();
    }
    // Uses the form's setters instead of its text fields, so that AddNewEnabled follows the typed
    // values as it would in the real form.
    void TypeCustom(const std::string& name, const std::string& w, const std::string& h)
    {
        Form.SetNameText(name);
        Form.SetWidthText(w);
        Form.SetHeightText(h);
    }
};

}  // namespace

TEST(ImplantDialog, EventsRunInOrderAroundTheForm)
{
    TLibraryFake library;
    // There is no custom group in the library, which forces the insert before the lock.
    library.Groups = {MakeGroup("Brand A", {"A1"})};
    TFakeDialog dialog;
    library.Bind(dialog);
    dialog.Calls = &library.Calls;
    dialog.Script = [](TFakeForm& form) {
        form.Expanding(FindNode(form, "Brand A"));
        form.SelectionChanged(FindNode(form, "Brand A", "A1"));
        form.Click();
        form.OkClick();
    };
    EXPECT_TRUE(dialog.Execute());
    // The refresh stands after the form because the script's expansion causes it; the groups are
    // not refreshed up front. The unlock comes last, once the form is finished.
    EXPECT_EQ(library.Calls, (std::vector<std::string>{"list", "insert:Custom Implants", "lock:Custom Implants",
                                                       "form", "refresh:Brand A", "unlock:Custom Implants"}));
    ASSERT_NE(dialog.SelectedImplant.Get(), nullptr);
    EXPECT_EQ(dialog.SelectedImplant->GetAttributeChildValue("displayname"), "A1");
    // MakeGroup does not write the group name into the implant, so its presence here shows that
    // choosing an implant marks it with its group.
    EXPECT_EQ(dialog.SelectedImplant->GetAttributeChildValue("ImplantGroupDisplayName"), "Brand A");
    EXPECT_TRUE(dialog.ImplantGroups.empty());
    EXPECT_TRUE(dialog.FormLocked);
    // The inserted custom group was shown (sorted with the others).
    EXPECT_EQ(dialog.GroupOrder, (std::vector<std::string>{"Brand A", "Custom Implants"}));
}

TEST(ImplantDialog, CustomGroupIsFoundWithoutLetterCase)
{
    TLibraryFake library;
    library.Groups = {MakeGroup("CUSTOM IMPLANTS"), MakeGroup("Zeta")};
    TFakeDialog dialog;
    library.Bind(dialog);
    EXPECT_FALSE(dialog.Execute());
    // No insert in the list: the upper-case group was accepted as the custom one. The form leaves
    // no entry because Calls is not connected in this test.
    EXPECT_EQ(library.Calls, (std::vector<std::string>{"list", "lock:CUSTOM IMPLANTS", "unlock:CUSTOM IMPLANTS"}));
}

TEST(ImplantDialog, OfTwoCaseVariantsTheFirstIsTheCustomGroup)
{
    TLibraryFake library;
    library.Groups = {MakeGroup("Zeta"), MakeGroup("custom implants", {"mine"}), MakeGroup("Custom Implants")};
    TFakeDialog dialog;
    library.Bind(dialog);
    TImplantGroupPtr custom;
    // The event is raised by hand to fill the dialog's list, so that the lookup can be tested
    // without running Execute.
    dialog.OnGetImplantGroupList(&dialog, dialog.ImplantGroups);
    ASSERT_TRUE(dialog.GetCustomImplantGroup(custom));
    EXPECT_EQ(custom.Get(), library.Groups[1].Get());

    // The form deletes from that same first group.
    dialog.ImplantGroups.clear();
    // Drops the entry of the hand-made list call; the sequence expected below then starts with
    // Execute.
    library.Calls.clear();
    dialog.Script = [](TFakeForm& form) {
        form.Expanding(FindNode(form, "custom implants"));
        form.SelectionChanged(FindNode(form, "custom implants", "mine"));
        form.DeleteClick();
    };
    library.OnRefresh = nullptr;
    EXPECT_FALSE(dialog.Execute());
    // The refresh comes from the expansion and the update from the delete. The group at index 2,
    // spelled exactly "Custom Implants", is never touched.
    EXPECT_EQ(library.Calls, (std::vector<std::string>{"list", "lock:custom implants", "refresh:custom implants",
                                                       "update:custom implants", "unlock:custom implants"}));
    EXPECT_TRUE(ImplantNames(library.Groups[1]).empty());
}

TEST(ImplantDialog, RefusedInsertShowsTheOtherGroupsWithoutLockAndEditing)
{
    TLibraryFake library;
    library.Groups = {MakeGroup("Brand A", {"A1"})};
    library.InsertOk = false;
    TFakeDialog dialog;
    library.Bind(dialog);
    dialog.Calls = &library.Calls;
    // Starts as true, so the test fails if the script does not run or if either the edits or the
    // add button are enabled.
    bool editsEnabled = true;
    dialog.Script = [&](TFakeForm& form) { editsEnabled = form.EditsEnabled || form.AddNewEnabled; };
    EXPECT_FALSE(dialog.Execute());
    // Without a custom group there is nothing to lock, and therefore no unlock either. The form
    // still opens because Brand A can be shown.
    EXPECT_EQ(library.Calls, (std::vector<std::string>{"list", "insert:Custom Implants", "form"}));
    EXPECT_FALSE(dialog.FormLocked);
    EXPECT_FALSE(editsEnabled);
    EXPECT_EQ(dialog.GroupOrder, (std::vector<std::string>{"Brand A"}));
}

TEST(ImplantDialog, NoGroupAtAllOpensNoForm)
{
    // The viewer's folder database: every library call refused.
    TLibraryFake library;
    library.InsertOk = false;
    TFakeDialog dialog;
    library.Bind(dialog);
    dialog.Calls = &library.Calls;
    // A leftover selection from before the call. It must be gone afterwards, so that a caller
    // cannot mistake it for a fresh choice.
    dialog.SelectedImplant = tXmlTreeNodePtr(new CXmlTreeNode("graphic"));
    EXPECT_FALSE(dialog.Execute());
    // With the insert refused the list is empty, and Execute ends before ShowForm; otherwise
    // "form" would follow.
    EXPECT_EQ(library.Calls, (std::vector<std::string>{"list", "insert:Custom Implants"}));
    EXPECT_EQ(dialog.SelectedImplant.Get(), nullptr);
}

TEST(ImplantDialog, LockRefusedShowsTheFormWithoutEditingAndStillUnlocks)
{
    TLibraryFake library;
    library.Groups = {MakeGroup("Custom Implants")};
    // A refused lock does not stop the dialog: the form opens with CustomGroupLocked false, and
    // the unlock event is raised all the same.
    library.LockOk = false;
    TFakeDialog dialog;
    library.Bind(dialog);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(dialog.FormLocked);
    EXPECT_EQ(library.Calls.back(), "unlock:Custom Implants");
}

TEST(ImplantDialog, CancelEmptiesTheSelectedImplant)
{
    TLibraryFake library;
    library.Groups = {MakeGroup("Brand A", {"A1"})};
    TFakeDialog dialog;
    library.Bind(dialog);
    dialog.Script = [](TFakeForm& form) {
        form.Expanding(FindNode(form, "Brand A"));
        form.SelectionChanged(FindNode(form, "Brand A", "A1"));
        form.Click();
        // Shows that the click did choose an implant, so the null result below comes from the
        // missing OK. If this assertion fails it leaves the script, not the test.
        ASSERT_NE(form.SelectedImplant.Get(), nullptr);
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.SelectedImplant.Get(), nullptr);
    EXPECT_TRUE(dialog.ImplantGroups.empty());
}

TEST(ImplantDialog, AnExceptionInTheFormStillUnlocksAndEmptiesTheGroups)
{
    TLibraryFake library;
    library.Groups = {MakeGroup("Custom Implants"), MakeGroup("Brand A")};
    TFakeDialog dialog;
    library.Bind(dialog);
    dialog.Calls = &library.Calls;
    dialog.Throw = true;
    dialog.SelectedImplant = tXmlTreeNodePtr(new CXmlTreeNode("graphic"));
    // The exception does not reach the caller: Execute turns it into a plain false, the same
    // answer as a cancel.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(library.Calls, (std::vector<std::string>{"list", "lock:Custom Implants", "form",
                                                       "unlock:Custom Implants"}));
    EXPECT_TRUE(dialog.ImplantGroups.empty());
    EXPECT_EQ(dialog.SelectedImplant.Get(), nullptr);
}

TEST(ImplantDialog, PreselectionOpensOnlyItsGroupAndSelectsTheImplant)
{
    TLibraryFake library;
    // Listed as B, A, Custom on purpose, so that the sorted order checked below cannot come from
    // the input order.
    library.Groups = {MakeGroup("Brand B", {"B1"}), MakeGroup("Brand A", {"A1", "A2"}),
                      MakeGroup("Custom Implants")};
    TFakeDialog dialog;
    library.Bind(dialog);
    tXmlTreeNodePtr preselected(new CXmlTreeNode("graphic"));
    preselected->SetAttributeChildValue("displayname", "A2");
    preselected->SetAttributeChildValue("ImplantGroupDisplayName", "Brand A");
    dialog.SelectedImplant = preselected;
    std::string selected;
    bool okEnabled = false;
    dialog.Script = [&](TFakeForm& form) {
        // The check for null keeps a failed preselection from crashing the test; the name then
        // stays empty and the comparison after Execute reports it.
        if (form.GetSelected())
            selected = form.GetSelected()->Parent->Text + "/" + form.GetSelected()->Text;
        okEnabled = form.OkEnabled;
        EXPECT_EQ(ChildTexts(FindNode(form, "Brand B")), (std::vector<std::string>{kImplantLoadingText}));
        EXPECT_FALSE(form.PreviewLines.empty());
        // No click comes before this: showing the form with a preselection has already loaded the
        // implant, so OK can confirm it as it is.
        form.OkClick();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(selected, "Brand A/A2");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(dialog.GroupOrder, (std::vector<std::string>{"Brand A", "Brand B", "Custom Implants"}));
    // Opening the preselected group costs exactly one refresh, and the groups that stay closed
    // cost none.
    EXPECT_EQ(std::count(library.Calls.begin(), library.Calls.end(), "refresh:Brand A"), 1);
    EXPECT_EQ(std::count(library.Calls.begin(), library.Calls.end(), "refresh:Brand B"), 0);
    // The chosen node is the library's own, marked with its group.
    EXPECT_EQ(dialog.SelectedImplant->GetAttributeChildValue("displayname"), "A2");
}

TEST(ImplantDialog, PreselectionWithoutGroupOrNameSelectsNothing)
{
    for (const char* missing : {"displayname", "ImplantGroupDisplayName"}) {
        TFormFixture f({MakeGroup("Brand A", {"A1"})});
        tXmlTreeNodePtr preselected(new CXmlTreeNode("graphic"));
        preselected->SetAttributeChildValue("displayname", "A1");
        preselected->SetAttributeChildValue("ImplantGroupDisplayName", "Brand A");
        // Overwrites one of the two valid values with an empty text, so each pass lacks exactly
        // one part of the pair that identifies an implant.
        preselected->SetAttributeChildValue(missing, "");
        f.Form.SelectedImplant = preselected;
        f.Form.DoShow();
        EXPECT_EQ(f.Form.GetSelected(), nullptr) << missing;
        // Nothing is refreshed either: with half the identification the form does not open a group
        // to search in it.
        EXPECT_TRUE(f.Library.Calls.empty()) << missing;
    }
}

TEST(ImplantDialogForm, RefusedRefreshKeepsLoadingAndRefusesTheExpansion)
{
    TFormFixture f({MakeGroup("Brand A", {"A1"})});
    f.Form.DoShow();
    // The pointer is kept over several expansions, since expanding changes a group's children and
    // not the group node itself.
    TOVGImplantTreeNode* group = FindNode(f.Form, "Brand A");
    f.Library.RefreshOk = false;
    EXPECT_FALSE(f.Form.Expanding(group));
    EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{kImplantLoadingText}));
    // The next expansion asks again.
    f.Library.RefreshOk = true;
    EXPECT_TRUE(f.Form.Expanding(group));
    EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"A1"}));
    // The third expansion succeeds without a library call, because the implants are already
    // loaded. That is why two refreshes are expected for three expansions.
    EXPECT_TRUE(f.Form.Expanding(group));
    EXPECT_EQ(f.Library.Calls, (std::vector<std::string>{"refresh:Brand A", "refresh:Brand A"}));
}

TEST(ImplantDialogForm, RefreshedGroupNameReplacesTheListedOne)
{
    TFormFixture f({MakeGroup("Old name", {"A1"})});
    // Replaces the fixture's handler before the form is used. It renames the group while it is
    // being refreshed, as if the database held a newer name.
    f.Form.OnRefreshGroup = [](void*, TImplantGroupPtr group, bool& ok) {
        group->GetXmlPtr()->SetAttributeChildValue("ImplantGroupDisplayName", "New name");
        ok = true;
    };
    f.Form.DoShow();
    // Fetched before the expansion and kept, because afterwards a search for the old name would
    // find nothing.
    TOVGImplantTreeNode* group = FindNode(f.Form, "Old name");
    ASSERT_TRUE(f.Form.Expanding(group));
    EXPECT_EQ(group->Text, "New name");
}

TEST(ImplantDialogForm, OutlinePointsOfACustomImplant)
{
    // The rectangle is centred on x = 0 and starts a tenth of its height below y = 0: width 4
    // gives x from -2 to 2, height 10 gives y from -1 to 9. The fifth point repeats the first and
    // closes the outline.
    EXPECT_EQ(TOVGImplantDialogFormModel::BuildOutlinePoints(4, 10),
              "(-2.000;-1.000;0.000)(2.000;-1.000;0.000)(2.000;9.000;0.000)(-2.000;9.000;0.000)(-2.000;-1.000;0.000)");
    TFormFixture f({MakeGroup("Custom Implants")});
    // A comma is accepted as decimal separator, and the name keeps its outer spaces. For 3.5 by
    // 12.25 the outline runs from -1.75 to 1.75 and from -1.225 to 11.025.
    f.TypeCustom(" Wide ", "3,5", "12.25");
    tXmlTreeNodePtr xml = f.Form.BuildCustomImplantXml();
    EXPECT_EQ(xml->GetName(), "graphic");
    EXPECT_EQ(xml->AttributeValue("type"), "Implant");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < xml->GetChildCount(); ++i)
        names.push_back(xml->GetChildAt(i)->GetName() + "=" + xml->GetChildAt(i)->GetValue());
    // Compares names, values and order together, so adding, dropping or moving an attribute in the
    // builder shows up here.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "displayname= Wide ", "ref_x=0.0", "ref_y=0.0", "measure_unit=mm", "rotation_angle=0.0",
                         "pen_style=0", "pen_width=1", "pen_color=0X00FF0000",
                         "points=(-1.750;-1.225;0.000)(1.750;-1.225;0.000)(1.750;11.025;0.000)(-1.750;11.025;0.000)"
                         "(-1.750;-1.225;0.000)"}));
}

TEST(ImplantDialogForm, ValidityOfACustomImplant)
{
    struct TCase {
        const char* name;
        const char* width;
        const char* height;
        bool valid;
    };
    // Width and height must each be above 0.01: exactly 0.01 fails and 0.011 passes. A name needs
    // at least one character that is not white space, while spaces around it are allowed.
    const TCase cases[] = {
        {"A", "0,5", "10", true},    {"A", "0.5", "10", true},    {"A", "0.01", "10", false},
        {"A", "10", "0.01", false},  {"A", "0.011", "0.011", true}, {"A", "", "10", false},
        {"A", "abc", "10", false},   {"A", "-3", "10", false},    {"   ", "4", "10", false},
        {"\t\r\n ", "4", "10", false}, {"", "4", "10", false},     {" A ", "4", "10", true},
    };
    for (const TCase& c : cases) {
        TFormFixture f({MakeGroup("Custom Implants")});
        f.TypeCustom(c.name, c.width, c.height);
        EXPECT_EQ(f.Form.IsCustomImplantValid(), c.valid) << "'" << c.name << "' " << c.width << " x " << c.height;
        EXPECT_EQ(f.Form.AddNewEnabled, c.valid) << c.name << " " << c.width;
    }
    // Without the lock, valid input is not enough: the add button and the edits stay disabled.
    TFormFixture unlocked({MakeGroup("Custom Implants")}, false);
    unlocked.TypeCustom("A", "4", "10");
    EXPECT_FALSE(unlocked.Form.AddNewEnabled);
    EXPECT_FALSE(unlocked.Form.EditsEnabled);
}

TEST(ImplantDialogForm, NumberEditsTakeDigitsAndSeparatorsOnly)
{
    // Backspace is in the list because a filter on typed characters would otherwise make
    // corrections impossible. It is printed as a number on failure, having no visible form.
    for (char c : std::string("0123456789,.\b"))
        EXPECT_TRUE(TOVGImplantDialogFormModel::IsNumberEditChar(c)) << int(c);
    // Signs and the exponent letter are refused at the keyboard. IsCustomImplantValid still has to
    // reject a text such as "-3", since text can also be set without typing.
    for (char c : std::string("aZ -+e "))
        EXPECT_FALSE(TOVGImplantDialogFormModel::IsNumberEditChar(c)) << c;
}

TEST(ImplantDialogForm, AddNewStoresSelectsAndPreviewsTheImplant)
{
    TFormFixture f({MakeGroup("Custom Implants", {"Old"})});
    f.Form.DoShow();
    f.TypeCustom(" Mine ", "4", "10");
    // The group has not been expanded here, yet the new implant must end up as a selected node in
    // the tree and as the form's chosen implant.
    f.Form.AddNewClick();
    EXPECT_TRUE(f.Form.Messages.empty());
    EXPECT_EQ(ImplantNames(f.Library.Groups[0]), (std::vector<std::string>{"Old", " Mine "}));
    ASSERT_NE(f.Form.GetSelected(), nullptr);
    EXPECT_EQ(f.Form.GetSelected()->Text, " Mine ");
    ASSERT_NE(f.Form.SelectedImplant.Get(), nullptr);
    EXPECT_EQ(f.Form.SelectedImplant->GetAttributeChildValue("ImplantGroupDisplayName"), "Custom Implants");
    EXPECT_FALSE(f.Form.PreviewLines.empty());
    // The edits are emptied after a successful add, so a second click cannot store the same
    // implant again.
    EXPECT_EQ(f.Form.NameText, "");
    EXPECT_EQ(f.Form.WidthText, "");
    EXPECT_TRUE(f.Form.DeleteEnabled);
}

TEST(ImplantDialogForm, FailedUpdateIsRolledBackAndALaterOneStoresOnlyWhatSucceeded)
{
    TFormFixture f({MakeGroup("Custom Implants", {"Kept", "Gone"})});
    // One answer per update in this test: add refused, add stored, delete refused, delete stored.
    // Adding another add or delete in between shifts the answers of those that follow.
    f.Library.UpdateAnswers = {false, true, false, true};
    f.Library.OnRefresh = nullptr;
    f.Form.DoShow();
    f.Form.Expanding(FindNode(f.Form, "Custom Implants"));

    // Add refused: neither in the group nor in the tree.
    f.TypeCustom("Failed", "4", "10");
    f.Form.AddNewClick();
    EXPECT_EQ(f.Form.Messages, (std::vector<std::string>{"Save failed."}));
    EXPECT_EQ(ImplantNames(f.Library.Groups[0]), (std::vector<std::string>{"Kept", "Gone"}));
    EXPECT_EQ(ChildTexts(FindNode(f.Form, "Custom Implants")), (std::vector<std::string>{"Kept", "Gone"}));

    // Add stored: only the stored one in what the library received.
    f.TypeCustom("Stored", "4", "10");
    f.Form.AddNewClick();
    // Two entries although one add failed, because the refused update left an empty string at
    // index 0. The stored XML is therefore at index 1.
    ASSERT_EQ(f.Library.Stored.size(), 2u);
    EXPECT_EQ(f.Library.Stored[1].find("Failed"), std::string::npos);
    EXPECT_NE(f.Library.Stored[1].find("Stored"), std::string::npos);

    // Delete refused: the implant is back in the group and still choosable.
    f.Form.SelectionChanged(FindNode(f.Form, "Custom Implants", "Gone"));
    f.Form.DeleteClick();
    EXPECT_EQ(f.Form.Messages.back(), "Delete failed.");
    // The implant returns to its old position between the other two and is not appended at the
    // end.
    EXPECT_EQ(ImplantNames(f.Library.Groups[0]), (std::vector<std::string>{"Kept", "Gone", "Stored"}));
    EXPECT_NE(FindNode(f.Form, "Custom Implants", "Gone"), nullptr);
    f.Form.Click();
    // The fake form just records the close, so the test can continue with the same form below.
    f.Form.OkClick();
    EXPECT_TRUE(f.Form.ClosedOk);

    // Delete stored.
    f.Form.SelectionChanged(FindNode(f.Form, "Custom Implants", "Gone"));
    f.Form.DeleteClick();
    EXPECT_EQ(FindNode(f.Form, "Custom Implants", "Gone"), nullptr);
    ASSERT_EQ(f.Library.Stored.size(), 4u);
    EXPECT_EQ(f.Library.Stored[3].find("Gone"), std::string::npos);
    EXPECT_NE(f.Library.Stored[3].find("Kept"), std::string::npos);
    EXPECT_NE(f.Library.Stored[3].find("Stored"), std::string::npos);
}

TEST(ImplantDialogForm, CustomGroupInOtherLetterCaseTakesAddAndDelete)
{
    TFormFixture f({MakeGroup("CUSTOM implants", {"One"})});
    f.Form.DoShow();
    f.Select("CUSTOM implants", "One");
    EXPECT_TRUE(f.Form.DeleteEnabled);
    f.TypeCustom("Two", "4", "10");
    f.Form.AddNewClick();
    EXPECT_TRUE(f.Form.Messages.empty());
    EXPECT_EQ(ChildTexts(FindNode(f.Form, "CUSTOM implants")), (std::vector<std::string>{"One", "Two"}));
    // Selecting the node is enough for a delete; no click is needed first.
    f.Form.SelectionChanged(FindNode(f.Form, "CUSTOM implants", "One"));
    f.Form.DeleteClick();
    EXPECT_EQ(ImplantNames(f.Library.Groups[0]), (std::vector<std::string>{"Two"}));
}

TEST(ImplantDialogForm, AddNewWithoutCustomGroupIsReported)
{
    // An implant bears the custom group's name here. The search must look at groups alone and not
    // be satisfied by an implant of that name.
    TFormFixture f({MakeGroup("Brand A", {"Custom Implants"})});
    f.Form.DoShow();
    f.Form.Expanding(FindNode(f.Form, "Brand A"));
    f.TypeCustom("X", "4", "10");
    f.Form.AddNewClick();
    EXPECT_EQ(f.Form.Messages, (std::vector<std::string>{"Couldn't find custom implant group"}));
    EXPECT_EQ(ChildTexts(FindNode(f.Form, "Brand A")), (std::vector<std::string>{"Custom Implants"}));
}

TEST(ImplantDialogForm, NamesDifferingInCase)
{
    TFormFixture f({MakeGroup("Custom Implants", {"Post", "POST", "post"})});
    f.Form.DoShow();
    f.Form.Expanding(FindNode(f.Form, "Custom Implants"));
    EXPECT_EQ(ChildTexts(FindNode(f.Form, "Custom Implants")), (std::vector<std::string>{"Post", "POST", "post"}));
    // Choosing either finds the first of them.
    f.Form.SelectionChanged(FindNode(f.Form, "Custom Implants", "post"));
    // The click looks the implant up by name without regard to case, so the node "post" yields the
    // first match in the group, "Post".
    f.Form.Click();
    ASSERT_NE(f.Form.SelectedImplant.Get(), nullptr);
    EXPECT_EQ(f.Form.SelectedImplant->GetAttributeChildValue("displayname"), "Post");
    // Deleting removes the one spelled exactly like the node.
    f.Form.DeleteClick();
    EXPECT_EQ(ImplantNames(f.Library.Groups[0]), (std::vector<std::string>{"Post", "POST"}));
    EXPECT_EQ(ChildTexts(FindNode(f.Form, "Custom Implants")), (std::vector<std::string>{"Post", "POST"}));
}

TEST(ImplantDialogForm, GroupsSortWithoutCaseAndEqualNamesKeepTheirOrder)
{
    TImplantGroupPtr b1 = MakeGroup("beta", {"first"});
    TImplantGroupPtr b2 = MakeGroup("BETA", {"second"});
    // The two spellings of beta are apart in the input. A comparison by character code would put
    // "BETA" before "beta"; ignoring case makes them equal, and a stable sort then keeps "beta"
    // first.
    TFormFixture f({MakeGroup("gamma"), b1, MakeGroup("Alpha"), b2});
    f.Form.DoShow();
    std::vector<std::string> order;
    for (const auto& root : f.Form.Roots())
        order.push_back(root->Text);
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "beta", "BETA", "gamma"}));
}

TEST(ImplantDialogForm, OkWithoutLoadedEntryStaysOpen)
{
    TFormFixture f({MakeGroup("Brand A", {"A1"})});
    f.Form.DoShow();
    // Nothing was selected, so there is no implant to return. The form reports that and stays open
    // instead of closing with an empty result.
    f.Form.OkClick();
    EXPECT_FALSE(f.Form.ClosedOk);
    EXPECT_EQ(f.Form.Messages, (std::vector<std::string>{"Failed to set selected implant."}));
}

TEST(ImplantDialogForm, DoubleClickConfirmsOnlyWhenReleasedSoon)
{
    TFormFixture f({MakeGroup("Brand A", {"A1"})});
    f.Form.DoShow();
    f.Select("Brand A", "A1");
    // Remembers the time of the double click; the form closes on the mouse release that follows. A
    // release 0.5 later is too late, and one with the flag false does not count even at 0.05.
    // Neither of them cancels the pending double click, so the release at 0.1 still confirms.
    f.Form.DoubleClick(10.0);
    f.Form.MouseUp(true, 10.5);
    EXPECT_FALSE(f.Form.ClosedOk);
    f.Form.MouseUp(false, 10.05);
    EXPECT_FALSE(f.Form.ClosedOk);
    f.Form.MouseUp(true, 10.1);
    EXPECT_TRUE(f.Form.ClosedOk);
}

TEST(ImplantDialogForm, PreviewScale)
{
    auto line = [](double x1, double y1, double x2, double y2) { return CGLine{{x1, y1}, {x2, y2}}; };
    // A 4 x 10 rectangle about x = 0 from y = -1: 9.6 px per unit in 96 x 96.
    std::list<CGLine> rect = {line(-2, -1, 2, -1), line(2, -1, 2, 9), line(2, 9, -2, 9), line(-2, 9, -2, -1)};
    // The smaller of the two scales is used, 96 / 10 here and not 96 / 4. Column 48 is x = 0, so x
    // = -2 lands at 48 - 19.2 = 28.8 and x = 2 at 67.2, cut to 28 and 67.
    std::vector<TOVGPreviewLine> out = ComputeImplantPreview(rect, 100, 100);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], (TOVGPreviewLine{28, 0, 67, 0}));
    EXPECT_EQ(out[1], (TOVGPreviewLine{67, 0, 67, 96}));
    // A wide outline fits the width undistorted, x = 0 on the middle column.
    std::list<CGLine> wide = {line(-10, 0, 10, 0), line(10, 0, 10, 2)};
    // Here the width decides: 96 / 20 = 4.8 pixels per unit. The ends fall on columns 0 and 96,
    // and the height of 2 becomes 9.6, cut to 9.
    out = ComputeImplantPreview(wide, 100, 100);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (TOVGPreviewLine{0, 0, 96, 0}));
    EXPECT_EQ(out[1], (TOVGPreviewLine{96, 0, 96, 9}));
    // No extent, coordinates not finite, no room: nothing drawn.
    EXPECT_TRUE(ComputeImplantPreview({line(0, 5, 0, 5)}, 100, 100).empty());
    EXPECT_TRUE(ComputeImplantPreview({line(0, NAN, 1, 2)}, 100, 100).empty());
    EXPECT_TRUE(ComputeImplantPreview({line(0, 0, INFINITY, 2)}, 100, 100).empty());
    // Four pixels are kept free of the drawing in each direction, so a width of 4 leaves no room
    // at all.
    EXPECT_TRUE(ComputeImplantPreview(rect, 4, 100).empty());
    EXPECT_TRUE(ComputeImplantPreview({}, 100, 100).empty());
}
