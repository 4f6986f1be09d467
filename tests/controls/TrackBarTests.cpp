#include "controls/qt/TrackBar.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QColor Rgb(unsigned rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

TEST(TrackBar, OriginalStyleScreenshotAndFocusColours)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(220, 80);
    auto* holder = new QLineEdit(&form);  // takes the focus first
    holder->setGeometry(0, 62, 60, 16);
    auto* bar = new TRQTrackBar(&form);
    EXPECT_EQ(bar->geometry(), QRect(20, 20, 150, 40));
    bar->SetLineHeight(6);
    bar->SetPosition(25);
    form.show();
    holder->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(bar->hasFocus());
    QImage shot = qttest::GrabImage(bar);
    EXPECT_FALSE(qttest::SaveScreenshot(shot, "track_bar_original").empty());
    // Marker centre at trunc(114 * 0.25 + 6) = 34, track centre y 20.
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(34, 20), Rgb(0x00FF00), 0));
    // Track in its line colour left of the marker, background white around.
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(15, 19), Rgb(0xEEEEEE), 0));
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(15, 5), Qt::white, 0));
    // The value text lies right of the track.
    EXPECT_GT(qttest::CountPixels(shot, QRect(120, 5, 30, 30), Qt::black, 60), 3);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(0, 0, 150, 40), Rgb(0x009B00), 0), 0);

    // With the focus the marker and track darken.
    bar->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(bar->hasFocus());
    EXPECT_EQ(bar->CurrentMarkerColor(), Rgb(0x009B00));
    EXPECT_EQ(bar->CurrentLineColor(), Rgb(0x8A8A8A));
    shot = qttest::GrabImage(bar);
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(34, 20), Rgb(0x009B00), 0));
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(15, 19), Rgb(0x8A8A8A), 0));
    // A system colour is resolved before darkening (raw arithmetic would give black).
    bar->LineColor = clBtnFace;
    const QColor face = bar->palette().color(QPalette::Button);
    const QColor expected(std::max(face.red() - 100, 0), std::max(face.green() - 100, 0),
                          std::max(face.blue() - 100, 0));
    EXPECT_EQ(bar->CurrentLineColor(), expected);
    EXPECT_NE(bar->CurrentLineColor(), QColor(Qt::black));
    // Disabled colours.
    bar->SetTrackBarEnabled(false);
    EXPECT_EQ(bar->CurrentMarkerColor(), Rgb(0x808080));
    EXPECT_EQ(bar->CurrentLineColor(), Rgb(0xBBBBBB));
}

TEST(TrackBar, BothEndsStyleScreenshot)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(460, 80);
    auto* holder = new QLineEdit(&form);  // takes the focus first
    holder->setGeometry(0, 62, 60, 16);
    auto* bar = new TRQTrackBar(&form);
    bar->setGeometry(10, 10, 420, 50);
    bar->SetMinValue(-180);
    bar->SetMaxValue(180);
    bar->SetValueStyle(tbvsBothEndsOnTop);
    bar->SetFrameStyle(frsRaised);
    bar->SetPadding(10);
    bar->SetCaptionHeight(3);
    bar->SetLineHeight(5);
    bar->LineStyle = tbs3dsunken;
    bar->SetMarkerWidth(10);
    bar->SetTickMarkFrequency(1);
    bar->SetPosition(90);
    form.show();
    holder->setFocus();
    QApplication::processEvents();
    const QImage shot = qttest::GrabImage(bar);
    EXPECT_FALSE(qttest::SaveScreenshot(shot, "track_bar_both_ends").empty());
    EXPECT_EQ(bar->SmallFont().pointSize(), 7);
    // 361 ticks, one per unit over 400 pixels: nearly every column from x 10 to
    // 410 has a black tick at y 5.
    const int tickPixels = qttest::CountPixels(shot, QRect(10, 5, 401, 1), Qt::black, 0);
    EXPECT_GE(tickPixels, 355);
    EXPECT_LE(tickPixels, 361);
    // The pointed marker at trunc(400 * 0.75 + 10) = 310, in the marker colour.
    const int yc = 3 + (50 - 3) / 2;
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(311, yc + 2), Rgb(0x00FF00), 0));
    // The raised frame: a light top-left edge.
    EXPECT_FALSE(qttest::SameColor(shot.pixelColor(0, 25), Qt::white, 0));
}

TEST(TrackBar, KeysMouseAndOrientation)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(300, 300);
    auto* bar = new TRQTrackBar(&form);
    int changes = 0;
    bar->OnChange = [&changes](TRQTrackBar*) { ++changes; };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->GetPosition(), 51);
    QTest::keyClick(bar, Qt::Key_Up);  // not an arrow of a horizontal bar
    EXPECT_EQ(bar->GetPosition(), 51);
    EXPECT_EQ(changes, 1);
    // A right-button click takes the focus but does not move the marker.
    bar->clearFocus();
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(10, 20));
    EXPECT_TRUE(bar->hasFocus());
    EXPECT_EQ(bar->GetPosition(), 51);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(6, 20));
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(changes, 2);
    // Orientation swaps the size, except while loading.
    bar->SetOrientation(rqtbVertical);
    EXPECT_EQ(bar->size(), QSize(40, 150));
    bar->Loading = true;
    bar->SetOrientation(rqtbHorizontal);
    EXPECT_EQ(bar->size(), QSize(40, 150));
    // A form's own mouse handler replaces the built-in one.
    bar->Loading = false;
    bar->SetOrientation(rqtbVertical);
    int downs = 0;
    bar->OnMouseDown = [&downs](TRQTrackBar*, Qt::MouseButton, int, int) { ++downs; };
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(bar->GetPosition(), 0);
    // Disabled clicks and keys.
    bar->OnMouseDown = nullptr;
    int disabled = 0;
    bar->OnDisabledClick = [&disabled](TRQTrackBar*) { ++disabled; };
    bar->SetTrackBarEnabled(false);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(disabled, 2);
    EXPECT_EQ(bar->GetPosition(), 0);
}

TEST(TrackBar, RoundedFrameNeedsARectangle)
{
    qttest::EnsureQtApplication();
    TRQTrackBar bar;
    bar.resize(150, 40);
    QImage plain = qttest::GrabImage(&bar);
    // The default (rounded, empty rectangle) draws no frame: the corner stays white.
    EXPECT_TRUE(qttest::SameColor(plain.pixelColor(1, 1), Qt::white, 0));
    TRQFrameParams params;
    params.Rect = TRect{0, 0, 150, 40};
    params.RingWidth = 2;
    params.CornerSize = 6;
    bar.SetFrame(params);
    const QImage framed = qttest::GrabImage(&bar);
    EXPECT_TRUE(qttest::SameColor(framed.pixelColor(75, 0), QColor(0xC0, 0xC0, 0xC0), 0));
    EXPECT_TRUE(qttest::SameColor(framed.pixelColor(75, 7), QColor(0x80, 0x80, 0x80), 0));
}
