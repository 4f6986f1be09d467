#pragma once
// Record builders of the folder scan: patient, study, series and full-mouth
// series records made from the info XML of a listed file and the export
// description it carries; and the working records of one visited export.

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/ExportedImages.h"
#include "database/LiteDBInitThread.h"
#include "metadata/ImageEnums.h"
#include "metadata/VTImageInfo.h"

struct TRQLiteFMSImageInfo {
    TRQImageType Modality = rqitUnknown;
    int FileIndex = -1;
    std::string FileName;
    std::string SeriesGuid;
};

struct TRQLiteVTSeriesInfo {
    TRQImageType Modality = rqitUnknown;
    std::vector<int> FileIndices;
};

struct TRQLitePatientImageInfo {
    TRQImageType Modality = rqitUnknown;
    std::vector<int> FileIndices;
    std::vector<std::string> FileNames;
    // The series the entry's files went to (none yet: nothing placed).
    const TRQLiteDBSeries* Series = nullptr;
};

struct TRQLitePatientFMSInfo {
    tXmlTreeNodePtr Xml;
    TRQLiteDBStudy* Study = nullptr;
    std::string ThumbFile;
};

// An element of a file's export description: a node of its XML, or an
// element of the description the scan keeps flat. The lookups are those of
// the XML nodes (plain element names).
class TRQLiteExportElement {
public:
    TRQLiteExportElement() = default;
    explicit TRQLiteExportElement(const tXmlTreeNodePtr& node) : Node(node) {}
    TRQLiteExportElement(const CXmlFlatBlock& block, int element)
        : Block(element == CXmlFlatBlock::kNone ? nullptr : &block), Element(element)
    {
    }

    bool IsValid() const { return Block != nullptr || Node.Get() != nullptr; }
    TRQLiteExportElement GetChild(const std::string& name, int index = 0) const;
    // The first element child of that name whose tag attribute has the value.
    TRQLiteExportElement GetChildByAttribute(std::string_view name, std::string_view attrName,
                                             std::string_view attrValue) const;
    // GetChildByAttribute(name, attrName, "0"), then "1", "2" and so on up to
    // the first number no child has, and below `limit`: found in one walk
    // over the children.
    std::vector<TRQLiteExportElement> GetChildrenByNumber(std::string_view name, std::string_view attrName,
                                                          std::size_t limit) const;
    // Calls `visit` with each of those in their order, without making the
    // list.
    template <class TVisit>
    void ForEachChildByNumber(std::string_view name, std::string_view attrName, std::size_t limit,
                              TVisit visit) const;
    // Calls `visit` with each element child of that name in their order, as
    // GetChild(name, 0), GetChild(name, 1), ... give them, in one walk over
    // the children, until it returns false.
    template <class TVisit>
    void ForEachChild(std::string_view name, TVisit visit) const;
    std::size_t GetChildCount() const;
    std::string GetValue() const;
    std::string AttributeValue(const std::string& name) const;
    std::string GetAttributeChildValue(const std::string& name) const;
    // The same read in place, for an element of a flat description whose
    // child has a text of its own alone (see CXmlFlatBlock); false otherwise.
    bool GetAttributeChildText(std::string_view name, std::string_view& text) const;
    // AttributeValue read in place, for an element of a flat description.
    bool GetAttributeText(std::string_view name, std::string_view& text) const;
    // The node itself, or nodes made from the flat element (as reading the
    // text would have made them).
    tXmlTreeNodePtr GetNode() const;
    // Fills a record's node from the element as parsing its text would (the
    // same content, every node marked as the reading marked it, the block's
    // own node marked modified).
    void CopyRecordBlockTo(CXmlTreeNode& target) const;
    // Takes the child out (as removing its node).
    void RemoveChild(TRQLiteDBFile& file, const TRQLiteExportElement& child) const;

private:
    tXmlTreeNodePtr Node;
    const CXmlFlatBlock* Block = nullptr;
    int Element = CXmlFlatBlock::kNone;
};

