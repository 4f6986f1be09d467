// The template select dialog against an in-memory template store: listing,
// creating through the editor, copying, deleting, the default template and
// its setting, and template files out and in.

#include "fullmouth/qt/TemplateSelectDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "fullmouth/TemplateFiles.h"
#include "support/qt/QtTestSupport.h"

namespace template_select_dialog_test {

namespace {

// Builds a record as the store holds it, with one panoramic slot. The slot's index is an attribute
// of its element, while its type is an attribute child like the template's name. No template_type
// is set, so a "user" found later was written by the dialog.
TTemplatePtr MakeTemplate(const std::string& name)
{
    TTemplatePtr templ(new CFMSTemplate());
    templ->GetXmlPtr()->SetAttributeChildValue("template_name", name);
    templ->GetXmlPtr()->SetAttributeChildValue("slot_count", "1");
    tXmlTreeNodePtr slot(new CXmlTreeNode("slot"));
    slot->AttributeValueRef("index") = "1";
    slot->SetAttributeChildValue("type", "panoramic");
    templ->GetXmlPtr()->AppendNode(slot);
    return templ;
}

// The four single intraoral exposures come first in the list.
constexpr int kSingles = 4;

// The names of the templates in the list.
std::vector<std::string> Names(QListWidget* list)
{
    std::vector<std::string> names;
    // Starts after the fixed entries, so the template at store[i] stands in row kSingles + i:
    // store[1] is row 5.
    for (int i = kSingles; i < list->count(); ++i)
        names.push_back(list->item(i)->text().toStdString());
    return names;
}

// Connects the dialog's list, save, delete and error events to plain vectors, so a test can
// compare the list on screen with the store behind it. Store positions matter: "Adult" is 0,
// "Child" is 1, and new records are appended behind them.
class SelectDialog : public testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        docmsg::SetMessageFunction([this](const std::string& text, int type, int buttons) {
            questions.push_back(text);
            // Checked for each message, so a test also fails if the dialog shows any other kind of
            // message or other buttons.
            EXPECT_EQ(type, docmsg::Confirmation);
            EXPECT_EQ(buttons, docmsg::Yes | docmsg::No);
            return answer;
        });
        store = {MakeTemplate("Adult"), MakeTemplate("Child")};
        char folder[] = "/tmp/fms-select-XXXXXX";
        // Each test gets its own folder, which keeps the settings of one from reaching another. A
        // fatal failure here makes GoogleTest skip the test body.
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        dialog.SetSettingsPath(dir + "/settings.xml\\Settings\\TemplateSelectDialog");
        // Replaces the whole list, so every time the dialog asks again it gets the store's present
        // content and order.
        dialog.OnGetTemplateList = [this](TTemplatePtrList& list) { list.assign(store.begin(), store.end()); };
        // One event serves new and edited records. A record is known by its object and not by its
        // name: saving one already in the store adds nothing, while a copy is a different object
        // and is appended even though its name is the same.
        dialog.OnSaveTemplate = [this](TTemplatePtr& templ, bool& ok) {
            saved.push_back(templ);
            bool known = false;
            for (const TTemplatePtr& t : store)
                known = known || t.Get() == templ.Get();
            if (!known)
                store.push_back(templ);
            ok = true;
        };
        dialog.OnDeleteTemplate = [this](TTemplatePtr templ, bool& result) {
            // Compares objects as well, so of two templates with the same name only the chosen one
            // goes.
            std::erase_if(store, [&](const TTemplatePtr& t) { return t.Get() == templ.Get(); });
            result = true;
        };
        dialog.OnError = [this](TRQError& error) { errors.push_back(error); };
    }
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    TRQTemplateSelectDialog dialog;
    std::vector<TTemplatePtr> store;
    std::vector<TTemplatePtr> saved;
    std::vector<TRQError> errors;
    std::vector<std::string> questions;
    int answer = docmsg::ResultNo;
    // Filled inside the form's callback and read after Execute; -1 means that no orientation was
    // taken.
    long expectedOrientation = -1;
    std::string dir;
};


