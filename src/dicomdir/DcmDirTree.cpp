/*
 * Turns the flat run of directory records into a tree of patients, studies, series and images,
 * then answers questions about that tree: check states, series order, modalities and the XML of
 * the checked part. One walk, FillPatientListFrom, works over two cursors, one on data set XML and
 * one on records already read. An item holds its XML text, or a pointer to its record together
 * with the shared owner of that record, and then writes the XML at the first request. Parents hold
 * their children by smart pointer, and children point back with a plain pointer set by
 * AddChildItem.
 */
#include "dicomdir/DcmDirTree.h"

#include "coretal/TextConversions.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/DateTimeConv.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomDatasetXml.h"

namespace {

constexpr TDicomTag kDirectoryRecordSequence(0x0004, 0x1220);
constexpr TDicomTag kDirectoryRecordType(0x0004, 0x1430);
constexpr TDicomTag kReferencedSopClassInFile(0x0004, 0x1510);
constexpr TDicomTag kModality(0x0008, 0x0060);

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 give where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads an attribute of the root element straight from its start tag, which
// is all the flags need: a record's whole XML is not parsed for them. Answers
// false where the text is not plain enough to read this way (a declaration,
// a comment, an entity in a value); the caller then parses it.
bool ScanRootAttribute(const std::string& xml, const char* name, std::string& value)
{
    std::size_t i = 0;
    const std::size_t n = xml.size();
    while (i < n && IsXmlSpace(xml[i]))
        ++i;
    // The character after the opening bracket must start a name; a question mark or an exclamation
    // mark there means a declaration or a comment, and the caller has to parse.
    if (i + 1 >= n || xml[i] != '<' || !(std::isalpha(static_cast<unsigned char>(xml[i + 1])) || xml[i + 1] == '_'))
        return false;
    ++i;
    while (i < n && !IsXmlSpace(xml[i]) && xml[i] != '>' && xml[i] != '/')
        ++i;
    value.clear();
    for (;;) {
        while (i < n && IsXmlSpace(xml[i]))
            ++i;
        if (i >= n)
            return false;
        if (xml[i] == '>' || xml[i] == '/')
            return true;  // start tag ends: no such attribute
        const std::size_t nameBegin = i;
        while (i < n && xml[i] != '=' && !IsXmlSpace(xml[i]) && xml[i] != '>')
            ++i;
        const std::size_t nameEnd = i;
        while (i < n && IsXmlSpace(xml[i]))
            ++i;
        if (i >= n || xml[i] != '=')
            return false;
        ++i;
        while (i < n && IsXmlSpace(xml[i]))
            ++i;
        if (i >= n || (xml[i] != '"' && xml[i] != '\''))
            return false;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const char quote = xml[i++];
        const std::size_t valueEnd = xml.find(quote, i);
        if (valueEnd == std::string::npos)
            return false;
        if (xml.compare(nameBegin, nameEnd - nameBegin, name) == 0) {
            // An entity matters only in the attribute that is asked for; other values are skipped
            // unread.
            if (xml.find('&', i) < valueEnd)
                return false;
            value.assign(xml, i, valueEnd - i);
            return true;
        }
        // Jumps past the closing quote, so a closing bracket or a slash inside a value is not
        // taken for the end of the start tag.
        i = valueEnd + 1;
    }
}

bool ReadFlagAttribute(const std::string& recordXml, const char* name)
{
    std::string scanned;
    CXmlTreeNode node;
    const bool simple = ScanRootAttribute(recordXml, name, scanned);
    // The full parse runs only when the scan gave up. A scan that finds no such attribute counts
    // as success with an empty value, which reads as false below.
    if (!simple && !node.ParseXml(recordXml))
        return false;
    const std::string& text = simple ? scanned : node.AttributeValue(name);
    if (text.empty())
        return false;
    std::size_t pos = 0;
    long value = 0;
    try {
        value = std::stol(text, &pos);
    } catch (...) {
        return false;
    }
    // The whole text has to be a number above zero: "1" and "2" are true, while "0", "-1" and "1x"
    // are false. Text that is no number, or one too large for a long, threw above and is false
    // too.
    return pos == text.size() && value > 0;
}

void SetModality(TDirItem& item, const std::string& value)
{
    item.Modality = TrimWhiteSpace(value);
    // Also set when the value is empty, so that ModalityOf does not search a record again that is
    // known to have no modality.
    item.ModalityRead = true;
}

TDirItemPtr NewItem(const std::string& xml)
{
    TDirItemPtr item(new TDirItem());
    item->SetXml(xml);
    item->Checked = ReadCheckedAttribute(xml);
    item->Archived = ReadArchivedAttribute(xml);
    return item;
}

// The value of a tag in a record's XML.
std::string RecordValue(const std::string& recordXml, TDicomTag tag)
{
    TDcmXmlInfo info(recordXml);
    return info.GetTagValue(tag);
}

// The record's modality, read from its XML unless the filling has read it.
std::string ModalityOf(const TDirItem& item)
{
    return item.ModalityRead ? item.Modality : TrimWhiteSpace(RecordValue(item.GetXml(), kModality));
}

// The record last met on each level, null while there is none. Patient and study are already in
// the tree at this point; the series is held back until FinishSeries adds it.
struct TFillState {
    TDirItemPtr patient;
    TDirItemPtr study;
    TDirItemPtr series;
};

// Thrown when a record comes without the level above it. The catch in FillPatientListFrom turns it
// into the error report.
struct EErroneousXml {};

// Puts the held series into its study once no more images can follow. It has to run before the
// walk replaces state.study, or the series would land in the wrong study. A series without images
// is not added.
void FinishSeries(TFillState& state, bool breakUp)
{
    if (!state.series.Get() || state.series->Children.empty())
        return;
    // When splitting, images of other classes have gone into series of their own, so what is left
    // here are CT images; the first one stands for the rest.
    if (breakUp) {
        std::string sopClass =
            TrimWhiteSpace(RecordValue(state.series->Children.front()->GetXml(), kReferencedSopClassInFile));
        if (sopClass != kCTImageStorageUid)
            return;
    }
    if (state.study.Get())
        AddChildItem(*state.study, state.series);
    state.series = TDirItemPtr();
}

}  // namespace

