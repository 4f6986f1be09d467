/*
 * Covers the small classes that hold a point or a rectangle: reading edges, deriving sizes from
 * them and copying through Assign. Only edges are set directly; width and height are expressed
 * through them, and Assign accepts its own class alone.
 */
#include <gtest/gtest.h>

#include "controls/PersistentTypes.h"

TEST(PersistentTypes, DoubleRectReadsItsEdgesAndSizes)
{
    TDoubleRectEx rect(0.1, 0.2, 0.5, 0.6);
    EXPECT_DOUBLE_EQ(rect.GetLeft(), 0.1);
    EXPECT_DOUBLE_EQ(rect.GetTop(), 0.2);
    EXPECT_DOUBLE_EQ(rect.GetRight(), 0.5);
    EXPECT_DOUBLE_EQ(rect.GetBottom(), 0.6);
    // A tolerance is needed because 0.5 - 0.1 is not exact in binary.
    EXPECT_NEAR(rect.GetWidth(), 0.4, 1e-12);
    EXPECT_NEAR(rect.GetHeight(), 0.4, 1e-12);
}

TEST(PersistentTypes, SizeSettersMoveTheFarEdgeOnly)
{
    TDoubleRectEx rect(0, 0, 1, 1);
    rect.SetLeft(3);
    // The right edge is placed from the current left edge, 3 + 2 = 5, so the left edge must be set
    // first.
    rect.SetWidth(2);
    EXPECT_DOUBLE_EQ(rect.GetLeft(), 3);
    EXPECT_DOUBLE_EQ(rect.GetRight(), 5);
    rect.SetTop(-1);
    rect.SetHeight(4);
    EXPECT_DOUBLE_EQ(rect.GetTop(), -1);
    EXPECT_DOUBLE_EQ(rect.GetBottom(), 3);
}

TEST(PersistentTypes, AssignCopiesTheSameClassAndRefusesOthers)
{
    TPointEx a(4, -7);
    TPointEx b;
    b.Assign(a);
    EXPECT_EQ(b.GetX(), 4);
    EXPECT_EQ(b.GetY(), -7);

    TRectEx r;
    r.SetLeft(1);
    r.SetTop(2);
    r.SetRight(3);
    r.SetBottom(4);
    TRectEx copy;
    copy.Assign(r);
    EXPECT_EQ(copy.GetLeft(), 1);
    EXPECT_EQ(copy.GetTop(), 2);
    EXPECT_EQ(copy.GetRight(), 3);
    EXPECT_EQ(copy.GetBottom(), 4);

    EXPECT_THROW(b.Assign(r), EConvertError);
    // The refused Assign must leave the target unchanged.
    EXPECT_EQ(b.GetX(), 4);
    TDoubleRectEx d(0.5, 1.5, 2.5, 3.5);
    TDoubleRectEx d2;
    d2.Assign(d);
    EXPECT_DOUBLE_EQ(d2.GetBottom(), 3.5);
    EXPECT_THROW(d2.Assign(r), EConvertError);
}
