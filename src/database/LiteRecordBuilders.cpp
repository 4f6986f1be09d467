#include "database/LiteRecordBuilders.h"

#include "coretal/XmlPackedTemplate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "coretal/SafePath.h"
#include "coretal/SameBytes.h"
#include "database/ExportedImages.h"
#include "database/PatientFunctions.h"
#include "database/RecordXml.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomUid.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmLayerXml.h"
#include "dicomconv/DcmValueAccess.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/DateTimeConv.h"
#include "settings/ValueConversions.h"

namespace {

const char* const kPatientModules =
    "Patient Relationship Module\\Patient Identification Module\\Patient Demographic Module\\"
    "Patient Medical Module";
const char* const kStudyModules =
    "General Study Module\\Study Relationship Module\\Study Identification Module\\Study Classification Module\\"
    "Study Scheduling Module\\Study Acquisition Module\\Study Read Module\\Study Component Module\\"
    "Study Component Relationship Module\\Study Component Acquisition Module\\Scheduled Procedure Step Module\\"
    "Requested Procedure Module";
const char* const kSeriesModules = "General Series Module";

bool IsDicomFile(const TRQLiteDBFile& file) { return file.Format == kLiteFormatDicom; }

// Of the entries a thread keeps (each with the clock of its last use), the
// one used least recently: the one a new entry takes the place of.
template <class TEntry, std::size_t N>
TEntry& LeastRecentlyUsed(std::array<TEntry, N>& kept)
{
    TEntry* slot = &kept[0];
    for (TEntry& entry : kept) {
        if (entry.Used < slot->Used) {
            slot = &entry;
        }
    }
    return *slot;
}

// What `work` finds in a flat block, when it follows from the block's form
// alone (its elements, their names, tag attributes and marks, and which of
// them hold text, all of which every block of a form shares; not the texts),
// and from `key` (an element of it, say): worked out once for each of the
// last forms and keys a thread met, at each place it is asked for (every
// lambda has a table of its own). A block of no form (one changed since it
// was read) has it worked out every time.
template <class TWork>
auto OfForm(const CXmlFlatBlock& flat, int key, TWork&& work) -> decltype(work())
{
    using TValue = decltype(work());
    struct TEntry {
        std::uint64_t Form = 0;
        int Key = 0;
        TValue Value{};
        std::uint64_t Used = 0;
    };
    struct TKept {
        std::array<TEntry, 8> Kept;
        std::uint64_t Clock = 0;
    };
    const std::uint64_t form = flat.GetForm();
    if (form == 0) {
        return work();
    }
    thread_local TKept kept;
    for (TEntry& entry : kept.Kept) {
        if (entry.Form == form && entry.Key == key) {
            entry.Used = ++kept.Clock;
            return entry.Value;
        }
    }
    TEntry& slot = LeastRecentlyUsed(kept.Kept);
    slot.Value = work();
    slot.Form = form;
    slot.Key = key;
    slot.Used = ++kept.Clock;
    return slot.Value;
}

// TrimBlanks(element.GetAttributeChildValue(name)), read in place where the
// description is flat; `owned` holds it otherwise.
std::string_view TrimmedAttributeChild(const TRQLiteExportElement& element, std::string_view name, std::string& owned)
{
    std::string_view text;
    if (element.GetAttributeChildText(name, text)) {
        return TrimTextView(text);
    }
    owned = TrimBlanks(element.GetAttributeChildValue(std::string(name)));
    return owned;
}

// A DICOM file's data set (the "dicom_item" under "dicom_data" of its XML),
// written out of the XML and read once for all the records made of it; or,
// without its text, the element of the XML itself, which the data set keeps
// (only read through it).
struct TDicomDataSet {
    std::string Text;
    CSafePtr<TDcmXmlInfo> Info;  // null without a data set

    explicit TDicomDataSet(const TRQLiteDBFile& file, bool withText = true)
    {
        if (!withText) {
            if (const tXmlTreeNodePtr item = FindDicomLayerItem(file.Xml.Get(), "dicom_data"); item.IsValid()) {
                Info = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(item));
            }
        } else if (GetDefaultDcmDataUtils()->GetImageDicomData(Text, file.Xml)) {
            Info = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(Text));
        }
    }
    bool IsPresent() const { return Info.Get() != nullptr; }
    // The part of the data set that the named modules hold.
    std::string Modules(const char* modules) const { return Info->GetModulesXml(modules, false); }
};

void MakeDicomPatient(const TDicomDataSet& dataSet, CSafePtr<CPatient>& patient)
{
    const std::string modules = dataSet.Modules(kPatientModules);
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    // The program keeps the patient's GUID in a private element of the whole
    // data set (earlier versions: the second Other Patient ID); a data set
    // that does not read carries none.
    std::string guid;
    bool hasGuid = false;
    try {
        hasGuid = utils->GetPatientGuidFromDicomData(*dataSet.Info, guid);
    } catch (...) {
        hasGuid = false;
    }
    patient = CSafePtr<CPatient>(hasGuid && IsParsableGuidText(guid) ? new CPatient(CGuid(guid)) : new CPatient());
    utils->SetPatientDicomData(modules, patient.Get());
    // The modules leave the private block behind: the whole data set tells
    // whether the file is one of this system's own.
    utils->DicomDataToPatient(patient.Get(), CarriesOwnPrivateBlock(*dataSet.Info));
}

// A DICOM study always gets a new identity and no patient: it meets the
// other files of its study by its instance UID.
void MakeDicomStudy(const TDicomDataSet& dataSet, CSafePtr<CStudy>& study)
{
    const std::string modules = dataSet.Modules(kStudyModules);
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    study = CSafePtr<CStudy>(new CStudy());
    utils->SetStudyDicomData(modules, study.Get());
    utils->DicomDataToStudy(study.Get());
}

void EnsureStudyInstanceUid(CStudy& study)
{
    if (TrimBlanks(study.GetValue("DICOM_instance_uid")).empty()) {
        study.SetValue("DICOM_instance_uid", CreateStudyInstanceUid());
    }
}

void CopyModifiedFlags(CXmlTreeNode& target, const CXmlTreeNode& source)
{
    target.SetModified(source.IsModified());
    const tXmlTreeNodeList* from = source.GetChildren();
    tXmlTreeNodeList* to = target.GetChildren();
    if (from && to && from->size() == to->size()) {
        for (std::size_t i = 0; i < from->size(); ++i) {
            CopyModifiedFlags(*(*to)[i], *(*from)[i]);
        }
    }
}

// Fills a record's node from a block of a file's XML as parsing the block's
// text would (the same content; every node as marked by the reading, the
// block's own node marked modified), without going through text.
void TakeRecordBlock(CXmlTreeNode& target, const CXmlTreeNode& block)
{
    target = block;
    CopyModifiedFlags(target, block);
    target.SetModified(true);
    CompactChildLists(target);
}

// The series record that the scan keeps in its tree only describes the series
// with its info node: images go to the records handed out for it, never to
// this one. It starts as a copy of an empty series (no room reserved for
// images, no info node) and takes its identity and info node.
class CScanSeriesRecord : public CImageSeries {
public:
    CScanSeriesRecord(const CGuid& identity, const tXmlTreeNodePtr& infoNode) : CImageSeries(EmptySeries())
    {
        guid = identity;
        info = infoNode.Get() ? infoNode : tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
        SetInfoValue("guid", guid.GetString());
    }
    // The record the constructor above made, from its identity and node.
    struct TRemade {};
    CScanSeriesRecord(const CGuid& identity, const tXmlTreeNodePtr& infoNode, TRemade)
        : CImageSeries(EmptySeries())
    {
        guid = identity;
        info = infoNode;
    }

private:
    static const CImageSeries& EmptySeries()
    {
        // Its identity holds no text (the record takes its own): a copy
        // copies none.
        struct TEmpty : CImageSeries {
            TEmpty() : CImageSeries(CGuid(1))
            {
                info.Reset();
                guid = CGuid(1);
            }
        };
        static const TEmpty empty;
        return empty;
    }
};

}  // namespace

TRQLiteExportElement TRQLiteExportElement::GetChild(const std::string& name, int index) const
{
    if (Block) {
        return TRQLiteExportElement(*Block, Block->FindChild(Element, name, false, index));
    }
    return Node.Get() ? TRQLiteExportElement(Node->GetChild(name, index)) : TRQLiteExportElement();
}

TRQLiteExportElement TRQLiteExportElement::GetChildByAttribute(std::string_view name, std::string_view attrName,
                                                               std::string_view attrValue) const
{
    if (Block) {
        return TRQLiteExportElement(*Block, Block->FindChild(Element, name, false, 0, attrName, attrValue));
    }
    return Node.Get() ? TRQLiteExportElement(Node->GetChildByAttribute(std::string(name), std::string(attrName),
                                                                       std::string(attrValue)))
                      : TRQLiteExportElement();
}

std::size_t TRQLiteExportElement::GetChildCount() const
{
    if (Block) {
        return Block->GetChildCount(Element);
    }
    return Node.Get() ? Node->GetChildCount() : 0;
}

std::string TRQLiteExportElement::GetValue() const
{
    if (Block) {
        return Block->GetValue(Element);
    }
    return Node.Get() ? Node->GetValue() : std::string();
}

