// The template selector's entries and its default.

#include "fullmouth/TemplateSelectorModel.h"

#include <gtest/gtest.h>

TEST(TemplateSelectorModel, EntriesInOrder)
{
    const TRQSelectorLayout all{true, true, 3};
    // One continue entry, four single-image entries and three templates: 1 + 4 + 3 = 8.
    EXPECT_EQ(all.EntryCount(), 8);
    EXPECT_EQ(SelectorEntryAt(all, 0).Format, icfContinue);
    EXPECT_EQ(SelectorEntryAt(all, 0).Orientation, -1);
    // The order in which the four orientations are listed; the default entry for a single image is
    // found through the same order.
    const long orientations[] = {7, 1, 4, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(SelectorEntryAt(all, 1 + k).Format, icfSingle);
        EXPECT_EQ(SelectorEntryAt(all, 1 + k).Orientation, orientations[k]);
    }
    EXPECT_EQ(SelectorEntryAt(all, 5).Format, icfTemplate);
    // The template index is the entry less those before it: 5 - 1 - 4 = 0.
    EXPECT_EQ(SelectorEntryAt(all, 5).TemplateIndex, 0);
    EXPECT_EQ(SelectorEntryAt(all, 7).TemplateIndex, 2);
    // The entry just past the end and a negative one both answer "none", so a list without a
    // selection can be passed on unchecked.
    EXPECT_EQ(SelectorEntryAt(all, 8).Format, icfNone);
    EXPECT_EQ(SelectorEntryAt(all, -1).Format, icfNone);
    const TRQSelectorLayout plain{false, false, 2};
    // With the other two groups hidden, entry and template index are the same.
    EXPECT_EQ(SelectorEntryAt(plain, 0).TemplateIndex, 0);
}

TEST(TemplateSelectorModel, TheDefaultEntryIsTheDefaultItself)
{
    const std::vector<std::string> ids = {"A", "B", "C"};
    // With the continue entry listed first, the default template's own
    // entry is one further down.
    EXPECT_EQ(DefaultSelectorEntry({true, true, 3}, icfTemplate, ids, "B", 0), 6);
    EXPECT_EQ(DefaultSelectorEntry({false, false, 3}, icfTemplate, ids, "B", 0), 1);
    EXPECT_EQ(DefaultSelectorEntry({false, false, 3}, icfTemplate, ids, "b", 0), -1);  // IDs compare with case
    // Orientation 4 is the third in the list 7, 1, 4, 2, so entry 2. Below, orientation 2 is the
    // fourth, and the continue entry moves it from 3 to 4.
    EXPECT_EQ(DefaultSelectorEntry({false, true, 3}, icfSingle, ids, "", 4), 2);
    EXPECT_EQ(DefaultSelectorEntry({true, true, 3}, icfSingle, ids, "", 2), 4);
    EXPECT_EQ(DefaultSelectorEntry({false, false, 3}, icfSingle, ids, "", 4), -1);  // singles not shown
    // Orientation 5 has no entry of its own, and no other one is taken in its place.
    EXPECT_EQ(DefaultSelectorEntry({false, true, 3}, icfSingle, ids, "", 5), -1);
}
