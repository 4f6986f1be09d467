/*
 * Feeds a color map container XML from in-memory setting readers and checks what it loads, how it
 * finds maps and when it reports failure. A reader receives a section, a key and a default, fills
 * in the value and returns whether one was found. The container asks for the value during
 * LoadColorMaps, not before. The last test passes no reader and relies on its section being absent
 * from the settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "processing/RQColorMapContainer.h"

namespace {

// The text is copied into the reader, but askedSection stays a bare pointer, so its string must
// outlive every load. Empty text acts as a missing setting: the default is handed back with false.
TRQColorMapContainer::TSettingReader Value(const std::string& text, std::string* askedSection = nullptr)
{
    return [text, askedSection](const std::string& section, const std::string& key, const std::string& def,
                                std::string& value) {
        if (askedSection)
            *askedSection = section + "|" + key;
        value = text.empty() ? def : text;
        return !text.empty();
    };
}

std::string Map(const std::string& id, const std::string& name)
{
    return "<colormap><colormap_type>grayscale</colormap_type><colormap_name>" + name +
           "</colormap_name><colormap_ID>" + id + "</colormap_ID></colormap>";
}

} // namespace

TEST(ColorMapContainer, LoadsColormapChildrenInOrder)
{
    std::string asked;
    TRQColorMapContainer container(
        Value("<colormaps>" + Map("first", "One") + "<other/>" + Map("second", "Two") + "</colormaps>", &asked));
    EXPECT_TRUE(container.LoadColorMaps("Viewer\\Colors"));
    EXPECT_EQ(asked, "Viewer\\Colors|colormaps");
    ASSERT_EQ(container.GetCount(), 2);
    EXPECT_EQ(container.GetColorMap(0)->Id, "first");
    EXPECT_EQ(container.GetColorMap(1)->Name, "Two");
    EXPECT_FALSE(container.GetColorMap(-1).IsValid());
    EXPECT_FALSE(container.GetColorMap(2).IsValid());
    // maps are shared, not copied
    EXPECT_EQ(container.GetColorMap(1).Get(), container.GetColorMap(1).Get());
}

TEST(ColorMapContainer, MissingOrBrokenValueLoadsNothing)
{
    // Three ways to fail: no stored value, an element never closed, and well-formed XML without a
    // colormap child.
    for (const std::string text : {"", "<colormaps>", "<colormaps><nothing/></colormaps>"}) {
        TRQColorMapContainer container(Value(text));
        EXPECT_FALSE(container.LoadColorMaps("s")) << text;
        EXPECT_EQ(container.GetCount(), 0);
    }
}

TEST(ColorMapContainer, ReloadingReplacesTheList)
{
    std::string text = "<colormaps>" + Map("a", "A") + Map("b", "B") + "</colormaps>";
    // Capturing text by reference lets the assignment below change what the second load reads;
    // Value would keep its first copy.
    TRQColorMapContainer container([&](const std::string&, const std::string&, const std::string&, std::string& v) {
        v = text;
        return true;
    });
    EXPECT_TRUE(container.LoadColorMaps("s"));
    EXPECT_EQ(container.GetCount(), 2);
    text = "<colormaps>" + Map("c", "C") + "</colormaps>";
    EXPECT_TRUE(container.LoadColorMaps("s"));
    EXPECT_EQ(container.GetCount(), 1);
    EXPECT_EQ(container.GetColorMap(0)->Id, "c");
}

TEST(ColorMapContainer, IndexOfIgnoresCaseButNotSpaces)
{
    TRQColorMapContainer container(Value("<colormaps>" + Map("Bone 1.0", "Bone") + Map("Hot 1.0", "Hot") +
                                         "</colormaps>"));
    ASSERT_TRUE(container.LoadColorMaps("s"));
    TColorMapPtr probe(new CColorMap());
    probe->Id = "HOT 1.0";
    EXPECT_EQ(container.IndexOf(probe), 1);
    probe->Id = " hot 1.0";
    EXPECT_EQ(container.IndexOf(probe), -1);
    EXPECT_EQ(container.IndexOf(TColorMapPtr()), -1);
}

TEST(ColorMapContainer, ProgramSettingsStoreWithoutValueLoadsNothing)
{
    TRQColorMapContainer container;
    EXPECT_FALSE(container.LoadColorMaps("NoSuchSection"));
    EXPECT_EQ(container.GetCount(), 0);
}
