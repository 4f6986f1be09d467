// Reading and writing the capture template XML: the slot records, the count
// and its bounds, the enumeration texts and the look-ups by slot GUID.

#include "fullmouth/TemplateGeometry.h"
#include "fullmouth/TemplateRecord.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>

namespace {

// Most values of a template or slot are child elements carrying a name, not XML attributes. The
// text goes in unescaped, so callers must pass nothing that needs escaping.
std::string Value(const std::string& name, const std::string& value)
{
    return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
}

// The index is a real XML attribute, unlike the slot's other values, and counts from 1.
std::string Slot(int index, const std::string& children)
{
    return "<slot index=\"" + std::to_string(index) + "\">" + children + "</slot>";
}

// The count is passed as text and independently of the slots, so a test can make the two disagree
// or write a count that is no number.
std::string Template(const std::string& count, const std::string& slots)
{
    return "<full_mouth_series_template>" + Value("slot_count", count) + slots + "</full_mouth_series_template>";
}

// The standard layout of a full-mouth status: 18 intraoral slots.
std::string Standard18()
{
    std::string slots;
    // The remainder takes the orientation through all eight codes, 0 included, and then starts
    // again. The index in the title shows later which slot was read where.
    for (int i = 1; i <= 18; ++i) {
        slots += Slot(i, Value("type", "intraoral") + Value("orientation", std::to_string(i % 8)) +
                             Value("left", std::to_string(-1.0 + 0.1 * i)) + Value("top", "-0.5") +
                             Value("width", "0.1") + Value("height", "0.2") + Value("slot_title", "T" + std::to_string(i)));
    }
    // The count has to match the loop above, since the reader goes by slot_count and not by the
    // slots it meets.
    return Template("18", slots);
}

}  // namespace

TEST(TemplateXml, StandardTemplateReadsEighteenIntraoralSlots)
{
    const TRQTemplateReadResult read = ReadTemplateXml(Standard18());
    EXPECT_FALSE(read.CountError);
    ASSERT_EQ(read.Slots.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(read.Slots[i].SlotType, stIntraoral);
        // Entry i of the result is the slot with index i + 1, so entry 7 holds slot 8 with
        // orientation 0.
        EXPECT_EQ(read.Slots[i].Orientation, static_cast<unsigned long>((i + 1) % 8));
        EXPECT_EQ(read.Slots[i].SlotTitle, "T" + std::to_string(i + 1));
        EXPECT_EQ(read.Slots[i].SlotHint, "Intra");  // no slot_hint: the type's default
        EXPECT_NEAR(read.Slots[i].RelativeRect.GetWidth(), 0.1, 1e-12);
        // The XML holds a width and a height, not the far edges. The bottom edge is worked out as
        // -0.5 + 0.2 = -0.3, hence the tolerance.
        EXPECT_NEAR(read.Slots[i].RelativeRect.GetBottom(), -0.3, 1e-12);
    }
}

// One row of the count table. The number of slots and the error are separate because a count can
// be reported and still give slots, as "3x" does. With hasCount false the slot_count value is left
// out altogether.
struct CountCase {
    const char* text;
    bool hasCount;
    std::size_t slots;
    bool error;
};

TEST(TemplateXml, SlotCountTable)
{
    // Four empty slots go into each template. A count of 4 is served in full, while the huge count
    // reaches 5, one more than the slots present, because the slot_count element is counted too.
    const std::string three = Slot(1, "") + Slot(2, "") + Slot(3, "") + Slot(4, "");
    const CountCase cases[] = {
        {"0", true, 0, false},          // no slot, nothing reported
        {" 4 ", true, 4, false},        // blanks around
        {"four", true, 0, true},        // no number: reported, no slot
        {"", false, 0, true},           // missing
        {"1000000000", true, 5, false}, // capped by the elements present (count + four slots)
        {"3x", true, 3, true},          // the digits before the first invalid character
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string xml = c.hasCount ? Template(c.text, three)
                                           : "<full_mouth_series_template>" + three + "</full_mouth_series_template>";
        const TRQTemplateReadResult read = ReadTemplateXml(xml);
        // The size is what guards the memory: a count taken at its word would ask for a thousand
        // million slots.
        EXPECT_EQ(read.Slots.size(), c.slots);
        EXPECT_EQ(read.CountError, c.error);
    }
}

TEST(TemplateXml, NotXmlBuildsNoSlotAndReportsTheCount)
{
    // Text that does not parse ends like a missing count: nothing is built and the error is set,
    // so callers need no separate check for broken XML.
    const TRQTemplateReadResult read = ReadTemplateXml("this is <not xml");
    EXPECT_TRUE(read.Slots.empty());
    EXPECT_TRUE(read.CountError);
}

