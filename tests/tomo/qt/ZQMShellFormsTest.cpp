#include "tomo/qt/ZQMShellForms.h"

#include <algorithm>
#include <cstring>

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"
#include "tomo/ZQMCaptureArea.h"

using namespace qttest;

namespace {

CSafePtr<CImageSeries> NewSeries(TRQImageType modality)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    SetSeriesDateTime(series->GetInfo(), "2024-06-10", "09:45:00", "");
    return series;
}

// The application comes first: the area member is a widget.
struct AppFirst {
    AppFirst() { EnsureQtApplication(); }
};

struct Area : AppFirst {
    Area()
    {
        area.resize(900, 700);
        area.show();
        SetGlobalMDIParent(&area);
        factory.ResolveRecords = [this](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
            p = patient;
            s = study;
        };
    }
    ~Area() { SetGlobalMDIParent(nullptr); }

    // Maximised in the area, so that the matrix cells are large.
    void Show(IRQDocumentForm* form)
    {
        dynamic_cast<TRQCustomImageForm*>(form)->ShowForm();
        QApplication::processEvents();
        area.subWindowList().front()->showMaximized();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    QMdiArea area;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    TRQTomoFormFactory factory;
};

}  // namespace

TEST(ZQMShellForms, TheFactoryMakesOnlyTheVTKinds)
{
    Area a;
    EXPECT_EQ(a.factory.CreateForm(rqfkImage), nullptr);
    IRQDocumentForm* proj = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_NE(proj, nullptr);
    EXPECT_EQ(proj->GetFormKind(), rqfkProjSeries);
    IRQDocumentForm* reco = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(reco, nullptr);
    EXPECT_EQ(reco->GetFormKind(), rqfkRecoSeries);
    EXPECT_TRUE(proj->CloseFormWithoutQuery());
    EXPECT_TRUE(reco->CloseFormWithoutQuery());
    QApplication::processEvents();
}

