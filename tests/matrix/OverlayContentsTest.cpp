// Contents of the cell overlays and the progress of operations over all cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "matrix/MatrixOverlays.h"
#include "matrix/MatrixPanelModel.h"

// In rows mode the position counts rows, so position 1 with 2 columns starts at image 2. Four
// cells then cover images 2, 3, 4 and one place past the end, which must come out blank.
TEST(MatrixOverlayContents, ScrollingByRowsPastTheEnd)
{
    // Five images in 2 x 2 scrolling by rows, scroll position 1 while scrolling.
    TZQMImageStates states;
    states.Reset(5);
    states.SetImageIgnored(2, true);
    states.SetImageBookmarked(3, true);
    const int first = ZQMOverlayFirstIndex(true, zqmsmRows, 1, 2, 0);
    EXPECT_EQ(first, 2);
    const auto contents = ZQMInfoOverlayContents(states, first, 4, 5);
    // Each entry holds the number, then the ignored, bookmarked and hour glass flags. Image 2 is
    // ignored and reads 3; image 3 is bookmarked and reads 4.
    const std::vector<TZQMOverlayContent> expected = {
        {"3", true, false, false}, {"4", false, true, false}, {"5", false, false, false}, {"", false, false, false}};
    EXPECT_EQ(contents, expected);
}

// While scrolling, rows mode gives 3 * 4 = 12 and index mode gives the position itself, 3. Without
// scrolling, or with the unhandled mode 9, the panel's own first index 7 is used.
TEST(MatrixOverlayContents, FirstIndexByMode)
{
    struct Case
    {
        bool Scrolling;
        int Mode, Position, Columns, PanelFirst, Expected;
    };
    const Case cases[] = {{false, zqmsmRows, 3, 4, 7, 7}, {true, zqmsmRows, 3, 4, 7, 12},
                          {true, zqmsmIndex, 3, 4, 7, 3}, {true, 9, 3, 4, 7, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(ZQMOverlayFirstIndex(c.Scrolling, c.Mode, c.Position, c.Columns, c.PanelFirst), c.Expected)
            << c.Mode << " " << c.Scrolling;
}

// With the bookmark filter on, images 5 and 6 move up to places 0 and 1 but keep their series
// numbers 6 and 7. The third cell has no image left and stays empty.
TEST(MatrixOverlayContents, BookmarkDisplayShowsSeriesNumbers)
{
    TZQMImageStates states;
    states.Reset(8);
    states.SetImageBookmarked(5, true);
    states.SetImageBookmarked(6, true);
    states.SetDisplayOverlayHourGlass(6, true);
    states.DisplayOnlyBookmarked = true;
    // The last argument is the number of images shown, 2, not the 8 in the series.
    const auto contents = ZQMInfoOverlayContents(states, 0, 3, 2);
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0], (TZQMOverlayContent{"6", false, true, false}));
    // Image 6 has its hour glass set, yet the info overlay leaves that flag false.
    EXPECT_EQ(contents[1], (TZQMOverlayContent{"7", false, true, false}));
    EXPECT_EQ(contents[2], TZQMOverlayContent{});
    // The views carry the hour glass too.
    EXPECT_EQ(ZQMOverlayContentFor(states, 1), (TZQMOverlayContent{"7", false, true, true}));
}

TEST(MatrixOverlayContents, EveryVisibleCellOfEveryPageHasItsNumber)
{
    // The viewer keeps one overlay per cell of the requested matrix, at most
    // one per image, and fills them from the panel's first visible cell. On
    // every page, the last one included, each visible cell gets its number.
    struct Layout
    {
        int Columns, Rows;
    };
    const Layout layouts[] = {{1, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 3}};
    // With the layouts above, these counts give matrices that are partly filled, exactly full and
    // overfull.
    const int counts[] = {1, 2, 3, 4, 5, 7, 11, 12, 13};
    for (TZQMMatrixScrollMode mode : {zqmsmIndex, zqmsmRows})
        for (const Layout& layout : layouts)
            for (int count : counts)
            {
                TZQMMatrixPanelModel m;
                m.SetScrollMode(mode);
                m.SetPanelSize(400, 300);
                m.SetMatrixSize(layout.Columns, layout.Rows);
                m.SetCells(std::vector<TZQMPoint>(std::size_t(count), TZQMPoint{96, 96}));
                TZQMImageStates states;
                states.Reset(count);
                // A 3 x 2 matrix with 4 images gets 4 overlays, with 13 images it gets 6.
                const int overlays = std::min(layout.Columns * layout.Rows, count);
                // Clamped at 0, so the first page is checked even when there is nothing to scroll.
                const int last = int(std::max(0.0, m.GetMaxPosition()));
                for (int position = 0; position <= last; ++position)
                {
                    const std::string where = std::to_string(layout.Columns) + "x" + std::to_string(layout.Rows) +
                                              " count " + std::to_string(count) + " mode " + std::to_string(mode) +
                                              " position " + std::to_string(position);
                    // Position 0 is where the model starts, so it is checked without a call. Each
                    // later step must be accepted.
                    if (position > 0) {
                        ASSERT_TRUE(m.SetPosition(position)) << where;
                    }
                    ASSERT_LE(m.FirstVisible(), m.LastVisible()) << where;
                    EXPECT_LE(m.LastVisible(), count - 1) << where;
                    // Rows mode may end on a short row; a page never holds more
                    // cells than there are overlays.
                    EXPECT_LE(m.LastVisible() - m.FirstVisible() + 1, overlays) << where;
                    if (mode == zqmsmIndex) {
                        // Index mode keeps the page full: 5 images in 2 x 2 give the pages 0 to 3
                        // and 1 to 4. Rows mode ends on images 2 to 4, one cell short.
                        EXPECT_EQ(m.LastVisible() - m.FirstVisible() + 1, overlays) << where;
                    }
                    const auto contents = ZQMInfoOverlayContents(states, m.FirstVisible(), overlays, count);
                    for (int i = m.FirstVisible(); i <= m.LastVisible(); ++i)
                    {
                        EXPECT_TRUE(m.Cell(i).Visible) << where << " cell " << i;
                        // Contents are indexed from the first visible cell, while the text is the
                        // image's number counted from 1.
                        EXPECT_EQ(contents[std::size_t(i - m.FirstVisible())].Text, std::to_string(i + 1))
                            << where << " cell " << i;
                    }
                }
                // The last page ends on the last image.
                EXPECT_EQ(m.LastVisible(), count - 1) << layout.Columns << "x" << layout.Rows << " " << count;
            }
}

// Advance adds to a running total, so two steps of 3 report 3 and then 6. End and Advance before
// Start, and a second End, must raise no event.
TEST(MatrixProgress, EventsOnlyWhileRunning)
{
    TZQMProgress progress;
    std::vector<std::string> events;
    progress.OnProgressStart = [&](int lo, int hi) { events.push_back("start " + std::to_string(lo) + "-" + std::to_string(hi)); };
    progress.OnProgress = [&](int p) { events.push_back("at " + std::to_string(p)); };
    progress.OnProgressEnd = [&] { events.push_back("end"); };
    progress.End();
    progress.Advance(1);
    EXPECT_TRUE(events.empty());
    progress.Start(10);
    progress.Advance(3);
    progress.Advance(3);
    // Ends at 6 of 10: an operation may stop early and still report its end once.
    progress.End();
    progress.End();
    EXPECT_EQ(events, (std::vector<std::string>{"start 0-10", "at 3", "at 6", "end"}));
    EXPECT_FALSE(progress.Running());
}
