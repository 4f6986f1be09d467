/*
 * Checks the colour display through its public calls: each test gives it a three-byte-per-pixel
 * image, sets bounds, zoom or pan, and compares what it reports or paints with values worked out
 * by hand. Three tests share the 8 x 4 picture from MakeColour, whose two differently coloured
 * halves show where a pixel went. The last one uses a larger image, because panning needs a
 * picture bigger than its control. Where pixels are checked, Paint must run first, since the
 * buffer holds nothing of the image before it.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "view/ColorImage.h"

namespace {

// 8 x 4 colour image: left half red, right half blue (stored blue, green, red).
CSafePtr<CImage> MakeColour()
{
    CSafePtr<CImage> image(new CImage(8, 4, 8, 3, 1, 2));
    unsigned char* p = image->GetFrameBuffer(0);
    // The index runs over all 8 * 4 pixels row by row, so i % 8 is the column: i = 11 is column 3
    // of row 1, hence red.
    for (unsigned i = 0; i < 32; ++i) {
        const bool left = i % 8 < 4;
        p[i * 3 + 0] = left ? 0 : 255;
        p[i * 3 + 1] = 0;
        p[i * 3 + 2] = left ? 255 : 0;
    }
    image->orientation = 7;
    return image;
}

} // namespace

TEST(ColorImage, PaintsTheColoursFittedIntoTheControl)
{
    TRQColorImage display;
    display.SetBounds(0, 0, 80, 80);
    display.SetImageData(MakeColour());
    // The width sets the fit: 80 / 8 = 10 is smaller than 80 / 4 = 20, so the picture is 80 x 40.
    // The resulting 1000 % lies above the 500 % at which a zoom set by hand stops.
    EXPECT_EQ(display.GetMinimizedImageWidth(), 80);
    EXPECT_EQ(display.GetMinimizedImageHeight(), 40);
    EXPECT_EQ(display.GetZoomPercentage(), CurrencyFromInt(1000));
    TRQPixelBuffer buffer(80, 80);
    TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, 80, 80});
    display.Paint(canvas);
    EXPECT_TRUE(display.GetLastPaintSuccessful());
    // The buffer holds red in the high byte, unlike the image's blue, green, red order. At ten
    // screen pixels per image pixel, x = 10 falls in column 1 and x = 70 in column 7.
    EXPECT_EQ(buffer.Pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(buffer.Pixel(70, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(buffer.Pixel(10, 60) & 0xFFFFFF, ColorToRGB(clYellow)); // background below the image
    int x = 0, y = 0;
    ASSERT_TRUE(display.GetPixelPositionInOriginalImage(79, 39, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 3);
    EXPECT_FALSE(display.GetPixelPositionInOriginalImage(10, 60, x, y));
    TColor colour = 0;
    ASSERT_TRUE(display.GetOriginalPixelValueAt(10, 10, colour));
    EXPECT_EQ(colour, clRed);
}

TEST(ColorImage, ZoomClampsAndTheInterfaceForwards)
{
    TRQColorImage display;
    display.SetImageData(MakeColour());
    TRQImageStubInterface* face = display.GetImageStubInterface();
    // Fitting is switched off first so that the zoom comes from the setter and not from the
    // control's size.
    face->SetFitToView(false);
    face->SetZoomPercentage(CurrencyFromInt(900));
    EXPECT_EQ(face->GetZoomPercentage(), CurrencyFromInt(500));
    face->SetZoomPercentage(0);
    EXPECT_EQ(face->GetZoomPercentage(), CurrencyFromInt(1));
    EXPECT_EQ(face->GetPseudoColorWindowWidth(), 0);
    EXPECT_EQ(face->GetNewPseudoColorWindowOffset(1, 1), 0);
    EXPECT_EQ(face->GetImageControl(), &display);
    // With no display behind it, the interface still answers, with zero and false.
    TRQColorImageStubIFImpl empty(nullptr);
    EXPECT_EQ(empty.GetZoomPercentage(), 0);
    EXPECT_FALSE(empty.GetFitToView());
}

TEST(ColorImage, RotationsAndFlipsAreUndoneInReverse)
{
    TRQColorImageEx display;
    auto image = MakeColour();
    display.SetImageData(image);
    int events = 0;
    display.OnUndoEventGenerated = [&](TObject*) { ++events; };
    ASSERT_TRUE(display.RotateRight());
    ASSERT_TRUE(display.FlipHorizontal());
    EXPECT_EQ(events, 2);
    // The turn changes 8 x 4 into 4 x 8 and the flip keeps that size. The test's own pointer sees
    // it because the display edits the shared image in place.
    EXPECT_EQ(image->width, 4u);
    TRQUndoOperationType type{};
    std::string caption;
    ASSERT_TRUE(display.TypeOfLastOperation(type, caption));
    EXPECT_EQ(type, uotFlip);
    std::int64_t stamp = 0;
    EXPECT_TRUE(display.TimeStampOfLastOperation(stamp));
    // Undo overwrites type with the kind of operation it took back, newest first.
    ASSERT_TRUE(display.Undo(type));
    EXPECT_EQ(type, uotFlip);
    ASSERT_TRUE(display.Undo(type));
    EXPECT_EQ(type, uotRotate);
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->GetFrameBuffer(0)[2], 255); // top-left red again
    EXPECT_FALSE(display.Undo(type));
    TRQColorImageEx none;
    EXPECT_FALSE(none.RotateLeft());
    EXPECT_FALSE(none.TimeStampOfLastOperation(stamp));
}

// A zoom about a clicked point keeps the clicked image pixel under the
// pointer (within one screen pixel) step after step; a zoom without a click
// keeps the middle of the view.
TEST(ColorImage, ZoomAboutAClickKeepsTheClickedPixel)
{
    CSafePtr<CImage> image(new CImage(400, 300, 8, 3, 1, 2));
    image->orientation = 7;
    TRQColorImage display;
    display.SetBounds(0, 0, 100, 80);
    display.SetImageData(image);
    display.SetFitToView(false);
    display.SetZoomPercentage(CurrencyFromInt(100));
    display.SetPanPosX(150);
    display.SetPanPosY(100);
    TRQPixelBuffer buffer(100, 80);
    TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, 100, 80});
    display.Paint(canvas);
    const int clickX = 80, clickY = 15;
    // The steps go up by 1.3 twice and down again; the last value is in ten-thousandths, so 769200
    // is 76.92 %, about 100 / 1.3.
    for (const Currency zoom : {CurrencyFromInt(130), CurrencyFromInt(169), CurrencyFromInt(130), Currency{769200}}) {
        SCOPED_TRACE(zoom);
        // The middle of the clicked control pixel in the image, and where that
        // image point shows after the step.
        const double ux = (display.GetPanPosX() + clickX + 0.5) * 400 / display.GetMinimizedImageWidth();
        const double uy = (display.GetPanPosY() + clickY + 0.5) * 300 / display.GetMinimizedImageHeight();
        display.SetCenterOfInterestForZooming(clickX, clickY);
        display.SetZoomPercentage(zoom);
        display.Paint(canvas);
        EXPECT_NEAR(ux * display.GetMinimizedImageWidth() / 400 - display.GetPanPosX(), clickX + 0.5, 1.0);
        EXPECT_NEAR(uy * display.GetMinimizedImageHeight() / 300 - display.GetPanPosY(), clickY + 0.5, 1.0);
    }
    int mx = 0, my = 0;
    ASSERT_TRUE(display.GetPixelPositionInOriginalImage(50, 40, mx, my));
    // No new click is set here, so the middle of the 100 x 80 view, (50, 40), must hold instead of
    // the last clicked point.
    display.SetZoomPercentage(CurrencyFromInt(100));
    display.Paint(canvas);
    int nx = 0, ny = 0;
    ASSERT_TRUE(display.GetPixelPositionInOriginalImage(50, 40, nx, ny));
    EXPECT_NEAR(nx, mx, 2);
    EXPECT_NEAR(ny, my, 2);
}
