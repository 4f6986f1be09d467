#pragma once
// The DICOM data dictionary: for every standard tag its name, keyword
// (`xmlname`), value representation and multiplicity; the private tags of the
// system's own creator codes; and named modules (lists of tag ranges). It is
// the gate through which values are converted: a caller names a tag and the
// dictionary runs the converter of the tag's VR. Loaded from `dictionary`
// XML; one process-wide instance holds the built-in dictionary text.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "dicom/DicomTag.h"
#include "dicom/DicomVR.h"

class TDicomDictionary;

// The group range and element range that entries and module items cover.
struct TDicomTagRanges {
    std::uint16_t minGroup = 0;
    std::uint16_t maxGroup = 0;
    std::uint16_t minElement = 0;
    std::uint16_t maxElement = 0;

    bool HoldsElement(std::uint16_t element) const { return element >= minElement && element <= maxElement; }
    bool HoldsTag(TDicomTag tag) const { return tag.group >= minGroup && tag.group <= maxGroup && HoldsElement(tag.element); }
    bool SameRanges(const TDicomTagRanges& other) const {
        return minGroup == other.minGroup && maxGroup == other.maxGroup && minElement == other.minElement &&
               maxElement == other.maxElement;
    }
};

// One dictionary entry. A new entry has zero ranges, empty texts, VR 0 and
// the three counts 1.
class TDicomDictionaryObject : public TDicomTagRanges {
public:
    std::string groupId;  // private creator code; empty for even groups
    TDicomVR vr = vrUN;
    std::string xmlName;
    std::string name;
    std::uint16_t minCount = 1;
    std::uint16_t maxCount = 1;  // 65535 for an open upper end
    std::uint16_t valueGroupSize = 1;

    // Reads an `item` element; only a valid entry takes the values.
    bool ReadFromXml(const CXmlTreeNode& node);
};

// One module item: a range of groups and a range of elements.
class TDicomDictionaryModuleItem : public TDicomTagRanges {
public:
    TDicomDictionaryModuleItem() = default;
    TDicomDictionaryModuleItem(const TDicomDictionaryModuleItem&) = default;
    TDicomDictionaryModuleItem& operator=(const TDicomDictionaryModuleItem&) = default;

    bool ReadFromXml(const CXmlTreeNode& node);
};

// A named module: the items, owned, in their order.
class TDicomDictionaryModule {
public:
    explicit TDicomDictionaryModule(const TDicomDictionary* dictionary = nullptr) : dictionary(dictionary) {}

    // Reads a `module` element; an invalid item is dropped and makes the
    // result false.
    bool ReadFromXml(const CXmlTreeNode& node);

    const TDicomDictionary* GetDictionary() const { return dictionary; }
    const std::string& GetName() const { return name; }
    const std::vector<std::unique_ptr<TDicomDictionaryModuleItem>>& GetItems() const { return items; }
    // Appends a copy of the item.
    void AddItem(const TDicomDictionaryModuleItem& item);
    bool HoldsTag(TDicomTag tag) const;

private:
    const TDicomDictionary* dictionary;
    std::vector<std::unique_ptr<TDicomDictionaryModuleItem>> items;
    std::string name;
};

// A slot for each group, each one entry or a list of entries in loading order
// (the table owns the lists, not the entries). The slots stand in pages of
// 256 groups, made for the groups the entries name: the dictionary's groups
// fill a few of the 256 pages (a full table of 65536 slots took a megabyte).
// Groups whose lists hold the same entries share one list: the entries of
// repeating groups (curves, overlays) name 256 groups each.
class TDcmDictionaryTagLookupTable {
public:
    TDcmDictionaryTagLookupTable();
    void Clear();
    void Register(const TDicomDictionaryObject* entry);
    const TDicomDictionaryObject* Find(TDicomTag tag) const;

private:
    struct Slot {
        const TDicomDictionaryObject* entry = nullptr;
        std::shared_ptr<std::vector<const TDicomDictionaryObject*>> list;
    };
    using Page = std::array<Slot, 256>;
    std::array<std::unique_ptr<Page>, 256> pages;
};

