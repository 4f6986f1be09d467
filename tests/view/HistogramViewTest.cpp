/*
 * Takes a small image with known grey levels through the histogram view, first at the model, which
 * turns counts into bars with column, height and colour, then at the Qt widget, which paints them.
 * Draw has three outcomes: bars, background only, or false, on which the widget keeps its last
 * picture. Type and range are set before the image interface is attached.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/HistogramView.h"
#include "view/RQImage.h"
#include "view/qt/HistogramView.h"

namespace {

// 8-bit image: half the pixels 10, a quarter 200, a quarter 250.
CSafePtr<CImage> MakeHistogramImage()
{
    CSafePtr<CImage> image(new CImage(64, 64, 8, 1, 1));
    std::vector<std::uint8_t> pixels(64 * 64);
    // Of 4096 pixels, 2048 get 10 and 1024 each get 200 and 250.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 < 2 ? 10 : i % 4 == 2 ? 200 : 250;
    image->WriteFramePixels(0, pixels.data(), 64 * 64, 0);
    image->orientation = 7;
    return image;
}

} // namespace

// Without an image source Draw still returns true, with the background flag set and no bars. A
// negative minimum is clamped to 0.
TEST(HistogramView, WithoutInterfaceOnlyTheBackground)
{
    THistogramViewModel model;
    std::vector<TRQHistogramBar> bars;
    bool background = false;
    EXPECT_TRUE(model.Draw(300, 100, bars, background));
    EXPECT_TRUE(background);
    EXPECT_TRUE(bars.empty());
    model.SetMinValue(-4);
    EXPECT_EQ(model.MinValue, 0);
}

TEST(HistogramView, BarsFollowTheCountsAndTheDisplayGreyLevels)
{
    TRQImage display;
    display.SetImage(MakeHistogramImage());
    THistogramViewModel model;
    int repaints = 0;
    model.OnInvalidate = [&] { ++repaints; };
    model.HistogramType = htOriginalHistogram;
    model.UseAutoMinMax = false;
    // A range of 256 values over 256 columns puts grey value n in column n, so columns can be
    // checked as grey values.
    model.MinValue = 0;
    model.MaxValue = 256;
    model.SetImageDataInterface(display.GetCustomImageInterface());
    EXPECT_GT(repaints, 0);
    std::vector<TRQHistogramBar> bars;
    bool background = false;
    ASSERT_TRUE(model.Draw(256, 100, bars, background));
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].Column, 10);
    EXPECT_EQ(bars[0].Height, 99); // the peak fills the height
    EXPECT_EQ(bars[1].Column, 200);
    // Half the peak count: 1024 / 2048 * 99 = 49.5, truncated to 49.
    EXPECT_EQ(bars[1].Height, 49);
    EXPECT_EQ(bars[2].Column, 250);
    // Colour coded: brighter values draw brighter bars.
    EXPECT_LT(bars[0].Color & 0xFF, bars[2].Color & 0xFF);
    model.ColorCodeHistogram = false;
    ASSERT_TRUE(model.Draw(256, 100, bars, background));
    EXPECT_EQ(bars[1].Color, 0u);
    // Peak limit: the highest count is cut to the second.
    model.LimitHistogramPeakValueCount = 2;
    ASSERT_TRUE(model.Draw(256, 100, bars, background));
    EXPECT_EQ(bars[0].Height, bars[1].Height);
    model.SetImageDataInterface(nullptr);
}

TEST(HistogramView, WidgetPaintsTheBars)
{
    qttest::EnsureQtApplication();
    TRQImage display;
    display.SetImage(MakeHistogramImage());
    TRQHistogramView view;
    view.resize(256, 100);
    view.Model().HistogramType = htOriginalHistogram;
    view.Model().UseAutoMinMax = false;
    view.Model().MaxValue = 256;
    view.Model().ColorCodeHistogram = false;
    view.SetImageDataInterface(display.GetCustomImageInterface());
    const QImage grab = qttest::GrabImage(&view);
    // The bar in column 10 is 99 high and covers y = 50, column 100 has no bar, and the one in
    // column 200 is 49 high, so it covers y = 80 but not y = 20.
    EXPECT_EQ(qttest::ColorAt(grab, QPoint(10, 50)), QColor(0, 0, 0));
    EXPECT_EQ(qttest::ColorAt(grab, QPoint(100, 50)), QColor(255, 255, 0));
    EXPECT_EQ(qttest::ColorAt(grab, QPoint(200, 80)), QColor(0, 0, 0));
    EXPECT_EQ(qttest::ColorAt(grab, QPoint(200, 20)), QColor(255, 255, 0));
    qttest::SaveScreenshot(grab, "histogram_view");
    view.SetImageDataInterface(nullptr);
}

TEST(HistogramView, NoHistogramLeavesThePreviousPicture)
{
    qttest::EnsureQtApplication();
    TRQImage display;
    display.SetImage(MakeHistogramImage());
    TRQHistogramView view;
    view.resize(256, 100);
    view.Model().HistogramType = htOriginalHistogram;
    view.Model().UseAutoMinMax = false;
    view.Model().MaxValue = 256;
    view.Model().ColorCodeHistogram = false;
    view.SetImageDataInterface(display.GetCustomImageInterface());
    const QImage before = qttest::GrabImage(&view);
    TRQImage empty; // no image: no histogram
    view.SetImageDataInterface(empty.GetCustomImageInterface());
    std::vector<TRQHistogramBar> bars;
    bool background = false;
    EXPECT_FALSE(view.Model().Draw(256, 100, bars, background));
    EXPECT_EQ(qttest::GrabImage(&view), before);
    // empty is destroyed before view, so the view lets go of its interface first.
    view.SetImageDataInterface(nullptr);
}
