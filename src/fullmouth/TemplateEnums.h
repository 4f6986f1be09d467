#pragma once
// The enumerations of a capture template and the look-ups on its
// full_mouth_series_template XML that the rest of the program uses (the DICOM
// conversion asks a slot's title by the GUID of the image it holds).

#include <string>

#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"  // ReadTemplateInt

enum TRQSlotType : unsigned char {
    stUndefined = 0,
    stIntraoral = 1,
    stPanoramic = 2,
    stCephalometric = 3,
    stPhotographic = 4
};

enum TRQTemplateType : int { ttSystem = 0, ttUser = 1 };

enum TRQTemplateMode : unsigned char { tmEditTemplate = 0, tmNormal = 1 };

// The XML text of a slot type; "" for a value outside 0..4.
std::string SlotTypeToString(int type);
// Exact, case-sensitive match of the five texts; anything else gives
// undefined with recognised false.
TRQSlotType StringToSlotType(const std::string& text, bool& recognised);
// "Undefined", "Intra", "Panorama", "Cephalo", "Photo"; "" outside 0..4.
std::string DefaultSlotHint(int type);

// Sets the attribute child template_type ("system", "user", "" for any other
// value); nothing for an empty node.
void SetTemplateType(const tXmlTreeNodePtr& node, int type);
// The trimmed slot_count as an integer, 0 when missing or not a number.
int GetTemplateSlotCount(const tXmlTreeNodePtr& node);
// The slot element with the tag attribute index = N (first match).
bool GetTemplateSlot(const tXmlTreeNodePtr& node, int index, tXmlTreeNodePtr& slot);
// The first slot 1..count whose trimmed guid equals the text, ignoring case.
bool FindTemplateSlotByGuid(const tXmlTreeNodePtr& node, const std::string& guid, tXmlTreeNodePtr& slot);
// The trimmed slot_title of that slot; "" when none holds the GUID.
std::string GetTemplateSlotTitle(const tXmlTreeNodePtr& node, const std::string& guid);