class TDicomDictionary {
public:
    TDicomDictionary();
    ~TDicomDictionary();
    TDicomDictionary(const TDicomDictionary&) = delete;
    TDicomDictionary& operator=(const TDicomDictionary&) = delete;

    // Replaces the whole content. False when the text is no `dictionary`
    // (the dictionary is then empty) or when any entry, private entry or
    // module was invalid (those are skipped, the rest loads).
    bool LoadFromXml(std::string_view text);

    const TDicomDictionaryObject* FindEntry(TDicomTag tag) const;
    const TDicomDictionaryObject* FindPrivateEntry(const TDicomPrivateTag& tag) const;

    // 0, or dvrTagNotFound with an empty text / VR 0.
    int GetTagName(TDicomTag tag, std::string& name) const;
    int GetTagXmlName(TDicomTag tag, std::string& xmlName) const;
    int GetTagVR(TDicomTag tag, TDicomVR& vr) const;
    int GetPrivateTagXmlName(const TDicomPrivateTag& tag, std::string& xmlName) const;
    int GetPrivateTagVR(const TDicomPrivateTag& tag, TDicomVR& vr) const;

    // Conversions by the tag's VR (to the DICOM form always with fill).
    int ValueToDicom(TDicomTag tag, const std::string& value, std::string& dicomValue) const;
    int ValueFromDicom(TDicomTag tag, const std::string& dicomValue, std::string& value) const;
    int ValuesToDicom(TDicomTag tag, const std::vector<std::string>* values, std::string& dicomValue) const;
    int ValuesFromDicom(TDicomTag tag, const std::string& dicomValue, std::vector<std::string>* values) const;
    int PersonNameToDicom(TDicomTag tag, const std::string& lastName, const std::string& firstName,
                          const std::string& middleName, const std::string& prefix, const std::string& suffix,
                          std::string& dicomValue) const;
    int PersonNameFromDicom(TDicomTag tag, const std::string& dicomValue, std::string& lastName,
                            std::string& firstName, std::string& middleName, std::string& prefix,
                            std::string& suffix) const;

    // The first module of that name, ignoring case; null when none.
    const TDicomDictionaryModule* FindModule(const std::string& name) const;
    // Names separated by backslashes; appends every module found (a name
    // given twice twice). True when at least one was found.
    bool FindModules(const std::string& names, std::vector<const TDicomDictionaryModule*>& modules) const;

    // Builds a `dicom_item` holding the attributes of the named modules taken
    // from the source `dicom_item` (with addMissing: in module order, with
    // empty elements for known tags the source lacks). Part of the data set
    // XML cursor's module extraction, defined beside that cursor.
    bool CreateModulesXml(const std::string& names, tXmlTreeNodePtr& out, bool addMissing,
                          const tXmlTreeNodePtr& source) const;

    const std::vector<std::unique_ptr<TDicomDictionaryObject>>& GetEntries() const { return entries; }
    const std::vector<std::unique_ptr<TDicomDictionaryObject>>& GetPrivateEntries() const { return privateEntries; }
    const std::vector<std::unique_ptr<TDicomDictionaryModule>>& GetModules() const { return modules; }

private:
    void Clear();

    std::vector<std::unique_ptr<TDicomDictionaryObject>> entries;
    std::vector<std::unique_ptr<TDicomDictionaryModule>> modules;
    std::vector<std::unique_ptr<TDicomDictionaryObject>> privateEntries;
    std::unique_ptr<TDcmDictionaryTagLookupTable> lookupTable;
};

// The process-wide dictionary, created empty on the first call (thread-safe).
TDicomDictionary& GetDefaultDcmDictionary();
// Fills the process-wide dictionary from the built-in text exactly once,
// whichever thread asks first; later calls return at once. Call it before any
// worker thread reads the dictionary. Returns the result of that load.
bool EnsureDefaultDcmDictionaryLoaded();
// The built-in dictionary text, where the program's image holds it (no copy
// of it is made).
std::string_view GetDefaultDictionaryXml();
