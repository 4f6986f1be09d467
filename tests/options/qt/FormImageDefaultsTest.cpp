/*
 * Drives the default image settings dialog and the options component through real clicks, keys and
 * modal runs, then reads the results back from the options object and its store. Values travel
 * from the options into a form when it is built, and from the form to the options and the ini
 * store when OK is pressed. Modal tests install a driver before Execute, because Execute blocks
 * until the dialog closes. Most tests keep their settings in a map-backed wrapper; the last one
 * routes the program-wide settings document through hooks that hold it in memory.
 */
#include "options/qt/FormImageDefaults.h"
#include "options/qt/ImageDefaultsWidgets.h"
#include "options/qt/OptionsForms.h"

#include "../OptionsTestSupport.h"
#include "shell/DefaultXml.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace form_image_defaults_test {

namespace {

// Ptr is declared before Options and so is destroyed after it, which keeps the store alive for as
// long as the options can use it.
struct Owner {
    TRQIniWrapperPtr Ptr{new TMapIniWrapper()};
    TRQOptionsDialog Options;
    Owner()
    {
        qttest::EnsureQtApplication();
        Options.SettingsPath = "s.xml\\Settings";
        Options.SetIniWrapper(Ptr);
    }
    // The cast is unchecked and holds only because Ptr is created with a TMapIniWrapper above;
    // another wrapper type there would need a change here.
    TMapIniWrapper& Map() { return static_cast<TMapIniWrapper&>(*Ptr.Get()); }
};

// Gives the index that EntryPanel, EntrySettings and EntrySelector expect, or -1 when no entry has
// the name.
int EntryIndex(TFormImageDefaults& form, const std::string& name)
{
    auto& entries = form.Model().GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Info.Name == name)
            return static_cast<int>(i);
    return -1;
}

TEST(FormImageDefaultsWidget, TheChosenModelsPageShowsItsPresets)
{
    Owner owner;
    // Set before the form is built, which reads the visible modalities: three of them give the
    // three rows of the device combo.
    owner.Options.VisibleXrayModalities = TRQXrayModalities{rqxmIntra, rqxmBrisa, rqxmReconstruction};
    // The two values sit in different presets. Preset 0 is shown first, so its gamma is visible at
    // once, while the contrast of preset 1 appears only after its button is pressed.
    owner.Options.SetContrast(rqxmBrisa, 1, -35);
    owner.Options.SetGamma(rqxmBrisa, 0, 1.2);
    TFormImageDefaults form(owner.Options);
    // isVisible answers true only when the parents are shown too, so the panel checks below need a
    // shown form.
    form.show();
    EXPECT_EQ(form.windowTitle(), "Default image settings");
    ASSERT_EQ(form.DeviceCombo()->count(), 3);
    EXPECT_EQ(form.DeviceCombo()->itemText(1), "MORRANT Brisa");
    ASSERT_NE(form.SliceThicknessCombo(), nullptr);
    EXPECT_EQ(form.SliceThicknessCombo()->count(), 4);
    const int zenta = EntryIndex(form, "ZENTA");
    const int brisa = EntryIndex(form, "MORRANT Brisa");
    EXPECT_TRUE(form.EntryPanel(zenta)->isVisible());
    EXPECT_FALSE(form.EntryPanel(brisa)->isVisible());

    // This number is a combo row, not an entry index. The combo lists only visible modalities,
    // which is why the panels are looked up by name.
    form.DeviceCombo()->setCurrentIndex(1);
    EXPECT_FALSE(form.EntryPanel(zenta)->isVisible());
    EXPECT_TRUE(form.EntryPanel(brisa)->isVisible());
    TRQImageSettings* frame = form.EntrySettings(brisa);
    // The bar counts hundredths, so a gamma of 1.2 stands at 120, and the 87 set further down is
    // stored as 0.87.
    EXPECT_EQ(frame->GammaBar()->value(), 120);
    // The logarithmic button shows its values; the check mark stays on linear.
    QTest::mouseClick(frame->PresetButton(1), Qt::LeftButton);
    EXPECT_EQ(frame->ContrastBar()->value(), -35);
    EXPECT_TRUE(frame->PresetLabel(1)->font().bold());
    EXPECT_FALSE(frame->PresetLabel(0)->font().bold());
    EXPECT_TRUE(frame->PresetCheck(0)->isChecked());
    EXPECT_FALSE(frame->PresetCheck(1)->isChecked());
    // The edit goes to the preset being shown, number 1, although preset 0 is still the active
    // one.
    frame->GammaBar()->setValue(87);
    EXPECT_DOUBLE_EQ(frame->Model().GetPresetGamma(1), 0.87);
    // Auto brightness presses the button and disables the brightness bar.
    QTest::mouseClick(frame->AutoBrightnessButton(), Qt::LeftButton);
    EXPECT_TRUE(frame->AutoBrightnessButton()->isChecked());
    EXPECT_FALSE(frame->BrightnessBar()->isEnabled());
    EXPECT_TRUE(frame->AutoBrightnessLabel()->font().bold());
    QTest::mouseClick(frame->AutoBrightnessButton(), Qt::LeftButton);
    EXPECT_TRUE(frame->BrightnessBar()->isEnabled());
    // The check box activates the preset.
    QTest::mouseClick(frame->PresetCheck(1), Qt::LeftButton);
    EXPECT_TRUE(frame->PresetCheck(1)->isChecked());
    EXPECT_FALSE(frame->PresetCheck(0)->isChecked());
    EXPECT_EQ(frame->Model().GetActivePreset(), 1);

    // Brightness from contrast disables the brightness bars of every page.
    QTest::mouseClick(form.CalcBrightnessCheck(), Qt::LeftButton);
    // Walks all entries, including those whose page is hidden; the streamed index names the entry
    // that failed.
    for (std::size_t i = 0; i < form.Model().GetEntries().size(); ++i)
        EXPECT_FALSE(form.EntrySettings(static_cast<int>(i))->BrightnessBar()->isEnabled()) << i;
    qttest::SaveScreenshot(&form, "options_image_defaults");
}

