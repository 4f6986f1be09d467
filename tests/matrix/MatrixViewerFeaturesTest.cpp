// The slice matrix viewer as its forms drive it: mode and matrix size,
// display properties, the bookmark display, overlays, filters and their undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>

#include <chrono>
#include <cmath>
#include <cstring>

#include "coretal/Clock.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/MatrixFilters.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "matrix/qt/ScrollBarEx.h"
#include "support/qt/QtTestSupport.h"
#include "view/CustomUberInterface.h"
#include "view/qt/UberImage.h"

namespace {
// Builds slices whose values are multiples of 200 from 400 to 3600, inside the 12-bit range: x =
// 1, y = 1, z = 0 gives 20 % 17 = 3 and so 1000. Horizontal neighbours differ by 1400 or 2000,
// which leaves the filters strong edges to change. Equal arguments give equal pixels, so two
// series can be compared.
CSafePtr<CImageSeries> MakeFeatureSlices(int slices, int size = 32)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < slices; ++z)
    {
        CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 12, 2, CImage::TypeGrey));
        image->orientation = 7;
        auto* data = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                data[y * size + x] = static_cast<unsigned short>(((x * 7 + y * 13 + z * 29) % 17) * 200 + 400);
        series->AddImage(image);
    }
    return series;
}

// Copies the pixels of frame 0, so the result stays a snapshot when the image changes later. It
// expects 2 bytes per pixel and rows without padding.
std::vector<unsigned short> Pixels(const CSafePtr<CImage>& image)
{
    const auto* data = reinterpret_cast<const unsigned short*>(image->GetFrameBuffer(0));
    return std::vector<unsigned short>(data, data + image->width * image->height);
}

// Gives the largest difference of two pixels at the same position, 0 for two empty lists.
// Different sizes give 1048576, above the 65535 that 16-bit values can reach, so a check for a
// small difference fails on them.
int MaxDifference(const std::vector<unsigned short>& a, const std::vector<unsigned short>& b)
{
    if (a.size() != b.size())
        return 1 << 20;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

struct Fixture : ::testing::Test
{
    // The application object has to exist before a test body constructs its first widget.
    Fixture() { qttest::EnsureQtApplication(); }
};

// Collects the viewer's errors as message and function joined by a bar, so a test can compare
// both, and their order, in one go.
struct Errors
{
    std::vector<std::string> List;
    void Attach(TZQMMatrixImageViewer& viewer)
    {
        // The handler captures this object by address, so the object must stay in place and alive
        // while the viewer may report errors.
        viewer.OnErrorMessage = [this](TRQError& e) {
            List.push_back(e.ErrorMessage.Message + "|" + e.ErrorMessage.Function);
        };
    }
};

TEST_F(Fixture, NewViewerDefaults)
{
    TZQMMatrixImageViewer viewer;
    EXPECT_EQ(viewer.size(), QSize(200, 200));
    EXPECT_EQ(viewer.GetMode(), zqmivmMatrix);
    EXPECT_EQ(viewer.GetMatrixSize(), QPoint(2, 2));
    EXPECT_EQ(viewer.GetLastSelectedIndex(), -1);
    EXPECT_FALSE(viewer.GetSeries().IsValid());
    EXPECT_TRUE(viewer.GetFitToView());
    EXPECT_TRUE(viewer.GetUberInterface() != nullptr);
}

TEST_F(Fixture, ModeAndMatrixSizeChangesFireOnce)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(20)));
    int changes = 0;
    viewer.OnViewChange = [&] { ++changes; };
    // The viewer already has this size and this mode, as a new viewer starts with 2 by 2 in matrix
    // mode. Setting them again must not raise the event.
    viewer.SetMatrixSize(2, 2);
    viewer.SetMode(zqmivmMatrix);
    EXPECT_EQ(changes, 0);
    viewer.SetMode(zqmivmStack);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(viewer.UberImages().size(), 1u);
    // In stack mode a new size is only remembered.
    viewer.SetMatrixSize(3, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(viewer.Panel().GetColumnCount(), 1);
    viewer.SetMode(zqmivmMatrix);
    // Going back to matrix mode applies the remembered 3 by 2 size. Mode and size change together
    // but raise a single event.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(viewer.Panel().GetColumnCount(), 3);
    EXPECT_EQ(viewer.Panel().GetRowCount(), 2);
    EXPECT_EQ(viewer.UberImages().size(), 6u);
    // Fewer images than cells: one view per image.
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(4)));
    // The matrix still has six cells, but four images need only four views, and the last visible
    // index is therefore 3.
    EXPECT_EQ(viewer.UberImages().size(), 4u);
    EXPECT_EQ(viewer.GetMatPanLastVisibleImageIndex(), 3);
}