// The flat block's children of that name numbered by that attribute, by
// their numbers up to the first number none has (kNone after the last):
// `numbered` has `limit` places.
void NumberFlatChildren(const CXmlFlatBlock& block, int element, std::string_view name, std::string_view attrName,
                        std::size_t limit, int* numbered);

template <class TVisit>
void TRQLiteExportElement::ForEachChildByNumber(std::string_view name, std::string_view attrName,
                                                std::size_t limit, TVisit visit) const
{
    if (Block) {
        // Most entries have a few children: their places on the stack.
        int local[16];
        std::unique_ptr<int[]> large;
        if (limit > std::size(local)) {
            large = std::make_unique_for_overwrite<int[]>(limit);
        }
        int* const numbered = large ? large.get() : local;
        NumberFlatChildren(*Block, Element, name, attrName, limit, numbered);
        for (std::size_t i = 0; i < limit && numbered[i] != CXmlFlatBlock::kNone; ++i) {
            visit(TRQLiteExportElement(*Block, numbered[i]));
        }
    } else if (Node.Get()) {
        for (const TRQLiteExportElement& child : GetChildrenByNumber(name, attrName, limit)) {
            visit(child);
        }
    }
}

template <class TVisit>
void TRQLiteExportElement::ForEachChild(std::string_view name, TVisit visit) const
{
    if (Block) {
        for (int child = Block->GetFirstChild(Element); child != CXmlFlatBlock::kNone;
             child = Block->GetNextSibling(child)) {
            if (!Block->IsAttributeChild(child) && Block->GetName(child) == name &&
                !visit(TRQLiteExportElement(*Block, child))) {
                return;
            }
        }
    } else if (Node.Get() && Node->GetChildren()) {
        for (const tXmlTreeNodePtr& child : *Node->GetChildren()) {
            if (!child->IsAttributeChild() && child->GetName() == name && !visit(TRQLiteExportElement(child))) {
                return;
            }
        }
    }
}

// The element at the path below the file's export description (the
// description itself for an empty path); invalid when a step is missing.
TRQLiteExportElement GetExportElement(const TRQLiteDBFile& file, std::string_view path);
// Notes where the file's flat description has the entries placing reads
// (TRQLiteDBFile::ExportPlaces); a file without one gets none noted.
void NoteExportPlaces(TRQLiteDBFile& file);
// The first series block of the entry of the file's flat description
// (current_series/image_series; kNone when there is none), found from the
// entry noted when it is known.
int ExportSeriesBlock(const TRQLiteDBFile& file);
// What is noted of the file's entries while it holds; else nothing noted,
// and every kind of child possibly there.
TRQLiteDBFile::TExportPlaces ExportPlacesOf(const TRQLiteDBFile& file);
// The export type the file's description names (GetExportType).
TRQExportType GetFileExportType(const TRQLiteDBFile& file);
// The file names of an entry of the export index (GetExportedEntryFiles).
std::vector<std::string> GetExportEntryFiles(const TRQLiteExportElement& entry, bool firstOnly);
// The slice scout file the file's own series names (GetExportedSliceScoutFile).
std::string GetExportSliceScoutFile(const TRQLiteDBFile& file);
// The same from the file's "current_series" entry, already looked up.
std::string GetExportSliceScoutFile(const TRQLiteExportElement& current);
// Puts a description kept flat back into the file's XML as nodes, where it
// stood, for the readers that take the XML itself.
void ExpandExportBlock(TRQLiteDBFile& file);

