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
    // Qt needs its application object before the first widget is created.
    qttest::EnsureQtApplication();
    // Each pair is a heading and its file list. Two of the four lists are empty, so only two
    // sections may appear, and Labels and Memos stay parallel.
    TFormQuickImportReport report({{"Following files were not imported because they are VT images:", "/a/vt1.png\r\n/a/vt2.png"},
                                   {"Following files were not imported because they are 3D images:", ""},
                                   {"Following files could not be opened:", "/a/broken.jpg"},
                                   {"Following files were imported but could not be deleted:", ""}});
    // The counts are asserted because the checks below index both lists.
    ASSERT_EQ(report.Labels.size(), 2u);
    ASSERT_EQ(report.Memos.size(), 2u);
    EXPECT_EQ(report.windowTitle(), "Quick Import");
    EXPECT_EQ(report.Labels[0]->pos(), QPoint(8, 8));
    const QRect memo = report.Memos[0]->geometry();
    EXPECT_EQ(memo.x(), 8);
    // The window is 500 wide with a margin of 8 on both sides: 500 - 2 * 8 = 484.
    EXPECT_EQ(memo.width(), 484);
    EXPECT_EQ(memo.height(), 80);
    EXPECT_EQ(memo.y(), 8 + report.Labels[0]->height() + 2);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added before the gap of 8.
    EXPECT_EQ(report.Labels[1]->y(), memo.bottom() + 1 + 8);
    // The list arrives with CR LF line ends; the text box gives back plain LF.
    EXPECT_EQ(report.Memos[0]->toPlainText(), "/a/vt1.png\n/a/vt2.png");
    EXPECT_TRUE(report.Memos[1]->isReadOnly());
    EXPECT_EQ(report.Memos[1]->lineWrapMode(), QPlainTextEdit::NoWrap);
    const QRect ok = report.ButtonOK->geometry();
    // The button is centred: (500 - 80) / 2 = 210.
    EXPECT_EQ(ok, QRect(210, report.Memos[1]->geometry().bottom() + 1 + 8, 80, 24));
    EXPECT_EQ(report.height(), ok.bottom() + 1 + 8);
    EXPECT_EQ(report.width(), 500);
    report.show();
    const QImage shot = qttest::GrabImage(&report);
    qttest::SaveScreenshot(shot, "quick_import_report");
    // A uniform area would mean that the file names were not painted, which the geometry checks
    // cannot tell.
    EXPECT_FALSE(qttest::IsUniform(shot, report.Memos[0]->geometry()));
}

// Run blocks in modal loops, so a timer started beforehand has to watch the windows and close the
// report. The folder holds one image the importer takes and one it only reports.
TEST(QuickImportQt, ARunShowsItsProgressAndEndsWithTheReport)
{
    QApplication& app = qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path folder = fs::temp_directory_path() / ("ql_qtquick_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    CSafePtr<CImage> image(new CImage(8, 8, 8, 1, CImage::TypeGrey));
    image->Fill(50);
    // The same pixels are saved twice. The modality set before each Save is what makes the first
    // file a VT image and the second one importable.
    SetImageModality(image->info, rqitReconstruction);
    CImageFormatContainer().Save((folder / "reco.png").c_str(), image, "", -1, false);
    SetImageModality(image->info, rqitIntra);
    CImageFormatContainer().Save((folder / "intra.png").c_str(), image, "", -1, false);

    // The importer keeps working through this pointer during Run, so the ui is declared first and
    // outlives it.
    TRQQtQuickImportUi ui;
    TRQQuickImporter importer(&ui, MakeQtMainThreadInvoker(&app));
    // Longer than the watcher's interval of 20 ms, to give the timer a chance to catch the
    // progress window.
    importer.PauseMilliseconds = 50;
    importer.ImportPath = folder.string() + "/";
    // A lower bound of zero bytes lets the tiny 8 by 8 files through.
    importer.MinSize = {0, 0};
    importer.Study = CSafePtr<CStudy>(new CStudy());
    int handed = 0;
    // Counts the images handed over and returns true each time, as the counter is already raised
    // when it is compared.
    importer.OnImageImported = [&](const CSafePtr<CImageSeries>&, const CSafePtr<CImage>&) { return ++handed > 0; };
    std::string reportText;
    bool progressSeen = false;
    // The progress window comes first, the report after it: both are found
    // among the top-level widgets while Run's modal loops run.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The list also holds hidden top-level widgets, hence the visibility test before the type
        // is looked at.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            if (qobject_cast<TRQProgressForm*>(widget)) {
                progressSeen = true;
            }
            // The empty text serves as a flag that the report has not been handled, so later ticks
            // do not click again.
            if (auto* report = qobject_cast<TFormQuickImportReport*>(widget); report && reportText.empty()) {
                qttest::SaveScreenshot(report, "quick_import_report_run");
                reportText = report->Labels.front()->text().toStdString() + "|" +
                             report->Memos.front()->toPlainText().toStdString();
                // The click comes after the texts are read, since it ends the report. Without it
                // Run would not return.
                report->ButtonOK->click();
            }
        }
    });
    watcher.start();
    // One file left out is enough for a false result, although the other image was handed over.
    EXPECT_FALSE(importer.Run());  // the reconstruction is not taken
    EXPECT_EQ(handed, 1);
    watcher.stop();
    EXPECT_TRUE(progressSeen);
    // Compares the first section only; the path is the full one, built from ImportPath.
    EXPECT_EQ(reportText, "Following files were not imported because they are VT images:|" +
                              (folder / "reco.png").string());
    fs::remove_all(folder);
}

