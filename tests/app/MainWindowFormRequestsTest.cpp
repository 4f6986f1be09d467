// A single-image window opened in the real main window asks its host through
// the form manager: the container's answers (database, product text, series
// by GUID, pixel size) reach the document.

#include "AppTestFolders.h"
#include "FormMain.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/TempData.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)
#include "documents/DocumentMessages.h"
#include "documents/RQSingleImageDocument.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#endif

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)

namespace {

fs::path FormRequestsFreshFolder(const std::string& name) { return apptest::FreshFolder("ql-formrequests-", name); }

fs::path FormRequestsProgramFolder() { return apptest::ProgramFolder("ql-formrequests-"); }

// Creates a folder holding one patient with one study and a single 320 x 160 panorama, written as
// one file. The main window is later started on this folder, and the caller removes it.
fs::path FormRequestsPatientFolder()
{
    fs::path folder = FormRequestsFreshFolder("images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Lena", "Moreau", "P-12", "1975-06-01", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-06-11", "Check-up");
    dbsample::ExportSeries series =
        dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(320, 160, 3)}, "2024-06-11");
    writer.WriteSingle("Moreau_panorama.d32", series, patient, study);
    return folder;
}

// Takes the first series without filtering by type, which is enough because the image folder holds
// only one.
CSafePtr<CImageSeries> FirstScannedSeries(TRQComponentContainer* container) { return apptest::FirstSeries(container); }

}  // namespace

TEST(MainWindowFormRequests, AnOpenedImageWindowIsAnsweredByTheContainer)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = FormRequestsPatientFolder();
    const fs::path program = FormRequestsProgramFolder();
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;

    // The fake messages and the options are declared before the form and so outlive it.
    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1000, 700);
    form.show();
    // The wait also ends when the program asks to terminate, so a failed start is noticed at once
    // instead of after 60 seconds. The next assertion tells the two outcomes apart and prints the
    // first recorded message, if there is one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000));
    ASSERT_TRUE(form.StartEnded()) << (messages.Messages.empty() ? "" : messages.Messages[0].first);
    TRQComponentContainer* container = form.GetContainer();

    CSafePtr<CImageSeries> series = FirstScannedSeries(container);
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    // The container hands back the general document interface. The cast gives null for any other
    // kind of document, and the request callbacks used below are reached through this concrete
    // class.
    auto* doc = dynamic_cast<TRQSingleImageDocument*>(opened);
    ASSERT_NE(doc, nullptr);

    // The database is connected.
    ASSERT_TRUE(doc->OnIsDatabaseConnected);
    EXPECT_TRUE(doc->OnIsDatabaseConnected(doc));

    // The product name and version of the program.
    std::string version;
    // Each callback is first checked to be set, then called with the document itself as the
    // sender, the way the document would make the request.
    ASSERT_TRUE(doc->OnGetSoftwareVersion);
    EXPECT_TRUE(doc->OnGetSoftwareVersion(doc, version));
    EXPECT_FALSE(version.empty());

    // A series by its GUID comes from the database, read-only without a lock.
    CSafePtr<CImageSeries> loaded;
    ASSERT_TRUE(doc->OnLoadSeriesByGuid);
    EXPECT_TRUE(doc->OnLoadSeriesByGuid(doc, series->GetGuid().GetString(), loaded, false));
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->GetGuid().GetString(), series->GetGuid().GetString());
    EXPECT_TRUE(IsSeriesReadOnly(loaded->GetInfo()));
    EXPECT_FALSE(doc->OnLoadSeriesByGuid(doc, "{00000000-0000-0000-0000-000000000000}", loaded, false));

    // The panorama's default pixel size.
    double width = 0.0;
    double height = 0.0;
    ASSERT_TRUE(doc->OnGetDefaultCalibration);
    EXPECT_TRUE(doc->OnGetDefaultCalibration(doc, doc->GetImage(), width, height));
    // The expected value is rounded to seven decimals, which can be off by up to 0.00000005, and
    // the tolerance of 0.0000001 covers that.
    EXPECT_NEAR(width, 0.0692308, 1e-7);
    EXPECT_NEAR(height, 0.0692308, 1e-7);

    // A copy of the image opens in a window of its own.
    auto* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    // Counted before the copy is made, so that exactly one additional window can be proved
    // afterwards.
    const int before = static_cast<int>(area->subWindowList().size());
    EXPECT_TRUE(doc->CreateImageCopy());
    IRQDocumentForm* copy = nullptr;
    // The copy's window need not be there when CreateImageCopy() returns, so the area is polled. A
    // match must be visible, hold a document and differ from the original; subwindows with other
    // content give null in the cast and are skipped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                auto* shown = dynamic_cast<IRQDocumentForm*>(sub->widget());
                if (sub->isVisible() && shown && shown != opened)
                    copy = shown;
            }
            return copy != nullptr;
        },
        180000));
    EXPECT_EQ(static_cast<int>(area->subWindowList().size()), before + 1);
    EXPECT_NE(copy, opened);
    // The copy must not answer to the original's GUID, although it has the same width. The check
    // for a width above zero keeps two empty images from passing as equal.
    EXPECT_FALSE(copy->ShowsItem(series->GetGuid().GetString()));
    EXPECT_EQ(copy->GetImageSize().Width, opened->GetImageSize().Width);
    EXPECT_GT(copy->GetImageSize().Width, 0);

    // The unsaved copy is let go without saving when the program closes.
    int questions = 0;
    // Installed before the close so that a question about saving is answered No without waiting
    // for a user.
    docmsg::SetMessageFunction([&](const std::string&, int, int) {
        ++questions;
        return static_cast<int>(docmsg::ResultNo);
    });
    EXPECT_TRUE(messages.Errors.empty());
    // A result of true means that no window refused the close.
    EXPECT_TRUE(form.close());
    // Being asked once or not at all is accepted; a repeated question is not.
    EXPECT_LE(questions, 1);
    // The function refers to the local counter, so it is removed before the test returns.
    docmsg::SetMessageFunction({});
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif
