/*
 * Turns template XML into slot records and back. ReadTemplateXml parses the text and hands the
 * tree to ReadTemplateNode, which looks up the slots by index and fills each record through
 * ReadSlotRecord. WriteTemplateXml goes the other way through WriteSlotRecord and numbers the
 * slots itself. The file holds width and height where the record holds right and bottom edges, so
 * both directions convert. Missing or unreadable values fall back to defaults and do not stop the
 * read.
 */
#include "fullmouth/TemplateRecord.h"

#include <algorithm>
#include <cmath>

#include "settings/ValueConversions.h"

namespace {

// False means that the element is absent, and value is then left as it was. An element that is
// present but empty counts as found, so callers can tell an empty hint from a missing one.
bool FindValue(const CXmlTreeNode& node, const std::string& name, std::string& value)
{
    std::size_t pos = 0;
    if (!node.FindChildConst(name, true, nullptr, 0, pos)) {
        return false;
    }
    value = node.GetChildAt(pos)->GetValue();
    return true;
}

double ReadReal(const CXmlTreeNode& node, const std::string& name, double fallback)
{
    std::string text;
    double value = fallback;
    if (FindValue(node, name, text)) {
        TryStrToFloatAnySeparator(text, value, fallback);
    }
    return value;
}

// Slot positions and sizes are in units of half the template square; real
// templates stay within a few units. A file's value beyond this range (or
// not a number) cannot be placed anywhere and is clamped to it.
constexpr double kLargestSlotCoordinate = 10000.0;

double ReadSlotCoordinate(const CXmlTreeNode& node, const std::string& name, double fallback)
{
    const double value = ReadReal(node, name, fallback);
    // NaN must be caught first: its comparisons are all false, so the clamp would let it through.
    if (std::isnan(value)) return fallback;
    return std::clamp(value, -kLargestSlotCoordinate, kLargestSlotCoordinate);
}

std::string RealText(double value) { return FloatToPlainStr(value, -1, false); }

void AddValue(CXmlTreeNode& node, const std::string& name, const std::string& value)
{
    std::size_t pos = node.AppendChild(name, true);
    node.GetChildAt(pos)->SetText(value);
}

}  // namespace

// Compares every field of the record; a field added to TRQSlotRecord must be added here too, or
// changes to it go unnoticed.
bool TRQSlotRecord::operator==(const TRQSlotRecord& other) const
{
    return SlotType == other.SlotType && Orientation == other.Orientation &&
           RelativeRect == other.RelativeRect && SlotHint == other.SlotHint &&
           SlotTitle == other.SlotTitle && ToothMapType == other.ToothMapType &&
           SelectedTeeth == other.SelectedTeeth;
}

unsigned EffectiveOrientation(unsigned long code) { return code <= 7 ? static_cast<unsigned>(code) : 7u; }

void ReadSlotRecord(const CXmlTreeNode& slot, TRQSlotRecord& record)
{
    std::string text;
    long long number = 0;
    if (FindValue(slot, "orientation", text) && ReadTemplateInt(text, number) && number >= 0) {
        record.Orientation = static_cast<unsigned long>(number);
    }
    bool recognised = false;
    record.SlotType = StringToSlotType(FindValue(slot, "type", text) ? text : std::string(), recognised);
    const double top = ReadSlotCoordinate(slot, "top", 0.0);
    const double left = ReadSlotCoordinate(slot, "left", 0.0);
    const double width = ReadSlotCoordinate(slot, "width", 0.5);
    const double height = ReadSlotCoordinate(slot, "height", 0.5);
    // Position and size were clamped separately, so a right or bottom edge can reach 20000.
    record.RelativeRect = TRQRelativeRect(left, top, left + width, top + height);
    // Must follow the reading of the type, which selects the default hint.
    record.SlotHint = FindValue(slot, "slot_hint", text) ? text : DefaultSlotHint(record.SlotType);
    if (FindValue(slot, "map_type", text)) {
        record.ToothMapType = ReadTemplateInt(text, number) ? static_cast<int>(number) : 0;
        tXmlTreeNodePtr teeth = slot.GetChild("selected_teeth");
        const std::size_t count = teeth.Get() ? teeth->GetChildCount() : 0;
        for (std::size_t k = 0; k < count; ++k) {
            tXmlTreeNodePtr tooth = teeth->GetChildAt(k);
            // The range test matches the 100 bits of SelectedTeeth; set throws for a position
            // beyond them. Bits are only added here, so teeth already set in the record stay set.
            if (tooth.Get() && tooth->GetName() == "tooth" && ReadTemplateInt(tooth->GetValue(), number) &&
                number >= 0 && number <= 99) {
                record.SelectedTeeth.set(static_cast<std::size_t>(number));
            }
        }
    } else {
        record.ToothMapType = 0;
    }
    record.SlotTitle = FindValue(slot, "slot_title", text) ? text : std::string();
}

