// Where slots lie in pixels: edit-mode mapping and grid snap, the normal-mode
// fit, drawn sizes, minimum sizes and the orientation codes of turns.

#include "fullmouth/TemplateGeometry.h"

#include <gtest/gtest.h>

// Relative positions run from -1 to 1 over the centred square, so an edge lies at centre + value *
// S / 2. The bottom edge is 150 - 0.75 * 150 = 37.5 and is cut to 37.
TEST(TemplateGeometry, EditModeMapsAboutTheCentre)
{
    // 400 x 300: S = 300, the centred square runs from x 50 to 350.
    EXPECT_EQ(RelativeToAbsolute(TRQRelativeRect(-1, -1, -0.5, -0.75), 400, 300), (TRQPixelRect{50, 0, 125, 37}));
    // A panoramic default slot: (50, 0), 180 x 90.
    const TRQPixelRect pano = RelativeToAbsolute(TRQRelativeRect(-1, -1, 0.2, -0.4), 400, 300);
    EXPECT_EQ(pano.Left, 50);
    EXPECT_EQ(pano.Top, 0);
    // The right edge is 200 + 0.2 * 150 = 230 and the bottom edge 150 - 0.4 * 150 = 90. The
    // tolerance of one pixel allows for rounding at the edges.
    EXPECT_NEAR(pano.Width(), 180, 1);
    EXPECT_NEAR(pano.Height(), 90, 1);
}

TEST(TemplateGeometry, PixelsBackToRelativeWithGridSnap)
{
    const TRQRelativeRect free = AbsoluteToRelative({207, 152, 282, 189}, 400, 300, false, 50);
    // The inverse mapping: (207 - 200) / 150 for the left edge and 75 / 150 for the width.
    EXPECT_NEAR(free.GetLeft(), 7.0 / 150, 1e-12);
    EXPECT_NEAR(free.GetWidth(), 0.5, 1e-12);
    const TRQRelativeRect snapped = AbsoluteToRelative({207, 152, 282, 189}, 400, 300, true, 50);
    // Fifty cells across the square make a step of 2 / 50 = 0.04. The left edge 7 / 150 = 0.047
    // goes to 0.04, and the top edge 2 / 150 = 0.013 goes to 0.
    EXPECT_NEAR(snapped.GetLeft(), 0.04, 1e-12);
    EXPECT_NEAR(snapped.GetTop(), 0.0, 1e-12);
    EXPECT_NEAR(snapped.GetWidth(), 0.5, 1e-12);  // sizes do not snap
}

TEST(TemplateGeometry, RoundToStepTable)
{
    // Ties go away from zero: 0.75 / 0.5 = 1.5 counts as 2 steps and -1.5 as -2. These ties are
    // exact in binary, so rounding noise does not decide them.
    const double cases[][3] = {{0.75, 0.5, 1.0}, {-0.75, 0.5, -1.0}, {0.7, 0.5, 0.5}, {0.25, 0.5, 0.5}, {0.2, 0.5, 0.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundToStep(c[0], c[1]), c[2]) << c[0];
    }
}

TEST(TemplateGeometry, NormalModeFitsAllSlotsToTheControl)
{
    const TRQRelativeRect one(-1, -1, 1, 1);
    // The slot is its own view area and is square, so it gets the full height of 300 and is
    // centred: (400 - 300) / 2 = 50.
    const TRQPixelRect r = NormalModeRect(one, GetMinViewArea({one}), 400, 300);
    EXPECT_EQ(r.Left, 50);
    EXPECT_EQ(r.Top, 0);
    EXPECT_NEAR(r.Width(), 300, 1);
    EXPECT_NEAR(r.Height(), 300, 1);

    const TRQRelativeRect a(-1, -1, -0.5, -0.5);
    const TRQRelativeRect b(0, 0, 0.5, 0.5);
    // The area spans both slots, -1 to 0.5 on each axis. 300 pixels over 1.5 units make 200 per
    // unit, so b starts one unit in, at 50 + 200 = 250 and 0 + 200 = 200, and each slot is 0.5 *
    // 200 = 100 wide.
    const TRQRelativeRect area = GetMinViewArea({a, b});
    const TRQPixelRect ra = NormalModeRect(a, area, 400, 300);
    const TRQPixelRect rb = NormalModeRect(b, area, 400, 300);
    EXPECT_EQ(ra.Left, 50);
    EXPECT_EQ(ra.Top, 0);
    EXPECT_NEAR(rb.Left, 250, 1);
    EXPECT_NEAR(rb.Top, 200, 1);
    EXPECT_NEAR(ra.Width(), 100, 1);
    EXPECT_NEAR(rb.Height(), 100, 1);
}