TEST_F(SelectDialog, ListsCopiesDeletesAndCreatesTemplates)
{
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        QListWidget* list = form->Selector()->List();
        EXPECT_EQ(Names(list), (std::vector<std::string>{"Adult", "Child"}));
        form->Selector()->SelectEntry(kSingles + 1);
        // The menu is never opened here, so its actions are brought in line with the selection by
        // hand.
        form->UpdatePopupMenu();
        ASSERT_TRUE(form->MenuAction("FMenuItemCopy")->isEnabled());
        form->MenuAction("FMenuItemCopy")->trigger();
        ASSERT_EQ(store.size(), 3u);
        tXmlTreeNodePtr copy = store[2]->GetXmlPtr();
        EXPECT_EQ(copy->GetAttributeChildValue("template_name"), "Child");
        EXPECT_EQ(copy->GetAttributeChildValue("template_type"), "user");
        // The id stands both in the record and in its XML. The copy needs a fresh one in both
        // places, or it would share its identity with the template it was made from.
        EXPECT_EQ(copy->GetAttributeChildValue("guid"), store[2]->GetGuid().GetString());
        EXPECT_NE(store[2]->GetGuid().GetString(), store[1]->GetGuid().GetString());
        // Four single exposures and three templates make seven rows, so the list was filled again
        // after the copy.
        EXPECT_EQ(list->count(), kSingles + 3);

        // Delete asks first; No keeps the template, Yes deletes it.
        form->Selector()->SelectEntry(kSingles);
        form->MenuAction("FMenuItemDelete")->trigger();
        EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete the selected template?"});
        EXPECT_EQ(Names(list), (std::vector<std::string>{"Adult", "Child", "Child"}));
        answer = docmsg::ResultYes;
        form->Selector()->SelectEntry(kSingles);
        form->MenuAction("FMenuItemDelete")->trigger();
        EXPECT_EQ(questions.size(), 2u);
        EXPECT_EQ(Names(list), (std::vector<std::string>{"Child", "Child"}));

        // Nothing selected: only the whole-list buttons act.
        form->Selector()->SelectEntry(-1);
        form->UpdatePopupMenu();
        EXPECT_FALSE(form->MenuAction("FMenuItemEdit")->isEnabled());

        // New: the editor opens; its Save stores the new record.
        dialog.Editor().OnFormShown = [](TRQTemplateEditorForm* editor) {
            editor->Action("ActionNewIntraSlot")->trigger();
            editor->TemplateNameEdit()->setText("Bitewings");
            editor->Action("ActionSave")->trigger();
            editor->done(QDialog::Accepted);
        };
        dialog.NewTemplate();
        // Two were left after the deletion, so the new record is the third, at index 2.
        ASSERT_EQ(store.size(), 3u);
        EXPECT_EQ(store[2]->GetXmlPtr()->GetAttributeChildValue("template_name"), "Bitewings");
        EXPECT_EQ(store[2]->GetXmlPtr()->GetAttributeChildValue("template_type"), "user");
        EXPECT_EQ(store[2]->GetXmlPtr()->GetAttributeChildValue("guid"), store[2]->GetGuid().GetString());
        EXPECT_EQ(Names(list).back(), "Bitewings");
        qttest::SaveScreenshot(form, "fullmouth-template-select");
        form->close();
    };
    // Closing the window counts as a normal end here, so Execute answers true.
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SelectDialog, DefaultTemplateIsSharedThroughTheSetting)
{
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        form->Selector()->SelectEntry(kSingles + 1);
        form->MenuAction("FMenuItemSetAsDefault")->trigger();
        // The default is given as a row of the whole list, single exposures included: 4 + 1 = 5
        // for store[1].
        EXPECT_EQ(form->Selector()->GetDefaultIndex(), kSingles + 1);
        // The list draws the default entry bold, the others as any list item.
        QListWidget* list = form->Selector()->List();
        // A plain delegate serves as the measure. With the same option and the list's own font,
        // bold text asks for more width, so the default row must be wider than plain and the other
        // row exactly equal.
        QStyledItemDelegate plain;
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QModelIndex defaultItem = list->model()->index(kSingles + 1, 0);
        const QModelIndex otherItem = list->model()->index(kSingles, 0);
        EXPECT_GT(list->itemDelegate()->sizeHint(option, defaultItem).width(),
                  plain.sizeHint(option, defaultItem).width());
        EXPECT_EQ(list->itemDelegate()->sizeHint(option, otherItem), plain.sizeHint(option, otherItem));
        form->close();
    };
    dialog.Execute();
    EXPECT_EQ(dialog.GetDefaultTemplate().TemplateId, store[1]->GetGuid().GetString());
    ASSERT_TRUE(SaveIniWrapper());  // the settings file as the program writes it
    TRQTemplateSelectDialog other;
    other.SetSettingsPath(dir + "/settings.xml\\Settings\\TemplateSelectDialog");
    // This second dialog has no events connected and is never shown, so the default has to come
    // from the settings alone, without a template list to look it up in.
    other.LoadSettings();
    EXPECT_EQ(other.GetDefaultTemplate().Format, icfTemplate);
    EXPECT_EQ(other.GetDefaultTemplate().TemplateId, store[1]->GetGuid().GetString());
    // The full-mouth window reads the same key.
    std::string id;
    GetIniWrapper(rqiwXml)->ReadString(dir + "/settings.xml\\Settings\\TemplateSelectDialog\\", "DefaultTemplateID",
                                       id, "");
    EXPECT_EQ(id, store[1]->GetGuid().GetString());
}

