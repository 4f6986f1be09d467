/*
 * Checks that a placement record can be copied onto a dockable window and read back, and that
 * floating windows are pulled inside a work area. The window is a fake whose starting values are
 * easy to recognise, so a test can tell a setter that ran from one that was skipped. Docking codes
 * 1 to 4 name positions in the caller's dock arguments, so the same code can mean different docks
 * in different calls. Which sizes are copied depends on the kind of the window.
 */
#include "controls/ToolbarOperations.h"

#include <gtest/gtest.h>

namespace {

// A dockable window that records what was applied to it.
class FakeDockable : public IRQDockableWindow {
public:
    explicit FakeDockable(TRQDockableKind kind) : kind_(kind) {}
    TRQDockableKind GetDockableKind() const override { return kind_; }
    int GetCurrentDock() const override { return dock; }
    void SetCurrentDock(int value) override { dock = value; }
    int GetFloatingLeft() const override { return left; }
    int GetFloatingTop() const override { return top; }
    void SetFloatingPosition(int l, int t) override
    {
        left = l;
        top = t;
    }
    int GetFloatingWidth() const override { return floatWidth; }
    void SetFloatingWidth(int w) override { floatWidth = w; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void SetWidth(int w) override { width = w; }
    void SetHeight(int h) override { height = h; }
    int GetDockPos() const override { return pos; }
    void SetDockPos(int p) override { pos = p; }
    int GetDockRow() const override { return row; }
    void SetDockRow(int r) override { row = r; }
    bool GetVisible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }

    // 100 equals none of the constants kTop to kFifth, so a dock still at 100 after a call was
    // never assigned.
    int dock = 100;
    // The numbers all differ, so two fields swapped during a copy show up in the comparisons.
    int left = 1, top = 2, floatWidth = 33, width = 44, height = 55, pos = 6, row = 7;
    bool visible = false;

private:
    TRQDockableKind kind_;
};

// kFifth is not passed to the functions under test; it plays a dock that the four arguments do not
// cover.
constexpr int kTop = 10, kLeft = 11, kRight = 12, kBottom = 13, kFifth = 14;

}  // namespace

TEST(ToolbarOperations, NullWindow)
{
    // The arguments run left, top, floating width, floating height, docking, dock position, dock
    // row, visible.
    TRQToolbarSizeInfo info(1, 2, 3, 4, 1, 5, 6, true);
    EXPECT_FALSE(SetToolbarSizeInfo(nullptr, info, kTop, kLeft, kRight, kBottom));
    EXPECT_FALSE(GetToolbarSizeInfo(nullptr, info, kTop, kLeft, kRight, kBottom));
    // A failed read must leave the caller's record as it was.
    EXPECT_EQ(info, TRQToolbarSizeInfo(1, 2, 3, 4, 1, 5, 6, true));
}

