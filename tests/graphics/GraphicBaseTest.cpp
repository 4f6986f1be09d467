/*
 * Checks how graphics are made from XML and how colours and numbers are read and written as text.
 * Creation goes through a table of creator functions that lasts as long as the process, so
 * RegisterGraphicClasses has to run before a graphic is asked for. The table test fills that table
 * for good, which is why it registers the classes first and checks at its end that they can still
 * be made. The text tests fix what bad or oversized values turn into.
 */
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicArrow.h"
#include "graphics/GraphicLine.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicXml.h"

TEST(GraphicCreation, ByTypeName)
{
    // Called in each test that creates graphics, since a test may run alone or after others in the
    // same process; repeated calls must do no harm.
    RegisterGraphicClasses();
    struct Case
    {
        // The type is read as the first word after leading blanks and commas, so " ,Line" and
        // "Line,Arrow" both give a line. That word has to match in full and in case: Linex and
        // line give nothing. The element itself must be named graphic.
        const char* xml;
        const char* expectedName; // display name, or nullptr for no graphic
    } cases[] = {
        {"<graphic type=\"Line\"></graphic>", "line"},
        {"<graphic type=\" ,Line\"></graphic>", "line"},
        {"<graphic type=\"Line,Arrow\"></graphic>", "line"},
        {"<graphic type=\"Linex\"></graphic>", nullptr},
        {"<graphic type=\"line\"></graphic>", nullptr},
        {"<graphic type=\"MeasureLine\"></graphic>", "measureline"},
        {"<graphic type=\"MeasureText\"></graphic>", "text"},
        {"<graphic type=\"Text\"></graphic>", "text"},
        {"<graphic type=\"Arrow\"></graphic>", "arrow"},
        {"<Graphic type=\"Line\"></Graphic>", nullptr},
        {"<graphics type=\"Line\"></graphics>", nullptr},
        {"<graphic></graphic>", nullptr},
        {"<graphic type=\"Teapot\"></graphic>", nullptr},
        {"not xml at all", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        TOVGGraphPtr g = CreateGraphicFromXmlText(c.xml);
        if (c.expectedName == nullptr) {
            EXPECT_FALSE(g.IsValid()) << c.xml;
        } else {
            // An ASSERT, because the next line goes through the pointer.
            ASSERT_TRUE(g.IsValid()) << c.xml;
            EXPECT_EQ(c.expectedName, g->GetName()) << c.xml;
        }
    }

    TOVGGraphPtr line = CreateGraphicFromXmlText("<graphic type=\"Line\"></graphic>");
    // Without points a line is still unfinished: it exists and would be selected on creation, but
    // it is neither complete nor visible.
    EXPECT_FALSE(line->IsComplete());
    EXPECT_FALSE(line->IsVisible());
    EXPECT_TRUE(line->GetSelectOnCreate());
    EXPECT_EQ("graphic", line->GetXmlNode()->GetName());
    CSafePtr<CGraphicLine, TOVGGraphPtr> asLine;
    // Assigning to a CSafePtr of another class works as a checked cast. The pointer becomes null
    // when the graphic is not of that class, as with the measure line below.
    EXPECT_NE(nullptr, asLine = line);
    CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> asMeasure;
    EXPECT_EQ(nullptr, asMeasure = line);

    // an element without type gains an empty one while read
    tXmlTreeNodePtr bare(new CXmlTreeNode());
    // The test parses into a node of its own so that it can look at that node after CreateGraphic
    // has returned no graphic.
    bare->ParseXml("<graphic></graphic>");
    EXPECT_FALSE(CreateGraphic(bare).IsValid());
    EXPECT_TRUE(bare->GetAttributes() != nullptr);
    EXPECT_EQ("", bare->AttributeValue("type"));
}

namespace {
// A creator that answers null for each type. It can stay in the table after the test, because a
// lookup passes over it to the creators that know the type.
CGraphic* NeverCreates(const char**)
{
    return nullptr;
}
} // namespace

TEST(GraphicCreation, CreatorTableBounds)
{
    RegisterGraphicClasses();
    // The table keeps its creators for the process's life: stored now, or
    // by an earlier run of this test in the same process.
    const int first = RegisterGraphicCreator(NeverCreates);
    // RegisterGraphicCreator answers 0 for stored, 1 for already present and 2 for a full table.
    // With --gtest_repeat the second round finds the function from the first, hence the two
    // accepted values.
    EXPECT_TRUE(first == 0 || first == 1) << first;
    // The same function is recognised by its address and takes no second place.
    EXPECT_EQ(1, RegisterGraphicCreator(NeverCreates));
    // the table holds 20 creators: fill the rest with distinct lambdas
    static tGraphicCreator fillers[] = {
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
        [](const char**) -> CGraphic* { return nullptr; }, [](const char**) -> CGraphic* { return nullptr; },
    };
    // More than the table holds: each is stored, found, or refused as the
    // table is full; afterwards one more is refused.
    for (tGraphicCreator f : fillers) {
        // NeverCreates and the twenty fillers come to 21 functions for 20 places, so the table is
        // full after this loop even without the places taken by the registered classes.
        const int result = RegisterGraphicCreator(f);
        EXPECT_TRUE(result >= 0 && result <= 2) << result;
    }
    // A function of its own that is not among the fillers, so the answer is 2 for full and not 1
    // for already present.
    EXPECT_EQ(2, RegisterGraphicCreator([](const char**) -> CGraphic* { return nullptr; }));
    // the registered classes still work
    EXPECT_TRUE(CreateGraphicFromXmlText("<graphic type=\"Line\"></graphic>").IsValid());
}

TEST(GraphicXml, ColourAndNumberForms)
{
    // 7 stands for the caller's old colour. A failed scan must leave it in place, so the failing
    // rows expect 7 again.
    TColor c = 7;
    struct Case
    {
        const char* text;
        bool ok;
        // The digits are hexadecimal with or without the prefix. FFFFFFFF still fits the 32 bits,
        // 1FFFFFFFF does not and is refused instead of being cut. A bare 0x counts as 0.
        TColor value;
    } cases[] = {
        {"0X00FF0000", true, 0x00FF0000}, {"00ff0000", true, 0x00FF0000}, {"  0x1A", true, 0x1A},
        {"", false, 7},                   {"zz", false, 7},               {"0x", true, 0},
        {"1FFFFFFFF", false, 7},          {"FFFFFFFF", true, 0xFFFFFFFF},
    };
    for (const Case& k : cases) {
        // Set again for each row, or the colour of an earlier row would hide whether a failing
        // scan wrote something.
        c = 7;
        EXPECT_EQ(k.ok, ScanColorText(k.text, c)) << k.text;
        EXPECT_EQ(k.value, c) << k.text;
    }
    EXPECT_EQ("0X00FF0000", ColorText(0x00FF0000));
    // Numbers keep six significant digits without trailing zeros, so 0.084666666 is rounded to
    // 0.0846667 and a document holds calibrations no finer than that.
    EXPECT_EQ("0.0846667", NumberText(0.084666666));
    EXPECT_EQ("0.05", NumberText(0.05));
    EXPECT_EQ("0", NumberText(0));
    EXPECT_EQ("1e+12", NumberText(1e12));

    CXmlTreeNode n("graphic");
    n.ParseXml("<graphic><Attribute name=\"a\">nan</Attribute><Attribute name=\"b\">1e12</Attribute>"
               "<Attribute name=\"c\">2.7</Attribute><Attribute name=\"d\">-inf</Attribute></graphic>");
    // nan, infinity and an absent attribute read as 0, so later geometry gets a finite number.
    // Large finite values such as 1e12 pass unchanged.
    EXPECT_EQ(0, ReadNumberAttribute(n, "a"));
    EXPECT_EQ(1e12, ReadNumberAttribute(n, "b"));
    EXPECT_EQ(2, ReadIntAttribute(n, "c"));
    EXPECT_EQ(0, ReadNumberAttribute(n, "d"));
    // 1e12 does not fit an int and is held at the largest int, since converting it directly would
    // be undefined behaviour. A fraction such as 2.7 is cut to 2, not rounded.
    EXPECT_EQ(2147483647, ReadIntAttribute(n, "b"));
    EXPECT_EQ(0, ReadNumberAttribute(n, "missing"));

    // The search goes by the name attribute and not by the tag, as the children here are Attribute
    // elements. A null parent gives an empty pointer.
    EXPECT_TRUE(GetFirstChildByName(&n, "c").IsValid());
    EXPECT_FALSE(GetFirstChildByName(&n, "zz").IsValid());
    EXPECT_FALSE(GetFirstChildByName(nullptr, "c").IsValid());
}
