// The port answers the single-image and the stack windows share, checked on
// both kinds of window the factory makes, and where the two differ.

#include "documents/qt/ShellStackForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "../DocumentFixtures.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/QuickExportSourcePort.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ShellFormCommon : public ::testing::TestWithParam<TRQFormKind> {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        area = std::make_unique<QMdiArea>();
        area->resize(900, 700);
        area->show();
        SetGlobalMDIParent(area.get());
        factory.ResolveRecords = [this](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p,
                                        CSafePtr<CStudy>& s) {
            p = patient;
            s = study;
        };
        form = factory.CreateForm(GetParam());
        ASSERT_NE(form, nullptr);
        series = docfix::MakeSeries(docfix::MakeImage("panorama", 120, 60));
        ASSERT_TRUE(form->LoadSeries(series, false));
        factory.ShowForm(form);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Deleting the sub-windows frees the windows without the closing
        // questions (a rotated image has unsaved changes).
        SetGlobalMDIParent(nullptr);
        for (QMdiSubWindow* sub : area->subWindowList())
            delete sub;
        docmsg::SetMessageFunction({});
        docmsg::SetOptionsFunction({});
    }

    std::unique_ptr<QMdiArea> area;
    CSafePtr<CPatient> patient = docfix::MakePatient();
    CSafePtr<CStudy> study = docfix::MakeStudy();
    TRQDocumentFormFactory factory;
    IRQDocumentForm* form = nullptr;
    CSafePtr<CImageSeries> series;
};

TEST_P(ShellFormCommon, DisplaySwitchesAreReadAndSetByName)
{
    for (const char* name : {"FitToView", "ShowOverlayInfo", "Inverted", "DrawingsVisible", "MeasurementsVisible"}) {
        SCOPED_TRACE(name);
        const bool before = form->GetDisplayProperty(name);
        form->SetDisplayProperty(name, !before);
        EXPECT_EQ(form->GetDisplayProperty(name), !before);
        form->SetDisplayProperty(name, before);
        EXPECT_EQ(form->GetDisplayProperty(name), before);
    }
    // An unknown name reads false and changes nothing.
    const bool inverted = form->GetDisplayProperty("Inverted");
    form->SetDisplayProperty("NoSuchSwitch", true);
    EXPECT_FALSE(form->GetDisplayProperty("NoSuchSwitch"));
    EXPECT_EQ(form->GetDisplayProperty("Inverted"), inverted);
}

TEST_P(ShellFormCommon, AnswersForTheLoadedSeriesAndItsRecords)
{
    EXPECT_EQ(form->GetPatientGuid(), patient->GetGuid().GetString());
    EXPECT_EQ(form->GetStudyGuid(), study->GetGuid().GetString());
    EXPECT_EQ(form->GetPatient().Get(), patient.Get());
    EXPECT_EQ(form->GetStudy().Get(), study.Get());
    EXPECT_TRUE(form->ShowsItem(series->GetGuid().GetString()));
    EXPECT_FALSE(form->ShowsItem("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(form->GetImageType(), rqitPanorama);
    EXPECT_FALSE(form->GetActiveImageGuid().empty());
}

TEST_P(ShellFormCommon, SharedOperationsReachTheShownImage)
{
    EXPECT_EQ(form->GetImageSize().Width, 120);
    form->Perform("RotateLeft", 0);
    EXPECT_EQ(form->GetImageSize().Width, 60);
    EXPECT_EQ(form->GetImageSize().Height, 120);
    form->Perform("Undo", 0);
    EXPECT_EQ(form->GetImageSize().Width, 120);
    // A name neither window knows does nothing.
    form->Perform("NoSuchOperation", 0);
    EXPECT_EQ(form->GetImageSize().Width, 120);
}

TEST_P(ShellFormCommon, PlacesItsWindowAndReportsItsPlace)
{
    form->SetBounds(30, 40, 420, 360);
    QApplication::processEvents();
    int left = -1;
    int top = -1;
    form->GetPosition(left, top);
    EXPECT_EQ(left, 30);
    EXPECT_EQ(top, 40);
    EXPECT_EQ(form->GetFormSize().Width, 420);
    EXPECT_EQ(form->GetFormSize().Height, 360);
    EXPECT_FALSE(form->IsMinimized());
    const TRQFormSize minimum = form->GetMinimumOuterSize();
    EXPECT_GT(minimum.Width, 0);
    EXPECT_GT(minimum.Height, 0);
}

TEST_P(ShellFormCommon, PrintsOneImageAndRefusesIndicesOutside)
{
    // The view prints as it shows the image: the window has a size.
    form->SetBounds(30, 40, 420, 360);
    QApplication::processEvents();
    ASSERT_EQ(form->GetPrintImageCount(), 1);
    TRQPrintBitmap picture;
    EXPECT_FALSE(form->GetPrintImage(-1, picture));
    EXPECT_FALSE(form->GetPrintImage(1, picture));
    EXPECT_EQ(picture.Bitmap.Get(), nullptr);
    ASSERT_TRUE(form->GetPrintImage(0, picture));
    ASSERT_NE(picture.Bitmap.Get(), nullptr);
    // The whole image shows: printed at its own 120 x 60 pixels.
    EXPECT_EQ(picture.Bitmap->width, 120u);
    EXPECT_EQ(picture.Bitmap->height, 60u);
}

TEST_P(ShellFormCommon, OnlyTheStackHasAViewModeSwitch)
{
    // The stack reads its group view mode (individual after this load); the
    // single-image window has no such switch.
    EXPECT_FALSE(form->GetDisplayProperty("ViewMode"));
    form->SetDisplayProperty("ViewMode", true);
    EXPECT_FALSE(form->GetDisplayProperty("ViewMode"));
}

TEST_P(ShellFormCommon, HandsItsSeriesPictureToAQuickExport)
{
    auto* source = dynamic_cast<IRQQuickExportSource*>(form);
    ASSERT_NE(source, nullptr);
    std::vector<std::string> names = {"stale"};
    source->GetQuickExportNames(names);
    EXPECT_EQ(names, std::vector<std::string>{series->GetGuid().GetString()});
    // Raw data and the entire image are copies of the shown picture, with
    // the series named as the exported current series.
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        CSafePtr<CImage> picture = source->GetQuickExportImage(names[0], kind);
        ASSERT_NE(picture.Get(), nullptr);
        EXPECT_NE(picture.Get(), series->GetImage(0).Get());
        EXPECT_EQ(picture->width, 120u);
        EXPECT_EQ(picture->height, 60u);
        ASSERT_TRUE(picture->info.Get());
        EXPECT_NE(picture->info->GetXml().find("current_series"), std::string::npos);
    }
    // Another series' name gives nothing, and so does a DICOM request (the
    // host makes DICOM objects of the raw picture).
    EXPECT_EQ(source->GetQuickExportImage("{00000000-0000-0000-0000-000000000001}", 0).Get(), nullptr);
    EXPECT_EQ(source->GetQuickExportImage(names[0], 2).Get(), nullptr);
    EXPECT_EQ(source->GetQuickExportSeries(names[0]).Get(), series.Get());
    EXPECT_EQ(source->GetQuickExportSeries("{00000000-0000-0000-0000-000000000001}").Get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothWindows, ShellFormCommon, ::testing::Values(rqfkImage, rqfkImageStack),
                         [](const ::testing::TestParamInfo<TRQFormKind>& info) {
                             return info.param == rqfkImage ? std::string("SingleImage") : std::string("Stack");
                         });

}  // namespace

#endif
