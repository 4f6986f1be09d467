// The navigator window's plain side: placement slots and keys, the sizing
// constraints of each mode, the angle-curve indicators, the mode and
// curve-toggle placement rules, and the settings round trip.

#include <gtest/gtest.h>

#include <map>

#include "volume/ScoutWindowModel.h"

namespace scout_window_model_test {

namespace {

class MapSaver : public TRQCustomSettingSaver {
public:
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "|" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[section + "|" + key] = value;
        return true;
    }
    std::map<std::string, std::string> Values;
};

TEST(ScoutPlacements, CentredSlotsAndKeys)
{
    const TRQScoutPlacements p = TRQScoutPlacements::Centred(1280, 1024);
    EXPECT_EQ(p.Slice, TRQSizeInfo(550, 422, 180, 180, false));
    EXPECT_EQ(p.Navigator[4], p.Empty);
    EXPECT_EQ(ScoutNavigatorPrefix(0), "DialogNavigator");
    EXPECT_EQ(ScoutNavigatorPrefix(4), "DialogNavigator_photo");
    EXPECT_EQ(ScoutNavigatorPrefix(1), "DialogNavigator_panorama");
    EXPECT_EQ(ScoutNavigatorKind(4), 4);
    EXPECT_EQ(ScoutNavigatorKind(6), 0);
    EXPECT_EQ(ScoutNavigatorKind(-1), 0);
}

TEST(ScoutPlacements, ModesPickTheirSlot)
{
    TRQScoutPlacements p = TRQScoutPlacements::Centred(800, 600);
    p.Navigator[2].Left = 2;
    p.Projection.Left = 6;
    p.Slice.Left = 7;
    p.Empty.Left = 9;
    EXPECT_EQ(p.ForMode(smNavigator, 2).Left, 2);
    EXPECT_EQ(p.ForMode(smStackNavigator, 2).Left, 2);
    EXPECT_EQ(p.ForMode(smNavigator, 9).Left, p.Navigator[0].Left);
    EXPECT_EQ(p.ForMode(smProjection, 2).Left, 6);
    EXPECT_EQ(p.ForMode(smSlice, 2).Left, 7);
    EXPECT_EQ(p.ForMode(smClear, 2).Left, 9);
}

TEST(ScoutPlacements, ClearingKeepsThePlaceOfTheSliceWindowAndSliceComesBack)
{
    TRQScoutPlacementModel model;
    model.Placements = TRQScoutPlacements::Centred(800, 600);
    model.ChangeMode(smSlice, TRQSizeInfo());
    const TRQSizeInfo moved(40, 50, 300, 320, false);
    const TRQSizeInfo empty = model.ChangeMode(smClear, moved);
    EXPECT_EQ(empty, moved);
    EXPECT_EQ(model.Placements.Slice, moved);
    const TRQSizeInfo projection = model.ChangeMode(smProjection, TRQSizeInfo(1, 1, 200, 200, false));
    EXPECT_EQ(projection, model.Placements.Projection);
    EXPECT_EQ(model.ChangeMode(smSlice, projection), moved);
}

TEST(ScoutPlacements, TheCurveToggleGrowsTheSliceWindowOrOnlyItsSlot)
{
    TRQScoutPlacementModel model;
    model.Placements = TRQScoutPlacements::Centred(800, 600);
    model.ChangeMode(smSlice, model.Placements.Slice);
    TRQSizeInfo apply;
    const TRQSizeInfo present(10, 20, 300, 300, false);
    ASSERT_TRUE(model.ToggleAngleViewer(present, apply));
    EXPECT_EQ(apply, TRQSizeInfo(10, 20, 300, 400, false));
    ASSERT_TRUE(model.ToggleAngleViewer(apply, apply));
    EXPECT_EQ(apply.Height, 300);
    // In another mode only the stored slice height changes (applied later).
    model.ChangeMode(smNavigator, apply);
    const int before = model.Placements.Slice.Height;
    EXPECT_FALSE(model.ToggleAngleViewer(present, apply));
    EXPECT_TRUE(model.ShowAngleViewer);
    EXPECT_EQ(model.Placements.Slice.Height, before + 100);
}

TEST(ScoutConstraintsTable, PerModeAndImageShape)
{
    struct Case
    {
        const char* name;
        TRQScoutMode mode;
        bool updating;
        TRQScoutContentSizes sizes;
        TRQScoutConstraints expected;
    };
    TRQScoutContentSizes wide;
    wide.NavigatorWidth = 1000;
    wide.NavigatorHeight = 100;
    TRQScoutContentSizes tall;
    tall.NavigatorWidth = 100;
    tall.NavigatorHeight = 1000;
    TRQScoutContentSizes none;
    TRQScoutContentSizes projection;
    projection.ProjectionWidth = 240;
    projection.ProjectionHeight = 200;
    projection.ProjectionStatusHeight = 22;
    TRQScoutContentSizes slice;
    slice.SliceWidth = 256;
    slice.SliceHeight = 128;
    slice.ShowAngleViewer = true;
    const Case cases[] = {
        {"wide", smNavigator, false, wide, {1000, 100, 0, 0, 0, 0, 150, 5, true}},
        {"tall", smStackNavigator, false, tall, {100, 1000, 0, 0, 0, 0, 5, 150, true}},
        {"unknown", smNavigator, false, none, {100, 100, 0, 0, 0, 0, 150, 150, false}},
        {"projection", smProjection, false, projection, {240, 200, 0, 0, 0, 22, 170, 170, true}},
        {"slice with curve", smSlice, false, slice, {256, 128, 0, 100, 0, 20, 150, 150, true}},
        {"slice without image", smSlice, false, none, {100, 100, 0, 0, 0, 20, 150, 150, true}},
        {"clear", smClear, false, wide, {100, 100, 0, 0, 0, 0, 150, 150, false}},
        {"updating", smSlice, true, slice, {100, 100, 0, 0, 0, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScoutConstraints(c.mode, c.updating, c.sizes), c.expected) << c.name;
    }
}

TEST(ScoutAngleIndicators, FractionsOfTheSliceCount)
{
    const TRQAngleIndicators one = AngleIndicators(1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(one.HighLight, 0.5);
    EXPECT_DOUBLE_EQ(one.Begin, 0.0);
    EXPECT_DOUBLE_EQ(one.End, 1.0);
    const TRQAngleIndicators many = AngleIndicators(11, 5, 2, 8);
    EXPECT_DOUBLE_EQ(many.HighLight, 0.5);
    EXPECT_DOUBLE_EQ(many.Begin, 0.2);
    EXPECT_DOUBLE_EQ(many.End, 0.8);
    EXPECT_DOUBLE_EQ(AngleIndicators(11, -1, -1, -1).HighLight, -0.1);
}

TEST(ScoutSettings, RoundTripAndAnEmptyPathTouchesNothing)
{
    TRQSettingSaverPtr saver(new MapSaver());
    auto* map = static_cast<MapSaver*>(saver.Get());
    TRQScoutPlacements written = TRQScoutPlacements::Centred(1000, 800);
    written.Navigator[4] = TRQSizeInfo(5, 6, 300, 200, false);
    written.Slice = TRQSizeInfo(7, 8, 400, 520, true);
    TRQScoutFlags flags;
    flags.ShowSliceBookmarks = false;
    EXPECT_FALSE(SaveScoutSettings(saver, "", written, flags));
    EXPECT_TRUE(map->Values.empty());
    ASSERT_TRUE(SaveScoutSettings(saver, "Settings\\Scout", written, flags));
    EXPECT_EQ(map->Values.count("Settings\\Scout|DialogNavigator_photoLeft"), 1u);
    EXPECT_EQ(map->Values.count("Settings\\Scout|ShowSliceBookmarks"), 1u);

    TRQScoutPlacements read = TRQScoutPlacements::Centred(640, 480);
    TRQScoutFlags readFlags;
    EXPECT_FALSE(LoadScoutSettings(saver, "", read, readFlags));
    EXPECT_EQ(read, TRQScoutPlacements::Centred(640, 480));
    ASSERT_TRUE(LoadScoutSettings(saver, "Settings\\Scout", read, readFlags));
    EXPECT_EQ(read, written);
    EXPECT_EQ(readFlags, flags);

    // A missing value fails the load; the other slots are still read.
    map->Values.erase("Settings\\Scout|DialogSliceWidth");
    read = TRQScoutPlacements::Centred(640, 480);
    EXPECT_FALSE(LoadScoutSettings(saver, "Settings\\Scout", read, readFlags));
    EXPECT_EQ(read.Navigator[4], written.Navigator[4]);
}

}  // namespace

// An image of another type opens while the navigator shows: a type the user
// never placed the window for takes the window's present place (keeping its
// own size); a type the user placed it for keeps that place; with the window
// hidden nothing is taken over.
TEST(ScoutPlacements, TheNavigatorStaysWhereTheUserPutItForANewImageType)
{
    TRQScoutPlacementModel model;
    model.Placements = TRQScoutPlacements::Centred(800, 600);
    model.ChangeMode(smNavigator, TRQSizeInfo());
    model.ChangeNavigatorKind(1, true, model.Current());
    const TRQSizeInfo userPlace(600, 400, 238, 174, false);
    model.Current() = userPlace;
    model.MarkPlaced();
    // Intraoral (kind 3): the place is taken over, the slot's size stays.
    const TRQSizeInfo intraBefore = model.Placements.Navigator[3];
    model.ChangeNavigatorKind(3, true, userPlace);
    EXPECT_EQ(model.Current(), TRQSizeInfo(600, 400, intraBefore.Width, intraBefore.Height, false));
    // The user moves it for intraorals; back to the panorama: its own place.
    model.Current() = TRQSizeInfo(20, 30, 180, 180, false);
    model.MarkPlaced();
    model.ChangeNavigatorKind(1, true, model.Current());
    EXPECT_EQ(model.Current(), userPlace);
    // And back to intraorals: now placed by the user, so its place holds.
    model.ChangeNavigatorKind(3, true, userPlace);
    EXPECT_EQ(model.Current(), TRQSizeInfo(20, 30, 180, 180, false));
    // Hidden: a photograph's slot keeps what it had.
    const TRQSizeInfo photoBefore = model.Placements.Navigator[4];
    model.ChangeNavigatorKind(4, false, userPlace);
    EXPECT_EQ(model.Current(), photoBefore);
}

namespace {

// A type shown once has its place, whether or not the user moved the window
// for it: an unplaced panorama shown first keeps its own place when the user
// moved the window for an intraoral, however often the two alternate.
TEST(ScoutPlacements, ATypeShownOnceKeepsItsOwnPlace)
{
    TRQScoutPlacementModel model;
    model.Placements = TRQScoutPlacements::Centred(800, 600);
    model.ChangeMode(smNavigator, TRQSizeInfo());
    model.ChangeNavigatorKind(1, true, model.Current());
    const TRQSizeInfo panorama(560, 420, 238, 174, false);
    model.Current() = panorama;
    model.MarkShown();
    EXPECT_TRUE(model.HasOwnPlace(1));
    EXPECT_FALSE(model.HasOwnPlace(3));
    // The intraoral, first shown: it takes the present place.
    model.ChangeNavigatorKind(3, true, panorama);
    EXPECT_EQ(model.Current().Left, panorama.Left);
    EXPECT_EQ(model.Current().Top, panorama.Top);
    model.MarkShown();
    const TRQSizeInfo intraoral(40, 60, 180, 180, false);
    model.Current() = intraoral;
    model.MarkPlaced();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        model.ChangeNavigatorKind(1, true, intraoral);
        EXPECT_EQ(model.Current(), panorama);
        model.ChangeNavigatorKind(3, true, panorama);
        EXPECT_EQ(model.Current(), intraoral);
    }
}

}  // namespace

}  // namespace scout_window_model_test
