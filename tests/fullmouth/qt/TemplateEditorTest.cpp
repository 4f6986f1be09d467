// The template editor driven through its actions while its modal window is
// up: adding and retyping slots, naming and saving, the close question, and
// the tooth map (a recording fake of the status view's map).

#include "fullmouth/qt/TemplateEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Stores what the editor sets in public fields, so a test can read the map's state directly. The
// setters call no handler. A test plays the user by calling OnToothClicked and OnMapTypeChanged,
// which are not declared here and so come from the interface.
class FakeToothMap : public IRQTemplateToothMap {
public:
    void SetVisible(bool visible) override { Visible = visible; }
    bool GetVisible() const override { return Visible; }
    void SetMapType(int type) override { Type = type; }
    int GetMapType() const override { return Type; }
    // The set holds just the checked teeth, so checking a tooth twice or clearing one that was
    // never checked changes nothing.
    void SetChecked(int tooth, bool checked) override
    {
        if (checked)
            Checked.insert(tooth);
        else
            Checked.erase(tooth);
    }
    bool GetChecked(int tooth) const override { return Checked.count(tooth) > 0; }
    void SetSettingsPath(const std::string& path) override { Path = path; }

    bool Visible = false;
    int Type = 0;
    std::set<int> Checked;
    std::string Path;
};

// Replaces the message box for the length of a test. Each question is recorded and answered with
// the value that answer holds at that moment, so a callback can change the reply between two
// closes of the same window.
class TemplateEditor : public testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            questions.push_back(text);
            return answer;
        });
    }
    // The installed function captures this fixture, so it has to be removed before the fixture is
    // destroyed; a later message would otherwise call into a dead object.
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    std::vector<std::string> questions;
    int answer = docmsg::ResultNo;
};

// QAction::trigger does nothing on a disabled action, so the enabled state is asserted first and a
// wrong state fails under the action's name. A failed ASSERT leaves this helper only; the calling
// test goes on.
void Trigger(TRQTemplateEditorForm* form, const char* name)
{
    QAction* action = form->Action(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
}


TEST_F(TemplateEditor, NewTemplateIsBuiltNamedAndSaved)
{
    TRQTemplateEditor editor;
    editor.SetXml("");
    std::vector<std::string> saved;
    editor.OnSaveButtonClick = [&](TRQTemplateEditor* sender, bool& ok) {
        saved.push_back(sender->GetXml());
        ok = true;
    };
    // Execute blocks while the window is up, so all the work on the form happens in this callback.
    // It has to end the window itself, here with done, or Execute would not return.
    editor.OnFormShown = [&](TRQTemplateEditorForm* form) {
        // No slot yet: slot operations are off, new-slot operations on.
        EXPECT_FALSE(form->Action("ActionRotateLeft")->isEnabled());
        EXPECT_TRUE(form->Action("ActionNewPanoramaSlot")->isEnabled());
        EXPECT_TRUE(form->Action("ActionSave")->isEnabled());
        Trigger(form, "ActionNewIntraSlot");
        EXPECT_TRUE(form->Action("ActionSetToIntra")->isChecked());
        EXPECT_TRUE(form->SlotTitleEdit()->isEnabled());
        // Turned a quarter to the left, then made panoramic: the panoramic
        // default size with width and height exchanged.
        Trigger(form, "ActionRotateLeft");
        Trigger(form, "ActionSetToPanoramic");
        TRQTemplateSlot* slot = form->Template()->GetActiveSlot();
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetSlotType(), stPanoramic);
        EXPECT_EQ(slot->GetSlotHint(), "Panorama");
        // The default panorama is 1.2 wide and 0.6 high in relative units: in a 400 x 300 template
        // one unit is 150 pixels, which makes 180 x 90. After the quarter turn the slot is
        // therefore 0.6 wide and 1.2 high.
        EXPECT_NEAR(slot->GetRelativeRect().GetWidth(), 0.6, 1e-9);
        EXPECT_NEAR(slot->GetRelativeRect().GetHeight(), 1.2, 1e-9);
        form->SlotTitleEdit()->setText("OPG");
        // QLineEdit::setText does not emit textEdited, which Qt keeps for typing by the user, so
        // the signal is emitted by hand to carry the title to the slot.
        emit form->SlotTitleEdit()->textEdited("OPG");
        EXPECT_EQ(slot->GetSlotTitle(), "OPG");
        form->TemplateNameEdit()->setText("Panorama only");
        EXPECT_TRUE(form->IsChanged());
        Trigger(form, "ActionSave");
        EXPECT_TRUE(form->IsSaved());
        EXPECT_FALSE(form->IsChanged());
        qttest::SaveScreenshot(form, "fullmouth-template-editor");
        form->done(QDialog::Accepted);
    };
    // True opens the template as a new one, which matters for the close question. It was saved
    // before the window ended, so no question may have been recorded.
    ASSERT_TRUE(editor.Execute(true));
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(TRQTemplateEditor::GetTemplateName(saved[0]), "Panorama only");
    const TRQTemplateReadResult read = ReadTemplateXml(editor.GetXml());
    ASSERT_EQ(read.Slots.size(), 1u);
    EXPECT_EQ(read.Slots[0].SlotTitle, "OPG");
    EXPECT_EQ(editor.GetTmplName(), "Panorama only");
}

