// The DICOM settings dialog with the network pages in its panels.
#ifdef QL_DICOMNET_WITH_QT

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dicomconv/DcmConfig.h"
#include "dicomconv/qt/FormDcmConfig.h"
#include "dicomnet/DcmNetServicesConfig.h"
#include "dicomnet/qt/DcmNetConfigPage.h"
#include "settings/IniWrapper.h"
#include "NetSettingsStore.h"
#include "support/qt/QtTestSupport.h"

namespace {

// A configuration whose network pages keep their settings in the store's
// "DicomNet" section, with its errors and changes recorded.
struct HostedConfig {
    // Members are destroyed in reverse order, so Config, with the network configuration it owns,
    // goes before the store that configuration saves to.
    TNetSettingsStore Store;
    TDcmConfig Config;
    // Not an owner: Config holds the object once SetNetConfig has run, so this pointer is good
    // only while Config keeps it.
    TDcmNetServicesConfig* Net = nullptr;
    std::vector<std::string> Errors;
    // Filled in the same callback as Errors, so an index names the same error in both lists.
    std::vector<std::string> ErrorDetails;
    std::vector<TDcmConfigComponents> ChangedComponents;

    // The callbacks installed here capture this, so the object has to stay where it was built and
    // outlive the dialogs run on its Config.
    HostedConfig()
    {
        auto net = std::make_unique<TDcmNetServicesConfig>(Store, "DicomNet");
        // The plain pointer is taken before the move below, because net is empty afterwards.
        Net = net.get();
        Config.SetNetConfig(std::move(net));
        Config.SetWorklistServiceSource([this](std::string& title, std::string& host, int& port) {
            return Net->GetWorklistServiceInfo(title, host, port);
        });
        Config.OnError = [this](TDcmConfig*, TRQError* error) {
            Errors.push_back(error->ErrorMessage.Message);
            ErrorDetails.push_back(error->ErrorMessage.Details);
        };
        // Only the first set of components is recorded; the second is ignored. Each notification
        // adds one entry, so a test can tell one combined notice from several.
        Config.OnChange = [this](TDcmConfig*, TDcmConfigComponents components, TDcmConfigComponents) {
            ChangedComponents.push_back(components);
        };
    }
};

// Answers null both when the dialog has no tab for the component and when the tab holds no network
// page. findChild searches the whole widget tree below the tab, so the page may sit inside other
// containers. Callers that use the result directly rely on the page being there.
TDcmNetConfigPage* HostedPage(TFormDcmConfig& form, TDcmConfigComponent page)
{
    const int index = form.PageIndex(page);
    if (index < 0)
        return nullptr;
    return form.Pages()->widget(index)->findChild<TDcmNetConfigPage*>();
}

// Sends key events instead of calling setText, because QLineEdit emits textEdited for a user's
// input but not for setText. The old text is selected and deleted first, so the field ends up
// holding just the new text.
void TypeInto(QLineEdit* edit, const char* text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

}  // namespace

TEST(DcmNetConfigHosting, TheSettingsDialogShowsEachNetworkPageInItsPanelWithoutTheRetiredElements)
{
    qttest::EnsureQtApplication();
    HostedConfig hosted;
    TFormDcmConfig form(hosted.Config, DcmNetPageCreator(hosted.Config));
    form.show();

    // The dialog counts its tabs by component and the network pages by group; these rows pair the
    // two enumerations.
    const struct {
        TDcmConfigComponent page;
        TDcmNetConfigGroup group;
    } kPages[] = {{dccGeneral, dncGeneral}, {dccWorklist, dncWorklist},           {dccStorage, dncStorage},
                  {dccPrint, dncPrint},     {dccQueryRetrieve, dncQueryRetrieve}, {dccStorageScp, dncStorageScp}};
    for (const auto& row : kPages) {
        TDcmNetConfigPage* page = HostedPage(form, row.page);
        ASSERT_NE(page, nullptr) << int(row.page);
        EXPECT_EQ(page->Group(), row.group);
        // A tab widget hides every panel but the current one, and isVisible also needs all parents
        // shown. Without this line and form.show() above, the check below would fail for a page
        // that is hosted correctly.
        form.Pages()->setCurrentIndex(form.PageIndex(row.page));
        EXPECT_TRUE(page->isVisible()) << int(row.page);
        EXPECT_GT(page->width(), 500) << int(row.page);
    }
    EXPECT_EQ(HostedPage(form, dccSopClasses), nullptr);

    // The General page brings the title, time-out and applications; the retired
    // command elements on that tab are the dialog's own group, not the page's.
    TDcmNetConfigPage* general = HostedPage(form, dccGeneral);
    ASSERT_NE(general->EditAETitle, nullptr);
    // Nothing has been written to the store, so this title is the default.
    EXPECT_EQ(general->EditAETitle->text(), "QUENTARLITE");
    EXPECT_TRUE(general->findChildren<QGroupBox*>().isEmpty());
    EXPECT_TRUE(general->findChildren<QCheckBox*>().isEmpty());
    const auto groups = form.Pages()->widget(form.PageIndex(dccGeneral))->findChildren<QGroupBox*>();
    // This has to be an ASSERT: front() on an empty list below would be undefined.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.front()->title(), "Retired Command Elements");
    EXPECT_EQ(groups.front()->findChildren<QCheckBox*>().size(), 4);

    // What the panel shows is painted: the page's area holds the drawn controls.
    form.Pages()->setCurrentIndex(form.PageIndex(dccGeneral));
    const QImage shot = qttest::GrabImage(&form);
    // The picture is of the whole form, so the page's and the field's rectangles are mapped into
    // the form's coordinates before they are compared with it.
    const QRect area(general->mapTo(&form, QPoint(0, 0)), general->size());
    EXPECT_FALSE(qttest::IsUniform(shot, area, nullptr, 8));
    const QRect title(general->EditAETitle->mapTo(&form, QPoint(0, 0)), general->EditAETitle->size());
    // The rectangle is drawn in by two pixels on each side, so that the field's border alone
    // cannot make it count as painted; the text has to be there.
    EXPECT_FALSE(qttest::IsUniform(shot, title.adjusted(2, 2, -2, -2), nullptr, 8));
    qttest::SaveScreenshot(shot, "dicomnet_settings_hosted");
}

// Execute blocks in the modal dialog, so the driver is set up first and its function does the
// user's part while the dialog runs. What the test needs later is carried out in captured
// variables.
TEST(DcmNetConfigHosting, APageChangeIsSavedThroughItsPageAndReadBack)
{
    qttest::EnsureQtApplication();
    HostedConfig hosted;
    UseDcmNetPagesInConfigDialog(hosted.Config);
    bool applyEnabledAfterTyping = false;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmConfig*>(modal);
        // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->ApplyButton()->isEnabled());
        TypeInto(HostedPage(*form, dccGeneral)->EditAETitle, "WS7");
        TypeInto(HostedPage(*form, dccWorklist)->EditWorklistNode, "WLPROV@127.0.0.1:11112");
        HostedPage(*form, dccStorageScp)->SpinScpPort->setValue(11120);
        // Read before OK is clicked, while the edits are still pending.
        applyEnabledAfterTyping = form->ApplyButton()->isEnabled();
        form->OkButton()->click();
    });
    ASSERT_TRUE(hosted.Config.Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(applyEnabledAfterTyping);
    EXPECT_TRUE(hosted.Errors.empty());

    // The saves reached the store: a configuration made anew reads them.
    EXPECT_EQ(hosted.Store.Values["DicomNet/ae_title"], "WS7");
    // A second configuration over the same store and section has no share in the first one's
    // memory, so what it answers must have been stored.
    TDcmNetServicesConfig reread(hosted.Store, "DicomNet");
    EXPECT_EQ(reread.GetSettings().AETitle, "WS7");
    EXPECT_EQ(reread.GetSettings().StorageScpPort, 11120);
    EXPECT_EQ(reread.GetLocalPort(dccStorageScp), 11120);
    std::string title, host;
    int port = 0;
    ASSERT_TRUE(reread.GetWorklistServiceInfo(title, host, port));
    EXPECT_EQ(title, "WLPROV");
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 11112);

    // The configuration heard of the three pages, and lists the worklist
    // provider as its application.
    ASSERT_FALSE(hosted.ChangedComponents.empty());
    // Only the last notice is looked at, so the three saved pages have to be named together in it;
    // three separate notices would fail here.
    const TDcmConfigComponents changed = hosted.ChangedComponents.back();
    EXPECT_TRUE(changed.Contains(dccGeneral));
    EXPECT_TRUE(changed.Contains(dccWorklist));
    EXPECT_TRUE(changed.Contains(dccStorageScp));
    EXPECT_FALSE(changed.Contains(dccPrint));
    ASSERT_EQ(hosted.Config.GetApplications().size(), 1u);
    EXPECT_EQ(hosted.Config.GetApplications().front().ApplicationTitle, "WLPROV");
    EXPECT_EQ(hosted.Config.GetApplications().front().Port, 11112);
}

