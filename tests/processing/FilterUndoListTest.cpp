/*
 * Exercises the bounded undo list, which keeps image and filter pairs from the oldest at index 0
 * to the newest at the end. Placeholder images carry a number in fileTag, so Tags can show which
 * entries survive and in what order. Entries leave through Push on a full list, a smaller maximum,
 * Erase, Pop or Clear, and the tests record when OnDelete reports this.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "coretal/Clock.h"
#include "image/Image.h"
#include "processing/RQFilterUndoList.h"

namespace {

// One grey byte is enough, because the tests identify an image by its tag and do not look at its
// pixels.
CSafePtr<CImage> Placeholder(unsigned tag)
{
    CSafePtr<CImage> image(new CImage(1, 1, 8, 1, CImage::TypeGrey));
    image->fileTag = tag;
    return image;
}

CSafePtr<TRQFilter> NamedFilter(const std::string& name)
{
    CSafePtr<TRQFilter> f(new TRQFilter());
    f->FilterName = name;
    return f;
}

// Fills a list with entries tagged 1 .. n.
void Fill(TRQFilterUndoList& list, unsigned n)
{
    for (unsigned i = 1; i <= n; ++i)
        list.Push(Placeholder(i), NamedFilter("f" + std::to_string(i)));
}

std::vector<unsigned> Tags(const TRQFilterUndoList& list)
{
    std::vector<unsigned> tags;
    for (int i = 0; i < list.Count(); ++i) {
        CSafePtr<CImage> image;
        CSafePtr<TRQFilter> filter;
        EXPECT_TRUE(list.At(static_cast<unsigned>(i), image, filter));
        tags.push_back(static_cast<unsigned>(image->fileTag));
    }
    return tags;
}

} // namespace

TEST(FilterUndoList, EleventhPushDropsTheOldestWithOneEvent)
{
    TRQFilterUndoList list;
    std::vector<std::pair<int, int>> events;
    std::vector<unsigned> seenDuringEvent;
    // The event comes before the removal: the handler can still fetch the entry at index first and
    // finds tag 1, the one about to go.
    list.OnDelete = [&](TRQFilterUndoList* sender, int first, int last) {
        EXPECT_EQ(sender, &list);
        events.emplace_back(first, last);
        CSafePtr<CImage> image;
        CSafePtr<TRQFilter> filter;
        ASSERT_TRUE(sender->At(static_cast<unsigned>(first), image, filter));
        seenDuringEvent.push_back(static_cast<unsigned>(image->fileTag));
    };
    // The default maximum is ten, so the first ten pushes raise no event and the eleventh raises
    // one.
    Fill(list, 11);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(0, 0));
    EXPECT_EQ(seenDuringEvent, std::vector<unsigned>{1});
    EXPECT_EQ(Tags(list), (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(FilterUndoList, ShrinkingTheMaximum)
{
    TRQFilterUndoList list;
    std::vector<std::pair<int, int>> events;
    list.OnDelete = [&](TRQFilterUndoList*, int first, int last) { events.emplace_back(first, last); };
    Fill(list, 7);
    // Seven entries cut to three lose the four oldest, reported once as 0 to 3 with both ends
    // included.
    list.SetMaxSize(3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(0, 3));
    EXPECT_EQ(Tags(list), (std::vector<unsigned>{5, 6, 7}));

    // A negative maximum is ignored, whereas zero is accepted: it empties the list, and later
    // pushes leave nothing behind.
    list.SetMaxSize(-1);
    EXPECT_EQ(list.GetMaxSize(), 3);
    EXPECT_EQ(list.Count(), 3);

    list.SetMaxSize(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(events.back(), std::make_pair(0, 2));

    list.Push(Placeholder(9), CSafePtr<TRQFilter>());
    EXPECT_EQ(list.Count(), 0);
}

TEST(FilterUndoList, EraseBounds)
{
    struct Case
    {
        unsigned first, last;
        bool result;
        std::vector<unsigned> remaining;
    };
    // Erase leaves the entry at last in place, unlike the range in OnDelete: (1, 3) removes
    // indexes 1 and 2, tags 2 and 3. An empty range such as (2, 2) succeeds without removing
    // anything. Since last must be an existing index, (0, 5) fails on five entries, and (0, 0)
    // fails on an empty list.
    const Case cases[] = {
        {1, 3, true, {1, 4, 5}},   {0, 5, false, {1, 2, 3, 4, 5}}, {3, 2, false, {1, 2, 3, 4, 5}},
        {2, 2, true, {1, 2, 3, 4, 5}}, {0, 4, true, {5}},          {5, 5, false, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        TRQFilterUndoList list;
        Fill(list, 5);
        EXPECT_EQ(list.Erase(c.first, c.last), c.result) << c.first << "," << c.last;
        EXPECT_EQ(Tags(list), c.remaining) << c.first << "," << c.last;
    }
    TRQFilterUndoList empty;
    EXPECT_FALSE(empty.Erase(0, 0));
}

TEST(FilterUndoList, PopAtAndTimeStamps)
{
    // The clock is not handed to the list, yet advancing it by 500 ns moves the next stamp by 500,
    // so stamps count nanoseconds.
    CManualClock clock;
    TRQFilterUndoList list;
    std::uint64_t stamp = 12345;
    EXPECT_FALSE(list.GetLastTimeStamp(stamp));
    EXPECT_EQ(stamp, 12345u);
    list.Push(Placeholder(1), NamedFilter("a"));
    clock.Advance(std::chrono::nanoseconds(500));
    list.Push(Placeholder(2), CSafePtr<TRQFilter>());
    std::uint64_t first = 0, last = 0;
    ASSERT_TRUE(list.GetTimeStamp(first, 0));
    ASSERT_TRUE(list.GetLastTimeStamp(last));
    EXPECT_EQ(last - first, 500u);
    EXPECT_FALSE(list.GetTimeStamp(first, 2));

    CSafePtr<CImage> image;
    // A failed At leaves the caller's pointers alone. A successful Pop overwrites them, even with
    // the null filter that was pushed.
    CSafePtr<TRQFilter> filter = NamedFilter("unchanged");
    EXPECT_FALSE(list.At(2, image, filter));
    EXPECT_EQ(filter->FilterName, "unchanged");
    ASSERT_TRUE(list.Pop(image, filter));
    EXPECT_EQ(image->fileTag, 2u);
    EXPECT_FALSE(filter.IsValid());
    ASSERT_TRUE(list.Pop(image, filter));
    EXPECT_EQ(filter->FilterName, "a");
    EXPECT_FALSE(list.Pop(image, filter));
}

TEST(FilterUndoList, ClearCallsNoEventAndReleasesEntries)
{
    TRQFilterUndoList list;
    int events = 0;
    list.OnDelete = [&](TRQFilterUndoList*, int, int) { ++events; };
    CSafePtr<CImage> kept = Placeholder(1);
    list.Push(kept, CSafePtr<TRQFilter>());
    // Two holders share the image, kept and the list entry. After Clear the size of 1 shows that
    // the list has let go.
    EXPECT_EQ(kept.GetRingSize(), 2u);
    list.Clear();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(kept.GetRingSize(), 1u);
}