TEST_F(SelectDialog, ExportedFileImportsAsANewUserTemplate)
{
    // Given without an extension. The import below reads the same name with ".FMS", so the export
    // has to append it.
    const std::string file = dir + "/adult";
    dialog.ChooseExportFile = [&](const std::string&) { return file; };
    // Just over the size limit, while the text file is small enough but holds no XML, so the two
    // bad files take different paths.
    std::ofstream(dir + "/big.FMS") << std::string(kMaxTemplateFileSize + 10, 'x');
    std::ofstream(dir + "/text.FMS") << "no template here\r\n";
    // The good file comes first, the oversized one second and the plain text last. The text still
    // arrives in the store, which shows that a file that fails does not stop the ones after it.
    dialog.ChooseImportFiles = [&](const std::string&) {
        return std::vector<std::string>{file + ".FMS", dir + "/big.FMS", dir + "/text.FMS"};
    };
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        // The export has to come first, as it creates the first file that the import reads.
        dialog.ExportTemplate(store[0]);
        dialog.ImportTemplates();
        form->close();
    };
    dialog.Execute();
    // Two templates at the start plus two imports; the oversized file adds none.
    ASSERT_EQ(store.size(), 4u);
    tXmlTreeNodePtr imported = store[2]->GetXmlPtr();
    EXPECT_EQ(imported->GetAttributeChildValue("template_name"), "Adult");
    EXPECT_EQ(imported->GetAttributeChildValue("template_type"), "user");
    EXPECT_EQ(imported->GetAttributeChildValue("guid"), store[2]->GetGuid().GetString());
    // The import gets an id of its own, so it stands beside the exported template and does not
    // take its place.
    EXPECT_NE(store[2]->GetGuid().GetString(), store[0]->GetGuid().GetString());
    // The text that does not parse: a template of the root element alone,
    // imported as a user template like the others.
    tXmlTreeNodePtr rootOnly = store[3]->GetXmlPtr();
    EXPECT_EQ(rootOnly->GetName(), "full_mouth_series_template");
    EXPECT_EQ(rootOnly->GetAttributeChildValue("template_name"), "");
    EXPECT_EQ(rootOnly->GetAttributeChildValue("template_type"), "user");
    // The large file could not be read: a silent information naming it.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Exception occurred when importing template.");
    EXPECT_EQ(errors[0].ErrorMessage.Type, 0);
    EXPECT_TRUE(errors[0].ErrorMessage.Silent);
    EXPECT_EQ(errors[0].ErrorMessage.Function, "OnImportTemplateClick");
    EXPECT_EQ(errors[0].ErrorMessage.Details,
              "Template file: " + dir + "/big.FMS\nThe file is too large to be a template.");
}

