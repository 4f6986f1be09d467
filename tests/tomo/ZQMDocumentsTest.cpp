#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "tomo/RQProjSeriesDocument.h"
#include "tomo/RQRecoSeriesDocument.h"

namespace {

// Records what the documents ask of their viewer.
class FakeViewer : public IRQZQMViewerPort
{
public:
    bool ShowSeries(const CSafePtr<CImageSeries>& series) override
    {
        Shown = series;
        Bookmarks.assign(series.Get() ? series->GetImageCount() : 0, false);
        return true;
    }
    void SetSingleImageMode(bool single) override { Single = single; }
    TRQFormPoint GetMatrixSize() const override { return {2, 2}; }
    void SetMatrixSize(int, int) override {}
    int GetLastSelectedIndex() const override { return Selected; }
    void SetLastSelectedIndex(int index) override { Selected = index; }
    bool GetImageBookmarked(int index) const override { return Bookmarks.at(static_cast<std::size_t>(index)); }
    void SetImageBookmarked(int index, bool value) override { Bookmarks.at(static_cast<std::size_t>(index)) = value; }
    bool GetDisplayOnlyBookmarked() const override { return Filter; }
    void SetDisplayOnlyBookmarked(bool value) override { Filter = value; }
    bool GetFitToView() const override { return false; }
    bool GetShowOverlayInfo() const override { return false; }
    bool IsFiltered() const override { return false; }
    bool UpdateImageXml() override { return true; }

    CSafePtr<CImageSeries> Shown;
    bool Single = false;
    int Selected = -1;
    std::vector<bool> Bookmarks;
    bool Filter = false;
};

CSafePtr<CImage> Slot(unsigned width, unsigned height, bool placeholder = false)
{
    CSafePtr<CImage> image(new CImage(width, height, 8, 0, CImage::TypeGrey));
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    if (placeholder) {
        SetNonExistingImage(image->info, true);
    }
    return image;
}

CSafePtr<CImageSeries> NewSeries(TRQImageType modality, TRQSaveStatus status)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), status);
    return series;
}

struct Records {
    CSafePtr<CPatient> Patient{new CPatient()};
    CSafePtr<CStudy> Study{new CStudy()};
};

// Answers every question with one result and keeps the texts.
struct ScopedAnswers {
    explicit ScopedAnswers(int answer)
    {
        docmsg::SetMessageFunction([this, answer](const std::string& text, int, int) {
            Asked.push_back(text);
            return answer;
        });
    }
    ~ScopedAnswers() { docmsg::SetMessageFunction({}); }
    std::vector<std::string> Asked;
};

}  // namespace

TEST(ProjSeriesDocument, SlotsAreReadAsTheWindowShowsThem)
{
    // Seven projections, the fourth not captured yet.
    CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvSaved);
    for (int i = 0; i < 7; ++i) {
        series->AddImage(Slot(160, 80, i == 3));
    }
    FakeViewer viewer;
    Records records;
    TRQProjSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.OpenSeries(viaUnknown, series, records.Study, records.Patient));
    EXPECT_EQ(viewer.Shown.Get(), series.Get());
    EXPECT_TRUE(doc.IsLoaded());
    // A second open of the same document is refused.
    EXPECT_FALSE(doc.OpenSeries(0, series, records.Study, records.Patient));

    std::string flags;
    EXPECT_TRUE(doc.GetImageUsageFlags(series->GetGuid().GetString(), flags));
    EXPECT_EQ(flags, "1110111");
    EXPECT_FALSE(doc.GetImageUsageFlags(CGuid().GetString(), flags));
    EXPECT_EQ(flags, "");

    EXPECT_EQ(doc.GetSelectedImageIndex(), -1);
    doc.SetSelectedImageIndex(7);
    EXPECT_EQ(viewer.Selected, -1);
    doc.SetSelectedImageIndex(4);
    EXPECT_EQ(doc.GetSelectedImageIndex(), 4);

    doc.SetViewMode(3);
    EXPECT_EQ(doc.GetViewMode(), 2);
    viewer.Selected = -1;
    doc.SetViewMode(1);
    EXPECT_EQ(doc.GetViewMode(), 1);
    EXPECT_TRUE(viewer.Single);
    EXPECT_EQ(viewer.Selected, 0);

    // Bookmarking marks the saved series changed.
    doc.SetSelectedImageBookmarked(true);
    EXPECT_TRUE(viewer.Bookmarks[0]);
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvChanged);
    EXPECT_TRUE(doc.IsActionEnabled("ActionToggleBookmarkFilter"));
    EXPECT_TRUE(doc.IsActionEnabled("ActionStartReconstruction"));
    EXPECT_EQ(doc.GetCapabilities().count(), doc.GetEnabledActionNames().size());
    EXPECT_EQ(doc.GetImageModality(), 5);
}

