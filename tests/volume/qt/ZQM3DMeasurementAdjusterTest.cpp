// The 3D measurement adjuster rendered to an image: the two slice strips
// with the ray, the tick and the slice numbers; the slice images are asked
// for once and kept per measurement.

#include <gtest/gtest.h>

#include <QTest>

#include "support/qt/QtTestSupport.h"
#include "volume/qt/ZQM3DMeasurementAdjuster.h"

namespace zqm_3d_measurement_adjuster_test {

namespace {

TZQM3DMeasurement Measurement(int startSlice, int endSlice)
{
    TZQM3DMeasurement m;
    m.Guid = "guid-1";
    m.Color = 0x00FFFF;  // yellow
    m.NavStartPos.Pos = TPoint{10, 10};
    m.NavEndPos.Pos = TPoint{200, 10};
    m.SliceStartPos.SliceIndex = startSlice;
    m.SliceStartPos.InnerLimitPos = TPoint{50, 10};
    m.SliceStartPos.OuterLimitPos = TPoint{50, 90};
    m.SliceStartPos.CurrentPos = TPoint{50, 50};
    m.SliceEndPos.SliceIndex = endSlice;
    m.SliceEndPos.InnerLimitPos = TPoint{20, 50};
    m.SliceEndPos.OuterLimitPos = TPoint{80, 50};
    m.SliceEndPos.CurrentPos = TPoint{50, 50};
    return m;
}

TEST(ZQM3DMeasurementAdjusterRender, StripsRayTickAndNumbers)
{
    qttest::EnsureQtApplication();
    TZQM3DMeasurementAdjuster adjuster;
    std::vector<int> asked;
    adjuster.OnGetSliceBitmap = [&](int slice, QImage& image) {
        asked.push_back(slice);
        image = QImage(100, 100, QImage::Format_RGB32);
        image.fill(slice == 3 ? QColor(0x40, 0x40, 0x40) : QColor(0x80, 0x80, 0x80));
    };
    adjuster.SetSliceCount(100);
    adjuster.SetMeasurement(Measurement(3, 7));
    EXPECT_EQ(asked, (std::vector<int>{3, 7}));
    adjuster.SetMeasurement(Measurement(3, 7));
    EXPECT_EQ(asked.size(), 2u) << "kept for the same measurement";
    const QImage bitmap = adjuster.RenderToBitmap();
    ASSERT_EQ(bitmap.size(), QSize(100, 100));
    qttest::SaveScreenshot(bitmap.scaled(300, 300), "measurement_adjuster");
    // Left strip: slice 3's grey, the vertical yellow ray at x = 50 - 25.
    EXPECT_EQ(bitmap.pixelColor(10, 95), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(bitmap.pixelColor(25, 30), QColor(Qt::yellow));
    // Its tick is horizontal through (25, 50).
    EXPECT_EQ(bitmap.pixelColor(22, 50), QColor(Qt::yellow));
    // Right strip: slice 7's grey and the horizontal ray at y = 50.
    EXPECT_EQ(bitmap.pixelColor(90, 90), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(bitmap.pixelColor(60, 50), QColor(Qt::yellow));
    // The slice numbers in aqua over blue at the top-left of each view.
    bool aqua = false;
    for (int y = 0; y < 20 && !aqua; ++y) {
        for (int x = 0; x < 15 && !aqua; ++x) {
            aqua = bitmap.pixelColor(x, y) == QColor(Qt::cyan);
        }
    }
    EXPECT_TRUE(aqua);
}

TEST(ZQM3DMeasurementAdjusterRender, MissingSlicesStayBlackAndAreAskedAgain)
{
    qttest::EnsureQtApplication();
    TZQM3DMeasurementAdjuster adjuster;
    int asked = 0;
    adjuster.OnGetSliceBitmap = [&](int, QImage& image) {
        ++asked;
        image = QImage(50, 50, QImage::Format_RGB32);  // wrong size: ignored
    };
    adjuster.SetSliceCount(100);
    adjuster.SetMeasurement(Measurement(3, 3));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(adjuster.HasSliceImage(3));
    EXPECT_EQ(adjuster.RenderToBitmap().pixelColor(10, 95), QColor(Qt::black));
    adjuster.SetMeasurement(Measurement(3, 3));
    EXPECT_EQ(asked, 4);
    adjuster.SetSliceCount(0);
    EXPECT_TRUE(adjuster.RenderToBitmap().isNull());
}

TEST(ZQM3DMeasurementAdjusterMouse, PicksOnTheRayAndReportsTheSliceBeside)
{
    qttest::EnsureQtApplication();
    TZQM3DMeasurementAdjuster adjuster;
    adjuster.resize(208, 224);  // area (4, 4, 204, 204): n = 100, zoom 2
    adjuster.SetSliceCount(100);
    adjuster.SetMeasurement(Measurement(3, 7));
    EXPECT_EQ(adjuster.GetZoomFactor(), 20000);
    std::vector<std::string> events;
    adjuster.OnPointPicked = [&](const std::string& guid, int x, int y, bool start) {
        events.push_back(guid + " " + std::to_string(x) + "," + std::to_string(y) + (start ? " start" : " end"));
    };
    adjuster.OnSliceClicked = [&](int slice) { events.push_back("slice " + std::to_string(slice)); };
    QTest::mouseClick(&adjuster, Qt::LeftButton, {}, QPoint(4 + 50, 4 + 120));
    QTest::mouseClick(&adjuster, Qt::LeftButton, {}, QPoint(4 + 10, 4 + 10));
    EXPECT_EQ(events, (std::vector<std::string>{"guid-1 50,60 start", "slice 3"}));
}

}  // namespace

}  // namespace zqm_3d_measurement_adjuster_test
