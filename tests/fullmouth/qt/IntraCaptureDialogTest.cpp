// The intraoral capture selection: the stored default taken without asking,
// the choices made in its window (template, single exposure, continuing the
// active series), cancel and abort, and its settings.

#include "fullmouth/qt/IntraCaptureDialog.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Drives the intraoral capture dialog through Execute and checks the format, orientation and
// template it leaves behind. The fixture supplies two one-slot templates built here, an optional
// running one and a settings file in a new temporary folder. Tests set the defaults or the active
// template first. Their OnFormShown handler then acts as the user from inside Execute, and has to
// close the window for Execute to return. The results are read afterwards from the dialog's
// fields, and the settings through the shared ini wrapper.
TTemplatePtr MakeIntraoralTemplate(const std::string& name)
{
    TTemplatePtr templ(new CFMSTemplate());
    templ->GetXmlPtr()->SetAttributeChildValue("template_name", name);
    templ->GetXmlPtr()->SetAttributeChildValue("slot_count", "1");
    tXmlTreeNodePtr slot(new CXmlTreeNode("slot"));
    slot->AttributeValueRef("index") = "1";
    slot->SetAttributeChildValue("type", "intraoral");
    templ->GetXmlPtr()->AppendNode(slot);
    return templ;
}

// Templates come through handlers that read the members when called, so a test can set the active
// one after SetUp. Left null, there is no series to continue.
class IntraCapture : public testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        // The message function is global to the process. This one answers OK at once, so no
        // message box waits for a user; TearDown takes it out again.
        docmsg::SetMessageFunction([](const std::string&, int, int) { return docmsg::ResultOk; });
        templates = {MakeIntraoralTemplate("Adult"), MakeIntraoralTemplate("Child")};
        // A writable array, because mkdtemp puts the final name in place of the X characters.
        char folder[] = "/tmp/fms-intra-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        file = std::string(folder) + "/settings.xml";
        // The settings path is the file name followed by the section inside it, joined with a
        // backslash.
        dialog.SetSettingsPath(file + "\\Settings\\IntraCaptureDialog");
        dialog.OnGetTemplateList = [this](TIntraTemplateList& list) { list.assign(templates.begin(), templates.end()); };
        dialog.OnGetContinueTemplate = [this](TTemplatePtr& templ) { templ = active; };
    }
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    TRQIntraCaptureDialog dialog;
    std::vector<TTemplatePtr> templates;
    TTemplatePtr active;
    std::string file;
};


TEST_F(IntraCapture, DefaultTemplateIsTakenWithoutAskingWhenNoSeriesIsActive)
{
    dialog.AutoSelectDefault = true;
    dialog.DefaultTemplate = {icfTemplate, templates[1]->GetGuid().GetString(), 4};
    bool shown = false;
    // Not expected to run. If the window does open, rejecting it ends the test with a failure
    // instead of a wait.
    dialog.OnFormShown = [&](TRQIntraCaptureForm* form) {
        shown = true;
        form->reject();
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialog.SelectedFormat, icfTemplate);
    EXPECT_EQ(dialog.SelectedOrientation, 4);
    // Compares pointers: the selection is the listed template itself, not a copy. It stays held
    // after Execute until ReleaseTemplates.
    EXPECT_EQ(dialog.GetSelectedTemplate().Get(), templates[1].Get());
    // No window: no settings read or written.
    SaveIniWrapper();
    int splitter = -1;
    EXPECT_FALSE(GetIniWrapper(rqiwXml)->ReadInteger(file + "\\Settings\\IntraCaptureDialog\\IntraCaptureForm",
                                                     "SplitterPos", splitter, -1));
    dialog.ReleaseTemplates();
    EXPECT_EQ(dialog.GetSelectedTemplate().Get(), nullptr);
}

