/*
 * Converts slot types to and from their XML texts and looks up slots in a template node. The
 * look-ups build on each other: the title search finds a slot by GUID, which walks the indexes 1
 * to slot_count and fetches each slot by its index attribute. Slots numbered beyond slot_count are
 * therefore not found by GUID.
 */
#include "fullmouth/TemplateEnums.h"

#include <cctype>
#include <climits>

#include "settings/ValueConversions.h"

namespace {

// Both tables are indexed by the TRQSlotType value, so their order must follow the enum, and the
// bounds 0..4 in the functions below must follow their length.
const char* const kSlotTypeTexts[] = {"undefined", "intraoral", "panoramic", "cephalometric", "photographic"};
const char* const kSlotHints[] = {"Undefined", "Intra", "Panorama", "Cephalo", "Photo"};

}  // namespace

std::string SlotTypeToString(int type)
{
    return type >= 0 && type <= 4 ? kSlotTypeTexts[type] : "";
}

TRQSlotType StringToSlotType(const std::string& text, bool& recognised)
{
    for (int k = 0; k <= 4; ++k) {
        if (text == kSlotTypeTexts[k]) {
            recognised = true;
            return static_cast<TRQSlotType>(k);
        }
    }
    // The text "undefined" also returns stUndefined, so only the flag tells it from an unknown
    // text.
    recognised = false;
    return stUndefined;
}

std::string DefaultSlotHint(int type)
{
    return type >= 0 && type <= 4 ? kSlotHints[type] : "";
}

void SetTemplateType(const tXmlTreeNodePtr& node, int type)
{
    if (!node.Get()) {
        return;
    }
    node->SetAttributeChildValue("template_type", type == ttSystem ? "system" : type == ttUser ? "user" : "");
}

int GetTemplateSlotCount(const tXmlTreeNodePtr& node)
{
    if (!node.Get()) {
        return 0;
    }
    long long value = 0;
    // A count that does not read becomes 0, so loops from 1 to the count do not run at all.
    if (!ReadTemplateInt(node->GetAttributeChildValue("slot_count"), value)) {
        return 0;
    }
    return static_cast<int>(value);
}

bool GetTemplateSlot(const tXmlTreeNodePtr& node, int index, tXmlTreeNodePtr& slot)
{
    // Cleared first, so a failed look-up never leaves an earlier slot in the caller's variable.
    slot.Reset();
    if (!node.Get()) {
        return false;
    }
    slot = node->GetChildByAttribute("slot", "index", std::to_string(index));
    return slot.Get() != nullptr;
}

bool FindTemplateSlotByGuid(const tXmlTreeNodePtr& node, const std::string& guid, tXmlTreeNodePtr& slot)
{
    slot.Reset();
    const int count = GetTemplateSlotCount(node);
    const std::string wanted = TrimText(guid);
    for (int index = 1; index <= count; ++index) {
        tXmlTreeNodePtr candidate;
        // A gap in the numbering is passed over and the search goes on; slot is set only on a
        // match.
        if (GetTemplateSlot(node, index, candidate) &&
            SameTextIgnoringCase(TrimText(candidate->GetAttributeChildValue("guid")), wanted)) {
            slot = candidate;
            return true;
        }
    }
    return false;
}

std::string GetTemplateSlotTitle(const tXmlTreeNodePtr& node, const std::string& guid)
{
    tXmlTreeNodePtr slot;
    // The result is "" for an unknown GUID as well as for a slot with a blank title, so it cannot
    // tell the two apart.
    if (!FindTemplateSlotByGuid(node, guid, slot)) {
        return "";
    }
    return TrimText(slot->GetAttributeChildValue("slot_title"));
}
