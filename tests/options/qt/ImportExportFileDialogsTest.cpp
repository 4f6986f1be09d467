// The tomography import and the export file dialogs: their settings, the
// option controls they add and a run on a temporary folder.

#include "options/qt/ImportExportFileDialogs.h"

#include "support/qt/QtTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace import_export_file_dialogs_test {

namespace {

// Checks the import settings on their own, then both file dialogs as real widgets. TMapSaver
// replaces the stored settings: a test puts entries into Values under "section|key" and
// LoadSettings reads them back through ReadString. Options are passed as bit masks in which bit 0
// belongs to index 0, and the effect is read from a callback or from the enabled state of the
// controls. The dialog tests create the Qt application before the dialog, since a widget cannot
// exist without it.
struct TMapSaver : TRQCustomSettingSaver {
    std::map<std::string, std::string> Values;
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "|" + key);
        // A missing key still fills value, with the default, so the caller has to use the return
        // value to tell a stored entry from a default one.
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    // Writes are refused and leave Values untouched, so these tests cover loading alone.
    bool WriteString(const std::string&, const std::string&, const std::string&) override { return false; }
};

}  // namespace

TEST(VTImportSettings, LoadAndOptionSet)
{
    TRQVTImportSettings settings;
    settings.DefaultDir = "/keep";
    // Without a Saver there is nothing to read: the load answers false and must not clear the
    // folder set above.
    EXPECT_FALSE(settings.LoadSettings());
    EXPECT_EQ(settings.DefaultDir, "/keep");
    // The raw pointer is kept so that entries can be added to Values after the settings have taken
    // the saver. The test must not delete it.
    auto* saver = new TMapSaver();
    settings.Saver = TRQSettingSaverPtr(saver);
    settings.SettingsPath = "VTImport";
    saver->Values["VTImport|DefaultFileExtension"] = ".vtp";
    EXPECT_FALSE(settings.LoadSettings());  // no folder stored: kept
    EXPECT_EQ(settings.DefaultDir, "/keep");
    // The extension is taken over although the load answered false: the result tells whether a
    // folder was found, not whether anything was read.
    EXPECT_EQ(settings.DefaultFileExtension, ".vtp");
    saver->Values["VTImport|DefaultDir"] = "/data/vt";
    EXPECT_TRUE(settings.LoadSettings());
    EXPECT_EQ(settings.DefaultDir, "/data/vt");

    std::vector<std::pair<int, bool>> applied;
    settings.ApplyOption = [&](int index, bool enabled) { applied.emplace_back(index, enabled); };
    settings.SetEnabledOptions(0b011);
    settings.SetEnabledOptions(0b011);
    // Two equal calls give one set of callbacks, so an unchanged mask is not applied again. 0b011
    // reports indexes 0 and 1 as true and also index 2 as false: disabled options are announced
    // too.
    EXPECT_EQ(applied, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, false}}));
}

TEST(ImportExportFileDialogs, VTImportRunsInTheDefaultFolderWithItsOptions)
{
    qttest::EnsureQtApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"a.vtp", "b.vtp", "notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    TRQVTImportDialog dialog;
    dialog.Settings.DefaultDir = folder.path().toStdString();
    dialog.Settings.DefaultFileExtension = ".vtp";
    // Bit 2 alone is set, so Options[0] is disabled and Options[2] enabled at once, before the
    // dialog runs.
    dialog.Settings.SetEnabledOptions(0b100);
    EXPECT_FALSE(dialog.Options[0]->isEnabled());
    EXPECT_TRUE(dialog.Options[2]->isEnabled());
    // The driver has to exist before Run, which blocks until the dialog is closed.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(folder.path()).absolutePath());
        // The dialog lists the folder in the background: wait for its files.
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // Two rows are enough, whether or not notes.txt is listed beside the two .vtp files. The
        // limit is in milliseconds, three minutes for a slow machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(folder.path())) >= 2; }, 180000));
        qttest::SaveScreenshot(modal, "vt_import_dialog");
        // The user types the name into the dialog's file name field.
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("b.vtp");
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    const QStringList chosen = dialog.Run("VT series (*.vtp)");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen[0].endsWith("b.vtp"));
}

TEST(ImportExportFileDialogs, ExportDialogShowsTheAdditionalSeriesOnlyForTomography)
{
    qttest::EnsureQtApplication();
    TRQExportDialog dialog;
    dialog.Options.OptionAreaLive = true;
    dialog.Options.ExportKind = 2;
    dialog.Options.SetAdditionalEnabled(0b011);
    // Enabled 0b011 and chosen 0b010 differ on purpose: index 1 is enabled and checked, index 2 is
    // disabled.
    dialog.Options.SetAdditionalChosen(0b010);
    dialog.Options.SetOptionB(true);
    dialog.Options.SetOptionE(true);
    dialog.Options.SetChoiceTexts({"CR", "DX"});
    dialog.Options.SetChoiceIndex(1);
    // isVisibleTo tells whether the label would show once the dialog does, so it can be asked
    // before show().
    EXPECT_TRUE(dialog.AdditionalLabel->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Additional[1]->isEnabled() && dialog.Additional[1]->isChecked());
    EXPECT_FALSE(dialog.Additional[2]->isEnabled());
    EXPECT_FALSE(dialog.OptionBoxes[2]->isEnabled());
    EXPECT_EQ(dialog.Choices->currentText(), "DX");
    dialog.OptionBoxes[1]->setChecked(false);  // the user's choice counts while live
    EXPECT_FALSE(dialog.Options.GetOptionB());
    dialog.show();
    qttest::SaveScreenshot(&dialog, "export_dialog");
    dialog.Options.ExportKind = 1;
    dialog.Options.SetAdditionalEnabled(0b111);
    // The kind outweighs the mask: all three bits are set, yet with kind 1 the label is hidden and
    // the first box stays disabled.
    EXPECT_FALSE(dialog.AdditionalLabel->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Additional[0]->isEnabled());
}

// The name typed shows below "Following files will be created:" as the file
// the export writes: a name without extension gets the default one.
TEST(ImportExportFileDialogs, ExportDialogNamesTheFileItWillCreate)
{
    qttest::EnsureQtApplication();
    TRQExportDialog dialog;
    dialog.setDefaultSuffix("png");
    dialog.show();
    EXPECT_EQ(dialog.FilesLabel->text(), "Following files will be created:");
    EXPECT_TRUE(dialog.FilesLabel->isVisibleTo(&dialog));
    // "fileNameEdit" is the object name Qt gives the field in its own file dialog. A native dialog
    // would have no such child.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"scan", "scan.png"}, {" scan.jpg ", "scan.jpg"}, {"", ""}};
    // "scan" has no extension and gets the suffix, " scan.jpg " loses its blanks but keeps its own
    // extension, and an empty name shows nothing rather than ".png".
    for (const auto& c : cases) {
        name->setText(c.typed);
        EXPECT_EQ(dialog.FilesList->text(), c.shown) << c.typed;
    }
}

}  // namespace import_export_file_dialogs_test
