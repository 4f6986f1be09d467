/*
 * Checks that settings written through a setting saver come back unchanged, and what a caller gets
 * when a value is absent or malformed. A fresh scratch XML file is written before each fixture
 * test, and its path becomes the saver's root, so section names are relative to that file. The
 * saver and the wrapper from GetIniWrapper work on the same stored data, which lets the toolbar
 * test write through one and read through the other. The null saver test needs no file, since that
 * saver answers from the defaults it is given.
 */
#include "settings/IniWrapper.h"
#include "settings/SettingSaver.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

class SettingSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored point has an x half but no y half, and the partial read of cascade_position
        // depends on that gap.
        file_ = folder_.Write("QuentarLite.xml",
                              "<Settings><FormManager><panorama><zoom>150</zoom><bad>12abc</bad>"
                              "<cascade_position_x>30</cascade_position_x></panorama></FormManager></Settings>");
    }
    // TearDown runs before the fixture's members are destroyed, so the wrapper is released while
    // the scratch folder object still exists.
    void TearDown() override { ReleaseIniWrapper(); }

    CScratchFolder folder_;
    std::string file_;
};

TEST_F(SettingSaver, ReadsThroughTheWrapperRelativeToTheRoot)
{
    TRQIniWrapperSettingSaver saver(file_);
    EXPECT_EQ(saver.GetRootPath(), file_);
    int zoom = 0;
    EXPECT_TRUE(saver.ReadInteger("Settings\\FormManager\\panorama", "zoom", zoom, 100));
    EXPECT_EQ(zoom, 150);
    // A trailing backslash on the section leads to the same key.
    EXPECT_TRUE(saver.ReadInteger("Settings\\FormManager\\panorama\\", "zoom", zoom, 100));
    EXPECT_EQ(zoom, 150);
    // Unlike the wrapper, a text that is no integer gives false.
    EXPECT_FALSE(saver.ReadInteger("Settings\\FormManager\\panorama", "bad", zoom, 7));
    EXPECT_EQ(zoom, 7);
    TPoint point;
    // One missing half makes the result false, yet the half that was found is kept: 30 comes from
    // the file and 2 from the default.
    EXPECT_FALSE(saver.ReadPoint("Settings\\FormManager\\panorama", "cascade_position", point, TPoint{1, 2}));
    EXPECT_EQ(point, (TPoint{30, 2}));
    ASSERT_TRUE(saver.WritePoint("Settings\\FormManager\\panorama", "cascade_position", TPoint{5, 6}));
    EXPECT_TRUE(saver.ReadPoint("Settings\\FormManager\\panorama", "cascade_position", point, TPoint{}));
    EXPECT_EQ(point, (TPoint{5, 6}));
}

TEST_F(SettingSaver, RootIsSetOnce)
{
    TRQIniWrapperSettingSaver saver(file_);
    // The constructor has already set a root, so this later one is ignored.
    saver.SetRootPath("/elsewhere.xml");
    EXPECT_EQ(saver.GetRootPath(), file_);
    // With an empty root, reads return false with the default and writes are refused.
    TRQIniWrapperSettingSaver empty("");
    std::string text;
    EXPECT_FALSE(empty.ReadString("Settings", "x", text, "d"));
    EXPECT_EQ(text, "d");
    EXPECT_FALSE(empty.WriteString("Settings", "x", "v"));
}

