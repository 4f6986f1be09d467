#pragma once
// The capture template as data: one record per slot (type, orientation code,
// rectangle in relative template units, hint, title, teeth) and the reading
// and writing of the full_mouth_series_template XML. The template control
// lays out its slot widgets from these records.

#include <bitset>
#include <string>
#include <vector>

#include "fullmouth/RelativeRect.h"
#include "coretal/XmlTreeNode.h"
#include "fullmouth/TemplateEnums.h"

struct TRQSlotRecord {
    TRQSlotType SlotType = stUndefined;
    // 0..7 as the image container gives orientations; a value read from a
    // file outside that range is kept as read (and written back so).
    unsigned long Orientation = 7;
    // Relative units: the centred square of the template runs -1..1.
    TRQRelativeRect RelativeRect;
    std::string SlotHint;
    std::string SlotTitle;
    int ToothMapType = 0;
    std::bitset<100> SelectedTeeth;

    bool operator==(const TRQSlotRecord& other) const;
};

// The orientation code a slot is painted with: codes outside 0..7 count as 7
// (the code of a new slot). Turns and flips take such a code as 5.
unsigned EffectiveOrientation(unsigned long code);

// Reads a slot element onto the record (which holds defaults or earlier
// values): guid is not read; a missing or non-integer orientation keeps the
// code; unknown type reads undefined; top/left default 0, width/height 0.5;
// a missing slot_hint gives the type's default hint; teeth are read only with
// map_type. A map_type or tooth that is no integer, and teeth outside 0..99,
// are skipped.
void ReadSlotRecord(const CXmlTreeNode& slot, TRQSlotRecord& record);
// The slot element (without its index) with the given GUID text.
tXmlTreeNodePtr WriteSlotRecord(const TRQSlotRecord& record, const std::string& guid);

// The result of reading a whole template.
struct TRQTemplateReadResult {
    std::vector<TRQSlotRecord> Slots;
    // slot_count was missing or no integer ("Couldn't read number of template
    // slots"); the slots then follow the digits before the first invalid
    // character.
    bool CountError = false;
};
// Reads the template text (not XML: an empty tree). The count is capped by
// the elements the template holds, so a huge count builds no empty slots; a
// missing slot element for an index gives a slot of reader defaults.
TRQTemplateReadResult ReadTemplateXml(const std::string& text);
// The same read from a template already parsed.
TRQTemplateReadResult ReadTemplateNode(const CXmlTreeNode& root);
// The template text: slot_count, then the slots in order with their index;
// guids[i] is the GUID of slot i + 1 ("" when the list is shorter).
std::string WriteTemplateXml(const std::vector<TRQSlotRecord>& slots, const std::vector<std::string>& guids);

// The default rectangle of a new slot of the type (types 0..4).
TRQRelativeRect DefaultSlotRect(int type);