// Finds the listed file that an export index names: same folder, name
// compared without letter case, readable and not placed yet. Names that are
// not plain file names are refused.
// Every listed file is indexed, so that the lookup can be made while the files
// are still being read: `ready` (when given) waits until a candidate has been
// read and answers false when the scan stops.
class TRQLiteFileLookup {
public:
    // `hashes`, when it holds one for every file, are their keys' hashes as
    // HashKeys gives them (made where the list is made, while its entries
    // are at hand); the lookup works them out itself otherwise.
    explicit TRQLiteFileLookup(const TRQLiteDBFileVector& files,
                               std::function<bool(std::size_t)> ready = std::function<bool(std::size_t)>(),
                               std::vector<std::uint64_t> hashes = std::vector<std::uint64_t>());
    // The hashes of the keys of the files from `first` to `end` into
    // hashes[first] .. hashes[end - 1].
    static void HashKeys(const TRQLiteDBFileVector& files, std::size_t first, std::size_t end, std::uint64_t* hashes);
    int Find(const TRQLiteDBFileVector& files, const std::string& folder, const std::string& name) const;
    // Whether the folder's listing holds a file of that name at all (letter
    // case aside), read or not, placed or not.
    bool Lists(const TRQLiteDBFileVector& files, const std::string& folder, const std::string& name) const;

private:
    // The files of one key (the file name of the folder and name, ASCII
    // letters folded) in list order: the first and last of them, chained
    // through Next.
    struct TSlot {
        std::uint64_t Hash = 0;
        int First = -1;
        int Last = -1;
    };
    // Open addressing: a power of two of slots, at most half of them used.
    std::vector<TSlot> Slots;
    std::vector<int> Next;
    // Whether each file is the first of its key in the list.
    std::vector<bool> FirstOfKey;
    // The file Find found last: an export names its files in list order,
    // so the next name is mostly the next file's.
    mutable int LastFound = -1;
    std::function<bool(std::size_t)> Ready;
    // The folder Find looked in last and the hash's state after it (a
    // lookup is used on one thread, the one that places the files).
    mutable std::string LastFolder;
    mutable std::uint64_t LastFolderState = 0;
    mutable bool HasLastFolder = false;
};

// Records of a file: a DICOM file's come from the modules of its DICOM data
// set, every other file's from the copies its export description carries.
bool ReadPatient(const TRQLiteDBFile& file, CSafePtr<CPatient>& patient);
// The values the patient record of an exported file is looked up by
// (TRQLiteDBRoot::FindOrAddPatient), read out of its description: its GUID's
// text (empty when the carried one does not parse: the record gets a new
// one), patient ID and DICOM patient ID. `Present` is false for a
// description without a patient block.
struct TRQLitePatientKeys {
    bool Present = false;
    std::string Guid;
    std::string Id;
    std::string DicomId;
};

// The values the record ReadPatient makes of an exported file is looked up
// by, read without making it; false for a DICOM file.
bool ReadPatientKeys(const TRQLiteDBFile& file, TRQLitePatientKeys& keys);
// Looks the patient of an exported file up in the tree as FindOrAddPatient
// looks up the record ReadPatient makes of it, by its keys (ReadPatientKeys),
// without making the record:
// `node` is the patient found, null when none is known by them. False (no
// look-up made) for a DICOM file and a file without a patient block (their
// records are made and looked up as before).
bool FindKnownPatient(const TRQLiteDBRoot& root, const TRQLiteDBFile& file, TRQLiteDBPatient*& node);
bool ReadStudy(const TRQLiteDBFile& file, const CGuid& patientGuid, CSafePtr<CStudy>& study);
// The series record of the file's exported series; its "image_series" block
// moves into the record, so it is read once per file.
bool ReadSeries(TRQLiteDBFile& file, const std::string& studyGuid, CSafePtr<CImageSeries>& series);
// The same with the modality the file's image XML names (GetImageModality).
bool ReadSeries(TRQLiteDBFile& file, const std::string& studyGuid, TRQImageType imageModality,
                CSafePtr<CImageSeries>& series);