TEST(ZQMShellForms, ReconstructionWindowShowsTheSlicesInItsMatrix)
{
    Area a;
    CSafePtr<CImage> volume = dbsample::MakeVolume(96, 96, 12, 3);
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction);
    series->AddImage(volume);

    IRQDocumentForm* form = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->LoadSeries(series, true));
    a.Show(form);
    auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    ASSERT_NE(reco, nullptr);
    EXPECT_EQ(reco->GetImageCount(), 12);
    EXPECT_TRUE(form->ShowsItem(series->GetGuid().GetString()));
    EXPECT_EQ(form->GetImageType(), rqitReconstruction);
    EXPECT_EQ(form->GetViewMode(), 2);
    // The capabilities the shell reads are the window's action rules.
    EXPECT_TRUE(form->GetFormActions().test(static_cast<std::size_t>(FormActionCode("ActionShowCubeView"))));
    EXPECT_FALSE(form->GetFormActions().test(static_cast<std::size_t>(FormActionCode("ActionStartReconstruction"))));
    // Read-only: the caption says so and closing asks nothing.
    EXPECT_NE(reco->GetCaption().find("VTR"), std::string::npos);
    EXPECT_NE(reco->GetCaption().find("Read only"), std::string::npos);

    // The first cell shows slice 1: a bright ring around a dark canal on darker bone.
    TZQMMatrixImageViewer* viewer = reco->GetMatrixViewer();
    ASSERT_NE(viewer, nullptr);
    const QImage picture = GrabImage(viewer);
    SaveScreenshot(picture, "vt-reconstruction-form");
    const QRect firstCell(0, 0, picture.width() / 2, picture.height() / 2);
    const int bright = CountPixels(picture, firstCell, QColor(235, 235, 235), 40);
    const int dark = CountPixels(picture, firstCell, QColor(20, 20, 20), 40);
    const int cell = firstCell.width() * firstCell.height();
    EXPECT_GT(bright, cell / 20);
    EXPECT_GT(dark, cell / 20);
    // The disc is in the middle of the cell, the canal in the middle of the disc.
    EXPECT_FALSE(IsUniform(picture, firstCell, nullptr, 20));

    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, ReconstructionWindowShowsTheSlicesWithThePostProcessingBurnedIn)
{
    // Client post-processing with reconstructions loaded as 8 bits: the
    // window's slices hold the burned LUT, the series as opened keeps its
    // 16-bit frames, and the matrix paints the burned slices.
    Area a;
    CSafePtr<CImage> volume = dbsample::MakeVolume(96, 96, 12, 3);
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    ASSERT_GT(volume->bits, 8u);
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction);
    series->AddImage(volume);

    IRQDocumentForm* form = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(form, nullptr);
    auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    ASSERT_NE(reco, nullptr);
    TRQPostProcessSettings settings;
    settings.EnableClientPostProcessing = true;
    settings.LoadReconstructionsAs8Bit = true;
    reco->SetPostProcessSettings(settings);
    ASSERT_TRUE(form->LoadSeries(series, true));
    a.Show(form);

    CSafePtr<CImageSeries> view = reco->GetViewSeries();
    ASSERT_TRUE(view.Get());
    ASSERT_EQ(view->GetImageCount(), 12u);
    for (unsigned i = 0; i < 12; ++i) {
        EXPECT_EQ(view->GetImage(i)->bytesPerPixel, 1u) << i;
        EXPECT_EQ(view->GetImage(i)->frameCount, 1u) << i;
    }
    EXPECT_EQ(reco->GetSeriesPtr().Get(), series.Get());
    EXPECT_EQ(volume->bytesPerPixel, 2u);
    // Burned in, the bright ring is the LUT's top and the canal its bottom.
    CImage& slice = *view->GetImage(0);
    const std::uint8_t* p = slice.GetFrameBuffer(0);
    const auto [lo, hi] = std::minmax_element(p, p + slice.width * slice.height);
    EXPECT_LT(*lo, 40);
    EXPECT_GT(*hi, 215);

    const QImage picture = GrabImage(reco->GetMatrixViewer());
    const QRect firstCell(0, 0, picture.width() / 2, picture.height() / 2);
    const int cell = firstCell.width() * firstCell.height();
    EXPECT_GT(CountPixels(picture, firstCell, QColor(235, 235, 235), 40), cell / 20);
    EXPECT_GT(CountPixels(picture, firstCell, QColor(20, 20, 20), 40), cell / 20);

    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, AnEightBitReconstructionIsSplitAsItIs)
{
    Area a;
    CSafePtr<CImage> volume(new CImage(16, 16, 8, 1, 3, CImage::TypeGrey));
    for (unsigned f = 0; f < 3; ++f) {
        std::uint8_t* p = volume->GetFrameBuffer(f);
        for (unsigned k = 0; k < 256; ++k) {
            p[k] = static_cast<std::uint8_t>(k ^ (f * 40));
        }
    }
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewSeries(rqitReconstruction);
    series->AddImage(volume);
    IRQDocumentForm* form = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(form, nullptr);
    auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    TRQPostProcessSettings settings;
    settings.EnableClientPostProcessing = true;
    settings.LoadReconstructionsAs8Bit = true;
    reco->SetPostProcessSettings(settings);
    ASSERT_TRUE(form->LoadSeries(series, true));
    CSafePtr<CImageSeries> view = reco->GetViewSeries();
    ASSERT_EQ(view->GetImageCount(), 3u);
    for (unsigned f = 0; f < 3; ++f) {
        EXPECT_EQ(std::memcmp(view->GetImage(f)->GetFrameBuffer(0), volume->GetFrameBuffer(f), 256), 0) << f;
    }
    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, ProjectionWindowAsksBeforeClosingAChangedSeries)
{
    Area a;
    CSafePtr<CImageSeries> series = NewSeries(rqitProjection);
    for (unsigned i = 0; i < 2; ++i) {
        CSafePtr<CImage> image = dbsample::MakePanoramicImage(160, 80, 7 + i);
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        series->AddImage(image);
    }
    IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_TRUE(form->LoadSeries(series, false));
    a.Show(form);
    auto* proj = dynamic_cast<TRQShellProjSeriesForm*>(form);
    ASSERT_NE(proj, nullptr);
    SaveScreenshot(GrabImage(proj->GetMatrixViewer()), "vt-projection-form");
    EXPECT_NE(proj->GetCaption().find("VTP"), std::string::npos);
    std::string flags;
    EXPECT_TRUE(proj->GetImageUsageFlags(series->GetGuid().GetString(), flags));
    EXPECT_EQ(flags, "11");

    // Changed with the database down: the question, and No keeps the window.
    SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
    std::vector<std::string> asked;
    docmsg::SetMessageFunction([&](const std::string& text, int, int) {
        asked.push_back(text);
        return static_cast<int>(docmsg::ResultNo);
    });
    EXPECT_FALSE(form->QuerySave());
    docmsg::SetMessageFunction({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("connection to database is down"), std::string::npos);
    EXPECT_TRUE(form->CloseFormWithoutQuery());
    QApplication::processEvents();
}

TEST(ZQMShellForms, ACaptureRunFillsTheAreaAndGivesThePlacementBack)
{
    Area a;
    CSafePtr<CImageSeries> series = NewSeries(rqitProjection);
    // Seven slots, none captured yet.
    for (unsigned i = 0; i < 7; ++i) {
        series->AddImage(CSafePtr<CImage>());
    }
    IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_TRUE(form->LoadSeries(series, false));
    auto* proj = dynamic_cast<TRQShellProjSeriesForm*>(form);
    ASSERT_NE(proj, nullptr);
    proj->ShowForm();
    QWidget* window = proj->WindowWidget();
    window->setGeometry(30, 20, 300, 250);
    QApplication::processEvents();
    ASSERT_FALSE(window->isMaximized());

    ASSERT_TRUE(proj->StartCapture(5));
    QApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(proj->GetMatrixViewer()->GetMatrixSize(), QPoint(3, 3));
    // Its placement under the maximized state: the area's square at the top left.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(proj->GetParentClientSize(width, height));
    const TRQSizeInfo fitted = ZQMCaptureAreaSizeInfo(width, height, proj->GetFormFrameRect(), 1.0);
    EXPECT_EQ(fitted.Width - (proj->GetFormFrameRect().Left + proj->GetFormFrameRect().Right),
              fitted.Height - (proj->GetFormFrameRect().Top + proj->GetFormFrameRect().Bottom));
    EXPECT_EQ(proj->GetSizeInfo(), fitted);

    ASSERT_TRUE(proj->EndCapture());
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), QRect(30, 20, 300, 250));
    EXPECT_TRUE(form->CloseFormWithoutQuery());
    QApplication::processEvents();
}

#endif
