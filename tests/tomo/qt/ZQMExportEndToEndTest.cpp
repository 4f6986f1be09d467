// The VT export from the projection window, the whole way: the action
// handler's "Raw data" reaches the active window, whose run asks the form
// manager for the VT study and the export dialog, takes the projection mask
// from the window that shows the series, and has the form manager write each
// series from the window that shows it through the file manager.

#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <filesystem>

#include "database/ExportedImages.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "shell/RQActionContainer.h"
#include "shell/RQActionHandler.h"
#include "shell/RQFormManager.h"
#include "ZQMWindowHost.h"
#include "support/qt/QtTestSupport.h"
#include "tomo/ZQMExportInfo.h"

namespace zqm_export_end_to_end_test {

using namespace qttest;

namespace {

using zqmtest::CArea;
using zqmtest::CMessages;
using zqmtest::CMetrics;

// NewSeries writes the study id into each series and CStudies answers for the same id with the two
// series ids, so the run can get from the study to the two open windows. Keep both sides on these
// constants.
const std::string kVTStudy = "0a1b2c3d-0000-4000-8000-0000000000d1";
const std::string kProjections = "0a1b2c3d-0000-4000-8000-0000000000d2";
const std::string kReconstruction = "0a1b2c3d-0000-4000-8000-0000000000d3";

// The VT study records as the form manager sees them: one study with a projection series, a
// reconstruction and no panorama. The two calls that would change an association return false.
class CStudies : public IRQVTStudyAssociations
{
public:
    bool GetPanoramaAssociation(const std::string&, std::string& panorama, std::string& reference) override
    {
        panorama.clear();
        reference = kProjections;
        return true;
    }
    bool AssociatePanorama(const std::string&, const std::string&) override { return false; }
    bool RemovePanoramaAssociation(const std::string&) override { return false; }
    bool GetStudyInfo(const std::string& vtStudyGuid, std::vector<std::string>& first, std::vector<std::string>& second,
                      std::vector<std::string>& third, std::string& reference, std::string& panorama) override
    {
        // A plain text comparison: the guid has to arrive spelled as in kVTStudy, without braces
        // or a change of case, or the study counts as unknown.
        if (vtStudyGuid != kVTStudy) {
            return false;
        }
        // One list gets the reconstruction and the other two are cleared, so nothing the caller
        // left in its vectors can pass for part of the study.
        first = {kReconstruction};
        second.clear();
        third.clear();
        reference = kProjections;
        panorama.clear();
        return true;
    }
};

// The file manager's dialog ticks both options; its writer saves each
// image with its export index.
class CFileManager : public IRQFileManager
{
public:
    bool Export(const std::string& fileName, TRQExportParams params, const CSafePtr<CPatient>&,
                const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&, const CSafePtr<CImage>& image) override
    {
        // Names are recorded in the order of the calls, which the test compares as a whole. The
        // image is really written, so that its pixels and XML can be read back from disk.
        Written.push_back(fileName);
        Formats.push_back(params.FileFormat);
        SaveD32Image(fileName.c_str(), image.Get(), nullptr);
        return true;
    }
    bool SelectExportFile(TRQExportParams& params) override
    {
        // Set A is what the caller offers and set B what the user ticks. Both are ticked here,
        // although the test expects the reconstructions alone to be offered.
        Offered = params.DialogOptionSetA;
        Title = params.Title;
        params.Folder = Folder;
        params.FileName = "P";
        params.Extension = ".d32";
        params.FileFormat = 1;
        params.DialogOptionSetB = zqmeoProjections | zqmeoReconstructions;
        return true;
    }
    void SetPatient(const CSafePtr<CPatient>&) override {}
    void SetStudy(const CSafePtr<CStudy>&) override {}
    void ReleasePatient() override {}
    void SetWindowImage(const CSafePtr<CImage>&) override {}
    void SetTeethNumbers(bool) override {}
    bool ExportWithDialog(int, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                          const CSafePtr<CPatient>&) override
    {
        return false;
    }
    bool ImportWithDialog(int, const CSafePtr<CImageSeries>&) override { return false; }
    bool QuickExport(const std::vector<TRQQuickExportImageFormInfo>&) override { return false; }
    bool DICOMExport(const CSafePtr<CPatient>&, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&) override
    {
        return false;
    }

