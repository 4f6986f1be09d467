// The reconstruction viewer with a recording adjuster.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "coretal/Clock.h"

#include "FakeSliceAngleAdjuster.h"
#include "matrix/MatrixFilters.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/RecoImageViewer.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace reco_image_viewer_test {

namespace {
CSafePtr<CImageSeries> MakeSlices(int slices, int size = 24)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < slices; ++z)
    {
        CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 12, 2, CImage::TypeGrey));
        image->orientation = 7;
        auto* data = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
        for (int i = 0; i < size * size; ++i)
            data[i] = static_cast<unsigned short>(100 + z * 50 + (i % size) * 10);
        series->AddImage(image);
    }
    return series;
}

struct RecoFixture : ::testing::Test
{
    FakeAdjuster Adjuster;
    std::vector<std::string> Errors;
    int Created = 0;
    RecoFixture() { qttest::EnsureQtApplication(); }

    void Attach(TZQMRecoImageViewer& viewer, bool withAdjuster = true)
    {
        viewer.OnError = [this](TRQError& e) {
            Errors.push_back(e.ErrorMessage.Message + "|" + e.ErrorMessage.Function + "|" + e.ErrorMessage.Details);
        };
        viewer.AdjusterCreator = [this, withAdjuster](QWidget* parent) {
            ++Created;
            TZQMSliceAngleAdjusterHandle handle;
            if (withAdjuster)
            {
                handle.Adjuster = &Adjuster;
                handle.Widget = new QWidget(parent);
            }
            return handle;
        };
        viewer.resize(300, 316);
    }
};

void SetRecoSlice(const CSafePtr<CImage>& image, const std::string& xml)
{
    image->SetInfoXmlText("<image><image_processing><reco_slice>" + xml + "</reco_slice></image_processing></image>");
}

