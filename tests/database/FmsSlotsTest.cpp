// The slots of a full-mouth series' template re-pointed to the series that
// hold the files they name: each slot 1 .. slot count found by its index
// attribute as a lookup from the template's first child finds it, in one walk
// over the template's children.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "database/LiteRecordBuilders.h"
#include "database/RecordXml.h"

namespace fms_slots_test {

namespace {

// A series identity for a file name: the name turned round, so that a slot
// re-pointed twice or to another slot's file shows.
std::string SeriesOf(const std::string& name) { return "s-" + std::string(name.rbegin(), name.rend()); }

// Each slot looked up from the template's first child, as the slots were
// re-pointed before.
void RepointEachSlotLookedUp(const tXmlTreeNodePtr& fms)
{
    tXmlTreeNodePtr templ = fms->GetOrAddChild("full_mouth_series_template");
    const int slotCount = GetBoundedSlotCount(templ);
    for (int k = 1; k <= slotCount; ++k) {
        tXmlTreeNodePtr slot = templ->GetChildByAttribute("slot", "index", std::to_string(k));
        if (slot.Get()) {
            WriteValueChild(*slot, "guid", SeriesOf(slot->GetAttributeChildValue("guid")));
        }
    }
}

tXmlTreeNodePtr Parse(const std::string& text)
{
    tXmlTreeNodePtr node(new CXmlTreeNode);
    EXPECT_TRUE(node->ParseXml(text, false));
    return node;
}

std::string Slot(const std::string& index, const std::string& file)
{
    return "<slot index=\"" + index + "\"><Attribute name=\"guid\">" + file + "</Attribute></slot>";
}

TEST(FmsSlots, EachSlotRepointedAsItsLookupByIndexFinds)
{
    struct Case {
        const char* name;
        std::string count;
        std::string slots;
        int repointed;  // the slots the target is asked for
    };
    std::string many;
    // Written from the last slot down, every slot after the one named next.
    for (int i = 3000; i >= 1; --i) {
        many += Slot(std::to_string(i), "f" + std::to_string(i));
    }
    const std::vector<Case> cases = {
        {"in order", "2", Slot("1", "a") + Slot("2", "b"), 2},
        {"out of order", "3", Slot("3", "c") + Slot("1", "a") + Slot("2", "b"), 3},
        {"an index twice: the first", "2", Slot("1", "a") + Slot("1", "x") + Slot("2", "b"), 2},
        {"a gap: the slots after it too", "3", Slot("1", "a") + Slot("3", "c"), 2},
        {"slot 0 is no slot", "2", Slot("0", "z") + Slot("1", "a") + Slot("2", "b"), 2},
        {"other forms of a number", "2",
         Slot("01", "x") + Slot("+1", "y") + Slot(" 1", "z") + Slot("1 ", "w") + Slot("1", "a") + Slot("2", "b"), 2},
        {"beyond the slot count", "2", Slot("1", "a") + Slot("2", "b") + Slot("3", "c"), 2},
        {"a count beyond the slots present", "9", Slot("1", "a") + Slot("2", "b"), 2},
        {"no slot count", "", Slot("1", "a"), 0},
        {"a number too large for any count", "2", Slot("99999999999999999999999", "x") + Slot("1", "a"), 1},
        {"other names and attribute children", "2",
         "<slots index=\"1\"/><Attribute name=\"slot\">x</Attribute>" + Slot("2", "b"), 1},
        {"a slot without a file", "1", "<slot index=\"1\"/>", 1},
        {"3,000 slots written from the last", "3000", many, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "<full_mouth_series><full_mouth_series_template>";
        if (!c.count.empty()) {
            text += "<Attribute name=\"slot_count\">" + c.count + "</Attribute>";
        }
        text += c.slots + "</full_mouth_series_template></full_mouth_series>";
        const tXmlTreeNodePtr expected = Parse(text);
        RepointEachSlotLookedUp(expected);
        const tXmlTreeNodePtr repointed = Parse(text);
        int calls = 0;
        RepointFmsSlots(repointed, [&](const std::string& name) {
            ++calls;
            return SeriesOf(name);
        });
        EXPECT_EQ(GetXml(*repointed), GetXml(*expected));
        EXPECT_EQ(calls, c.repointed);
    }
}

}  // namespace

}  // namespace fms_slots_test