TEST_F(IntraCapture, ActiveSeriesShowsTheWindowWithContinueSelected)
{
    active = MakeIntraoralTemplate("Running");
    dialog.AutoSelectDefault = true;
    // The default would be taken silently with no active series. Its orientation 7 differs from
    // the -1 expected below, so a default leaking into the result would show.
    dialog.DefaultTemplate = {icfTemplate, templates[0]->GetGuid().GetString(), 7};
    bool shown = false;
    dialog.OnFormShown = [&](TRQIntraCaptureForm* form) {
        shown = true;
        QListWidget* list = form->Selector()->List();
        ASSERT_GE(list->count(), 7);  // continue, four singles, two templates
        EXPECT_EQ(list->item(0)->text().toStdString(), "Continue Active FMS");
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(form->ContinueButton()->isEnabled());
        qttest::SaveScreenshot(form, "fullmouth-capture-selection");
        form->ContinueButton()->click();
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialog.SelectedFormat, icfContinue);
    EXPECT_EQ(dialog.SelectedOrientation, -1);
    EXPECT_EQ(dialog.GetSelectedTemplate().Get(), nullptr);
}

TEST_F(IntraCapture, DefaultSingleExposureIsTakenWithoutShowingButSettingsAreKept)
{
    dialog.AutoSelectDefault = true;
    dialog.DefaultTemplate = {icfSingle, "", 4};
    bool shown = false;
    // As the window is created here but not shown, this handler must stay uncalled.
    dialog.OnFormShown = [&](TRQIntraCaptureForm* form) {
        shown = true;
        form->reject();
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialog.SelectedFormat, icfSingle);
    EXPECT_EQ(dialog.SelectedOrientation, 4);
    ASSERT_NE(dialog.GetSelectedTemplate().Get(), nullptr);
    // The third single exposure (right, orientation 4).
    TRQTemplateSelector probe;
    // The probe builds its own template, so the two are compared by XML and not by pointer.
    TTemplatePtr third;
    ASSERT_TRUE(probe.CreateSingleIntra(4, third));
    EXPECT_EQ(dialog.GetSelectedTemplate()->GetXmlPtr()->GetXml(), third->GetXmlPtr()->GetXml());
    // The window was made and freed: its placement and splitter position
    // were written (into the settings file as the program writes it).
    ASSERT_TRUE(SaveIniWrapper());
    // Starts at -1, the same as the fallback, so a value above 0 can only come from the stored
    // settings.
    int splitter = -1;
    EXPECT_TRUE(GetIniWrapper(rqiwXml)->ReadInteger(file + "\\Settings\\IntraCaptureDialog\\IntraCaptureForm",
                                                    "SplitterPos", splitter, -1));
    EXPECT_GT(splitter, 0);
    int width = -1;
    EXPECT_TRUE(GetIniWrapper(rqiwXml)->ReadInteger(file + "\\Settings\\IntraCaptureDialog\\IntraCaptureForm", "Width",
                                                    width, -1));
}

TEST_F(IntraCapture, ChoicesMadeInTheWindow)
{
    // An orientation of -1 goes with templates and a templateIndex of -1 with singles. Rows 0 to 3
    // are the singles, so row 5 is templates[5 - 4], "Child". The orientation does not follow the
    // row: row 3 gives 2.
    struct Case {
        int row;  // no active series: four singles, then the templates
        TRQIntraCaptureFormat format;
        long orientation;
        int templateIndex;
    };
    const Case cases[] = {
        {1, icfSingle, 1, -1},    // "Single (upper)"
        {3, icfSingle, 2, -1},    // lower
        {4, icfTemplate, -1, 0},  // Adult
        {5, icfTemplate, -1, 1},  // Child
    };
    for (const Case& c : cases) {
        dialog.OnFormShown = [&](TRQIntraCaptureForm* form) {
            // Clearing the selection first shows that it is the chosen row that enables the
            // button, not one selected on opening.
            form->Selector()->SelectEntry(-1);
            EXPECT_FALSE(form->ContinueButton()->isEnabled());
            form->Selector()->SelectEntry(c.row);
            EXPECT_TRUE(form->ContinueButton()->isEnabled());
            form->ContinueButton()->click();
        };
        // The same dialog runs for all cases, so old results must be replaced: after row 3 left
        // orientation 2, row 4 has to give -1.
        ASSERT_TRUE(dialog.Execute()) << c.row;
        EXPECT_EQ(dialog.SelectedFormat, c.format) << c.row;
        EXPECT_EQ(dialog.SelectedOrientation, c.orientation) << c.row;
        // A single chosen in the window leaves no selected template, unlike a single taken as the
        // default, which comes with one.
        EXPECT_EQ(dialog.GetSelectedTemplate().Get(), c.templateIndex < 0 ? nullptr : templates[c.templateIndex].Get())
            << c.row;
    }
}