std::string TRQLiteExportElement::AttributeValue(const std::string& name) const
{
    if (Block) {
        return Block->GetAttribute(Element, name);
    }
    return Node.Get() ? Node->AttributeValue(name) : std::string();
}

std::string TRQLiteExportElement::GetAttributeChildValue(const std::string& name) const
{
    if (Block) {
        return Block->GetAttributeChildValue(Element, name);
    }
    return Node.Get() ? Node->GetAttributeChildValue(name) : std::string();
}

namespace {

// The number that a child's attribute text names as the lookups by
// attribute compare it with a number's decimal text (no sign, no leading
// zero); false for any other text and for numbers from `limit` on.
bool ChildNumber(std::string_view value, std::size_t limit, std::size_t& number)
{
    if (value.empty() || value.size() > 19 || (value.size() > 1 && value[0] == '0')) {
        return false;
    }
    const char* end = value.data() + value.size();
    return std::from_chars(value.data(), end, number).ptr == end && number < limit;
}

// Keeps the first of each number, then ends the list at the first number
// none has.
template <class TItem, class TPresent>
std::vector<TItem> UpToFirstMissing(std::vector<TItem> numbered, TPresent present)
{
    std::size_t found = 0;
    while (found < numbered.size() && present(numbered[found])) {
        ++found;
    }
    numbered.resize(found);
    return numbered;
}

}  // namespace

std::vector<tXmlTreeNodePtr> GetNodeChildrenByNumber(const CXmlTreeNode& node, std::string_view name,
                                                     std::string_view attrName, std::size_t limit)
{
    // One walk: a lookup from the first child for each number took a time
    // that grew with the square of the children.
    std::vector<tXmlTreeNodePtr> numbered(limit);
    if (!node.GetChildren()) {
        return numbered;
    }
    const std::string attribute(attrName);
    for (const tXmlTreeNodePtr& child : *node.GetChildren()) {
        std::size_t number = 0;
        if (!child->IsAttributeChild() && child->GetName() == name &&
            ChildNumber(child->AttributeValue(attribute), limit, number) && !numbered[number].Get()) {
            numbered[number] = child;
        }
    }
    return numbered;
}

std::vector<TRQLiteExportElement> TRQLiteExportElement::GetChildrenByNumber(std::string_view name,
                                                                          std::string_view attrName,
                                                                          std::size_t limit) const
{
    std::vector<TRQLiteExportElement> numbered;
    if (Block) {
        ForEachChildByNumber(name, attrName, limit,
                             [&numbered](const TRQLiteExportElement& child) { numbered.push_back(child); });
    } else if (Node.Get()) {
        const auto present = [](const tXmlTreeNodePtr& child) { return child.Get() != nullptr; };
        for (const tXmlTreeNodePtr& child :
             UpToFirstMissing(GetNodeChildrenByNumber(*Node, name, attrName, limit), present)) {
            numbered.emplace_back(child);
        }
    }
    return numbered;
}

void NumberFlatChildren(const CXmlFlatBlock& block, int element, std::string_view name, std::string_view attrName,
                        std::size_t limit, int* numbered)
{
    std::fill(numbered, numbered + limit, CXmlFlatBlock::kNone);
    for (int child = block.GetFirstChild(element); child != CXmlFlatBlock::kNone; child = block.GetNextSibling(child)) {
        std::size_t number = 0;
        if (!block.IsAttributeChild(child) && block.GetName(child) == name &&
            ChildNumber(block.GetAttributeText(child, attrName), limit, number) &&
            numbered[number] == CXmlFlatBlock::kNone) {
            numbered[number] = child;
        }
    }
}

bool TRQLiteExportElement::GetAttributeText(std::string_view name, std::string_view& text) const
{
    if (!Block) {
        return false;
    }
    text = Block->GetAttributeText(Element, name);
    return true;
}

bool TRQLiteExportElement::GetAttributeChildText(std::string_view name, std::string_view& text) const
{
    return Block && Block->GetAttributeChildText(Element, name, text);
}

tXmlTreeNodePtr TRQLiteExportElement::GetNode() const
{
    if (Block) {
        return Block->Materialize(Element);
    }
    return Node;
}

void TRQLiteExportElement::CopyRecordBlockTo(CXmlTreeNode& target) const
{
    if (Block) {
        // Made in place: the nodes reading the text makes, the block's own
        // node marked modified.
        Block->MaterializeInto(target, Element);
        target.SetModified(true);
    } else if (Node.Get()) {
        TakeRecordBlock(target, *Node);
    }
}

void TRQLiteExportElement::RemoveChild(TRQLiteDBFile& file, const TRQLiteExportElement& child) const
{
    if (child.Block) {
        // The file's own description, reached through a const lookup.
        if (file.ExportBlock && child.Block == file.ExportBlock.get()) {
            file.ExportBlock->Take(child.Element);
        }
    } else if (Node.Get() && child.Node.Get()) {
        Node->RemoveNode(child.Node);
    }
}

TRQLiteExportElement GetExportElement(const TRQLiteDBFile& file, std::string_view path)
{
    // A placed file has no XML left, and no description.
    if (!file.Export().IsEmpty() && file.Xml.Get()) {
        if (file.ExportPlaces.Known) {
            // Noted on the read thread.
            const TRQLiteDBFile::TExportPlaces& places = file.ExportPlaces;
            if (path == "current_series") {
                return TRQLiteExportElement(file.Export(), places.CurrentSeries);
            }
            if (path == "current_series/patient") {
                return TRQLiteExportElement(file.Export(), places.Patient);
            }
            if (path == "current_series/study") {
                return TRQLiteExportElement(file.Export(), places.Study);
            }
        }
        const int root = file.Export().GetRoot();
        return TRQLiteExportElement(file.Export(), path.empty() ? root : file.Export().FindPath(root, path));
    }
    return TRQLiteExportElement(
        GetChildPath(file.Xml, path.empty() ? std::string("exported_images") : "exported_images/" + std::string(path)));
}

namespace {

// What the lookups GetExportElement and TRQLiteExportElement::GetChild make
// would find: the entry, then its first patient and study and whether it
// holds the other elements, in one walk over its children.
TRQLiteDBFile::TExportPlaces FindExportPlaces(const CXmlFlatBlock& flat)
{
    TRQLiteDBFile::TExportPlaces places;
    places.CurrentSeries = flat.FindChild(flat.GetRoot(), "current_series", false);
    places.ThumbFile = false;
    places.VtStudyLinks = false;
    places.FullMouthSeries = false;
    places.TempImages = false;
    const int first = places.CurrentSeries == CXmlFlatBlock::kNone ? CXmlFlatBlock::kNone
                                                                   : flat.GetFirstChild(places.CurrentSeries);
    for (int child = first; child != CXmlFlatBlock::kNone; child = flat.GetNextSibling(child)) {
        if (flat.IsAttributeChild(child)) {
            continue;
        }
        const std::string_view name = flat.GetName(child);
        if (name == "patient") {
            if (places.Patient == CXmlFlatBlock::kNone) {
                places.Patient = child;
            }
        } else if (name == "study") {
            if (places.Study == CXmlFlatBlock::kNone) {
                places.Study = child;
            }
        } else if (name == "thumb_file") {
            places.ThumbFile = true;
        } else if (name == "vt_study_guid") {
            places.VtStudyLinks = true;
        } else if (name == "full_mouth_series") {
            places.FullMouthSeries = true;
        } else if (name == "temp_image") {
            places.TempImages = true;
        }
    }
    places.Known = true;
    return places;
}

}  // namespace

void NoteExportPlaces(TRQLiteDBFile& file)
{
    file.ExportPlaces = TRQLiteDBFile::TExportPlaces();
    if (file.Export().IsEmpty() || !file.Xml.Get()) {
        return;
    }
    // The places follow from the elements' names and order alone.
    const CXmlFlatBlock& flat = file.Export();
    file.ExportPlaces = OfForm(flat, 0, [&flat] { return FindExportPlaces(flat); });
}

int ExportSeriesBlock(const TRQLiteDBFile& file)
{
    const CXmlFlatBlock& flat = file.Export();
    if (flat.IsEmpty()) {
        return CXmlFlatBlock::kNone;
    }
    const TRQLiteDBFile::TExportPlaces places = ExportPlacesOf(file);
    if (!places.Known) {
        return flat.FindPath(flat.GetRoot(), "current_series/image_series");
    }
    const int entry = places.CurrentSeries;
    return entry == CXmlFlatBlock::kNone
               ? CXmlFlatBlock::kNone
               : OfForm(flat, entry, [&flat, entry] { return flat.FindChild(entry, "image_series", false); });
}

TRQLiteDBFile::TExportPlaces ExportPlacesOf(const TRQLiteDBFile& file)
{
    // What is noted holds only for the description it was noted in.
    return file.ExportPlaces.Known && !file.Export().IsEmpty() && file.Xml.Get() ? file.ExportPlaces
                                                                               : TRQLiteDBFile::TExportPlaces();
}

