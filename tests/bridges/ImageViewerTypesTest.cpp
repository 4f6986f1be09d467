/*
 * Checks the viewer record and the free functions that turn it into display text, keys, process
 * names and command lines, then drives the Qt selection dialog with lists of the same records. The
 * plain tests need no Qt application, while the form tests share a fixture that sets one up first.
 * Selection is followed through the dialog's list: a GUID or a row picks an entry, and
 * GetSelectedViewer() hands back the record behind it.
 */
#include "options/ImageViewerTypes.h"

#include "bridges/qt/ImageViewerLauncherForm.h"
#include "coretal/EditionMarker.h"
#include "support/qt/QtTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sets four fields and leaves the rest, such as Module and CmdLineParams, at the defaults of the
// type.
TRQImageViewerInfo ViewerInfo(TRQImageViewerType type, const std::string& name, const std::string& guid = "",
                          const std::string& exe = "")
{
    TRQImageViewerInfo v;
    v.Type = type;
    v.Name = name;
    v.Guid = guid;
    v.ExeName = exe;
    return v;
}

TEST(ImageViewerTypesTest, DefaultsAndClear)
{
    TRQImageViewerInfo v;
    EXPECT_EQ(v.Type, ivtNone);
    EXPECT_TRUE(v.ImportToDbWhenOpening);
    EXPECT_TRUE(v.LocalZovuz);
    EXPECT_FALSE(v.ForceClosingBeforeCapture);
    // These fields are moved off their defaults first, so a Clear() that did nothing would fail
    // the checks after it.
    v.Type = ivtOther;
    v.Name = "x";
    v.LocalZovuz = false;
    v.Module = odmLite;
    v.Clear();
    EXPECT_EQ(v.Type, ivtNone);
    EXPECT_TRUE(v.Name.empty());
    EXPECT_TRUE(v.LocalZovuz);
    EXPECT_EQ(v.Module, odmDental3D);
}

TEST(ImageViewerTypesTest, TypeTexts)
{
    EXPECT_EQ(ImageViewerTypeToText(ivtNone), "( select type )");
    EXPECT_EQ(ImageViewerTypeToText(ivtOnDemand3DDental), "OnDemand3D Dental");
    // The expected text follows the edition marker, so the check holds in either edition.
    EXPECT_EQ(ImageViewerTypeToText(ivtZovuz), IsQuentarVariant() ? "Zelvo" : "REQUANT Kindrel");
    EXPECT_EQ(ImageViewerTypeToText(ivtOther), "Other 3D Viewer");
    // A number with no text of its own gives an empty string, not the "select type" prompt.
    EXPECT_EQ(ImageViewerTypeToText(static_cast<TRQImageViewerType>(7)), "");
    // A known product shows its fixed text and ignores the stored name, so "My SimPlant" becomes
    // "SimPlant". For ivtOther and ivtNone the stored name is shown.
    EXPECT_EQ(GetImageViewerDisplayName(ViewerInfo(ivtSimPlant, "My SimPlant")), "SimPlant");
    EXPECT_EQ(GetImageViewerDisplayName(ViewerInfo(ivtOther, "Mine")), "Mine");
    EXPECT_EQ(GetImageViewerDisplayName(ViewerInfo(ivtNone, "Unset")), "Unset");
    EXPECT_EQ(OnDemand3DModuleGuid(odmXray), "3486F05F-F85A-4cd6-8FCB-A7E5E23B761E");
    EXPECT_EQ(OnDemand3DModuleGuid(static_cast<TRQOnDemand3DModule>(5)), "");
    TRQImageViewerType type = ivtNone;
    EXPECT_TRUE(KeyToImageViewerType("DavuvUdor", type));
    EXPECT_EQ(type, ivtInVivoDental);
    // Keys are matched with case, unlike the GUID lookup in the form below.
    EXPECT_FALSE(KeyToImageViewerType("davuvudor", type));
    EXPECT_EQ(ImageViewerTypeToKey(ivtOnDemand3DDental), "OnDemand3DLite");
    // An unknown id type falls back to patient_id, whereas an unknown viewer type or module gives
    // an empty string.
    EXPECT_EQ(PatientIdTypeField(static_cast<TRQPatientIdType>(9)), "patient_id");
    EXPECT_EQ(PatientIdTypeField(pitBridge), "third_party_sw_id");
    EXPECT_EQ(OnDemand3DModuleToKey(odmDynamicLightBox), "dynamic_lightbox");
}

TEST(ImageViewerTypesTest, ProcessMarkers)
{
    std::vector<std::string> names;
    EXPECT_FALSE(GetImageViewerProcessNames(ViewerInfo(ivtOther, "x"), nullptr));
    // This type has two fixed process names, and the configured other.exe is not among them.
    ASSERT_TRUE(GetImageViewerProcessNames(ViewerInfo(ivtOnDemand3DDental, "x", "", "/opt/od/other.exe"), &names));
    EXPECT_EQ(names, (std::vector<std::string>{"OnDemand3DLite.sys", "OnDemand3DDental.sys"}));
    names.clear();
    GetImageViewerProcessNames(ViewerInfo(ivtSimPlant, "x", "", "/opt/sim plant/SimPlant.exe"), &names);
    EXPECT_EQ(names, std::vector<std::string>{"SimPlant.exe"});
    names.clear();
    // A backslash ends a folder name just as a slash does, so only view.exe remains.
    GetImageViewerProcessNames(ViewerInfo(ivtOther, "x", "", "C:\\Viewers\\view.exe"), &names);
    EXPECT_EQ(names, std::vector<std::string>{"view.exe"});
}