bool ReadCheckedAttribute(const std::string& recordXml) { return ReadFlagAttribute(recordXml, "Checked"); }

bool ReadArchivedAttribute(const std::string& recordXml) { return ReadFlagAttribute(recordXml, "Archived"); }

namespace {

// The records of a data set tree in document order.
class TXmlRecordCursor {
public:
    explicit TXmlRecordCursor(TDcmXmlInfo& info) : Info(info) {}
    bool Open() { return Info.OpenSequence(false, kDirectoryRecordSequence); }
    bool Next(bool first) { return Info.OpenNextItem(!first); }
    std::string Value(TDicomTag tag) const { return Info.GetTagValue(tag); }
    TDirItemPtr MakeItem() const { return NewItem(Info.GetCurrentItemXml()); }
    // A copy of an item (the records of a split series).
    static TDirItemPtr CopyItem(const TDirItem& item) { return NewItem(item.GetXml()); }
    // Called after each record, before the walk asks for the next one.
    void Close() { Info.CloseItem(); }

private:
    TDcmXmlInfo& Info;
};

// The read records themselves, in document order; the items write their XML
// when asked for it. A record's XML holds no Checked or Archived attribute,
// so its item starts unchecked and not archived.
class TDcmRecordCursor {
public:
    // Keeps a share in the records, so the file's data set stays alive during the walk.
    explicit TDcmRecordCursor(const TDicomDirRecordsPtr& records) : Records(records) {}
    bool Open()
    {
        DcmDataset* dataset = Records->File().getDataset();
        return dataset && dataset->findAndGetSequence(DCM_DirectoryRecordSequence, Sequence).good() && Sequence;
    }
    bool Next(bool first)
    {
        // The container is asked for the successor of the current object, and a null argument
        // yields its first one. This avoids access by number, which walks the list from its start
        // each time.
        DcmObject* next = Sequence->nextInContainer(first ? nullptr : Current);
        Current = next;
        Record = dynamic_cast<DcmItem*>(next);
        // Anything but an item ends the walk as the tree's walk would end
        // at a node that is no dicom_item.
        return Record != nullptr;
    }
    // Record is set by Next, so this and MakeItem may be called only after Next has answered true.
    std::string Value(TDicomTag tag) const { return Records->RecordValue(*Record, tag.group, tag.element); }
    TDirItemPtr MakeItem() const
    {
        TDirItemPtr item(new TDirItem());
        // The item receives the shared owner along with the plain record pointer, so it can still
        // write its XML after the cursor is gone.
        item->SetRecord(Records, Record);
        return item;
    }
    // The copy refers to the same record as the source; the record itself is not duplicated.
    static TDirItemPtr CopyItem(const TDirItem& item)
    {
        TDirItemPtr copy(new TDirItem());
        copy->ShareRecordOf(item);
        return copy;
    }
    void Close() {}

private:
    TDicomDirRecordsPtr Records;
    DcmSequenceOfItems* Sequence = nullptr;
    DcmObject* Current = nullptr;
    DcmItem* Record = nullptr;
};

// xmlText gives the whole text for the report of a fault.
template <class TCursor>
bool FillPatientListFrom(TCursor& info, const std::function<std::string()>& xmlText, TDirItemList& patients,
                         bool breakUp, const TRQErrorEvent& onError, void* sender)
{
    if (!info.Open()) {
        TRQError error("Couldn't find directory record sequence.", 2, "uDcmDirBrowser", "FillPatientList", "", false);
        if (onError)
            onError(sender, error);
        return false;
    }
    TFillState state;
    try {
        // The record type alone decides the level; nesting comes from the order of the records.
        // Records of types other than the four below are passed over. After a fault, patients
        // keeps what was added up to then, without the series still being held.
        for (bool first = true; info.Next(first); first = false) {
            const std::string type = TrimWhiteSpace(info.Value(kDirectoryRecordType));
            if (type == "PATIENT") {
                FinishSeries(state, breakUp);
                state.patient = info.MakeItem();
                patients.push_back(state.patient);
                // A new patient has no study yet: a SERIES that follows
                // without its STUDY must not land in the former patient's.
                state.study = TDirItemPtr();
                state.series = TDirItemPtr();
            } else if (type == "STUDY") {
                FinishSeries(state, breakUp);
                if (!state.patient.Get())
                    throw EErroneousXml();
                state.study = info.MakeItem();
                AddChildItem(*state.patient, state.study);
            } else if (type == "SERIES") {
                FinishSeries(state, breakUp);
                if (!state.study.Get())
                    throw EErroneousXml();
                state.series = info.MakeItem();
                SetModality(*state.series, info.Value(kModality));
            } else if (type == "IMAGE") {
                if (!state.series.Get())
                    throw EErroneousXml();
                TDirItemPtr image = info.MakeItem();
                SetModality(*image, info.Value(kModality));
                // When splitting, each image that is not CT gets a copy of the series to itself.
                // For images CT, MR, CT the study receives the copy with the MR image first, then
                // at the end the read series with both CT images.
                if (breakUp && info.Value(kReferencedSopClassInFile) != kCTImageStorageUid) {
                    if (!state.study.Get())
                        throw EErroneousXml();
                    TDirItemPtr copy = TCursor::CopyItem(*state.series);
                    // Hands on the modality already read, so the copy needs no search of its own.
                    SetModality(*copy, state.series->Modality);
                    AddChildItem(*state.study, copy);
                    AddChildItem(*copy, image);
                } else {
                    AddChildItem(*state.series, image);
                }
            }
            info.Close();
        }
        // No record follows the last series to finish it, so this is done here.
        FinishSeries(state, breakUp);
        return true;
    } catch (...) {
        // The whole text is produced by calling xmlText only at this point, since building it from
        // the records is costly and a good run has no use for it.
        TRQError error("Erroneous directory record XML", 2, "uDcmDirBrowser", "FillPatientList", xmlText(), false);
        if (onError)
            onError(sender, error);
        return false;
    }
}

}  // namespace

