// The slice matrix viewer: the pool of image views over the visible cells,
// hidden while scrolling and re-assigned when the scroll ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "matrix/qt/ScrollBarEx.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace {

// Fills each slice with a bright ball on a background that brightens to the right, so neighbouring
// slices and the left and right sides differ. The ball's radius is 0.4 of size, 25.6 pixels at
// size 64. With 20 slices, slice 0 lies at dz = -32 and shows background only.
CSafePtr<CImageSeries> MakeVolume(int slices, int size = 64)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < slices; ++z)
    {
        CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 12, 2, CImage::TypeGrey));
        image->orientation = 7;
        // The buffer is written as size * size 16-bit values with no gap between rows.
        auto* data = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // The slice offset is scaled by 64.0 / slices, so the stack spans the same depth
                // for any slice count: 20 slices lie 3.2 apart, 64 slices 1.0. The factor is a
                // double, so the product is not truncated.
                const double dx = x - size / 2, dy = y - size / 2, dz = (z - slices / 2) * 64.0 / slices;
                const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                // At size 64 the ball falls from 3000 at its centre to about 2488 at its edge,
                // while the background runs from 300 to 552, so the two ranges do not meet.
                data[y * size + x] = static_cast<unsigned short>(r < size * 0.4 ? 3000 - r * 20 : 300 + x * 4);
            }
        series->AddImage(image);
    }
    return series;
}

struct ViewerFixture : ::testing::Test
{
    // Runs before each test body, because a QApplication must exist before the first widget is
    // constructed.
    ViewerFixture() { qttest::EnsureQtApplication(); }
};

// Checks the pool against the panel model: view k must show image FirstVisible() + k and lie
// exactly on that cell's image rectangle. After a scroll to 3, views[0] is matched with cell 3.
// Callers must make sure that the pool has a view for each visible cell, since the lookup is not
// range checked.
void ExpectViewsOverCells(TZQMMatrixImageViewer& viewer)
{
    const auto& model = viewer.Panel().Model();
    const int first = model.FirstVisible();
    for (int i = first; i <= model.LastVisible(); ++i)
    {
        TRQUberImage* view = viewer.UberImages()[std::size_t(i - first)];
        EXPECT_TRUE(view->isVisible()) << i;
        EXPECT_EQ(view->GetImageIndex(), i);
        const TZQMCellState& cell = model.Cell(i);
        const TZQMRect r = cell.Geometry.ImageRect();
        // ImageRect() is relative to its cell, so the cell's Bounds are added before comparing
        // with the view's geometry in the viewer.
        EXPECT_EQ(view->geometry(), QRect(cell.Bounds.Left + r.Left, cell.Bounds.Top + r.Top, r.Width(), r.Height()))
            << i;
    }
}


TEST_F(ViewerFixture, OneViewPerVisibleCellOverItsImageRect)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(600, 616);
    viewer.SetMatrixSize(3, 3);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeVolume(20)));
    // An assertion that stops the test, because the helper indexes into the pool.
    ASSERT_EQ(viewer.UberImages().size(), 9u);
    ExpectViewsOverCells(viewer);
    // The bar counts images, not rows: the last full page of 9 out of 20 starts at image 11. With
    // 2 x 2 the same sum gives 20 - 4 = 16.
    EXPECT_EQ(viewer.ScrollBar().maximum(), 11);
    EXPECT_EQ(viewer.ScrollBar().focusPolicy(), Qt::NoFocus);

    // Changing the matrix with a series loaded must rebuild the pool and the scroll range without
    // another SetSeries.
    viewer.SetMatrixSize(2, 2);
    ASSERT_EQ(viewer.UberImages().size(), 4u);
    ExpectViewsOverCells(viewer);
    EXPECT_EQ(viewer.ScrollBar().maximum(), 16);
}

