// Selection rules and scroll ending of the slice matrix viewer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "matrix/MatrixViewerState.h"

namespace
{

// Stands in for the real single-shot timer and only records what it is told. No time passes in
// these tests: a test plays the expiry itself by calling EndScrollTimerFired on the state.
struct FakeTimer : IZQMSingleShotTimer
{
    // Counts every Start, also one made while the timer is already active, so restarts can be told
    // from a single long wait.
    int Starts = 0;
    int Interval = 0;
    bool Active = false;
    void Start(int ms) override
    {
        ++Starts;
        Interval = ms;
        Active = true;
    }
    void Stop() override { Active = false; }
};

struct ViewerStateRig
{
    TZQMMatrixPanelModel Panel;
    FakeTimer Timer;
    // Members are built in declaration order, so Panel and Timer must stay above State, which is
    // constructed from them and works on them in every test.
    TZQMMatrixViewerState State{Panel, Timer};
    int Changes = 0;
    std::vector<std::string> Log;

    // Builds a 3 x 3 matrix, so nine cells are visible at a time. The default of 12 cells leaves
    // three outside the view, and the scroll tests ask for 30.
    explicit ViewerStateRig(int count = 12)
    {
        Panel.SetPanelSize(300, 300);
        Panel.SetMatrixSize(3, 3);
        Panel.SetSelectOnClick(false);
        Panel.SetCells(std::vector<TZQMPoint>(std::size_t(count), TZQMPoint{64, 64}));
        // The callbacks capture this, so a rig must not be copied or moved once it is built; the
        // copy would still count and log into the old object.
        State.OnLastSelectedImageChange = [this] { ++Changes; };
        State.OnScrollStart = [this] { Log.push_back("start"); };
        // The flag passed at the scroll end goes into the log text, so comparing Log checks order,
        // number and argument of the events in one step.
        State.OnScrollEnd = [this](bool show) { Log.push_back(show ? "end+show" : "end"); };
    }
    // Reads the selection from the panel rather than from the state, because the active index and
    // the selected set can differ, as after a shift click without an active cell.
    std::set<int> Selected() const
    {
        std::set<int> s;
        for (int i = 0; i < Panel.GetCellCount(); ++i)
            if (Panel.GetSelected(i))
                s.insert(i);
        return s;
    }
};

struct ClickStep
{
    int Cell;
    bool Ctrl, Shift;
};

} // namespace

TEST(MatrixViewerState, ClickSequences)
{
    struct Case
    {
        const char* Name;
        std::vector<int> Preselected; // selected before, with the last one active
        std::vector<ClickStep> Clicks;
        int Active;
        std::set<int> Selected;
        int Changes;
        bool LastCarryOn;
    };
    // In "ctrl active, nearest lower", cell 5 leaves the set {3, 7, 5}; 3 and 7 are both two away,
    // so 3 becomes active with one change. A shift range keeps its starting cell active and so
    // reports no change. Without an active cell, a shift click makes the clicked cell active but
    // selects nothing. In this table only plain clicks return true.
    const Case cases[] = {
        {"plain click", {}, {{4, false, false}}, 4, {4}, 1, true},
        {"same cell twice", {}, {{4, false, false}, {4, false, false}}, 4, {4}, 1, true},
        {"plain replaces", {2}, {{4, false, false}}, 4, {4}, 1, true},
        // Ctrl on the active cell with 3 and 7 also selected: lower wins at equal distance.
        {"ctrl active, nearest lower", {3, 7, 5}, {{5, true, false}}, 3, {3, 7}, 1, false},
        {"ctrl active alone", {5}, {{5, true, false}}, 5, {5}, 0, false},
        {"ctrl adds", {5}, {{8, true, false}}, 8, {5, 8}, 1, false},
        {"ctrl removes other", {5, 8}, {{5, true, false}}, 8, {8}, 0, false},
        // Then the active one is alone again: it stays.
        {"ctrl removes then active alone", {5, 8}, {{5, true, false}, {8, true, false}}, 8, {8}, 0, false},
        {"shift range down", {6}, {{2, false, true}}, 6, {2, 3, 4, 5, 6}, 0, false},
        {"shift range up", {2}, {{6, false, true}}, 2, {2, 3, 4, 5, 6}, 0, false},
        {"shift without active", {}, {{3, false, true}}, 3, {}, 1, false},
    };
    for (const Case& c : cases)
    {
        ViewerStateRig rig;
        // Activates the cells in turn, so the last entry ends up active. The selection is filled
        // in a separate loop afterwards, so that it holds all entries even if activating one cell
        // drops the others.
        for (int i : c.Preselected)
            rig.State.SetLastSelectedImageIndex(i, zqmsivNone, -1, false);
        // Multi-selection before the clicks: select all preselected, the last active.
        for (int i : c.Preselected)
            rig.Panel.SetSelected(i, true);
        // The preparation above raises change events too; clearing the count leaves only those
        // caused by the clicks.
        rig.Changes = 0;
        bool carryOn = true;
        // Each click overwrites the result, so LastCarryOn describes the final click of the
        // sequence only.
        for (const ClickStep& s : c.Clicks)
            carryOn = rig.State.Click(s.Cell, s.Ctrl, s.Shift, rqatPoint);
        EXPECT_EQ(rig.State.LastSelectedIndex(), c.Active) << c.Name;
        EXPECT_EQ(rig.Selected(), c.Selected) << c.Name;
        EXPECT_EQ(rig.Changes, c.Changes) << c.Name;
        EXPECT_EQ(carryOn, c.LastCarryOn) << c.Name;
    }
}

