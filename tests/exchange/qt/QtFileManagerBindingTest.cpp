// The file manager with its Qt windows: a quick export runs in the real
// progress window and writes its pictures with the information band the Qt
// renderer draws (offscreen).

#include "exchange/qt/QtExportBindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "controls/qt/RQProgressForm.h"
#include "exchange/FileManager.h"
#include "exchange/qt/QtExportDialog.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageFormatTableAccess.h"
#include "metadata/ImageInfo.h"
#include "settings/qt/QtMainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"

namespace fs = std::filesystem;

TEST(QtFileManagerBinding, QuickExportRunsInTheProgressWindowAndWritesBandedPictures)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    ConnectImageFormatTableToSettings();
    QTemporaryDir temp;
    const fs::path folder = temp.path().toStdString();
    TRQFileManager manager;
    manager.FileFormatManager.Initialize();
    BindFileManagerToQt(manager, nullptr);
    EXPECT_NE(dynamic_cast<TRQQtExportDialog*>(manager.ExportDialog.get()), nullptr);
    EXPECT_NE(manager.Messages, nullptr);
    EXPECT_NE(manager.PatientChoice, nullptr);
    ASSERT_TRUE(manager.CreateProgressWindow);
    ASSERT_TRUE(manager.TextRenderer);
    // The program's main-thread calls go through Qt's event loop, which the
    // modal progress window runs.
    manager.Invoker = MakeQtMainThreadInvoker(QCoreApplication::instance());
    std::vector<std::string> warnings;
    manager.ShowWarning = [&](const std::string& text) { warnings.push_back(text); };

    TRQFileManagerQuickExport values;
    values.Folder = folder.string() + "/";
    values.Type = 1;  // entire image
    values.NormalFormat = 4;
    manager.SetQuickExport(values);
    manager.SetExportFlags({true, true, true, true, true, true});
    CSafePtr<CImage> picture(new CImage(320, 40, 8, 1, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < picture->frameSize; ++i) {
        picture->GetFrameBuffer(0)[i] = static_cast<unsigned char>(40 + i % 100);
    }
    SetImageModality(picture->info, rqitIntra);
    SetImageDateTime(picture->info, "2024-03-05", "10:11:12", "");
    manager.Events().OnGetQuickExportFileNames = [](IRQFileManagerComponent*, void*, std::vector<std::string>& names) {
        names = {"one"};
    };
    manager.Events().OnGetQuickExportImage = [&](IRQFileManagerComponent*, void*, const std::string&, int,
                                                 CSafePtr<CImage>& image) { image = picture; };
    manager.Patient = dbsample::MakePatient("Anna", "Export", "P-17", "1980-02-03", "F");

    // The real progress window is shown modally while the worker runs.
    bool progressShown = false;
    qttest::ModalDialogDriver driver([&](QWidget* modal) { progressShown = dynamic_cast<TRQProgressForm*>(modal); });
    int dummy = 0;
    const std::vector<IRQDocumentForm*> forms = {reinterpret_cast<IRQDocumentForm*>(&dummy)};
    EXPECT_TRUE(manager.QuickExportForms(&forms));
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    CSafePtr<CImage> written = CImageFormatContainer().Load(files[0].c_str(), true);
    ASSERT_NE(written.Get(), nullptr);
    // The band with the patient's data is added below the picture, drawn in
    // the picture's extremes; the handed picture keeps its size.
    EXPECT_GT(written->height, 40u);
    EXPECT_EQ(picture->height, 40u);
    const unsigned char* band = written->GetFrameBuffer(0) + 40 * written->width;
    std::map<int, int> histogram;
    for (unsigned i = 0; i < (written->height - 40) * written->width; ++i) {
        ++histogram[band[i]];
    }
    ASSERT_EQ(histogram.size(), 2u);
    EXPECT_GT(histogram[40], histogram[139]);
    EXPECT_GT(histogram[139], 0);
    EXPECT_TRUE(progressShown);
}