bool FillPatientList(const std::string& xml, TDirItemList& patients, bool breakUp, const TRQErrorEvent& onError,
                     void* sender)
{
    TDcmXmlInfo info(xml);
    TXmlRecordCursor cursor(info);
    return FillPatientListFrom(cursor, [&xml] { return xml; }, patients, breakUp, onError, sender);
}

bool FillPatientList(const CSafePtr<CXmlTreeNode>& tree, TDirItemList& patients, bool breakUp,
                     const TRQErrorEvent& onError, void* sender)
{
    TDcmXmlInfo info(tree);
    TXmlRecordCursor cursor(info);
    return FillPatientListFrom(cursor, [&info] { return info.GetXml(); }, patients, breakUp, onError, sender);
}

bool FillPatientList(const TDicomDirRecordsPtr& records, TDirItemList& patients, bool breakUp,
                     const TRQErrorEvent& onError, void* sender)
{
    // The cursor follows this pointer without a test, so null has to be caught first. It is
    // reported like a missing sequence.
    if (!records) {
        TRQError error("Couldn't find directory record sequence.", 2, "uDcmDirBrowser", "FillPatientList", "", false);
        if (onError)
            onError(sender, error);
        return false;
    }
    TDcmRecordCursor cursor(records);
    // The report of a fault carries the data set's text, as over its tree.
    return FillPatientListFrom(
        cursor, [&records] { return TDcmXmlInfo(records->MakeXmlTree()).GetXml(); }, patients, breakUp, onError,
        sender);
}