TEST_F(SettingSaver, ToolbarUsesSevenKeys)
{
    TRQXmlIniWrapper* wrapper = dynamic_cast<TRQXmlIniWrapper*>(GetIniWrapper(rqiwXml).Get());
    ASSERT_NE(wrapper, nullptr);
    // The wrapper needs the file path in front of the section, whereas the saver adds its root by
    // itself.
    std::string section = file_ + "\\Settings\\Bars";
    ASSERT_TRUE(wrapper->WriteToolbarSizeInfo(section, "", TRQToolbarSizeInfo(1, 2, 300, 44, 3, 4, 5, true)));

    TRQIniWrapperSettingSaver saver(file_);
    TRQToolbarSizeInfo bar;
    // The saver skips FloatHeight: 99 survives the read although the file holds 44, while the
    // other seven fields are loaded.
    bar.FloatHeight = 99;
    EXPECT_TRUE(saver.ReadToolbarSizeInfo("Settings\\Bars", "", bar, TRQToolbarSizeInfo{}));
    EXPECT_EQ(bar, TRQToolbarSizeInfo(1, 2, 300, 99, 3, 4, 5, true));

    ASSERT_TRUE(saver.WriteToolbarSizeInfo("Settings\\Bars", "", TRQToolbarSizeInfo(7, 8, 9, 10, 0, 0, 0, false)));
    int height = 0;
    EXPECT_TRUE(wrapper->ReadInteger(section, "FloatHeight", height, 0));
    EXPECT_EQ(height, 44);  // untouched
}

TEST_F(SettingSaver, TypedRoundTrip)
{
    TRQIniWrapperSettingSaver saver(file_);
    const std::string section = "Settings\\Values";
    ASSERT_TRUE(saver.WriteBool(section, "b", true));
    // -2.5 has an exact binary form, so it can be compared without a tolerance after the trip
    // through the file.
    ASSERT_TRUE(saver.WriteFloat(section, "f", -2.5));
    ASSERT_TRUE(saver.WriteCurrency(section, "c", 25001));
    ASSERT_TRUE(saver.WriteHexInteger(section, "h", 0x123));
    ASSERT_TRUE(saver.WriteSizeInfo(section, "Dialog", TRQSizeInfo{10, 20, 300, 200, false}));
    bool b = false;
    double f = 0;
    std::int64_t c = 0;
    int h = 0;
    TRQSizeInfo s;
    EXPECT_TRUE(saver.ReadBool(section, "b", b, false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(saver.ReadFloat(section, "f", f, 0));
    EXPECT_EQ(f, -2.5);
    EXPECT_TRUE(saver.ReadCurrency(section, "c", c, 0));
    EXPECT_EQ(c, 25001);
    EXPECT_TRUE(saver.ReadHexInteger(section, "h", h, 0));
    EXPECT_EQ(h, 0x123);
    EXPECT_TRUE(saver.ReadSizeInfo(section, "Dialog", s, TRQSizeInfo{}));
    EXPECT_EQ(s, (TRQSizeInfo{10, 20, 300, 200, false}));
}

TEST(NullSettingSaver, HandsBackDefaults)
{
    TRQNullSettingSaver saver;
    saver.SetRootPath("/x.xml");
    EXPECT_EQ(saver.GetRootPath(), "");
    TRQSizeInfo placement;
    // The default itself is adjusted: left -5000 becomes 0 and 5x5 grows to 136x39, while top 10
    // is kept.
    EXPECT_TRUE(saver.ReadSizeInfo("S", "Dialog", placement, TRQSizeInfo{-5000, 10, 5, 5, true}));
    EXPECT_EQ(placement, (TRQSizeInfo{0, 10, 136, 39, true}));  // fitted to the screen
    TPoint point;
    EXPECT_TRUE(saver.ReadPoint("S", "p", point, TPoint{3, 4}));
    EXPECT_EQ(point, (TPoint{3, 4}));
    double f = 0;
    EXPECT_TRUE(saver.ReadFloat("S", "f", f, 0.1));
    EXPECT_EQ(f, 0.1);
    // The write reports success but stores nothing, so the read below gives its default 9, not 5.
    EXPECT_TRUE(saver.WriteInteger("S", "i", 5));
    int i = 0;
    EXPECT_TRUE(saver.ReadInteger("S", "i", i, 9));
    EXPECT_EQ(i, 9);
    TRQSettingSaverPtr shared(new TRQNullSettingSaver());
    EXPECT_TRUE(shared->CanRead());
}

}  // namespace