TEST(MatrixViewerState, BlockingToolsNeverChangeSelection)
{
    for (TRQActiveTool tool : {rqatZoom, rqatPan, rqatColorPick, rqatCB, rqatLine, rqatCalibrate, rqatLinearRoi,
                               rqatEqMagnificationRoi})
    {
        ViewerStateRig rig;
        rig.State.SetLastSelectedImageIndex(1, zqmsivNone, -1, false);
        // Making cell 1 active has already counted as a change, so the count starts again before
        // the click.
        rig.Changes = 0;
        // Click still returns true under a blocking tool. The refusal shows only in the active
        // index, which stays at 1, and in the missing change event.
        EXPECT_TRUE(rig.State.Click(4, false, false, tool));
        EXPECT_EQ(rig.State.LastSelectedIndex(), 1) << int(tool);
        EXPECT_EQ(rig.Changes, 0);
    }
    ViewerStateRig rig;
    // This rig never had an active image, so -1 after the click means that even a plain click with
    // the point tool was turned down.
    rig.State.SelectionForbidden = true;
    rig.State.Click(4, false, false, rqatPoint);
    EXPECT_EQ(rig.State.LastSelectedIndex(), -1);
    // Tools that do not block: point, zoom in/out, crop, ball marker.
    for (TRQActiveTool tool : {rqatPoint, rqatZoomIn, rqatZoomOut, rqatCrop, rqatBallMarker})
        EXPECT_FALSE(ZQMIsSelectionBlockingTool(tool)) << int(tool);
}