// ---- The read records ----

TDicomDirRecords::TDicomDirRecords(std::unique_ptr<DcmFileFormat> file) : FileFormat(std::move(file))
{
    // The character set is read once from the data set and handed to each later conversion of a
    // single record.
    if (FileFormat && FileFormat->getDataset())
        Charset = DicomItemCharacterSet(*FileFormat->getDataset(), std::string());
}

TDicomDirRecords::~TDicomDirRecords() = default;

CSafePtr<CXmlTreeNode> TDicomDirRecords::MakeXmlTree() const
{
    CSafePtr<CXmlTreeNode> tree;
    if (!DatasetToDicomXmlTree(FileFormat->getDataset(), nullptr, tree) && !tree.IsValid())
        tree = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("dicom_item"));
    return tree;
}

std::string TDicomDirRecords::RecordXml(DcmItem& record) const
{
    CSafePtr<CXmlTreeNode> node;
    SequenceItemToDicomXmlTree(&record, Charset, node);
    return node->GetXml();
}

std::string TDicomDirRecords::RecordValue(DcmItem& record, unsigned group, unsigned element) const
{
    return SequenceItemValueText(record, DcmTagKey(static_cast<Uint16>(group), static_cast<Uint16>(element)),
                                 Charset);
}

// ---- TDirItem ----

const std::string& TDirItem::GetXml() const
{
    // False only while the item stands on a record, so Records and Record can be followed. The
    // text is kept, and later calls return it without converting again.
    if (!XmlWritten) {
        Xml = Records->RecordXml(*Record);
        XmlWritten = true;
    }
    return Xml;
}

std::string TDirItem::GetValue(unsigned group, unsigned element) const
{
    // With a record the value is read straight from it and no XML is written; otherwise the text
    // is parsed anew on each call.
    if (Record)
        return Records->RecordValue(*Record, group, element);
    return RecordValue(Xml, TDicomTag(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element)));
}

void TDirItem::SetXml(std::string xml)
{
    Xml = std::move(xml);
    XmlWritten = true;
    // The record is let go because GetValue prefers it to the text and would go on answering with
    // the old values.
    Records.reset();
    Record = nullptr;
}

void TDirItem::SetRecord(TDicomDirRecordsPtr records, DcmItem* record)
{
    Xml.clear();
    Records = std::move(records);
    // The plain pointer is valid only as long as Records holds the file, so without an owner it is
    // dropped.
    Record = Records ? record : nullptr;
    // An item without a record counts as written with empty text, so GetXml returns that text
    // instead of following a null pointer.
    XmlWritten = Record == nullptr;
}

