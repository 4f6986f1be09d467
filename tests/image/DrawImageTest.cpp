/*
 * Checks where a picture lands in a target area and which pixel values arrive there, using images
 * small or plain enough to work out by hand. ImageTargetRect is tested alone, then DrawImage and
 * DrawImageToBitmap paint into QImages, where a colour filled in beforehand shows any pixel left
 * untouched. Images that cannot be drawn must leave that colour alone.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "ImageTestUtil.h"

namespace draw_image_test {

using namespace imagetest;

TEST(DrawImage, TargetRectangles)
{
    struct Case { int w, h; bool keep; QRect expected; };
    // A 100 by 50 image in 200 by 200 scales by 2 to 200 by 100 and is centred at y = (200 - 100)
    // / 2 = 50. In 202 by 100 the two spare columns are filled instead of left as bands.
    const Case cases[] = {
        {100, 50, true, QRect(0, 0, 100, 50)},   {200, 200, true, QRect(0, 50, 200, 100)},
        {202, 100, true, QRect(0, 0, 202, 100)}, {300, 100, true, QRect(50, 0, 200, 100)},
        {300, 100, false, QRect(0, 0, 300, 100)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageTargetRect(0, 0, c.w, c.h, 100, 50, c.keep), c.expected) << c.w << "x" << c.h;
    EXPECT_EQ(ImageTargetRect(10, 20, 200, 200, 100, 50, true), QRect(10, 70, 200, 100));
}

TEST(DrawImage, HeldRowsTopToBottomAtOwnSize)
{
    CImage image(3, 2, 8, 1, CImage::TypeGrey);
    const unsigned char px[6] = {10, 20, 30, 40, 50, 60};
    image.WriteFramePixels(0, px, 6, 0);
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    DrawImageToBitmap(&bitmap, &image, false);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(10, 10, 10));
    EXPECT_EQ(bitmap.pixel(2, 1), qRgb(60, 60, 60));

    CImage colour(3, 1, 8, 3, CImage::TypeColour);
    const unsigned char bgr[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Bytes 1, 2, 3 are blue, green, red, hence qRgb(3, 2, 1) below.
    colour.WriteFramePixels(0, bgr, 3, 0);
    QImage small(3, 1, QImage::Format_RGB32);
    DrawImageToBitmap(&small, &colour, true);
    EXPECT_EQ(small.pixel(0, 0), qRgb(3, 2, 1));
    EXPECT_EQ(small.pixel(2, 0), qRgb(9, 8, 7));
}

TEST(DrawImage, KeepAspectLeavesBandsUntouched)
{
    CImage image(100, 50, 8, 1, CImage::TypeGrey);
    image.Fill(200);
    QImage bitmap(200, 200, QImage::Format_RGB32);
    bitmap.fill(Qt::blue);
    QPainter painter(&bitmap);
    DrawImage(&painter, 200, 200, &image, true);
    painter.end();
    // The image covers rows 50 to 149, so rows 10 and 190 keep the blue.
    EXPECT_EQ(bitmap.pixel(100, 10), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(100, 100), qRgb(200, 200, 200));
    EXPECT_EQ(bitmap.pixel(100, 190), qRgb(0, 0, 255));
}

TEST(DrawImage, WideOrFloatImagesDrawNothing)
{
    CImage twelve(2, 2, 12, 2, CImage::TypeGrey);
    twelve.Fill(100);
    CImage real(2, 2, 32, 4, CImage::TypeFloat);
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    DrawImageToBitmap(&bitmap, &twelve, false);
    DrawImageToBitmap(&bitmap, &real, false);
    DrawImage(nullptr, 2, 2, &twelve, false);
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_TRUE(ImageToQImage(&twelve).isNull());
}

}  // namespace draw_image_test
