// The slice navigator painted offscreen: the dashed range limits and solid
// active course, the mask of unaccepted slices, the angle dial, a measurement
// with its "~12.5 mm" label, the indicator strip, and a slice drag.

#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

namespace {

TZQMSliceScoutInfo Scout(int n, int size)
{
    TZQMSliceScoutInfo info;
    info.SliceCount = n;
    CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 8, 1, CImage::TypeGrey));
    std::memset(image->GetFrameBuffer(0), 200, std::size_t(size) * size);
    info.ScoutImage = image;
    int* map = new int[256 * std::size_t(n)];
    for (int row = 0; row < 256; ++row) {
        for (int s = 0; s < n; ++s) {
            map[row * n + s] = s * 255 / (n - 1);
        }
    }
    info.SliceMap = TIntPtr(map);
    return info;
}

bool IsColour(QColor c, int r, int g, int b, int tolerance = 40)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

TEST(ZQMSliceScoutPanelPaint, CoursesMaskDialLabelAndStrip)
{
    qttest::EnsureQtApplication();
    TZQMSliceScoutPanel panel;
    panel.resize(256, 276);
    panel.SetSliceScoutInfo(Scout(17, 256));
    std::vector<bool> accepted(17, true);
    accepted[15] = accepted[16] = false;
    panel.SetAcceptedSlices(accepted);
    panel.SetHideUnacceptedSlices(true);
    panel.SetSliceAngles(std::vector<std::string>(17, "30"));
    panel.SetArea(6);
    panel.SetActiveSlice(8);
    panel.SetVisibleSliceRange(4, 12);
    panel.SetShowAngleButton(true);
    panel.Model().DialShown = true;
    TZQM3DMeasurement m;
    m.Guid = "m1";
    m.Length = 12.5;
    m.NavStartPos.Pos = TPoint{20, 180};
    m.NavEndPos.Pos = TPoint{100, 180};
    m.LengthPos.Pos = TPoint{20, 190};
    m.Color = 0x0000FF;
    m.TextColor = 0x000000;
    panel.Set3DMeasurements({m});
    const QImage shot = panel.grab().toImage();

    qttest::SaveScreenshot(&panel, "slice_navigator");
    // The active slice 8 runs solid green at x = 127 from top to bottom.
    for (int y : {3, 60, 130, 200, 250}) {
        EXPECT_TRUE(IsColour(shot.pixelColor(127, y), 0, 128, 0, 10)) << "y " << y;
    }
    // The range limit at slice 4 (x = 63) is dashed: red and grey rows alternate.
    int red = 0, plain = 0;
    for (int y = 10; y < 240; ++y) {
        const QColor c = shot.pixelColor(63, y);
        red += IsColour(c, 255, 0, 0, 10);
        plain += IsColour(c, 200, 200, 200, 60);
    }
    EXPECT_GT(red, 40);
    EXPECT_GT(plain, 40);
    // Slices 15 and 16 are masked black from the course of 15 to the right edge.
    EXPECT_EQ(shot.pixelColor(250, 100), QColor(Qt::black));
    EXPECT_FALSE(IsColour(shot.pixelColor(200, 100), 0, 0, 0, 10));
    // The dial (blended) in the lower right corner shows the light sector of
    // +30 degrees clockwise from twelve o'clock, the dark rest elsewhere.
    const QColor light = shot.pixelColor(256 - 68 + 38, 256 - 84 + 30);
    const QColor dark = shot.pixelColor(256 - 68 + 20, 256 - 84 + 50);
    EXPECT_GT(light.green(), dark.green());
    // The measurement's line and its label "~12.5 mm" in black.
    EXPECT_TRUE(IsColour(shot.pixelColor(60, 180), 255, 0, 0, 10));
    int black = 0;
    for (int y = 190; y < 205; ++y) {
        for (int x = 20; x < 80; ++x) {
            const QColor c = shot.pixelColor(x, y);
            black += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    }
    EXPECT_GT(black, 20);
    EXPECT_EQ(panel.Model().LabelText(panel.Model().Measurements[0], false), "~12.5 mm");
    // The strip names the area, the image and its angle.
    EXPECT_EQ(panel.Model().IndicatorText(), "Mandibular Right Molar, Image=9, Angle = 30 \xC2\xB0");
}

TEST(ZQMSliceScoutPanelMouse, DraggingPicksSlicesAndTheContextMenuTogglesFlags)
{
    qttest::EnsureQtApplication();
    TZQMSliceScoutPanel panel;
    panel.resize(256, 276);
    panel.SetSliceScoutInfo(Scout(17, 256));
    panel.SetEnabledFlag(true);
    std::vector<int> slices;
    int ends = 0;
    panel.Model().OnSliceChange = [&](int, bool byUser) {
        EXPECT_TRUE(byUser);
        slices.push_back(panel.Model().GetActiveSlice());
    };
    panel.Model().OnSliceChangeEnd = [&](int) { ++ends; };
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(64, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(128, 100), panel.mapToGlobal(QPointF(128, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(128, 100));
    EXPECT_EQ(slices, (std::vector<int>{4, 9}));
    EXPECT_EQ(ends, 1);
    int toggled = 0;
    panel.OnGraphicVisibilityChangedByUser = [&] { ++toggled; };
    panel.ContextMenu()->actions()[1]->trigger();
    EXPECT_FALSE(panel.Model().ShowBookmarks);
    EXPECT_FALSE(panel.ContextMenu()->actions()[1]->isChecked());
    EXPECT_EQ(toggled, 1);
}

}  // namespace