TEST_F(Fixture, ModifiedNotReportedWhileTheViewerItselfChangesViews)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    int modified = 0;
    int selection = 0;
    viewer.OnImageModified = [&] { ++modified; };
    viewer.OnLastSelectedImageChange = [&] { ++selection; };
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(9)));
    // A new series raises the selection event once although no image is selected: the index is
    // still -1.
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(viewer.GetLastSelectedIndex(), -1);
    // Each mode switch changes the number of views. What the views report during that must not
    // reach the form as a modification by the user.
    viewer.SetMode(zqmivmStack);
    viewer.SetMode(zqmivmMatrix);
    EXPECT_EQ(modified, 0);
    // A change inside a view is reported.
    viewer.UberImages()[0]->OnImageModified();
    EXPECT_EQ(modified, 1);
}

TEST_F(Fixture, PropertiesReachEveryViewAndLaterOnes)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(12)));
    // These values are set while four views exist. The larger matrix below then needs five more,
    // which must start with the same values and not with their own defaults.
    viewer.SetLineWidth(3);
    viewer.SetDrawingsVisible(false);
    viewer.SetMeasurementUnit(muInch);
    viewer.SetShowOverlayInfo(false);
    viewer.SetMatrixSize(3, 3); // new views take the stored values
    ASSERT_EQ(viewer.UberImages().size(), 9u);
    for (TRQUberImage* view : viewer.UberImages())
    {
        EXPECT_EQ(view->GetLineWidth(), 3);
        EXPECT_FALSE(view->GetDrawingsVisible());
        EXPECT_EQ(view->GetMeasurementUnit(), muInch);
        EXPECT_FALSE(view->GetShowOverlayInfo());
    }
    // The getter answers the active view, which a tool may have changed.
    viewer.SetLastSelectedImageIndex(4, zqmsivScrollAndEnd, -1, true);
    ASSERT_NE(viewer.GetLastSelectedUberImage(), nullptr);
    // Sets the width on the active view alone. The viewer's stored width was 3, so an answer of 5
    // shows that its getter asks the active view.
    viewer.GetLastSelectedUberImage()->SetLineWidth(5);
    EXPECT_EQ(viewer.GetLineWidth(), 5);
}

TEST_F(Fixture, BookmarkDisplayShowsTheBookmarkedImagesOnly)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    Errors errors;
    errors.Attach(viewer);
    auto series = MakeFeatureSlices(8);
    ASSERT_TRUE(viewer.SetSeries(series));
    viewer.SetDisplayOnlyBookmarkedImages(true); // nothing bookmarked: stays off
    EXPECT_FALSE(viewer.GetDisplayOnlyBookmarkedImages());
    viewer.SetImageBookmarked(2, true);
    viewer.SetImageBookmarked(5, true);
    viewer.SetDisplayOnlyBookmarkedImages(true);
    ASSERT_TRUE(viewer.GetDisplayOnlyBookmarkedImages());
    ASSERT_EQ(viewer.Panel().GetCellCount(), 2);
    // Cells now count the bookmarked images and not the slices of the series: cell 0 holds image 2
    // and cell 1 holds image 5.
    EXPECT_EQ(viewer.Panel().GetCellImage(0).Get(), series->GetImage(2).Get());
    EXPECT_EQ(viewer.Panel().GetCellImage(1).Get(), series->GetImage(5).Get());
    EXPECT_EQ(viewer.GetOriginalSeries()->GetImageCount(), 2u);
    // The visible range is translated back to series indices, so two neighbouring cells answer 2
    // and 5 and not 0 and 1.
    EXPECT_EQ(viewer.GetFirstVisibleImageIndex(), 2);
    EXPECT_EQ(viewer.GetLastVisibleImageIndex(), 5);
    // The index passed here counts within the bookmarked images, while GetLastSelectedImageIndex
    // answers the index in the full series: 1 goes in, 5 comes out.
    viewer.SetLastSelectedImageIndex(1, zqmsivScrollAndEnd, -1, true);
    EXPECT_EQ(viewer.GetLastSelectedImageIndex(), 5);
    EXPECT_EQ(viewer.GetUberInterface()->GetLastSelectedImage().Get(), series->GetImage(5).Get());
    // The views show the series numbers and the bookmark icon.
    ASSERT_GE(viewer.UberImages().size(), 2u);
    // The label is the series index plus one: image 5 shows 6 even though it sits in the second
    // cell.
    EXPECT_EQ(viewer.UberImages()[1]->InfoOverlay().GetTopLeftText(), "6");
    EXPECT_EQ(viewer.UberImages()[1]->InfoOverlay().GetImages(opTopLeft).Count(), 1);
    // Bookmarks cannot change meanwhile.
    viewer.SetImageBookmarked(2, false);
    // The refused change is reported exactly once, and the two earlier bookmark calls added no
    // error.
    ASSERT_EQ(errors.List.size(), 1u);
    EXPECT_EQ(errors.List[0],
              "Internal error: changing bookmark state is not allowed when in bookmark filtering mode.|"
              "SetImageBookmarked");
    viewer.SetDisplayOnlyBookmarkedImages(false);
    EXPECT_EQ(viewer.Panel().GetCellCount(), 8);
    // Leaving the display drops the reduced series, so no second list of images stays behind the
    // full one.
    EXPECT_FALSE(viewer.SeriesPointers().BookmarkedSeries.IsValid());
}