TEST_F(SelectDialog, ExecuteRestoresPlacementSplitterAndDefaultAndKeepsThemOnClose)
{
    // The default template's id lies directly in this section, while the window's placement and
    // splitter lie one level deeper, under TemplateSelector.
    const std::string section = dir + "/settings.xml\\Settings\\TemplateSelectDialog\\";
    TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml);
    ASSERT_TRUE(settings->WriteSizeInfo(section + "TemplateSelector", "", TRQSizeInfo(30, 40, 600, 420, false)));
    ASSERT_TRUE(settings->WriteInteger(section + "TemplateSelector", "SplitterPos", 150));
    ASSERT_TRUE(settings->WriteString(section, "DefaultTemplateID", store[1]->GetGuid().GetString()));
    ASSERT_TRUE(SaveIniWrapper());  // settings are read from an existing file
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        EXPECT_EQ(form->pos(), QPoint(30, 40));
        EXPECT_EQ(form->size(), QSize(600, 420));
        EXPECT_EQ(form->Selector()->GetSplitterPosition(), 150);
        // The default template read from the settings is marked.
        EXPECT_EQ(form->Selector()->GetDefaultIndex(), kSingles + 1);
        // Differs from the 150 read at the start, so finding 180 afterwards proves that closing
        // wrote the value.
        form->Selector()->SetSplitterPosition(180);
        form->close();
    };
    EXPECT_TRUE(dialog.Execute());
    // The form exists only while Execute runs, so whatever a test needs from it must be read
    // inside the callback.
    EXPECT_EQ(dialog.Form(), nullptr);
    EXPECT_EQ(dialog.GetDefaultTemplate().Format, icfTemplate);
    // Both the variable and the fallback are 0, so 180 can only come from the stored setting.
    int splitter = 0;
    settings->ReadInteger(section + "TemplateSelector", "SplitterPos", splitter, 0);
    EXPECT_EQ(splitter, 180);
    TRQSizeInfo placement;
    ASSERT_TRUE(settings->ReadSizeInfo(section + "TemplateSelector", "", placement, TRQSizeInfo()));
    // The window was neither moved nor resized, so the placement must come back exactly as it was
    // written before.
    EXPECT_EQ(placement, TRQSizeInfo(30, 40, 600, 420, false));
}

TEST_F(SelectDialog, SetAsDefaultOnASingleExposureStoresKindOneWithItsOrientation)
{
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        // Row 2 lies below kSingles, so it is a single exposure. Such an entry can become the
        // default, but it cannot be deleted.
        form->Selector()->SelectEntry(2);
        form->UpdatePopupMenu();
        EXPECT_TRUE(form->MenuAction("FMenuItemSetAsDefault")->isEnabled());
        EXPECT_FALSE(form->MenuAction("FMenuItemDelete")->isEnabled());
        expectedOrientation = form->Selector()->GetSelectedSingleOrientation();
        form->MenuAction("FMenuItemSetAsDefault")->trigger();
        form->close();
    };
    dialog.Execute();
    EXPECT_EQ(dialog.GetDefaultTemplate().Format, icfSingle);
    // A single exposure has no template id; its orientation alone tells which of the four was
    // chosen.
    EXPECT_EQ(dialog.GetDefaultTemplate().TemplateId, "");
    // Checked before the cast below, because -1 would turn into a huge unsigned number there.
    ASSERT_GE(expectedOrientation, 0);
    EXPECT_EQ(dialog.GetDefaultTemplate().Orientation, static_cast<unsigned long>(expectedOrientation));
    ASSERT_TRUE(SaveIniWrapper());
    std::string id;
    GetIniWrapper(rqiwXml)->ReadString(dir + "/settings.xml\\Settings\\TemplateSelectDialog\\", "DefaultTemplateID",
                                       id, "");
    // The key that holds a template's id in the other case holds this fixed word for a single
    // exposure.
    EXPECT_EQ(id, "Single");
}

