#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processing/ViewSettings.h"

namespace {

CSafePtr<CXmlTreeNode> Element(const std::string& keys)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml("<image_element>" + keys + "</image_element>", true));
    return node;
}

std::string Key(const std::string& name, const std::string& value)
{
    return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
}

TImageViewSettings Read(const std::string& keys)
{
    TImageViewSettings s;
    ReadViewSettingsXml(Element(keys), &s);
    return s;
}

} // namespace

TEST(ViewSettings, EmptyElementReadsDefaults)
{
    TImageViewSettings s;
    s.Contrast = 77;
    s.IgnoreBorders = true;
    ReadViewSettingsXml(Element(""), &s);
    EXPECT_EQ(s.Gamma, CurrencyFromInt(1));
    EXPECT_EQ(s.Squeeze, 0);
    EXPECT_EQ(s.BaseOperation, boLinear);
    EXPECT_EQ(s.WindowingPriority, wpKeepContrastBrightness);
    EXPECT_EQ(s.LogarithmOffset, 0);
    EXPECT_EQ(s.AutoWindowWidthPercent, 100);
    EXPECT_EQ(s.Contrast, 0);
    EXPECT_EQ(s.Brightness, 50);
    EXPECT_FALSE(s.IgnoreBorders);
    EXPECT_EQ(s.IgnoreBorderWidth, 3);
    EXPECT_EQ(s.NormalizedThresholdInput, 0.0);
    EXPECT_EQ(s.NormalizedThresholdOutput, 0.0);
}

TEST(ViewSettings, ReadsEveryKey)
{
    const TImageViewSettings s =
        Read(Key("image_base_operation", "boEqualisation") + Key("image_logarithm_offset", "12") +
             Key("image_autowindow_width_percent", "80") + Key("image_contrast", "-20") +
             Key("image_brightness", "130") + Key("image_windowing_priority", "wpKeepAutoWindowingRightEnd") +
             Key("image_gamma", "2.5") + Key("image_squeeze", "-0.35") + Key("image_ignore_borders", "1") +
             Key("image_ignore_border_width", "9"));
    EXPECT_EQ(s.BaseOperation, boEqualisation);
    EXPECT_EQ(s.LogarithmOffset, 12);
    EXPECT_EQ(s.AutoWindowWidthPercent, 80);
    EXPECT_EQ(s.Contrast, -20);
    EXPECT_EQ(s.Brightness, 130);
    EXPECT_EQ(s.WindowingPriority, wpKeepAutoWindowingRightEnd);
    EXPECT_EQ(s.Gamma, 25000);
    EXPECT_EQ(s.Squeeze, -3500);
    EXPECT_TRUE(s.IgnoreBorders);
    EXPECT_EQ(s.IgnoreBorderWidth, 9);
}

TEST(ViewSettings, InvalidTextsReadAsDefaults)
{
    struct Case
    {
        std::string keys;
        Currency gamma;
        TBaseOperation op;
        TWindowingPriority priority;
        int contrast;
        bool ignore;
    };
    const std::vector<Case> cases = {
        {Key("image_gamma", "0,75"), 7500, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_gamma", "0.75"), 7500, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_gamma", "abc"), 10000, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_base_operation", ""), 10000, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_base_operation", "bologarithmic"), 10000, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_windowing_priority", "wpNothing"), 10000, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_contrast", "12abc"), 10000, boLinear, wpKeepContrastBrightness, 0, false},
        {Key("image_ignore_borders", "7"), 10000, boLinear, wpKeepContrastBrightness, 0, true},
    };
    for (const Case& c : cases) {
        const TImageViewSettings s = Read(c.keys);
        EXPECT_EQ(s.Gamma, c.gamma) << c.keys;
        EXPECT_EQ(s.BaseOperation, c.op) << c.keys;
        EXPECT_EQ(s.WindowingPriority, c.priority) << c.keys;
        EXPECT_EQ(s.Contrast, c.contrast) << c.keys;
        EXPECT_EQ(s.IgnoreBorders, c.ignore) << c.keys;
    }
}