// Every cell the panel places has its view: switching to more cells makes
// the views first, so nothing is reported; a cell the viewer has no view for
// is an internal error naming the cell and the first visible one.
TEST_F(Fixture, EveryPlacedCellHasItsView)
{
    // Unlike the file's other collector, this one also keeps the details, because the checks need
    // the cell numbers reported there.
    struct Errs
    {
        std::vector<std::string> List;
        void Attach(TZQMMatrixImageViewer& viewer)
        {
            viewer.OnErrorMessage = [this](TRQError& e) {
                List.push_back(e.ErrorMessage.Message + "|" + e.ErrorMessage.Function + "|" + e.ErrorMessage.Details);
            };
        }
    };
    {
        SCOPED_TRACE("bookmarked cells and back to all");
        TZQMMatrixImageViewer viewer;
        viewer.resize(400, 416);
        Errs errors;
        errors.Attach(viewer);
        ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(8)));
        // One bookmark shrinks the matrix to a single cell and a single view. Switching the
        // display off then needs four views again, the case where a cell could be placed before
        // its view exists.
        viewer.SetImageBookmarked(5, true);
        viewer.SetDisplayOnlyBookmarkedImages(true);
        ASSERT_EQ(viewer.Panel().GetCellCount(), 1);
        EXPECT_EQ(viewer.UberImages().size(), 1u);
        viewer.SetDisplayOnlyBookmarkedImages(false);
        ASSERT_EQ(viewer.Panel().GetCellCount(), 8);
        // All eight images have cells, but only the four visible cells have a view.
        EXPECT_EQ(viewer.UberImages().size(), 4u);
        EXPECT_EQ(errors.List, std::vector<std::string>{});
        // Confirms that the recreated views are in cell order, each with the image of its own
        // cell.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(viewer.UberImages()[std::size_t(i)]->GetImageIndex(), i) << i;
    }
    {
        SCOPED_TRACE("a larger series after a smaller one");
        TZQMMatrixImageViewer viewer;
        viewer.resize(400, 416);
        Errs errors;
        errors.Attach(viewer);
        ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(1)));
        EXPECT_EQ(viewer.UberImages().size(), 1u);
        // Growing from one view to four takes the same risk by way of a new series: the missing
        // views must be there before the panel places the cells.
        ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(6)));
        EXPECT_EQ(viewer.UberImages().size(), 4u);
        EXPECT_EQ(errors.List, std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a cell without view");
        TZQMMatrixImageViewer viewer;
        viewer.resize(400, 416);
        Errs errors;
        errors.Attach(viewer);
        ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(8)));
        viewer.SetLastSelectedImageIndex(6, zqmsivScrollAndEnd, -1, true);
        const int first = viewer.Panel().Model().FirstVisible();
        // Image 6 is not among the first four, so the panel must have scrolled. A first cell above
        // 0 also keeps first - 1 from being negative, so the second call below names an existing
        // cell that is not visible.
        ASSERT_GT(first, 0);
        ASSERT_TRUE(viewer.Panel().OnVisibleCellResize);
        // The hook is called directly to give it cells the panel would not place. The four views
        // serve the cells first to first + 3, so first + 4 is the nearest one beyond them.
        viewer.Panel().OnVisibleCellResize(first + 4, QRect(0, 0, 10, 10));   // beyond the four views
        viewer.Panel().OnVisibleCellResize(first - 1, QRect(0, 0, 10, 10));   // before the first
        const std::string where = "|MatrixVisibleCellResize|";
        // Both bad cells must be reported in call order, each with the first visible cell, and
        // neither may be mapped to a view.
        EXPECT_EQ(errors.List,
                  (std::vector<std::string>{
                      "Internal error: illegal cell index." + where + "resizecellindex=" + std::to_string(first + 4) +
                          " firstvisiblecellindex=" + std::to_string(first),
                      "Internal error: illegal cell index." + where + "resizecellindex=" + std::to_string(first - 1) +
                          " firstvisiblecellindex=" + std::to_string(first)}));
    }
}

