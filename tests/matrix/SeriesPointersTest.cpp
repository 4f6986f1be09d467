// Series copies, XML hooking and the bookmarked series of the slice matrix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/SeriesPointers.h"

namespace
{
// The first pixel of each image holds its index, so a copied image can be traced back to its
// position. With withHole, position 1 gets a null image, which still counts: n stays the image
// count.
CSafePtr<CImageSeries> MakeSeries(int n, bool withHole = false)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int i = 0; i < n; ++i)
    {
        if (withHole && i == 1)
        {
            series->AddImage(CSafePtr<CImage>());
            continue;
        }
        CSafePtr<CImage> image(new CImage(4, 3, 8, 1, CImage::TypeGrey));
        image->GetFrameBuffer(0)[0] = static_cast<unsigned char>(i);
        series->AddImage(image);
    }
    return series;
}

// Pointers works on the States of this rig, so a test steers it by changing States directly.
// States must stay declared before Pointers, because members are built in declaration order. The
// error callback captures this, so a copied or moved rig would still log into the old one.
struct SeriesPointersRig
{
    TZQMImageStates States;
    TZQMSeriesPointers Pointers{States};
    std::vector<std::string> Errors;
    explicit SeriesPointersRig(int n)
    {
        Pointers.Series = MakeSeries(n);
        // The state count has to equal the image count, otherwise populating the bookmarked series
        // is refused.
        States.Reset(n);
        Pointers.OnError = [this](const std::string& m, const std::string& f, const std::string& d) {
            Errors.push_back(m + "|" + f + "|" + d);
        };
    }
};
} // namespace

TEST(MatrixSeriesCopies, WholeAndPartialCopies)
{
    auto source = MakeSeries(10, true);
    auto copy = ZQMCopySeries(source);
    ASSERT_TRUE(copy.IsValid());
    ASSERT_EQ(copy->GetImageCount(), 10u);
    EXPECT_NE(copy->GetGuid().GetString(), source->GetGuid().GetString());
    // A null image is copied as null, which keeps the later images at their old indexes.
    EXPECT_FALSE(copy->GetImage(1).IsValid());
    for (unsigned i : {0u, 2u, 9u})
    {
        // The copy has its own image objects with equal pixels; the copied series also gets a new
        // GUID.
        EXPECT_NE(copy->GetImage(i).Get(), source->GetImage(i).Get());
        EXPECT_EQ(copy->GetImage(i)->GetFrameBuffer(0)[0], i);
    }
    EXPECT_FALSE(ZQMCopySeries(CSafePtr<CImageSeries>()).IsValid());

    auto partial = ZQMCopySeriesPartially(MakeSeries(10), 2, 4);
    auto from = MakeSeries(10);
    partial = ZQMCopySeriesPartially(from, 2, 4);
    // Both ends of the range are included: images 2, 3 and 4 are new objects, while 0, 1 and 5 to
    // 9 are the very objects of the source.
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(partial->GetImage(i).Get() == from->GetImage(i).Get(), i < 2 || i > 4) << i;
}

TEST(MatrixSeriesCopies, HookingSharesTheXml)
{
    auto source = MakeSeries(10);
    auto copy = ZQMCopySeries(source);
    // Hooking pairs images by index, so 10 images against 9 are refused.
    EXPECT_FALSE(ZQMHookSeriesImagesToSameXmls(source, MakeSeries(9)));
    ASSERT_TRUE(ZQMHookSeriesImagesToSameXmls(source, copy));
    // After hooking, both images of a pair use one XML node. A child added through copy image 3
    // therefore appears in source image 3, but not in image 4.
    copy->GetImage(3)->info->GetOrAddChild("filters");
    EXPECT_TRUE(source->GetImage(3)->info->GetChild("filters").IsValid());
    EXPECT_FALSE(source->GetImage(4)->info->GetChild("filters").IsValid());
}