TEST_F(IntraCapture, CancelAbortAndContinueWithoutSelectionGiveNoChoice)
{
    dialog.OnFormShown = [](TRQIntraCaptureForm* form) { form->CancelButton()->click(); };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.SelectedFormat, icfNone);
    // The two ways out differ: Cancel leaves orientation 7, Abort leaves -1. The format is icfNone
    // after both, so that is the field that tells there was no choice.
    EXPECT_EQ(dialog.SelectedOrientation, 7);

    dialog.OnFormShown = [this](TRQIntraCaptureForm* form) {
        form->Selector()->SelectEntry(-1);
        // Called directly, because the button is disabled without a selection and a click on it
        // would do nothing.
        form->btnContinueClick();  // nothing selected: the window stays
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(dialog.Abort());
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.SelectedFormat, icfNone);
    EXPECT_EQ(dialog.SelectedOrientation, -1);
    EXPECT_EQ(dialog.GetSelectedTemplate().Get(), nullptr);
    // The form pointer is cleared once Execute returns, so it is only usable while the window
    // runs.
    EXPECT_EQ(dialog.Form(), nullptr);
}

TEST_F(IntraCapture, SettingsPathCaptionAndTemplateLookup)
{
    TRQIntraCaptureDialog other;
    EXPECT_EQ(other.GetCaption(), "Intraoral Exposure Selection");
    other.SetSettingsPath("Settings\\Capture");
    // A closing backslash is added when missing and not doubled when present.
    EXPECT_EQ(other.GetSettingsPath(), "Settings\\Capture\\");
    other.SetSettingsPath("Settings\\Capture\\");
    EXPECT_EQ(other.GetSettingsPath(), "Settings\\Capture\\");

    std::string section;
    dialog.SetCaption("Choose");
    std::string title;
    dialog.OnFormShown = [&](TRQIntraCaptureForm* form) {
        section = form->SettingsPath;
        title = form->windowTitle().toStdString();
        form->reject();
    };
    // Run only for what the handler records; the rejected result does not matter here.
    dialog.Execute();
    EXPECT_EQ(section, file + "\\Settings\\IntraCaptureDialog\\IntraCaptureForm");
    EXPECT_EQ(title, "Choose");

    TTemplatePtr found;
    const std::string id = templates[1]->GetGuid().GetString();
    EXPECT_TRUE(dialog.GetTemplate(id, found));
    EXPECT_EQ(found.Get(), templates[1].Get());
    // Swaps the case of the letters in the GUID. One made of digits alone would come out
    // unchanged, hence the condition below.
    std::string other_case = id;
    for (char& ch : other_case)
        ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
    // Filled beforehand, so a failed lookup that cleared or replaced its output would be noticed.
    TTemplatePtr untouched = templates[0];
    if (other_case != id) {
        EXPECT_FALSE(dialog.GetTemplate(other_case, untouched));  // compared with case
        EXPECT_EQ(untouched.Get(), templates[0].Get());
    }
}

}  // namespace
