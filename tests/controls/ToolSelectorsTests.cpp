/*
 * Checks the arithmetic behind the tool selectors: packing a grid size into one 32-bit tag,
 * finding the preset nearest to a line width, and parsing a typed width.
 */
#include "controls/ToolSelectors.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ToolSelectors, GridSizeTags)
{
    // Columns take the high 16 bits and rows the low ones: 3 x 65536 + 2 = 196610.
    EXPECT_EQ(PackGridSize(3, 2), 196610u);
    // Each half is clamped to 0..65535 on its own, so 70000 becomes 65535 and cannot spill into
    // the other half; -4 becomes 0.
    EXPECT_EQ(PackGridSize(70000, 2), (65535u << 16) | 2u);
    EXPECT_EQ(PackGridSize(-4, 70000), 65535u);
    // From 32768 columns the tag reaches the sign bit; it reads back unsigned.
    const std::uint32_t wide = PackGridSize(40000, 7);
    const auto asTag = static_cast<std::int32_t>(wide);
    EXPECT_LT(asTag, 0);
    EXPECT_EQ(GridSizeColumns(static_cast<std::uint32_t>(asTag)), 40000);
    EXPECT_EQ(GridSizeRows(static_cast<std::uint32_t>(asTag)), 7);
    EXPECT_EQ(GridSizeCaption(PackGridSize(1, 2)), "1 x 2");
    EXPECT_EQ(GridSizeCaption(PackGridSize(4, 4)), "4 x 4");
    // Unlike packing, this check refuses a size outside the range instead of clamping it.
    EXPECT_TRUE(GridSizeAcceptable(4, 65535));
    EXPECT_FALSE(GridSizeAcceptable(4, 65536));
    EXPECT_FALSE(GridSizeAcceptable(65536, 1));
    EXPECT_FALSE(GridSizeAcceptable(-1, 1));
}

TEST(ToolSelectors, ClosestWidthIndex)
{
    const std::vector<int> plain = {1, 2, 3, 4, 5};
    // Ties go to the lower index: 5 lies between 4 and 6 and gives index 2, which is also the
    // first of the equal widths.
    const std::vector<int> registry = {2, 4, 4, 6, 8};
    auto of = [](const std::vector<int>& widths) {
        // The function under test counts presets from 1, the vector from 0.
        return [widths](int i) { return widths[static_cast<std::size_t>(i - 1)]; };
    };
    struct Case {
        const std::vector<int>* widths;
        int width;
        int index;
    } cases[] = {{&plain, 7, 5},    {&plain, 1, 1},    {&plain, -3, 1},   {&plain, 3, 3},
                 {&registry, 4, 2}, {&registry, 5, 2}, {&registry, 7, 4}, {&registry, 100, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetClosestWidthIndex(c.width, of(*c.widths)), c.index) << c.width;
    }
}

TEST(ToolSelectors, LineWidthText)
{
    struct Case {
        const char* text;
        bool ok;
        int width;
    } cases[] = {{"150", true, 150}, {"1", true, 1}, {" 12 ", true, 12}, {"151", false, 0},
                 {"0", false, 0},     {"abc", false, 0}, {"", false, 0},   {"-3", false, 0}};
    for (const Case& c : cases) {
        int width = 0;
        EXPECT_EQ(ParseLineWidthText(c.text, &width), c.ok) << c.text;
        // The width is compared only for accepted texts, which run from 1 to 150.
        if (c.ok) {
            EXPECT_EQ(width, c.width);
        }
    }
}
