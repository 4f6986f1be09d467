// The tool windows' first places: for document areas of several screens the
// Image control window and every navigator slot lie inside the area with
// their frames, apart from each other; places the user chose stay.

#include "controls/ToolWindowPlaces.h"
#include "controls/qt/ToolWindowWorkArea.h"
#include "support/qt/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace {

TRQSizedRect FirstPlaceFrameAround(const TRQSizedRect& client, const TRQFrameAllowance& f)
{
    return TRQSizedRect{client.Left - f.Left, client.Top - f.Top, client.Width + f.Left + f.Right,
                        client.Height + f.Top + f.Bottom};
}

std::string PlaceText(const TRQSizedRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

struct FirstPlaceAreaCase {
    const char* name;
    TRQSizedRect area;  // the document area (between toolbar and status bar)
};

class ToolWindowFirstPlaces : public testing::TestWithParam<FirstPlaceAreaCase> {};


TEST_P(ToolWindowFirstPlaces, EveryNavigatorSlotAndTheImageControlLieApartInsideTheArea)
{
    const TRQSizedRect area = GetParam().area;
    const TRQFrameAllowance frame;
    const TRQSizeInfo builtIn = BuiltInImageControlPlace();
    const TRQSizedRect control = FirstToolWindowPlace(TRQToolWindowLane::ImageControl, builtIn.Width,
                                                      builtIn.Height, area, frame);
    const TRQSizedRect controlFrame = FirstPlaceFrameAround(control, frame);
    EXPECT_EQ(control.Width, builtIn.Width);
    EXPECT_EQ(control.Height, builtIn.Height);
    EXPECT_TRUE(area.Contains(controlFrame)) << PlaceText(controlFrame) << " in " << PlaceText(area);
    for (int slot = 0; slot < 8; ++slot) {
        const TRQSizeInfo slotPlace = BuiltInNavigatorPlace(slot);
        const TRQSizedRect navigator =
            FirstToolWindowPlace(TRQToolWindowLane::Navigator, slotPlace.Width, slotPlace.Height, area, frame);
        const TRQSizedRect navigatorFrame = FirstPlaceFrameAround(navigator, frame);
        EXPECT_EQ(navigator.Width, slotPlace.Width) << "slot " << slot;
        EXPECT_EQ(navigator.Height, slotPlace.Height) << "slot " << slot;
        EXPECT_TRUE(area.Contains(navigatorFrame)) << "slot " << slot << ": " << PlaceText(navigatorFrame) << " in "
                                                   << PlaceText(area);
        EXPECT_FALSE(navigatorFrame.Intersects(controlFrame))
            << "slot " << slot << ": " << PlaceText(navigatorFrame) << " covers " << PlaceText(controlFrame);
    }
}

// Document areas of maximised main windows: below menu and toolbar (about 85
// pixels), above the status bar (about 20), some on a second screen.
INSTANTIATE_TEST_SUITE_P(
    Screens, ToolWindowFirstPlaces,
    testing::Values(FirstPlaceAreaCase{"S1024x768", {0, 85, 1024, 663}}, FirstPlaceAreaCase{"S800x600", {0, 85, 800, 495}},
                    FirstPlaceAreaCase{"S1280x800", {0, 85, 1280, 695}}, FirstPlaceAreaCase{"S1366x768", {0, 85, 1366, 663}},
                    FirstPlaceAreaCase{"S1600x1000", {0, 85, 1600, 895}}, FirstPlaceAreaCase{"S1920x1080", {0, 85, 1920, 975}},
                    FirstPlaceAreaCase{"S2560x1440", {0, 85, 2560, 1335}},
                    FirstPlaceAreaCase{"SecondScreenLeft", {-1280, 85, 1280, 919}},
                    FirstPlaceAreaCase{"PortraitScreen", {1920, 85, 600, 900}}),
    [](const testing::TestParamInfo<FirstPlaceAreaCase>& info) { return std::string(info.param.name); });

TEST(ToolWindowFirstPlace, ANarrowAreaPutsTheNavigatorAboveTheImageControl)
{
    const TRQSizedRect area{0, 0, 400, 900};
    const TRQFrameAllowance frame;
    const TRQSizedRect control = FirstToolWindowPlace(TRQToolWindowLane::ImageControl, 203, 207, area, frame);
    const TRQSizedRect navigator = FirstToolWindowPlace(TRQToolWindowLane::Navigator, 238, 174, area, frame);
    EXPECT_LT(navigator.Bottom() + frame.Bottom, control.Top - frame.Top);
    EXPECT_TRUE(area.Contains(FirstPlaceFrameAround(navigator, frame)));
}

TEST(ToolWindowFirstPlace, AWindowLargerThanTheAreaKeepsItsCornerInside)
{
    const TRQSizedRect area{100, 50, 300, 200};
    const TRQFrameAllowance frame;
    const TRQSizedRect place = FirstToolWindowPlace(TRQToolWindowLane::Navigator, 500, 400, area, frame);
    EXPECT_EQ(place.Left - frame.Left, area.Left);
    EXPECT_EQ(place.Top - frame.Top, area.Top);
}

TEST(ToolWindowFirstPlace, OnlyTheBuiltInPlaceIsReplaced)
{
    const TRQSizedRect area{0, 85, 1600, 895};
    const TRQSizeInfo builtIn = BuiltInNavigatorPlace(2);
    // The built-in place (the settings document's) moves into the lane.
    const TRQSizeInfo first = ToolWindowPlaceFor(TRQToolWindowLane::Navigator, builtIn, builtIn, area);
    EXPECT_NE(first.Left, builtIn.Left);
    EXPECT_EQ(first.Width, builtIn.Width);
    EXPECT_EQ(first.Height, builtIn.Height);
    // Places the user chose stay as they are: moved, sized, maximised.
    for (const TRQSizeInfo& chosen :
         {TRQSizeInfo(100, 120, builtIn.Width, builtIn.Height, false), TRQSizeInfo(builtIn.Left, builtIn.Top, 300, 150,
                                                                                   false),
          TRQSizeInfo(builtIn.Left, builtIn.Top, builtIn.Width, builtIn.Height, true)}) {
        EXPECT_EQ(ToolWindowPlaceFor(TRQToolWindowLane::Navigator, chosen, builtIn, area), chosen);
    }
    // Without a work area nothing moves.
    EXPECT_EQ(ToolWindowPlaceFor(TRQToolWindowLane::Navigator, builtIn, builtIn, TRQSizedRect{}), builtIn);
}

TEST(ToolWindowFirstPlace, BuiltInPlacesAreTheSettingsDocumentsOnes)
{
    EXPECT_EQ(BuiltInImageControlPlace(), TRQSizeInfo(813, 489, 203, 207, false));
    EXPECT_EQ(BuiltInNavigatorPlace(0), TRQSizeInfo(576, 489, 236, 213, false));
    EXPECT_EQ(BuiltInNavigatorPlace(2), TRQSizeInfo(573, 489, 238, 174, false));
    EXPECT_EQ(BuiltInNavigatorPlace(7), TRQSizeInfo(335, 390, 272, 308, false));
    EXPECT_EQ(BuiltInNavigatorPlace(99), BuiltInNavigatorPlace(0));
}

TEST(ToolWindowWorkArea, TheRegisteredDocumentAreaWithinTheScreenElseTheScreen)
{
    qttest::EnsureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    SetToolWindowWorkArea(nullptr);
    EXPECT_EQ(ToolWindowWorkArea(),
              (TRQSizedRect{available.x(), available.y(), available.width(), available.height()}));
    SetToolWindowWorkArea([&] { return QRect(available.x() + 10, available.y() + 40, 300, 200); });
    EXPECT_EQ(ToolWindowWorkArea(), (TRQSizedRect{available.x() + 10, available.y() + 40, 300, 200}));
    // Only what the screen shows of an area reaching beyond it.
    SetToolWindowWorkArea([&] { return QRect(available.x() + 10, available.y() + 40, 100000, 100000); });
    const TRQSizedRect clipped = ToolWindowWorkArea();
    EXPECT_EQ(clipped.Right(), available.x() + available.width());
    EXPECT_EQ(clipped.Bottom(), available.y() + available.height());
    // A hidden main window answers nothing: the screen.
    SetToolWindowWorkArea([] { return QRect(); });
    EXPECT_EQ(ToolWindowWorkArea().Width, available.width());
    SetToolWindowWorkArea(nullptr);
}

// A tool window whose picture gives it a new size grows from the corner of
// its place that keeps it on the screen and off the other tool window; with
// room everywhere it keeps its top left corner.
TEST(ToolWindowResizedPlaces, GrowsFromTheCornerThatKeepsItOnTheScreenAndOffTheOtherWindow)
{
    const TRQFrameAllowance frame;
    const TRQSizedRect screen{0, 0, 1600, 1000};
    const TRQSizedRect control{1380, 740, 211, 235};  // the Image control's frame
    struct Case {
        const char* name;
        TRQSizedRect before;  // client rectangle
        int width, height;    // the new client size
        TRQSizedRect expected;
    };
    const Case cases[] = {
        // Left of the control and low: a tall picture grows it upwards.
        {"tall beside", {1100, 760, 240, 120}, 120, 240, {1100, 640, 120, 240}},
        // Above the control at the right edge: a wide picture grows it leftwards.
        {"wide above", {1380, 560, 180, 150}, 300, 145, {1260, 560, 300, 145}},
        // Right above the control: growing down would cover it, so it grows up.
        {"taller above", {1384, 600, 200, 100}, 200, 170, {1384, 530, 200, 170}},
        // Far from everything: the top left corner stays.
        {"free", {200, 200, 240, 120}, 300, 150, {200, 200, 300, 150}},
        // Larger than its room: inside the screen all the same.
        {"huge", {1300, 700, 200, 200}, 900, 600, {1300, 372, 900, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRQSizedRect place = ResizedToolWindowPlace(c.before, c.width, c.height, screen, {control}, frame);
        const TRQSizedRect around = FirstPlaceFrameAround(place, frame);
        EXPECT_EQ(place.Width, c.width);
        EXPECT_EQ(place.Height, c.height);
        EXPECT_TRUE(screen.Contains(around)) << PlaceText(around);
        if (std::string(c.name) != "huge") {
            EXPECT_FALSE(around.Intersects(control)) << PlaceText(around) << " covers the Image control";
            EXPECT_EQ(place, c.expected) << PlaceText(place);
        }
    }
}

}  // namespace
