// The full-screen viewer's geometry: reduced copies, the opening zoom, the
// repaint rectangles, the thumbnail, clicks, drags and the zoom limits.

#include "options/FullScreenViewerModel.h"

#include <gtest/gtest.h>

// A copy is made when both sides are above 1200, and its longer side becomes 1200. For 2401x1201
// the height is 1201 * 1200 / 2401 = 600.25, stored as 600; a side of exactly 1200 is not enough.
TEST(FullScreenViewerModel, ReducedCopyOnlyWhenBothSidesExceed1200)
{
    struct Case {
        int w, h;
        bool reduced;
        int rw, rh;
    } cases[] = {{1201, 1201, true, 1200, 1200}, {1200, 5000, false, 0, 0}, {5000, 1200, false, 0, 0},
                 {4000, 3000, true, 1200, 900},   {3000, 4000, true, 900, 1200}, {2401, 1201, true, 1200, 600}};
    for (const Case& c : cases) {
        // Starting from -1 shows that a refusal writes 0 to both sizes instead of leaving them
        // alone.
        int rw = -1, rh = -1;
        EXPECT_EQ(FullScreenReducedSize(c.w, c.h, rw, rh), c.reduced) << c.w << "x" << c.h;
        EXPECT_EQ(rw, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(rh, c.rh) << c.w << "x" << c.h;
    }
}

TEST(FullScreenViewerModel, AWidePictureOpensFittedAndCentredWithoutThumbnail)
{
    TRQFullScreenView view;
    view.Open(4000, 2000, 1200, 1280, 1024);
    // The fit uses the client width less one, 1279 / 4000 = 0.31975. The height is then 639.5,
    // drawn as 640, which leaves (1024 - 640) / 2 = 192 rows above and below.
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1279.0 / 4000.0);
    EXPECT_FALSE(view.ScoutActive());
    TRQFullScreenView::TPaint paint = view.Layout();
    EXPECT_EQ(paint.Destination, (TRQViewRect{0, 192, 1280, 832}));
    EXPECT_EQ(paint.Source, (TRQViewRect{0, 0, 4000, 2000}));
    EXPECT_FALSE(paint.Scout);
    // The reduced copy (1200 wide) is smaller than the destination: the full picture is drawn.
    EXPECT_FALSE(paint.FromReduced);

    TRQFullScreenView small;
    small.Open(800, 600, 0, 1280, 1024);
    // A picture smaller than the client is not enlarged: at zoom 1 the margins are (1280 - 800) /
    // 2 = 240 and (1024 - 600) / 2 = 212.
    EXPECT_DOUBLE_EQ(small.GetZoom(), 1.0);
    EXPECT_EQ(small.Layout().Destination, (TRQViewRect{240, 212, 1040, 812}));
}

TEST(FullScreenViewerModel, ALeftClickRecentresZoomsAndShowsTheThumbnail)
{
    TRQFullScreenView view;
    view.Open(4000, 2000, 1200, 1280, 1024);
    // The click lies 128 pixels right of the client centre. The shift is divided by the zoom
    // before the click, 128 / 0.31975 = 400, so the centre moves to 2400. The zoom then grows to
    // about 0.416 and the picture to 1663 pixels, wider than the client, which brings up the
    // thumbnail.
    view.MouseDown(vmbLeft, 640 + 128, 512);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1279.0 / 4000.0 * 1.3);
    EXPECT_EQ(view.CenterX(), 2000 + static_cast<int>(128 / (1279.0 / 4000.0)));
    ASSERT_TRUE(view.ScoutActive());
    TRQFullScreenView::TPaint paint = view.Layout();
    EXPECT_TRUE(paint.Scout);
    EXPECT_EQ(paint.ScoutRect, (TRQViewRect{0, 0, 256, 128}));
    EXPECT_GE(paint.ScoutFrame.Left, 0);
    EXPECT_LE(paint.ScoutFrame.Right, 256);
    EXPECT_EQ(paint.Destination.Left, 0);
    EXPECT_EQ(paint.Destination.Right, 1280);
    // The source span is the client width in picture pixels around the centre.
    EXPECT_NEAR(paint.Source.Width(), 1280 / view.GetZoom(), 2);

    // The right button zooms out, the middle one only recentres.
    const double zoom = view.GetZoom();
    view.MouseDown(vmbMiddle, 700, 500);
    EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
    view.MouseDown(vmbRight, 640, 512);
    EXPECT_DOUBLE_EQ(view.GetZoom(), zoom / 1.3);
}