TEST_F(Fixture, BookmarkDisplayStoredInTheSeriesXml)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    auto series = MakeFeatureSlices(6);
    ASSERT_TRUE(viewer.SetSeries(series));
    viewer.SetImageBookmarked(4, true);
    viewer.SetDisplayOnlyBookmarkedImages(true);
    // Writes the viewer's state into the XML of the series and its images. The second viewer below
    // gets the same series object and has no other source for it.
    viewer.UpdateImageXml();
    // The image XMLs hold the states, the series XML the display.
    TZQMMatrixImageViewer other;
    other.resize(400, 416);
    ASSERT_TRUE(other.SetSeries(series));
    // The bookmarks come back with the series itself, but the bookmark display stays off until the
    // series parameters are read and applied explicitly.
    EXPECT_TRUE(other.GetImageBookmarked(4));
    EXPECT_FALSE(other.GetDisplayOnlyBookmarkedImages());
    ASSERT_TRUE(other.ReadAndApplySeriesSpecificParametersFromXml());
    EXPECT_TRUE(other.GetDisplayOnlyBookmarkedImages());
    EXPECT_EQ(other.Panel().GetCellCount(), 1);
    // The images no view showed got the viewer's display settings.
    EXPECT_TRUE(series->GetImage(0)->info->GetChild("image_processing").IsValid());
}

TEST_F(Fixture, OverlaysWhileScrollingShowNumbersCrossAndBookmark)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(10, 64)));
    // Cells 0, 1 and 3 each get a different mark. Cell 2 stays unmarked, so the pixel counts have
    // an area to compare with.
    viewer.SetImageIgnored(0, true);
    viewer.SetImageBookmarked(1, true);
    viewer.SetDisplayOverlayHourGlass(3, true);
    // The views carry the marks, the hour glass in the centre.
    EXPECT_TRUE(viewer.UberImages()[0]->GetShowBigRedCross());
    EXPECT_EQ(viewer.UberImages()[1]->InfoOverlay().GetImages(opTopLeft).Count(), 1);
    EXPECT_EQ(viewer.UberImages()[3]->InfoOverlay().GetImages(opCenter).Count(), 1);
    EXPECT_EQ(viewer.UberImages()[2]->InfoOverlay().GetImages(opCenter).Count(), 0);

    // Views shown: the hour glass (sand) sits in the centre of slice 4's view.
    const QImage views = qttest::GrabImage(&viewer);
    qttest::SaveScreenshot(views, "matrix_overlays_views");
    // The panel is 400 by 400 above the scroll bar, so each cell is 200 wide and high. Cell 3 has
    // its centre at 300, 300, and the square from 270 to 330 surrounds it. The next check looks at
    // the same spot of cell 2, centred at 100, 300.
    EXPECT_GT(qttest::CountPixels(views, QRect(270, 270, 60, 60), QColor(240, 192, 64), 30), 20);
    EXPECT_EQ(qttest::CountPixels(views, QRect(70, 270, 60, 60), QColor(240, 192, 64), 30), 0);

    // While scrolling, light overlays stand in for the views, so they must carry the number, the
    // cross and the bookmark themselves.
    viewer.State().StartScrolling();
    ASSERT_TRUE(viewer.InfoOverlaysVisible());
    ASSERT_EQ(viewer.InfoOverlays().size(), 4u);
    EXPECT_EQ(viewer.InfoOverlays()[0]->GetTopLeftText(), "1");
    EXPECT_TRUE(viewer.InfoOverlays()[0]->GetShowBigRedCross());
    EXPECT_EQ(viewer.InfoOverlays()[1]->GetImages(opTopLeft).Count(), 1);
    // Grabs the panel and not the whole viewer, so the cell rectangles below count from the
    // panel's own corner.
    const QImage shot = qttest::GrabImage(&viewer.Panel());
    qttest::SaveScreenshot(shot, "matrix_overlays_scrolling");
    // Cell 0 is crossed out in red; cell 1 carries the red bookmark at its top left.
    EXPECT_GT(qttest::CountPixels(shot, QRect(0, 0, 200, 200), QColor(255, 0, 0), 30), 100);
    EXPECT_GT(qttest::CountPixels(shot, QRect(200, 0, 60, 40), QColor(255, 48, 48), 30), 20);
    // This rectangle covers the whole of cell 2, so red spilling over from a neighbour would be
    // found as well.
    EXPECT_EQ(qttest::CountPixels(shot, QRect(0, 200, 200, 200), QColor(255, 0, 0), 30), 0);
    viewer.State().EndScrolling(true);
    EXPECT_FALSE(viewer.InfoOverlaysVisible());
}

TEST_F(Fixture, ProgressBarFollowsTheRun)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    viewer.show();
    std::vector<int> positions;
    viewer.OnProgress = [&](int p) { positions.push_back(p); };
    viewer.StartProgress(10);
    EXPECT_TRUE(viewer.ProgressBar().isVisible());
    viewer.AdvanceProgress(3);
    viewer.AdvanceProgress(3);
    EXPECT_EQ(viewer.ProgressBar().value(), 6);
    viewer.EndProgress();
    EXPECT_FALSE(viewer.ProgressBar().isVisible());
    // The callback gets the position reached and not the step: two advances of 3 give 3 and 6. The
    // list also shows that starting and ending the run report nothing.
    EXPECT_EQ(positions, (std::vector<int>{3, 6}));
    viewer.SetShowProgressBar(false);
    viewer.StartProgress(4);
    // With the bar switched off a run still starts and ends normally; it just does not show the
    // bar.
    EXPECT_FALSE(viewer.ProgressBar().isVisible());
    viewer.EndProgress();
}