TEST(TemplateXml, MissingIndexGetsReaderDefaultsAndDocumentOrderDoesNotCount)
{
    // Indexes 1 and 3 only, written 3 first.
    const TRQTemplateReadResult read = ReadTemplateXml(
        Template("3", Slot(3, Value("type", "photographic")) + Slot(1, Value("type", "panoramic"))));
    // Each slot is looked up by its index attribute. Index 2 is missing, yet it keeps its place as
    // a default slot; leaving it out would move slot 3 to number 2.
    ASSERT_EQ(read.Slots.size(), 3u);
    EXPECT_EQ(read.Slots[0].SlotType, stPanoramic);
    EXPECT_EQ(read.Slots[0].SlotHint, "Panorama");
    EXPECT_EQ(read.Slots[1].SlotType, stUndefined);
    EXPECT_EQ(read.Slots[1].SlotHint, "Undefined");
    EXPECT_EQ(read.Slots[1].Orientation, 7u);
    // The default slot starts at the centre of the square and is half a unit wide and high.
    EXPECT_EQ(read.Slots[1].RelativeRect, TRQRelativeRect(0, 0, 0.5, 0.5));
    EXPECT_EQ(read.Slots[2].SlotType, stPhotographic);
}

TEST(TemplateXml, SlotFieldsReadTolerantly)
{
    // The values a single slot should read as: width and top stand for the numeric fields, and
    // hint shows how the default text follows the type.
    struct FieldCase {
        std::string children;
        TRQSlotType type;
        double width;
        double top;
        std::string hint;
    };
    // A comma counts as a decimal point, and an empty or unreadable number gives the field's
    // default: 0.5 for the width, 0 for the top. A hint that is present but empty stays empty; the
    // type's text fills in for a missing one.
    const FieldCase cases[] = {
        {Value("type", "Intraoral"), stUndefined, 0.5, 0.0, "Undefined"},  // case-sensitive type
        {Value("type", "intraoral") + Value("width", "0,25"), stIntraoral, 0.25, 0.0, "Intra"},
        {Value("width", "") + Value("top", "abc"), stUndefined, 0.5, 0.0, "Undefined"},
        {Value("type", "panoramic") + Value("slot_hint", ""), stPanoramic, 0.5, 0.0, ""},
        {Value("top", "-0.75") + Value("slot_hint", "mine"), stUndefined, 0.5, -0.75, "mine"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.children);
        CXmlTreeNode node("slot");
        ASSERT_TRUE(node.ParseXml(Slot(1, c.children)));
        TRQSlotRecord record;
        // A slot reads by itself, without a template around it.
        ReadSlotRecord(node, record);
        EXPECT_EQ(record.SlotType, c.type);
        EXPECT_DOUBLE_EQ(record.RelativeRect.GetWidth(), c.width);
        EXPECT_DOUBLE_EQ(record.RelativeRect.GetTop(), c.top);
        EXPECT_EQ(record.SlotHint, c.hint);
    }
}

