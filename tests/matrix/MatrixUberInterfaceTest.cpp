// The slice matrix viewer through the view interface its forms use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "matrix/qt/MatrixUberIFImpl.h"
#include "metadata/SeriesInfo.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace {
// Builds a grey series of square slices, 12 bits stored in 2 bytes per pixel. The modulo keeps
// values at 3999 or less, so they fit 12 bits: pixel 2 of slice 1 is 2 * 37 + 11 = 85. The z term
// makes the slices differ from each other.
CSafePtr<CImageSeries> MakeUberSlices(int slices, int size = 24)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < slices; ++z)
    {
        CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 12, 2, CImage::TypeGrey));
        image->orientation = 7;
        // The buffer may be read as unsigned short because the image was made with 2 bytes per
        // pixel; another depth would need another pointer type and pattern.
        auto* data = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
        for (int i = 0; i < size * size; ++i)
            data[i] = static_cast<unsigned short>((i * 37 + z * 11) % 4000);
        series->AddImage(image);
    }
    return series;
}

struct UberFixture : ::testing::Test
{
    // Qt allows no widget before its application object exists, and gtest runs this constructor
    // before the test body creates a viewer.
    UberFixture() { qttest::EnsureQtApplication(); }
};

// Reads one value from the calibration node of the image XML. An image without that node gives an
// empty string, so a missing calibration shows up as a failed comparison and not as a null access.
std::string CalibrationValue(const CSafePtr<CImage>& image, const char* name)
{
    const tXmlTreeNodePtr calibration = image->info->GetChild("calibration");
    return calibration.IsValid() ? calibration->GetAttributeChildValue(name) : std::string();
}

TEST_F(UberFixture, WithoutViewerEveryOperationAnswersItsDefault)
{
    // With a null viewer each getter has to answer from a fixed default. The defaults are not
    // uniformly false, zero or empty: view only, fit to view, overlay info, device suggestions and
    // implants answer true.
    TZQMMatrixUberIFImpl face(nullptr);
    EXPECT_FALSE(face.GetLastSelectedImageVisible());
    EXPECT_FALSE(face.GetUseColorMap());
    EXPECT_EQ(face.GetLineWidth(), 1);
    EXPECT_TRUE(face.GetViewOnly());
    EXPECT_TRUE(face.GetFitToView());
    EXPECT_TRUE(face.GetShowOverlayInfo());
    EXPECT_TRUE(face.GetUseDeviceSuggestions());
    EXPECT_EQ(face.GetBadPixelCorrectionWidth(), 3);
    EXPECT_TRUE(face.GetImplantsVisible());
    // -1 stands for no selected image, since 0 would already name the first one.
    EXPECT_EQ(face.GetLastSelectedImageIndex(), -1);
    EXPECT_EQ(face.GetDrawingColor(), TColor(0xFF0000));
    EXPECT_EQ(face.GetMeasurementUnit(), muMillimeter);
    EXPECT_DOUBLE_EQ(face.GetPixelWidth(), 0.07);
    EXPECT_FALSE(face.GetCalibrated());
    EXPECT_EQ(face.GetActiveTool(), rqatPoint);
    EXPECT_EQ(face.GetCustomImageInterface(), nullptr);
    EXPECT_FALSE(face.GetSeries().IsValid());
    EXPECT_FALSE(face.UpdateImageXml(0));
    EXPECT_FALSE(face.ApplyFilter(ftSharpen5x5, true));
    EXPECT_FALSE(face.Undo());
    EXPECT_FALSE(face.SetImageCursor(3));
    face.SetSeries(MakeUberSlices(2)); // nothing happens
    // The setters have nothing to check afterwards; the test passes if they return without using
    // the null viewer.
    face.SetPixelWidth(0.2);
}

