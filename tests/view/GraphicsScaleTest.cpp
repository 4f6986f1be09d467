/*
 * Pins the font factor: the cases fit the larger of width / 870 and height / 540, at least 2, with
 * exactly 512 x 512 giving 0.5.
 */
#include <gtest/gtest.h>

#include "view/GraphicsScale.h"

TEST(GraphicsScale, FontFactorFollowsTheImageSize)
{
    struct TCase {
        unsigned Width, Height;
        double Factor;
    };
    const TCase cases[] = {
        {0, 0, 2.0},       {512, 512, 0.5},  {512, 513, 2.0},  {1740, 1080, 2.0},
        {2610, 1620, 3.0}, {870, 2700, 5.0}, {4350, 540, 5.0}, {600, 400, 2.0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(GraphicsFontFactor(c.Width, c.Height), c.Factor) << c.Width << " x " << c.Height;
}