// The text has neither @ nor a colon, so the page refuses it when OK is clicked. Two errors follow
// in a fixed order: the page's own, then the dialog's summary, whose details name the page that
// was not saved.
TEST(DcmNetConfigHosting, ARefusedPageKeepsTheDialogOpenAndCancelDropsItsEdit)
{
    qttest::EnsureQtApplication();
    HostedConfig hosted;
    UseDcmNetPagesInConfigDialog(hosted.Config);
    bool stayedOpen = false;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmConfig*>(modal);
        ASSERT_NE(form, nullptr);
        TypeInto(HostedPage(*form, dccWorklist)->EditWorklistNode, "no provider here");
        form->OkButton()->click();
        stayedOpen = form->isVisible();
        // A refused OK leaves the modal loop running, so Execute would not return without this.
        form->reject();
    });
    EXPECT_FALSE(hosted.Config.Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(hosted.Errors.size(), 2u);
    EXPECT_EQ(hosted.Errors[0], "Invalid port number.");
    EXPECT_EQ(hosted.Errors[1], "Some settings could not be saved.");
    EXPECT_EQ(hosted.ErrorDetails[1], "WorklistCfg");
    EXPECT_EQ(hosted.Store.Values["DicomNet/worklist_node"], "");

    // The next run shows the saved settings, not the edit left by Cancel.
    {
        // Built on the same Config as the cancelled dialog, so an edit that survived the cancel
        // would appear in this form. The block destroys the form before the handler is checked
        // below.
        TFormDcmConfig again(hosted.Config, DcmNetPageCreator(hosted.Config));
        EXPECT_EQ(HostedPage(again, dccWorklist)->EditWorklistNode->text(), "");
        // GetChanged is a set of bits, one for each page group; zero means that no edit is
        // pending.
        EXPECT_EQ(hosted.Net->Pages().GetChanged(), 0u);
    }
    // A change made after the dialog has gone reaches no dialog.
    EXPECT_FALSE(hosted.Net->OnConfigControlChanged);
    // With a handler of the destroyed form still in place, this change would call into a dead
    // object.
    hosted.Net->Pages().Change(dncPrint, [](TDcmNetPageSettings& s) { s.MaxPrintImageWidth = 2048; });
}

#endif
