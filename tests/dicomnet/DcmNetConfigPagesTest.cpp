/*
 * Checks the network settings from the stored values up to the dialog that edits them. Edits go
 * through Change into a pending copy; Apply checks that copy and, when it is valid, makes it the
 * applied one and reports the changed groups to OnApplied, while a refusal goes to OnError and
 * leaves the applied settings alone. Loading and saving use a section of a settings store, and
 * nodes also have a text form. The dialog test, built only with Qt, drives the same page model
 * through its widgets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmNetConfigPages.h"
#include "settings/IniWrapper.h"
#include "NetSettingsStore.h"

#ifdef QL_DICOMNET_WITH_QT
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "dicomnet/qt/DcmNetConfigDialog.h"
#include "support/qt/QtTestSupport.h"
#endif

namespace {

// The delay list has fewer items than there are possible delays, so the mapping is not reversible:
// 600 minutes shows as item 2, but item 2 stands for 720. Writing an untouched list back would
// therefore change a stored 600 to 720.
TEST(DcmNetConfigPages, ListMappingsFollowTheStoredValues)
{
    // Item 0 means off, whatever delay is stored beside the switch.
    EXPECT_EQ(AutoDeleteItem(false, 600), 0);
    EXPECT_EQ(AutoDeleteItem(true, 0), 1);
    EXPECT_EQ(AutoDeleteItem(true, 600), 2);
    // 1080 lies exactly halfway between the 720 of item 2 and the 1440 of item 3, and goes to the
    // upper one.
    EXPECT_EQ(AutoDeleteItem(true, 1080), 3);
    // A delay far beyond the listed ones falls to the last item.
    EXPECT_EQ(AutoDeleteItem(true, 5000), 4);
    bool on = false;
    int minutes = 0;
    AutoDeleteFromItem(2, on, minutes);
    EXPECT_TRUE(on);
    EXPECT_EQ(minutes, 720);
    AutoDeleteFromItem(-1, on, minutes);  // no selection changes neither
    EXPECT_EQ(minutes, 720);
    EXPECT_EQ(VisibilityItem("HideOldStored"), 2);
    // A text that matches no item shows as item 0.
    EXPECT_EQ(VisibilityItem("hideold"), 0);  // compared exactly
    EXPECT_EQ(VisibilityFromItem(1), "HideOld");
    EXPECT_EQ(DcmNetConfigPageCaptions().size(), 6u);
}

TEST(DcmNetConfigPages, PortsAndTitlesAreCheckedBeforeAnythingIsTaken)
{
    struct Case {
        const char* what;
        std::function<void(TDcmNetPageSettings&)> edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"equal ports", [](TDcmNetPageSettings& s) { s.Net.StorageScpPort = s.Net.CommitmentPort = 104; },
         "Storage SCP local port and storage commitment local port cannot be the same."},
        {"port too big", [](TDcmNetPageSettings& s) { s.Net.StorageScpPort = 65536; }, "Invalid port number."},
        {"bad node",
         [](TDcmNetPageSettings& s) {
             // The port is valid here and the host is empty; such a node is refused with the same
             // message as a bad port.
             s.Net.StorageNodes = {{"A", "", 104}};
         },
         "Invalid port number."},
        {"long title", [](TDcmNetPageSettings& s) { s.Net.AETitle = "SEVENTEEN-CHARS-X"; },
         "Invalid application entity title."},
    };
    // Each case gets its own model and error list, so a refused edit cannot spill into the next
    // case.
    for (const auto& c : cases) {
        TDcmNetPageSettings initial;
        TDcmNetConfigPages pages(initial);
        std::vector<std::string> errors;
        int applied = 0;
        pages.OnError = [&](TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
        pages.OnApplied = [&](const TDcmNetPageSettings&, TDcmNetConfigGroups) { ++applied; };
        // All cases name the Storage SCP page, although the node and the title are not its
        // settings. The check therefore covers the whole set of settings, not just those of the
        // page that reported the change.
        pages.Change(dncStorageScp, c.edit);
        EXPECT_FALSE(pages.Apply()) << c.what;
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0], c.message);
        EXPECT_EQ(applied, 0);
        EXPECT_EQ(pages.GetApplied(), initial);
        // A refused edit stays pending, so the user can correct it and apply again.
        EXPECT_TRUE(pages.IsApplyEnabled());
    }
    // Port 0 for both means both off.
    TDcmNetConfigPages pages{TDcmNetPageSettings()};
    TDcmNetConfigGroups changed = 0;
    pages.OnApplied = [&](const TDcmNetPageSettings&, TDcmNetConfigGroups groups) { changed = groups; };
    pages.Change(dncWorklist, [](TDcmNetPageSettings& s) { s.ItemVisibility = "HideOld"; });
    pages.Change(dncPrint, [](TDcmNetPageSettings& s) { s.MaxPrintImageWidth = 2048; });
    EXPECT_TRUE(pages.Apply());
    // Changes to several pages gather into one set, with the bit at each group's number, and reach
    // OnApplied in a single call.
    EXPECT_EQ(changed, (1u << dncWorklist) | (1u << dncPrint));
    EXPECT_FALSE(pages.IsApplyEnabled());
    EXPECT_EQ(pages.GetApplied().MaxPrintImageWidth, 2048);
}

TEST(DcmNetConfig, PageSettingsRoundTripThroughTheSettingsStoreAndDefaultWhenMissing)
{
    TNetSettingsStore store;
    TDcmNetPageSettings loaded;
    // An empty section name is refused, whereas missing keys in a named section, as in the next
    // call, are not an error.
    EXPECT_FALSE(LoadDcmNetPageSettings(store, "", loaded));
    ASSERT_TRUE(LoadDcmNetPageSettings(store, "Dicom", loaded));
    EXPECT_EQ(loaded, TDcmNetPageSettings());  // an empty store gives the defaults
    EXPECT_EQ(loaded.Net.TimeoutSeconds, 30);
    TDcmNetPageSettings settings;
    settings.Net.AETitle = "WORKSTATION1";
    // Differs from the default of 30, so a time-out lost on the way would come back as 30 and fail
    // the comparison at the end.
    settings.Net.TimeoutSeconds = 12;
    settings.Net.StorageNodes = {{"ARCHIVE", "10.0.0.9", 11112}};
    settings.Net.QueryRetrieveNode = {"ARCHIVE", "10.0.0.9", 11112};
    settings.WorklistNode = {"WLPROV", "10.0.0.7", 107};
    settings.Net.StorageScpPort = 11113;
    settings.Net.StorageScpFolder = "/var/tmp/in";
    settings.Net.StorageScpMaxAssociationsPerPeer = 4;
    settings.Net.StorageScpRequestSeconds = 8;
    settings.Net.CommitmentPort = 11114;
    settings.ItemVisibility = "HideOldStored";
    settings.DateTimeSourceForStudies = 2;
    settings.DeleteCommittedSeries = true;
    settings.DeleteDelayAfterCommitment = 1440;
    settings.MaxPrintImageWidth = 2000;
    settings.SendReceiverNameTag = "RECEIVER";
    settings.SendPriorityTagInResponse = true;
    ASSERT_TRUE(SaveDcmNetPageSettings(store, "Dicom", settings));
    // A fresh object, so that a key which was not saved shows up as a default instead of an old
    // value.
    TDcmNetPageSettings back;
    ASSERT_TRUE(LoadDcmNetPageSettings(store, "Dicom", back));
    // One comparison covers the whole round trip, but only for the fields that operator==
    // compares; a new setting has to be added there as well as to loading and saving.
    EXPECT_EQ(back, settings);
}

// A node is written as title@host:port, with =description after it when there is one, and a
// semicolon parts the nodes of a list.
TEST(DcmNetConfig, NodesRoundTripAsTextAndPortsAreParsed)
{
    const std::vector<TDcmNetNode> nodes = {{"ARCHIVE", "10.1.2.3", 11112},
                                            {"PACS", "pacs.local", 104},
                                            {"CBCT", "10.1.2.4", 4006, "Clinic archive: 2nd floor"}};
    EXPECT_EQ(NodesFromText(NodesToText(nodes)), nodes);
    // The description has a colon of its own, so the port cannot be found by looking for the last
    // colon of the text.
    EXPECT_EQ(NodesToText({nodes[2]}), "CBCT@10.1.2.4:4006=Clinic archive: 2nd floor");
    EXPECT_EQ(NodesFromText("PACS@pacs.local:104=Main")[0], (TDcmNetNode{"PACS", "pacs.local", 104, "Main"}));
    // Each of the three entries fails for its own reason: no @, port 0, and a title of 19
    // characters where 16 are allowed. Bad entries are dropped without an error, so the result is
    // an empty list.
    EXPECT_TRUE(NodesFromText("bad;X@h:0;TOO-LONG-TITLE-17CH@h:1").empty());
    EXPECT_EQ(ParsePortNumber("104"), 104);
    // -1 stands for a text that is no usable port. 0 is refused here, although a listener's port
    // setting takes 0 as off.
    EXPECT_EQ(ParsePortNumber("0"), -1);
    EXPECT_EQ(ParsePortNumber("65536"), -1);
    // The whole text has to be a number; the leading 1 is not taken on its own.
    EXPECT_EQ(ParsePortNumber("1a"), -1);
    EXPECT_TRUE(IsValidAETitle("QL"));
    EXPECT_FALSE(IsValidAETitle("   "));
    // The title is A\B; DICOM uses the backslash to separate values, so it cannot be part of a
    // title.
    EXPECT_FALSE(IsValidAETitle("A\\B"));
}

#ifdef QL_DICOMNET_WITH_QT
TEST(DcmNetConfigDialog, SixPagesAStoredDelayShowsItsItemAndEqualPortsKeepTheDialogOpen)
{
    qttest::EnsureQtApplication();
    TDcmNetPageSettings settings;
    settings.DeleteCommittedSeries = true;
    settings.DeleteDelayAfterCommitment = 600;
    TDcmNetConfigPages pages(settings);
    std::vector<std::string> errors;
    pages.OnError = [&](TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    TFormDcmNetConfig form(pages);
    ASSERT_EQ(form.Pages->count(), 6);
    EXPECT_EQ(form.Pages->tabText(5), "Storage SCP");
    // 600 minutes has no item of its own and shows as item 2, the one for 720.
    EXPECT_EQ(form.ComboBoxDeleteCommittedSeries->currentIndex(), 2);
    // Filling the widgets from the settings must not count as an edit.
    EXPECT_FALSE(form.ButtonApply->isEnabled());
    form.SpinScpPort->setValue(11112);
    form.SpinCommitmentPort->setValue(11112);
    EXPECT_TRUE(form.ButtonApply->isEnabled());
    // The form has to be shown before OK is clicked, or the visibility check after the refusal
    // would say nothing.
    form.show();
    form.ButtonOK->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(errors.size(), 1u);
    form.SpinCommitmentPort->setValue(11113);
    form.ButtonApply->click();
    EXPECT_FALSE(form.ButtonApply->isEnabled());
    EXPECT_EQ(pages.GetApplied().Net.CommitmentPort, 11113);
    EXPECT_EQ(pages.GetApplied().DeleteDelayAfterCommitment, 600);  // untouched list keeps the stored value
    form.ComboBoxDeleteCommittedSeries->setCurrentIndex(3);
    form.ButtonApply->click();
    // Choosing an item does write its value: item 3 gives 1440.
    EXPECT_EQ(pages.GetApplied().DeleteDelayAfterCommitment, 1440);
    // The retired command elements are settings of the General page only.
    settings.SendInitiatorNameTag = "ABCDEFGHIJKLMNOPQRS";
    TDcmNetConfigPages retired(settings);
    TFormDcmNetConfig retiredForm(retired);
    EXPECT_EQ(retiredForm.EditInitiatorNameForCmdMsg->text(), "ABCDEFGHIJKLMNOP");  // the first 16 shown
    TDcmNetConfigGroups changed = 0;
    retired.OnApplied = [&](const TDcmNetPageSettings&, TDcmNetConfigGroups groups) { changed = groups; };
    retiredForm.CheckBoxSendPriorityInCmdResponse->setChecked(true);
    retiredForm.ButtonApply->click();
    // The set holds the General bit alone. Apply also goes through although the stored initiator
    // name has 19 characters, more than the field shows.
    EXPECT_EQ(changed, 1u << dncGeneral);
    EXPECT_TRUE(retired.GetApplied().SendPriorityTagInResponse);
    qttest::SaveScreenshot(&form, "dicomnet_settings");
}
#endif

}  // namespace