TEST(TemplateGeometry, NormalModeFarOutsideTheSquareStaysInSixtyFourBits)
{
    // Edges far from the centre give micro-unit values beyond 32 bits.
    const TRQRelativeRect far(5000, 5000, 5002, 5001);
    // In micro-units the left edge is 5000 * 1000000 = 5e9, above the 32-bit limit of about 2.1e9.
    // An overflow would throw the slot out of the control, which the bounds below would catch.
    const TRQPixelRect r = NormalModeRect(far, GetMinViewArea({far}), 400, 300);
    EXPECT_GE(r.Left, 0);
    EXPECT_LE(r.Right, 401);
    EXPECT_GT(r.Width(), 0);
    EXPECT_GE(r.Top, 0);
}

TEST(TemplateGeometry, EmptyViewAreaDoesNotDivideByZero)
{
    const TRQRelativeRect area = GetMinViewArea({});
    // With no slot to widen it, the area is inside out: left 1, right -1. Its width is negative,
    // so code that divides by the extent has to handle this case.
    EXPECT_DOUBLE_EQ(area.GetLeft(), 1);
    EXPECT_DOUBLE_EQ(area.GetRight(), -1);
    // The fit takes one micro-unit for each extent: a zero-sized slot stays
    // zero-sized (no division by zero, no overflow).
    const TRQPixelRect r = NormalModeRect(TRQRelativeRect(0, 0, 0, 0), area, 400, 300);
    EXPECT_EQ(r.Width(), 0);
    EXPECT_EQ(r.Height(), 0);
}

TEST(TemplateGeometry, DrawSizeKeepsTheRequestedAspect)
{
    int w = 0, h = 0;
    // The width is filled and the height follows the requested 200 x 100: 300 * 100 / 200 = 150.
    GetDrawSize(300, 300, true, 200, 100, w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 150);
    // With the flag off the requested size is ignored and the whole box is used.
    GetDrawSize(300, 300, false, 200, 100, w, h);
    EXPECT_EQ(h, 300);
    // A requested width of 0 cannot be divided by; the answer is a width of 0.
    GetDrawSize(300, 300, true, 0, 100, w, h);
    EXPECT_EQ(w, 0);
}

TEST(TemplateGeometry, MinimumSizeIsTwoGridCells)
{
    int mw = 0, mh = 0;
    // The shorter side counts: 400 / 50 = 8 pixels a cell, 16 for two. For 100 x 200 the height
    // follows the proportion, 16 * 200 / 100 = 32.
    SlotSizeConstraints(true, 500, 400, 50, 100, 200, mw, mh);
    EXPECT_EQ(mw, 16);
    EXPECT_EQ(mh, 32);
    // For 200 x 100 the proportion would give a height of 8, which is below two cells, so it is
    // raised to 16.
    SlotSizeConstraints(true, 500, 400, 50, 200, 100, mw, mh);
    EXPECT_EQ(mw, 16);
    EXPECT_EQ(mh, 16);
    // Outside edit mode there is no minimum.
    SlotSizeConstraints(false, 500, 400, 50, 200, 100, mw, mh);
    EXPECT_EQ(mw, 0);
}

TEST(TemplateGeometry, TurnsAndFlipsFollowTheTable)
{
    // The rules in the loop would hold just as well with left and right exchanged; this fixed
    // value ties down the direction.
    EXPECT_EQ(RotateOrientationRight(7), 2u);
    for (unsigned code = 0; code < 8; ++code) {
        unsigned c = code;
        for (int i = 0; i < 4; ++i) {
            c = RotateOrientationRight(c);
        }
        EXPECT_EQ(c, code);
        EXPECT_EQ(RotateOrientationLeft(RotateOrientationRight(code)), code);
        EXPECT_EQ(FlipOrientationHorizontal(FlipOrientationHorizontal(code)), code);
        EXPECT_EQ(FlipOrientationVertical(FlipOrientationVertical(code)), code);
    }
    // Codes outside 0..7 turn and flip as 5.
    for (unsigned long code : {8ul, 9ul, 12ul, 0xFFFFFFFFul}) {
        // The codes are not reduced to their low three bits: 8, 9 and 12 would then turn as 0, 1
        // and 4 and give different answers.
        EXPECT_EQ(RotateOrientationRight(code), 3u) << code;
        EXPECT_EQ(RotateOrientationLeft(code), 0u) << code;
        EXPECT_EQ(FlipOrientationHorizontal(code), 4u) << code;
        EXPECT_EQ(FlipOrientationVertical(code), 7u) << code;
    }
}