namespace {

// The steps of GetExportType on the export element.
TRQExportType ExportTypeOf(const TRQLiteExportElement& exported)
{
    TRQExportType type = rqetNone;
    std::string_view text;
    std::string owned;
    if (!exported.GetAttributeText("export_type", text)) {
        owned = exported.AttributeValue("export_type");
        text = owned;
    }
    text = TrimTextView(text);
    static constexpr std::string_view names[] = {"single", "fms", "vt", "image_stack", "patient"};
    for (int i = 0; i < 5; ++i) {
        if (text.size() == names[i].size() && SameTextNoCase(text, names[i])) {
            return static_cast<TRQExportType>(i + 1);
        }
    }
    if (text.empty()) {
        if (exported.GetChild("vt_study_guid").IsValid()) {
            type = rqetVT;
        } else if (exported.GetChild("series").IsValid()) {
            type = rqetFMS;
        } else {
            type = rqetSingle;
        }
    }
    return type;
}

}  // namespace

TRQExportType GetFileExportType(const TRQLiteDBFile& file)
{
    if (file.Export().IsEmpty()) {
        TRQExportType type = rqetNone;
        GetExportType(file.Xml, type);
        return type;
    }
    // On the flat description (its value read in place), where the type
    // follows from the entry's tag attribute and its children's names.
    if (!file.Xml.Get()) {
        return ExportTypeOf(GetExportElement(file, std::string()));
    }
    const CXmlFlatBlock& flat = file.Export();
    return OfForm(flat, 0, [&flat] { return ExportTypeOf(TRQLiteExportElement(flat, flat.GetRoot())); });
}

std::vector<std::string> GetExportEntryFiles(const TRQLiteExportElement& entry, bool firstOnly)
{
    // An entry cannot name more files than it has children; this bounds a
    // damaged index however its numbers run.
    std::vector<std::string> files;
    entry.ForEachChildByNumber("file", "index", entry.GetChildCount(),
                               [&files, firstOnly](const TRQLiteExportElement& file) {
                                   if (!firstOnly || files.empty()) {
                                       files.push_back(file.GetValue());
                                   }
                               });
    return files;
}

std::string GetExportSliceScoutFile(const TRQLiteDBFile& file)
{
    return GetExportSliceScoutFile(GetExportElement(file, "current_series"));
}

std::string GetExportSliceScoutFile(const TRQLiteExportElement& current)
{
    std::string result;
    if (!current.IsValid()) {
        return result;
    }
    current.ForEachChild("temp_image", [&](const TRQLiteExportElement& temp) {
        if (SameTextNoCase(temp.AttributeValue("modality"), "VT_slicescout")) {
            const TRQLiteExportElement scout = temp.GetChild("file");
            if (scout.IsValid()) {
                result = TrimBlanks(scout.GetValue());
            }
        }
        return result.empty();
    });
    return result;
}

void ExpandExportBlock(TRQLiteDBFile& file)
{
    if (file.Export().IsEmpty() || !file.Xml.Get()) {
        return;
    }
    tXmlTreeNodePtr block = file.Export().Materialize(file.Export().GetRoot());
    file.Xml->EnsureChildList();
    tXmlTreeNodeList& children = *file.Xml->GetChildren();
    const std::size_t pos = std::min(file.Export().GetPosition(), children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(pos), std::move(block));
    file.ExportBlock.reset();
    // The XML holds an export block again: the text made ahead is not the
    // image's (placing frees it once it finds the block).
    file.HasPreparedText = false;
}

namespace {

// The file name that TRQLiteDBFile::GetFileName gives for the folder and
// name, as its pieces: the folder, the separator it lacks, the name.
struct TFileNameParts {
    std::string_view Folder;
    bool Separator;
    std::string_view Name;

    TFileNameParts(const std::string& folder, const std::string& name)
        : Folder(folder), Separator(!folder.empty() && folder.back() != '/'), Name(name)
    {
    }
    std::size_t Size() const { return Folder.size() + (Separator ? 1 : 0) + Name.size(); }
    // FNV-1a over the text with ASCII letters folded.
    std::uint64_t Hash() const { return HashName(HashFolder()); }
    // The hash's state after the folder and its separator: the files of a
    // folder share it, so it is worked out once for them (HashName goes on
    // from it and gives Hash()).
    std::uint64_t HashFolder() const
    {
        std::uint64_t hash = Add(14695981039346656037ull, Folder);
        return Separator ? Add(hash, "/") : hash;
    }
    std::uint64_t HashName(std::uint64_t folderState) const { return Add(folderState, Name); }
    // The character at a position of the whole text.
    char At(std::size_t pos) const
    {
        if (pos < Folder.size()) {
            return Folder[pos];
        }
        pos -= Folder.size();
        if (Separator) {
            if (pos == 0) {
                return '/';
            }
            --pos;
        }
        return Name[pos];
    }
    // The same text as the other's, ASCII letters folded.
    bool SameNoCase(const TFileNameParts& other) const
    {
        const std::size_t size = Size();
        if (other.Size() != size) {
            return false;
        }
        if (Separator == other.Separator && Folder.size() == other.Folder.size()) {
            return SameNoCaseText(Folder, other.Folder) && SameNoCaseText(Name, other.Name);
        }
        for (std::size_t i = 0; i < size; ++i) {
            if (LowerAscii(At(i)) != LowerAscii(other.At(i))) {
                return false;
            }
        }
        return true;
    }

    static std::uint64_t Add(std::uint64_t hash, std::string_view text)
    {
        for (char c : text) {
            hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
        }
        return hash;
    }
    static bool SameNoCaseText(std::string_view a, std::string_view b)
    {
        // Mostly the very same bytes (a folder's files share its text).
        if (std::memcmp(a.data(), b.data(), a.size()) == 0) {
            return true;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

void TRQLiteFileLookup::HashKeys(const TRQLiteDBFileVector& files, std::size_t first, std::size_t end,
                                 std::uint64_t* hashes)
{
    // The files of a folder stand together in the list: the hash's state
    // after their folder is worked out once for each run of them.
    const std::string* folder = nullptr;
    std::uint64_t folderState = 0;
    for (std::size_t i = first; i < end; ++i) {
        const std::string& path = files[i].GetPath();
        const TFileNameParts key(path, files[i].Name);
        if (!folder || (folder != &path && *folder != path)) {
            folder = &path;
            folderState = key.HashFolder();
        }
        hashes[i] = key.HashName(folderState);
    }
}

TRQLiteFileLookup::TRQLiteFileLookup(const TRQLiteDBFileVector& files, std::function<bool(std::size_t)> ready,
                                     std::vector<std::uint64_t> hashes)
    : Next(files.size(), -1), FirstOfKey(files.size(), false), Ready(std::move(ready))
{
    std::size_t capacity = 16;
    while (capacity < files.size() * 2) {
        capacity *= 2;
    }
    Slots.resize(capacity);
    const std::size_t mask = capacity - 1;
    if (hashes.size() != files.size()) {
        hashes.resize(files.size());
        HashKeys(files, 0, files.size(), hashes.data());
    }
    // The slots lie all over a table of megabytes for a large folder: the
    // slot of a file some places ahead is fetched while the current one is
    // filled (one after another, the misses took 40 ms for 200,000 files),
    // and a file's texts are only read when its hash meets another's.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i + kAhead < files.size()) {
            __builtin_prefetch(&Slots[static_cast<std::size_t>(hashes[i + kAhead]) & mask], 1);
        }
        const std::uint64_t hash = hashes[i];
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
            TSlot& slot = Slots[at];
            if (slot.First < 0) {
                slot.Hash = hash;
                slot.First = slot.Last = static_cast<int>(i);
                FirstOfKey[i] = true;
                break;
            }
            const TRQLiteDBFile& first = files[static_cast<std::size_t>(slot.First)];
            if (slot.Hash == hash && TFileNameParts(files[i].GetPath(), files[i].Name)
                                         .SameNoCase(TFileNameParts(first.GetPath(), first.Name))) {
                Next[static_cast<std::size_t>(slot.Last)] = static_cast<int>(i);
                slot.Last = static_cast<int>(i);
                break;
            }
        }
    }
}

int TRQLiteFileLookup::Find(const TRQLiteDBFileVector& files, const std::string& folder,
                            const std::string& name) const
{
    // Only a plain name beside the export's file is looked for.
    if (!IsSafeFileName(name) || Slots.empty()) {
        return -1;
    }
    const TFileNameParts key(folder, name);
    // The files of a key from the first of them on, in list order: the first
    // that is there and not placed yet.
    auto firstUnplaced = [&](int first) {
        for (int index = first; index >= 0; index = Next[static_cast<std::size_t>(index)]) {
            if (Ready && !Ready(static_cast<std::size_t>(index))) {
                return -1;
            }
            const TRQLiteDBFile& file = files[static_cast<std::size_t>(index)];
            if (file.Valid && !file.Used) {
                LastFound = index;
                return index;
            }
        }
        return -1;
    };
    // The file after the one found last, when it is the first of this key:
    // found without the table.
    if (const std::size_t next = static_cast<std::size_t>(LastFound + 1);
        next < files.size() && FirstOfKey[next] && key.SameNoCase(TFileNameParts(files[next].GetPath(), files[next].Name))) {
        return firstUnplaced(static_cast<int>(next));
    }
    // An export's files are looked for in its own folder, one after another.
    if (!HasLastFolder || LastFolder != folder) {
        LastFolder = folder;
        LastFolderState = key.HashFolder();
        HasLastFolder = true;
    }
    const std::uint64_t hash = key.HashName(LastFolderState);
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const TSlot& slot = Slots[at];
        if (slot.First < 0) {
            return -1;
        }
        const TRQLiteDBFile& first = files[static_cast<std::size_t>(slot.First)];
        if (slot.Hash == hash && key.SameNoCase(TFileNameParts(first.GetPath(), first.Name))) {
            return firstUnplaced(slot.First);
        }
    }
}