TEST_F(UberFixture, SettersAndGettersForwardToTheViewer)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 316);
    // The interface is obtained from the viewer, so the reference may be used only while the
    // viewer lives.
    TRQCustomUberInterface& face = *viewer.GetUberInterface();
    face.SetSeries(MakeUberSlices(6));
    ASSERT_EQ(viewer.GetSeries()->GetImageCount(), 6u);
    // One row per boolean property: a setter through the interface and two getters. Reading
    // through both paths catches a setter that keeps the value in the interface without passing it
    // to the viewer.
    struct Flag
    {
        const char* Name;
        std::function<void(bool)> Set;
        std::function<bool()> ViaFace;
        std::function<bool()> ViaViewer;
    };
    // The lambdas capture the viewer and the interface by reference; both are locals declared
    // earlier, so they outlive this table.
    const std::vector<Flag> flags = {
        {"drawings", [&](bool v) { face.SetDrawingsVisible(v); }, [&] { return face.GetDrawingsVisible(); },
         [&] { return viewer.GetDrawingsVisible(); }},
        {"measurements", [&](bool v) { face.SetMeasurementsVisible(v); },
         [&] { return face.GetMeasurementsVisible(); }, [&] { return viewer.GetMeasurementsVisible(); }},
        {"rois", [&](bool v) { face.SetRoisVisible(v); }, [&] { return face.GetRoisVisible(); },
         [&] { return viewer.GetRoisVisible(); }},
        {"iso density", [&](bool v) { face.SetIsoDensityVisible(v); }, [&] { return face.GetIsoDensityVisible(); },
         [&] { return viewer.GetIsoDensityVisible(); }},
        {"view only", [&](bool v) { face.SetViewOnly(v); }, [&] { return face.GetViewOnly(); },
         [&] { return viewer.GetViewOnly(); }},
        {"overlay info", [&](bool v) { face.SetShowOverlayInfo(v); }, [&] { return face.GetShowOverlayInfo(); },
         [&] { return viewer.GetShowOverlayInfo(); }},
        {"device suggestions", [&](bool v) { face.SetUseDeviceSuggestions(v); },
         [&] { return face.GetUseDeviceSuggestions(); }, [&] { return viewer.GetUseDeviceSuggestions(); }},
        {"bad pixels", [&](bool v) { face.SetBadPixelCorrection(v); }, [&] { return face.GetBadPixelCorrection(); },
         [&] { return viewer.GetBadPixelCorrection(); }},
        {"brightness from contrast", [&](bool v) { face.SetCalcBrightnessFromContrast(v); },
         [&] { return face.GetCalcBrightnessFromContrast(); }, [&] { return viewer.GetCalcBrightnessFromContrast(); }},
        {"implants", [&](bool v) { face.SetImplantsVisible(v); }, [&] { return face.GetImplantsVisible(); },
         [&] { return viewer.GetImplantsVisible(); }},
        {"markers", [&](bool v) { face.SetMarkersVisible(v); }, [&] { return face.GetMarkersVisible(); },
         [&] { return viewer.GetMarkersVisible(); }},
    };
    // The sequence true, false, true forces both transitions whatever the start value is. If a
    // flag starts as true, the first call changes nothing, but the next two go true to false and
    // false to true.
    for (const Flag& f : flags)
        for (bool value : {true, false, true})
        {
            f.Set(value);
            EXPECT_EQ(f.ViaViewer(), value) << f.Name;
            EXPECT_EQ(f.ViaFace(), value) << f.Name;
        }
    // 7 differs from 3, the width answered without a viewer, so a getter that falls back to that
    // default would fail here.
    face.SetBadPixelCorrectionWidth(7);
    EXPECT_EQ(viewer.GetBadPixelCorrectionWidth(), 7);
    face.SetMeasurementUnit(muInch);
    EXPECT_EQ(viewer.GetMeasurementUnit(), muInch);
    face.SetDrawingColor(0x00FF00);
    EXPECT_EQ(face.GetDrawingColor(), TColor(0x00FF00));
    face.SetActiveTool(rqatZoom);
    EXPECT_EQ(viewer.ActiveTool(), rqatZoom);
    EXPECT_EQ(face.GetActiveTool(), rqatZoom); // no active cell: the first view's tool
    EXPECT_TRUE(face.SetImageCursor(5));
    EXPECT_EQ(viewer.GetCursor(), 5);

    // Fixed answers and operations without effect.
    EXPECT_TRUE(face.GetViewFlag1());
    EXPECT_FALSE(face.GetViewFlag2());
    EXPECT_FALSE(face.GetViewFlag3());
    EXPECT_FALSE(face.ViewOperation1());
    EXPECT_FALSE(face.ViewOperation3());

    // The active image.
    EXPECT_FALSE(face.GetLastSelectedImage().IsValid());
    face.SetLastSelectedImageIndex(3);
    EXPECT_EQ(face.GetLastSelectedImageIndex(), 3);
    EXPECT_EQ(face.GetLastSelectedImage().Get(), viewer.GetSeries()->GetImage(3).Get());
    // Six slices have the indices 0 to 5, so 6 is the first one out of range and must give an
    // invalid pointer.
    EXPECT_FALSE(face.GetImage(6).IsValid());
    EXPECT_EQ(face.GetImage(5).Get(), viewer.GetSeries()->GetImage(5).Get());
}