TEST(FormImageDefaultsWidget, OperationsAreAppliedRemovedAndDraggedIntoOrder)
{
    Owner owner;
    TFormImageDefaults form(owner.Options);
    form.show();
    TRQAutoFilterSelector* selector = form.EntrySelector(0);
    QListWidget* available = selector->AvailableList();
    // Looks rows up by name and returns -1 for a missing one, which setCurrentRow takes as no
    // current row.
    const auto rowOf = [&](const char* name) {
        const auto found = available->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : available->row(found.first());
    };
    // "sharpen 2" is applied twice on purpose: an operation stays available after use, and
    // duplicates are kept, so four clicks give four rows.
    for (const char* name : {"sharpen 1", "sharpen 2", "noise reduction", "sharpen 2"}) {
        available->setCurrentRow(rowOf(name));
        QTest::mouseClick(selector->ApplyButton(), Qt::LeftButton);
    }
    QListWidget* applied = selector->AppliedList();
    ASSERT_EQ(applied->count(), 4);
    // Remove the last one, then drag the third onto the first.
    applied->setCurrentRow(3);
    QTest::mouseClick(selector->RemoveButton(), Qt::LeftButton);
    ASSERT_EQ(applied->count(), 3);
    // The current row is the one being dragged. DropOnApplied is called directly with a point
    // inside row 0, which moves the third entry to the front: 6, 7, 11 becomes 11, 6, 7.
    applied->setCurrentRow(2);
    const QPoint target = applied->visualItemRect(applied->item(0)).center();
    selector->DropOnApplied(target);
    EXPECT_EQ(selector->Model().AppliedOperations(), (std::vector<int>{11, 6, 7}));
    EXPECT_EQ(applied->item(0)->text(), "noise reduction");

    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // OK carries the order into the options as numbers, while the store receives the operations by
    // name.
    ASSERT_EQ(owner.Options.GetAutoOperationCount(rqxmIntra), 3);
    EXPECT_EQ(owner.Options.GetAutoOperation(rqxmIntra, 0), 11);
    EXPECT_NE(owner.Map().Get("s.xml\\Settings\\General", "auto_operations").find("noise reduction"),
              std::string::npos);

    QTest::mouseClick(selector->RemoveAllButton(), Qt::LeftButton);
    EXPECT_EQ(applied->count(), 0);
}