// Elements are written even when their value is empty or zero, because leaving one out changes
// what is read back: without slot_hint the type's default hint would return, and without map_type
// the teeth would be ignored.
tXmlTreeNodePtr WriteSlotRecord(const TRQSlotRecord& record, const std::string& guid)
{
    tXmlTreeNodePtr slot(new CXmlTreeNode("slot"));
    const TRQRelativeRect& r = record.RelativeRect;
    AddValue(*slot, "guid", guid);
    AddValue(*slot, "orientation", std::to_string(record.Orientation));
    AddValue(*slot, "type", SlotTypeToString(record.SlotType));
    AddValue(*slot, "top", RealText(r.GetTop()));
    AddValue(*slot, "left", RealText(r.GetLeft()));
    AddValue(*slot, "width", RealText(r.GetRight() - r.GetLeft()));
    AddValue(*slot, "height", RealText(r.GetBottom() - r.GetTop()));
    AddValue(*slot, "slot_hint", record.SlotHint);
    AddValue(*slot, "slot_title", record.SlotTitle);
    AddValue(*slot, "map_type", std::to_string(record.ToothMapType));
    std::size_t pos = slot->AppendChild("selected_teeth");
    tXmlTreeNodePtr teeth = slot->GetChildAt(pos);
    for (std::size_t tooth = 0; tooth < record.SelectedTeeth.size(); ++tooth) {
        if (record.SelectedTeeth.test(tooth)) {
            std::size_t at = teeth->AppendChild("tooth");
            teeth->GetChildAt(at)->SetText(std::to_string(tooth));
        }
    }
    return slot;
}

TRQTemplateReadResult ReadTemplateXml(const std::string& text)
{
    tXmlTreeNodePtr root(new CXmlTreeNode("full_mouth_series_template"));
    if (!root->ParseXml(text)) {
        // A fresh root drops whatever a failed parse may have left in the old one.
        root = tXmlTreeNodePtr(new CXmlTreeNode("full_mouth_series_template"));
    }
    return ReadTemplateNode(*root);
}

TRQTemplateReadResult ReadTemplateNode(const CXmlTreeNode& templateNode)
{
    TRQTemplateReadResult result;
    const CXmlTreeNode* root = &templateNode;
    const long long count = ReadTemplateSlotCount(*root, &result.CountError);
    for (long long index = 1; index <= count; ++index) {
        TRQSlotRecord record;
        // The index attribute decides the place, not the order of the elements: index 2 goes to
        // Slots[1].
        tXmlTreeNodePtr slot = root->GetChildByAttribute("slot", "index", std::to_string(index));
        if (slot.Get()) {
            ReadSlotRecord(*slot, record);
        } else {
            // The same hint and rectangle that ReadSlotRecord gives an empty slot element. The
            // record is still added, so the later slots keep their positions.
            record.SlotHint = DefaultSlotHint(stUndefined);
            record.RelativeRect = TRQRelativeRect(0.0, 0.0, 0.5, 0.5);
        }
        result.Slots.push_back(record);
    }
    return result;
}

std::string WriteTemplateXml(const std::vector<TRQSlotRecord>& slots, const std::vector<std::string>& guids)
{
    CXmlTreeNode root("full_mouth_series_template");
    AddValue(root, "slot_count", std::to_string(slots.size()));
    for (std::size_t k = 0; k < slots.size(); ++k) {
        tXmlTreeNodePtr slot = WriteSlotRecord(slots[k], k < guids.size() ? guids[k] : std::string());
        // Indexes start at 1, as ReadTemplateNode looks them up.
        slot->AttributeValueRef("index") = std::to_string(k + 1);
        root.AppendNode(slot);
    }
    return root.GetXml();
}

TRQRelativeRect DefaultSlotRect(int type)
{
    // All the rectangles start at the top left corner of the centred square and differ only in
    // size; a panoramic slot is 1.2 x 0.6 units, twice as wide as high.
    switch (type) {
    case stIntraoral:
        return TRQRelativeRect(-1, -1, -0.66, -0.74);
    case stPanoramic:
        return TRQRelativeRect(-1, -1, 0.2, -0.4);
    case stCephalometric:
        return TRQRelativeRect(-1, -1, -0.2, -0.0);
    case stPhotographic:
        return TRQRelativeRect(-1, -1, -0.6, -0.6);
    default:
        return TRQRelativeRect(-1, -1, -0.8, -0.85);
    }
}