TEST(MatrixFilterXml, RemoveLastFilterAndName)
{
    struct Case
    {
        const char* Count;
        bool Removed;
    };
    // Only the first count allows a removal. Zero, an empty text and a text that is no number must
    // all be refused.
    const Case cases[] = {{"2", true}, {"0", false}, {"", false}, {"abc", false}};
    for (const Case& c : cases)
    {
        CSafePtr<CXmlTreeNode> info(new CXmlTreeNode("image"));
        // The XML holds two filter containers whatever the count says. The refused cases therefore
        // show that the count decides and not the number of containers present.
        ASSERT_TRUE(info->ParseXml(std::string("<image><filters><filter_operation_set><filter_count>") + c.Count +
                                   "</filter_count>"
                                   "<filter_operation_container index=\"0\"><filter_operation><filter_name>A"
                                   "</filter_name></filter_operation></filter_operation_container>"
                                   "<filter_operation_container index=\"1\"><filter_operation><filter_name>B"
                                   "</filter_name></filter_operation></filter_operation_container>"
                                   "</filter_operation_set></filters></image>"));
        if (c.Removed) {
            // Container 1 is the last of two, so the name is B. It is read before the removal,
            // after which container 0 with the name A becomes the last.
            EXPECT_EQ(ZQMLastFilterName(info), "B");
        }
        EXPECT_EQ(ZQMRemoveLastFilterFromImageXml(info), c.Removed) << c.Count;
        if (c.Removed)
        {
            EXPECT_EQ(ZQMFilterCount(info), 1);
            EXPECT_EQ(ZQMLastFilterName(info), "A");
        }
    }
}

TEST(MatrixFilterXml, ProgressAndNewestUndo)
{
    // Ten images with cells 3 and 7 selected.
    std::vector<bool> chosen(10, false);
    chosen[3] = chosen[7] = true;
    // The percentage counts the selected images before each position. Image 3 itself still shows
    // 0, image 4 follows one of two and shows 50, and image 8 follows both and shows 100.
    EXPECT_EQ(ZQMFilterProgressPercents(chosen), (std::vector<int>{0, 0, 0, 0, 50, 50, 50, 50, 100, 100}));
    // With nothing selected there is no total to divide by, and the answer is 100 for each image.
    EXPECT_EQ(ZQMFilterProgressPercents(std::vector<bool>(3, false)), (std::vector<int>{100, 100, 100}));
    // The first stamp belongs to the filter step and the second to the view step. The larger one
    // is undone, and equal stamps mean that there is nothing to undo.
    EXPECT_EQ(ZQMNewestUndo(5, 5), zqmusNone);
    EXPECT_EQ(ZQMNewestUndo(0, 0), zqmusNone);
    EXPECT_EQ(ZQMNewestUndo(6, 5), zqmusFilter);
    EXPECT_EQ(ZQMNewestUndo(5, 6), zqmusView);
}

// A viewer with ten slices, a clock moved by hand and a pixel snapshot to compare against. Clock
// comes before Viewer among the members, so it is constructed first and destroyed last. The
// constructor takes the snapshot and attaches the error list before the viewer gets the series.
struct FilterRig
{
    CManualClock Clock;
    TZQMMatrixImageViewer Viewer;
    CSafePtr<CImageSeries> Series = MakeFeatureSlices(10);
    std::vector<std::vector<unsigned short>> Before;
    Errors Errs;
    FilterRig()
    {
        Viewer.resize(400, 416);
        Errs.Attach(Viewer);
        for (unsigned i = 0; i < Series->GetImageCount(); ++i)
            Before.push_back(Pixels(Series->GetImage(i)));
        Viewer.SetSeries(Series);
    }
    // Reads the count from the unfiltered image, since the viewer records its filters in that
    // image's XML even when the pixels go to a copy.
    int Count(int i) { return ZQMFilterCount(Series->GetImage(unsigned(i))->info); }
    // Compares what the viewer currently offers as its filtered series with the snapshot, so it
    // also works after an undo has taken the filters away.
    bool Changed(int i)
    {
        return Pixels(Viewer.GetFilteredSeriesProperty()->GetImage(unsigned(i))) != Before[std::size_t(i)];
    }
};