TEST(ViewSettings, WritesTheTenKeysInOrderWithPlainNumbers)
{
    TImageViewSettings s = DefaultViewSettings();
    s.Gamma = CurrencyFromDouble(1.2345);
    s.Squeeze = CurrencyFromDouble(-0.5);
    s.IgnoreBorders = true;
    s.Contrast = -7;
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image_element"));
    WriteViewSettingsXml(node, s);
    const std::vector<std::string> order = {"image_base_operation",     "image_logarithm_offset",
                                            "image_autowindow_width_percent", "image_contrast",
                                            "image_brightness",         "image_windowing_priority",
                                            "image_gamma",              "image_squeeze",
                                            "image_ignore_borders",     "image_ignore_border_width"};
    ASSERT_EQ(node->GetChildCount(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(node->GetChildAt(i)->GetName(), order[i]);
        EXPECT_TRUE(node->GetChildAt(i)->IsAttributeChild());
    }
    EXPECT_EQ(node->GetAttributeChildValue("image_gamma"), "1.2345");
    EXPECT_EQ(node->GetAttributeChildValue("image_squeeze"), "-0.5");
    EXPECT_EQ(node->GetAttributeChildValue("image_ignore_borders"), "1");
    EXPECT_EQ(node->GetAttributeChildValue("image_contrast"), "-7");
    EXPECT_EQ(node->GetAttributeChildValue("image_base_operation"), "boLinear");
    EXPECT_EQ(node->GetAttributeChildValue("image_windowing_priority"), "wpKeepContrastBrightness");

    s.Gamma = CurrencyFromInt(1);
    WriteViewSettingsXml(node, s);
    EXPECT_EQ(node->GetAttributeChildValue("image_gamma"), "1");
}

TEST(ViewSettings, IgnoreBordersSevenIsWrittenBackAsOne)
{
    CSafePtr<CXmlTreeNode> node = Element(Key("image_ignore_borders", "7"));
    TImageViewSettings s;
    ReadViewSettingsXml(node, &s);
    WriteViewSettingsXml(node, s);
    EXPECT_EQ(node->GetAttributeChildValue("image_ignore_borders"), "1");
}

TEST(ViewSettings, RewritingSameRecordTouchesNoChildButMarksElement)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image_element"));
    const TImageViewSettings s = DefaultViewSettings();
    WriteViewSettingsXml(node, s);
    node->SetModifiedDeep(false);
    WriteViewSettingsXml(node, s);
    EXPECT_TRUE(node->IsModified());
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        EXPECT_FALSE(node->GetChildAt(i)->IsModified()) << node->GetChildAt(i)->GetName();

    TImageViewSettings changed = s;
    changed.Brightness = 60;
    node->SetModifiedDeep(false);
    WriteViewSettingsXml(node, changed);
    std::size_t pos = 0;
    ASSERT_TRUE(node->FindChild("image_brightness", true, nullptr, 0, pos));
    EXPECT_TRUE(node->GetChildAt(pos)->IsModified());
    ASSERT_TRUE(node->FindChild("image_contrast", true, nullptr, 0, pos));
    EXPECT_FALSE(node->GetChildAt(pos)->IsModified());
}

TEST(ViewSettings, WriterKeepsForeignKeysAndReplacesSubElements)
{
    CSafePtr<CXmlTreeNode> node =
        Element(Key("image_inverted", "1") + "<colormap><colormap_name>x</colormap_name></colormap>" +
                "<Attribute name=\"image_contrast\"><junk>1</junk></Attribute>");
    WriteViewSettingsXml(node, DefaultViewSettings());
    EXPECT_EQ(node->GetAttributeChildValue("image_inverted"), "1");
    EXPECT_TRUE(node->GetChild("colormap").IsValid());
    EXPECT_EQ(node->GetAttributeChildValue("image_contrast"), "0");
    std::size_t pos = 0;
    ASSERT_TRUE(node->FindChild("image_contrast", true, nullptr, 0, pos));
    EXPECT_EQ(node->GetChildAt(pos)->GetChildCount(), 0u);
    // existing keys keep their place, new ones are appended
    EXPECT_EQ(node->GetChildAt(0)->GetName(), "image_inverted");
    EXPECT_EQ(node->GetChildAt(2)->GetName(), "image_contrast");
}

TEST(ViewSettings, CopyNormalisesAndRefusesMissingNodes)
{
    CSafePtr<CXmlTreeNode> source = Element(Key("image_gamma", "1.50"));
    CSafePtr<CXmlTreeNode> target(new CXmlTreeNode("image_element"));
    EXPECT_FALSE(CopyViewSettingsXml(CSafePtr<CXmlTreeNode>(), target));
    EXPECT_EQ(target->GetChildCount(), 0u);
    EXPECT_FALSE(CopyViewSettingsXml(source, CSafePtr<CXmlTreeNode>()));
    EXPECT_TRUE(CopyViewSettingsXml(source, target));
    EXPECT_EQ(target->GetAttributeChildValue("image_gamma"), "1.5");
    EXPECT_EQ(target->GetAttributeChildValue("image_brightness"), "50");
    EXPECT_EQ(target->GetChildCount(), 10u);
}
