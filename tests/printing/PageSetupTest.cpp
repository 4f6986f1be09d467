// The page setup model: paper types, units, orientation, typed sizes and
// steps with their range, and what OK writes.

#include <gtest/gtest.h>

#include "coretal/XmlTreeNode.h"
#include "printing/PageSetup.h"

namespace {

// The callback keeps the address of the harness it was built in, so a harness must stay where it
// was constructed. A copied or moved one would still push its messages into the first object's
// list.
struct TSetupHarness {
    TPageSetupModel model;
    std::vector<std::string> messages;
    TSetupHarness()
    {
        model.OnMessage = [this](const std::string& text) { messages.push_back(text); };
    }
};

}  // namespace

TEST(PageSetup, EmptyTextOpensOnA4PortraitCentimetresAndOkWritesIt)
{
    TSetupHarness s;
    s.model.Show();
    EXPECT_EQ(s.model.PaperType, "A4");
    EXPECT_EQ(s.model.PaperIndex, 0);
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "21 cm");
    EXPECT_EQ(s.model.SizeText(s.model.PaperHeight), "29.7 cm");
    EXPECT_EQ(s.model.PaperOrientation, "Portrait");
    for (const std::string& value : s.model.HeaderFooter) EXPECT_EQ(value, "None");
    // The file check answers false here and OK still goes through, because no logo path is set for
    // it to judge.
    ASSERT_TRUE(s.model.Accept([](const std::string&) { return false; }));
    CXmlTreeNode root;
    // The written text is parsed again rather than compared as a string. The sizes come back as
    // bare numbers, "21" and not "21 cm".
    ASSERT_TRUE(root.ParseXml(s.model.GetSettingsXml()));
    EXPECT_EQ(root.GetAttributeChildValue("paper_width"), "21");
    EXPECT_EQ(root.GetAttributeChildValue("paper_height"), "29.7");
    EXPECT_EQ(root.GetAttributeChildValue("logo"), "");
    EXPECT_EQ(root.GetAttributeChildValue("font_size"), "10");
    EXPECT_TRUE(s.messages.empty());
}

TEST(PageSetup, UnitsOrientationAndPaperTypes)
{
    TSetupHarness s;
    s.model.Show();
    s.model.SetUnits(1);
    // 21 / 2.54 is 8.2677 and 29.7 / 2.54 is 11.693, both shown with two decimals.
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "8.27\"");
    EXPECT_EQ(s.model.SizeText(s.model.PaperHeight), "11.69\"");
    s.model.SetUnits(0);
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "21 cm");
    s.model.SetOrientation("Landscape");
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "29.7 cm");
    EXPECT_EQ(s.model.SizeText(s.model.PaperHeight), "21 cm");
    // Legal is 8.5 by 14 inches, 21.59 by 35.56 cm. The landscape choice made above outlives the
    // change of paper, so after UpdatePaperSize the long side is the width.
    s.model.ApplyPaperType(3);  // Legal
    s.model.UpdatePaperSize();
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "35.6 cm");
    EXPECT_EQ(s.model.SizeText(s.model.PaperHeight), "21.6 cm");
    // The custom entry has no size of its own: the Legal measures stay and the type name changes.
    s.model.ApplyPaperType(CustomPaper);
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "35.6 cm");
    EXPECT_EQ(s.model.PaperType, "Custom Size");
}

TEST(PageSetup, StoredInchesAreShownAsStored)
{
    TSetupHarness s;
    s.model.SetSettingsXml("<print_settings><Attribute name=\"measurement_units\">Inches</Attribute>"
                           "<Attribute name=\"paper_width\">8.5</Attribute><Attribute name=\"paper_height\">11</Attribute>"
                           "<Attribute name=\"paper_type\">Letter</Attribute></print_settings>");
    s.model.Show();
    EXPECT_EQ(s.model.SizeText(s.model.PaperWidth), "8.5\"");
    EXPECT_EQ(s.model.SizeText(s.model.PaperHeight), "11\"");
    EXPECT_EQ(s.model.PaperIndex, 2);
}

