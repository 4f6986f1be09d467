/*
 * Checks the two decisions behind an undo command that spans several histories. ChooseUndoSource
 * compares four stamps and names the history to undo next, and UndoOperationCaption then gives the
 * text for that step. Both are called with plain values, so no display is built.
 */
#include <gtest/gtest.h>

#include "view/UndoMerge.h"

TEST(UndoMerge, NewestStampWinsAndTiesFollowTheFixedOrder)
{
    struct TCase
    {
        std::int64_t I, R, F, G;
        TRQUndoSource Expected;
    };
    // Equal stamps resolve in the order graphics, filter, image, ROIs. So {5, 5, 5, 0} gives the
    // filter and {5, 5, 0, 0} the image, and four zeros count as a tie that graphics wins.
    const TCase cases[] = {
        {0, 0, 0, 0, usGraphics},  // nothing anywhere
        {5, 0, 0, 0, usImage},     //
        {0, 5, 0, 0, usRoi},       //
        {0, 0, 5, 0, usFilter},    //
        {0, 0, 0, 5, usGraphics},  //
        {5, 5, 0, 0, usImage},     // image over ROIs
        {5, 0, 5, 0, usFilter},    // filter over image
        {0, 0, 5, 5, usGraphics},  // graphics over filter
        {0, 5, 5, 0, usFilter},    // filter over ROIs
        {5, 5, 5, 5, usGraphics},  // all equal
        {5, 5, 5, 0, usFilter},    //
        {9, 3, 4, 8, usImage},     //
        {1, 9, 4, 8, usRoi},       //
        {1, 7, 9, 8, usFilter},    //
        {1, 7, 8, 9, usGraphics},  //
        {7, 7, 0, 7, usGraphics},  //
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseUndoSource(c.I, c.R, c.F, c.G), c.Expected) << c.I << " " << c.R << " " << c.F << " " << c.G;
}

TEST(UndoMerge, FreePresetCaptionStandsForTheFilterStep)
{
    TRQFilterUndoKind emboss{true, uotFilter, fotEmboss, "emboss filter"};
    TRQFilterUndoKind removal{true, uotRemoveFilters, fotRemoveFilters, "remove filters"};
    TRQFilterUndoKind median{true, uotFilter, fotMedian, "median filter"};
    EXPECT_EQ(UndoOperationCaption(usImage, uotFreePreset, "free preset", true, emboss), "emboss filter");
    // Removing filters has a caption of its own here; the text stored in the record, "remove
    // filters", is not used.
    EXPECT_EQ(UndoOperationCaption(usImage, uotFreePreset, "free preset", true, removal), "restore original image");
    EXPECT_EQ(UndoOperationCaption(usImage, uotFreePreset, "free preset", true, median), "free preset");
    EXPECT_EQ(UndoOperationCaption(usImage, uotFreePreset, "free preset", true, TRQFilterUndoKind{}), "free preset");
    // With the flag false the filter record is disregarded, even for emboss.
    EXPECT_EQ(UndoOperationCaption(usImage, uotFreePreset, "free preset", false, emboss), "free preset");
    // For ROIs the operation type decides the text, and the stored caption is replaced.
    EXPECT_EQ(UndoOperationCaption(usRoi, uotDeleteAllRois, "delete rois", true, emboss), "delete all");
    EXPECT_EQ(UndoOperationCaption(usFilter, uotFilter, "median filter", true, median), "median filter");
}