// Positions and sizes far outside any template (or not numbers) are clamped
// as they are read, and every geometry step stays within its integer types.
TEST(TemplateXml, FarOutPositionsAreClampedAndStayDrawable)
{
    // Each number is limited to the range -10000 to 10000 by itself, so a width of -1e300 becomes
    // -10000 whatever the left edge is. "nan" needs its own check, because comparisons with it are
    // false and a plain clamp would let it through.
    const struct {
        const char* left;
        const char* width;
        double readLeft;
        double readWidth;
    } cases[] = {
        {"9999999", "0.5", 10000, 0.5},
        {"1e13", "-1e300", 10000, -10000},
        {"-1e13", "1e13", -10000, 10000},
        {"nan", "inf", 0, 0.5},  // not numbers: the reader's defaults
        {"0.25", "0.5", 0.25, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        CXmlTreeNode node("slot");
        ASSERT_TRUE(node.ParseXml(Slot(1, Value("left", c.left) + Value("top", c.left) + Value("width", c.width))));
        TRQSlotRecord record;
        ReadSlotRecord(node, record);
        EXPECT_DOUBLE_EQ(record.RelativeRect.GetLeft(), c.readLeft);
        EXPECT_DOUBLE_EQ(record.RelativeRect.GetTop(), c.readLeft);
        EXPECT_DOUBLE_EQ(record.RelativeRect.GetWidth(), c.readWidth);
        // On a control of 2^30 pixels the far edges saturate at the ends of
        // int instead of overflowing the conversion.
        const TRQPixelRect edit = RelativeToAbsolute(record.RelativeRect, 1 << 30, 1 << 30);
        if (c.readLeft == 10000) { EXPECT_EQ(edit.Left, std::numeric_limits<int>::max()); }
        if (c.readLeft == -10000) { EXPECT_EQ(edit.Left, std::numeric_limits<int>::min()); }
        if (c.readLeft == 0.25) { EXPECT_EQ(edit.Left, (1 << 29) + (1 << 27)); }
        // The fit of the one slot to a control puts it inside the control.
        if (c.readWidth > 0) {
            // Slots with a negative width are left out here, as they have no extent that could be
            // fitted.
            const TRQPixelRect normal =
                NormalModeRect(record.RelativeRect, GetMinViewArea({record.RelativeRect}), 400, 300);
            EXPECT_GE(normal.Left, 0);
            EXPECT_LE(normal.Right, 401);
        }
    }
}

TEST(TemplateXml, TeethNeedTheMapTypeAndBadOnesAreSkipped)
{
    // Two usable teeth, 11 and 48, stand around three that are not: a text, a number that is too
    // high and a negative one.
    const std::string teeth = "<selected_teeth><tooth>11</tooth><tooth>x</tooth><tooth>150</tooth>"
                              "<tooth>-3</tooth><tooth>48</tooth></selected_teeth>";
    TRQSlotRecord without;
    CXmlTreeNode a("slot");
    ASSERT_TRUE(a.ParseXml(Slot(1, teeth)));
    ReadSlotRecord(a, without);
    // Without a map type the numbers have no chart to refer to, so even the good ones are not
    // taken over.
    EXPECT_TRUE(without.SelectedTeeth.none());
    EXPECT_EQ(without.ToothMapType, 0);

    TRQSlotRecord with;
    CXmlTreeNode b("slot");
    ASSERT_TRUE(b.ParseXml(Slot(1, Value("map_type", "1") + teeth)));
    ReadSlotRecord(b, with);
    EXPECT_EQ(with.ToothMapType, 1);
    // Reading goes on after a bad tooth, so 48 at the end of the list still counts. Numbers out of
    // range have to be dropped before they reach the bit set.
    EXPECT_EQ(with.SelectedTeeth.count(), 2u);  // "x", 150 and -3 skipped
    EXPECT_TRUE(with.SelectedTeeth.test(11));
    EXPECT_TRUE(with.SelectedTeeth.test(48));

    // A map type that is no number is skipped: the template still reads whole.
    const TRQTemplateReadResult read =
        ReadTemplateXml(Template("2", Slot(1, Value("map_type", "child") + teeth) + Slot(2, "")));
    // Slot 2 is there too: a bad value in one slot does not end the reading of the template.
    ASSERT_EQ(read.Slots.size(), 2u);
    EXPECT_EQ(read.Slots[0].ToothMapType, 0);
}

TEST(TemplateXml, OrientationOutOfRangeIsKeptAsReadAndCountsAsSeven)
{
    CXmlTreeNode node("slot");
    ASSERT_TRUE(node.ParseXml(Slot(1, Value("orientation", "9"))));
    TRQSlotRecord record;
    ReadSlotRecord(node, record);
    // The record keeps the raw number and EffectiveOrientation interprets it on use. Correcting it
    // while reading would change the stored template the next time it is written.
    EXPECT_EQ(record.Orientation, 9u);
    EXPECT_EQ(EffectiveOrientation(record.Orientation), 7u);
    tXmlTreeNodePtr written = WriteSlotRecord(record, "");
    EXPECT_EQ(written->GetAttributeChildValue("orientation"), "9");
}

TEST(TemplateXml, WritingThenReadingGivesTheSameSlots)
{
    // The three slots cover the values most easily lost on the way: fractions, positions outside
    // the square, teeth at both ends of the range, and empty texts.
    std::vector<TRQSlotRecord> slots(3);
    slots[0].SlotType = stPanoramic;
    slots[0].RelativeRect = TRQRelativeRect(-1, -1, 0.2, -0.4);
    slots[0].SlotHint = "Panorama";
    slots[1].SlotType = stIntraoral;
    slots[1].Orientation = 3;
    // Given as edges but stored as sizes: the width goes out as 0.46 - 0.125 = 0.335 and is added
    // to the left edge again on reading, so the edges are compared with a tolerance.
    slots[1].RelativeRect = TRQRelativeRect(0.125, 0.3, 0.46, 0.56);
    slots[1].SlotHint = "upper right";
    slots[1].SlotTitle = "18-16";
    slots[1].ToothMapType = 1;
    // 0 and 99 are the ends of the range; 0 is a tooth number like the others and does not mean
    // "none".
    slots[1].SelectedTeeth.set(0);
    slots[1].SelectedTeeth.set(55);
    slots[1].SelectedTeeth.set(99);
    slots[2].SlotType = stPhotographic;
    // 1e-7 is small enough for common number formatting to switch to an exponent, which the check
    // for "e-" below rules out.
    slots[2].RelativeRect = TRQRelativeRect(1e-7, -2.5, 3.0, 1.0);
    // The empty hint has to be written out. If it were left out, the reader would put in the
    // default text of the type.
    slots[2].SlotHint = "";
    // The GUIDs run parallel to the slots, and an empty one stands for a slot without a series.
    const std::string xml = WriteTemplateXml(slots, {"guid-a", "", "guid-c"});
    const TRQTemplateReadResult read = ReadTemplateXml(xml);
    ASSERT_EQ(read.Slots.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read.Slots[k].SlotType, slots[k].SlotType);
        EXPECT_EQ(read.Slots[k].Orientation, slots[k].Orientation);
        EXPECT_NEAR(read.Slots[k].RelativeRect.GetLeft(), slots[k].RelativeRect.GetLeft(), 1e-12);
        EXPECT_NEAR(read.Slots[k].RelativeRect.GetTop(), slots[k].RelativeRect.GetTop(), 1e-12);
        EXPECT_NEAR(read.Slots[k].RelativeRect.GetRight(), slots[k].RelativeRect.GetRight(), 1e-12);
        EXPECT_NEAR(read.Slots[k].RelativeRect.GetBottom(), slots[k].RelativeRect.GetBottom(), 1e-12);
        EXPECT_EQ(read.Slots[k].SlotHint, slots[k].SlotHint);
        EXPECT_EQ(read.Slots[k].SlotTitle, slots[k].SlotTitle);
        EXPECT_EQ(read.Slots[k].ToothMapType, slots[k].ToothMapType);
        EXPECT_EQ(read.Slots[k].SelectedTeeth, slots[k].SelectedTeeth);
    }
    // Written a second time, the text is the same; the numbers carry no
    // exponent and "." as separator.
    EXPECT_EQ(WriteTemplateXml(read.Slots, {"guid-a", "", "guid-c"}), xml);
    // The search covers the whole text, so GUIDs, hints and titles used in this test must not
    // contain "e-" themselves.
    EXPECT_EQ(xml.find("e-"), std::string::npos);
    tXmlTreeNodePtr root(new CXmlTreeNode("full_mouth_series_template"));
    ASSERT_TRUE(root->ParseXml(xml));
    EXPECT_EQ(root->GetAttributeChildValue("slot_count"), "3");
    EXPECT_EQ(GetTemplateSlotTitle(root, "GUID-A"), "");
    tXmlTreeNodePtr slot;
    ASSERT_TRUE(FindTemplateSlotByGuid(root, "guid-c", slot));
    // The third GUID belongs to the slot with index 3, as the writer numbers from 1.
    EXPECT_EQ(slot->AttributeValue("index"), "3");
}