// Rows keep the order in which they were added: the patient added with number 3 stays above the
// one added with 1. The number itself is shown in column 4.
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
    // A date that cannot be read leaves its cell empty, and the patient is still listed.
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
    // Adding rows must not select one, or OK would take a patient nobody chose.
    EXPECT_EQ(form.GetSelectedPatientGuid(), "");

    form.show();
    std::string warning;
    {
        // The warning is modal and blocks ButtonOKClick, so the driver must be in place before the
        // call. It looks for the message and then closes the box.
        qttest::ModalDialogDriver driver([&](QWidget* widget) {
            for (const QLabel* label : widget->findChildren<QLabel*>()) {
                if (label->text().contains("No patient selected.")) {
                    warning = "shown";
                }
            }
            widget->close();
        });
        form.ButtonOKClick();
        // Proves that a dialog came up at all; otherwise the callback would never have run.
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_EQ(warning, "shown");
    // 0 is also the value of a rejected dialog, so only the visibility check that follows shows
    // that the form stayed open.
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(form.isVisible());

    form.ListView->topLevelItem(1)->setSelected(true);
    // The selected row leads back to the GUID of the patient it was added with.
    EXPECT_EQ(form.GetSelectedPatientGuid(), second->GetGuid().GetString());
    qttest::SaveScreenshot(&form, "import_patient_list");
    form.ButtonOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

#include <QComboBox>
#include <QHeaderView>
#include <QVBoxLayout>
#include <fstream>

#include "exchange/FileResourceTree.h"

// Builds a small tree and a made-up mount table, so the result does not depend on the machine's
// drives. The handler holds the place; the view only mirrors it when Refresh is called.
TEST(FileResourceQt, TheLocationBoxAndTheListShowTheHandlersPlace)
{
    qttest::EnsureQtApplication();
    const fs::path root = fs::temp_directory_path() / ("ql_browse_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data" / "2024");
    std::ofstream(root / "data" / "scan.dcm") << std::string(3000, 'x');
    std::ofstream(root / "data" / "photo.png") << "png";
    std::ofstream(root / "data" / "raw.qvx") << "raw";
    // Two mounts in the layout of Linux's mountinfo: the root, and the data folder as a file
    // system of its own. The second one matters for the step up at the end.
    std::ofstream(root / "mountinfo") << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                         "34 22 0:42 / " + (root / "data").string() + " rw - tmpfs tmpfs rw\n";
    TRQLinuxFileResourcePlatform platform((root / "mountinfo").string(), (root / "sys").string());
    TRQQtFileResourceIcons icons;
    icons.Bind(platform);
    TRQFileResourceHandler handler(platform);
    handler.AddFilter("All files (*.*)|*.*");
    ASSERT_TRUE(handler.NavigateToPath((root / "data").string() + "/"));

    QWidget window;
    window.resize(520, 260);
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QComboBox(&window);
    auto* list = new QTreeWidget(&window);
    layout->addWidget(box);
    layout->addWidget(list);
    // Declared after the window, handler and icons, so it is destroyed before everything it refers
    // to.
    TRQQtFileResourceView view(handler, icons, box, list);
    view.Refresh();
    EXPECT_EQ(box->count(), handler.GetRowCount());
    EXPECT_EQ(box->currentIndex(), handler.GetCurrentRow());
    EXPECT_EQ(view.GetColumnSet(), fcsFiles);
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(3), "Modified");
    // The folder 2024 and three files.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Keyed by name, so the checks do not depend on the order of the rows.
    std::map<std::string, std::string> types;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        types[list->topLevelItem(i)->text(0).toStdString()] = list->topLevelItem(i)->text(2).toStdString();
    }
    EXPECT_EQ(types["2024"], "File Folder");
    EXPECT_EQ(types["raw.qvx"], "QVX File");  // unknown to the MIME database
    EXPECT_FALSE(types["photo.png"].empty());
    EXPECT_GE(static_cast<int>(icons.Small.size()), 17);  // file pictures after the 16 fixed ones
    window.show();
    qttest::SaveScreenshot(&window, "file_resource_list");
    box->showPopup();
    // Lets the popup be laid out and painted before it is captured.
    QApplication::processEvents();
    qttest::SaveScreenshot(box->view()->window(), "file_resource_locations");
    const QImage rows = qttest::GrabImage(box->view()->window());
    EXPECT_FALSE(qttest::IsUniform(rows, rows.rect()));
    box->hidePopup();

    // My Computer: the drives set.
    handler.GoUp();
    // GoUp moves only the handler; the columns change with this refresh. As the data folder is a
    // mount point, one step up leads to the drives and not to its parent folder.
    view.Refresh();
    EXPECT_EQ(view.GetColumnSet(), fcsDrives);
    EXPECT_EQ(list->headerItem()->text(2), "Total Size");
    fs::remove_all(root);
}