TEST(FormImageDefaultsWidget, ExecuteShowsTheDialogModally)
{
    Owner owner;
    owner.Options.SetFormFactory(std::make_shared<TRQOptionsFormFactory>());
    owner.Options.Mode = rqomImageDefaults;
    // The action runs while Execute is blocked in the modal dialog, and result is what Execute
    // must then return.
    struct Row {
        const char* name;
        std::function<void(QWidget*)> action;
        bool result;
    };
    const Row rows[] = {
        {"ok",
         [](QWidget* modal) {
             auto* form = qobject_cast<TFormImageDefaults*>(modal);
             ASSERT_NE(form, nullptr);
             form->EntrySettings(0)->ContrastBar()->setValue(25);
             QTest::mouseClick(form->OkButton(), Qt::LeftButton);
         },
         true},
        {"cancel", [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }, false},
        {"abort", [&owner](QWidget*) { EXPECT_TRUE(owner.Options.Abort()); }, false},
    };
    // All rows share one options object, so each run must leave no form behind, or it would
    // disturb the next one.
    for (const Row& row : rows) {
        qttest::ModalDialogDriver driver(row.action);
        EXPECT_EQ(owner.Options.Execute(), row.result) << row.name;
        EXPECT_TRUE(driver.Ran()) << row.name;
        EXPECT_FALSE(driver.TimedOut()) << row.name;
        EXPECT_FALSE(owner.Options.IsFormShown()) << row.name;
    }
    // The 25 accepted by the first row is still there after the cancelled and the aborted run.
    EXPECT_EQ(owner.Options.GetContrast(rqxmIntra, 0), 25);
    // A mode without a form shows nothing.
    owner.Options.Mode = 9;
    EXPECT_FALSE(owner.Options.Execute());
}

TEST(OptionsComponent, UsesTheContainersPathAndExecutesByMode)
{
    // A trailing "General\" is cut off only as a whole section: "f.xml\Settings\General\" becomes
    // "f.xml\Settings\", but "f.xml\MyGeneral\" merely loses its last backslash. An empty path
    // stays empty.
    struct Row {
        const char* path;
        const char* store;
    };
    for (const Row& row :
         {Row{"f.xml\\Settings\\General\\", "f.xml\\Settings\\"}, Row{"f.xml\\Settings\\", "f.xml\\Settings"},
          Row{"", ""}, Row{"f.xml\\MyGeneral\\", "f.xml\\MyGeneral"}})
        EXPECT_EQ(TRQOptionsComponent::StorePathOf(row.path), row.store) << row.path;
    qttest::EnsureQtApplication();
    TRQOptionsComponent component("f.xml\\Settings\\General\\");
    // The store path may end in a backslash, yet joining it with the section name must not double
    // the separator.
    EXPECT_EQ(component.Options().SectionPath(), "f.xml\\Settings\\General");
        // No driver is installed here, so a dialog opened by mistake would block the test.
        EXPECT_FALSE(component.Execute(9));
    component.SetModeSelection(rqmsDICOM);
    EXPECT_EQ(component.GetModeSelection(), rqmsDICOM);
    // A value outside the accepted modes is ignored, and the earlier selection stays.
    component.SetModeSelection(7);
    EXPECT_EQ(component.GetModeSelection(), rqmsDICOM);
    qttest::ModalDialogDriver driver([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(component.Execute(rqomImageDefaults));
    EXPECT_TRUE(driver.Ran());
}

}  // namespace

namespace {

// A form factory whose forms fail while shown.
struct FailingForms : IRQOptionsFormFactory {
    // Creation succeeds and only ShowModal throws, so the failure comes at a point where the
    // dialog already holds a form and has to let go of it.
    struct Form : IRQOptionsForm {
        bool ShowModal() override { throw std::runtime_error("form failed"); }
        bool Abort() override { return false; }
    };
    std::unique_ptr<IRQOptionsForm> CreateForm(TRQOptionsDialogMode, TRQOptionsDialog&) override
    {
        return std::make_unique<Form>();
    }
};

// The menu action is the program's last caller: a failing form is reported
// through the component's error event and counts as cancelled.
TEST(OptionsComponent, AFailingFormIsReportedAndCancels)
{
    qttest::EnsureQtApplication();
    TRQOptionsComponent component("f.xml\\Settings\\General\\");
    component.Options().SetFormFactory(std::make_shared<FailingForms>());
    std::vector<std::string> errors;
    component.Options().OnError = [&](TRQOptionsDialog*, TRQError& error) {
        errors.push_back(error.ErrorMessage.Message);
    };
    // The exception must not leave Execute. Its text reaches OnError as the message, and the
    // caller sees the same false as for a cancelled dialog.
    EXPECT_FALSE(component.Execute(rqomSettings));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "form failed");
    EXPECT_FALSE(component.Options().IsFormShown());
}

}  // namespace