    // Set by the test before the run. It ends in a slash, because the expected paths are this text
    // followed directly by the file name.
    std::string Folder;
    std::string Title;
    std::uint8_t Offered = 0;
    std::vector<std::string> Written;
    std::vector<int> Formats;
};

CSafePtr<CImageSeries> NewSeries(const std::string& guid, TRQImageType modality)
{
    // The setters below write into the info tree, so one is created if the new series comes
    // without it.
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(guid)));
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    SetSeriesDateTime(series->GetInfo(), "2024-06-10", "09:45:00", "");
    SetVTStudyGuid(series->GetInfo(), kVTStudy);
    return series;
}

// Makes an 8 x 6 grey image whose frame f is filled with grey + f, so a single pixel tells which
// frame it came from: Picture(4, 100) holds 100, 101, 102 and 103. Keep grey + frames - 1 at 255
// or below, since the cast to a byte wraps.
CSafePtr<CImage> Picture(unsigned frames, unsigned char grey, bool placeholder = false)
{
    CSafePtr<CImage> image(new CImage(8, 6, 8, 0, frames, CImage::TypeGrey));
    for (unsigned f = 0; f < frames; ++f) {
        // 48 is 8 x 6 pixels of one byte. fill_n checks no bounds, so this count has to follow a
        // change of the image size.
        std::fill_n(image->GetFrameBuffer(f), 48, static_cast<unsigned char>(grey + f));
    }
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    EnsureImageGuid(image->info);
    // A placeholder keeps its position in the series, but the export is expected to write no file
    // for it.
    if (placeholder) {
        SetNonExistingImage(image->info, true);
    }
    return image;
}

// Declared ahead of the QMdiArea in the test, because Qt needs its application object before the
// first widget is constructed.
struct ExportApplicationFirst {
    ExportApplicationFirst() { EnsureQtApplication(); }
};

}  // namespace

