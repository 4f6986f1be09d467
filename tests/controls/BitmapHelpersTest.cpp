/*
 * Checks gradient colours as plain numbers and then as painted pixels, together with blending a
 * logo at a constant opacity. The pixel tests draw into a QImage and end the painter before
 * reading it back. Colours are picked so that the expected value follows directly from the row,
 * column or opacity.
 */
#include <gtest/gtest.h>

#include "controls/Gradient.h"
#include "controls/qt/BitmapHelpers.h"
#include "support/qt/QtTestSupport.h"

#include <QPainter>

// Each channel is from + (to - from) * k / n, rounded down: halfway from FF0000 to 0000FF, red and
// blue are both 127.5 and become 7F. With k running to n - 1, the last of 255 lines is FE, not FF.
// For n = 0 the start colour comes back instead of a division by zero.
TEST(Gradient, LineColoursRunLinearlyAndNeverReachTheEnd)
{
    struct Case {
        std::uint32_t from, to;
        int k, n;
        std::uint32_t expected;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0, 255, 0x000000},   {0x000000, 0xFFFFFF, 128, 255, 0x808080},
        {0x000000, 0xFFFFFF, 254, 255, 0xFEFEFE}, {0xFF0000, 0x0000FF, 1, 2, 0x7F007F},
        {0x102030, 0x102030, 7, 9, 0x102030},     {0xFFFFFF, 0x000000, 1, 3, 0xAAAAAA},
        {0x123456, 0xFFFFFF, 0, 0, 0x123456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GradientLineColor(c.from, c.to, c.k, c.n), c.expected) << c.k << "/" << c.n;
}

TEST(BitmapHelpers, VerticalGradientGivesOneGreyPerRow)
{
    qttest::EnsureQtApplication();
    QImage image(4, 255, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    FillGradient(&painter, Qt::black, Qt::white, QRect(0, 0, 4, 255), true);
    // A rectangle of height 0 must paint nothing; a green row would fail the grey checks below.
    FillGradient(&painter, Qt::green, Qt::green, QRect(0, 0, 4, 0), true);
    painter.end();
    for (int y : {0, 1, 100, 254})
        EXPECT_EQ(qttest::ColorAt(image, {2, y}), QColor(y, y, y)) << y;

    QImage across(10, 2, QImage::Format_RGB32);
    QPainter p2(&across);
    FillGradient(&p2, QColor(0, 0, 0), QColor(100, 0, 0), QRect(0, 0, 10, 2), false);
    p2.end();
    // Column 9 of 10 gives 100 * 9 / 10 = 90.
    EXPECT_EQ(qttest::ColorAt(across, {9, 1}).red(), 90);
}

TEST(BitmapHelpers, BlendedDrawingUsesTheConstantOpacity)
{
    qttest::EnsureQtApplication();
    QImage logo(10, 10, QImage::Format_ARGB32_Premultiplied);
    logo.fill(QColor(255, 255, 255));
    for (int opacity : {0, 255}) {
        QImage target(20, 20, QImage::Format_RGB32);
        target.fill(Qt::black);
        QPainter painter(&target);
        // Opacity 0 still reports success although no pixel changes. At 255 the logo covers 100 of
        // the 400 pixels, which leaves 300 black.
        EXPECT_TRUE(DrawBitmapBlendedAt(logo, &painter, opacity, 5, 5));
        painter.end();
        const QColor expected = opacity ? QColor(Qt::white) : QColor(Qt::black);
        EXPECT_EQ(qttest::CountPixels(target, QRect(5, 5, 10, 10), expected), 100) << opacity;
        EXPECT_EQ(qttest::CountPixels(target, target.rect(), Qt::black), opacity ? 300 : 400);
    }
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    EXPECT_TRUE(DrawBitmapBlended(logo, &painter, 128, QRect(0, 0, 4, 3)));
    EXPECT_FALSE(DrawBitmapBlended(QImage(), &painter, 128, QRect(0, 0, 4, 3)));
    painter.end();
    // White at 128 of 255 over black gives grey 128. Pixel (3, 2) is the last one inside the 4 by
    // 3 rectangle and (4, 2) the first beyond it.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(target, {3, 2}), QColor(128, 128, 128), 1));
    EXPECT_EQ(qttest::ColorAt(target, {4, 2}), QColor(Qt::black));
    EXPECT_FALSE(DrawBitmapBlended(logo, nullptr, 128, QRect(0, 0, 4, 3)));
}

TEST(BitmapHelpers, GradientWithLogoPutsTheLogoInTheBottomRightCorner)
{
    qttest::EnsureQtApplication();
    QImage logo(8, 6, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    logo.setPixelColor(7, 5, QColor(255, 255, 255));
    logo.setPixelColor(0, 0, QColor(255, 255, 255));
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter painter(&target);
    // The logo's origin is 10 + 20 - 8 = 22 across and 5 + 20 - 6 = 19 down. The gradient contains
    // no red, so the red channel shows the logo alone.
    PaintGradientWithLogo(&logo, &painter, QColor(0, 0, 0), QColor(0, 0, 200), QRect(10, 5, 20, 20));
    painter.end();
    EXPECT_EQ(qttest::ColorAt(target, {9, 5}), QColor(Qt::red));
    EXPECT_EQ(qttest::ColorAt(target, {10, 5}), QColor(0, 0, 0));
    // Row 10 of 20 gives blue 200 * 10 / 20 = 100.
    EXPECT_EQ(qttest::ColorAt(target, {15, 15}), QColor(0, 0, 100));
    // Logo corners at (22, 19) and (29, 24), blended at 120 over the gradient.
    const QColor corner = qttest::ColorAt(target, {29, 24});
    EXPECT_NEAR(corner.red(), 120, 2);
    EXPECT_NEAR(qttest::ColorAt(target, {22, 19}).red(), 120, 2);
    EXPECT_EQ(qttest::ColorAt(target, {23, 19}).red(), 0);
    EXPECT_EQ(qttest::ColorAt(target, {30, 24}), QColor(Qt::red));
}