bool TRQLiteFileLookup::Lists(const TRQLiteDBFileVector& files, const std::string& folder,
                              const std::string& name) const
{
    if (Slots.empty() || name.empty())
        return false;
    const TFileNameParts key(folder, name);
    const std::uint64_t hash = key.Hash();
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const TSlot& slot = Slots[at];
        if (slot.First < 0)
            return false;
        const TRQLiteDBFile& first = files[static_cast<std::size_t>(slot.First)];
        if (slot.Hash == hash && key.SameNoCase(TFileNameParts(first.GetPath(), first.Name)))
            return true;
    }
}

bool ReadPatient(const TRQLiteDBFile& file, CSafePtr<CPatient>& patient)
{
    patient.Reset();
    if (IsDicomFile(file)) {
        const TDicomDataSet dataSet(file);
        if (!dataSet.IsPresent()) {
            return false;
        }
        MakeDicomPatient(dataSet, patient);
        return true;
    }
    // Read in place: the block is only read and copied here.
    const TRQLiteExportElement copy = GetExportElement(file, "current_series/patient");
    if (!copy.IsValid()) {
        return false;
    }
    const std::string guid = TrimBlanks(copy.GetAttributeChildValue("guid"));
    patient = CSafePtr<CPatient>(IsParsableGuidText(guid) ? new CPatient(CGuid(guid)) : new CPatient());
    // The carried XML with the record's own identity.
    copy.CopyRecordBlockTo(patient->GetXmlNode());
    WriteGuidNode(patient->GetXmlNode(), patient->GetGuid());
    return true;
}

bool ReadPatientKeys(const TRQLiteDBFile& file, TRQLitePatientKeys& keys)
{
    keys = TRQLitePatientKeys();
    if (IsDicomFile(file)) {
        return false;
    }
    // The values of the record ReadPatient makes: its GUID is the carried one
    // when that parses (a GUID made from text gives that text back), else a
    // new one, which no patient has; its other values are the block's own
    // (the GUID written into its node changes none of them).
    const TRQLiteExportElement block = GetExportElement(file, "current_series/patient");
    if (!block.IsValid()) {
        return true;
    }
    keys.Present = true;
    keys.Guid = TrimBlanks(block.GetAttributeChildValue("guid"));
    if (!IsParsableGuidText(keys.Guid)) {
        keys.Guid.clear();
    }
    keys.Id = block.GetAttributeChildValue("patient_id");
    keys.DicomId = block.GetAttributeChildValue("DICOM_patient_id");
    return true;
}

bool FindKnownPatient(const TRQLiteDBRoot& root, const TRQLiteDBFile& file, TRQLiteDBPatient*& node)
{
    node = nullptr;
    if (IsDicomFile(file)) {
        return false;
    }
    // Read here, when the file is placed, not ahead on the read threads:
    // only the first file of an export placed meets its patient (the export
    // places the others), so keys read for every file would mostly go
    // unused.
    TRQLitePatientKeys keys;
    if (!ReadPatientKeys(file, keys) || !keys.Present) {
        return false;
    }
    node = root.FindPatient(keys.Guid, keys.Id, keys.DicomId);
    return true;
}

bool ReadStudy(const TRQLiteDBFile& file, const CGuid& patientGuid, CSafePtr<CStudy>& study)
{
    study.Reset();
    if (IsDicomFile(file)) {
        const TDicomDataSet dataSet(file);
        if (!dataSet.IsPresent()) {
            return false;
        }
        MakeDicomStudy(dataSet, study);
    } else {
        const TRQLiteExportElement copy = GetExportElement(file, "current_series/study");
        if (!copy.IsValid()) {
            return false;
        }
        const std::string guid = TrimBlanks(copy.GetAttributeChildValue("guid"));
        study = CSafePtr<CStudy>(IsParsableGuidText(guid) ? new CStudy(patientGuid, CGuid(guid))
                                                          : new CStudy(patientGuid));
        // The carried XML with the record's identities: its own GUID and the
        // patient given by the caller, whatever the copy said.
        copy.CopyRecordBlockTo(study->GetXmlNode());
        WriteGuidNode(study->GetXmlNode(), study->GetGuid());
        WriteValueChild(study->GetXmlNode(), "patient_guid", study->GetPatientGuid().GetString());
    }
    EnsureStudyInstanceUid(*study);
    return true;
}

namespace {

// Writes the series' study; without one given, only makes sure that the value
// has its place among the series' values (an existing value stays as read).
void WriteScanSeriesStudy(CImageSeries& series, const std::string* studyGuid)
{
    if (studyGuid) {
        series.SetInfoValue("study_guid", *studyGuid);
        return;
    }
    std::size_t pos = 0;
    const tXmlTreeNodePtr& info = series.GetInfo();
    if (!info.Get() || !info->FindChild("study_guid", true, nullptr, 0, pos)) {
        series.SetInfoValue("study_guid", std::string());
    }
}

// The most values ReadScanSeries adds to a series block (more only cost a
// larger list while the record is made).
constexpr std::size_t kSeriesValuesAdded = 8;

// `dicomData` is the DICOM file's data set, read already (null: read here);
// `imageFields` an image XML with the fields DicomDataToImageXml fills from
// it, made already (null: made here).
bool ReadScanSeries(TRQLiteDBFile& file, const std::string* studyGuid, TRQImageType imageModality,
                    CSafePtr<CImageSeries>& series, const TDicomDataSet* dicomData = nullptr,
                    const tXmlTreeNodePtr* imageFields = nullptr)
{
    TRQImageType modality = imageModality;
    if (modality == rqitUnknown) {
        modality = rqitPhoto;
    }
    const TRQLiteExportElement current =
        IsDicomFile(file) ? TRQLiteExportElement() : GetExportElement(file, "current_series");
    const TRQLiteExportElement blockElement =
        current.IsValid() ? current.GetChild("image_series") : TRQLiteExportElement();
    const tXmlTreeNodePtr block = blockElement.GetNode();
    std::unique_ptr<TDicomDataSet> read;
    if (IsDicomFile(file) && !dicomData) {
        read = std::make_unique<TDicomDataSet>(file);
        dicomData = read.get();
    }
    if (IsDicomFile(file) && dicomData->IsPresent()) {
        const std::string& dataSet = dicomData->Text;
        TDcmDataUtils* utils = GetDefaultDcmDataUtils();
        series = CSafePtr<CImageSeries>(new CScanSeriesRecord(CGuid(0), tXmlTreeNodePtr()));
        utils->SetSeriesDicomData(dicomData->Modules(kSeriesModules), series->GetInfo());
        utils->DicomDataToSeries(series);
        WriteScanSeriesStudy(*series, studyGuid);
        if (TrimBlanks(series->GetInfoValue("DICOM_uid")).empty()) {
            series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
        }
        // The modality the whole data set gives the image, when it names one.
        tXmlTreeNodePtr scratch;
        if (imageFields) {
            scratch = *imageFields;
        } else {
            scratch = tXmlTreeNodePtr(new CXmlTreeNode("image"));
            utils->SetImageDicomData(dataSet, scratch);
            utils->DicomDataToImageXml(scratch);
        }
        if (const TRQImageType fromData = GetImageModality(scratch); fromData != rqitUnknown) {
            modality = fromData;
        }
        // A data set without Series Date dates its series by its image (the
        // image's date follows content, acquisition, series, study), so that
        // the patient's newest image and the series rows have a date.
        if (TrimBlanks(series->GetInfoValue("date_of_series")).empty()) {
            std::string date, time, type;
            GetImageDateTime(scratch, date, time, type);
            if (!TrimBlanks(date).empty()) {
                series->SetInfoValue("date_of_series", date);
                series->SetInfoValue("time_of_series", time);
            }
        }
    } else if (block.Get()) {
        // Room for the values the record and the lines below add (its
        // identity, study, DICOM UID, modality, temp data and closing mark):
        // a full list would grow by room for many children, a request of
        // over a kilobyte for every file's series, which the allocator
        // serves only after sorting its freed small blocks. The list is
        // compacted at the end either way.
        block->ReserveChildren(block->GetChildCount() + kSeriesValuesAdded);
        const std::string guid = GetSeriesGuid(block);
        // The block becomes the record's info node: a file's series is read
        // once, so the block moves out of the file's XML instead of being copied.
        current.RemoveChild(file, blockElement);
        series = CSafePtr<CImageSeries>(
            new CScanSeriesRecord(IsParsableGuidText(guid) ? CGuid(guid) : CGuid(0), block));
        WriteScanSeriesStudy(*series, studyGuid);
        if (TrimBlanks(series->GetInfoValue("DICOM_uid")).empty()) {
            series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
        }
    } else {
        series = CSafePtr<CImageSeries>(new CScanSeriesRecord(CGuid(0), tXmlTreeNodePtr()));
        WriteScanSeriesStudy(*series, studyGuid);
        series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
        // The image's own date and time, copied as stored (ISO text).
        std::string date, time, type;
        GetImageDateTime(file.Xml, date, time, type);
        SetSeriesDateTime(series->GetInfo(), date, time, type);
    }
    SetSeriesModality(series->GetInfo(), modality);
    AddElementWithRoom(*series->GetInfo(), "temp_data", 1);
    SetSeriesClosingAccepted(series->GetInfo(), true);
    CompactChildLists(*series->GetInfo());
    return true;
}

}  // namespace

