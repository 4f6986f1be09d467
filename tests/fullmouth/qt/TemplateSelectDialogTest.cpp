// The template select dialog against an in-memory template store: listing,
// creating through the editor, copying, deleting, the default template and
// its setting, and template files out and in.

#include "fullmouth/qt/TemplateSelectDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "fullmouth/TemplateFiles.h"
#include "support/qt/QtTestSupport.h"

namespace {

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

std::vector<std::string> Names(QListWidget* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
        names.push_back(list->item(i)->text().toStdString());
    return names;
}

class SelectDialog : public testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        docmsg::SetMessageFunction([](const std::string&, int, int) { return docmsg::ResultNo; });
        store = {MakeTemplate("Adult"), MakeTemplate("Child")};
        char folder[] = "/tmp/fms-select-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        dialog.SetSettingsPath(dir + "/settings.xml\\Settings\\TemplateSelectDialog");
        dialog.OnGetTemplateList = [this](TTemplatePtrList& list) { list.assign(store.begin(), store.end()); };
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
    std::string dir;
};


TEST_F(SelectDialog, ListsCopiesDeletesAndCreatesTemplates)
{
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        QListWidget* list = form->Selector()->List();
        EXPECT_EQ(Names(list), (std::vector<std::string>{"Adult", "Child"}));
        form->Selector()->SelectEntry(1);
        form->UpdatePopupMenu();
        ASSERT_TRUE(form->MenuAction("FMenuItemCopy")->isEnabled());
        form->MenuAction("FMenuItemCopy")->trigger();
        ASSERT_EQ(store.size(), 3u);
        tXmlTreeNodePtr copy = store[2]->GetXmlPtr();
        EXPECT_EQ(copy->GetAttributeChildValue("template_name"), "Child");
        EXPECT_EQ(copy->GetAttributeChildValue("template_type"), "user");
        EXPECT_EQ(copy->GetAttributeChildValue("guid"), store[2]->GetGuid().GetString());
        EXPECT_NE(store[2]->GetGuid().GetString(), store[1]->GetGuid().GetString());
        EXPECT_EQ(list->count(), 3);

        form->Selector()->SelectEntry(0);
        form->MenuAction("FMenuItemDelete")->trigger();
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
        ASSERT_EQ(store.size(), 3u);
        EXPECT_EQ(store[2]->GetXmlPtr()->GetAttributeChildValue("template_name"), "Bitewings");
        EXPECT_EQ(store[2]->GetXmlPtr()->GetAttributeChildValue("template_type"), "user");
        EXPECT_EQ(store[2]->GetXmlPtr()->GetAttributeChildValue("guid"), store[2]->GetGuid().GetString());
        EXPECT_EQ(Names(list).back(), "Bitewings");
        qttest::SaveScreenshot(form, "fullmouth-template-select");
        form->close();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SelectDialog, DefaultTemplateIsSharedThroughTheSetting)
{
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        form->Selector()->SelectEntry(1);
        form->MenuAction("FMenuItemSetAsDefault")->trigger();
        EXPECT_EQ(form->Selector()->GetDefaultIndex(), 1);
        form->close();
    };
    dialog.Execute();
    EXPECT_EQ(dialog.GetDefaultTemplate().TemplateId, store[1]->GetGuid().GetString());
    ASSERT_TRUE(SaveIniWrapper());  // the settings file as the program writes it
    TRQTemplateSelectDialog other;
    other.SetSettingsPath(dir + "/settings.xml\\Settings\\TemplateSelectDialog");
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
    const std::string file = dir + "/adult";
    dialog.ChooseExportFile = [&](const std::string&) { return file; };
    std::ofstream(dir + "/big.FMS") << std::string(kMaxTemplateFileSize + 10, 'x');
    dialog.ChooseImportFiles = [&](const std::string&) {
        return std::vector<std::string>{file + ".FMS", dir + "/big.FMS"};
    };
    dialog.OnFormShown = [this](TRQTemplateSelectForm* form) {
        dialog.ExportTemplate(store[0]);
        dialog.ImportTemplates();
        form->close();
    };
    dialog.Execute();
    ASSERT_EQ(store.size(), 3u);
    tXmlTreeNodePtr imported = store[2]->GetXmlPtr();
    EXPECT_EQ(imported->GetAttributeChildValue("template_name"), "Adult");
    EXPECT_EQ(imported->GetAttributeChildValue("template_type"), "user");
    EXPECT_EQ(imported->GetAttributeChildValue("guid"), store[2]->GetGuid().GetString());
    EXPECT_NE(store[2]->GetGuid().GetString(), store[0]->GetGuid().GetString());
    ASSERT_EQ(errors.size(), 1u);  // the large file, refused with its reason
    EXPECT_EQ(errors[0].ErrorMessage.Message, "The file is too large to be a template.");
}

}  // namespace
