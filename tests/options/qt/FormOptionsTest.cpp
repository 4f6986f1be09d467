// The "Settings" dialog over Qt Widgets: controls bound to the store, the
// checks on OK with the page shown, Cancel writing nothing, the pages.

#include "options/qt/FormOptions.h"
#include "options/qt/OptionsForms.h"

#include "../OptionsTestSupport.h"
#include "support/qt/QtTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own empty map store. Its Writes counter lets a test prove that nothing was
// written, which comparing values alone could not show.
struct OptionsFormOwner {
    TRQIniWrapperPtr Ptr{new TMapIniWrapper()};
    TRQOptionsDialog Options;
    OptionsFormOwner()
    {
        qttest::EnsureQtApplication();
        Options.SettingsPath = "s.xml\\Settings";
        Options.SetIniWrapper(Ptr);
    }
    TMapIniWrapper& Map() { return static_cast<TMapIniWrapper&>(*Ptr.Get()); }
};

}  // namespace

TEST(FormOptions, PagesInOrderAndEachPageShown)
{
    OptionsFormOwner owner;
    TFormOptions form(owner.Options);
    const QStringList expected{"General",       "Background",   "Image Dialog", "Image Capturing", "Viewing", "VT",
                               "Quick Import",  "Quick Export", "Export Image"};
    // Stops the test on a wrong page count, since the loop below takes its bound from the expected
    // list.
    ASSERT_EQ(form.PageControl->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(form.PageControl->tabText(i), expected[i]);
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    form.show();
    for (int i = 0; i < form.PageControl->count(); ++i) {
        form.PageControl->setCurrentIndex(i);
        // Lets Qt lay out and paint the newly chosen page before the screenshot is taken.
        QApplication::processEvents();
        qttest::SaveScreenshot(&form, "options_page_" + std::to_string(i));
    }
}

TEST(FormOptions, HiddenVtTabAndFmsBoxesKeepTheirValues)
{
    OptionsFormOwner owner;
    owner.Options.VTSettingsVisible = false;
    owner.Options.FMSSettingsVisible = false;
    owner.Options.SetAutoSaveCloseFMSOnFullTemplate(true);
    TFormOptions form(owner.Options);
    // The tab is hidden, not removed, so the kPage constants remain valid indexes for the pages
    // after it.
    EXPECT_FALSE(form.PageControl->isTabVisible(TRQOptionsFormModel::kPageVT));
    // The form is never shown here, so isVisible would be false for every control. isVisibleTo
    // asks whether the box would appear if the form did.
    EXPECT_FALSE(form.CheckBoxAutoSaveCloseFMS->isVisibleTo(&form));
    EXPECT_FALSE(form.CheckBoxOpenFMSIntraLarge->isVisibleTo(&form));
    EXPECT_EQ(form.CheckListRows->count(), 5);
    form.ButtonOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // OK must not reset a setting whose control the user could not see.
    EXPECT_TRUE(owner.Options.GetAutoSaveCloseFMSOnFullTemplate());
}

TEST(FormOptions, ControlsShowTheStoreAndOkWritesThemBack)
{
    OptionsFormOwner owner;
    owner.Options.SetPatientSearchEnabledWithBridge(true);
    // 0.29 has no exact binary form, and 0.29 * 100 comes out just below 29. A conversion that
    // truncated to hundredths would bring back 0.28, which the check after OK would catch.
    owner.Options.SetCBSensitivity(0.29);
    owner.Options.SetShowLaunchButton(false);
    TFormOptions form(owner.Options);
    EXPECT_FALSE(form.CheckBoxDisablePatientSearch->isChecked());  // inverted
    EXPECT_FALSE(form.EditLaunchFile->isEnabled());
    form.CheckBoxShowLaunch->setChecked(true);
    EXPECT_TRUE(form.EditLaunchFile->isEnabled());
    // Stands in for the file chooser, which would otherwise wait for a user; the returned path
    // lands in the edit field.
    form.BrowseLaunchFile = [](const std::string&) { return std::string("/opt/run/tool"); };
    form.ButtonBrowseLaunch->click();
    EXPECT_EQ(form.EditLaunchFile->text(), "/opt/run/tool");
    // The colour is passed by reference and changed in place, and the true result marks the choice
    // as accepted.
    form.ChooseColour = [](int& colour) {
        colour = 0x0000FF;
        return true;
    };
    form.PanelTopColor->click();
    form.EditClinicName->setText("North Clinic");
    // The box says "disable" while the setting says "enabled", so checking it must store false.
    form.CheckBoxDisablePatientSearch->setChecked(true);
    form.ButtonOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(owner.Options.GetClinicName(), "North Clinic");
    EXPECT_FALSE(owner.Options.GetPatientSearchEnabledWithBridge());
    EXPECT_EQ(owner.Options.GetLaunchFile(), "/opt/run/tool");
    EXPECT_EQ(owner.Options.GetTopColor(), 0x0000FF);
    EXPECT_DOUBLE_EQ(owner.Options.GetCBSensitivity(), 0.29);
    EXPECT_EQ(owner.Map().Get("s.xml\\Settings\\General", "clinic_name"), "North Clinic");
}

TEST(FormOptions, AFailedCheckShowsItsPageAndWritesNothing)
{
    OptionsFormOwner owner;
    TFormOptions form(owner.Options);
    std::vector<std::string> warnings;
    // Collects the warnings in place of a message box, so a failed check does not block the test.
    form.ShowWarning = [&](const std::string& text) { warnings.push_back(text); };
    form.show();
    form.CheckBoxQuickImportEnabled->setChecked(true);
    EXPECT_TRUE(form.EditQuickImportPath->isEnabled());
    // Switching quick import on frees the path field, but the time field stays disabled.
    EXPECT_FALSE(form.EditQuickImportTime->isEnabled());
    // A path of blanks only counts as missing.
    form.EditQuickImportPath->setText("   ");
    form.ButtonOKClick();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Import path must be given.");
    EXPECT_EQ(form.PageControl->currentIndex(), TRQOptionsFormModel::kPageQuickImport);
    // The checks run before anything is stored, so one failure leaves the whole store untouched,
    // not just the page at fault.
    EXPECT_EQ(owner.Map().Writes, 0);
    EXPECT_FALSE(owner.Options.GetQuickImportEnabled());

    // An instant export type makes the export page active and needs its path.
    form.EditQuickImportPath->setText("/in");
    // With the import path filled in, the checks pass that page and stop at the export page, which
    // adds exactly one more warning.
    form.CheckListInstantExport->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form.EditQuickExportPath->isEnabled());
    form.ButtonOKClick();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], "Export path must be given.");
    EXPECT_EQ(form.PageControl->currentIndex(), TRQOptionsFormModel::kPageQuickExport);
}

TEST(FormOptions, ExecuteThroughTheStoreAndCancelWritesNothing)
{
    OptionsFormOwner owner;
    owner.Options.SetFormFactory(std::make_shared<TRQOptionsFormFactory>());
    owner.Options.Mode = rqomSettings;
    int changes = 0;
    owner.Options.OnSettingsChanged = [&](TRQOptionsDialog*) { ++changes; };
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* form = qobject_cast<TFormOptions*>(modal);
        ASSERT_NE(form, nullptr);
        form->EditClinicName->setText("changed");
        // Inverting the box guarantees a real change whatever its initial state, so the zero
        // counts below cannot come from an unchanged form.
        form->CheckBoxShowLogo->setChecked(!form->CheckBoxShowLogo->isChecked());
        form->ButtonCancel->click();
    });
    EXPECT_FALSE(owner.Options.Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(changes, 0);
    // Cancel neither writes to the store nor fires OnSettingsChanged, and the edited clinic name
    // is dropped with the form.
    EXPECT_EQ(owner.Map().Writes, 0);
    EXPECT_EQ(owner.Options.GetClinicName(), "");
}