// The same record before its study is known: writing "study_guid" to it
// afterwards gives the record ReadSeries gives.
bool ReadSeriesWithoutStudy(TRQLiteDBFile& file, CSafePtr<CImageSeries>& series);
// The same when the image's modality (GetImageModality of the file's XML) is known.
bool ReadSeriesWithoutStudy(TRQLiteDBFile& file, TRQImageType imageModality, CSafePtr<CImageSeries>& series);
// The series XML of the file's exported series as ReadSeriesWithoutStudy
// makes it with the study's identity written to it afterwards, packed
// (CXmlTreeNode::PackWithAttributeChildText("study_guid", studyGuid)), made
// straight from the flat description's block of the series (the
// "current_series/image_series" element of file.Export) without making the
// record or its nodes, when the block is of the plain shape the exporters
// write: values (attribute children) with text alone. The block is then taken
// out of the description as ReadSeriesWithoutStudy takes it; false, with
// nothing changed, for a block of any other shape.
struct TRQLitePackedSeries {
    std::string Packed;
    CGuid Guid = CGuid(1);
    // GetSeriesModality of the XML; its date_of_series when that is valid.
    TRQImageType Modality = rqitUnknown;
    std::string Date;
};
bool PackSeriesWithoutRecord(TRQLiteDBFile& file, int block, TRQImageType imageModality,
                             const std::string& studyGuid, TRQLitePackedSeries& series);
// Forgets the shapes of the series blocks this thread packed (the packing
// above keeps those of the last few forms of descriptions it read).
void ForgetPackedSeriesShapes();
// What placing writes into the image's own part of its XML: no saved
// orientation or frame count, an image GUID, the file's format.
void PrepareLiteImagePart(const tXmlTreeNodePtr& xml, const std::string& fileName);
// The image XML an image node keeps (MakeLiteImageXml with the modality the
// XML names) of the XML as PrepareLiteImagePart leaves it, packed straight
// from the XML, which stays as it is: the values the preparation takes out
// are passed over, the ones it writes are packed in their places. False when
// the prepared XML would not be packed as read (its text stands for it then).
bool PackPreparedLiteImagePart(const tXmlTreeNodePtr& xml, const std::string& fileName, TRQImageType modality,
                               TRQLiteImageXml& result);
// The same of the image XML kept flat (ParseXmlFlatKeepingBlock: its
// document element is the block's root), for an XML without tag attributes
// in the parts it writes to: false as well when one of them has some (the
// nodes are then made and prepared as above).
bool PackPreparedLiteImagePart(const CXmlFlatBlock& xml, const std::string& fileName, TRQImageType modality,
                               TRQLiteImageXml& result);
// Forgets the forms of image parts this thread packed (the packing above
// keeps the last few read of a form, and packs a part of the same form
// after them as they packed).
void ForgetPackedImagePartForms();
// GetImageModality of the image XML kept flat.
TRQImageType GetFlatImageModality(const CXmlFlatBlock& xml);
// The record ReadSeriesWithoutStudy made, made again from its identity and
// XML node (which it takes over): a record made ahead on a read thread is
// remade by the building thread, so that the tree lies in that thread's heap.
CSafePtr<CImageSeries> RemakeScanSeries(const CGuid& identity, const tXmlTreeNodePtr& info);
// The identity text of the study the file's export names (as the study's
// record gives it), empty when it names none that parses.
std::string ExportStudyGuid(const TRQLiteDBFile& file);
// The patient's study that the record ReadStudy would make from the file
// matches, found without making the record (every file of an export carries
// the same study); null when the record has to be made.
TRQLiteDBStudy* FindKnownStudy(TRQLiteDBPatient& patient, const TRQLiteDBFile& file);
// Makes the full-mouth series record from a copy of an export's
// "full_mouth_series" block (false without one), its slots re-pointed to the
// series made from the files they name.
bool ReadFMS(const tXmlTreeNodePtr& copy, const std::string& studyGuid, CSafePtr<CFMSeries>& fms,
             const std::vector<TRQLiteFMSImageInfo>& infos);