// The menu hands its choice to the form's event and then marks the selected
// entry; without a handler for the event it does nothing.
TEST_F(SelectDialog, SetAsDefaultFiresTheFormsEventAndDoesNothingWithoutIt)
{
    std::vector<TRQSelectorDefault> fired;
    // Three outcomes are kept apart: -2 means the callback never ran, -1 that the default entry
    // stayed as it was, and any other value is the row that was marked by mistake, for example 5.
    int defaultWithoutHandler = -2;
    TRQSelectorDefault dialogDefault;
    dialog.OnFormShown = [&](TRQTemplateSelectForm* form) {
        const int before = form->Selector()->GetDefaultIndex();
        // Taken before any click, so that the end of the test can show that the dialog's own
        // default did not move.
        dialogDefault = dialog.GetDefaultTemplate();
        form->OnSetDefaultClick = nullptr;
        form->Selector()->SelectEntry(kSingles + 1);
        form->MenuAction("FMenuItemSetAsDefault")->trigger();
        defaultWithoutHandler = form->Selector()->GetDefaultIndex() == before ? -1 : form->Selector()->GetDefaultIndex();
        // Takes the place of the handler used by the dialog, so the second click reaches this test
        // alone, and the form still marks its entry.
        form->OnSetDefaultClick = [&](const TRQSelectorDefault& info) { fired.push_back(info); };
        form->MenuAction("FMenuItemSetAsDefault")->trigger();
        EXPECT_EQ(form->Selector()->GetDefaultIndex(), kSingles + 1);
        form->close();
    };
    dialog.Execute();
    EXPECT_EQ(defaultWithoutHandler, -1) << "the entry was marked without a handler";
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].Format, icfTemplate);
    EXPECT_EQ(fired[0].TemplateId, store[1]->GetGuid().GetString());
    EXPECT_EQ(fired[0].Orientation, 7u);
    // The dialog's own handler was not reached.
    EXPECT_EQ(dialog.GetDefaultTemplate().Format, dialogDefault.Format);
    EXPECT_EQ(dialog.GetDefaultTemplate().TemplateId, dialogDefault.TemplateId);
}

TEST_F(SelectDialog, AnEmptyTemplatePointerIsASilentInformation)
{
    // One row for each operation: the call to make, and the function name and details its error
    // must carry. The texts are compared exactly, including the capital letter that differs
    // between the rows.
    struct Case {
        std::function<void(TRQTemplateSelectDialog&)> run;
        const char* function;
        const char* details;
    };
    const Case cases[] = {
        {[](TRQTemplateSelectDialog& d) { d.EditTemplate(TTemplatePtr()); }, "OnEditTemplateClick",
         "template.get() == 0"},
        {[](TRQTemplateSelectDialog& d) { d.DeleteTemplate(TTemplatePtr()); }, "OnDeleteTemplateClick",
         "Template.get() == 0"},
        {[](TRQTemplateSelectDialog& d) { d.CopyTemplate(TTemplatePtr()); }, "OnCopyTemplateClick",
         "tmpl.get() == 0"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a count of one belongs to this call and not to an earlier one.
        errors.clear();
        // The dialog is not open here, so the check on the pointer has to work without a form.
        c.run(dialog);
        ASSERT_EQ(errors.size(), 1u) << c.function;
        const TRQErrorMessage& m = errors[0].ErrorMessage;
        EXPECT_EQ(m.Message, "No template pointer.");
        EXPECT_EQ(m.Type, 0);
        EXPECT_TRUE(m.Silent);
        EXPECT_EQ(m.Component, "TRQTemplateSelectDialog");
        EXPECT_EQ(m.Function, c.function);
        EXPECT_EQ(m.Details, c.details);
    }
    // None of the three calls may have added or removed a record.
    EXPECT_EQ(store.size(), 2u);
    // Export without a template does nothing and says nothing.
    errors.clear();
    dialog.ExportTemplate(TTemplatePtr());
    EXPECT_TRUE(errors.empty());
}

}  // namespace

}  // namespace template_select_dialog_test
