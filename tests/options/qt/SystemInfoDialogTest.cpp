// The "System Info" window: the values on the "General" and "VT" pages,
// "Export Info" writing them as a text file, and Close ending it with OK.

#include "options/qt/SystemInfoDialog.h"

#include "support/qt/QtTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Feeds the window fixed values through GatherValues and checks the texts it shows and the file it
// exports. The export asks AskExportFile for a path on each click and sends failures to ShowError;
// both are replaced inside OnFormShown, so the test supplies the paths and collects the errors
// itself. The file is read only after Execute has returned. The second test takes real figures
// from the machine, so for the sizes it can check only signs and order.
TEST(SystemInfoDialog, ShowsTheValuesExportsThemAndClosesWithOk)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    TRQSystemInfoDialog dialog;
    dialog.GatherValues = [] {
        TRQSystemInfoValues values;
        // Sizes are in bytes: 8 shifted by 30 is 8 x 1024 x 1024 x 1024, shown as 8.0 GB. The LL
        // matters, as a 32-bit int would overflow.
        values.TotalMemory = 8LL << 30;
        values.AvailableMemory = 3LL << 30;
        values.FreeStorage = 100LL << 20;
        values.DatabasePath = "/srv/images";
        values.Servers = {{"reco1", "online", "2.1"}, {"reco2", "offline", "2.0"}};
        values.CalibrationStatus = "valid";
        return values;
    };
    const std::string exported = dir.path().toStdString() + "/info.txt";
    std::vector<std::string> errors;
    dialog.OnFormShown = [&](TRQSystemInfoDialogForm& form) {
        EXPECT_EQ(form.windowTitle(), "System Info");
        EXPECT_EQ(form.PageControl->tabText(0), "General");
        EXPECT_EQ(form.PageControl->tabText(1), "VT");
        EXPECT_EQ(form.EditTotalMemory->text(), "8.0 GB");
        EXPECT_EQ(form.EditAvailableMemory->text(), "3.0 GB");
        EXPECT_EQ(form.EditFreeStorage->text(), "100 MB");
        EXPECT_EQ(form.EditDatabasePath->text(), "/srv/images");
        EXPECT_TRUE(form.EditTotalMemory->isReadOnly());
        ASSERT_EQ(form.ListViewServers->topLevelItemCount(), 2);
        EXPECT_EQ(form.ListViewServers->topLevelItem(1)->text(1), "offline");
        EXPECT_EQ(form.EditCalibrationStatus->text(), "valid");
        qttest::SaveScreenshot(form.window(), "system_info");
        form.ShowError = [&](const std::string& text) { errors.push_back(text); };
        // A cancelled save dialog writes nothing.
        form.AskExportFile = [] { return std::string(); };
        form.ButtonExport->click();
        form.AskExportFile = [&] { return exported; };
        form.ButtonExport->click();
        // A file that cannot be written is reported.
        form.AskExportFile = [&] { return dir.path().toStdString() + "/missing/info.txt"; };
        // The folder named missing does not exist in the fresh temporary folder, so the file
        // cannot be created. The good export has its own path and stays untouched.
        form.ButtonExport->click();
        form.ButtonClose->click();
    };
    EXPECT_TRUE(dialog.Execute());
    QFile file(QString::fromStdString(exported));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("Total memory: 8.0 GB\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("  reco2; offline; 2.0\n"));
    // Three exports, one error: the empty path of the cancelled choice is not a failure.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing/info.txt"), std::string::npos);
}

TEST(SystemInfoDialog, SystemValuesReadTheMemoryAndTheFolderSpace)
{
    const TRQSystemInfoValues values = TRQSystemInfoDialog::SystemValues("/tmp");
    EXPECT_GT(values.TotalMemory, 0);
    EXPECT_GE(values.AvailableMemory, 0);
    EXPECT_LE(values.AvailableMemory, values.TotalMemory);
    EXPECT_GE(values.FreeStorage, 0);
    EXPECT_EQ(values.DatabasePath, "/tmp");
    EXPECT_LT(TRQSystemInfoDialog::SystemValues("").FreeStorage, 0);
}