bool MakeFMS(const std::string& studyGuid, CSafePtr<CFMSeries>& fms, const tXmlTreeNodePtr& node);
// The first element child `name` of the node whose attribute `attrName` is
// the decimal text of each number below `limit` (as GetChildByAttribute
// compares it), null where none is; found in one walk over the children.
std::vector<tXmlTreeNodePtr> GetNodeChildrenByNumber(const CXmlTreeNode& node, std::string_view name,
                                                     std::string_view attrName, std::size_t limit);
// File names looked up ignoring ASCII case, each with the series identity
// given first for it: what a full-mouth series' slots are re-pointed to,
// looked up once for each slot.
class TRQLiteSeriesByFileName {
public:
    void Add(const std::string& fileName, const std::string& seriesGuid);
    // The identity given for the name, empty for a name never given.
    std::string Find(const std::string& fileName) const;

private:
    std::unordered_map<std::string, std::string> m_Series;
};
// Slot count of a full-mouth-series node, bounded by the slots present.
int GetBoundedSlotCount(const tXmlTreeNodePtr& templateNode);
// Rewrites the "guid" of every slot 1..slot count of the full-mouth series'
// template (made when missing) with what `target` gives for the file name the
// slot holds.
template <class TTarget>
void RepointFmsSlots(const tXmlTreeNodePtr& fms, TTarget target);

// What the read thread makes of a DICOM file ahead of its placing: the
// records ReadPatient and ReadStudy give (null where they give none; the
// series record goes to the file's PreparedSeriesInfo, as
// ReadSeriesWithoutStudy makes it), and, for a file with a data set, what its
// image node keeps of the data set layers taken out of the prepared XML.
struct TRQLiteDicomPrepared {
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    bool Lean = false;
    TRQLiteDicomLean Layers;
};
// Prepares a DICOM file on the read thread (the file's data set written out
// of its XML and read once for all its records): the records above, the
// image XML rebuilt from the data set and given what placing writes into it
// (RebuildDicomParts, PrepareLiteImagePart) without the data set layers,
// packed when its modality is known (else kept as nodes for placing to write
// the modality), the file marked prepared. Throws on failure, the file then
// to be placed unprepared.
void PrepareLiteDicomFile(TRQLiteDBFile& file);

// Loads the DICOM data dictionary and makes the DICOM conversion service,
// once per process, before the scan thread first reads DICOM data.
void EnsureLiteScanDicomServices();
// Rebuilds the image XML of a DICOM file from its DICOM data: the XML is
// emptied, the data set, the override data (when there is some) and the
// original data (the data set itself when there is none) are written back and
// the image fields are filled from the data set. Nothing without DICOM data.
void RebuildDicomParts(const tXmlTreeNodePtr& imageXml);

// Gives back the spare room of the child lists in the node and below it. The
// lists that node calls make keep room for many children; the tree holds the
// XML of every image of a folder, so it keeps none.
void CompactChildLists(CXmlTreeNode& node);
// Adds the element child `name` to the node when it has none, with room for
// `room` children of its own: the writes of the scan that follow fill it
// without the room a new list gets for many children (freed again when the
// lists are compacted).
void AddElementWithRoom(CXmlTreeNode& node, const std::string& name, std::size_t room);


#include "database/RecordXml.h"

template <class TTarget>
void RepointFmsSlots(const tXmlTreeNodePtr& fms, TTarget target)
{
    tXmlTreeNodePtr templ = fms->GetOrAddChild("full_mouth_series_template");
    const int slotCount = GetBoundedSlotCount(templ);
    const std::vector<tXmlTreeNodePtr> slots =
        GetNodeChildrenByNumber(*templ, "slot", "index", static_cast<std::size_t>(slotCount) + 1);
    for (int k = 1; k <= slotCount; ++k) {
        const tXmlTreeNodePtr& slot = slots[static_cast<std::size_t>(k)];
        if (slot.Get()) {
            WriteValueChild(*slot, "guid", target(slot->GetAttributeChildValue("guid")));
        }
    }
}