TEST_F(ViewerFixture, DragHidesViewsAndReleaseShowsNewImages)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(600, 616);
    viewer.SetMatrixSize(3, 3);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeVolume(20)));
    // Changing the value is enough to enter the scrolling state; no mouse press is simulated.
    viewer.ScrollBar().setValue(3);
    EXPECT_TRUE(viewer.State().Scrolling());
    for (TRQUberImage* view : viewer.UberImages())
        EXPECT_FALSE(view->isVisible());
    // The model already follows the bar while the views are hidden; only their re-assignment waits
    // for the end of the scroll.
    EXPECT_EQ(viewer.Panel().Model().FirstVisible(), 3);
    // Emitted by hand because no real drag takes place. The next check follows without running the
    // event loop, so the scroll must end within this call.
    emit viewer.ScrollBar().sliderReleased();
    EXPECT_FALSE(viewer.State().Scrolling());
    ExpectViewsOverCells(viewer);
    EXPECT_EQ(viewer.UberImages()[0]->GetImageIndex(), 3);
}

// Key presses bring no slider release, so here the scroll has to end by itself once the event loop
// runs.
TEST_F(ViewerFixture, KeyStepsEndTheScrollAfterAPause)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(600, 616);
    viewer.SetMatrixSize(3, 3);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeVolume(20)));
    for (int i = 0; i < 3; ++i)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // Sent straight to the bar, which has no focus policy and would not get keys through
        // focus. Delivery is synchronous, so the state can be checked right after the loop.
        QApplication::sendEvent(&viewer.ScrollBar(), &key);
    }
    EXPECT_EQ(viewer.ScrollBar().value(), 3);
    EXPECT_TRUE(viewer.State().Scrolling());
    EXPECT_FALSE(viewer.UberImages()[0]->isVisible());
    // Keeps processing events until scrolling ends. The 180000 ms is only an upper limit for slow
    // machines; the wait returns as soon as the condition holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.State().Scrolling(); }, 180000));
    ExpectViewsOverCells(viewer);
    EXPECT_EQ(viewer.UberImages()[0]->GetImageIndex(), 3);
}

TEST_F(ViewerFixture, ClicksOnViewsSelect)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(600, 616);
    viewer.SetMatrixSize(3, 3);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeVolume(20)));
    int changes = 0;
    viewer.OnLastSelectedImageChange = [&] { ++changes; };
    // Calls the view's mouse handler directly and returns its carryOn flag, which starts as true.
    // A plain click leaves it true, a shift click clears it. Nothing is scrolled, so the cell
    // number is also the image index.
    auto click = [&](int cell, TShiftState shift) {
        bool carryOn = true;
        viewer.UberImages()[std::size_t(cell)]->OnImageMouseDown(mbLeft, shift, carryOn);
        return carryOn;
    };
    EXPECT_TRUE(click(2, 0));
    EXPECT_EQ(viewer.State().LastSelectedIndex(), 2);
    EXPECT_EQ(viewer.GetLastSelectedUberImage(), viewer.UberImages()[2]);
    EXPECT_EQ(changes, 1);
    // Shift extends the selection from the last selected image, so 2 and then 6 selects 2 to 6
    // inclusive.
    EXPECT_FALSE(click(6, ssShift));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(viewer.Panel().GetSelected(i), i >= 2 && i <= 6) << i;
    // A drawing tool is for the active view only; clicks do not select.
    viewer.SetActiveTool(rqatLine);
    EXPECT_EQ(viewer.UberImages()[2]->GetActiveTool(), rqatLine);
    EXPECT_EQ(viewer.UberImages()[3]->GetActiveTool(), rqatPoint);
    EXPECT_TRUE(viewer.UberImages()[3]->GetViewOnly());
    // Only the unchanged last selection matters here, so the returned flag is ignored.
    click(4, 0);
    EXPECT_EQ(viewer.State().LastSelectedIndex(), 2);
}