TEST(PageSetup, TypedSizes)
{
    // The width is the expected result in centimetres, whatever unit was typed. The message count
    // tells a silent refusal from a reported one.
    struct Case {
        const char* text;
        double width;
        bool custom;
        size_t messages;
    };
    // A bare "70" is held to the maximum of 55.89 with one message, while "99 cm" is refused and
    // leaves 21, also with one message. An unknown unit such as "12 mm" is dropped silently.
    // Typing the size already set keeps the type A4.
    const Case cases[] = {
        {"21,5", 21.5, true, 0}, {" 30 CM ", 30.0, true, 0}, {"8.5\"", 21.59, true, 0},
        {"70", 55.89, true, 1},  {"21", 21.0, false, 0},     {"12 mm", 21.0, false, 0},
        {"99 cm", 21.0, false, 1},
    };
    for (const Case& c : cases) {
        TSetupHarness s;
        s.model.Show();
        s.model.TypeSize(true, c.text);
        EXPECT_NEAR(s.model.PaperWidth, c.width, 1e-4) << c.text;
        EXPECT_EQ(s.model.PaperType == "Custom Size", c.custom) << c.text;
        EXPECT_EQ(s.messages.size(), c.messages) << c.text;
    }
}

TEST(PageSetup, ArrowStepsStayInRange)
{
    TSetupHarness s;
    s.model.Show();
    // A full step down from 0.3 would pass the minimum, so the width stops at 0.26 and one message
    // is given.
    s.model.PaperWidth = 0.3;
    s.model.Step(true, false);
    EXPECT_NEAR(s.model.PaperWidth, 0.26, 1e-9);
    EXPECT_EQ(s.messages.size(), 1u);
    s.model.PaperWidth = 55.89;
    s.model.Step(true, true);
    EXPECT_NEAR(s.model.PaperWidth, 55.89, 1e-9);
    EXPECT_EQ(s.messages.size(), 2u);
    // A step lands on a whole tenth: 21.58 goes up to 21.6, not to 21.68.
    s.model.PaperWidth = 21.58;
    s.model.Step(true, true);
    EXPECT_NEAR(s.model.PaperWidth, 21.6, 1e-9);
}

TEST(PageSetup, OkRefusesAMissingOrInvalidLogo)
{
    TSetupHarness s;
    s.model.Show();
    // Entry 5 is the right footer, as the last check of this test shows. Choosing the logo without
    // a path is refused even though the file check would say yes.
    s.model.HeaderFooter[5] = "Logo";
    EXPECT_FALSE(s.model.Accept([](const std::string&) { return true; }));
    EXPECT_EQ(s.messages.back(), "Please select logo path.");
    s.model.HeaderFooter[5] = "Room 2";
    // No band asks for the logo any more, yet a path that fails the check still blocks OK until it
    // is cleared.
    s.model.LogoPath = "/nowhere/logo.png";
    EXPECT_FALSE(s.model.Accept([](const std::string&) { return false; }));
    EXPECT_EQ(s.messages.back(), "The logo path is invalid. Please select a valid file.");
    s.model.LogoPath.clear();
    EXPECT_TRUE(s.model.Accept([](const std::string&) { return false; }));
    CXmlTreeNode root;
    root.ParseXml(s.model.GetSettingsXml());
    EXPECT_EQ(root.GetAttributeChildValue("footer_right"), "Room 2");
}

TEST(PageSetup, ConvertMeasurementFactors)
{
    // Unit 1 is centimetres and 2 is inches. Inches to inches is not exact, because it applies
    // both factors: 2.54 * 0.393701 = 1.00000054.
    EXPECT_DOUBLE_EQ(ConvertMeasurement(1, 1, 21.0), 21.0);
    EXPECT_NEAR(ConvertMeasurement(1, 2, 1.0), 0.393701, 1e-12);
    EXPECT_NEAR(ConvertMeasurement(2, 1, 8.5), 21.59, 1e-12);
    EXPECT_NEAR(ConvertMeasurement(2, 2, 1.0), 1.00000054, 1e-12);
}