TEST(MatrixSeriesPointers, WhichSeriesEachUseTakes)
{
    SeriesPointersRig rig(5);
    EXPECT_EQ(rig.Pointers.GetOriginalSeries().Get(), rig.Pointers.Series.Get());
    // Without a filtered series the getter falls back to the original series itself, not to a
    // copy.
    EXPECT_EQ(rig.Pointers.GetFilteredCopy().Get(), rig.Pointers.Series.Get());
    // Without a filtered copy, filtering works on a fresh hooked copy.
    auto forFiltering = rig.Pointers.GetSeriesForFiltering();
    ASSERT_TRUE(forFiltering.IsValid());
    EXPECT_NE(forFiltering.Get(), rig.Pointers.Series.Get());
    // The copy has separate images but shares their XML, so changes to the XML made while
    // filtering also reach the original images.
    EXPECT_EQ(forFiltering->GetImage(2)->info.Get(), rig.Pointers.Series->GetImage(2)->info.Get());

    rig.Pointers.SetFilteredSeries(forFiltering);
    EXPECT_TRUE(rig.Pointers.FilteredSeriesChanged);
    EXPECT_EQ(rig.Pointers.GetSeriesForFiltering().Get(), forFiltering.Get());
    EXPECT_EQ(rig.Pointers.GetFilteredCopy().Get(), forFiltering.Get());

    rig.Pointers.FilterOnTheFly = true;
    // Filtering on the fly takes the original series, even though a filtered series is set.
    EXPECT_EQ(rig.Pointers.GetSeriesForFiltering().Get(), rig.Pointers.Series.Get());

    // The flag is set without populating the bookmarked series first, so the getter has nothing to
    // return: it gives null and reports the error.
    rig.States.DisplayOnlyBookmarked = true;
    EXPECT_FALSE(rig.Pointers.GetOriginalSeries().IsValid());
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0], "Internal error: bookmarked series pointer is empty.|GetOriginalSeries|");
}

TEST(MatrixSeriesPointers, BookmarkedSeriesHoldsTheBookmarkedImagesInOrder)
{
    SeriesPointersRig rig(6);
    // Bookmarks are set as 4, then 1, yet the result follows the series order: position 0 is image
    // 1 and position 1 is image 4.
    rig.States.SetImageBookmarked(4, true);
    rig.States.SetImageBookmarked(1, true);
    auto filtered = ZQMCopySeries(rig.Pointers.Series);
    rig.Pointers.SetFilteredSeries(filtered);
    ASSERT_TRUE(rig.Pointers.PopulateBookmarkedSeriesPointers());
    auto bookmarked = rig.Pointers.BookmarkedSeries;
    ASSERT_EQ(bookmarked->GetImageCount(), 2u);
    EXPECT_NE(bookmarked->GetGuid().GetString(), rig.Pointers.Series->GetGuid().GetString());
    // The bookmarked series shares its images with the whole series and only has its own GUID, so
    // no pixels are duplicated.
    EXPECT_EQ(bookmarked->GetImage(0).Get(), rig.Pointers.Series->GetImage(1).Get());
    EXPECT_EQ(bookmarked->GetImage(1).Get(), rig.Pointers.Series->GetImage(4).Get());
    EXPECT_EQ(rig.Pointers.BookmarkedFilteredSeries->GetImage(1).Get(), filtered->GetImage(4).Get());

    // Populating twice is refused; the existing pair must be unpopulated first.
    EXPECT_FALSE(rig.Pointers.PopulateBookmarkedSeriesPointers());
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0], "Internal error: bookmarked series already exists.|PopulateBookmarkedSeriesPointers|"
                             "FBookmarkedSeries.get() != 0");

    ASSERT_TRUE(rig.Pointers.UnPopulateBookmarkedSeriesPointers(false));
    EXPECT_FALSE(rig.Pointers.BookmarkedSeries.IsValid());
    EXPECT_FALSE(rig.Pointers.BookmarkedFilteredSeries.IsValid());
}