TEST(TemplateEnums, TextsAndLookUps)
{
    bool recognised = false;
    // "undefined" is a valid text, while an unknown text gives the same type. The flag is the one
    // way to tell the two apart.
    EXPECT_EQ(StringToSlotType("undefined", recognised), stUndefined);
    EXPECT_TRUE(recognised);
    EXPECT_EQ(StringToSlotType("cephalometric", recognised), stCephalometric);
    EXPECT_TRUE(recognised);
    EXPECT_EQ(StringToSlotType("Panoramic", recognised), stUndefined);
    EXPECT_FALSE(recognised);
    EXPECT_EQ(SlotTypeToString(4), "photographic");
    // The number after the last type gives an empty text instead of reading past the table.
    EXPECT_EQ(SlotTypeToString(5), "");

    tXmlTreeNodePtr root(new CXmlTreeNode("full_mouth_series_template"));
    ASSERT_TRUE(root->ParseXml(Template(" 2 ", Slot(1, Value("guid", "  ABCdef  ") + Value("slot_title", " upper "))
                                                    + Slot(2, Value("guid", "other")))));
    EXPECT_EQ(GetTemplateSlotCount(root), 2);
    // The stored GUID has blanks around it and other upper and lower case, and is found even so.
    // The title comes back without its blanks.
    EXPECT_EQ(GetTemplateSlotTitle(root, "abcDEF"), "upper");
    EXPECT_EQ(GetTemplateSlotTitle(root, "missing"), "");
    // A null root counts as a template without slots, so callers need not check it first.
    EXPECT_EQ(GetTemplateSlotCount(tXmlTreeNodePtr()), 0);
    SetTemplateType(root, ttUser);
    EXPECT_EQ(root->GetAttributeChildValue("template_type"), "user");
    // An unknown type does not leave the old text standing: "user" is replaced by an empty value.
    SetTemplateType(root, 7);
    EXPECT_EQ(root->GetAttributeChildValue("template_type"), "");
}