TEST_F(RecoFixture, WithoutAdjusterTheCellsShowTheStoredSlices)
{
    TZQMRecoImageViewer viewer;
    viewer.OnError = [this](TRQError& e) { Errors.push_back(e.ErrorMessage.Message); };
    viewer.resize(300, 316);
    auto series = MakeSlices(6);
    ASSERT_TRUE(viewer.SetSeries(series));
    EXPECT_EQ(viewer.AngleAdjuster(), nullptr);
    ASSERT_FALSE(viewer.UberImages().empty());
    // A fetched copy of the stored slice, sharing its XML, with its pixels.
    const CSafePtr<CImage> shown = viewer.UberImages()[1]->GetImageSeries()->GetImage(1);
    EXPECT_EQ(shown->info.Get(), series->GetImage(1)->info.Get());
    EXPECT_EQ(std::memcmp(shown->GetFrameBuffer(0), series->GetImage(1)->GetFrameBuffer(0), 24 * 24 * 2), 0);
    EXPECT_EQ(viewer.SliceAngles().Locks(), (std::vector<TVTAngleLockType>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(viewer.GetAngleAdjusterRelativeCellPos(), -1);
    EXPECT_FALSE(viewer.StartAdjustingLastSelectedImageAngle());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Internal error: Couldn't display angle adjuster.");
}

TEST_F(RecoFixture, ACreatorThatMakesNoAdjusterLeavesTheStoredSlicesWithoutErrors)
{
    // A platform without OpenGL widgets: the program's creator declines.
    TZQMRecoImageViewer viewer;
    Attach(viewer, false);
    auto series = MakeSlices(6);
    ASSERT_TRUE(viewer.SetSeries(series));
    EXPECT_EQ(Created, 1);
    EXPECT_EQ(viewer.AngleAdjuster(), nullptr);
    ASSERT_FALSE(viewer.UberImages().empty());
    const CSafePtr<CImage> shown = viewer.UberImages()[1]->GetImageSeries()->GetImage(1);
    EXPECT_EQ(std::memcmp(shown->GetFrameBuffer(0), series->GetImage(1)->GetFrameBuffer(0), 24 * 24 * 2), 0);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(RecoFixture, EmptySeriesBeforeAnyCreatesNothing)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    EXPECT_FALSE(viewer.SetSeries(CSafePtr<CImageSeries>()));
    EXPECT_EQ(Created, 0);
    EXPECT_TRUE(viewer.SliceAngles().Locks().empty());
}

TEST_F(RecoFixture, EverySeriesReachesTheAdjuster)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    auto first = MakeSlices(6);
    ASSERT_TRUE(viewer.SetSeries(first));
    ASSERT_EQ(viewer.AngleAdjuster(), &Adjuster);
    EXPECT_EQ(Adjuster.Series.Get(), first.Get());
    EXPECT_EQ(Adjuster.CellCount, 4);
    EXPECT_EQ(Adjuster.Locks, (std::vector<TVTAngleLockType>{1, 0, 0, 0, 0, 1}));
    // A running adjustment ends before the volume changes.
    viewer.SetLastSelectedImageIndex(2, zqmsivScrollAndEnd, -1, true);
    ASSERT_TRUE(viewer.StartAdjustingLastSelectedImageAngle());
    auto second = MakeSlices(9);
    ASSERT_TRUE(viewer.SetSeries(second));
    EXPECT_EQ(Created, 1);
    EXPECT_FALSE(Adjuster.Adjusting);
    EXPECT_EQ(Adjuster.Series.Get(), second.Get());
    EXPECT_EQ(viewer.SliceAngles().Locks().size(), 9u);
    // Left with the first volume, the adjuster would get the nine slices'
    // locks and angles for its six (the real one refuses them with an
    // internal error) and tilt the old slices into the new series' cells.
    EXPECT_EQ(Adjuster.CountMismatches, 0);
    const auto page = viewer.FetchAngleAdjustedSlices(0, true);
    ASSERT_TRUE(page.IsValid());
    EXPECT_EQ(page->GetImageCount(), 9u);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(RecoFixture, CellsShowAdjustedSlicesSharingTheStoredXml)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    auto series = MakeSlices(10);
    ASSERT_TRUE(viewer.SetSeries(series));
    Adjuster.Calls.clear();
    auto page = viewer.FetchAngleAdjustedSlices(0, true);
    ASSERT_TRUE(page.IsValid());
    EXPECT_EQ(Adjuster.Calls.back(), "GetAdjustedSeries 1: 0 1 2 3");
    ASSERT_EQ(page->GetImageCount(), 10u);
    EXPECT_EQ(page->GetImage(2)->info.Get(), series->GetImage(2)->info.Get());
    // Slice 0 alone is not the visible range.
    viewer.SetSliceSumThickness(3);
    auto one = viewer.FetchAngleAdjustedSlices(0, false);
    EXPECT_EQ(Adjuster.Calls.back(), "GetAdjustedSeries 3: 0");
    auto five = viewer.FetchAngleAdjustedSlices(5, false);
    EXPECT_EQ(Adjuster.Calls.back(), "GetAdjustedSeries 3: 5");
    EXPECT_EQ(five->GetImage(5)->width, 24u);
    EXPECT_EQ(five->GetImage(4)->width, 0u);
    // The views show the fetched slices, not the stored ones.
    ASSERT_FALSE(viewer.UberImages().empty());
    EXPECT_NE(viewer.UberImages()[0]->GetImageSeries().Get(), series.Get());

    Adjuster.FailAdjusted = true;
    EXPECT_FALSE(viewer.FetchAngleAdjustedSlices(1, false).IsValid());
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.back(), "Internal error: Couldn't get adjusted series.|FetchAngleAdjustedSlices|");
}

TEST_F(RecoFixture, SlicePlanesAreThoseTheAdjusterMadeWhileItStillHoldsTheOldVolume)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    auto small = MakeSlices(4);
    ASSERT_TRUE(viewer.SetSeries(small));
    ASSERT_TRUE(viewer.FetchAngleAdjustedSlices(0, true).IsValid());
    EXPECT_EQ(viewer.GetSliceGeometryInfo().Count, 4 * 9);
    // The viewer has a volume with more slices; the adjuster makes the planes
    // of the one it holds, four of them: no more are read (the fetched
    // slices do not match the stored ones and are dropped).
    ASSERT_TRUE(viewer.SetSeries(MakeSlices(9)));
    Adjuster.Series = small;
    viewer.FetchAngleAdjustedSlices(0, true);
    const TFloatArrayInfo planes = viewer.GetSliceGeometryInfo();
    ASSERT_EQ(planes.Count, 4 * 9);
    EXPECT_EQ(planes.Data.Get()[3 * 9 + 2], 3.0f);
    QCoreApplication::processEvents();
    // Once it has the new volume, all nine.
    Adjuster.Series = viewer.GetOriginalSeries();
    ASSERT_TRUE(viewer.FetchAngleAdjustedSlices(0, true).IsValid());
    EXPECT_EQ(viewer.GetSliceGeometryInfo().Count, 9 * 9);
    // After a failed call the buffer is the adjuster's working memory of
    // unknown size: no planes.
    Adjuster.FailAdjusted = true;
    EXPECT_FALSE(viewer.FetchAngleAdjustedSlices(0, true).IsValid());
    EXPECT_EQ(viewer.GetSliceGeometryInfo().Count, 0);
}

