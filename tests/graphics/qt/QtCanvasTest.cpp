#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/qt/QtGraphicsCanvas.h"
#include "support/qt/QtTestSupport.h"

namespace {

struct tQtSurface
{
    std::vector<std::uint32_t> pixels;
    CQtGraphicsCanvas canvas;
    CGraphicsLayer layer;
    tQtSurface(int w, int h) : pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFF), canvas(pixels.data(), w, h, w * 4)
    {
        qttest::EnsureQtApplication();
        layer.SetCanvas(&canvas);
        RegisterGraphicClasses();
    }
    QRgb At(int x, int y) { return canvas.GetImage().pixel(x, y) & 0xFFFFFF; }
};

} // namespace

TEST(QtGraphicsCanvas, CopyLinesLandOnTruncatedPixels)
{
    tQtSurface s(40, 20);
    s.layer.SetPenMode(pmCopy);
    s.layer.SetPenColor(clRed);
    s.layer.SetPenWidth(1);
    s.layer.DrawLine(CGPoint(10.9, 5.2), CGPoint(20.7, 5.9));
    EXPECT_EQ(0xFF0000u, s.At(10, 5)); // red at x 10 (10.9 truncated)
    EXPECT_EQ(0xFF0000u, s.At(19, 5));
    EXPECT_EQ(0xFFFFFFu, s.At(20, 5)); // the end point is not drawn
    EXPECT_EQ(0xFFFFFFu, s.At(9, 5));
    EXPECT_EQ(0xFFFFFFu, s.At(15, 6));
    // the buffer is painted in place
    EXPECT_EQ(0xFF0000u, s.pixels[5 * 40 + 12] & 0xFFFFFF);
}

TEST(QtGraphicsCanvas, XorBandTwiceRestoresTheBuffer)
{
    tQtSurface s(64, 48);
    s.layer.SetPenMode(pmCopy);
    s.layer.SetPenColor(0x336699);
    s.layer.SetBrushStyle(bsSolid);
    s.layer.SetBrushColor(0x0080FF);
    s.layer.DrawRectangle(CGPoint(5, 5), CGPoint(40, 30));
    s.layer.DrawCircle(CGPoint(30, 30), 12);
    std::vector<std::uint32_t> before = s.pixels;

    s.layer.SetPenMode(pmXor);
    s.layer.SetPenColor(clAqua);
    s.layer.SetPenWidth(3);
    s.layer.SetBrushStyle(bsClear);
    s.layer.DrawLine(CGPoint(0, 0), CGPoint(63, 47));
    s.layer.DrawRectangle(CGPoint(10, 10), CGPoint(50, 40));
    EXPECT_NE(before, s.pixels);
    s.layer.DrawLine(CGPoint(0, 0), CGPoint(63, 47));
    s.layer.DrawRectangle(CGPoint(10, 10), CGPoint(50, 40));
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i] & 0xFFFFFF, s.pixels[i] & 0xFFFFFF) << "pixel " << i;
}

TEST(QtGraphicsCanvas, TextAtTenPoints)
{
    tQtSurface s(200, 60);
    s.layer.SetFontName("DejaVu Sans");
    s.layer.SetFontSize(10);
    s.layer.SetFontColor(clBlack);
    s.layer.SetBrushStyle(bsClear);
    int h = s.layer.GetTextHeight("Xg");
    // 10 points at 96 dpi are 13 pixels; the line height adds the leading
    EXPECT_GE(h, 13);
    EXPECT_LE(h, 18);
    EXPECT_GT(s.layer.GetTextWidth("WWW"), s.layer.GetTextWidth("i"));
    s.layer.DrawText(CGPoint(10.7, 20.2), "Xg");
    QImage img = s.canvas.GetImage();
    int top = 1000, bottom = -1, left = 1000;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(top, 20);
    EXPECT_LT(bottom, 20 + h);
    EXPECT_GE(left, 10);
    EXPECT_GE(bottom - top + 1, 9); // the glyphs are about 13 pixels tall, not a tiny default
}

TEST(QtGraphicsCanvas, FarCoordinatesAreClippedNotWalked)
{
    tQtSurface s(50, 50);
    s.layer.SetPenMode(pmCopy);
    s.layer.SetPenColor(clRed);
    s.layer.SetPenWidth(1);
    // a line across the whole canvas range still lands on its pixels here
    s.layer.DrawLine(CGPoint(-1e12, 10), CGPoint(1e12, 10));
    EXPECT_EQ(0xFF0000u, s.At(0, 10));
    EXPECT_EQ(0xFF0000u, s.At(49, 10));
    EXPECT_EQ(0xFFFFFFu, s.At(25, 11));
    s.layer.SetPenWidth(5);
    s.layer.DrawLine(CGPoint(-1e12, -1e12), CGPoint(1e12, 1e12));
    s.layer.SetBrushStyle(bsClear);
    s.layer.DrawCircle(CGPoint(25, 25), 1e12);
    s.layer.DrawRectangle(CGPoint(-1e12, -1e12), CGPoint(1e12, 1e12));
    s.layer.DrawText(CGPoint(1e12, 1e12), "far away");
    EXPECT_EQ(0xFF0000u, s.At(25, 25));
}
