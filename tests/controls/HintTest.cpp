/*
 * Checks the hint in two layers: free functions that compute its size, anchor position and
 * progress, and the TRQHint object that shows a window, hides it by timer and runs the progress.
 * Whether the application counts as active is replaced by a fixed answer in the widget tests,
 * since the hint appears only then.
 */
#include <gtest/gtest.h>

#include "controls/HintLayout.h"
#include "controls/qt/RQHint.h"
#include "support/qt/QtTestSupport.h"

#include <QTest>

TEST(HintLayout, SizeAnchorsAndProgressSteps)
{
    // Two lines of widths 120 and 80, each 13 high, with margins of 5: the widest line gives 120 +
    // 10 = 130 and the heights give 26 + 10 = 36.
    const TRect r = CalcHintRect({120, 80}, 13, 5, 5);
    EXPECT_EQ(r, (TRect{0, 0, 130, 36}));
    // The type names the corner of the hint that sits on the point (500, 400): for bottom right
    // the origin is 500 - 130 = 370 and 400 - 36 = 364.
    EXPECT_EQ(HintTopLeft(hptBottomRight, 500, 400, 130, 36), (TPoint{370, 364}));
    EXPECT_EQ(HintTopLeft(hptTopLeft, 500, 400, 130, 36), (TPoint{500, 400}));
    EXPECT_EQ(HintTopLeft(hptBottomLeft, 500, 400, 130, 36), (TPoint{500, 364}));
    EXPECT_EQ(HintTopLeft(hptTopRight, 500, 400, 130, 36), (TPoint{370, 400}));
    // Odd sizes are halved with truncation: 131 / 2 = 65 and 37 / 2 = 18.
    EXPECT_EQ(HintTopLeft(hptCenter, 500, 400, 131, 37), (TPoint{435, 382}));
    EXPECT_EQ(HintTopLeft(static_cast<TRQHintPositionType>(9), 500, 400, 1, 1), (TPoint{0, 0}));
    EXPECT_EQ(CalcHintRect({}, 13, 5, 5), (TRect{0, 0, 10, 10}));

    double p = 0;
    std::vector<int> shown;
    std::vector<double> expected{10, 19, 27.1, 34.39};
    for (double e : expected) {
        // Each step adds 10 percent of what is left to 100: 0 + 10, 10 + 9, 19 + 8.1, 27.1 + 7.29.
        // The exact value has to be carried on, as rounding it between steps would change the
        // later ones.
        p = NextAutoProgress(apsDeccelerating, p, 10, 100);
        EXPECT_NEAR(p, e, 1e-9);
        shown.push_back(RoundedProgress(p, 100));
    }
    EXPECT_EQ(shown, (std::vector<int>{10, 19, 27, 34}));
    for (int i = 0; i < 500; ++i)
        p = NextAutoProgress(apsDeccelerating, p, 10, 100);
    EXPECT_LE(p, 100.0);
    EXPECT_EQ(NextAutoProgress(apsFixed, 99.5, 3, 100), 100.0);
    EXPECT_EQ(ProgressFillWidth(100, 50, 100), 50);
    EXPECT_EQ(ProgressFillWidth(100, 0, 100), 0);
    // A maximum of 0 gives an empty bar instead of a division by zero.
    EXPECT_EQ(ProgressFillWidth(100, 5, 0), 0);
}

namespace {

// Replaces the shared activity check for the length of a scope and puts the former one back on
// destruction, so other tests are not affected. The old function is saved in the initializer list,
// before the body overwrites it.
struct ActiveApplication {
    explicit ActiveApplication(bool active) : saved(TRQHint::ApplicationActive())
    {
        TRQHint::ApplicationActive() = [active] { return active; };
    }
    ~ActiveApplication() { TRQHint::ApplicationActive() = saved; }
    std::function<bool()> saved;
};

}  // namespace

TEST(Hint, ShowsOnlyWhileTheApplicationIsActive)
{
    qttest::EnsureQtApplication();
    TRQHint hint;
    int shows = 0, hides = 0;
    hint.OnHintShow = [&](TRQHint*) { ++shows; };
    hint.OnHintHide = [&](TRQHint*) { ++hides; };
    {
        ActiveApplication background(false);
        hint.SetHintVisible(true);
        // A request made in the background is dropped, not merely delayed: the property stays
        // false and no show event is raised.
        EXPECT_FALSE(hint.GetHintVisible());
        EXPECT_EQ(shows, 0);
    }
    ActiveApplication active(true);
    hint.SetHintText("Line one\nLine two");
    hint.SetPositionType(hptBottomRight);
    hint.SetXPosition(500);
    hint.SetYPosition(400);
    hint.SetDisplayTime(150);
    hint.SetHintVisible(true);
    EXPECT_TRUE(hint.GetHintVisible());
    EXPECT_EQ(shows, 1);
    TRQHintWindow* window = hint.Window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags() & Qt::ToolTip);
    const TRect r = window->CalcHintRect("Line one\nLine two");
    // The two widths cancel out, so the right edge is expected at 502: the window starts at 500
    // minus the text width and is 2 pixels wider than the text rectangle.
    EXPECT_EQ(window->geometry().right() + 1, 500 - r.Width() + r.Width() + 2);
    EXPECT_EQ(window->geometry().top(), 400 - r.Height());
    EXPECT_EQ(window->height(), r.Height() - 2 + 4);

    hint.SetShowProgressBar(true);
    EXPECT_EQ(window->height(), r.Height() - 2 + 4 + 30);
    EXPECT_EQ(window->ProgressBarRect().height(), 18);
    EXPECT_EQ(window->ProgressBarRect().left(), 1 + 6);
    EXPECT_EQ(window->ProgressBarRect().right(), window->width() - 1 - 6 - 1);

    // The hide timer ends it.
    QTRY_COMPARE_WITH_TIMEOUT(hint.GetHintVisible(), false, 3000);
    // The wait above runs the event loop, which lets the hide timer fire and raise this event.
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST(Hint, ProgressLimitsAndAutoProgress)
{
    qttest::EnsureQtApplication();
    ActiveApplication active(true);
    TRQHint hint;
    hint.SetProgressPos(150);
    EXPECT_EQ(hint.GetProgressPos(), 100);
    hint.SetProgressMax(0);
    // A maximum below 1 is raised to 1, and the position of 100 is pulled down with it.
    EXPECT_EQ(hint.GetProgressMax(), 1);
    EXPECT_EQ(hint.GetProgressPos(), 1);
    hint.SetProgressMax(100);
    hint.SetProgressPos(0);
    hint.SetAutoProgressStyle(apsDeccelerating);
    hint.SetAutoProgressStep(10);
    hint.SetAutoProgress(true);
    EXPECT_FALSE(hint.ProgressTimer()->isActive());  // not while hidden
    hint.SetAutoHide(false);
    hint.SetHintText("Working");
    hint.SetHintVisible(true);
    EXPECT_TRUE(hint.ProgressTimer()->isActive());
    // Called directly instead of waiting for the timer, so exactly two steps are made: 0 to 10 to
    // 19.
    hint.AdvanceProgress();
    hint.AdvanceProgress();
    EXPECT_EQ(hint.GetProgressPos(), 19);
    EXPECT_EQ(hint.Window()->GetProgressPos(), 19);
    hint.SetHintVisible(false);
    EXPECT_FALSE(hint.ProgressTimer()->isActive());
}