TEST_F(UberFixture, EventsThatAreNotRaisedIgnoreTheirHandlers)
{
    TZQMMatrixImageViewer viewer;
    TRQCustomUberInterface& face = *viewer.GetUberInterface();
    int calls = 0;
    // Each setter may keep its own copy of the handler, but the copies share the counter by
    // reference, so a call through any of them is counted.
    auto handler = [&](TObject*) { ++calls; };
    face.SetOnViewEvent1(handler);
    face.SetOnViewEvent2(handler);
    face.SetOnViewEvent5(handler);
    // The setter must drop the handler, so the getter answers an empty function, which converts to
    // false.
    EXPECT_FALSE(bool(face.GetOnViewEvent1()));
    EXPECT_FALSE(bool(face.GetOnViewEvent2()));
    EXPECT_FALSE(bool(face.GetOnViewEvent5()));
    // Kept and answered, but never raised.
    face.SetOnViewEvent7(handler);
    EXPECT_TRUE(bool(face.GetOnViewEvent7()));
    // Viewer-kept events land in the viewer.
    face.SetOnImageSelectionChange(handler);
    viewer.SetSeries(MakeUberSlices(3));
    // Setting the series raises the selection change once. The shared counter would be higher if
    // that step had also raised one of the other events given this handler.
    EXPECT_EQ(calls, 1);
}

TEST_F(UberFixture, CalibrationReachesEveryImageAndTheFormLast)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 316);
    auto series = MakeUberSlices(10);
    ASSERT_TRUE(viewer.SetSeries(series));
    // The 2 by 2 matrix gives four views for ten images. Images 4 to 9 have no view, so their
    // calibration can be checked in the XML alone.
    ASSERT_EQ(viewer.UberImages().size(), 4u);
    TRQCustomUberInterface& face = *viewer.GetUberInterface();
    std::vector<int> progress;
    viewer.OnProgress = [&](int p) { progress.push_back(p); };
    // The run is opened with one step per image. Calibrating then reports ten times, which shows
    // that the images without a view are worked through as well.
    viewer.StartProgress(10);
    face.SetCalibrated(true);
    viewer.EndProgress();
    EXPECT_EQ(progress.size(), 10u);
    for (TRQUberImage* view : viewer.UberImages())
        EXPECT_TRUE(view->GetCalibrated());
    for (unsigned i = 4; i < 10; ++i)
        EXPECT_EQ(CalibrationValue(series->GetImage(i), "calibrated"), "1") << i;

    // A calibration in one view spreads before the form hears of it.
    viewer.SetLastSelectedImageIndex(1, zqmsivScrollAndEnd, -1, true);
    TRQUberImage* active = viewer.GetLastSelectedUberImage();
    ASSERT_NE(active, nullptr);
    // The sizes are set on one view only. 0.125 and 0.25 are exact in binary, so neither the text
    // nor the double comparison below suffers from rounding.
    active->SetPixelWidth(0.125);
    active->SetPixelHeight(0.25);
    std::string seenByForm;
    // The handler reads the XML of image 8 at the moment it is called. No view shows that image,
    // so finding 0.125 there proves the values were spread before the form was told.
    face.SetOnCalibrate([&](TObject*) { seenByForm = CalibrationValue(series->GetImage(8), "pixel_width"); });
    active->OnCalibrate();
    EXPECT_EQ(seenByForm, "0.125");
    EXPECT_EQ(CalibrationValue(series->GetImage(9), "pixel_height"), "0.25");
    EXPECT_DOUBLE_EQ(viewer.UberImages()[3]->GetPixelWidth(), 0.125);
}

TEST_F(UberFixture, GraphicAddedBookmarksAutomaticallyAndAlwaysResetsTheMode)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 316);
    ASSERT_TRUE(viewer.SetSeries(MakeUberSlices(5)));
    TRQCustomUberInterface& face = *viewer.GetUberInterface();
    // The form's handler sets a bookmark while the viewer is still inside the event. That timing
    // makes it an automatic one, stored as type 2, whereas the same call outside an event stores
    // type 1.
    face.SetOnGraphicAdded([&](TObject*) { viewer.SetImageBookmarked(2, true); });
    viewer.UberImages()[2]->OnGraphicAdded();
    EXPECT_EQ(viewer.ImageStates().GetBookmarkType(2), 2);
    EXPECT_FALSE(viewer.AutoBookmarkMode());
    // The handler checks that both modes are on during the event and then throws. The exception
    // must not leave OnRoiDrop, and the modes must still be switched off, or later user bookmarks
    // would count as automatic.
    face.SetOnRoiDrop([&](TObject*) {
        EXPECT_TRUE(viewer.AutoBookmarkMode());
        EXPECT_TRUE(viewer.AutoLockMode());
        throw std::runtime_error("form failed");
    });
    viewer.UberImages()[1]->OnRoiDrop();
    EXPECT_FALSE(viewer.AutoBookmarkMode());
    EXPECT_FALSE(viewer.AutoLockMode());
    // A bookmark by the user is manual.
    viewer.SetImageBookmarked(3, true);
    EXPECT_EQ(viewer.ImageStates().GetBookmarkType(3), 1);
}

