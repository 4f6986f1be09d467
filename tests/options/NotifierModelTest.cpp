// The notifier's lines, limit and clipboard text; the monitor test's panning.

#include "options/NotifierModel.h"

#include <gtest/gtest.h>

namespace {

// The day counts on from 5 March 2024, so 1 means 6 March; the time is fixed at 10:11:12.
TRQNotifierMessage Message(const std::string& text, int day = 0)
{
    TDateTime date = 0, time = 0;
    TryEncodeDate(2024, 3, 5 + day, date);
    TryEncodeTime(10, 11, 12, 0, time);
    return TRQNotifierMessage{text, 0x0000FF, date + time};
}

}  // namespace

TEST(NotifierModel, LimitKeepsTheNewestAndZeroKeepsOne)
{
    TRQNotifierLines lines;
    lines.SetShowTime(false);
    lines.SetMaxMessages(3);
    for (const char* text : {"a", "b", "c", "d", "e"})
        lines.Add(Message(text));
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"c", "d", "e"}));
    // Lowering the limit trims lines already held. Zero is raised to 1, so "e" survives.
    lines.SetMaxMessages(0);
    EXPECT_EQ(lines.GetMaxMessages(), 1);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"e"}));
    lines.Clear();
    EXPECT_TRUE(lines.Lines().empty());
}

TEST(NotifierModel, TimePrefixAndClipboardText)
{
    TRQNotifierLines lines;
    lines.Add(Message("stored"));
    TRQNotifierMessage midnight = Message("at midnight", 1);
    TDateTime date = 0;
    TryEncodeDate(2024, 3, 6, date);
    // A bare date has no time part, and the expected prefix then shows the date alone.
    midnight.Time = date;
    lines.Add(midnight);
    const std::vector<std::string> shown = lines.Lines();
    EXPECT_EQ(shown[0], DateToDisplayText(Message("").Time) + " " + TimeToDisplayText(Message("").Time) + " - stored");
    EXPECT_EQ(shown[1], DateToDisplayText(date) + " - at midnight");
    // The switch also affects messages added earlier, and each clipboard line ends in CR LF, the
    // last one included.
    lines.SetShowTime(false);
    EXPECT_EQ(lines.ClipboardText(), "stored\r\nat midnight\r\n");
}

TEST(NotifierModel, DefaultPlacementOnA1280By1024Screen)
{
    // The window keeps 50 pixels from the right and bottom edges: 1280 - 50 - 248 = 982 and 1024 -
    // 50 - 241 = 733.
    const TRQSizeInfo placement = DefaultNotifierPlacement(1280, 1024);
    EXPECT_EQ(placement.Left, 982);
    EXPECT_EQ(placement.Top, 733);
    EXPECT_EQ(placement.Width, 248);
    EXPECT_EQ(placement.Height, 241);
    EXPECT_FALSE(placement.Maximized);
}

TEST(MonitorTestPan, MovesOnlyLargerPicturesAndNeverUncoversTheEdge)
{
    // A larger picture may move between screen - image and 0, here 1280 - 2000 = -720. So -300 -
    // 1000 = -1300 stops at -720, and -10 + 40 = 30 stops at 0. A picture that fits keeps its
    // position, even 100.
    struct Case {
        int position, delta, screen, image, expected;
    } cases[] = {
        {100, 50, 1280, 800, 100},      // fits: never moves
        {0, 50, 1280, 2000, 0},         // already at the left edge
        {-300, 50, 1280, 2000, -250},   // follows the mouse
        {-300, -1000, 1280, 2000, -720},  // stops at the right edge
        {-700, 400, 1280, 2000, -300},
        {-10, 40, 1280, 2000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonitorTestPan(c.position, c.delta, c.screen, c.image), c.expected)
            << c.position << " " << c.delta;
}
