/*
 * Drives movable controls and their surface with mouse calls and checks bounds, commands, events
 * and painted pixels. The surface passes a press to the control under it, which chooses a command
 * from the zone that was hit; later moves go to the same control until the release. Controls are
 * added by address from the stack, so the surface does not own them. Painting is requested
 * explicitly through PaintDirty before pixels are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/MovableControls.h"

namespace {

// Fills its whole client area with one colour, so a pixel in the surface buffer tells which
// control was painted there last.
class TFilled : public TRQMovableGraphicCtrl
{
public:
    explicit TFilled(std::uint32_t rgb) : Rgb(rgb) {}
    void Paint(TRQCanvas& canvas) override { canvas.FillRect(ClientRect(), Rgb); }
    // Red is the high byte here, unlike in the surface's SetColor: 0xFF0000 appears in the buffer
    // as 0xFFFF0000.
    std::uint32_t Rgb;
};


} // namespace

TEST(MovableGraphicCtrl, PressPicksEdgesCornersAndMoveByZone)
{
    TRQMovableGraphicCtrl c;
    c.SetBounds(0, 0, 100, 80); // border 5
    struct Case { int x, y; TRQSizeCommand expected; };
    // The left and top zones include the border value itself, so x = 5 is still left and 6 is not.
    // The far zones begin at size minus border: x = 95 of 100 and y = 75 of 80. Where two zones
    // meet, the corner command wins.
    const std::vector<Case> cases = {
        {5, 40, scmLeft},   {6, 40, scmMove},     {95, 40, scmRight},  {94, 40, scmMove},
        {50, 5, scmTop},    {50, 75, scmBottom},  {0, 0, scmTopLeft},  {99, 0, scmTopRight},
        {0, 79, scmBottomLeft}, {99, 79, scmBottomRight}, {50, 40, scmMove},
    };
    for (const Case& k : cases) EXPECT_EQ(c.PickCommand(k.x, k.y), k.expected) << k.x << "," << k.y;
}

TEST(MovableGraphicCtrl, SettersClampAndMovabilityOffResetsCursor)
{
    TRQMovableGraphicCtrl c;
    EXPECT_EQ(c.GetBorderSize(), 5);
    EXPECT_EQ(c.GetMinimumControlSize(), 20);
    c.SetBorderSize(1);
    EXPECT_EQ(c.GetBorderSize(), 2);
    c.SetBorderSize(0);
    EXPECT_EQ(c.GetBorderSize(), 2);
    c.SetMinimumSize(3);
    EXPECT_EQ(c.GetMinimumControlSize(), 4);
    c.SetCursor(crSizeAll);
    c.SetEnableMovability(true);
    // Switching movability on leaves the cursor alone; only switching it off restores the default.
    EXPECT_EQ(c.GetCursor(), crSizeAll);
    c.SetEnableMovability(false);
    EXPECT_EQ(c.GetCursor(), crDefault);
}

TEST(MovableGraphicCtrl, DragLeftEdgePastRightKeepsMinimumWidth)
{
    TRQControlSurface surface;
    surface.Resize(400, 300);
    TRQMovableGraphicCtrl c;
    surface.AddControl(&c);
    c.SetBounds(100, 100, 100, 50);
    c.SetEnableMovability(true);
    int moves = 0;
    std::vector<TRQSizeCommand> ends;
    c.OnMove = [&](TObject*) { ++moves; };
    c.OnMoveResizeEnd = [&](TObject*, TRQSizeCommand op) { ends.push_back(op); };
    surface.MouseDown(mbLeft, ssLeft, 102, 120); // x = 2 inside: left zone
    EXPECT_EQ(c.GetSizeCommand(), scmLeft);
    surface.MouseMove(ssLeft, 350, 120);
    // The right edge stays at 200, so the left edge stops at 200 - 20 = 180 however far the mouse
    // goes.
    EXPECT_EQ(c.BoundsRect(), (TRect{180, 100, 200, 150}));
    // Exactly minimum + 1 is accepted, minimum is not.
    surface.MouseMove(ssLeft, 179, 120);
    // The edge goes to the mouse position itself: 200 - 179 = 21. Keeping the 2 pixels between the
    // old edge and the press would give 23.
    EXPECT_EQ(c.GetWidth(), 21);
    surface.MouseMove(ssLeft, 180, 120);
    EXPECT_EQ(c.GetWidth(), 20);
    // A right-button release does not end the drag.
    surface.MouseUp(mbRight, ssLeft, 180, 120);
    EXPECT_EQ(c.GetSizeCommand(), scmLeft);
    surface.MouseUp(mbLeft, 0, 180, 120);
    EXPECT_EQ(c.GetSizeCommand(), scmNone);
    // One drag gives one end event. It carries the command that was active, although
    // GetSizeCommand already answers scmNone.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], scmLeft);
    EXPECT_GE(moves, 2);
}

TEST(MovableGraphicCtrl, MoveFollowsMouseAndOtherButtonsOnlyFireEvents)
{
    TRQControlSurface surface;
    surface.Resize(400, 300);
    TRQMovableGraphicCtrl c;
    surface.AddControl(&c);
    c.SetBounds(10, 10, 100, 100);
    int downs = 0;
    c.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    surface.MouseDown(mbLeft, ssLeft, 50, 50); // movability off
    EXPECT_EQ(c.GetSizeCommand(), scmNone);
    surface.MouseUp(mbLeft, 0, 50, 50);
    c.SetEnableMovability(true);
    surface.MouseDown(mbRight, ssRight, 50, 50);
    EXPECT_EQ(c.GetSizeCommand(), scmNone);
    surface.MouseUp(mbRight, 0, 50, 50);
    // OnMouseDown fires for presses that start no drag too: one with movability off, one with the
    // right button.
    EXPECT_EQ(downs, 2);
    surface.MouseDown(mbLeft, ssLeft, 50, 50);
    surface.MouseMove(ssLeft, 70, 45);
    surface.MouseMove(ssLeft, 80, 60);
    // A move keeps the grab point, 40 pixels inside the control on both axes: 80 - 40 = 40 and 60
    // - 40 = 20. The size stays 100 by 100.
    EXPECT_EQ(c.BoundsRect(), (TRect{40, 20, 140, 120}));
    EXPECT_EQ(downs, 3);
}

TEST(MovableGraphicCtrl, AssignCopiesOnlyFromMovableControls)
{
    TRQMovableGraphicCtrl a;
    a.SetBorderSize(9);
    a.SetMinimumSize(30);
    a.SetEnableMovability(true);
    a.DragCursor = crHandPoint;
    TRQMovableGraphicCtrl b;
    EXPECT_TRUE(b.Assign(&a));
    EXPECT_EQ(b.GetBorderSize(), 9);
    EXPECT_EQ(b.GetMinimumControlSize(), 30);
    EXPECT_TRUE(b.GetEnableMovability());
    EXPECT_EQ(b.DragCursor, crHandPoint);
    TObject plain;
    TRQMovableGraphicCtrl c;
    // A plain TObject is refused with false, and the default border of 5 remains.
    EXPECT_FALSE(c.Assign(&plain));
    EXPECT_EQ(c.GetBorderSize(), 5);
}

TEST(ControlSurface, PaintsControlsInZOrderClippedToBounds)
{
    TRQControlSurface surface;
    surface.SetColor(0x000000); // black background (stored 0x00BBGGRR)
    surface.Resize(50, 40);
    TFilled red(0xFF0000), blue(0x0000FF);
    red.SetBounds(0, 0, 30, 30);
    blue.SetBounds(20, 20, 30, 30);
    surface.AddControl(&red);
    surface.AddControl(&blue);
    surface.PaintDirty();
    // Held by reference, so the checks after the second PaintDirty see the new pixels without
    // fetching the buffer again.
    const TRQPixelBuffer& b = surface.Buffer();
    EXPECT_EQ(b.Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(25, 25), 0xFF0000FFu); // blue on top
    EXPECT_EQ(b.Pixel(45, 5), 0xFF000000u);
    // Only PaintDirty follows, so the change of order itself has to mark the overlap for
    // repainting.
    surface.BringToFront(&red);
    surface.PaintDirty();
    EXPECT_EQ(b.Pixel(25, 25), 0xFFFF0000u);
    EXPECT_EQ(surface.ControlAt(25, 25), &red);
    EXPECT_EQ(surface.ControlAt(45, 35), &blue);
    EXPECT_EQ(surface.ControlAt(45, 5), nullptr);
}

TEST(ControlSurface, PressCapturesUntilAllButtonsUp)
{
    TRQControlSurface surface;
    surface.Resize(100, 100);
    TRQGraphicControl a, b;
    a.SetBounds(0, 0, 50, 100);
    b.SetBounds(50, 0, 50, 100);
    surface.AddControl(&a);
    surface.AddControl(&b);
    std::vector<int> movesA;
    a.OnMouseMove = [&](TObject*, TShiftState, int x, int) { movesA.push_back(x); };
    surface.MouseDown(mbLeft, ssLeft, 10, 10);
    surface.MouseMove(ssLeft, 80, 10); // still a's, in a's coordinates
    ASSERT_EQ(movesA.size(), 1u);
    EXPECT_EQ(movesA[0], 80);
    surface.MouseUp(mbLeft, 0, 80, 10);
    EXPECT_EQ(surface.GetCaptureControl(), nullptr);
    // With the capture gone, x = 80 belongs to b, and a's count stays at 1.
    surface.MouseMove(0, 80, 10);
    EXPECT_EQ(movesA.size(), 1u);
}

TEST(Canvas, StretchDrawScalesByNearestNeighbour)
{
    TRQPixelBuffer src(2, 1);
    src.Row(0)[0] = 0xFF111111u;
    src.Row(0)[1] = 0xFF222222u;
    TRQPixelBuffer dst(4, 2);
    dst.Fill(0);
    TRQCanvas canvas(dst, 0, 0, TRect{0, 0, 4, 2});
    // Each source pixel covers two columns, and the single source row fills both rows. Blending
    // would give mixed values at columns 1 and 2.
    canvas.StretchDraw(src, TRect{0, 0, 2, 1}, TRect{0, 0, 4, 2});
    EXPECT_EQ(dst.Pixel(0, 0), 0xFF111111u);
    EXPECT_EQ(dst.Pixel(1, 1), 0xFF111111u);
    EXPECT_EQ(dst.Pixel(2, 0), 0xFF222222u);
    EXPECT_EQ(dst.Pixel(3, 1), 0xFF222222u);
}
