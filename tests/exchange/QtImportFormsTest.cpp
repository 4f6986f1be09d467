// The import windows over Qt under the offscreen platform: the quick
// import's report window and a whole quick import with its progress window,
// and the patient choice form. Screenshots go to $QL_TEST_SCREENS.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "controls/qt/RQProgressForm.h"
#include <filesystem>

#include "database/Patient.h"
#include "database/Study.h"
#include "exchange/qt/QtImportForms.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "metadata/ImageInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "support/qt/QtTestSupport.h"

namespace fs = std::filesystem;

TEST(QuickImportReport, ListsOnlyWhatIsNotEmptyInTheDescribedLayout)
{
    qttest::EnsureQtApplication();
    TFormQuickImportReport report({{"Following files were not imported because they are VT images:", "/a/vt1.png\r\n/a/vt2.png"},
                                   {"Following files were not imported because they are 3D images:", ""},
                                   {"Following files could not be opened:", "/a/broken.jpg"},
                                   {"Following files were imported but could not be deleted:", ""}});
    ASSERT_EQ(report.Labels.size(), 2u);
    ASSERT_EQ(report.Memos.size(), 2u);
    EXPECT_EQ(report.windowTitle(), "Quick Import");
    EXPECT_EQ(report.Labels[0]->pos(), QPoint(8, 8));
    const QRect memo = report.Memos[0]->geometry();
    EXPECT_EQ(memo.x(), 8);
    EXPECT_EQ(memo.width(), 484);
    EXPECT_EQ(memo.height(), 80);
    EXPECT_EQ(memo.y(), 8 + report.Labels[0]->height() + 2);
    EXPECT_EQ(report.Labels[1]->y(), memo.bottom() + 1 + 8);
    EXPECT_EQ(report.Memos[0]->toPlainText(), "/a/vt1.png\n/a/vt2.png");
    EXPECT_TRUE(report.Memos[1]->isReadOnly());
    EXPECT_EQ(report.Memos[1]->lineWrapMode(), QPlainTextEdit::NoWrap);
    const QRect ok = report.ButtonOK->geometry();
    EXPECT_EQ(ok, QRect(210, report.Memos[1]->geometry().bottom() + 1 + 8, 80, 24));
    EXPECT_EQ(report.height(), ok.bottom() + 1 + 8);
    EXPECT_EQ(report.width(), 500);
    report.show();
    const QImage shot = qttest::GrabImage(&report);
    qttest::SaveScreenshot(shot, "quick_import_report");
    EXPECT_FALSE(qttest::IsUniform(shot, report.Memos[0]->geometry()));
}

TEST(QuickImportQt, ARunShowsItsProgressAndEndsWithTheReport)
{
    QApplication& app = qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path folder = fs::temp_directory_path() / ("ql_qtquick_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    CSafePtr<CImage> image(new CImage(8, 8, 8, 1, CImage::TypeGrey));
    image->Fill(50);
    SetImageModality(image->info, rqitReconstruction);
    CImageFormatContainer().Save((folder / "reco.png").c_str(), image, "", -1, false);
    SetImageModality(image->info, rqitIntra);
    CImageFormatContainer().Save((folder / "intra.png").c_str(), image, "", -1, false);

    TRQQtQuickImportUi ui;
    TRQQuickImporter importer(&ui, MakeQtMainThreadInvoker(&app));
    importer.PauseMilliseconds = 50;
    importer.ImportPath = folder.string() + "/";
    importer.MinSize = {0, 0};
    importer.Study = CSafePtr<CStudy>(new CStudy());
    int handed = 0;
    importer.OnImageImported = [&](const CSafePtr<CImageSeries>&, const CSafePtr<CImage>&) { return ++handed > 0; };
    std::string reportText;
    bool progressSeen = false;
    // The progress window comes first, the report after it: both are found
    // among the top-level widgets while Run's modal loops run.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            if (qobject_cast<TRQProgressForm*>(widget)) {
                progressSeen = true;
            }
            if (auto* report = qobject_cast<TFormQuickImportReport*>(widget); report && reportText.empty()) {
                qttest::SaveScreenshot(report, "quick_import_report_run");
                reportText = report->Labels.front()->text().toStdString() + "|" +
                             report->Memos.front()->toPlainText().toStdString();
                report->ButtonOK->click();
            }
        }
    });
    watcher.start();
    EXPECT_FALSE(importer.Run());  // the reconstruction is not taken
    EXPECT_EQ(handed, 1);
    watcher.stop();
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(reportText, "Following files were not imported because they are VT images:|" +
                              (folder / "reco.png").string());
    fs::remove_all(folder);
}

TEST(ImportPatientList, RowsSelectionAndTheNoSelectionWarning)
{
    qttest::EnsureQtApplication();
    TFormImportPatientList form;
    TPatientPtr first(new CPatient());
    first->SetValue("last_name", "Lindqvist");
    first->SetValue("first_name", "Maja");
    first->SetValue("patient_id", "L-1");
    first->SetValue("date_of_birth", "1980-02-29");
    TPatientPtr second(new CPatient());
    second->SetValue("last_name", "Okafor");
    second->SetValue("date_of_birth", "not a date");
    EXPECT_TRUE(form.AddPatient(3, first));
    EXPECT_TRUE(form.AddPatient(1, second));
    ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
    const QTreeWidgetItem* row = form.ListView->topLevelItem(0);
    EXPECT_EQ(row->text(0), "Lindqvist");
    EXPECT_EQ(row->text(2), "L-1");
    EXPECT_EQ(row->text(3).toStdString(), IsoDateTextToDisplayText("1980-02-29"));
    EXPECT_EQ(row->text(4), "3");
    EXPECT_EQ(form.ListView->topLevelItem(1)->text(3), "");
    EXPECT_EQ(form.windowTitle(), "Import with patient data");
    EXPECT_EQ(form.GetSelectedPatientGuid(), "");

    form.show();
    std::string warning;
    {
        qttest::ModalDialogDriver driver([&](QWidget* widget) {
            for (const QLabel* label : widget->findChildren<QLabel*>()) {
                if (label->text().contains("No patient selected.")) {
                    warning = "shown";
                }
            }
            widget->close();
        });
        form.ButtonOKClick();
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_EQ(warning, "shown");
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(form.isVisible());

    form.ListView->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(form.GetSelectedPatientGuid(), second->GetGuid().GetString());
    qttest::SaveScreenshot(&form, "import_patient_list");
    form.ButtonOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
