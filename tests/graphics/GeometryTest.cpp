/*
 * Checks the text form of points and the plane geometry helpers against literal values. The text
 * tests cover writing with three decimals, the list parser, and the single-point parser that moves
 * a position through the text. The geometry tests mostly sit on limits, such as touching circles,
 * points exactly at the tolerance, and parallel lines. Results with exact binary values are
 * compared exactly, the others with a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/Geometry.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

TEST(PointText, FormsAndRoundTrip)
{
    EXPECT_EQ("12.500", FormatNumber(12.5));
    EXPECT_EQ("(12.500;3.000;0.000)", PointToText(CGPoint(12.5, 3, 0)));
    EXPECT_EQ("(12.500;3.000;0.000)(1.000;2.000;0.000)", PointListToText({CGPoint(12.5, 3), CGPoint(1, 2)}));
    EXPECT_EQ("", PointListToText({}));

    // Values with more than three decimals lose the rest in the text: 1.23456 is written as 1.235
    // and is off by 0.00044. Half of the last written digit, 0.0005, is therefore the largest
    // error to accept below.
    tGPointList points{CGPoint(1.23456, -2.0004, 7), CGPoint(-0.0004, 1e6, 0)};
    tGPointList back;
    ParsePointList(PointListToText(points), back);
    ASSERT_EQ(2u, back.size());
    auto it = points.begin();
    for (const CGPoint& p : back) {
        EXPECT_NEAR(it->x, p.x, 0.0005);
        EXPECT_NEAR(it->y, p.y, 0.0005);
        EXPECT_NEAR(it->z, p.z, 0.0005);
        ++it;
    }
}

TEST(PointText, ParsingTable)
{
    // Each row gives a text and the points read before the list ends. Parsing stops at the first
    // point that has a missing number or at a character that opens no point, and the points before
    // it are kept.
    struct Case
    {
        const char* text;
        std::vector<CGPoint> expected;
    } cases[] = {
        {"", {}},
        {"(1;2)", {CGPoint(1, 2, 0)}},
        {"(1)", {CGPoint(1, 0, 0)}},
        {"(1;;3)", {}},                              // y present but empty: ends the list
        {"(1;2;3) (4;5;6)", {CGPoint(1, 2, 3)}},     // the blank ends the list
        {"(1;2;3", {CGPoint(1, 2, 3)}},              // no closing bracket
        {"(1;2;3)(4;5;6)", {CGPoint(1, 2, 3), CGPoint(4, 5, 6)}},
        {"(nan;2;0)(4;5;6)", {}},                    // non-finite reads as missing
        {"(1;inf;0)", {}},
        {"(1e3;-2.5;0)", {CGPoint(1000, -2.5, 0)}},
        {"((((", {CGPoint(0, 0, 0)}},                // nothing after the brackets reads as the origin
        {"abc", {}},
    };
    for (const Case& c : cases) {
        // Starts with a point that no row expects, so the rows with an empty result also prove
        // that ParsePointList clears its output first.
        tGPointList points{CGPoint(9, 9, 9)};
        ParsePointList(c.text, points);
        // An ASSERT, since the loop below moves an iterator over the expected points in step and
        // would run past their end if more came back.
        ASSERT_EQ(c.expected.size(), points.size()) << c.text;
        auto it = c.expected.begin();
        for (const CGPoint& p : points) {
            EXPECT_EQ(it->x, p.x) << c.text;
            EXPECT_EQ(it->y, p.y) << c.text;
            EXPECT_EQ(it->z, p.z) << c.text;
            ++it;
        }
    }
}

TEST(PointText, ParsePointPositions)
{
    // ParsePoint starts reading at pos and moves it on, so repeated calls can walk through a list.
    std::size_t pos = 0;
    CGPoint p = ParsePoint("(1;;3)", pos);
    EXPECT_EQ(1, p.x);
    // A present but empty number gives the MissingNumber marker rather than 0. This lets the list
    // parser tell (1;;3), which ends the list, from (1), whose absent y reads as 0.
    EXPECT_EQ(MissingNumber, p.y);
    EXPECT_EQ(3, p.z); // the z after an empty y is still read
    pos = 0;
    ParsePoint("(1;2)x", pos);
    // The bracket closes at index 4, so pos points to the x just after it, where the next point
    // would have to start.
    EXPECT_EQ(5u, pos);
    pos = 0;
    ParsePoint("(((", pos);
    EXPECT_EQ(std::string::npos, pos);
    // A start beyond the end of the text must not be read from. It gives the origin, and npos
    // tells that nothing follows.
    pos = 100;
    p = ParsePoint("(1;2)", pos);
    EXPECT_EQ(std::string::npos, pos);
    EXPECT_EQ(0, p.x);
}

TEST(Geometry, BasicPointFunctions)
{
    // The z values differ on purpose to show that they are ignored: the distance is the root of 9
    // + 16, which is 5, and not the root of 41.
    CGPoint a(4, 6, 9), b(1, 2, 5);
    CGPoint d = PointDifference(a, b);
    EXPECT_EQ(3, d.x);
    EXPECT_EQ(4, d.y);
    EXPECT_EQ(0, d.z);
    CGPoint s = PointSum(a, b);
    EXPECT_EQ(5, s.x);
    EXPECT_EQ(8, s.y);
    EXPECT_EQ(0, s.z);
    CGPoint m = MidPoint(a, b);
    EXPECT_EQ(2.5, m.x);
    EXPECT_EQ(4, m.y);
    EXPECT_EQ(0, m.z);
    EXPECT_EQ(5, PointDistance(a, b));
}

TEST(Geometry, DirectionAndAngles)
{
    // The angles lie between minus and plus pi, with the half turn to the left as plus pi. Two
    // equal points have no direction and give 0 instead of an error.
    struct Case
    {
        CGPoint to;
        double angle;
    } cases[] = {
        {CGPoint(0, 5), kPi / 2}, {CGPoint(0, -5), -kPi / 2}, {CGPoint(-3, 0), kPi},
        {CGPoint(3, 0), 0},       {CGPoint(1, 1), kPi / 4},   {CGPoint(-1, -1), -3 * kPi / 4},
        {CGPoint(0, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.angle, DirectionAngle(CGPoint(0, 0), c.to)) << c.to.x << "," << c.to.y;

    CGPoint o(0, 0);
    // The result is brought into the range from 0 up to a full turn: the second direction is
    // -pi/2, less 0 for the first, and adding 2 pi gives 3 pi/2.
    EXPECT_DOUBLE_EQ(3 * kPi / 2, AngleBetweenLines(o, CGPoint(1, 0), o, CGPoint(0, -1)));
    // Only the directions count, so the two lines need not start at the same point.
    EXPECT_DOUBLE_EQ(0, AngleBetweenLines(o, CGPoint(1, 0), CGPoint(5, 5), CGPoint(9, 5)));
    EXPECT_DOUBLE_EQ(kPi / 2, AngleBetweenLines(o, CGPoint(1, 0), o, CGPoint(0, 1)));
    EXPECT_DOUBLE_EQ(kPi, AngleBetweenLines(o, CGPoint(1, 0), o, CGPoint(-1, 0)));
}

TEST(Geometry, HitZones)
{
    // handle from (10,10) to (18,18), tolerance 2: border of the grown square counts
    double tol = 2;
    // The tolerance widens the square to 8..20 on both axes. Its corners (8,8) and (20,20) still
    // hit, while 7.9 and 20.1 miss.
    struct Case
    {
        CGPoint p;
        bool inside;
    } handle[] = {{CGPoint(14, 14), true}, {CGPoint(8, 8), true},   {CGPoint(20, 20), true},
                  {CGPoint(7.9, 14), false}, {CGPoint(14, 20.1), false}};
    for (const Case& c : handle)
        EXPECT_EQ(c.inside, PointInHandleSquare(CGPoint(10, 10), CGPoint(18, 18), c.p, tol)) << c.p.x << "," << c.p.y;

    // The distance 5 equals the sum of the radii 3 + 2, and equality counts as overlap.
    EXPECT_TRUE(CirclesOverlap(CGPoint(0, 0), 3, CGPoint(5, 0), 2)); // touching
    EXPECT_FALSE(CirclesOverlap(CGPoint(0, 0), 3, CGPoint(5.01, 0), 2));

    CGPoint a(0, 0), b(10, 0);
    // A hit needs a place strictly between the ends and a distance of at most 2. So (0,0) and
    // (10,0) miss although they lie on the line, and (-1,0) misses although it is only 1 away from
    // an end.
    struct Near
    {
        CGPoint p;
        bool near;
    } segment[] = {{CGPoint(5, 2), true},   {CGPoint(5, -2), true},  {CGPoint(5, 2.01), false},
                   {CGPoint(0, 0), false},  {CGPoint(10, 0), false}, {CGPoint(-1, 0), false},
                   {CGPoint(0.01, 0), true}};
    for (const Near& c : segment)
        EXPECT_EQ(c.near, PointNearSegment(a, b, c.p, 2)) << c.p.x << "," << c.p.y;
    // A segment without length has nothing between its ends, so even its own point misses. The
    // case also covers a division by a zero length.
    EXPECT_FALSE(PointNearSegment(a, a, a, 5));
}

TEST(Geometry, LineIntersections)
{
    // Starts with z = 3 to show that the function sets x and y and leaves z as the caller had it.
    CGPoint out(7, 7, 3);
    EXPECT_TRUE(LineIntersection(CGPoint(0, 0), CGPoint(2, 2), CGPoint(0, 4), CGPoint(4, 0), out));
    EXPECT_DOUBLE_EQ(2, out.x);
    EXPECT_DOUBLE_EQ(2, out.y);
    EXPECT_EQ(3, out.z);
    // unbounded: the intersection lies outside both segments
    EXPECT_TRUE(LineIntersection(CGPoint(0, 0), CGPoint(1, 0), CGPoint(5, 1), CGPoint(5, 2), out));
    EXPECT_NEAR(5, out.x, 1e-6);
    EXPECT_NEAR(0, out.y, 1e-6);
    // parallel, two verticals, vertical against slope 1e10
    EXPECT_FALSE(LineIntersection(CGPoint(0, 0), CGPoint(1, 1), CGPoint(0, 1), CGPoint(1, 2), out));
    // A failed call sets x and y to 0 instead of leaving the (5, 0) of the call before, so callers
    // must look at the result and not at the point.
    EXPECT_EQ(0, out.x);
    EXPECT_EQ(0, out.y);
    EXPECT_FALSE(LineIntersection(CGPoint(0, 0), CGPoint(0, 1), CGPoint(3, 0), CGPoint(3, 1), out));
    // These lines meet at the origin, yet a slope of 1e10 is answered like a vertical line, and
    // two vertical lines count as parallel.
    EXPECT_FALSE(LineIntersection(CGPoint(0, 0), CGPoint(0, 1), CGPoint(0, 0), CGPoint(1, 1e10), out));
}

TEST(Geometry, BoundingQuadrangle)
{
    CGQuadrangle q;
    EXPECT_EQ(4u, q.corners.size());
    // A square standing on its corner, which touches its box in the middle of each side. The box
    // corners must come in the fixed order from (0,0) over (10,0), with the z of 3 dropped.
    q.corners = {CGPoint(5, 0, 3), CGPoint(10, 5), CGPoint(5, 10), CGPoint(0, 5)};
    CGQuadrangle box = BoundingQuadrangle(q);
    std::vector<CGPoint> expected{CGPoint(0, 0), CGPoint(10, 0), CGPoint(10, 10), CGPoint(0, 10)};
    ASSERT_EQ(4u, box.corners.size());
    auto it = expected.begin();
    for (const CGPoint& p : box.corners) {
        EXPECT_EQ(it->x, p.x);
        EXPECT_EQ(it->y, p.y);
        EXPECT_EQ(0, p.z);
        ++it;
    }
}
