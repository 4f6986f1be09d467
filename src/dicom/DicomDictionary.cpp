// The DICOM data dictionary: loading from `dictionary` XML, the lookup by
// group, value conversion by a tag's VR, and the named modules.

#include "dicom/DicomDictionary.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <utility>

#include "coretal/XmlQuickScan.h"

#include "settings/ValueConversions.h"

namespace {

// An attribute read as an integer in decimal or with "0x" in hexadecimal;
// -1 when it is missing or no number, which fails every range check.
long ReadNumberAttribute(const CXmlTreeNode& node, const char* name)
{
    // A missing attribute reads as "", which is no number.
    int value = -1;
    if (!TryParseInt(node.AttributeValue(name), value)) {
        return -1;
    }
    return value;
}

bool HasNonEmptyAttribute(const CXmlTreeNode& node, const char* name) { return !node.AttributeValue(name).empty(); }

// The element children of a node, in document order.
std::vector<const CXmlTreeNode*> ChildrenOf(const CXmlTreeNode& node)
{
    std::vector<const CXmlTreeNode*> result;
    if (const tXmlTreeNodeList* children = node.GetChildren()) {
        result.reserve(children->size());
        for (const tXmlTreeNodePtr& child : *children) {
            if (const CXmlTreeNode* pChild = child.Get(); pChild && !pChild->IsAttributeChild()) {
                result.push_back(pChild);
            }
        }
    }
    return result;
}

// Only the first child of each list name is read.
const CXmlTreeNode* FirstChildNamed(const CXmlTreeNode& node, const std::string& name)
{
    if (const tXmlTreeNodeList* children = node.GetChildren()) {
        for (const tXmlTreeNodePtr& child : *children) {
            const CXmlTreeNode* pChild = child.Get();
            if (pChild && !pChild->IsAttributeChild() && pChild->GetName() == name) {
                return pChild;
            }
        }
    }
    return nullptr;
}

bool InRange(long value, long high) { return value >= 0 && value <= high; }

// The group and element ranges of an entry or module item: a single value
// when given, else the min/max pair.
void ReadRangeValues(const CXmlTreeNode& node, long& minGroup, long& maxGroup, long& minElement, long& maxElement)
{
    if (HasNonEmptyAttribute(node, "grouptag")) {
        minGroup = maxGroup = ReadNumberAttribute(node, "grouptag");
    } else {
        minGroup = ReadNumberAttribute(node, "mingrouptag");
        maxGroup = ReadNumberAttribute(node, "maxgrouptag");
    }
    if (HasNonEmptyAttribute(node, "itemtag")) {
        minElement = maxElement = ReadNumberAttribute(node, "itemtag");
    } else {
        minElement = ReadNumberAttribute(node, "minitemtag");
        maxElement = ReadNumberAttribute(node, "maxitemtag");
    }
}

// Reads and checks the ranges: groups in 0 to 0xFFFF, elements in 0 to
// 0xFFFF, or to privateElementLimit when the lowest group is odd (a private
// group holds its elements inside a creator's block). The ranges take the
// values only when all four are valid.
bool ReadRanges(const CXmlTreeNode& node, TDicomTagRanges& ranges, long privateElementLimit)
{
    long lowGroup, highGroup, lowElement, highElement;
    ReadRangeValues(node, lowGroup, highGroup, lowElement, highElement);
    if (!InRange(lowGroup, 0xFFFF) || !InRange(highGroup, 0xFFFF)) {
        return false;
    }
    long elementLimit = (lowGroup & 1) ? privateElementLimit : 0xFFFF;
    if (!InRange(lowElement, elementLimit) || !InRange(highElement, elementLimit)) {
        return false;
    }
    ranges.minGroup = static_cast<std::uint16_t>(lowGroup);
    ranges.maxGroup = static_cast<std::uint16_t>(highGroup);
    ranges.minElement = static_cast<std::uint16_t>(lowElement);
    ranges.maxElement = static_cast<std::uint16_t>(highElement);
    return true;
}

const TDicomDictionaryObject* FindInList(const std::vector<const TDicomDictionaryObject*>& list,
                                         std::uint16_t element)
{
    for (const TDicomDictionaryObject* entry : list) {
        if (entry->HoldsElement(element)) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

// ---- Entries and module items ----

bool TDicomDictionaryObject::ReadFromXml(const CXmlTreeNode& node)
{
    if (node.GetName() != "item") {
        return false;
    }
    TDicomTagRanges ranges;
    if (!ReadRanges(node, ranges, 0xFF)) {
        return false;
    }
    TDicomVR readVr = TextToVr(node.AttributeValue("datatype"));
    if (readVr == vrUN) {
        return false;
    }
    long lowCount = ReadNumberAttribute(node, "mincount");
    long highCount = ReadNumberAttribute(node, "maxcount");
    long groupSize = ReadNumberAttribute(node, "valuegroupsize");
    if (!InRange(lowCount, 0xFFFF) || !InRange(highCount, 0xFFFF) || !InRange(groupSize, 0xFFFF)) {
        return false;
    }
    static_cast<TDicomTagRanges&>(*this) = ranges;
    groupId = (minGroup & 1) ? node.AttributeValue("groupid") : std::string();
    vr = readVr;
    xmlName = node.AttributeValue("xmlname");
    name = node.AttributeValue("name");
    minCount = static_cast<std::uint16_t>(lowCount);
    maxCount = static_cast<std::uint16_t>(highCount);
    valueGroupSize = static_cast<std::uint16_t>(groupSize);
    return true;
}

bool TDicomDictionaryModuleItem::ReadFromXml(const CXmlTreeNode& node)
{
    if (node.GetName() != "item") {
        return false;
    }
    return ReadRanges(node, *this, 0xFFFF);
}

bool TDicomDictionaryModule::ReadFromXml(const CXmlTreeNode& node)
{
    name.clear();
    items.clear();
    if (node.GetName() != "module") {
        return false;
    }
    name = node.AttributeValue("name");
    bool allValid = true;
    for (const CXmlTreeNode* child : ChildrenOf(node)) {
        if (child->GetName() != "item") {
            continue;
        }
        auto item = std::make_unique<TDicomDictionaryModuleItem>();
        if (item->ReadFromXml(*child)) {
            items.push_back(std::move(item));
        } else {
            allValid = false;
        }
    }
    return allValid;
}

void TDicomDictionaryModule::AddItem(const TDicomDictionaryModuleItem& item)
{
    items.push_back(std::make_unique<TDicomDictionaryModuleItem>(item));
}

bool TDicomDictionaryModule::HoldsTag(TDicomTag tag) const
{
    return std::any_of(items.begin(), items.end(), [tag](const auto& item) { return item->HoldsTag(tag); });
}

// ---- Lookup table ----

TDcmDictionaryTagLookupTable::TDcmDictionaryTagLookupTable() = default;

void TDcmDictionaryTagLookupTable::Clear()
{
    for (std::unique_ptr<Page>& page : pages) {
        page.reset();
    }
}

void TDcmDictionaryTagLookupTable::Register(const TDicomDictionaryObject* entry)
{
    // A group whose slot held what the group before it held gets what that
    // group got: the same entry, or the same list. A list shared with groups
    // outside the entry's range is copied before the entry is added.
    Slot before;
    Slot after;
    bool known = false;
    for (unsigned group = entry->minGroup; group <= entry->maxGroup; ++group) {
        std::unique_ptr<Page>& page = pages[group >> 8];
        if (!page) {
            page = std::make_unique<Page>();
        }
        Slot& slot = (*page)[group & 0xFF];
        if (known && slot.entry == before.entry && slot.list == before.list) {
            slot.entry = after.entry;
            slot.list = after.list;
            continue;
        }
        before.entry = slot.entry;
        before.list = slot.list;
        if (slot.list) {
            if (slot.list.use_count() > 2) {
                slot.list = std::make_shared<std::vector<const TDicomDictionaryObject*>>(*slot.list);
            }
            slot.list->push_back(entry);
        } else if (slot.entry) {
            slot.list = std::make_shared<std::vector<const TDicomDictionaryObject*>>(
                std::initializer_list<const TDicomDictionaryObject*>{slot.entry, entry});
            slot.entry = nullptr;
        } else {
            slot.entry = entry;
        }
        after.entry = slot.entry;
        after.list = slot.list;
        known = true;
    }
}

const TDicomDictionaryObject* TDcmDictionaryTagLookupTable::Find(TDicomTag tag) const
{
    const Page* page = pages[tag.group >> 8].get();
    if (!page) {
        return nullptr;
    }
    const Slot& slot = (*page)[tag.group & 0xFF];
    if (slot.list) {
        return FindInList(*slot.list, tag.element);
    }
    if (slot.entry && slot.entry->HoldsElement(tag.element)) {
        return slot.entry;
    }
    return nullptr;
}

// ---- Dictionary ----

TDicomDictionary::TDicomDictionary() : lookupTable(std::make_unique<TDcmDictionaryTagLookupTable>()) {}

TDicomDictionary::~TDicomDictionary() = default;

void TDicomDictionary::Clear()
{
    lookupTable->Clear();
    entries.clear();
    modules.clear();
    privateEntries.clear();
}

namespace {

using tQuickEvents = std::span<const CXmlQuickEvents::tEvent>;

// The index after the end of the element whose start is events[i].
std::size_t SkipQuickElement(tQuickEvents events, std::size_t i)
{
    std::size_t depth = 0;
    for (; i < events.size(); ++i) {
        if (events[i].Kind == CXmlQuickEvents::eKind::Start) {
            ++depth;
        } else if (events[i].Kind == CXmlQuickEvents::eKind::End && --depth == 0) {
            return i + 1;
        }
    }
    return events.size();
}

// The element whose start is events[i] as a node of its own, with its
// attributes and its element children (the dictionary reads no text); false
// when it is nested deeper than any dictionary element is.
bool MakeQuickElement(const CXmlQuickEvents& quick, tQuickEvents events, std::size_t& i, CXmlTreeNode& node,
                      int depth)
{
    if (depth > 8) {
        return false;
    }
    const char* const* names = quick.Names(events[i]);
    for (const char* const* attribute = names + 1; attribute[0] && attribute[1]; attribute += 2) {
        node.AttributeValueRef(attribute[0]) = attribute[1];
    }
    for (++i; i < events.size();) {
        const CXmlQuickEvents::tEvent& event = events[i];
        if (event.Kind == CXmlQuickEvents::eKind::End) {
            ++i;
            return true;
        }
        if (event.Kind != CXmlQuickEvents::eKind::Start) {
            ++i;
            continue;
        }
        const std::size_t at = node.AppendChild(quick.Names(event)[0], false);
        if (!MakeQuickElement(quick, events, i, *node.GetChildAt(at), depth + 1)) {
            return false;
        }
    }
    return true;
}

// The children of the first list of that name under the root (whose start
// is events[root]), each made a node of its own and handed to `take` in
// document order; false when one cannot be made.
bool ReadQuickList(const CXmlQuickEvents& quick, tQuickEvents events, std::size_t root, const char* listName,
                   const std::function<void(const CXmlTreeNode&)>& take)
{
    const std::size_t end = SkipQuickElement(events, root);
    for (std::size_t i = root + 1; i < end;) {
        if (events[i].Kind != CXmlQuickEvents::eKind::Start) {
            ++i;
            continue;
        }
        if (std::strcmp(quick.Names(events[i])[0], listName) != 0) {
            i = SkipQuickElement(events, i);
            continue;
        }
        const std::size_t listEnd = SkipQuickElement(events, i);
        for (std::size_t k = i + 1; k < listEnd;) {
            if (events[k].Kind != CXmlQuickEvents::eKind::Start) {
                ++k;
                continue;
            }
            CXmlTreeNode child(quick.Names(events[k])[0]);
            if (!MakeQuickElement(quick, events, k, child, 0)) {
                return false;
            }
            take(child);
        }
        return true;
    }
    return true;
}

}  // namespace

bool TDicomDictionary::LoadFromXml(std::string_view text)
{
    Clear();
    bool allValid = true;
    const auto readEntry = [&](const CXmlTreeNode& child, bool isPrivate) {
        if (child.GetName() != "item") {
            return;
        }
        auto entry = std::make_unique<TDicomDictionaryObject>();
        if (!entry->ReadFromXml(child)) {
            allValid = false;
            return;
        }
        if (isPrivate) {
            privateEntries.push_back(std::move(entry));
        } else {
            lookupTable->Register(entry.get());
            entries.push_back(std::move(entry));
        }
    };
    const auto readModule = [&](const CXmlTreeNode& child) {
        if (child.GetName() != "module") {
            return;
        }
        auto module = std::make_unique<TDicomDictionaryModule>(this);
        if (module->ReadFromXml(child)) {
            modules.push_back(std::move(module));
        } else {
            allValid = false;
        }
    };
    // The built-in text (thousands of entries) is read from the quick
    // scanner's events an entry at a time: the tree of the whole text, made
    // only to be read once and dropped, took several megabytes that the
    // heap kept for good, and its scanner's room is the reader's own, freed
    // with it. Any other form of text, or one nested deeper than a
    // dictionary is, is read as a tree.
    bool quickRead = false;
    if (!CXmlQuickScanOff::IsActive()) {
        CXmlQuickEvents quick;
        if (ScanQuickXml(text, quick)) {
            const tQuickEvents events = quick.Events();
            std::size_t root = 0;
            while (root < events.size() && events[root].Kind != CXmlQuickEvents::eKind::Start) {
                ++root;
            }
            if (root == events.size() || std::strcmp(quick.Names(events[root])[0], "dictionary") != 0) {
                return false;
            }
            quickRead = ReadQuickList(quick, events, root, "private_items",
                                      [&](const CXmlTreeNode& child) { readEntry(child, true); }) &&
                        ReadQuickList(quick, events, root, "items",
                                      [&](const CXmlTreeNode& child) { readEntry(child, false); }) &&
                        ReadQuickList(quick, events, root, "modules", readModule);
            if (!quickRead) {
                Clear();
                allValid = true;
            }
        }
    }
    if (!quickRead) {
        CXmlTreeNode root("");
        if (!root.ParseXml(std::string(text), true) || root.GetName() != "dictionary") {
            return false;
        }
        for (const auto& [listName, isPrivate] : {std::pair{"private_items", true}, std::pair{"items", false}}) {
            if (const CXmlTreeNode* list = FirstChildNamed(root, listName)) {
                for (const CXmlTreeNode* child : ChildrenOf(*list)) {
                    readEntry(*child, isPrivate);
                }
            }
        }
        if (const CXmlTreeNode* list = FirstChildNamed(root, "modules")) {
            for (const CXmlTreeNode* child : ChildrenOf(*list)) {
                readModule(*child);
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a->minGroup != b->minGroup) {
            return a->minGroup < b->minGroup;
        }
        if (a->maxGroup != b->maxGroup) {
            return a->maxGroup < b->maxGroup;
        }
        if (a->minElement != b->minElement) {
            return a->minElement < b->minElement;
        }
        return a->maxElement < b->maxElement;
    });
    return allValid;
}

const TDicomDictionaryObject* TDicomDictionary::FindEntry(TDicomTag tag) const
{
    return lookupTable->Find(tag);
}

const TDicomDictionaryObject* TDicomDictionary::FindPrivateEntry(const TDicomPrivateTag& tag) const
{
    for (const auto& entry : privateEntries) {
        if (entry->minGroup == tag.group && entry->minElement == tag.element &&
            ::SameTextIgnoringCase(entry->groupId, tag.creator)) {
            return entry.get();
        }
    }
    return nullptr;
}

int TDicomDictionary::GetTagName(TDicomTag tag, std::string& name) const
{
    const TDicomDictionaryObject* entry = FindEntry(tag);
    name = entry ? entry->name : std::string();
    return entry ? dvrOk : dvrTagNotFound;
}

int TDicomDictionary::GetTagXmlName(TDicomTag tag, std::string& xmlName) const
{
    const TDicomDictionaryObject* entry = FindEntry(tag);
    xmlName = entry ? entry->xmlName : std::string();
    return entry ? dvrOk : dvrTagNotFound;
}

int TDicomDictionary::GetTagVR(TDicomTag tag, TDicomVR& vr) const
{
    const TDicomDictionaryObject* entry = FindEntry(tag);
    vr = entry ? entry->vr : vrUN;
    return entry ? dvrOk : dvrTagNotFound;
}

int TDicomDictionary::GetPrivateTagXmlName(const TDicomPrivateTag& tag, std::string& xmlName) const
{
    const TDicomDictionaryObject* entry = FindPrivateEntry(tag);
    xmlName = entry ? entry->xmlName : std::string();
    return entry ? dvrOk : dvrTagNotFound;
}

int TDicomDictionary::GetPrivateTagVR(const TDicomPrivateTag& tag, TDicomVR& vr) const
{
    const TDicomDictionaryObject* entry = FindPrivateEntry(tag);
    vr = entry ? entry->vr : vrUN;
    return entry ? dvrOk : dvrTagNotFound;
}

int TDicomDictionary::ValueToDicom(TDicomTag tag, const std::string& value, std::string& dicomValue) const
{
    dicomValue.clear();
    const TDicomDictionaryObject* entry = FindEntry(tag);
    if (!entry) {
        return dvrTagNotFound;
    }
    TDicomToConverter converter = GetToDicomConverter(entry->vr);
    return converter ? converter(value, dicomValue, true) : dvrNoConverter;
}

int TDicomDictionary::ValueFromDicom(TDicomTag tag, const std::string& dicomValue, std::string& value) const
{
    value.clear();
    const TDicomDictionaryObject* entry = FindEntry(tag);
    if (!entry) {
        return dvrTagNotFound;
    }
    TDicomFromConverter converter = GetFromDicomConverter(entry->vr);
    return converter ? converter(dicomValue, value) : dvrNoConverter;
}

int TDicomDictionary::ValuesToDicom(TDicomTag tag, const std::vector<std::string>* values,
                                    std::string& dicomValue) const
{
    dicomValue.clear();
    const TDicomDictionaryObject* entry = FindEntry(tag);
    if (!entry) {
        return dvrTagNotFound;
    }
    return ValuesToDicomValue(entry->vr, values, dicomValue, true);
}

int TDicomDictionary::ValuesFromDicom(TDicomTag tag, const std::string& dicomValue,
                                      std::vector<std::string>* values) const
{
    const TDicomDictionaryObject* entry = FindEntry(tag);
    if (!entry) {
        if (values) {
            values->clear();
        }
        return dvrTagNotFound;
    }
    return ValuesFromDicomValue(entry->vr, dicomValue, values);
}

int TDicomDictionary::PersonNameToDicom(TDicomTag tag, const std::string& lastName, const std::string& firstName,
                                        const std::string& middleName, const std::string& prefix,
                                        const std::string& suffix, std::string& dicomValue) const
{
    dicomValue.clear();
    const TDicomDictionaryObject* entry = FindEntry(tag);
    if (!entry) {
        return dvrTagNotFound;
    }
    if (entry->vr != vrPN) {
        return dvrNotPersonName;
    }
    return PersonNameToDicomValue(dicomValue, true, lastName, firstName, middleName, prefix, suffix);
}

int TDicomDictionary::PersonNameFromDicom(TDicomTag tag, const std::string& dicomValue, std::string& lastName,
                                          std::string& firstName, std::string& middleName, std::string& prefix,
                                          std::string& suffix) const
{
    lastName.clear();
    firstName.clear();
    middleName.clear();
    prefix.clear();
    suffix.clear();
    const TDicomDictionaryObject* entry = FindEntry(tag);
    if (!entry) {
        return dvrTagNotFound;
    }
    if (entry->vr != vrPN) {
        return dvrNotPersonName;
    }
    PersonNameFromDicomValue(dicomValue, lastName, firstName, middleName, prefix, suffix);
    return dvrOk;
}

const TDicomDictionaryModule* TDicomDictionary::FindModule(const std::string& name) const
{
    for (const auto& module : modules) {
        if (::SameTextIgnoringCase(module->GetName(), name)) {
            return module.get();
        }
    }
    return nullptr;
}

bool TDicomDictionary::FindModules(const std::string& names, std::vector<const TDicomDictionaryModule*>& found) const
{
    bool any = false;
    std::string rest = TrimText(names);
    while (!rest.empty()) {
        std::size_t slash = rest.find('\\');
        std::string name;
        if (slash == std::string::npos) {
            name = rest;
            rest.clear();
        } else {
            name = rest.substr(0, slash);
            rest = TrimText(rest.substr(slash + 1));
        }
        if (const TDicomDictionaryModule* module = FindModule(name)) {
            found.push_back(module);
            any = true;
        }
    }
    return any;
}

// ---- The process-wide dictionary ----

TDicomDictionary& GetDefaultDcmDictionary()
{
    // Created on first use; a function-local static is safe to reach from
    // any thread.
    static TDicomDictionary dictionary;
    return dictionary;
}

bool EnsureDefaultDcmDictionaryLoaded()
{
    static std::once_flag once;
    static bool result = false;
    std::call_once(once, [] { result = GetDefaultDcmDictionary().LoadFromXml(GetDefaultDictionaryXml()); });
    return result;
}
