// The information band rendered over Qt: as wide as the picture, white text
// on black, and burnt into an exported picture (screenshot of the result).

#include "exchange/ImageInfoText.h"
#include "exchange/qt/QtTextRenderer.h"

#include "controls/qt/TextBitmap.h"
#include "image/Image.h"
#include "support/qt/QtTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

// Checks the information band first as a bitmap and then inside a picture. The first test renders
// texts of different length and width and counts pixels; the second burns a text into a grey ramp
// and expects the added rows to hold only the ramp's two extreme values. Both need the Qt
// application before any text is drawn.
TEST(TextRenderer, TheBitmapIsAsWideAsAskedAndGrowsWithTheText)
{
    qttest::EnsureQtApplication();
    const QImage one = RenderTextBitmap("Name: Smith, John", 700, 400);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.width(), 700);
    EXPECT_EQ(one.format(), QImage::Format_Grayscale8);
    const QImage two = RenderTextBitmap("Name: Smith, John\r\nID: P-7", 700, 400);
    EXPECT_GT(two.height(), one.height());
    // A larger picture gets a larger font.
    EXPECT_GT(RenderTextBitmap("Name: Smith, John", 1400, 400).height(), one.height());
    int white = 0, black = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const int value = qGray(one.pixel(x, y));
            // Grey pixels at smoothed letter edges count as neither white nor black, so the limits
            // below are loose bounds, not exact shares.
            white += value == 255;
            black += value == 0;
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_GT(black, one.width() * one.height() / 2);
    // The margin is background.
    for (int x = 0; x < one.width(); ++x) {
        EXPECT_EQ(qGray(one.pixel(x, 0)), 0);
    }
    EXPECT_TRUE(RenderTextBitmap("", 700, 400).isNull());
}

TEST(TextRenderer, AnExportedPictureWithItsBand)
{
    qttest::EnsureQtApplication();
    CSafePtr<CImage> image(new CImage(400, 240, 8, 1, 1, CImage::TypeGrey));
    unsigned char* pixels = image->GetFrameBuffer(0);
    for (unsigned y = 0; y < 240; ++y) {
        for (unsigned x = 0; x < 400; ++x) {
            // Values run from 40, at x + y = 0, to 199, at x + y = 159, and then start again at
            // 40.
            pixels[y * 400 + x] = static_cast<unsigned char>(40 + (x + y) % 160);
        }
    }
    image->orientation = 7;
    image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
    ASSERT_TRUE(BurnImageInfoText(image, "Name: John Smith\r\nID: P-7\r\nTooth numbering: 11, 12", MakeQtTextRenderer()));
    ASSERT_GT(image->height, 240u);
    // This QImage uses the picture's buffer without copying, at 400 bytes per row; copy() gives
    // the screenshot pixels of its own.
    QImage shot(image->GetFrameBuffer(0), 400, static_cast<int>(image->height), 400, QImage::Format_Grayscale8);
    qttest::SaveScreenshot(shot.copy(), "export_information_band");
    // The band's pixels are the picture's minimum (40) or maximum (199).
    int text = 0;
    for (unsigned y = 240; y < image->height; ++y) {
        for (unsigned x = 0; x < 400; ++x) {
            const unsigned char value = image->GetFrameBuffer(0)[y * 400 + x];
            ASSERT_TRUE(value == 40 || value == 199) << int(value);
            text += value == 199;
        }
    }
    EXPECT_GT(text, 50);
}
