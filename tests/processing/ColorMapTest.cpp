/*
 * Checks how a color map is read from XML, written back, compared and cloned. The helpers build
 * channel text from a function of the level, so a test can work out the expected table entry by
 * hand. Most tests pass that text through SetXml and then look at the type, name, identifier and
 * tables. A grey ramp, where each level maps to itself, is the state expected whenever channels
 * are ignored or rejected.
 */
#include <gtest/gtest.h>

#include <string>

#include "processing/ColorMap.h"

namespace {

// Only the low eight bits count, high digit first: 253 gives 15 and 13, so "FD".
std::string Hex(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[(value >> 4) & 15], digits[value & 15]};
}

// Yields 512 characters, two per level, so the pair for level i starts at index 2 * i.
std::string Channel(int (*f)(int))
{
    std::string text;
    for (int i = 0; i < 256; ++i)
        text += Hex(f(i));
    return text;
}

// The arguments are inserted unescaped, so they must not contain markup characters.
std::string ColorMapXml(const std::string& type, const std::string& name, const std::string& id,
                        const std::string& red, const std::string& green, const std::string& blue)
{
    return "<colormap><colormap_type>" + type + "</colormap_type><colormap_name>" + name +
           "</colormap_name><colormap_ID>" + id + "</colormap_ID><RedChannel>" + red + "</RedChannel><GreenChannel>" +
           green + "</GreenChannel><BlueChannel>" + blue + "</BlueChannel></colormap>";
}

// Differs from the grey ramp at every level, since 255 - i never equals i for a whole number; a
// table wrongly loaded or skipped therefore shows at once.
int Inverse(int i) { return 255 - i; }
int Half(int i) { return i / 2; }
int Zero(int) { return 0; }

// A failed ASSERT leaves only this helper, after the first wrong level, and the calling test
// carries on.
void ExpectGrayRamp(const CColorMap& map)
{
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(map.GetRed(i), i);
        ASSERT_EQ(map.GetGreen(i), i);
        ASSERT_EQ(map.GetBlue(i), i);
    }
}

} // namespace

TEST(ColorMap, DefaultMapRoundTrips)
{
    CColorMap original;
    const std::string xml = original.GetXml();
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<colormap_type>grayscale</colormap_type>"), std::string::npos);
    // channels are written for grey-scale maps too, upper-case hex
    EXPECT_NE(xml.find("000102030405060708090A0B"), std::string::npos);

    CColorMap read;
    // Start from values unlike the defaults, so that the checks pass only if SetXml overwrites
    // them.
    read.Name = "x";
    read.Id = "y";
    read.Type = cmtRGB;
    EXPECT_TRUE(read.SetXml(xml));
    EXPECT_EQ(read.Type, cmtGrayscale);
    EXPECT_EQ(read.Name, "Grayscale");
    EXPECT_EQ(read.Id, "Default grayscale 1.0");
    ExpectGrayRamp(read);
}

TEST(ColorMap, RgbMapRoundTrips)
{
    CColorMap map;
    map.SetXml(ColorMapXml("RGB", "Hot", "hot 1", Channel(Inverse), Channel(Half), Channel(Zero)));
    EXPECT_EQ(map.Type, cmtRGB);
    EXPECT_EQ(map.Name, "Hot");
    EXPECT_EQ(map.Id, "hot 1");
    EXPECT_EQ(map.GetRed(0), 255);
    EXPECT_EQ(map.GetGreen(255), 127);
    EXPECT_EQ(map.GetBlue(100), 0);

    CColorMap again;
    again.SetXml(map.GetXml());
    // The comparison takes shared pointers, hence the clones, and it disregards the name, which is
    // why that is checked separately.
    EXPECT_TRUE(ColorMapsEqual(CloneColorMap(map), CloneColorMap(again)));
    EXPECT_EQ(again.Name, "Hot");
}

TEST(ColorMap, TypeTextIsTrimmedButCaseSensitive)
{
    CColorMap lower;
    lower.SetXml(ColorMapXml("rgb", "a", "b", Channel(Inverse), Channel(Inverse), Channel(Inverse)));
    EXPECT_EQ(lower.Type, cmtGrayscale);
    ExpectGrayRamp(lower);

    CColorMap spaced;
    spaced.SetXml(ColorMapXml("  RGB  ", "a", "b", Channel(Inverse), Channel(Inverse), Channel(Inverse)));
    EXPECT_EQ(spaced.Type, cmtRGB);
    EXPECT_EQ(spaced.GetRed(0), 255);
}