TEST(ZQMExportEndToEnd, TheProjectionWindowExportsItsSeriesAndTheOpenReconstruction)
{
    ExportApplicationFirst app;
    QMdiArea mdi;
    mdi.resize(900, 700);
    SetGlobalMDIParent(&mdi);
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/ql-vtexport-XXXXXX";
    const std::string folder = std::string(mkdtemp(pattern)) + "/";

    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CStudy> study(new CStudy());
    CSafePtr<CImageSeries> projections = NewSeries(kProjections, rqitProjection);
    for (int i = 0; i < 5; ++i) {
        // The greys are 0, 10, 20, 30 and 40, and the second image is the placeholder. The third
        // image, i == 2, therefore holds the 20 that is read back from P_ProjSrsImg03.d32 below.
        projections->AddImage(Picture(1, static_cast<unsigned char>(10 * i), i == 1));
    }
    CSafePtr<CImageSeries> reconstruction = NewSeries(kReconstruction, rqitReconstruction);
    reconstruction->AddImage(Picture(4, 100));

    TRQTomoFormFactory factory;
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = study;
    };
    CArea area;
    CMetrics metrics;
    CMessages messages;
    CStudies studies;
    CFileManager files;
    files.Folder = folder;
    TRQFormManager manager(&area, nullptr, &metrics);
    // The manager gets plain pointers to locals. They are declared before it and so are destroyed
    // after it.
    manager.Requests.VTStudies = &studies;
    manager.Exports.FileManager = &files;

    IRQDocumentForm* projForm = factory.CreateForm(rqfkProjSeries);
    IRQDocumentForm* recoForm = factory.CreateForm(rqfkRecoSeries);
    ASSERT_TRUE(projForm && recoForm);
    area.Forms = {projForm, recoForm};
    projForm->BindFormEvents(&manager);
    recoForm->BindFormEvents(&manager);
    ASSERT_TRUE(projForm->LoadSeries(projections, false));
    ASSERT_TRUE(recoForm->LoadSeries(reconstruction, false));

    TRQShellComponents components;
    components.FormManager = &manager;
    components.Messages = &messages;
    TRQActionHandler handler(components);
    TRQAction action(nullptr, "ActionExportRawData");
    // The whole export runs inside this call: the results are checked right after it, without
    // processing events in between.
    handler.HandleAction(&action);

    EXPECT_EQ(files.Title, "VT Export");
    // The projection window is the only projection series: only the
    // reconstructions are offered.
    EXPECT_EQ(files.Offered, zqmeoReconstructions);
    ASSERT_EQ(messages.Texts, std::vector<std::string>{"Export was completed successfully."});
    // A projection's number is its position in the series counted from 1, not a count of the files
    // written. Five positions with a placeholder at the second give 01, 03, 04 and 05. The
    // reconstruction gives one file, although it has four frames.
    EXPECT_EQ(files.Written, (std::vector<std::string>{folder + "P_ProjSrsImg01.d32", folder + "P_ProjSrsImg03.d32",
                                                        folder + "P_ProjSrsImg04.d32", folder + "P_ProjSrsImg05.d32",
                                                        folder + "P_RecoSrs01.d32"}));

    // A projection file: its own pixels and the index with the missing
    // second position.
    CSafePtr<CImage> third(LoadD32Image((folder + "P_ProjSrsImg03.d32").c_str()));
    ASSERT_TRUE(third.Get());
    EXPECT_EQ(third->GetFrameBuffer(0)[0], 20);
    tXmlTreeNodePtr index = third->info->GetChild("exported_images");
    ASSERT_TRUE(index.Get());
    EXPECT_EQ(index->AttributeValueRef("export_type"), "vt");
    tXmlTreeNodePtr current = index->GetChild("current_series");
    ASSERT_TRUE(current.Get());
    // The index keeps an entry for each of the five positions, with an empty name for the
    // placeholder, so an entry's place still matches the number in the file name.
    EXPECT_EQ(GetExportedEntryFiles(*current, false),
              (std::vector<std::string>{"P_ProjSrsImg01.d32", "", "P_ProjSrsImg03.d32", "P_ProjSrsImg04.d32",
                                        "P_ProjSrsImg05.d32"}));
    // The series that the file belongs to is under current_series; the other exported series is
    // under series.
    ASSERT_TRUE(index->GetChild("series").Get());
    EXPECT_EQ(index->GetChild("series")->AttributeValueRef("modality"), "VT_reconstruction");

    // The reconstruction file: the whole volume as one multi-frame image with
    // the slices' XMLs, its own series current.
    CSafePtr<CImage> volume(LoadD32Image((folder + "P_RecoSrs01.d32").c_str()));
    ASSERT_TRUE(volume.Get());
    EXPECT_EQ(volume->frameCount, 4u);
    // Frame 3 was filled with 100 + 3, which shows that the frames kept their order in the file.
    EXPECT_EQ(volume->GetFrameBuffer(3)[0], 103);
    std::vector<CSafePtr<CXmlTreeNode>> frames;
    EXPECT_TRUE(GetFrameImageXmls(frames, 4, volume->info));
    tXmlTreeNodePtr recoIndex = volume->info->GetChild("exported_images");
    ASSERT_TRUE(recoIndex.Get());
    ASSERT_TRUE(recoIndex->GetChild("current_series").Get());
    EXPECT_EQ(recoIndex->GetChild("current_series")->AttributeValueRef("modality"), "VT_reconstruction");

    // The area's list holds raw pointers, so it is emptied before the windows go. They are deleted
    // through a cast to QWidget while the MDI area still exists.
    area.Forms.clear();
    delete dynamic_cast<QWidget*>(projForm);
    delete dynamic_cast<QWidget*>(recoForm);
    SetGlobalMDIParent(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace zqm_export_end_to_end_test

#endif