TEST(ProjSeriesDocument, PlaceholdersOnlyGiveTheDefaultSizeAndTheOpeningArea)
{
    CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvUnsaved);
    series->AddImage(Slot(10, 10, true));
    series->AddImage(Slot(10, 10, true));
    FakeViewer viewer;
    Records records;
    TRQProjSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.OpenSeries(viaUpperLeftMolar, series, records.Study, records.Patient));
    CSafePtr<CXmlTreeNode> xml;
    EXPECT_FALSE(doc.GetFirstImageXml(xml));
    EXPECT_EQ(doc.GetFirstImageSize(), (TRQFormPoint{1056, 1538}));
    EXPECT_EQ(doc.GetVTImageArea(), viaUpperLeftMolar);
    EXPECT_NE(doc.GetCaption().find("VTP [Maxillary Left Molar]"), std::string::npos) << doc.GetCaption();
    // Sized for the zoom: two columns of 1056 at 10 %, plus the frame margins.
    const TRQFormPoint size = doc.GetFormSizeForZoom(2, 2, 1, 10.0);
    EXPECT_EQ(size.x, 211 + 7 + 8);
    EXPECT_EQ(size.y, 154 + 4 + 20);
}

TEST(ProjSeriesDocument, CloseQuestions)
{
    Records records;
    FakeViewer viewer;
    {
        // Saved: nothing is asked.
        CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvSaved);
        series->AddImage(Slot(4, 4));
        TRQProjSeriesDocument doc;
        doc.SetViewerPort(&viewer);
        doc.OpenSeries(0, series, records.Study, records.Patient);
        ScopedAnswers answers(docmsg::ResultCancel);
        EXPECT_TRUE(doc.QuerySaveOnClose());
        EXPECT_TRUE(answers.Asked.empty());
        // Read-only and changed: nothing is asked either.
        SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
        SetSeriesReadOnly(series->GetInfo(), true);
        EXPECT_TRUE(doc.QuerySaveOnClose());
        EXPECT_TRUE(answers.Asked.empty());
    }
    {
        // Changed, the database connected: the question, Cancel keeps the window.
        CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvChanged);
        series->AddImage(Slot(4, 4));
        TRQProjSeriesDocument doc;
        doc.SetViewerPort(&viewer);
        doc.OnIsDatabaseConnected = [](TRQImageDocument*) { return true; };
        doc.OpenSeries(0, series, records.Study, records.Patient);
        ScopedAnswers cancel(docmsg::ResultCancel);
        EXPECT_FALSE(doc.QuerySaveOnClose());
        ASSERT_EQ(cancel.Asked.size(), 1u);
        EXPECT_EQ(cancel.Asked[0], "Series has been changed. Do you want to save the changes?");
    }
    {
        // Unsaved with the database down: No keeps the window open.
        CSafePtr<CImageSeries> series = NewSeries(rqitProjection, rqsvUnsaved);
        series->AddImage(Slot(4, 4));
        TRQProjSeriesDocument doc;
        doc.SetViewerPort(&viewer);
        doc.OpenSeries(0, series, records.Study, records.Patient);
        ScopedAnswers no(docmsg::ResultNo);
        EXPECT_FALSE(doc.QuerySaveOnClose());
        ScopedAnswers yes(docmsg::ResultYes);
        EXPECT_TRUE(doc.QuerySaveOnClose());
        EXPECT_TRUE(IsSeriesClosingAccepted(series->GetInfo()));
    }
}

