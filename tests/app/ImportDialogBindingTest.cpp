// The file manager's import dialog in this build: the options' import window
// over the system's file browser. The browser lists a real folder (folders
// and files, sizes, modification times), goes up and back; the dialog port
// takes the file manager's settings and hands back the chosen files.

#include "ImportDialogBinding.h"

#include "exchange/FileManager.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_OPTIONS)
#include "options/ImportDialogModel.h"
#include "options/qt/ImportDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Checks the import dialog's two parts against real temporary folders: the system browser that
// lists and navigates, and the dialog port that passes settings in and file names out. The browser
// test walks down into a folder and up again, comparing paths on the way. The port test fills in
// the modal window from a driver while Execute() waits, then reads the result from the port.
const TRQImportListEntry* Find(const std::vector<TRQImportListEntry>& entries, const std::string& name)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.Name == name; });
    // The pointer leads into the caller's vector and is valid only while that vector is neither
    // changed nor destroyed.
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace

TEST(ImportDialogBinding, SystemBrowserListsAFolderAndNavigates)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("inner");
    QFile file(dir.path() + "/scan.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closing writes the buffered five bytes out; before that the listing could show a smaller
    // size than the 5 expected.
    file.close();
    std::unique_ptr<IRQImportBrowser> browser = CreateSystemImportBrowser();
    browser->AddFilter("Images|*.png");
    ASSERT_TRUE(browser->GoToPath(dir.path().toStdString()));
    std::vector<TRQImportListEntry> entries;
    EXPECT_EQ(browser->List(entries), icsFolder);
    const TRQImportListEntry* scan = Find(entries, "scan.png");
    const TRQImportListEntry* inner = Find(entries, "inner");
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(scan->IsFile);
    EXPECT_FALSE(inner->IsFile);
    EXPECT_EQ(scan->Size, 5);
    // The tree's day count becomes seconds since 1970.
    const double written = static_cast<double>(QFileInfo(dir.path() + "/scan.png").lastModified().toSecsSinceEpoch());
    // Two seconds of tolerance absorb what is lost when a time goes through a fractional day
    // count.
    EXPECT_NEAR(scan->Modified, written, 2.0);
    EXPECT_NE(browser->GetCurrentPath().find(QDir(dir.path()).dirName().toStdString()), std::string::npos);

    // Into the folder by its listing position, up again, and back.
    const std::string top = browser->GetCurrentPath();
    // The distance from the start of the vector is the listing position: an entry at entries[1]
    // gives 1. The listing must not change between List() and this call.
    browser->OpenItem(static_cast<int>(inner - entries.data()));
    EXPECT_NE(browser->GetCurrentPath(), top);
    EXPECT_NE(browser->GetCurrentPath().find("inner"), std::string::npos);
    EXPECT_TRUE(browser->CanGoUp());
    ASSERT_TRUE(browser->GoUp());
    EXPECT_EQ(browser->GetCurrentPath(), top);
    EXPECT_TRUE(browser->CanGoBack());
    int current = -1;
    const auto locations = browser->Locations(current);
    ASSERT_FALSE(locations.empty());
    // Checked before the cast below, where -1 would turn into a huge index.
    ASSERT_GE(current, 0);
    EXPECT_EQ(locations[static_cast<std::size_t>(current)].Text, QDir(dir.path()).dirName().toStdString());
}

TEST(ImportDialogBinding, ThePortTakesTheFileManagersSettingsAndReturnsTheChosenFiles)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    QFile file(dir.path() + "/scan.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    std::unique_ptr<IRQImportDialog> dialog = CreateImportDialog("");
    ASSERT_NE(dialog, nullptr);
    dialog->ImportAsType = rqitIntra;
    // The types are bits of one mask, so two of them are joined with or. They come back as two
    // entries in the list, after the one for no selection.
    dialog->AvailableTypes = ImageTypeBit(rqitIntra) | ImageTypeBit(rqitPhoto);
    dialog->MultiSelect = false;
    dialog->Filters = {"PNG files (*.png)|*.png"};
    QStringList offered;
    bool preset = false;
    // The driver has to exist before Execute(), which does not return until the window is closed.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormImportDialog*>(modal);
        // Inside the lambda a failed assertion leaves only the lambda, not the test.
        ASSERT_NE(form, nullptr);
        for (int i = 0; i < form->ComboBoxImportAs->count(); ++i)
            offered << form->ComboBoxImportAs->itemText(i);
        // Noted here and checked after Execute(), because the window's controls are only reached
        // while it is open.
        preset = form->ComboBoxImportAs->currentText() == "intra" && !form->ComboBoxImportAs->isEnabled();
        form->EditFilename->setText(dir.path() + "/scan.png");
        // The click ends the modal window, so the file name has to be set before it.
        form->ButtonImport->click();
    });
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(offered, (QStringList{"(not selected)", "intra", "photo"}));
    EXPECT_TRUE(preset);
    EXPECT_EQ(dialog->FileNames, std::vector<std::string>{dir.path().toStdString() + "/scan.png"});
    EXPECT_EQ(dialog->ImportAsType, rqitIntra);
}
#endif