TEST_F(RecoFixture, MissingAdjusterIsReportedWhenOneWasExpected)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer, false);
    ASSERT_TRUE(viewer.SetSeries(MakeSlices(5)));
    EXPECT_EQ(viewer.AngleAdjuster(), nullptr);
    EXPECT_FALSE(viewer.FetchAngleAdjustedSlices(0, true).IsValid());
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.back(), "Internal error: Couldn't get adjusted series.|FetchAngleAdjustedSlices|FAngleAdjuster == 0");
}

TEST_F(RecoFixture, AnglesAndLocksPersistInTheImageXml)
{
    auto series = MakeSlices(6);
    SetRecoSlice(series->GetImage(2), "<angle>12.5</angle><angle_locked>2</angle_locked>"
                                      "<slice_position_suggestion><X>1</X><Y>2</Y><Z>3</Z></slice_position_suggestion>");
    SetRecoSlice(series->GetImage(0), "<angle>4</angle><angle_locked>0</angle_locked>");
    SetRecoSlice(series->GetImage(3), "<angle_suggestion>7.25</angle_suggestion>");
    {
        TZQMRecoImageViewer viewer;
        Attach(viewer);
        ASSERT_TRUE(viewer.SetSeries(series));
        EXPECT_EQ(viewer.SliceAngles().Locks(), (std::vector<TVTAngleLockType>{1, 0, 2, 0, 0, 1}));
        EXPECT_EQ(viewer.GetSliceAngle(2), 12.5);
        EXPECT_EQ(viewer.GetSliceAngleSuggestion(3), 7.25);
        EXPECT_EQ(viewer.SliceAngles().GetFirstSlicePositionSuggestion().Index, 2);
        viewer.SetLastSelectedImageIndex(3, zqmsivScrollAndEnd, -1, true);
        viewer.SetLastSelectedSliceLocked(true);
        EXPECT_EQ(viewer.GetSliceAngle(3), 7.25);
        viewer.UpdateImageXml();
    }
    TZQMRecoImageViewer again;
    Attach(again);
    ASSERT_TRUE(again.SetSeries(series));
    EXPECT_EQ(again.SliceAngles().Locks(), (std::vector<TVTAngleLockType>{1, 0, 2, 1, 0, 1}));
    EXPECT_EQ(again.GetSliceAngle(3), 7.25);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(RecoFixture, LockIconFollowsTheBookmarkIcon)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    ASSERT_TRUE(viewer.SetSeries(MakeSlices(6)));
    viewer.SetImageBookmarked(0, true);
    ASSERT_GE(viewer.UberImages().size(), 3u);
    // Slice 0: bookmarked and locked (an end); slice 1 free; slice 2 free.
    EXPECT_EQ(viewer.UberImages()[0]->InfoOverlay().GetImages(opTopLeft).Count(), 2);
    EXPECT_EQ(viewer.UberImages()[1]->InfoOverlay().GetImages(opTopLeft).Count(), 0);
    viewer.SetLastSelectedImageIndex(2, zqmsivScrollAndEnd, -1, true);
    viewer.LockLastSelectedSlice(true);
    EXPECT_EQ(viewer.UberImages()[2]->InfoOverlay().GetImages(opTopLeft).Count(), 1);
    EXPECT_EQ(viewer.InfoOverlays()[2]->GetImages(opTopLeft).Count(), 1);
    // Painted: the lock (gold) at the top left of slice 2 (bottom left cell), none on slice 1.
    viewer.show();
    const QImage shot = qttest::GrabImage(&viewer);
    qttest::SaveScreenshot(shot, "reco_viewer_locks");
    EXPECT_GT(qttest::CountPixels(shot, QRect(0, 150, 60, 50), QColor(240, 192, 32), 30), 10);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(150, 0, 60, 50), QColor(240, 192, 32), 30), 0);
}

