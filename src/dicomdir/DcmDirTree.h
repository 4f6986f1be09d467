#pragma once
// The DICOMDIR browser XML and its record tree: the Directory Record
// Sequence (0004,1220) of a data set XML read in document order into
// patients, studies, series and images (LoadDicomDirXml has put the records
// in that order by their offset links where the file stores them otherwise), the
// check rules, the result XML of the checked records, the modalities of a
// study and the order of series.

#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "settings/RQError.h"

class CXmlTreeNode;
class DcmFileFormat;
class DcmItem;
class TDirItem;
using TDirItemPtr = CSafePtr<TDirItem>;
using TDirItemList = std::vector<TDirItemPtr>;

// A read DICOMDIR whose records are kept as read (in document order): the
// record tree is filled from them without the data set's XML, and a
// record's XML is written when it is first asked for.
class TDicomDirRecords {
public:
    explicit TDicomDirRecords(std::unique_ptr<DcmFileFormat> file);
    ~TDicomDirRecords();
    TDicomDirRecords(const TDicomDirRecords&) = delete;
    TDicomDirRecords& operator=(const TDicomDirRecords&) = delete;
    DcmFileFormat& File() const { return *FileFormat; }
    // The Specific Character Set the data set hands down to its records.
    const std::string& InheritedCharset() const { return Charset; }
    // The data set tree (LoadDicomDirTree's tree), written anew at each call.
    CSafePtr<CXmlTreeNode> MakeXmlTree() const;
    // The record's dicom_item XML as the data set tree holds it.
    std::string RecordXml(DcmItem& record) const;
    // A value of the record as the data set tree holds it.
    std::string RecordValue(DcmItem& record, unsigned group, unsigned element) const;

private:
    std::unique_ptr<DcmFileFormat> FileFormat;
    std::string Charset;
};
using TDicomDirRecordsPtr = std::shared_ptr<const TDicomDirRecords>;

class TDirItem {
public:
    bool Checked = false;
    bool Archived = false;
    // The record above; not owning (null for a patient).
    TDirItem* Parent = nullptr;
    TDirItemList Children;
    // The record's dicom_item XML as read (written from Record at the first
    // call when the item was filled from a read DICOMDIR). Main thread.
    const std::string& GetXml() const;
    void SetXml(std::string xml);
    // The value of a top-level element of the record as GetXml holds it,
    // read from the record when the item was filled from one (no XML is
    // written for it). Main thread.
    std::string GetValue(unsigned group, unsigned element) const;
    // The record this item was filled from; its XML is written from it.
    void SetRecord(TDicomDirRecordsPtr records, DcmItem* record);
    // The XML (or the record it is written from) of another item.
    void ShareRecordOf(const TDirItem& item);
    // The Modality (0008,0060) of Xml, trimmed, when ModalityRead: the
    // tree's filling sets it while it reads the record; otherwise it is read
    // from Xml when asked for.
    bool ModalityRead = false;
    std::string Modality;

private:
    mutable std::string Xml;
    mutable bool XmlWritten = true;
    TDicomDirRecordsPtr Records;
    DcmItem* Record = nullptr;
};

inline constexpr const char* kCTImageStorageUid = "1.2.840.10008.5.1.4.1.1.2";

// Reads the sequence into patients appended to the list. With breakUp, a
// series whose images are not CT images is split into one series per image.
// Faults are reported through onError (type 2, component "uDcmDirBrowser",
// function "FillPatientList") and answer false.
bool FillPatientList(const std::string& xml, TDirItemList& patients, bool breakUp, const TRQErrorEvent& onError,
                     void* sender = nullptr);
// The same over the data set tree itself (walked, not changed).
bool FillPatientList(const CSafePtr<CXmlTreeNode>& tree, TDirItemList& patients, bool breakUp,
                     const TRQErrorEvent& onError, void* sender = nullptr);
// The same over the read records themselves: the same items, values and
// reports as over their data set tree, without writing the tree.
bool FillPatientList(const TDicomDirRecordsPtr& records, TDirItemList& patients, bool breakUp,
                     const TRQErrorEvent& onError, void* sender = nullptr);

// The record attributes Checked and Archived: a decimal integer above 0.
bool ReadCheckedAttribute(const std::string& recordXml);
bool ReadArchivedAttribute(const std::string& recordXml);

void AddChildItem(TDirItem& parent, const TDirItemPtr& child);
void SetChildrenChecked(TDirItem& item, bool checked);
void UpdateParentChecked(TDirItem& item, bool checked);
bool HasCheckedDescendant(const TDirItem& item);
// Sets the record, everything below it and the records above it.
void SetItemChecked(TDirItem& item, bool checked);
// 0 checked, 1 partly checked (a record below is), 2 not checked.
int GetItemCheckState(const TDirItem& item);

std::string GetCheckedItemXml(const TDirItem& item);
// The envelope: a root dicom_item holding the Directory Record Sequence with
// the records' XML (in list order, depth first).
std::string MakeDirectoryRecordXml(const std::string& recordsXml);
std::string GetResultXml(const TDirItemList& patients);

// Whether series a goes before series b (newest first, undated last).
bool IsSeriesNewer(const TDirItem& a, const TDirItem& b);
// Stable sort by IsSeriesNewer.
void SortSeriesNewestFirst(TDirItemList& series);

// The modalities of the study's series (an image's value stands in for an
// empty series value): sorted, without letter-case duplicates, added to list.
void GetStudyModalities(const TDirItem& study, std::vector<std::string>& list);
void GetActiveModalities(const TDirItemList& patients, std::vector<std::string>& list);
void AddStudySeriesToList(const TDirItem& study, TDirItemList& list);

// The import form: the records whose Record In-use Flag is 0 are removed
// with the records below them.
std::string RemoveInactiveRecords(const std::string& xml);
