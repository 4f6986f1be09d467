/*
 * Plays a whole mouse gesture on the grid selector: a press opens the popup, a move sizes the
 * selection, and the release either reports columns and rows or cancels, then closes the popup.
 * The test looks at the popup between press and release, the time in which it exists.
 */
#include "controls/qt/GridSelector.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(GridSelector, DragOutAGridAndRelease)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(200, 200);
    auto* selector = new TRQGridSelector(&form);
    selector->move(10, 10);
    // A fixed work area keeps the popup's placement independent of the screen the test runs on.
    selector->WorkArea = []() { return TRect{0, 0, 1000, 800}; };
    std::vector<std::pair<int, int>> sizes;
    int cancels = 0;
    selector->OnSizeSelected = [&sizes](TRQGridSelector*, int c, int r) { sizes.emplace_back(c, r); };
    selector->OnSelectionCancelled = [&cancels](TRQGridSelector*) { ++cancels; };
    form.show();
    // A right-button press does nothing.
    QTest::mousePress(selector, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(selector->GetPopup(), nullptr);
    QTest::mouseRelease(selector, Qt::RightButton, {}, QPoint(5, 5));
    // A click without moving cancels.
    QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cancels, 1);
    // Press, drag to three columns and two rows, release.
    QTest::mousePress(selector, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(selector->GetPopup(), nullptr);
    EXPECT_TRUE(selector->GetPopup()->isVisible());
    EXPECT_TRUE(selector->GetPopup()->testAttribute(Qt::WA_ShowWithoutActivating));
    // A move has no button of its own, so the held left button goes into the buttons argument. At
    // (45, 45) the column is 45 / 20 = 2, the third; the first 20 pixels down belong to the
    // selector, leaving 25 / 20 = 1, the second row.
    QMouseEvent move(QEvent::MouseMove, QPointF(2 * 20 + 5, 20 + 20 + 5), selector->mapToGlobal(QPointF(45, 45)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(selector, &move);
    const QImage popup = qttest::GrabImage(selector->GetPopup());
    EXPECT_FALSE(qttest::SaveScreenshot(popup, "grid_selector_popup").empty());
    // Selected cells in the selected colour 0xC0DCC0, the others in the clear colour.
    EXPECT_GT(qttest::CountPixels(popup, QRect(1, 1, 60, 40), QColor(0xC0, 0xDC, 0xC0), 0), 1000);
    QTest::mouseRelease(selector, Qt::LeftButton, {}, QPoint(45, 45));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(3, 2));
    EXPECT_EQ(selector->GetPopup(), nullptr);
}