namespace {

// The values of a series block in their order, as the record's writes leave
// them: a value written gets the text and the mark SetText gives it, a value
// missing is appended (unmarked, without text) before its text is written.
struct TSeriesValue {
    std::string_view Name;
    // The name's number in the packed form (CXmlTreeNode::PackedNameNumber).
    int Number;
    std::string_view Text;
    bool Modified;
};

// Where a series block's values stand: for each, its element, name and mark;
// and the first value of each name the record reads or writes (-1: none).
struct TSeriesShape {
    std::uint64_t Form = 0;
    int Block = CXmlFlatBlock::kNone;
    // The block is no plain block of values (left to the record).
    bool Refused = false;
    std::vector<int> Elements;
    std::vector<std::string> Names;
    std::vector<int> Numbers;
    std::vector<char> Marks;
    int BlockNumber = -1;
    int Guid = -1, Study = -1, Uid = -1, Modality = -1, Date = -1;
    std::uint64_t Used = 0;
};

// Reads the shape of the block's values; false for a block of another kind.
bool ReadSeriesShape(const CXmlFlatBlock& flat, int block, TSeriesShape& shape)
{
    shape.Elements.clear();
    shape.Names.clear();
    shape.Numbers.clear();
    shape.Marks.clear();
    shape.BlockNumber = CXmlTreeNode::PackedNameNumber(flat.GetName(block));
    shape.Guid = shape.Study = shape.Uid = shape.Modality = shape.Date = -1;
    if (flat.IsAttributeChild(block) || flat.IsCData(block) || flat.GetAttributeCount(block) != 0 ||
        !flat.GetOwnValue(block).empty()) {
        return false;
    }
    for (int child = flat.GetFirstChild(block); child != CXmlFlatBlock::kNone; child = flat.GetNextSibling(child)) {
        if (!flat.IsAttributeChild(child) || flat.IsCData(child) || flat.GetAttributeCount(child) != 0 ||
            flat.HasAnyChild(child)) {
            return false;
        }
        const int at = static_cast<int>(shape.Elements.size());
        const std::string_view name = flat.GetName(child);
        for (auto [known, first] : {std::pair<std::string_view, int*>{"guid", &shape.Guid},
                                    {"study_guid", &shape.Study},
                                    {"DICOM_uid", &shape.Uid},
                                    {"modality", &shape.Modality},
                                    {"date_of_series", &shape.Date}}) {
            if (*first < 0 && name == known) {
                *first = at;
            }
        }
        shape.Elements.push_back(child);
        shape.Names.emplace_back(name);
        shape.Numbers.push_back(CXmlTreeNode::PackedNameNumber(name));
        shape.Marks.push_back(flat.IsModified(child) ? 1 : 0);
    }
    return true;
}

// The shapes of the series blocks a thread packed last, by the form of their
// descriptions: a block of one form has the same values, names and marks
// wherever it stands.
struct TSeriesShapes {
    static constexpr std::size_t kKept = 8;
    std::array<TSeriesShape, kKept> Kept;
    std::uint64_t Clock = 0;
    TSeriesShape Alone;
};

TSeriesShapes& SeriesShapes()
{
    thread_local TSeriesShapes shapes;
    return shapes;
}

// The shape of the block, read or kept; null for a block of another kind.
const TSeriesShape* SeriesShapeOf(const CXmlFlatBlock& flat, int block)
{
    TSeriesShapes& shapes = SeriesShapes();
    const std::uint64_t form = flat.GetForm();
    if (form == 0) {
        return ReadSeriesShape(flat, block, shapes.Alone) ? &shapes.Alone : nullptr;
    }
    for (TSeriesShape& kept : shapes.Kept) {
        if (kept.Form == form && kept.Block == block) {
            kept.Used = ++shapes.Clock;
            return kept.Refused ? nullptr : &kept;
        }
    }
    TSeriesShape* slot = &LeastRecentlyUsed(shapes.Kept);
    slot->Form = form;
    slot->Block = block;
    slot->Used = ++shapes.Clock;
    slot->Refused = !ReadSeriesShape(flat, block, *slot);
    return slot->Refused ? nullptr : slot;
}

}  // namespace

void ForgetPackedSeriesShapes() { SeriesShapes() = TSeriesShapes(); }

bool PackSeriesWithoutRecord(TRQLiteDBFile& file, int block, TRQImageType imageModality,
                             const std::string& studyGuid, TRQLitePackedSeries& series)
{
    const CXmlFlatBlock& flat = file.Export();
    // The block ReadScanSeries reads: the first series block of the entry,
    // in a description kept flat.
    if (IsDicomFile(file) || flat.IsEmpty() || !file.Xml.Get() || block == CXmlFlatBlock::kNone ||
        block != ExportSeriesBlock(file)) {
        return false;
    }
    const TSeriesShape* shape = SeriesShapeOf(flat, block);
    if (!shape) {
        return false;
    }
    thread_local std::vector<TSeriesValue> values;
    values.clear();
    for (std::size_t i = 0; i < shape->Elements.size(); ++i) {
        values.push_back(TSeriesValue{shape->Names[i], shape->Numbers[i], flat.GetOwnValue(shape->Elements[i]),
                                      shape->Marks[i] != 0});
    }
    int guidAt = shape->Guid, studyAt = shape->Study, uidAt = shape->Uid, modalityAt = shape->Modality;
    // The names the record writes and appends, looked up once.
    static const int kGuidNumber = CXmlTreeNode::PackedNameNumber("guid"),
                     kStudyNumber = CXmlTreeNode::PackedNameNumber("study_guid"),
                     kUidNumber = CXmlTreeNode::PackedNameNumber("DICOM_uid"),
                     kModalityNumber = CXmlTreeNode::PackedNameNumber("modality"),
                     kTempDataNumber = CXmlTreeNode::PackedNameNumber("temp_data"),
                     kClosingNumber = CXmlTreeNode::PackedNameNumber("closing_accepted");
    const auto write = [](int& at, std::string_view name, int number, std::string_view text) {
        if (at < 0) {
            at = static_cast<int>(values.size());
            values.push_back(TSeriesValue{name, number, std::string_view(), false});
        }
        TSeriesValue& value = values[static_cast<std::size_t>(at)];
        if (value.Text != text) {
            value.Text = text;
            value.Modified = true;
        }
    };
    // The steps of ReadScanSeries and the record's constructor.
    // In room the thread keeps, as the new UID below (each file's series
    // makes both).
    thread_local std::string guid;
    guid.assign(guidAt >= 0 ? values[static_cast<std::size_t>(guidAt)].Text : std::string_view());
    const bool parsable = IsParsableGuidText(guid);
    series.Guid = parsable ? CGuid(guid) : CGuid(0);
    // A GUID made from text gives that text back.
    const std::string madeText = parsable ? std::string() : series.Guid.GetString();
    const std::string& guidText = parsable ? guid : madeText;
    write(guidAt, "guid", kGuidNumber, guidText);
    if (studyAt < 0) {
        write(studyAt, "study_guid", kStudyNumber, std::string_view());
    }
    thread_local std::string uid;
    if (TrimTextView(uidAt >= 0 ? values[static_cast<std::size_t>(uidAt)].Text : std::string_view()).empty()) {
        CreateSeriesInstanceUidIn(uid);
        write(uidAt, "DICOM_uid", kUidNumber, uid);
    }
    const std::string modalityText = ImageTypeToText(imageModality == rqitUnknown ? rqitPhoto : imageModality);
    write(modalityAt, "modality", kModalityNumber, modalityText);
    // The study, written as the packing writes it.
    write(studyAt, "study_guid", kStudyNumber, studyGuid);
    std::string dateText(shape->Date >= 0 ? values[static_cast<std::size_t>(shape->Date)].Text : std::string_view());
    TDateTime dateValue{};
    series.Date = TryIsoTextToDate(dateText, dateValue) ? std::move(dateText) : std::string();
    series.Modality = TextToImageType(TrimText(modalityText));
    // Appending the temp data (with the closing mark in it) marks the block;
    // the block has a child list from its writes on.
    std::string& out = series.Packed;
    out.clear();
    out.reserve(256);
    CXmlTreeNode::PackPlainNodeHeader(out, flat.GetName(block), shape->BlockNumber, std::string_view(), true, false,
                                      true, values.size() + 1);
    for (const TSeriesValue& value : values) {
        CXmlTreeNode::PackPlainNodeHeader(out, value.Name, value.Number, value.Text, value.Modified, true, false, 0);
    }
    CXmlTreeNode::PackPlainNodeHeader(out, "temp_data", kTempDataNumber, std::string_view(), true, false, true, 1);
    CXmlTreeNode::PackPlainNodeHeader(out, "closing_accepted", kClosingNumber, "1", true, false, false, 0);
    // Taken out of the description as the record takes its block.
    file.ExportBlock->Take(block);
    return true;
}