TEST(ToolbarOperations, DockingFollowsTheCallersOrder)
{
    // Code 0 gives kRQNoDock and 1 to 4 give the first to fourth dock argument. 7 and -1 select
    // nothing, so the window keeps its 100.
    struct Case {
        int docking;
        int dock;
    } cases[] = {{0, kRQNoDock}, {1, kTop}, {2, kLeft}, {3, kRight}, {4, kBottom}, {7, 100}, {-1, 100}};
    for (const Case& c : cases) {
        FakeDockable window(rqdkToolbar);
        ASSERT_TRUE(SetToolbarSizeInfo(&window, TRQToolbarSizeInfo(20, 30, 0, 9, c.docking, 3, 2, true), kTop, kLeft,
                                       kRight, kBottom));
        EXPECT_EQ(window.dock, c.dock) << c.docking;
        // Everything else is applied whatever the docking.
        EXPECT_EQ(window.left, 20);
        EXPECT_EQ(window.top, 30);
        EXPECT_EQ(window.floatWidth, 0);  // a toolbar takes any floating width
        EXPECT_EQ(window.pos, 3);
        EXPECT_EQ(window.row, 2);
        EXPECT_TRUE(window.visible);
    }
    // Both encodings: toolbars pass left, right, top, bottom; the isodensity
    // window passes top, left, right, bottom.
    FakeDockable toolbar(rqdkToolbar);
    // Docking 3 picks the third dock argument, which is kTop in this order; for the tool window
    // below, code 1 reaches the same dock as the first argument.
    SetToolbarSizeInfo(&toolbar, TRQToolbarSizeInfo(0, 0, 0, 0, 3, 0, 0, true), kLeft, kRight, kTop, kBottom);
    EXPECT_EQ(toolbar.dock, kTop);
    FakeDockable tool(rqdkToolWindow);
    SetToolbarSizeInfo(&tool, TRQToolbarSizeInfo(0, 0, 0, 0, 1, 0, 0, true), kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(tool.dock, kTop);
}

TEST(ToolbarOperations, ToolWindowSizesOnlyWhenPositive)
{
    FakeDockable tool(rqdkToolWindow);
    // Width 0 and height -3 are both refused, so 44 and 55 survive. The floating width stays 33
    // because a tool window takes its size through width and height.
    SetToolbarSizeInfo(&tool, TRQToolbarSizeInfo(0, 0, 0, -3, 0, 0, 0, false), kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(tool.width, 44);
    EXPECT_EQ(tool.height, 55);
    EXPECT_EQ(tool.floatWidth, 33);
    SetToolbarSizeInfo(&tool, TRQToolbarSizeInfo(0, 0, 220, 42, 0, 0, 0, false), kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(tool.width, 220);
    EXPECT_EQ(tool.height, 42);
    // A window of another kind takes neither size, although 220 and 42 are positive.
    FakeDockable other(rqdkOther);
    SetToolbarSizeInfo(&other, TRQToolbarSizeInfo(0, 0, 220, 42, 0, 0, 0, false), kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(other.width, 44);
    EXPECT_EQ(other.floatWidth, 33);
}

TEST(ToolbarOperations, ReadBack)
{
    FakeDockable toolbar(rqdkToolbar);
    TRQToolbarSizeInfo info;
    toolbar.dock = kRQNoDock;
    ASSERT_TRUE(GetToolbarSizeInfo(&toolbar, info, kTop, kLeft, kRight, kBottom));
    // A toolbar reports its floating width of 33, but its floating height reads as 0 and not as
    // the window's 55.
    EXPECT_EQ(info, TRQToolbarSizeInfo(1, 2, 33, 0, 0, 6, 7, false));
    toolbar.dock = kRight;
    GetToolbarSizeInfo(&toolbar, info, kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(info.Docking, 3);
    // On a fifth dock the record keeps its Docking.
    toolbar.dock = kFifth;
    // The previous read left 3 here. Setting 4 first shows that the field is neither rewritten nor
    // reset to 0.
    info.Docking = 4;
    GetToolbarSizeInfo(&toolbar, info, kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(info.Docking, 4);
    FakeDockable tool(rqdkToolWindow);
    tool.dock = kTop;
    GetToolbarSizeInfo(&tool, info, kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(info, TRQToolbarSizeInfo(1, 2, 44, 55, 1, 6, 7, false));
    FakeDockable other(rqdkOther);
    // The record still holds 44 and 55 from the tool window, so the zeros show that the read
    // clears both sizes.
    GetToolbarSizeInfo(&other, info, kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(info.FloatWidth, 0);
    EXPECT_EQ(info.FloatHeight, 0);
    // A floating placement read back from a floating toolbar.
    FakeDockable floating(rqdkToolbar);
    // The height has to be 0 for the round trip to match, since a toolbar reads back no height.
    const TRQToolbarSizeInfo placed(300, 200, 120, 0, 0, 0, 0, true);
    SetToolbarSizeInfo(&floating, placed, kTop, kLeft, kRight, kBottom);
    TRQToolbarSizeInfo back;
    GetToolbarSizeInfo(&floating, back, kTop, kLeft, kRight, kBottom);
    EXPECT_EQ(back, placed);
}

TEST(ToolbarOperations, KeepingFloatingWindowsOnTheScreen)
{
    const TRQWorkArea area{0, 0, 1000, 800};
    const TRQFrameMetrics metrics{16, 2, 4, 3, 3};
    // In the first table the width counts as it is, while 28 pixels are added to the height: 950 +
    // 100 overshoots 1000 by 50, and 780 becomes 800 - 58 = 742.
    struct Case {
        int x, y, w, h, ex, ey;
    } loaded[] = {
        {-50, -10, 100, 30, 0, 0},
        {950, 10, 100, 30, 900, 10},     // right edge beyond the area: moved left by the overshoot
        {10, 780, 100, 30, 10, 742},     // 16 + 30 + 4 + 8 = 58 high
        {10, 20, 100, 30, 10, 20},
    };
    for (const Case& c : loaded) {
        // Both fitting functions change x and y in place, so they get copies of the constant row.
        int x = c.x, y = c.y;
        FitLoadedToolbarToDesktop(x, y, c.w, c.h, area, metrics);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
    // 1000 and 800 are the right and bottom edges, not sizes: the limit of 894 is counted from
    // 1000 although the area starts at 100.
    const TRQWorkArea shifted{100, 50, 1000, 800};
    Case screen[] = {
        {950, 10, 100, 30, 894, 50},   // 1000 - 6 - 100; then raised to the top edge
        {10, 790, 100, 30, 100, 748},  // 800 - 16 - 6 - 30; then moved right to the left edge
        {200, 100, 100, 30, 200, 100},
    };
    for (const Case& c : screen) {
        int x = c.x, y = c.y;
        FitFloatingWindowToScreen(x, y, c.w, c.h, shifted, metrics);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
}
