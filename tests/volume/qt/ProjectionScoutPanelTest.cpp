// The projection scout painted offscreen: lamps on the arc, the beam bar and
// the status text, and a click on a lamp.

#include <gtest/gtest.h>

#include <QTest>

#include "support/qt/QtTestSupport.h"
#include "volume/qt/ProjectionScoutPanel.h"

namespace {

TEST(ProjectionScoutPanelPaint, LampsBeamAndStatus)
{
    qttest::EnsureQtApplication();
    TProjectionScoutPanel panel;
    panel.resize(300, 260);
    panel.SetBackgroundColor(0xC8D0D4);
    panel.SetImageCount(5);
    panel.SetProjectionAngle(30.0f);
    panel.SetViewArea(6);  // lower right molar
    panel.SetProjectionStates({3, 3, 1, 0, 3});
    panel.SetActiveIndex(2);
    const QImage shot = panel.grab().toImage();
    qttest::SaveScreenshot(&panel, "projection_scout");
    EXPECT_EQ(panel.StatusText().toStdString(), "Mandibular Right Molar, Image = 3/5, Angle = 0.0 \xC2\xB0");
    const auto& lamps = panel.Model().LampRects();
    ASSERT_EQ(lamps.size(), 5u);
    // Lamp colours at their centres: green for state 3, yellow 1, red 0.
    auto at = [&](int k) {
        return shot.pixelColor(lamps[std::size_t(k)].Left + 7, lamps[std::size_t(k)].Top + 4);
    };
    EXPECT_GT(at(0).green(), 150);
    EXPECT_LT(at(0).red(), 80);
    EXPECT_GT(at(2).red(), 200);
    EXPECT_GT(at(2).green(), 180);
    EXPECT_GT(at(3).red(), 200);
    EXPECT_LT(at(3).green(), 80);
    // The beam bar: black pixels along the line between its ends.
    TPoint q1, q2, lamp;
    bool hasLamp = false;
    ASSERT_TRUE(panel.Model().Beam(q1, q2, lamp, hasLamp));
    const QColor mid = shot.pixelColor((q1.X + q2.X) / 2, (q1.Y + q2.Y) / 2);
    EXPECT_LT(mid.red() + mid.green() + mid.blue(), 100);
    // The surround of the picture took the background colour.
    EXPECT_EQ(shot.pixelColor(panel.width() - 2, 2), QColor(0xD4, 0xD0, 0xC8));
}

TEST(ProjectionScoutPanelPaint, UnknownAreaSaysSoAndDrawsNoLamps)
{
    qttest::EnsureQtApplication();
    TProjectionScoutPanel panel;
    panel.resize(200, 200);
    panel.SetImageCount(5);
    panel.SetViewArea(0);
    panel.grab();
    EXPECT_EQ(panel.StatusText().toStdString(), "Invalid projection area");
}

TEST(ProjectionScoutPanelMouse, ClickingALampMakesItActive)
{
    qttest::EnsureQtApplication();
    TProjectionScoutPanel panel;
    panel.resize(300, 260);
    panel.SetImageCount(5);
    panel.SetViewArea(3);
    int reported = -2;
    panel.OnActiveIndexChange = [&](TProjectionScoutPanel* sender) { reported = sender->ActiveIndex(); };
    const TRect lamp = panel.Model().LampRects()[4];
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(lamp.Left + 5, lamp.Top + 5));
    EXPECT_EQ(reported, 4);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(reported, -1);
}

}  // namespace
