// Ignored, bookmarked and hour-glass states and the bookmark index conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrix/ImageStates.h"

namespace
{
// Collects errors as "message|function|details" and counts state changes. The handlers capture
// this, so a Rig must not be copied or moved. Reset runs before they are attached, which keeps the
// set-up out of the count.
struct Rig
{
    TZQMImageStates States;
    std::vector<std::string> Errors;
    int Changes = 0;
    explicit Rig(int count)
    {
        States.Reset(count);
        States.OnError = [this](const std::string& m, const std::string& f, const std::string& d) {
            Errors.push_back(m + "|" + f + "|" + d);
        };
        States.OnStatesChanged = [this] { ++Changes; };
    }
};
} // namespace

TEST(MatrixImageStates, FlagsAndRangeChecks)
{
    Rig rig(5);
    rig.States.SetImageIgnored(1, true);
    rig.States.SetDisplayOverlayHourGlass(2, true);
    EXPECT_TRUE(rig.States.GetImageIgnored(1));
    EXPECT_FALSE(rig.States.GetImageIgnored(2));
    EXPECT_TRUE(rig.States.GetDisplayOverlayHourGlass(2));
    // Reading outside the range quietly gives false; only the setters further down report an error
    // for a bad index.
    EXPECT_FALSE(rig.States.GetImageIgnored(5));
    EXPECT_FALSE(rig.States.GetImageBookmarked(-1));
    EXPECT_EQ(rig.Changes, 2);
    rig.States.SetImageIgnored(5, true);
    rig.States.SetImageBookmarked(-1, true);
    ASSERT_EQ(rig.Errors.size(), 2u);
    EXPECT_EQ(rig.Errors[0], "Error: Image index out of range.|SetImageIgnored|index= 5");
    EXPECT_EQ(rig.Errors[1], "Error: Image index out of range.|SetImageBookmarked|index= -1");
    // Reset drops all flags as well as changing the count, so image 1 is no longer ignored
    // although index 1 still exists.
    rig.States.Reset(3);
    EXPECT_FALSE(rig.States.GetImageIgnored(1));
    EXPECT_EQ(rig.States.Count(), 3);
}

// The type is 0 for no bookmark, 1 for one set by hand and 2 for one set in automatic mode. The
// mode counts only at the moment an image becomes bookmarked.
TEST(MatrixImageStates, BookmarkKinds)
{
    Rig rig(4);
    rig.States.AutoBookmarkMode = true;
    rig.States.SetImageBookmarked(1, true);
    EXPECT_EQ(rig.States.GetBookmarkType(1), 2);
    rig.States.AutoBookmarkMode = false;
    rig.States.SetImageBookmarked(1, true); // an automatic bookmark stays automatic
    EXPECT_EQ(rig.States.GetBookmarkType(1), 2);
    rig.States.SetImageBookmarked(2, true);
    EXPECT_EQ(rig.States.GetBookmarkType(2), 1);
    rig.States.SetImageBookmarked(1, false);
    EXPECT_EQ(rig.States.GetBookmarkType(1), 0);
    // Four calls but three changes: repeating the bookmark on image 1 altered nothing and raised
    // no event.
    EXPECT_EQ(rig.Changes, 3);

    // While only bookmarked images are displayed, a new bookmark would shift the displayed
    // indices, so the setter refuses and reports it.
    rig.States.DisplayOnlyBookmarked = true;
    rig.States.SetImageBookmarked(3, true);
    EXPECT_FALSE(rig.States.GetImageBookmarked(3));
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0], "Internal error: changing bookmark state is not allowed when in bookmark filtering "
                             "mode.|SetImageBookmarked|");
}

TEST(MatrixImageStates, IndexConversionTable)
{
    Rig rig(8);
    for (int i : {1, 4, 5})
        rig.States.SetImageBookmarked(i, true);
    struct Case
    {
        int Original, Bookmarked;
    };
    for (const Case c : {Case{0, -1}, Case{1, 0}, Case{2, -1}, Case{4, 1}, Case{5, 2}, Case{7, -1}, Case{-3, -1}})
        EXPECT_EQ(rig.States.ConvertIndexFromOriginalToBookmarked(c.Original), c.Bookmarked) << c.Original;
    // Bookmarks 1, 4 and 5 have the positions 0, 1 and 2. Position 3 is one past the last and,
    // like -1, gives -1 without an error.
    for (const Case c : {Case{1, 0}, Case{4, 1}, Case{5, 2}, Case{-1, 3}, Case{-1, -1}})
        EXPECT_EQ(rig.States.ConvertIndexFromBookmarkedToOriginal(c.Bookmarked), c.Original) << c.Bookmarked;
    EXPECT_TRUE(rig.Errors.empty());
    // An original index equal to the count is reported, whereas -3 above gave the same -1
    // silently.
    EXPECT_EQ(rig.States.ConvertIndexFromOriginalToBookmarked(8), -1);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0], "Internal error: Erroneous original index.|ConvertIndexFromOriginalToBookmarked|"
                             "OriginalIndex=8");

    // Without the filter both index kinds are equal; with it, displayed cell 2 is the third
    // bookmark, image 5.
    EXPECT_EQ(rig.States.DisplayedToSeries(2), 2);
    rig.States.DisplayOnlyBookmarked = true;
    EXPECT_EQ(rig.States.DisplayedToSeries(0), 1);
    EXPECT_EQ(rig.States.DisplayedToSeries(2), 5);
    EXPECT_EQ(rig.States.SeriesToDisplayed(4), 1);
}