// Takes over the source of the XML only: children, parent and check marks are not copied. Text the
// other item has already written comes along and need not be made again.
void TDirItem::ShareRecordOf(const TDirItem& item)
{
    Xml = item.Xml;
    XmlWritten = item.XmlWritten;
    Records = item.Records;
    Record = item.Record;
}

// The child is not taken out of a former parent's list. As the way back is a plain pointer, the
// parent must stay at its address while the child may use it.
void AddChildItem(TDirItem& parent, const TDirItemPtr& child)
{
    parent.Children.push_back(child);
    child->Parent = &parent;
}

void SetChildrenChecked(TDirItem& item, bool checked)
{
    for (const TDirItemPtr& child : item.Children) {
        child->Checked = checked;
        SetChildrenChecked(*child, checked);
    }
}

// Checking the last unchecked series of a study also checks the study, and then the patient if its
// other studies are checked. Unchecking one series clears both, while its sister series keep their
// marks.
void UpdateParentChecked(TDirItem& item, bool checked)
{
    for (TDirItem* parent = item.Parent; parent; parent = parent->Parent) {
        if (checked) {
            bool all = std::all_of(parent->Children.begin(), parent->Children.end(),
                                   [](const TDirItemPtr& child) { return child->Checked; });
            if (all)
                parent->Checked = true;
        } else {
            parent->Checked = false;
        }
    }
}

bool HasCheckedDescendant(const TDirItem& item)
{
    for (const TDirItemPtr& child : item.Children)
        if (child->Checked || HasCheckedDescendant(*child))
            return true;
    return false;
}

void SetItemChecked(TDirItem& item, bool checked)
{
    // Set first, because UpdateParentChecked looks at the marks of all children of the parent,
    // this item's included.
    item.Checked = checked;
    SetChildrenChecked(item, checked);
    UpdateParentChecked(item, checked);
}

int GetItemCheckState(const TDirItem& item)
{
    // 0 stands for checked, 1 for an unchecked item with something checked below it, 2 for nothing
    // checked at all.
    if (item.Checked)
        return 0;
    return HasCheckedDescendant(item) ? 1 : 2;
}

std::string GetCheckedItemXml(const TDirItem& item)
{
    // An unchecked item is still written when something below it is checked, since a series
    // without its study and patient could not be read back. With one series checked, the text
    // holds patient, study and that series.
    if (!item.Checked && !HasCheckedDescendant(item))
        return std::string();
    // The item comes before its children, the document order that FillPatientList relies on. The
    // pieces are simply joined and get their common root in MakeDirectoryRecordXml.
    std::string text = item.GetXml();
    for (const TDirItemPtr& child : item.Children)
        text += GetCheckedItemXml(*child);
    return text;
}

std::string MakeDirectoryRecordXml(const std::string& recordsXml)
{
    const std::string sequenceText =
        "<dicom_sequence group=\"0x0004\" element=\"0x1220\">\n" + recordsXml + "\n</dicom_sequence>\n";
    tXmlTreeNodePtr sequence(new CXmlTreeNode());
    // If the joined records cannot be parsed, an empty sequence takes their place: the result is
    // still well formed but holds no records.
    if (!sequence->ParseXml(sequenceText)) {
        sequence = tXmlTreeNodePtr(new CXmlTreeNode("dicom_sequence"));
    }
    // The replacement node has no attributes yet; for a parsed sequence this sets the same values
    // again.
    sequence->AttributeValueRef("group") = "0x0004";
    sequence->AttributeValueRef("element") = "0x1220";
    CXmlTreeNode root("dicom_item");
    root.AppendNode(sequence);
    return root.GetXml();
}

std::string GetResultXml(const TDirItemList& patients)
{
    std::string records;
    for (const TDirItemPtr& patient : patients)
        records += GetCheckedItemXml(*patient);
    return MakeDirectoryRecordXml(records);
}

