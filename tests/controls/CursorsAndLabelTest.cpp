/*
 * Checks the table of numbered custom cursors and the repaint behaviour of an animated label.
 * Cursors are looked up in the table first and then, after loading, as real Qt cursors whose size
 * and hot spot must match. For the label, an event filter counts paint events while text and
 * active state are set, both to new and to unchanged values.
 */
#include <gtest/gtest.h>

#include "controls/qt/Cursors.h"
#include "controls/qt/RQAnimatedLabel.h"
#include "support/qt/QtTestSupport.h"

#include <QTest>

#include <set>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false passes the event on, so the label still paints while being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

TEST(Cursors, CustomCursorsLoadUnderTheirNumbers)
{
    qttest::EnsureQtApplication();
    std::set<TCursor> numbers;
    for (const auto& info : kCustomCursors)
        numbers.insert(info.Number);
    EXPECT_EQ(numbers, (std::set<TCursor>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1008, 6666, 6667, 6668, 6669,
                                          6670, 6671, 6672, 6673, 6674}));
    ASSERT_NE(FindCustomCursor(1006), nullptr);
    EXPECT_STREQ(FindCustomCursor(1006)->ResourceName, "PENCIL_MEASURE");
    // 1007 is a gap between used numbers and 6675 lies just past the last one; both give null,
    // which callers must expect.
    EXPECT_EQ(FindCustomCursor(1007), nullptr);
    ASSERT_NE(FindCustomCursor(6671), nullptr);
    EXPECT_STREQ(FindCustomCursor(6671)->ResourceName, "MAGICSELECT_CURSOR");
    EXPECT_EQ(FindCustomCursor(6675), nullptr);

    LoadCustomCursors();
    EXPECT_TRUE(CustomCursorsLoaded());
    for (const auto& info : kCustomCursors) {
        const QCursor cursor = CursorFromNumber(info.Number);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << info.ResourceName;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << info.ResourceName;
        EXPECT_EQ(cursor.hotSpot(), QPoint(info.HotX, info.HotY));
    }
    EXPECT_EQ(CursorFromNumber(crSizeWE).shape(), Qt::SizeHorCursor);
    EXPECT_EQ(CursorFromNumber(crDefault).shape(), Qt::ArrowCursor);
    EXPECT_EQ(CursorFromNumber(crIBeam).shape(), Qt::IBeamCursor);
}

TEST(AnimatedLabel, SettersRepaintOnlyOnChange)
{
    qttest::EnsureQtApplication();
    TRQAnimatedLabel label;
    label.resize(120, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    // Lets paints left over from showing the window finish before counting starts.
    QCoreApplication::processEvents();
    PaintCounter counter;
    label.installEventFilter(&counter);

    SetAnimatedLabelText(&label, "Capturing");
    // No event loop runs between the setter and this check, so the setter has to paint at once and
    // not merely schedule an update.
    EXPECT_EQ(counter.paints, 1);
    SetAnimatedLabelText(&label, "Capturing");
    EXPECT_EQ(counter.paints, 1);

    SetAnimatedLabelActive(&label, false);
    EXPECT_EQ(counter.paints, 1);
    // -1 means stopped; a running animation counts from 0.
    EXPECT_EQ(label.GetAnimationStep(), -1);
    SetAnimatedLabelActive(&label, true);
    EXPECT_EQ(counter.paints, 2);
    EXPECT_EQ(label.GetAnimationStep(), 0);
    EXPECT_TRUE(label.AnimationTimer()->isActive());
    SetAnimatedLabelActive(&label, true);
    EXPECT_EQ(counter.paints, 2);

    // The wait runs the event loop, without which the timer could not advance the step.
    QTRY_COMPARE_WITH_TIMEOUT(label.GetAnimationStep() >= 2, true, 3000);
    // Only the start is compared, since a running animation may add to the text. Once stopped, the
    // bare text must be back.
    EXPECT_TRUE(label.PaintedText().startsWith("Capturing"));
    SetAnimatedLabelActive(&label, false);
    EXPECT_FALSE(label.AnimationTimer()->isActive());
    EXPECT_EQ(label.GetAnimationStep(), -1);
    EXPECT_EQ(label.PaintedText(), "Capturing");
}