TEST_F(ViewerFixture, ADragStartedInAnyCellComesFromTheViewer)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(600, 616);
    viewer.SetMatrixSize(3, 3);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeVolume(20)));
    struct Dragged
    {
        TRQUberImage* view;
        QWidget* source;
    };
    std::vector<Dragged> drags;
    auto watch = [&](TRQUberImage* view) {
        // Stands in for the real drag: it records which view and which source widget the mime data
        // names, so the test goes on without a drop.
        view->DragExecutor = [&drags](QMimeData* data) {
            drags.push_back({TRQUberImage::FromMimeData(data), TRQUberImage::SourceControlFromMimeData(data)});
        };
    };
    // A right drag of 5 pixels with the point tool, as the user starts it.
    auto rightDrag = [](TRQUberImage* view) {
        const QPoint from = view->rect().center();
        QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, from);
        // The offset (3, 4) has length 5.
        const QPointF to = QPointF(from) + QPointF(3, 4);
        // A move has no button of its own, so the held right button is passed in the buttons
        // argument instead.
        QMouseEvent event(QEvent::MouseMove, to, to, view->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
        QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, to.toPoint());
    };
    for (std::size_t cell : {std::size_t(0), std::size_t(4), std::size_t(8)})
    {
        TRQUberImage* view = viewer.UberImages()[cell];
        ASSERT_EQ(view->GetActiveTool(), rqatPoint);
        watch(view);
        rightDrag(view);
        ASSERT_EQ(drags.size(), 1u) << cell;
        EXPECT_EQ(drags[0].view, view) << cell;
        EXPECT_EQ(drags[0].source, &viewer) << cell;
        // Emptied so that the next round again expects exactly one drag.
        drags.clear();
    }
    // The views made anew for another matrix size report the viewer too.
    viewer.SetMatrixSize(2, 2);
    // Fetched again after the size change; index 3 is the last view of a 2 x 2 matrix.
    TRQUberImage* view = viewer.UberImages()[3];
    watch(view);
    view->DoStartDrag();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].view, view);
    EXPECT_EQ(drags[0].source, &viewer);
    drags.clear();
    // A view on its own is the source of its drags.
    TRQUberImage single;
    watch(&single);
    single.DoStartDrag();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].source, &single);
}

TEST_F(ViewerFixture, ScreenshotWhileScrolling)
{
    TZQMMatrixImageViewer viewer;
    viewer.resize(600, 616);
    viewer.SetMatrixSize(3, 3);
    viewer.show();
    ASSERT_TRUE(viewer.SetSeries(MakeVolume(64, 128)));
    // Makes 31 the active image with 27 as the first visible one, so the page shows 27 to 35 and
    // 31 sits in the centre cell.
    viewer.State().SetLastSelectedImageIndex(31, zqmsivScrollAndEnd, 27, false);
    viewer.Panel().SetSelected(33, true);
    viewer.SetImageBookmarked(28, true);
    EXPECT_EQ(viewer.Panel().Model().FirstVisible(), 27);
    const QImage page = qttest::GrabImage(&viewer);
    qttest::SaveScreenshot(page, "matrix_viewer_3x3");
    // The bookmarked slice 28 (top centre) carries the red bookmark in its top-left corner.
    EXPECT_GT(qttest::CountPixels(page, QRect(200, 0, 60, 50), QColor(255, 48, 48), 30), 20);
    // The same corner of the unbookmarked slice 27 serves as the counter-check.
    EXPECT_EQ(qttest::CountPixels(page, QRect(0, 0, 60, 50), QColor(255, 48, 48), 30), 0);
    // Scrolling hides the views, so the second picture shows the cells with their frames and
    // overlays.
    viewer.State().StartScrolling();
    const QImage cells = qttest::GrabImage(&viewer);
    qttest::SaveScreenshot(cells, "matrix_viewer_3x3_scrolling");
    // The active cell (31, centre) has the active frame colour (aqua), 33 (bottom left) the blue one.
    EXPECT_GT(qttest::CountPixels(cells, QRect(200, 200, 200, 200), QColor(0, 255, 255), 20), 100);
    EXPECT_GT(qttest::CountPixels(cells, QRect(0, 400, 200, 200), QColor(0, 0, 255), 20), 100);
    // Cell 29 at the top right is not selected and must show no blue.
    EXPECT_EQ(qttest::CountPixels(cells, QRect(400, 0, 196, 200), QColor(0, 0, 255), 20), 0);
    // The stand-in overlays show the same numbers and the bookmark.
    ASSERT_EQ(viewer.InfoOverlays().size(), 9u);
    // Overlay numbers start at 1, so image 27 reads 28.
    EXPECT_EQ(viewer.InfoOverlays()[0]->GetTopLeftText(), "28");
    EXPECT_GT(qttest::CountPixels(cells, QRect(200, 0, 60, 50), QColor(255, 48, 48), 30), 20);
}