TEST_F(RecoFixture, ViewsStayHiddenWhileAdjustingOrInCubeView)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeSlices(8)));
    EXPECT_TRUE(viewer.UberImages()[0]->isVisible());
    viewer.SetLastSelectedImageIndex(2, zqmsivScrollAndEnd, -1, true);
    ASSERT_TRUE(viewer.StartAdjustingLastSelectedImageAngle());
    EXPECT_FALSE(viewer.UberImages()[0]->isVisible());
    viewer.EndAngleAdjustment(true);
    EXPECT_TRUE(viewer.UberImages()[0]->isVisible());
    Adjuster.Cube = true;
    viewer.SetShowCubeView(true);
    EXPECT_FALSE(viewer.UberImages()[0]->isVisible());
}

TEST_F(RecoFixture, UndoOfAFilterRecordedOnTheFly)
{
    CManualClock clock;
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    auto series = MakeSlices(5);
    ASSERT_TRUE(viewer.SetSeries(series));
    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(viewer.ApplyFilter(ftSharpen5x5, true));
    EXPECT_EQ(ZQMFilterCount(series->GetImage(3)->info), 1);
    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(viewer.Undo());
    EXPECT_EQ(ZQMFilterCount(series->GetImage(3)->info), 0);
    EXPECT_TRUE(viewer.FilterUndoStack().Empty());
}

TEST_F(RecoFixture, AdjusterCallsInOrderWhenTheFirstSeriesArrives)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    ASSERT_TRUE(viewer.SetSeries(MakeSlices(6)));
    ASSERT_GE(Adjuster.Calls.size(), 4u);
    // Created with the volume first, then the state it must show over its
    // slices, starting on the first slice; the volume is given once.
    const std::vector<std::string> start(Adjuster.Calls.begin(), Adjuster.Calls.begin() + 4);
    EXPECT_EQ(start, (std::vector<std::string>{"SetSeries", "SetLocksAndAngles", "SetCellCount 4", "SetIndex 0"}));
    EXPECT_EQ(std::count(Adjuster.Calls.begin(), Adjuster.Calls.end(), "SetSeries"), 1);
    EXPECT_EQ(Adjuster.CountMismatches, 0);
    EXPECT_TRUE(Errors.empty());
    // Then the matrix is sized and the angles read from the images reach it.
    const auto rest = Adjuster.Calls.begin() + 4;
    EXPECT_NE(std::find(rest, Adjuster.Calls.end(), "SetCellCount 4"), Adjuster.Calls.end());
    EXPECT_NE(std::find(rest, Adjuster.Calls.end(), "SetLocksAndAngles"), Adjuster.Calls.end());
}

TEST_F(RecoFixture, WhileAdjustingTheAdjustedSliceKeepsItsCell)
{
    TZQMRecoImageViewer viewer;
    Attach(viewer);
    ASSERT_TRUE(viewer.SetSeries(MakeSlices(10)));
    viewer.SetLastSelectedImageIndex(2, zqmsivScrollAndEnd, -1, true);
    ASSERT_TRUE(viewer.StartAdjustingLastSelectedImageAngle());
    // The fake keeps the adjusted slice in the first cell of the page.
    viewer.SetLastSelectedImageIndex(8, zqmsivScrollAndEnd, -1, false); // page 8..11 would pass the end
    EXPECT_EQ(viewer.GetLastSelectedIndex(), 2);
    viewer.SetLastSelectedImageIndex(5, zqmsivScrollAndEnd, -1, false);
    EXPECT_EQ(viewer.GetLastSelectedIndex(), 5);
    EXPECT_EQ(viewer.GetMatPanFirstVisibleImageIndex(), 5);
    EXPECT_EQ(Adjuster.Index, 5);
    EXPECT_EQ(viewer.GetAngleAdjusterRelativeCellPos(), 0);
    viewer.EndAngleAdjustment(true);
    EXPECT_TRUE(Errors.empty());
}

// Twelve slices with a dark ground and a bright disc in the middle, as a
// reconstruction shows them: the corner where a cell's number goes is dark.
CSafePtr<CImageSeries> MakeDiscSlices(int slices, int size = 96)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < slices; ++z)
    {
        CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 12, 2, CImage::TypeGrey));
        auto* data = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const int dx = x - size / 2, dy = y - size / 2;
                data[y * size + x] = static_cast<unsigned short>(dx * dx + dy * dy < (size / 4) * (size / 4) ? 3000 : 100);
            }
        series->AddImage(image);
    }
    return series;
}