bool ReadSeries(TRQLiteDBFile& file, const std::string& studyGuid, CSafePtr<CImageSeries>& series)
{
    return ReadScanSeries(file, &studyGuid, GetImageModality(file.Xml), series);
}

bool ReadSeries(TRQLiteDBFile& file, const std::string& studyGuid, TRQImageType imageModality,
                CSafePtr<CImageSeries>& series)
{
    return ReadScanSeries(file, &studyGuid, imageModality, series);
}

bool ReadSeriesWithoutStudy(TRQLiteDBFile& file, CSafePtr<CImageSeries>& series)
{
    return ReadScanSeries(file, nullptr, GetImageModality(file.Xml), series);
}

bool ReadSeriesWithoutStudy(TRQLiteDBFile& file, TRQImageType imageModality, CSafePtr<CImageSeries>& series)
{
    return ReadScanSeries(file, nullptr, imageModality, series);
}

CSafePtr<CImageSeries> RemakeScanSeries(const CGuid& identity, const tXmlTreeNodePtr& info)
{
    return CSafePtr<CImageSeries>(new CScanSeriesRecord(identity, info, CScanSeriesRecord::TRemade{}));
}

std::string ExportStudyGuid(const TRQLiteDBFile& file)
{
    const TRQLiteExportElement block = GetExportElement(file, "current_series/study");
    if (!block.IsValid()) {
        return std::string();
    }
    // A GUID made from text gives that text back.
    std::string owned;
    const std::string_view guid = TrimmedAttributeChild(block, "guid", owned);
    return IsParsableGuidText(guid) ? std::string(guid) : std::string();
}

TRQLiteDBStudy* FindKnownStudy(TRQLiteDBPatient& patient, const TRQLiteDBFile& file)
{
    // A prepared file has the GUID read ahead (ExportStudyGuid, from the same
    // block: nothing changes it before the file is placed).
    if (file.Prepared && file.PreparedSeries && !file.PreparedSeries->StudyGuid.empty()) {
        if (TRQLiteDBStudy* node = patient.FindStudy(file.PreparedSeries->StudyGuid, std::string())) {
            return node;
        }
    }
    const TRQLiteExportElement block = GetExportElement(file, "current_series/study");
    if (!block.IsValid()) {
        return nullptr;
    }
    const std::string guid = TrimBlanks(block.GetAttributeChildValue("guid"));
    if (!IsParsableGuidText(guid)) {
        return nullptr;  // the record would get a new identity
    }
    // The lookup the patient makes for the record: identity first, then the
    // instance UID (a blank one is replaced by a new UID, which matches
    // nothing; the record starts without one).
    const std::string& identity = guid;  // what CGuid(guid).GetString() gives
    TRQLiteDBStudy* node = patient.FindStudy(identity, std::string());
    if (!node) {
        const std::string uid = block.GetAttributeChildValue("DICOM_instance_uid");
        if (!TrimBlanks(uid).empty()) {
            node = patient.FindStudy(identity, uid);
        }
    }
    return node;
}

void TRQLiteSeriesByFileName::Add(const std::string& fileName, const std::string& seriesGuid)
{
    m_Series.try_emplace(LowerTextAscii(fileName), seriesGuid);
}

std::string TRQLiteSeriesByFileName::Find(const std::string& fileName) const
{
    const auto found = m_Series.find(LowerTextAscii(fileName));
    return found == m_Series.end() ? std::string() : found->second;
}

int GetBoundedSlotCount(const tXmlTreeNodePtr& templateNode)
{
    const std::string text = TrimBlanks(templateNode->GetAttributeChildValue("slot_count"));
    long count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        count = count * 10 + (c - '0');
        if (count > 1000000) {
            break;
        }
    }
    if (text.empty()) {
        return 0;
    }
    // A slot count from a file cannot exceed the slots it actually holds.
    const long present = static_cast<long>(templateNode->GetChildCount());
    return static_cast<int>(count < present ? count : present);
}

bool ReadFMS(const tXmlTreeNodePtr& copy, const std::string& studyGuid, CSafePtr<CFMSeries>& fms,
             const std::vector<TRQLiteFMSImageInfo>& infos)
{
    fms.Reset();
    if (!copy.Get()) {
        return false;
    }
    TRQLiteSeriesByFileName series;
    for (const TRQLiteFMSImageInfo& info : infos) {
        series.Add(info.FileName, info.SeriesGuid);
    }
    RepointFmsSlots(copy, [&](const std::string& name) { return series.Find(name); });
    return MakeFMS(studyGuid, fms, copy);
}

bool MakeFMS(const std::string& studyGuid, CSafePtr<CFMSeries>& fms, const tXmlTreeNodePtr& node)
{
    fms.Reset();
    if (!node.Get()) {
        return false;
    }
    if (node->GetAttributeChildValue("date").empty() || node->GetAttributeChildValue("time").empty()) {
        const TDateTime now = NowDateTime();
        WriteValueChild(*node, "date", DateToIsoText(now));
        WriteValueChild(*node, "time", TimeToIsoText(now));
    }
    WriteValueChild(*node, "study_guid", studyGuid);
    SetFmsClosingAccepted(node, true);
    const std::string guid = node->GetAttributeChildValue("guid");
    fms = CSafePtr<CFMSeries>(IsParsableGuidText(guid) ? new CFMSeries(CGuid(guid)) : new CFMSeries());
    // The carried XML is taken as it is; GetXml writes the record's identity.
    fms->GetXmlNode()->ParseXml(node->GetXml(), false);
    return true;
}

void PrepareLiteImagePart(const tXmlTreeNodePtr& xml, const std::string& fileName)
{
    RemoveSavedOrientationAndFrames(xml, true, true);
    EnsureImageGuid(xml);
    const std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos) {
        AddElementWithRoom(*xml, "temp_data", 1);
        SetImageFileFormat(xml, fileName.substr(dot));
    }
}

bool PackPreparedLiteImagePart(const tXmlTreeNodePtr& node, const std::string& fileName, TRQImageType modality,
                           TRQLiteImageXml& result)
{
    const CXmlTreeNode& xml = *node;
    static const std::string kGeneral("general"), kTempData("temp_data"), kImageGuid("image_guid"),
        kFileFormat("file_format"), kOrientation("saved_orientation"), kFrames("saved_frames");
    const std::size_t dot = fileName.find_last_of('.');
    const bool withFormat = dot != std::string::npos;
    const std::string format = withFormat ? fileName.substr(dot) : std::string();
    std::size_t general = 0, tempData = 0;
    const bool hasGeneral = xml.FindChild(kGeneral, false, nullptr, 0, general);
    const bool hasTempData = withFormat && xml.FindChild(kTempData, false, nullptr, 0, tempData);
    std::string& out = result.Data;
    out.clear();
    out.reserve(512);
    const std::size_t rootCount = xml.GetChildCount() + (hasGeneral ? 0 : 1) + (withFormat && !hasTempData ? 1 : 0);
    if (!CXmlTreeNode::PackRecordAsReadInto(out, xml.GetName(), xml.GetOwnValue(), xml.GetAttributes(),
                                            xml.IsAttributeChild(), rootCount, 0) ||
        xml.IsCData()) {
        return false;
    }
    // A value holding an image GUID of its own stays; else it gets a new one.
    std::string newGuid;
    const auto packGuid = [&](const CXmlTreeNode* node) {
        if (node && !TrimText(node->GetValue()).empty()) {
            return node->PackAsReadInto(out, 2);
        }
        newGuid = CGuid(0).GetString();
        return CXmlTreeNode::PackRecordAsReadInto(out, kImageGuid, newGuid, node ? node->GetAttributes() : nullptr,
                                                  true, 0, 2);
    };
    const auto packFormat = [&](const CXmlTreeNode* node) {
        return CXmlTreeNode::PackRecordAsReadInto(out, kFileFormat, format, node ? node->GetAttributes() : nullptr,
                                                  false, 0, 2);
    };
    const std::size_t count = xml.GetChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        const CXmlTreeNode& child = *(*xml.GetChildren())[i];
        if (hasGeneral && i == general) {
            if (child.IsCData()) {
                return false;
            }
            // Without its first saved orientation and frame count, with an
            // image GUID.
            std::size_t orientation = 0, frames = 0, guid = 0;
            const bool hasOrientation = child.FindChild(kOrientation, true, nullptr, 0, orientation);
            const bool hasFrames = child.FindChild(kFrames, true, nullptr, 0, frames);
            const bool hasGuid = child.FindChild(kImageGuid, true, nullptr, 0, guid);
            const std::size_t values = child.GetChildCount();
            const std::size_t kept = values - (hasOrientation ? 1 : 0) - (hasFrames ? 1 : 0) + (hasGuid ? 0 : 1);
            if (!CXmlTreeNode::PackRecordAsReadInto(out, child.GetName(), child.GetOwnValue(), child.GetAttributes(),
                                                    child.IsAttributeChild(), kept, 1)) {
                return false;
            }
            for (std::size_t j = 0; j < values; ++j) {
                if ((hasOrientation && j == orientation) || (hasFrames && j == frames)) {
                    continue;
                }
                const CXmlTreeNode& value = *(*child.GetChildren())[j];
                if (!(hasGuid && j == guid ? packGuid(&value) : value.PackAsReadInto(out, 2))) {
                    return false;
                }
            }
            if (!hasGuid && !packGuid(nullptr)) {
                return false;
            }
        } else if (hasTempData && i == tempData) {
            if (child.IsCData()) {
                return false;
            }
            std::size_t at = 0;
            const bool hasFormat = child.FindChild(kFileFormat, false, nullptr, 0, at);
            const std::size_t entries = child.GetChildCount();
            if (!CXmlTreeNode::PackRecordAsReadInto(out, child.GetName(), child.GetOwnValue(), child.GetAttributes(),
                                                    child.IsAttributeChild(), entries + (hasFormat ? 0 : 1), 1)) {
                return false;
            }
            for (std::size_t j = 0; j < entries; ++j) {
                const CXmlTreeNode& entry = *(*child.GetChildren())[j];
                if (!(hasFormat && j == at ? packFormat(&entry) : entry.PackAsReadInto(out, 2))) {
                    return false;
                }
            }
            if (!hasFormat && !packFormat(nullptr)) {
                return false;
            }
        } else if (!child.PackAsReadInto(out, 1)) {
            return false;
        }
    }
    if (!hasGeneral && (!CXmlTreeNode::PackRecordAsReadInto(out, kGeneral, std::string(), nullptr, false, 1, 1) ||
                        !packGuid(nullptr))) {
        return false;
    }
    if (withFormat && !hasTempData &&
        (!CXmlTreeNode::PackRecordAsReadInto(out, kTempData, std::string(), nullptr, false, 1, 1) ||
         !packFormat(nullptr))) {
        return false;
    }
    result.Packed = true;
    result.SingleFrame = LiteXmlIsSingleFrame(node, modality);
    return true;
}

