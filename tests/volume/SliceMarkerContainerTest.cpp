// The slice marker list of the slice navigators.

#include "volume/SliceMarkerContainer.h"

#include <gtest/gtest.h>

TEST(SliceMarkerContainer, AddRemoveClearAndSentinels)
{
    TZQMSliceMarkerContainer markers;
    // The result tells whether there was anything to clear, so an empty list gives false.
    EXPECT_FALSE(markers.Clear());
    markers.Add(3, clRed);
    markers.Add(5, clBlue);
    markers.Add(3, clRed);  // duplicates are kept
    markers.Add(7, clBlue);
    EXPECT_EQ(markers.Count(), 4);
    EXPECT_EQ(markers.Remove(0x123456), 0);
    EXPECT_EQ(markers.Count(), 4);
    // Removes every marker of the colour and returns how many went. Slices 5 and 7 move up to
    // positions 0 and 1, so indices held from before are stale.
    EXPECT_EQ(markers.Remove(clRed), 2);
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.GetSlice(0), 5);  // order kept
    EXPECT_EQ(markers.GetSlice(1), 7);
    EXPECT_EQ(markers.GetSlice(-1), -1);
    EXPECT_EQ(markers.GetColor(2), clNone);
    EXPECT_EQ(markers.Remove(clNone), 0);
    EXPECT_TRUE(markers.Clear());
    EXPECT_EQ(markers.Count(), 0);
}

TEST(SliceMarkerContainer, AssignCopiesInOrder)
{
    TZQMSliceMarkerContainer source;
    source.Add(1, clBlue);
    source.Add(1, clBlue);
    source.Add(0, clRed);
    TZQMSliceMarkerContainer copy;
    copy.Add(9, clRed);
    // Replaces the old content, so the marker on slice 9 is gone. A null source empties the list.
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetColor(1), clBlue);
    EXPECT_EQ(copy.GetSlice(2), 0);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}
