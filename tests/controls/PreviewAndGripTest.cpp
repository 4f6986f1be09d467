/*
 * Tests two Qt widgets on real, shown windows. The size grip is checked for keeping to its
 * parent's corner, and the preview display for opening one window per preview with a bitmap,
 * refusing the user's close and reporting when the first preview appears and the last one goes.
 */
#include <gtest/gtest.h>

#include "controls/qt/RQSizeGrip.h"
#include "controls/qt/RQStayOnTopDisplay.h"
#include "support/qt/QtTestSupport.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTest>

TEST(SizeGrip, StaysInTheBottomRightCorner)
{
    qttest::EnsureQtApplication();
    QWidget dialog;
    dialog.resize(400, 300);
    TRQSizeGrip grip(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The grip is 17 pixels square and placed from the parent's size: 400 - 17 = 383 and 300 - 17
    // = 283. An explicit setGeometry is overridden in the same way.
    EXPECT_EQ(grip.geometry(), QRect(383, 283, 17, 17));
    grip.setGeometry(10, 10, 50, 50);
    EXPECT_EQ(grip.geometry(), QRect(383, 283, 17, 17));
    dialog.resize(500, 350);
    EXPECT_EQ(grip.geometry(), QRect(483, 333, 17, 17));
    // Both ends count as hits, so 17 is still inside and 18 is not.
    EXPECT_TRUE(grip.HitTestBottomRight(QPoint(17, 17)));
    EXPECT_TRUE(grip.HitTestBottomRight(QPoint(0, 0)));
    EXPECT_FALSE(grip.HitTestBottomRight(QPoint(18, 5)));
}

namespace {

// Builds a preview whose source form serves as the key for removing it later; without a bitmap it
// gets no window.
TRQPreviewImage Preview(QWidget* form, QPoint position, bool withBitmap = true)
{
    TRQPreviewImage p;
    if (withBitmap) {
        p.Bitmap = std::make_shared<QImage>(120, 80, QImage::Format_RGB32);
        p.Bitmap->fill(Qt::darkGreen);
    }
    p.Caption = "Preview";
    p.Position = position;
    p.SourceForm = form;
    return p;
}

}  // namespace

TEST(StayOnTopDisplay, PreviewsOpenCloseAndRefuseToClose)
{
    qttest::EnsureQtApplication();
    QWidget formA, formB, formC;
    TRQStayOnTopDisplay display;
    int first = 0, closed = 0;
    display.OnFirstShown = [&](TRQStayOnTopDisplay*) { ++first; };
    display.OnAllClosed = [&](TRQStayOnTopDisplay*) { ++closed; };

    display.ShowPreviews({});
    EXPECT_EQ(closed, 0);  // nothing was shown before
    display.ShowPreviews({Preview(&formA, {100, 200}), Preview(&formB, {300, 50}, false), Preview(&formC, {0, 0})});
    // One notice for the whole batch, not one for each of the three previews.
    EXPECT_EQ(first, 1);
    ASSERT_EQ(display.GetCount(), 3);
    ASSERT_NE(display.Window(0), nullptr);
    EXPECT_EQ(display.Window(1), nullptr);  // no bitmap: listed, no window
    TRQStayOnTopDisplayForm* window = display.Window(0);
    EXPECT_EQ(window->geometry(), QRect(100, 200, 120, 80));
    EXPECT_EQ(window->windowTitle(), "Preview");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->close());  // the user cannot close it
    EXPECT_TRUE(window->isVisible());

    // An entry without a window is removed like any other, while an unknown form changes nothing.
    display.RemovePreviewOfForm(&formB);
    EXPECT_EQ(display.GetCount(), 2);
    QWidget unknown;
    display.RemovePreviewOfForm(&unknown);
    EXPECT_EQ(display.GetCount(), 2);
    display.RemovePreviewOfForm(&formA);
    display.RemovePreviewOfForm(&formC);
    EXPECT_EQ(display.GetCount(), 0);
    // Sent once, when the last entry goes; showing an empty list again does not repeat it.
    EXPECT_EQ(closed, 1);
    display.ShowPreviews({});
    EXPECT_EQ(closed, 1);
}