TRQImageType GetFlatImageModality(const CXmlFlatBlock& xml)
{
    // GroupAttrTrimmed(xml, "general", "modality") on the nodes: the text of
    // the modality's element, or the text form of its children.
    const int modality = OfForm(xml, 0, [&xml] {
        const int general = xml.FindChild(xml.GetRoot(), "general", false);
        return general == CXmlFlatBlock::kNone ? CXmlFlatBlock::kNone : xml.FindChild(general, "modality", true);
    });
    std::string_view text;
    std::string owned;
    if (modality != CXmlFlatBlock::kNone) {
        if (xml.GetChildCount(modality) == 0) {
            text = xml.GetOwnValue(modality);
        } else {
            owned = xml.GetValue(modality);
            text = owned;
        }
    }
    return TextToImageType(std::string(TrimTextView(text)));
}

namespace {

// LiteXmlIsSingleFrame on the image XML kept flat.
bool FlatXmlIsSingleFrame(const CXmlFlatBlock& xml, TRQImageType modality)
{
    if (modality != rqitReconstruction) {
        return true;
    }
    const int frames = xml.FindChild(xml.GetRoot(), "frame_image_xmls", false);
    if (frames == CXmlFlatBlock::kNone) {
        return true;
    }
    int count = 0;
    while (count < 2 && xml.FindChild(frames, "frame_image_xml", false, count) != CXmlFlatBlock::kNone) {
        ++count;
    }
    return count < 2;
}

}  // namespace

namespace {

// The packing of the flat image part, with the file's format (its name's
// extension, when it has one).
bool PackFlatImagePart(const CXmlFlatBlock& xml, const std::string& format, bool withFormat, TRQImageType modality,
                       TRQLiteImageXml& result)
{
    // The steps of the packing of the nodes above, on the flat elements.
    static const std::string kGeneral("general"), kTempData("temp_data"), kImageGuid("image_guid"),
        kFileFormat("file_format"), kOrientation("saved_orientation"), kFrames("saved_frames");
    constexpr int kNone = CXmlFlatBlock::kNone;
    const int root = xml.GetRoot();
    if (root == kNone) {
        return false;
    }
    const int general = xml.FindChild(root, kGeneral, false);
    const bool hasGeneral = general != kNone;
    const int tempData = withFormat ? xml.FindChild(root, kTempData, false) : kNone;
    const bool hasTempData = tempData != kNone;
    std::string& out = result.Data;
    out.clear();
    out.reserve(512);
    const std::size_t rootCount =
        xml.GetChildCount(root) + (hasGeneral ? 0 : 1) + (withFormat && !hasTempData ? 1 : 0);
    if (xml.GetAttributeCount(root) != 0 || xml.IsCData(root) ||
        !CXmlTreeNode::PackRecordAsReadInto(out, xml.GetName(root), xml.GetOwnValue(root), nullptr,
                                            xml.IsAttributeChild(root), rootCount, 0)) {
        return false;
    }
    // Whether a value holds more than blanks, read in place when it has no
    // children (whose text form is made).
    const auto holdsText = [&](int value) {
        return xml.GetChildCount(value) == 0 ? !IsBlankText(xml.GetOwnValue(value)) : !IsBlankText(xml.GetValue(value));
    };
    // A value holding an image GUID of its own stays; else it gets a new one.
    const auto packGuid = [&](int value) {
        if (value != kNone && holdsText(value)) {
            return xml.PackAsReadInto(out, value, 2);
        }
        if (value != kNone && xml.GetAttributeCount(value) != 0) {
            return false;
        }
        return CXmlTreeNode::PackRecordAsReadInto(out, kImageGuid, CGuid(0).GetString(), nullptr, true, 0, 2);
    };
    const auto packFormat = [&](int entry) {
        if (entry != kNone && xml.GetAttributeCount(entry) != 0) {
            return false;
        }
        return CXmlTreeNode::PackRecordAsReadInto(out, kFileFormat, format, nullptr, false, 0, 2);
    };
    for (int child = xml.GetFirstChild(root); child != kNone; child = xml.GetNextSibling(child)) {
        if (child == general) {
            if (xml.IsCData(child) || xml.GetAttributeCount(child) != 0) {
                return false;
            }
            // Without its first saved orientation and frame count, with an
            // image GUID.
            const int orientation = xml.FindChild(child, kOrientation, true);
            const int frames = xml.FindChild(child, kFrames, true);
            const int guid = xml.FindChild(child, kImageGuid, true);
            const std::size_t kept = xml.GetChildCount(child) - (orientation != kNone ? 1 : 0) -
                                     (frames != kNone ? 1 : 0) + (guid != kNone ? 0 : 1);
            if (!CXmlTreeNode::PackRecordAsReadInto(out, xml.GetName(child), xml.GetOwnValue(child), nullptr,
                                                    xml.IsAttributeChild(child), kept, 1)) {
                return false;
            }
            for (int value = xml.GetFirstChild(child); value != kNone; value = xml.GetNextSibling(value)) {
                if (value == orientation || value == frames) {
                    continue;
                }
                if (!(value == guid ? packGuid(value) : xml.PackAsReadInto(out, value, 2))) {
                    return false;
                }
            }
            if (guid == kNone && !packGuid(kNone)) {
                return false;
            }
        } else if (child == tempData) {
            if (xml.IsCData(child) || xml.GetAttributeCount(child) != 0) {
                return false;
            }
            const int at = xml.FindChild(child, kFileFormat, false);
            if (!CXmlTreeNode::PackRecordAsReadInto(out, xml.GetName(child), xml.GetOwnValue(child), nullptr,
                                                    xml.IsAttributeChild(child),
                                                    xml.GetChildCount(child) + (at != kNone ? 0 : 1), 1)) {
                return false;
            }
            for (int entry = xml.GetFirstChild(child); entry != kNone; entry = xml.GetNextSibling(entry)) {
                if (!(entry == at ? packFormat(entry) : xml.PackAsReadInto(out, entry, 2))) {
                    return false;
                }
            }
            if (at == kNone && !packFormat(kNone)) {
                return false;
            }
        } else if (!xml.PackAsReadInto(out, child, 1)) {
            return false;
        }
    }
    if (!hasGeneral && (!CXmlTreeNode::PackRecordAsReadInto(out, kGeneral, std::string(), nullptr, false, 1, 1) ||
                        !packGuid(kNone))) {
        return false;
    }
    if (withFormat && !hasTempData &&
        (!CXmlTreeNode::PackRecordAsReadInto(out, kTempData, std::string(), nullptr, false, 1, 1) ||
         !packFormat(kNone))) {
        return false;
    }
    result.Packed = true;
    result.SingleFrame = FlatXmlIsSingleFrame(xml, modality);
    return true;
}

// The image parts of the forms a thread packed last, as templates: a part of
// one of those forms, for a file of the same format, packs as its template
// with the part's own texts in it. Every step of the packing above follows
// from the part's elements, names, tag attributes and marks and from which
// elements hold text, all of which a form fixes, and from the format; the
// texts only go into their records as they are, each deciding alone whether
// its record holds its bytes as a GUID's (the template's packing checks each
// as the packing does). A part whose packing makes a text of its own (a new
// image GUID) is left to the packing.
struct TImagePartForm {
    std::uint64_t Form = 0;
    std::string Format;
    bool WithFormat = false;
    // Empty for a form that packs otherwise (left to the packing).
    CPackedFormTemplate Template;
    std::uint64_t Used = 0;
};

// Where an element's own text stands.
struct TElementText {
    std::uintptr_t Address = 0;
    std::size_t Size = 0;
    int Element = 0;
};

struct TImagePartForms {
    static constexpr std::size_t kKept = 8;
    std::array<TImagePartForm, kKept> Kept;
    std::uint64_t Clock = 0;
    std::vector<TPackedTextNote> Notes;
    std::vector<int> Slots;
    std::vector<TElementText> Texts;
};

TImagePartForms& ImagePartForms()
{
    thread_local TImagePartForms forms;
    return forms;
}

}  // namespace