// The top-left corner of a view, where its number is painted.
QImage NumberCorner(const QImage& shot, const QRect& view)
{
    return shot.copy(QRect(view.topLeft(), QSize(32, 40)));
}

int WhitePixels(const QImage& image)
{
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            white += std::min({c.red(), c.green(), c.blue()}) > 220 ? 1 : 0;
        }
    return white;
}

// Keeps the events the viewer gives the adjuster, so that the panel's text
// layer can be asked what it draws over each cell.
struct EventKeepingAdjuster : FakeAdjuster
{
    TZQMSliceAngleAdjusterEvents Events;
    void SetEvents(const TZQMSliceAngleAdjusterEvents& events) override { Events = events; }
    std::vector<std::string> TextsOfCell(int position) const
    {
        std::vector<std::string> texts, icons;
        std::vector<TPoint> textPositions, iconPositions;
        if (Events.OnGetOverlayDrawInfo)
            Events.OnGetOverlayDrawInfo(position, texts, textPositions, icons, iconPositions);
        return texts;
    }
};

TEST_F(RecoFixture, TheLastCellOfEachPageShowsItsNumber)
{
    // The stored slices: the views paint the numbers.
    TZQMRecoImageViewer viewer;
    viewer.OnError = [this](TRQError& e) { Errors.push_back(e.ErrorMessage.Message); };
    viewer.resize(400, 416);
    viewer.SetMatrixSize(2, 2);
    ASSERT_TRUE(viewer.SetSeries(MakeDiscSlices(12)));
    viewer.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(viewer.UberImages().size(), 4u);
    struct Page
    {
        int Selected, First;
        std::vector<std::string> Numbers;
    };
    const Page pages[] = {{0, 0, {"1", "2", "3", "4"}}, {7, 4, {"5", "6", "7", "8"}}, {11, 8, {"9", "10", "11", "12"}}};
    QImage previousLastCorner;
    for (const Page& page : pages)
    {
        viewer.SetLastSelectedImageIndex(page.Selected, zqmsivScrollAndEnd, -1, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer.GetMatPanFirstVisibleImageIndex(), page.First);
        ASSERT_EQ(viewer.GetMatPanLastVisibleImageIndex(), page.First + 3);
        const QImage shot = viewer.grab().toImage();
        qttest::SaveScreenshot(shot, "matrix_reco_last_cell_number_" + std::to_string(page.First + 4));
        std::vector<QImage> corners;
        for (std::size_t p = 0; p < 4; ++p)
        {
            TRQUberImage* view = viewer.UberImages()[p];
            ASSERT_TRUE(view->isVisible()) << p;
            EXPECT_EQ(view->InfoOverlay().GetTopLeftText(), page.Numbers[p]) << p;
            corners.push_back(NumberCorner(shot, view->geometry()));
            // White digits on the dark corner of the slice.
            EXPECT_GT(WhitePixels(corners.back()), 8) << "cell " << p << " of the page from " << page.First;
        }
        // The last cell's number is its own: not the one beside it, nor the
        // one of the page before.
        EXPECT_NE(corners[3], corners[2]) << page.First;
        EXPECT_NE(corners[3], previousLastCorner) << page.First;
        previousLastCorner = corners[3];
    }
    EXPECT_TRUE(Errors.empty());

    // With the adjuster the panel's text layer draws the numbers it is told.
    EventKeepingAdjuster adjuster;
    TZQMRecoImageViewer adjusted;
    adjusted.OnError = [this](TRQError& e) { Errors.push_back(e.ErrorMessage.Message); };
    adjusted.AdjusterCreator = [&adjuster](QWidget* parent) {
        TZQMSliceAngleAdjusterHandle handle;
        handle.Adjuster = &adjuster;
        handle.Widget = new QWidget(parent);
        return handle;
    };
    adjusted.resize(400, 416);
    adjusted.SetMatrixSize(2, 2);
    ASSERT_TRUE(adjusted.SetSeries(MakeDiscSlices(12)));
    for (const Page& page : pages)
    {
        adjusted.SetLastSelectedImageIndex(page.Selected, zqmsivScrollAndEnd, -1, true);
        ASSERT_EQ(adjusted.GetMatPanFirstVisibleImageIndex(), page.First);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(adjuster.TextsOfCell(p), std::vector<std::string>{page.Numbers[std::size_t(p)]})
                << "cell " << p << " of the page from " << page.First;
    }
    EXPECT_TRUE(Errors.empty());
}

}  // namespace

}  // namespace reco_image_viewer_test