TEST(ImageViewerTypesTest, PlaceholderInTextAndInArguments)
{
    // Each row gives one template and its two results: a single command-line text, and a list with
    // one element per argument.
    struct Case {
        const char* params;
        const char* text;
        std::vector<std::string> args;
    };
    const std::string file = "/data/my scans/a b.dcm";
    // The placeholder is matched without regard to case, at each place it occurs and also inside
    // an argument: --x=[Image_File] becomes --x= plus the path. The text form puts quotes round
    // the path, which has blanks in it; the list form needs none, and also drops the quotes round
    // "two words".
    for (const Case& c : std::vector<Case>{
             {"-open [image_file]", "-open \"/data/my scans/a b.dcm\"", {"-open", file}},
             {"[IMAGE_FILE] --x=[Image_File]", "\"/data/my scans/a b.dcm\" --x=\"/data/my scans/a b.dcm\"",
              {file, "--x=" + file}},
             {"-a \"two words\"", "-a \"two words\"", {"-a", "two words"}},
             {"", "", {}}}) {
        TRQImageViewerInfo v = ViewerInfo(ivtOther, "x");
        v.CmdLineParams = c.params;
        EXPECT_EQ(GetCommandLineParameters(v, file), c.text) << c.params;
        EXPECT_EQ(GetCommandLineArguments(v, file), c.args) << c.params;
    }
    // A file name cannot add an argument.
    TRQImageViewerInfo v = ViewerInfo(ivtOther, "x");
    v.CmdLineParams = "[image_file]";
    // Putting the name in first and splitting afterwards would cut it at its own quotes and yield
    // --evil as a separate argument.
    EXPECT_EQ(GetCommandLineArguments(v, "/tmp/x\" --evil \"y"), std::vector<std::string>{"/tmp/x\" --evil \"y"});
}

// Qt widgets need an application object before they are constructed, hence the setup ahead of each
// test.
class ImageViewerLauncherFormTest : public ::testing::Test {
protected:
    void SetUp() override { qttest::EnsureQtApplication(); }
};

TEST_F(ImageViewerLauncherFormTest, ListsViewersWithoutZovuzAndSelects)
{
    TRQImageViewerLauncherForm form;
    // The Zovuz entry stands in the middle on purpose: "Other viewer" is third in the input but
    // row 1 in the list, so taking the row as an input index would return the wrong record.
    form.SetViewers({ViewerInfo(ivtInVivoDental, "InVivo at desk 2", "AAAA-1"), ViewerInfo(ivtZovuz, "Ortho", "BBBB-2"),
                     ViewerInfo(ivtOther, "Other viewer", "cccc-3")});
    QListWidget* list = form.GetListBox();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "InVivo at desk 2");
    EXPECT_EQ(list->currentRow(), 0);
    // The stored GUID is cccc-3, so this also shows that GUIDs are compared without case.
    form.SetSelectedGuid("CCCC-3");
    EXPECT_EQ(form.GetSelectedViewer().Name, "Other viewer");
    // Row 1 was current until now, so row 0 shows that an unlisted GUID moves the selection back
    // to the first entry.
    form.SetSelectedGuid("BBBB-2");  // the Zovuz entry is not listed
    EXPECT_EQ(list->currentRow(), 0);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(qttest::SaveScreenshot(qttest::GrabImage(&form), "bridges_viewer_selection_form").empty());

    // With nothing left to list there is no current row, and the selected viewer is a default
    // record, not the previous choice.
    form.SetViewers({ViewerInfo(ivtZovuz, "Ortho")});
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(form.GetSelectedViewer().Type, ivtNone);
    EXPECT_TRUE(form.GetSelectedViewer().Name.empty());
}

TEST_F(ImageViewerLauncherFormTest, OkGivesTheChosenViewer)
{
    TRQImageViewerLauncherForm form;
    form.SetViewers({ViewerInfo(ivtSimPlant, "Sim", "1"), ViewerInfo(ivtOther, "Other", "2")});
    // exec() blocks until the dialog closes, so the driver has to exist before the call; its
    // callback then picks row 1 and clicks OK from inside.
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* f = qobject_cast<TRQImageViewerLauncherForm*>(modal);
        ASSERT_NE(f, nullptr);
        f->GetListBox()->setCurrentRow(1);
        QTest::mouseClick(f->GetOkButton(), Qt::LeftButton);
    });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.GetSelectedViewer().Guid, "2");
    qttest::ModalDialogDriver cancel([](QWidget* modal) {
        QTest::mouseClick(qobject_cast<TRQImageViewerLauncherForm*>(modal)->GetCancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

}  // namespace