TEST_F(Fixture, FilterAllImagesAndUndo)
{
    FilterRig rig;
    EXPECT_FALSE(rig.Viewer.IsFiltered());
    // The newest undo is chosen by time stamp. Without moving the clock the filter step could get
    // the stamp the viewer already had, and equal stamps mean no undo.
    rig.Clock.Advance(std::chrono::milliseconds(5));
    EXPECT_TRUE(rig.Viewer.ApplyFilter(ftSharpen5x5, true));
    EXPECT_TRUE(rig.Viewer.IsFiltered());
    ASSERT_TRUE(rig.Viewer.SeriesPointers().FilteredSeries.IsValid());
    // Filtering ten images is one user action and therefore one undo step, not ten.
    EXPECT_EQ(rig.Viewer.FilterUndoStack().Size(), 1u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(rig.Count(i), 1) << i;
        EXPECT_TRUE(rig.Changed(i)) << i;
        // The unfiltered images keep their pixels.
        EXPECT_EQ(Pixels(rig.Series->GetImage(unsigned(i))), rig.Before[std::size_t(i)]);
    }
    // The cells show the filtered copy.
    EXPECT_EQ(rig.Viewer.Panel().GetCellImage(4).Get(),
              rig.Viewer.SeriesPointers().FilteredSeries->GetImage(4).Get());
    EXPECT_NE(rig.Viewer.GetUndoCaption().find("Undo"), std::string::npos);

    rig.Clock.Advance(std::chrono::milliseconds(5));
    ASSERT_TRUE(rig.Viewer.Undo());
    EXPECT_TRUE(rig.Viewer.FilterUndoStack().Empty());
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(rig.Count(i), 0) << i;
        // After the undo the pixels must equal the snapshot exactly; no rounding tolerance applies
        // once no filter is left.
        EXPECT_FALSE(rig.Changed(i)) << i;
    }
    EXPECT_TRUE(rig.Errs.List.empty());
}

TEST_F(Fixture, FilterOnSelectedImagesCanBeUndoneAndKeepsTheOthers)
{
    FilterRig rig;
    std::vector<int> percents;
    rig.Viewer.OnFilterProgress = [&](int p) { percents.push_back(p); };
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.ApplyFilter(ftSharpen5x5, true));
    // Drops the reports of the first run, so the list compared below belongs to the filter on the
    // selected images.
    percents.clear();
    rig.Viewer.Panel().SetSelected(3, true);
    rig.Viewer.Panel().SetSelected(7, true);
    rig.Clock.Advance(std::chrono::milliseconds(1));
    // With false the filter is applied to the selected images 3 and 7 only. Their count rises to
    // 2, while the others stay at 1.
    ASSERT_TRUE(rig.Viewer.ApplyFilter(ftMedian, false));
    EXPECT_EQ(percents, (std::vector<int>{0, 0, 0, 0, 50, 50, 50, 50, 100, 100}));
    EXPECT_EQ(rig.Count(3), 2);
    EXPECT_EQ(rig.Count(4), 1);
    ASSERT_EQ(rig.Viewer.FilterUndoStack().Size(), 2u);
    // The step remembers which images it filtered. Undo needs this list, since removing the last
    // filter from all ten would take the sharpening from the other eight.
    EXPECT_EQ(rig.Viewer.FilterUndoStack().Latest()->Indices, (std::vector<int>{3, 7}));
    // Image 4 was not part of the second step, so its sharpened pixels must survive the undo of
    // that step.
    const auto sharpened4 = Pixels(rig.Viewer.GetFilteredSeriesProperty()->GetImage(4));

    // Undo strips only the images that step filtered.
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.Undo());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rig.Count(i), 1) << i;
    // One grey level of difference is tolerated after the undo. The next check shows that
    // sharpening moved some pixel by more than 100, so this tolerance cannot hide a lost filter.
    EXPECT_LE(MaxDifference(Pixels(rig.Viewer.GetFilteredSeriesProperty()->GetImage(4)), sharpened4), 1);
    EXPECT_GT(MaxDifference(sharpened4, rig.Before[4]), 100);
    ASSERT_TRUE(rig.Viewer.Undo());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(rig.Changed(i)) << i;
    // Nothing left: equal stamps mean no undo.
    EXPECT_FALSE(rig.Viewer.Undo());
}

TEST_F(Fixture, SetSeriesDropsTheFilterUndoSteps)
{
    FilterRig rig;
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.ApplyFilter(ftSharpen5x5, true));
    auto other = MakeFeatureSlices(4);
    ASSERT_TRUE(rig.Viewer.SetSeries(other));
    // The steps hold image indices of the old series. Kept any longer, they would be applied to
    // images of the new one that were never filtered.
    EXPECT_TRUE(rig.Viewer.FilterUndoStack().Empty());
    rig.Clock.Advance(std::chrono::milliseconds(1));
    // The clock has moved on, so the refusal does not come from the time but from the missing
    // steps. The new series must be left as it was.
    EXPECT_FALSE(rig.Viewer.Undo());
    EXPECT_EQ(ZQMFilterCount(other->GetImage(0)->info), 0);
    EXPECT_EQ(rig.Viewer.GetUndoCaption(), "Undo caption not available.");
}