TEST_F(TemplateEditor, CloseAsksOnlyForANewOrChangedTemplate)
{
    TRQTemplateEditor editor;
    editor.SetXml("<full_mouth_series_template><Attribute name=\"template_name\">Adult</Attribute>"
                  "<Attribute name=\"slot_count\">0</Attribute></full_mouth_series_template>");
    // The name is taken from the XML by SetXml itself, before any window is opened.
    EXPECT_EQ(editor.TemplateName, "Adult");
    editor.OnFormShown = [](TRQTemplateEditorForm* form) { form->close(); };
    EXPECT_FALSE(editor.Execute(false));
    EXPECT_TRUE(questions.empty());  // unchanged: closes without a question

    editor.OnFormShown = [](TRQTemplateEditorForm* form) { form->close(); };
    EXPECT_FALSE(editor.Execute(true));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Template has not been saved yet.\nDo you want to save it before closing?");

    // Cancel keeps the window open; the test then closes it with No.
    questions.clear();
    // The template is not opened as new this time, but the added slot makes it changed, so the
    // question has the other wording. Two closes, the first answered Cancel and the second No,
    // give the two recorded questions.
    editor.OnFormShown = [this](TRQTemplateEditorForm* form) {
        Trigger(form, "ActionNewPhotoSlot");
        answer = docmsg::ResultCancel;
        form->close();
        EXPECT_TRUE(form->isVisible());
        answer = docmsg::ResultNo;
        form->close();
    };
    EXPECT_FALSE(editor.Execute(false));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Template has been changed.\nDo you want to save the changes?");
}

TEST_F(TemplateEditor, FailedSaveOnCloseKeepsTheTemplateOnTheClipboard)
{
    TRQTemplateEditor editor;
    std::vector<TRQError> errors;
    editor.OnError = [&](TRQTemplateEditor*, TRQError& error) { errors.push_back(error); };
    editor.OnSaveButtonClick = [](TRQTemplateEditor*, bool& ok) { ok = false; };
    // With Yes the close runs the save handler, which reports failure through ok.
    answer = docmsg::ResultYes;
    editor.OnFormShown = [](TRQTemplateEditorForm* form) {
        Trigger(form, "ActionNewCephaloSlot");
        form->close();
    };
    // Emptied first, so that text left there earlier cannot satisfy the check below.
    QApplication::clipboard()->clear();
    // The callback closes the window once and Execute still returns: a failed save does not hold
    // the window open, and the clipboard is what keeps the work.
    EXPECT_FALSE(editor.Execute(true));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message,
              "Template was not succesfully saved.\nTemplate data has been copied to the clipboard in text format.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Saved: 0");
    EXPECT_EQ(errors[0].ErrorMessage.Component, "TRQTemplateEditorForm");
    const TRQTemplateReadResult onClipboard =
        ReadTemplateXml(QApplication::clipboard()->text().toStdString());
    ASSERT_EQ(onClipboard.Slots.size(), 1u);
    EXPECT_EQ(onClipboard.Slots[0].SlotType, stCephalometric);
}