bool PackPreparedLiteImagePart(const CXmlFlatBlock& xml, const std::string& fileName, TRQImageType modality,
                               TRQLiteImageXml& result)
{
    const std::size_t dot = fileName.find_last_of('.');
    const bool withFormat = dot != std::string::npos;
    // In room the thread keeps (a file name's extension is mostly short).
    thread_local std::string format;
    format.assign(withFormat ? std::string_view(fileName).substr(dot) : std::string_view());
    const std::uint64_t form = xml.GetForm();
    if (form == 0) {
        return PackFlatImagePart(xml, format, withFormat, modality, result);
    }
    TImagePartForms& forms = ImagePartForms();
    for (TImagePartForm& kept : forms.Kept) {
        if (kept.Form == form && kept.WithFormat == withFormat && kept.Format == format) {
            kept.Used = ++forms.Clock;
            if (!kept.Template.IsEmpty() &&
                kept.Template.Fill(result.Data, [&xml](int element) { return xml.GetOwnValue(element); })) {
                result.Packed = true;
                result.SingleFrame = FlatXmlIsSingleFrame(xml, modality);
                return true;
            }
            return PackFlatImagePart(xml, format, withFormat, modality, result);
        }
    }
    // Packed with its texts noted, and made the form's template in place of
    // the one used least recently.
    forms.Notes.clear();
    bool packed = false;
    {
        CPackedTextNotes noting(forms.Notes);
        packed = PackFlatImagePart(xml, format, withFormat, modality, result);
    }
    TImagePartForm* slot = &LeastRecentlyUsed(forms.Kept);
    slot->Form = form;
    slot->Format = format;
    slot->WithFormat = withFormat;
    slot->Used = ++forms.Clock;
    slot->Template = CPackedFormTemplate();
    if (!packed) {
        return false;
    }
    // Each text packed is an element's own text (given anew each time), the
    // format, or empty (both as packed); any other was made by the packing.
    forms.Slots.assign(forms.Notes.size(), CPackedFormTemplate::kAsPacked);
    const auto address = [](std::string_view text) { return reinterpret_cast<std::uintptr_t>(text.data()); };
    // The elements' own texts by where they stand, each note's text looked
    // up among them (a large part packs in time linear in its bytes and
    // their logarithm).
    forms.Texts.clear();
    for (int element = 0, count = static_cast<int>(xml.GetElementCount()); element < count; ++element) {
        const std::string_view own = xml.GetOwnValue(element);
        if (!own.empty()) {
            forms.Texts.push_back({address(own), own.size(), element});
        }
    }
    std::sort(forms.Texts.begin(), forms.Texts.end(),
              [](const TElementText& a, const TElementText& b) { return a.Address < b.Address; });
    for (std::size_t i = 0; i < forms.Notes.size(); ++i) {
        const TPackedTextNote& note = forms.Notes[i];
        if (note.TextSize == 0 || (note.TextAddress == address(format) && note.TextSize == format.size())) {
            continue;
        }
        const auto at = std::lower_bound(
            forms.Texts.begin(), forms.Texts.end(), note.TextAddress,
            [](const TElementText& text, std::uintptr_t where) { return text.Address < where; });
        if (at == forms.Texts.end() || at->Address != note.TextAddress || at->Size != note.TextSize) {
            return true;  // a text of the packing's own: no template
        }
        forms.Slots[i] = at->Element;
    }
    slot->Template.Make(result.Data, forms.Notes, forms.Slots);
    return true;
}

void ForgetPackedImagePartForms()
{
    TImagePartForms& forms = ImagePartForms();
    forms = TImagePartForms();
}

void EnsureLiteScanDicomServices()
{
    EnsureDefaultDcmDictionaryLoaded();
    GetDefaultDcmDataUtils();
}

void RebuildDicomParts(const tXmlTreeNodePtr& imageXml)
{
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    std::string dataSet, overrideData, originalData;
    if (!utils->GetImageDicomData(dataSet, imageXml)) {
        return;
    }
    const bool hasOverride = utils->GetImageDicomOverrideData(overrideData, imageXml);
    const bool hasOriginal = utils->GetImageDicomOriginalData(originalData, imageXml);
    imageXml->ClearContent();
    utils->SetImageDicomData(dataSet, imageXml);
    if (hasOverride) {
        utils->SetImageDicomOverrideData(overrideData, imageXml);
    }
    utils->SetImageDicomOriginalData(hasOriginal ? originalData : dataSet, imageXml);
    utils->DicomDataToImageXml(imageXml);
}

void PrepareLiteDicomFile(TRQLiteDBFile& file)
{
    EnsureLiteScanDicomServices();
    // The steps placing takes for an unprepared DICOM file, in its order:
    // the records are made of the XML as read, the image part of the XML
    // rebuilt from its data set.
    const TRQImageType listedModality = GetImageModality(file.Xml);
    const TDicomDataSet dataSet(file, false);
    auto prepared = std::make_shared<TRQLiteDicomPrepared>();
    if (dataSet.IsPresent()) {
        MakeDicomPatient(dataSet, prepared->Patient);
        MakeDicomStudy(dataSet, prepared->Study);
        EnsureStudyInstanceUid(*prepared->Study);
        prepared->Layers.Identity = LiteDicomIdentityOf(*dataSet.Info);
    }
    CSafePtr<CImageSeries> series;
    TRQImageType imageModality = rqitUnknown;
    try {
        if (dataSet.IsPresent()) {
            // RebuildDicomParts, whose two data set layers are taken out
            // below: stand-ins keep their places. The image fields are those
            // of the series' look at the data set as well.
            TDcmDataUtils* utils = GetDefaultDcmDataUtils();
            std::string overrideData;
            const bool hasOverride = utils->GetImageDicomOverrideData(overrideData, file.Xml);
            file.Xml->ClearContent();
            utils->SetImageDicomData(kEmptyDicomItemXml, file.Xml);
            if (hasOverride) {
                utils->SetImageDicomOverrideData(overrideData, file.Xml);
            }
            utils->SetImageDicomOriginalData(kEmptyDicomItemXml, file.Xml);
            utils->DicomDataToImageXml(file.Xml, nullptr, dataSet.Info);
        }
        ReadScanSeries(file, nullptr, listedModality, series, &dataSet, dataSet.IsPresent() ? &file.Xml : nullptr);
        if (!series.Get() || !series->GetInfo().Get()) {
            throw std::runtime_error("no series record");
        }
        PrepareLiteImagePart(file.Xml, file.Name);
        imageModality = GetImageModality(file.Xml);
        if (dataSet.IsPresent()) {
            TakeLiteDicomLayers(*file.Xml, prepared->Layers);
            prepared->Lean = true;
        }
        CompactChildLists(*file.Xml);
        if (imageModality != rqitUnknown) {
            // Placing writes nothing more: the node takes the XML packed
            // here, and an image node without content stands for it (the
            // file still has an image XML).
            file.PreparedImage = MakeLiteImageXml(file.Xml, imageModality);
            file.HasPreparedText = true;
            file.Xml = tXmlTreeNodePtr(new CXmlTreeNode("image"));
        }
    } catch (...) {
        // The XML is no longer the one read: nothing is left to place.
        file.Xml.Reset();
        throw;
    }
    file.PreparedSeries = std::make_unique<TRQLitePreparedSeries>();
    file.PreparedSeries->Guid = series->GetGuid();
    file.PreparedSeries->Info = std::move(series->GetInfo());
    series->GetInfo().Reset();
    file.PreparedImageModality = imageModality;
    file.PreparedDicom = std::move(prepared);
    file.Prepared = true;
}

void AddElementWithRoom(CXmlTreeNode& node, const std::string& name, std::size_t room)
{
    std::size_t pos = 0;
    if (!node.FindChild(name, false, nullptr, 0, pos)) {
        node.ReserveChildren(node.GetChildCount() + 1);
        pos = node.AppendChild(name, false);
    }
    CXmlTreeNode& child = *(*node.GetChildren())[pos];
    child.ReserveChildren(child.GetChildCount() + room);
}

void CompactChildLists(CXmlTreeNode& node)
{
    tXmlTreeNodeList* children = node.GetChildren();
    if (!children) {
        return;
    }
    if (children->capacity() > children->size()) {
        children->shrink_to_fit();
    }
    for (tXmlTreeNodePtr& child : *children) {
        CompactChildLists(*child);
    }
}