TEST(RecoSeriesDocument, AMultiFrameImageIsSplitIntoSlices)
{
    CSafePtr<CImage> volume(new CImage(8, 6, 8, 0, 12, CImage::TypeGrey));
    for (unsigned f = 0; f < 12; ++f) {
        volume->GetFrameBuffer(f)[0] = static_cast<unsigned char>(f * 10);
    }
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction, rqsvSaved);
    series->AddImage(volume);

    FakeViewer viewer;
    Records records;
    TRQRecoSeriesDocument doc;
    doc.SetViewerPort(&viewer);
    EXPECT_EQ(doc.GetImageCount(), 0);
    EXPECT_EQ(doc.GetSelectedImageIndex(), -1);
    EXPECT_EQ(doc.GetSaveStatus(), 2);
    EXPECT_EQ(doc.GetSeriesGuidText(), "");
    ASSERT_TRUE(doc.InitializeFromSeries(records.Patient, records.Study, series));
    ASSERT_TRUE(viewer.Shown.Get());
    EXPECT_EQ(viewer.Shown->GetImageCount(), 12u);
    EXPECT_EQ(doc.GetImageCount(), 12);
    EXPECT_EQ(viewer.Shown->GetImage(7)->GetFrameBuffer(0)[0], 70);
    EXPECT_EQ(doc.GetSeriesPtr().Get(), series.Get());
    // An unknown area reads as the lower right molar.
    EXPECT_EQ(doc.GetVTImageArea(), viaLowerRightMolar);
    EXPECT_NE(doc.GetCaption().find("VTR"), std::string::npos);
    EXPECT_NE(doc.GetCaption().find("ManRMol"), std::string::npos);

    doc.SetViewMode(0);
    doc.SetViewMode(4);
    EXPECT_EQ(doc.GetViewMode(), 2);
    doc.SetViewMode(1);
    EXPECT_EQ(viewer.Selected, 0);
    doc.SetSelectedImageIndex(12);
    EXPECT_EQ(viewer.Selected, -1);
    EXPECT_TRUE(doc.IsActionEnabled("ActionShowCubeView"));
    EXPECT_FALSE(doc.IsActionEnabled("ActionStartReconstruction"));
    std::string flags;
    EXPECT_TRUE(doc.GetImageUsageFlags(series->GetGuid().GetString(), flags));
    EXPECT_EQ(flags, "1");
    EXPECT_TRUE(doc.MarkSeriesChanged());
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvChanged);
}

TEST(RecoSeriesDocument, MissingRecordsLeaveTheDocumentUnloaded)
{
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction, rqsvSaved);
    Records records;
    TRQRecoSeriesDocument doc;
    FakeViewer viewer;
    doc.SetViewerPort(&viewer);
    EXPECT_FALSE(doc.InitializeFromSeries(CSafePtr<CPatient>(), records.Study, series));
    EXPECT_FALSE(doc.InitializeFromSeries(records.Patient, records.Study, series));  // no image
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_FALSE(viewer.Shown.Get());
    EXPECT_TRUE(doc.QuerySaveOnClose());
}

TEST(VTSeriesDocuments, RefuseTheDicomOperations)
{
    struct Case {
        const char* name;
        std::function<bool()> run;
        const char* text;
    };
    TRQProjSeriesDocument projection;
    TRQRecoSeriesDocument reconstruction;
    const char* projectionText = "DICOM features are not supported for VT projection images.";
    const char* reconstructionText = "DICOM features are not supported for VT reconstruction images.";
    const Case cases[] = {
        {"projection info", [&] { return projection.ShowDicomInfo(); }, projectionText},
        {"projection export", [&] { return projection.ExportDICOM(false); }, projectionText},
        {"projection anonymous export", [&] { return projection.ExportDICOM(true); }, projectionText},
        {"projection store", [&] { return projection.StoreImages(); }, projectionText},
        {"reconstruction info", [&] { return reconstruction.ShowDicomInfo(); }, reconstructionText},
        {"reconstruction export", [&] { return reconstruction.ExportDICOM(true); }, reconstructionText},
        {"reconstruction store", [&] { return reconstruction.StoreImages(); }, reconstructionText},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> shown;
        docmsg::SetMessageFunction([&](const std::string& text, int type, int buttons) {
            shown.emplace_back(text, type);
            EXPECT_EQ(buttons, docmsg::Ok) << c.name;
            return docmsg::ResultOk;
        });
        EXPECT_FALSE(c.run()) << c.name;
        docmsg::SetMessageFunction({});
        const bool store = std::string(c.name).find("store") != std::string::npos;
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].first, c.text) << c.name;
        EXPECT_EQ(shown[0].second, store ? docmsg::Warning : docmsg::Information) << c.name;
    }
}