TEST_F(UberFixture, DeleteAllItemsOfTheSeriesClearsImagesNoViewShows)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 316);
    auto series = MakeUberSlices(8);
    for (unsigned i = 0; i < 8; ++i)
    {
        series->GetImage(i)->info->GetOrAddChild("overlay_graphics");
        series->GetImage(i)->info->GetOrAddChild("rois");
    }
    ASSERT_TRUE(viewer.SetSeries(series));
    viewer.GetUberInterface()->DeleteAllItems(true);
    // The loop starts at 4 because the 2 by 2 matrix shows images 0 to 3; the others can be
    // cleared only through the series.
    for (unsigned i = 4; i < 8; ++i)
    {
        EXPECT_FALSE(series->GetImage(i)->info->GetChild("overlay_graphics").IsValid()) << i;
        EXPECT_FALSE(series->GetImage(i)->info->GetChild("rois").IsValid()) << i;
    }
}

TEST_F(UberFixture, SeriesPointerOfTheSameSeriesIsTaken)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 316);
    auto series = MakeUberSlices(4);
    ASSERT_TRUE(viewer.SetSeries(series));
    // Builds a second series object with the same GUID text and cloned images. Identity by GUID
    // and identity by pointer thus come apart, which is what the checks below tell from each
    // other.
    CSafePtr<CImageSeries> again(new CImageSeries(CGuid(series->GetGuid().GetString())));
    for (unsigned i = 0; i < 4; ++i)
        again->AddImage(series->GetImage(i)->Clone());
    // A series with another GUID is refused, and the viewer keeps the pointer it had.
    EXPECT_FALSE(viewer.GetUberInterface()->SeriesPtrChanged(MakeUberSlices(4)));
    EXPECT_EQ(viewer.GetSeries().Get(), series.Get());
    EXPECT_TRUE(viewer.GetUberInterface()->SeriesPtrChanged(again));
    EXPECT_EQ(viewer.GetSeries().Get(), again.Get());
    // Replacing the series pointer is not enough: the cells hold image pointers of their own,
    // which must move to the clones too.
    EXPECT_EQ(viewer.Panel().GetCellImage(2).Get(), again->GetImage(2).Get());
    EXPECT_EQ(viewer.GetSeriesGuid(), series->GetGuid().GetString());
}

TEST_F(UberFixture, PicturesAndCopies)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 316);
    viewer.show();
    auto series = MakeUberSlices(9);
    ASSERT_TRUE(viewer.SetSeries(series));
    TRQCustomUberInterface& face = *viewer.GetUberInterface();
    TRQPixelBuffer window;
    EXPECT_FALSE(face.GetWindowImage(window, true));
    ASSERT_TRUE(face.GetWindowImage(window, false));
    EXPECT_EQ(window.Width(), 300);
    // An image no cell shows renders through the off-screen view, which is left empty.
    TRQPixelBuffer sized;
    ASSERT_TRUE(face.GetSizedImage(sized, 7, TPoint{50, 40}, igsPlainImage));
    EXPECT_EQ(sized.Width(), 50);
    EXPECT_FALSE(viewer.OffscreenUberImage().GetImageSeries().IsValid());
    // Rendering image 7 must not disturb what is on display, so the first view still shows image
    // 0.
    EXPECT_EQ(viewer.UberImages()[0]->GetImageIndex(), 0);
    CSafePtr<CImage> raw;
    ASSERT_TRUE(face.GetRawData(raw, 5));
    // The raw data comes as a separate image object, so the caller does not receive the series'
    // own image.
    EXPECT_NE(raw.Get(), series->GetImage(5).Get());
    EXPECT_EQ(raw->width, 24u);
    // Index 9 is one past the last of nine images. The failed call also clears the pointer left
    // from the successful one, so the caller cannot mistake the old image for a result.
    EXPECT_FALSE(face.GetRawData(raw, 9));
    EXPECT_FALSE(raw.IsValid());
    CSafePtr<CImage> thumbnail;
    EXPECT_FALSE(face.GetThumbnail(thumbnail)); // a series of no modality has no thumbnail image
    // The info node is replaced through the returned reference, and the modality is then written
    // into the new node; with it the same call succeeds.
    series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    SetSeriesModality(series->GetInfo(), rqitReconstruction);
    ASSERT_TRUE(face.GetThumbnail(thumbnail));
    EXPECT_EQ(thumbnail->width, 320u);
    EXPECT_FALSE(viewer.OffscreenUberImage().GetImageSeries().IsValid());
}

}  // namespace