TEST_F(Fixture, FilterOnTheFlyGivesTheFilteredCopysPixels)
{
    FilterRig copy;
    copy.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(copy.Viewer.ApplyFilter(ftSharpen5x5, true));

    TZQMMatrixImageViewer fly;
    fly.resize(400, 416);
    // In this mode ApplyFilter makes no filtered pixels in advance. It only records the filter in
    // the image XML, and the pixels are computed when an image is fetched.
    fly.SetFilterOnTheFly(true);
    auto series = MakeFeatureSlices(10);
    ASSERT_TRUE(fly.SetSeries(series));
    EXPECT_FALSE(fly.IsFiltered());
    ASSERT_TRUE(fly.ApplyFilter(ftSharpen5x5, true));
    EXPECT_TRUE(fly.IsFiltered());
    // Recorded only: the stored pixels stay.
    EXPECT_EQ(ZQMFilterCount(series->GetImage(6)->info), 1);
    // The snapshot comes from the other viewer's series. Comparing them is valid because the
    // helper gives equal pixels for equal arguments.
    EXPECT_EQ(Pixels(series->GetImage(6)), copy.Before[6]);
    // Fetches the series with image 6 filtered. That image is a separate object, while the rest
    // are the same objects as in the stored series.
    auto fetched = fly.GetFilteredSeries(6, false);
    ASSERT_TRUE(fetched.IsValid());
    EXPECT_EQ(fetched->GetImage(5).Get(), series->GetImage(5).Get()); // shared, not fetched
    // The image view re-applies stored filters with the kernel turned to the
    // stored orientation, which rounds a grey level differently now and then.
    EXPECT_LE(MaxDifference(Pixels(fetched->GetImage(6)), Pixels(copy.Viewer.GetFilteredSeriesProperty()->GetImage(6))),
              1);
    // Guards the tolerant comparison above: if neither path had filtered anything, both would
    // agree but would not differ from the original.
    EXPECT_GT(MaxDifference(Pixels(fetched->GetImage(6)), copy.Before[6]), 100);
}

TEST_F(Fixture, RemoveFiltersClearsTheXmlAndTheCopy)
{
    FilterRig rig;
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.ApplyFilter(ftSharpen5x5, true));
    EXPECT_TRUE(rig.Viewer.GetUberInterface()->RemoveFilters());
    EXPECT_FALSE(rig.Viewer.SeriesPointers().FilteredSeries.IsValid());
    // Image 2 has a view and image 9 has none, so both ways of clearing the XML are covered.
    EXPECT_EQ(ZQMFilterCount(rig.Series->GetImage(2)->info), 0);
    EXPECT_EQ(ZQMFilterCount(rig.Series->GetImage(9)->info), 0);
    // Once the copy is gone, the cells must point at the original images again.
    EXPECT_EQ(rig.Viewer.Panel().GetCellImage(2).Get(), rig.Series->GetImage(2).Get());
}

TEST_F(Fixture, FullPixelRangeIsComputedIn64Bits)
{
    TZQMMatrixImageViewer viewer;
    // The start value -5 is no possible answer, so it shows whether a refused request left the
    // arguments alone.
    long long lo = -5, hi = -5;
    EXPECT_FALSE(viewer.UberImageRequestMinMaxPixelValue(lo, hi));
    EXPECT_EQ(lo, -5);
    viewer.SetFullRangeMinMax(true);
    ASSERT_TRUE(viewer.UberImageRequestMinMaxPixelValue(lo, hi));
    EXPECT_EQ(hi, 255); // no series
    struct Case
    {
        unsigned Bytes;
        long long Max;
    };
    // The maximum is two to the number of bits, minus one. Four bytes give 4294967295, which a
    // signed 32-bit integer cannot hold, so the result has to be computed and passed as long long.
    for (const Case& c : {Case{1, 255}, Case{2, 65535}, Case{4, 4294967295LL}})
    {
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
        series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8 * c.Bytes, c.Bytes, CImage::TypeGrey)));
        viewer.SetSeries(series);
        ASSERT_TRUE(viewer.UberImageRequestMinMaxPixelValue(lo, hi));
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, c.Max) << c.Bytes;
    }
}

TEST_F(Fixture, ActiveLocationMarksTheSliceOfItsDepth)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(6)));
    // The third coordinate is the depth and picks the slice: 2 marks the view of image 2 and no
    // other.
    viewer.SetActiveImageLocation(TRangePoint3D({5, 6, 2}, {-1, -1, -1}, {-1, -1, -1}));
    for (std::size_t p = 0; p < viewer.UberImages().size(); ++p)
        EXPECT_EQ(viewer.UberImages()[p]->InfoOverlay().GetTargetMarkerVisible(), p == 2) << p;
    // The depth is still 2, but the negative x makes the location invalid. The marker set before
    // must disappear and not just stay where it was.
    viewer.SetActiveImageLocation(TRangePoint3D({-1, 6, 2}, {-1, -1, -1}, {-1, -1, -1}));
    for (TRQUberImage* view : viewer.UberImages())
        EXPECT_FALSE(view->InfoOverlay().GetTargetMarkerVisible());
}

