// The slice-scout records: empty defaults, shared arrays, and the ray blob
// that must have exactly the scout's size before anything is allocated.

#include "volume/SliceScoutData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(SliceScoutInfo, DefaultRecordIsEmpty)
{
    TZQMSliceScoutInfo scout;
    EXPECT_EQ(scout.SliceCount, 0);
    EXPECT_EQ(scout.ScoutImage.Get(), nullptr);
    EXPECT_EQ(scout.SlicePlanes.Count, 0);
    EXPECT_EQ(scout.SlicePlanes.Data.Get(), nullptr);
    EXPECT_EQ(scout.RayGrid.Get(), nullptr);
    EXPECT_EQ(scout.SliceMap.Get(), nullptr);
    EXPECT_TRUE(scout.IsEmpty());
    TZQMSliceScoutInfo copy = scout;
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(SliceScoutInfo, CopiesShareTheArraysAndOutliveTheOriginal)
{
    TZQMSliceScoutInfo* original = new TZQMSliceScoutInfo;
    original->SliceCount = 2;
    original->SlicePlanes.Data = TFloatPtr(18);
    original->SlicePlanes.Count = 18;
    original->SlicePlanes.Data.Get()[17] = 4.5f;
    original->SliceMap = TIntPtr(512);
    original->SliceMap.Get()[511] = 7;
    TZQMSliceScoutInfo copy = *original;
    EXPECT_EQ(copy.SlicePlanes.Data.Get(), original->SlicePlanes.Data.Get());  // shared, not duplicated
    delete original;
    EXPECT_FLOAT_EQ(copy.SlicePlanes.Data.Get()[17], 4.5f);
    EXPECT_EQ(copy.SliceMap.Get()[511], 7);
    EXPECT_FALSE(copy.IsEmpty());
}

TEST(SliceScoutInfo, RayBlobMustMatchTheScoutExactly)
{
    // A 3 x 2 scout: 6 pixels x 6 floats x 4 bytes.
    std::vector<std::uint8_t> blob(3 * 2 * 24);
    const float value = 1.25f;
    std::memcpy(blob.data() + 4 * 35, &value, 4);  // the last float (little-endian host)
    TFloatPtr rays;
    ASSERT_TRUE(MakeScoutRays(blob, 3, 2, rays));
    ASSERT_NE(rays.Get(), nullptr);
    EXPECT_FLOAT_EQ(rays.Get()[35], 1.25f);

    struct Case {
        std::size_t bytes;
        unsigned width;
        unsigned height;
    };
    const Case refused[] = {
        {3 * 2 * 24 - 1, 3, 2},  // one byte short
        {3 * 2 * 24 + 1, 3, 2},  // one byte over
        {0, 3, 2},
        {24, 0, 1},                 // no scout
        {24, 0xFFFFFFFFu, 0xFFFFFFFFu},  // a size that only a wrapped product would meet
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.bytes);
        TFloatPtr out(4);
        EXPECT_FALSE(MakeScoutRays(std::vector<std::uint8_t>(c.bytes), c.width, c.height, out));
        EXPECT_EQ(out.Get(), nullptr);
    }
}