namespace {

struct TSeriesKey {
    std::string date;  // iso text, empty when none
    std::string time;
};

// The first of the elements with a value once blanks and line ends are
// trimmed, as the data utilities read a series' date and time.
std::string FirstTrimmedValue(const TDirItem& item, std::initializer_list<unsigned> elements)
{
    // The order of the list is the order of preference: the first element with more than blanks
    // wins and the rest are not read.
    for (unsigned element : elements) {
        const std::string text = item.GetValue(0x0008, element);
        const std::size_t begin = text.find_first_not_of(" \t\r\n");
        // For two blanks, eight characters and one blank, begin is 2 and the last kept position 9,
        // which gives a length of 9 - 2 + 1 = 8.
        if (begin != std::string::npos)
            return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    }
    return std::string();
}

// TDcmDataUtils::GetDicomSeriesSortKey of the series' XML, read from the
// record itself.
TSeriesKey SeriesKey(const TDirItem& series)
{
    TSeriesKey key;
    // Date and time are chosen independently, so they may come from elements that do not belong
    // together, for instance when only one of the pair is filled in.
    const std::string date = FirstTrimmedValue(series, {0x0021, 0x0020, 0x0023, 0x0022});
    const std::string time = FirstTrimmedValue(series, {0x0031, 0x0030, 0x0033, 0x0032});
    // A value that cannot be converted counts as none, and whatever the converter may have left in
    // the key is removed.
    if (date.empty() || !DicomDateToIsoText(date, key.date))
        key.date.clear();
    if (time.empty() || !DicomTimeToIsoText(time, key.time))
        key.time.clear();
    return key;
}

bool GoesBefore(const TSeriesKey& a, const TSeriesKey& b)
{
    return TDcmDataUtils::IsSeriesKeyNewer(a.date, a.time, b.date, b.time);
}

}  // namespace

bool IsSeriesNewer(const TDirItem& a, const TDirItem& b) { return GoesBefore(SeriesKey(a), SeriesKey(b)); }

void SortSeriesNewestFirst(TDirItemList& series)
{
    // The keys are worked out once per series, as reading them in each comparison would search the
    // records over and over.
    std::vector<std::pair<TSeriesKey, TDirItemPtr>> keyed;
    keyed.reserve(series.size());
    for (const TDirItemPtr& item : series)
        keyed.emplace_back(SeriesKey(*item), item);
    // The stable sort leaves series with equal keys in the order they had before.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return GoesBefore(a.first, b.first); });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        series[i] = keyed[i].second;
}

void GetStudyModalities(const TDirItem& study, std::vector<std::string>& list)
{
    for (const TDirItemPtr& series : study.Children) {
        std::string modality = ModalityOf(*series);
        // A series without a modality takes that of its first image that has one. If none has, the
        // series adds nothing.
        if (modality.empty()) {
            for (const TDirItemPtr& image : series->Children) {
                modality = ModalityOf(*image);
                if (!modality.empty())
                    break;
            }
        }
        if (modality.empty())
            continue;
        const std::string key = Lower(modality);
        // The list must already be sorted without regard to case. With CT and MR in it, "ct" is
        // found and not added, while "DX" goes between them; the spelling that came first stays.
        auto pos = std::lower_bound(list.begin(), list.end(), key,
                                    [](const std::string& entry, const std::string& k) { return Lower(entry) < k; });
        if (pos == list.end() || Lower(*pos) != key)
            list.insert(pos, modality);
    }
}

void GetActiveModalities(const TDirItemList& patients, std::vector<std::string>& list)
{
    // The list is not emptied between studies, so each call merges its modalities into those
    // already found.
    for (const TDirItemPtr& patient : patients)
        for (const TDirItemPtr& study : patient->Children)
            GetStudyModalities(*study, list);
}

void AddStudySeriesToList(const TDirItem& study, TDirItemList& list)
{
    for (const TDirItemPtr& series : study.Children)
        list.push_back(series);
}

std::string RemoveInactiveRecords(const std::string& xml)
{
    std::string result;
    // When the removal fails the text goes back unchanged, so the caller still has all records to
    // show.
    return TDcmDataUtils::RemoveInactiveDicomDirRecords(xml, result) ? result : xml;
}