TEST(MatrixViewerState, SelectByIndex)
{
    ViewerStateRig rig(30);
    std::vector<int> highlighted;
    rig.State.OnHighlightActiveCell = [&](int i) { highlighted.push_back(i); };
    // The view holds nine cells, so ending at cell 20 means it starts at 12. The -1 names no
    // wanted first cell and leaves that choice to the scrolling.
    rig.State.SetLastSelectedImageIndex(20, zqmsivScroll, -1, false);
    EXPECT_EQ(rig.State.LastSelectedIndex(), 20);
    EXPECT_EQ(rig.Panel.LastVisible(), 20); // scrolled so that 20 is the last visible
    EXPECT_EQ(rig.Changes, 1);
    EXPECT_EQ(highlighted.back(), 20);
    EXPECT_FALSE(rig.State.Scrolling());

    rig.State.SetLastSelectedImageIndex(5, zqmsivScrollAndEnd, 3, false);
    EXPECT_EQ(rig.Panel.FirstVisible(), 3); // firstIndex becomes the first visible cell
    // Log is not cleared between the calls, so these two entries also prove that the earlier
    // zqmsivScroll call logged neither a start nor an end.
    EXPECT_EQ(rig.Log, (std::vector<std::string>{"start", "end+show"}));
    EXPECT_FALSE(rig.State.Scrolling());

    rig.Changes = 0;
    rig.State.SetLastSelectedImageIndex(5, zqmsivNone, -1, false); // same index, not forced
    EXPECT_EQ(rig.Changes, 0);

    // An index equal to the image count unselects everything.
    rig.State.SetLastSelectedImageIndex(30, zqmsivNone, -1, false);
    // With 30 images the last valid index is 29. Index 30 is accepted as "none" and counts as one
    // change, because 5 was active before.
    EXPECT_EQ(rig.State.LastSelectedIndex(), -1);
    EXPECT_TRUE(rig.Selected().empty());
    EXPECT_EQ(rig.Changes, 1);

    // Nothing is active at this point, so selecting everything also has to pick an active image,
    // and it takes the first.
    rig.State.SelectAllImages();
    EXPECT_EQ(rig.State.LastSelectedIndex(), 0);
    EXPECT_EQ(rig.Selected().size(), 30u);
}

TEST(MatrixViewerState, KeyStepsEndTheScrollOnceAfterThePause)
{
    ViewerStateRig rig(30);
    for (int step = 1; step <= 3; ++step)
    {
        // A key press reaches the state as two calls, first the new position and then the key
        // step. The position change opens the scroll, and the key step only puts off its end.
        rig.State.ScrollBarPositionChanged(step);
        rig.State.ScrollBarKeyStep();
        EXPECT_TRUE(rig.Timer.Active);
        EXPECT_EQ(rig.Timer.Interval, 200);
    }
    EXPECT_EQ(rig.Timer.Starts, 3); // restarted by each step
    // Three steps give one start because the scroll stays open between them; the end is held back
    // until the timer fires.
    EXPECT_EQ(rig.Log, (std::vector<std::string>{"start"}));
    rig.State.EndScrollTimerFired();
    EXPECT_EQ(rig.Log, (std::vector<std::string>{"start", "end+show"}));
    EXPECT_FALSE(rig.Timer.Active);
    rig.State.EndScrollTimerFired(); // nothing more to end
    EXPECT_EQ(rig.Log.size(), 2u);
    // The position counts cells and not rows: position 3 puts cell 3 first.
    EXPECT_EQ(rig.Panel.FirstVisible(), 3);
}

TEST(MatrixViewerState, DragEndsOnRelease)
{
    ViewerStateRig rig(30);
    // No key step follows these moves, so nothing is left to the timer and the release alone
    // closes the scroll.
    rig.State.ScrollBarPositionChanged(1);
    rig.State.ScrollBarPositionChanged(2);
    EXPECT_TRUE(rig.State.Scrolling());
    EXPECT_EQ(rig.Log, (std::vector<std::string>{"start"}));
    rig.State.ScrollBarReleased();
    EXPECT_FALSE(rig.State.Scrolling());
    EXPECT_EQ(rig.Log, (std::vector<std::string>{"start", "end+show"}));
    // The largest position is the last one that still fills the view: 30 cells minus 9 visible
    // gives 21.
    EXPECT_EQ(rig.State.ScrollBarMaximum(), 21);
}

TEST(MatrixViewerState, StackModePositionIsTheActiveImage)
{
    ViewerStateRig rig(30);
    // With a single visible cell the maximum becomes 30 - 1 = 29, so each image has its own scroll
    // position.
    rig.Panel.SetMatrixSize(1, 1);
    rig.State.StackMode = true;
    // In stack mode moving the bar selects as well as scrolls: image 4 becomes active and the only
    // selected one, with a single change event.
    rig.State.ScrollBarPositionChanged(4);
    EXPECT_EQ(rig.State.LastSelectedIndex(), 4);
    EXPECT_EQ(rig.Selected(), (std::set<int>{4}));
    EXPECT_EQ(rig.Changes, 1);
    EXPECT_EQ(rig.State.ScrollBarMaximum(), 29);
}