TEST_F(ViewerFixture, SetSeriesReadsStoredImageStates)
{
    CSafePtr<CImageSeries> series = MakeVolume(5, 16);
    series->GetImage(1)->SetInfoXmlText(
        "<image><general><Attribute name=\"image_bookmarked\">2</Attribute></general></image>");
    series->GetImage(3)->SetInfoXmlText(
        "<image><general><Attribute name=\"ignore_in_reconstruction\">1</Attribute></general></image>");
    TZQMMatrixImageViewer viewer;
    viewer.resize(300, 300);
    // Leaves two old entries, so the test can tell a full reset from an update in place.
    viewer.ImageStates().Reset(2);
    viewer.ImageStates().SetImageIgnored(0, true); // from an earlier series: must not survive
    ASSERT_TRUE(viewer.SetSeries(series));
    EXPECT_EQ(viewer.ImageStates().Count(), 5);
    // The stored value 2 must come through as the bookmark type, not merely as a yes or no.
    EXPECT_EQ(viewer.ImageStates().GetBookmarkType(1), 2);
    EXPECT_TRUE(viewer.ImageStates().GetImageIgnored(3));
    EXPECT_FALSE(viewer.ImageStates().GetImageIgnored(0));
}


// An image whose copy fails the way its owner chooses, once asked to.
class TFailingCopyImage : public CImage
{
public:
    TFailingCopyImage() : CImage(16, 16, 12, 2, CImage::TypeGrey) { orientation = 7; }
    // Runs Fail first, so whatever it throws leaves Clone before a copy is made. If Fail is empty,
    // the normal copy follows.
    CSafePtr<CImage> Clone() override
    {
        if (Fail)
            Fail();
        return CImage::Clone();
    }
    // Empty at first, so the image copies normally until a test sets it.
    std::function<void()> Fail;
};


TEST_F(ViewerFixture, AnyFailureOfTheRawCopyIsReportedAndLeavesNoImage)
{
    struct Row
    {
        const char* name;
        std::function<void()> fail;
        std::string firstMessage;
    };
    const Row rows[] = {
        {"failure", [] { throw std::runtime_error("out of memory"); }, "out of memory"},
        {"unknown throw", [] { throw 7; }, "Unknown exception."},
    };
    for (const Row& row : rows)
    {
        CSafePtr<CImageSeries> series = MakeVolume(3, 16);
        // The raw pointer is kept so that Fail can be switched after the series has taken the
        // image. It stays usable while the series lives. Three slices come before it, hence index
        // 3.
        auto* failing = new TFailingCopyImage();
        series->AddImage(CSafePtr<CImage>(failing));
        TZQMMatrixImageViewer viewer;
        viewer.resize(300, 316);
        ASSERT_TRUE(viewer.SetSeries(series));
        std::vector<TRQError> errors;
        viewer.OnErrorMessage = [&](TRQError& error) { errors.push_back(error); };
        // Set only after SetSeries, so loading is not affected.
        failing->Fail = row.fail;
        // Starts out valid, so the later IsValid() check proves that a failed call clears it.
        CSafePtr<CImage> raw = series->GetImage(0);
        EXPECT_FALSE(viewer.GetRawData(raw, 3)) << row.name;
        EXPECT_FALSE(raw.IsValid()) << row.name;
        // Each failure gives two reports: first the caught exception with its text, then the
        // general message that no copy was made.
        ASSERT_EQ(errors.size(), 2u) << row.name;
        EXPECT_NE(errors[0].ErrorMessage.Message.find(row.firstMessage), std::string::npos)
            << row.name << ": " << errors[0].ErrorMessage.Message;
        EXPECT_EQ(errors[0].ErrorMessage.Details, "Copy failed\t\nindex=3") << row.name;
        EXPECT_EQ(errors[0].ErrorMessage.Function, "GetRawData") << row.name;
        EXPECT_EQ(errors[1].ErrorMessage.Message, "Error: Failed to create a copy of image.") << row.name;
        EXPECT_EQ(errors[1].ErrorMessage.Details, "index=3") << row.name;
        // The other images still copy.
        failing->Fail = nullptr;
        // Image 0 is an ordinary slice; the copy succeeds and adds no error.
        EXPECT_TRUE(viewer.GetRawData(raw, 0)) << row.name;
        EXPECT_EQ(errors.size(), 2u) << row.name;
    }
}

}  // namespace