TEST(MatrixSeriesPointers, CountMismatchesAreReported)
{
    SeriesPointersRig rig(4);
    rig.States.Reset(3);
    // Three states against four images stop the call before it sets a bookmarked series. Otherwise
    // the second call below would fail because one already exists.
    EXPECT_FALSE(rig.Pointers.PopulateBookmarkedSeriesPointers());
    rig.States.Reset(4);
    rig.States.SetImageBookmarked(2, true);
    rig.Pointers.FilteredSeries = MakeSeries(3);
    // A filtered series of the wrong size is not fatal: the error is reported, the bookmarked
    // series is still built, and only its filtered counterpart stays empty.
    EXPECT_TRUE(rig.Pointers.PopulateBookmarkedSeriesPointers());
    EXPECT_FALSE(rig.Pointers.BookmarkedFilteredSeries.IsValid());
    EXPECT_EQ(rig.Errors, (std::vector<std::string>{
                              "Internal error: Image counts don't match.|PopulateBookmarkedSeriesPointers|",
                              "Internal error: Filtered image counts don't match.|PopulateBookmarkedSeriesPointers|"}));
}

TEST(MatrixSeriesPointers, FiltersOfTheBookmarkDisplayAreMergedBack)
{
    SeriesPointersRig rig(5);
    rig.States.SetImageBookmarked(1, true);
    rig.States.SetImageBookmarked(3, true);
    ASSERT_TRUE(rig.Pointers.PopulateBookmarkedSeriesPointers());
    // With this flag on, the series for filtering holds just the two bookmarked images, and a
    // filtered series that is set goes to BookmarkedFilteredSeries instead of FilteredSeries.
    rig.States.DisplayOnlyBookmarked = true;
    // A filter in the bookmark display works on a hooked copy of the bookmarked images.
    auto filtering = rig.Pointers.GetSeriesForFiltering();
    ASSERT_EQ(filtering->GetImageCount(), 2u);
    rig.Pointers.SetFilteredSeries(filtering);
    EXPECT_EQ(rig.Pointers.BookmarkedFilteredSeries.Get(), filtering.Get());
    EXPECT_FALSE(rig.Pointers.FilteredSeries.IsValid());

    rig.States.DisplayOnlyBookmarked = false;
    ASSERT_TRUE(rig.Pointers.UnPopulateBookmarkedSeriesPointers(false));
    auto merged = rig.Pointers.FilteredSeries;
    ASSERT_TRUE(merged.IsValid());
    EXPECT_TRUE(rig.Pointers.FilteredSeriesChanged);
    ASSERT_EQ(merged->GetImageCount(), 5u);
    // Filtered images return to their series positions: bookmark 0 goes to index 1 and bookmark 1
    // to index 3.
    EXPECT_EQ(merged->GetImage(1).Get(), filtering->GetImage(0).Get());
    EXPECT_EQ(merged->GetImage(3).Get(), filtering->GetImage(1).Get());
    for (unsigned i : {0u, 2u, 4u})
    {
        // No filtered series existed before, so the remaining positions are filled with copies
        // that share the XML of the originals.
        EXPECT_NE(merged->GetImage(i).Get(), rig.Pointers.Series->GetImage(i).Get());
        EXPECT_EQ(merged->GetImage(i)->info.Get(), rig.Pointers.Series->GetImage(i)->info.Get());
    }
}

TEST(MatrixSeriesPointers, FiltersRemovedInTheBookmarkDisplayAreRemovedFromTheWhole)
{
    SeriesPointersRig rig(4);
    rig.States.SetImageBookmarked(2, true);
    auto filtered = ZQMCopySeries(rig.Pointers.Series);
    rig.Pointers.SetFilteredSeries(filtered);
    ASSERT_TRUE(rig.Pointers.PopulateBookmarkedSeriesPointers());
    rig.Pointers.BookmarkedFilteredSeries = {}; // the filters were removed
    ASSERT_TRUE(rig.Pointers.UnPopulateBookmarkedSeriesPointers(false));
    // The filtered series is changed in place, which is why the local pointer sees it: image 2 is
    // the original object again, while image 1, which was not bookmarked, keeps its filtered copy.
    EXPECT_EQ(filtered->GetImage(2).Get(), rig.Pointers.Series->GetImage(2).Get());
    EXPECT_NE(filtered->GetImage(1).Get(), rig.Pointers.Series->GetImage(1).Get());
}