TEST_F(TemplateEditor, ToothMapFollowsIntraoralSlotsWhenEnabled)
{
    FakeToothMap* map = nullptr;
    TRQTemplateEditor editor;
    // Ownership goes to the editor with the returned pointer; map only borrows the object and is
    // valid as long as the editor's side keeps it. If the factory is called again, map moves to
    // the newer one.
    editor.ToothMaps = [&]() {
        auto made = std::make_unique<FakeToothMap>();
        map = made.get();
        return made;
    };
    editor.ToothMapEnabled = true;
    // The editor's settings in a file of the test's own.
    char folder[] = "/tmp/fms-editor-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/settings.xml\\Settings\\Editor";
    editor.SetSettingsPath(path);
    std::string saved;
    editor.OnSaveButtonClick = [&](TRQTemplateEditor* sender, bool& ok) {
        saved = sender->GetXml();
        ok = true;
    };
    editor.OnFormShown = [&](TRQTemplateEditorForm* form) {
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Path, path + "\\StatusViewToothMap");
        Trigger(form, "ActionNewIntraSlot");
        EXPECT_TRUE(map->Visible);
        EXPECT_TRUE(form->ChildButton()->isEnabled());
        map->OnToothClicked(11, true);
        map->OnToothClicked(0, true);    // no tooth: nothing
        map->OnToothClicked(21, false);  // right button: nothing
        map->OnToothClicked(48, true);
        map->OnToothClicked(48, true);   // toggled back
        TRQTemplateSlot* slot = form->Template()->GetActiveSlot();
        EXPECT_TRUE(slot->GetToothSelected(11));
        EXPECT_FALSE(slot->GetToothSelected(21));
        EXPECT_FALSE(slot->GetToothSelected(48));
        // The map reports the change, and the editor passes it on to both places: the radio button
        // and the active slot's own map type.
        map->OnMapTypeChanged(1);
        EXPECT_TRUE(form->ChildButton()->isChecked());
        EXPECT_EQ(slot->GetToothMapType(), 1);
        Trigger(form, "ActionSetToPhoto");
        EXPECT_FALSE(map->Visible);
        Trigger(form, "ActionSave");
        form->done(QDialog::Accepted);
    };
    ASSERT_TRUE(editor.Execute(true));
    const TRQTemplateReadResult read = ReadTemplateXml(saved);
    ASSERT_EQ(read.Slots.size(), 1u);
    // The slot was made photographic before the save, which hid the map, yet its teeth and map
    // type are still written.
    EXPECT_TRUE(read.Slots[0].SelectedTeeth.test(11));
    EXPECT_EQ(read.Slots[0].ToothMapType, 1);

    // Disabled: the map never shows.
    editor.ToothMapEnabled = false;
    editor.OnFormShown = [&](TRQTemplateEditorForm* form) {
        Trigger(form, "ActionNewIntraSlot");
        EXPECT_FALSE(map->Visible);
        EXPECT_FALSE(form->AdultButton()->isEnabled());
        form->done(QDialog::Accepted);
    };
    // Accepted alone makes Execute answer true; nothing was saved in this run.
    EXPECT_TRUE(editor.Execute(false));
}

TEST_F(TemplateEditor, ExecuteWhileOpenAnswersFalse)
{
    TRQTemplateEditor editor;
    // Starts as true, so the false checked at the end can only come from the nested call. That
    // call must return at once, because the callback still has to end the outer window.
    bool second = true;
    editor.OnFormShown = [&](TRQTemplateEditorForm* form) {
        second = editor.Execute(false);
        form->done(QDialog::Accepted);
    };
    EXPECT_TRUE(editor.Execute(false));
    EXPECT_FALSE(second);
}

}  // namespace