TEST(FullScreenViewerModel, ZoomButtonsDecideTheLeftClickAndOtherButtonsChangeNothing)
{
    TRQFullScreenView view;
    view.ShowZoomButtons = true;
    view.ZoomButtonDown = vzbZoomOut;
    view.Open(4000, 2000, 1200, 1280, 1024);
    const double zoom = view.GetZoom();
    const int cx = view.CenterX(), cy = view.CenterY();
    view.MouseDown(vmbRight, 100, 100);
    EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
    EXPECT_EQ(view.CenterX(), cx);
    EXPECT_EQ(view.CenterY(), cy);
    view.MouseDown(vmbLeft, 100, 512);
    EXPECT_DOUBLE_EQ(view.GetZoom(), zoom / 1.3);
    EXPECT_LT(view.CenterX(), cx);
    view.ZoomButtonDown = vzbNone;
    view.MouseDown(vmbLeft, 640, 512);
    EXPECT_DOUBLE_EQ(view.GetZoom(), zoom / 1.3);
}

TEST(FullScreenViewerModel, ThumbnailDragMovesTheViewButNeverOutOfThePicture)
{
    TRQFullScreenView view;
    view.Open(4000, 2000, 1200, 1280, 1024);
    view.MouseDown(vmbLeft, 640, 512);
    // One click leaves the picture 831 pixels high, less than the client. The second makes it
    // about 2161x1081, larger in both directions, so the top and bottom limits below come into
    // play.
    view.MouseDown(vmbLeft, 640, 512);
    ASSERT_TRUE(view.ScoutActive());
    view.MouseDown(vmbLeft, 2, 2);  // on the thumbnail
    EXPECT_TRUE(view.Dragging());
    TRQFullScreenView::TPaint paint = view.Layout();
    // Thumbnail column 2 stands for picture column 31, from 2 * 4000 / 256. A view centred there
    // would begin left of the picture, so its edge is held at 0.
    EXPECT_EQ(paint.Source.Left, 0);
    EXPECT_EQ(paint.Source.Top, 0);
    view.MouseMove(5000, 5000);  // far beyond the thumbnail
    paint = view.Layout();
    EXPECT_EQ(paint.Source.Right, 4000);
    EXPECT_EQ(paint.Source.Bottom, 2000);
    EXPECT_GE(paint.Source.Left, 0);
    view.MouseUp();
    EXPECT_FALSE(view.Dragging());
    view.MouseMove(0, 0);
    EXPECT_EQ(view.Layout().Source, paint.Source);
}

TEST(FullScreenViewerModel, ZoomStaysBetweenAnEighthOfTheFitAnd32)
{
    TRQFullScreenView view;
    view.Open(4000, 2000, 1200, 1280, 1024);
    const double fit = view.GetZoom();
    for (int i = 0; i < 40; ++i)
        view.MouseDown(vmbRight, 640, 512);
    EXPECT_DOUBLE_EQ(view.GetZoom(), fit / 8);
    // From fit / 8 to 32 takes 26 steps of 1.3, so 80 clicks run well into the limit. They lie off
    // centre and outside the thumbnail, which also pushes the view against the lower right edge.
    for (int i = 0; i < 80; ++i)
        view.MouseDown(vmbLeft, 1000, 700);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 32.0);
    TRQFullScreenView::TPaint paint = view.Layout();
    EXPECT_GT(paint.Source.Width(), 0);
    EXPECT_LE(paint.Source.Right, 4000);
}

TEST(FullScreenViewerModel, NoPictureIgnoresTheMouse)
{
    TRQFullScreenView view;
    view.Open(0, 0, 0, 1280, 1024);
    view.MouseDown(vmbLeft, 10, 10);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
    EXPECT_FALSE(view.Layout().Scout);
    EXPECT_EQ(view.Layout().Source, TRQViewRect{});
}