namespace {

// The program-wide settings document served from memory, seeded with the
// built-in settings, for the test's life.
struct InMemorySettings {
    // Holds the whole XML between saves and loads; while it is empty, the next load fills it with
    // the default settings.
    std::string Document;
    int Saves = 0;
    InMemorySettings()
    {
        // The first hook receives saves and the second answers loads; setting handled tells the
        // wrapper that the hook has done the work. Both lambdas capture this, so the object must
        // stay in place while they are installed.
        SetIniWrapperHooks(
            [this](TRQIniWrapper*, const std::string&, bool& handled, const std::string& xml) {
                Document = xml;
                ++Saves;
                handled = true;
            },
            [this](TRQIniWrapper*, const std::string&, bool& handled, std::string& xml) {
                if (Document.empty())
                    Document = DefaultSettingsXml(false);
                xml = Document;
                handled = true;
            });
    }
    // The wrapper is released while the hooks are still set, so anything it does on release
    // reaches this object. Clearing them afterwards leaves no lambda pointing at a destroyed one.
    ~InMemorySettings()
    {
        ReleaseIniWrapper();
        SetIniWrapperHooks(nullptr, nullptr);
    }
};

TEST(OptionsComponent, ReadsAndWritesTheProgramsSettingsDocument)
{
    InMemorySettings memory;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ql-options-test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "QuentarLite.xml").string() + "\\Settings\\";
    TRQOptionsComponent component(path + "General\\");
    component.LoadSettings();
    // The built-in document's values arrive; loading writes nothing back.
    EXPECT_DOUBLE_EQ(component.Options().GetCBSensitivity(), 0.28);
    EXPECT_TRUE(component.GetShowImageFolder());
    // The anonymisation tags come without their stored wrapper element.
    EXPECT_EQ(component.Options().GetDcmAnonymizeTags().rfind("<anonymize_tags>", 0), 0u);
    EXPECT_NE(component.Options().GetDcmAnonymizeTags().find("InstitutionName"), std::string::npos);
    // Saving succeeds with nothing to write: the hook is not called as long as no setting has
    // changed.
    EXPECT_TRUE(SaveIniWrapper());
    EXPECT_EQ(memory.Saves, 0);

    component.Options().SetClinicName("North Clinic");
    // SaveSettings puts the changed value into the wrapper and SaveIniWrapper passes the document
    // on. Together they must reach the save hook exactly once.
    ASSERT_TRUE(component.Options().SaveSettings());
    EXPECT_TRUE(SaveIniWrapper());
    EXPECT_EQ(memory.Saves, 1);
    EXPECT_NE(memory.Document.find("<clinic_name>North Clinic</clinic_name>"), std::string::npos);
    // A second component starts with no values of its own, so the name it reports must have come
    // through the settings document.
    TRQOptionsComponent again(path + "General\\");
    again.LoadSettings();
    EXPECT_EQ(again.Options().GetClinicName(), "North Clinic");
    std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace form_image_defaults_test
