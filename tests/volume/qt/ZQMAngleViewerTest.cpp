// The slice-angle curve strip painted offscreen: the guide lines, the two
// curves, the band, the highlight and a lock mark, and its click.

#include <gtest/gtest.h>

#include <QTest>

#include "support/qt/QtTestSupport.h"
#include "volume/qt/ZQMAngleViewer.h"

namespace {

TEST(ZQMAngleViewerPaint, DrawsGuidesCurvesBandHighlightAndLocks)
{
    qttest::EnsureQtApplication();
    TZQMAngleViewer viewer;
    viewer.resize(101, 100);
    const std::vector<std::string> suggested{"-15", "-15", "-15"};
    const std::vector<std::string> present{"10", "10", "10"};
    viewer.SetSliceAngles1(&suggested);
    viewer.SetSliceAngles2(&present);
    viewer.SetVisibleAreaBeginIndicator(0.2);
    viewer.SetVisibleAreaEndIndicator(0.4);
    viewer.SetHighLightPosition(0.7);
    viewer.SetSliceLocks({false, false, true});
    const QImage shot = viewer.grab().toImage();
    qttest::SaveScreenshot(&viewer, "angle_viewer");
    // The 0 degree line is black on row 50, the -15 line silver on row 75 (here
    // under the suggested curve, silver as well).
    EXPECT_EQ(shot.pixelColor(5, 50), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(5, 75), QColor(0xC0, 0xC0, 0xC0));
    // The present angles (10 degrees) in red on row 100 - round(100 * 40/60) = 33.
    EXPECT_EQ(shot.pixelColor(10, 33), QColor(Qt::red));
    // The band between columns 20 and 40 is light grey, white outside.
    EXPECT_EQ(shot.pixelColor(30, 10), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(shot.pixelColor(60, 10), QColor(Qt::white));
    // The highlight at column 70 in lime.
    EXPECT_EQ(shot.pixelColor(70, 10), QColor(0, 255, 0));
    // The lock mark of the last slice at the bottom right, in red.
    EXPECT_EQ(shot.pixelColor(98, 97), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(85, 97), QColor(Qt::white));
}

TEST(ZQMAngleViewerClick, ALockMarkReportsItsSlice)
{
    qttest::EnsureQtApplication();
    TZQMAngleViewer viewer;
    viewer.resize(101, 100);
    viewer.SetSliceLocks({false, false, false, false, true});
    std::vector<int> clicks;
    viewer.OnLockClick = [&](TZQMAngleViewer* sender, int slice) {
        EXPECT_EQ(sender, &viewer);
        clicks.push_back(slice);
    };
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(95, 95));
    QTest::mouseClick(&viewer, Qt::RightButton, {}, QPoint(96, 95));
    EXPECT_EQ(clicks, std::vector<int>{4});
}

}  // namespace