TEST_F(Fixture, HidingTheScrollBarKeepsItsBoundsAndGivesThePanelTheRoom)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    viewer.show();
    const QRect bar = viewer.ScrollBar().geometry();
    viewer.SetDisplayScrollBar(false);
    EXPECT_FALSE(viewer.GetDisplayScrollBar());
    // The hidden bar keeps its rectangle, so showing it again needs no new layout for it. The
    // panel meanwhile takes the full 416 and later gives back the 16 for the bar.
    EXPECT_EQ(viewer.ScrollBar().geometry(), bar);
    EXPECT_EQ(viewer.Panel().height(), 416);
    viewer.SetDisplayScrollBar(true);
    EXPECT_EQ(viewer.Panel().height(), 400);
}

TEST_F(Fixture, ReplacingAnImageIsRefusedAfterFiltering)
{
    FilterRig rig;
    // The series made here is a temporary and ends with this statement; the smart pointer keeps
    // its image alive.
    CSafePtr<CImage> replacement = MakeFeatureSlices(1)->GetImage(0);
    rig.Viewer.SetImageAtIndex(3, replacement);
    EXPECT_EQ(rig.Series->GetImage(3).Get(), replacement.Get());
    EXPECT_EQ(rig.Viewer.Panel().GetCellImage(3).Get(), replacement.Get());
    // Index 10 is one past the last image. The call reports an error and leaves the series alone,
    // and filtering still works afterwards.
    rig.Viewer.SetImageAtIndex(10, replacement);
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.ApplyFilter(ftSharpen5x5, true));
    // The filtered copy was computed from the images present at that time. A replacement would
    // leave the two out of step, so it is refused and the old image stays.
    rig.Viewer.SetImageAtIndex(4, replacement);
    EXPECT_NE(rig.Series->GetImage(4).Get(), replacement.Get());
    // The accepted replacement at index 3 adds no entry; the two refusals appear in call order
    // with different texts.
    EXPECT_EQ(rig.Errs.List, (std::vector<std::string>{
                                 "Error: Couldn't update image data.|SetImageAtIndex",
                                 "Internal error: Illegal to replace images after filtering.|SetImageAtIndex"}));
}

TEST_F(Fixture, ClearEverythingLeavesNoSeries)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(5)));
    viewer.SetCellText(1, "B");
    EXPECT_EQ(viewer.GetCellText(1), "B");
    viewer.ClearEverything();
    EXPECT_FALSE(viewer.GetSeries().IsValid());
    EXPECT_EQ(viewer.Panel().GetCellCount(), 0);
    // Views may remain after clearing, but none may still hold the old series, which it would
    // otherwise keep alive.
    for (TRQUberImage* view : viewer.UberImages())
        EXPECT_FALSE(view->GetImageSeries().IsValid());
    EXPECT_EQ(viewer.GetMatPanLastVisibleImageIndex(), -1);
}

TEST_F(Fixture, DefaultSettingsOnceForASeriesWithoutViewSettings)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    viewer.SetCommonLutForAllImages(true);
    Errors errors;
    errors.Attach(viewer);
    int asked = 0;
    // The handler captures this by reference, so setting it later changes the answer given for the
    // last series without a new handler.
    bool qa = false;
    viewer.OnGetDefaultImageSettings = [&](CSafePtr<CImage>, bool, TBaseOperation& op, TWindowingPriority& priority,
                                           int& brightness, int& contrast, double& squeeze, double& gamma,
                                           bool& useQa) {
        ++asked;
        op = boLinear;
        priority = wpKeepContrastBrightness;
        brightness = 55;
        contrast = 33;
        squeeze = 0.0;
        gamma = 1.0;
        useQa = qa;
    };
    auto series = MakeFeatureSlices(8);
    ASSERT_TRUE(viewer.SetSeries(series));
    // Eight images without stored settings lead to one question for the whole series, not one per
    // image or per view.
    EXPECT_EQ(asked, 1);
    for (TRQUberImage* view : viewer.UberImages())
        EXPECT_EQ(view->GetCustomImageInterface()->GetContrast(), 33);
    // Image 6 is shown by no view, so the contrast of 33 can only be found in its XML, where a
    // later view will read it.
    const tXmlTreeNodePtr element = series->GetImage(6)->info->GetChild("image_processing")->GetChild("image_element");
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(element->GetAttributeChildValue("image_contrast"), "33");
    // Stored settings are not replaced.
    ASSERT_TRUE(viewer.SetSeries(series));
    EXPECT_EQ(asked, 1);
    // Quality-assurance windowing is refused for the whole matrix.
    qa = true;
    // The refused windowing does not stop the series from being set. The viewer asks again because
    // this series is new and has no settings, and the refusal is reported once, not per image.
    ASSERT_TRUE(viewer.SetSeries(MakeFeatureSlices(3)));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(errors.List, (std::vector<std::string>{
                               "Internal error: Q/A windowing is not allowed for VT reconstruction / VT projection "
                               "series.|ApplyImageDefaultSettings"}));
}

}  // namespace