TEST(ColorMap, ShortChannelKeepsAllTablesGrey)
{
    CColorMap map;
    // 510 digits cover 255 levels, one short of a full table. The complete green and blue channels
    // are then not used either, though the type still becomes RGB.
    map.SetXml(ColorMapXml("RGB", "", "", Channel(Inverse).substr(0, 510), Channel(Inverse), Channel(Inverse)));
    EXPECT_EQ(map.Type, cmtRGB);
    ExpectGrayRamp(map);
    // an RGB map keeps an empty name and identifier
    EXPECT_EQ(map.Name, "");
    EXPECT_EQ(map.Id, "");
}

TEST(ColorMap, BadHexPairGivesZero)
{
    std::string red = Channel(Inverse);
    // Index 6 is the high digit of level 3, turning "FC" (252) into "GC". Only that entry becomes
    // 0; levels 2 and 4 keep 253 and 251. The space and newline added around the text below must
    // not shift the pairs.
    red[6] = 'G';
    CColorMap map;
    map.SetXml(ColorMapXml("RGB", "n", "i", " " + red + "\n", Channel(Inverse), Channel(Inverse)));
    EXPECT_EQ(map.GetRed(3), 0);
    EXPECT_EQ(map.GetRed(2), 253);
    EXPECT_EQ(map.GetRed(4), 251);
    EXPECT_EQ(map.GetGreen(3), 252);
}

TEST(ColorMap, GreyScaleIgnoresChannelsAndFillsDefaults)
{
    CColorMap map;
    // A name of blanks and an absent identifier both fall back to the defaults.
    map.SetXml("<colormap><colormap_type>grayscale</colormap_type><colormap_name>   </colormap_name>"
               "<RedChannel>" + Channel(Inverse) + "</RedChannel></colormap>");
    EXPECT_EQ(map.Type, cmtGrayscale);
    EXPECT_EQ(map.Name, "Grayscale");
    EXPECT_EQ(map.Id, "Default grayscale 1.0");
    ExpectGrayRamp(map);
}

TEST(ColorMap, UnparsableTextGivesDefaultGreyMap)
{
    for (const std::string text : {"", "<colormap", "not xml at all"}) {
        CColorMap map;
        // Set a type and a table that a failed read has to reset, not leave behind.
        map.Type = cmtRGB;
        map.Red.fill(7);
        EXPECT_FALSE(map.SetXml(text)) << text;
        EXPECT_EQ(map.Type, cmtGrayscale) << text;
        EXPECT_EQ(map.Name, "Grayscale");
        ExpectGrayRamp(map);
    }
}

TEST(ColorMap, OutOfRangeLevelsGiveZero)
{
    CColorMap map;
    EXPECT_EQ(map.GetRed(-1), 0);
    EXPECT_EQ(map.GetGreen(256), 0);
    EXPECT_EQ(map.GetBlue(255), 255);
}

TEST(ColorMap, EqualityComparesIdTrimmedCaseSensitiveButNotName)
{
    TColorMapPtr a(new CColorMap());
    TColorMapPtr b = CloneColorMap(*a);
    b->Name = "other name";
    EXPECT_TRUE(ColorMapsEqual(a, b));
    b->Id = a->Id + " ";
    EXPECT_TRUE(ColorMapsEqual(a, b));
    b->Id = "default GRAYSCALE 1.0";
    EXPECT_FALSE(ColorMapsEqual(a, b));
    // Restore the identifier first, so that the one changed blue entry alone decides the result.
    b->Id = a->Id;
    b->Blue[200] = 1;
    EXPECT_FALSE(ColorMapsEqual(a, b));
    EXPECT_FALSE(ColorMapsEqual(a, TColorMapPtr()));
    // Two null pointers do not count as equal.
    EXPECT_FALSE(ColorMapsEqual(TColorMapPtr(), TColorMapPtr()));
}

TEST(ColorMap, CloneIsIndependent)
{
    CColorMap map;
    map.Type = cmtRGB;
    map.Name = "n";
    map.Id = "i";
    map.Red[1] = 99;
    TColorMapPtr copy = CloneColorMap(map);
    // Changing the source after cloning would show up in the copy if they shared a table.
    map.Red[1] = 5;
    EXPECT_EQ(copy->Red[1], 99);
    EXPECT_EQ(copy->Type, cmtRGB);
    EXPECT_EQ(copy->Name, "n");
    EXPECT_EQ(copy->Id, "i");
}

TEST(ColorMap, TypeTextConversions)
{
    TColorMapType type = cmtRGB;
    EXPECT_TRUE(TextToColorMapType(" grayscale ", type));
    EXPECT_EQ(type, cmtGrayscale);
    EXPECT_FALSE(TextToColorMapType("Grayscale", type));
    EXPECT_EQ(type, cmtGrayscale);
    std::string text = "keep";
    // A type value without a text is refused, and the output string keeps its earlier content.
    EXPECT_FALSE(ColorMapTypeToText(static_cast<TColorMapType>(2), text));
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(ColorMapTypeToText(cmtRGB, text));
    EXPECT_EQ(text, "RGB");
}
