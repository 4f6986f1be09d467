/*
 * Checks that both lens shapes convert to text and back, and that a text differing even in case or
 * by a leading space yields an ellipse with the flag false.
 */
#include <gtest/gtest.h>

#include "view/RoiEnums.h"

TEST(RoiEnums, ShapeTextsRoundTripAndUnknownTextsGiveAnEllipse)
{
    EXPECT_EQ(RoiToolShapeToText(rsSquare), "rsSquare");
    EXPECT_EQ(RoiToolShapeToText(rsEllipse), "rsEllipse");
    EXPECT_EQ(RoiToolShapeToText(static_cast<TRQRoiToolShape>(2)), "");
    struct TCase
    {
        const char* Text;
        TRQRoiToolShape Shape;
        bool Known;
    };
    for (const TCase& c : {TCase{"rsSquare", rsSquare, true}, TCase{"rsEllipse", rsEllipse, true},
                           TCase{"", rsEllipse, false}, TCase{"rssquare", rsEllipse, false},
                           TCase{" rsSquare", rsEllipse, false}}) {
        // Starts opposite to the expected answer, so a call that left the flag untouched would
        // fail.
        bool known = !c.Known;
        EXPECT_EQ(TextToRoiToolShape(c.Text, known), c.Shape) << c.Text;
        EXPECT_EQ(known, c.Known) << c.Text;
    }
}
