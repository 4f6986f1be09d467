/*
 * Builds a DICOMDIR from a list of DICOM files and puts it in place of the one in the folder.
 * CreateDicomDirFile takes the files one after the other; AddFileToDicomDir files each below a
 * patient, study and series record, reusing a record that matches and otherwise making one, filled
 * from the file and inserted in sorted position. Once the last file is filed, empty ids and
 * numbers are invented in the finished tree, and the result is written beside the old DICOMDIR,
 * flushed and renamed over it. Reasons for refusing a file or the whole run travel back in the
 * error text; the record tree and the id counters are the state the steps share.
 */
#include "dicomdir/DcmDirWriter.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "image/dicom/DicomProbe.h"
#include "settings/Translator.h"

namespace fs = std::filesystem;

namespace {

// Leaves a routine; the words for the user travel in the error text.
struct EInvalidFileForDicomDirInput {};

std::string Tr(const char* text) { return Translate(text); }

std::string ConditionText(const OFCondition& cond) { return cond.text() ? cond.text() : ""; }

// Answers the element's whole value, with several values joined by backslashes, and looks only at
// the item's own level, not inside its sequences. A null item, a missing element and an empty
// element all give an empty text, so a caller that must tell absent from empty has to ask
// tagExists.
OFString StringOf(DcmItem* item, const DcmTagKey& tag)
{
    OFString value;
    if (item)
        item->findAndGetOFStringArray(tag, value, OFFalse);
    return value;
}

bool HasValue(DcmItem* item, const DcmTagKey& tag) { return !StringOf(item, tag).empty(); }

// ---- Leaf record types ----

struct TLeafType {
    const char* sopClasses;  // separated by blanks
    E_DirRecType type;
    const char* failure;
};

// A UID belongs in one row only, because the first row that holds it wins. A type added here also
// needs its case in IsLeafType and FillKeys: without the first its records are never matched by
// SOP instance, without the second they get no keys beyond the character set.
const TLeafType kLeafTypes[] = {
    {"1.2.840.10008.5.1.4.1.1.8", ERT_Overlay, "Error while adding overlay record:"},
    {"1.2.840.10008.5.1.4.1.1.10", ERT_ModalityLut, "Error while adding modality lut record:"},
    {"1.2.840.10008.5.1.4.1.1.11", ERT_VoiLut, "Error while adding voi lut record:"},
    {"1.2.840.10008.5.1.4.1.1.9 1.2.840.10008.5.1.4.1.1.129", ERT_Curve, "Error while adding curve record:"},
    {"1.2.840.10008.5.1.4.1.1.88.11 1.2.840.10008.5.1.4.1.1.88.22 1.2.840.10008.5.1.4.1.1.88.33", ERT_SRDocument,
     "Error while adding structured report record:"},
    {"1.2.840.10008.5.1.4.1.1.11.1", ERT_Presentation, "Error while adding presentation state record:"},
    {"1.2.840.10008.5.1.4.1.1.9.1.1 1.2.840.10008.5.1.4.1.1.9.1.2 1.2.840.10008.5.1.4.1.1.9.1.3 "
     "1.2.840.10008.5.1.4.1.1.9.2.1 1.2.840.10008.5.1.4.1.1.9.3.1 1.2.840.10008.5.1.4.1.1.9.4.1",
     ERT_Waveform, "Error while adding waveform record:"},
    {"1.2.840.10008.5.1.4.1.1.481.2", ERT_RTDose, "Error while adding RT dose record:"},
    {"1.2.840.10008.5.1.4.1.1.481.3", ERT_RTStructureSet, "Error while adding RT structure set record:"},
    {"1.2.840.10008.5.1.4.1.1.481.5", ERT_RTPlan, "Error while adding RT plan record:"},
    {"1.2.840.10008.5.1.4.1.1.481.4 1.2.840.10008.5.1.4.1.1.481.6 1.2.840.10008.5.1.4.1.1.481.7", ERT_RTTreatRecord,
     "Error while adding treat record:"},
    {"1.2.840.10008.5.1.1.27", ERT_StoredPrint, "Error while adding stored print record:"},
    {"1.2.840.10008.5.1.4.1.1.88.59", ERT_KeyObjectDoc, "Error while adding key object document record:"},
};

const TLeafType kImageLeaf = {"", ERT_Image, "Error while adding image record:"};

// Compares whole words, not prefixes: 1.2.840.10008.5.1.4.1.1.11.1 finds the presentation row
// although the VOI LUT row holds the same UID without the last .1. The reference answered points
// into the constant tables and stays valid.
const TLeafType& LeafTypeOf(const std::string& sopClass)
{
    for (const TLeafType& leaf : kLeafTypes) {
        std::istringstream words(leaf.sopClasses);
        std::string word;
        while (words >> word)
            if (word == sopClass)
                return leaf;
    }
    // A class that no row names, an empty one included, is filed as an image.
    return kImageLeaf;
}

// Holds the types of kLeafTypes and the image type. RecordMatchesDataset, FindLeafOfInstance and
// SortKeyOf rely on it to tell records that stand for one file from the patient, study and series
// levels.
bool IsLeafType(E_DirRecType type)
{
    switch (type) {
    case ERT_Image:
    case ERT_Overlay:
    case ERT_Curve:
    case ERT_ModalityLut:
    case ERT_VoiLut:
    case ERT_SRDocument:
    case ERT_Presentation:
    case ERT_Waveform:
    case ERT_RTDose:
    case ERT_RTStructureSet:
    case ERT_RTPlan:
    case ERT_RTTreatRecord:
    case ERT_StoredPrint:
    case ERT_KeyObjectDoc:
        return true;
    default:
        return false;
    }
}

// The sort key among siblings; DCM_UndefinedTagKey for none.
DcmTagKey SortKeyOf(E_DirRecType type)
{
    // Patients and studies have no key and so keep the order in which their first files arrived.
    // Series and leaves are ordered by the number that InventMissingAttributes may later fill in.
    switch (type) {
    case ERT_Overlay:
        return DCM_RETIRED_OverlayNumber;
    case ERT_Curve:
        return DCM_RETIRED_CurveNumber;
    case ERT_ModalityLut:
    case ERT_VoiLut:
        return DCM_RETIRED_LUTNumber;
    case ERT_Series:
        return DCM_SeriesNumber;
    case ERT_Patient:
    case ERT_Study:
        return DcmTagKey();
    default:
        return IsLeafType(type) ? DCM_InstanceNumber : DcmTagKey();
    }
}

// ---- Element copies ----

// Writes the text into a new element of the tag's dictionary VR (left empty
// for an empty text), replacing one of the same tag.
void PutElement(DcmItem* record, const DcmTagKey& tag, const OFString& value)
{
    DcmElement* element = DcmItem::newDicomElement(tag);
    if (!element)
        return;
    if (!value.empty())
        element->putOFStringArray(value);
    // The record owns the element once the insertion succeeds; after a failure it is still ours
    // and has to be deleted here.
    if (record->insert(element, OFTrue).bad())
        delete element;
}

// Leaves an empty element in the record when the data set has no value. That makes the attribute
// present in any case, and HasValue still reports it as missing, so that a number or id can be
// invented for it later.
void CopyAlways(DcmItem* dataset, DcmItem* record, const DcmTagKey& tag)
{
    PutElement(record, tag, StringOf(dataset, tag));
}

// An element the data set lacks stays out of the record, while one that is there but empty is
// copied as empty.
void CopyIfPresent(DcmItem* dataset, DcmItem* record, const DcmTagKey& tag)
{
    if (dataset->tagExists(tag))
        PutElement(record, tag, StringOf(dataset, tag));
}

void CopySequence(DcmItem* dataset, DcmItem* record, const DcmTagKey& tag)
{
    DcmTag dictTag(tag);
    // A tag that the dictionary does not list as a sequence is a mistake in FillKeys, not in the
    // file. The exception passes through IncludeRecord, whose half-filled record is freed on the
    // way, and AddFileToDicomDir turns it into the error text of the file.
    if (dictTag.getEVR() != EVR_SQ)
        throw std::runtime_error(Tr("Internal error: dcmCopySequence not SQ:") + " " + dictTag.getTagName());
    DcmSequenceOfItems* sequence = nullptr;
    if (dataset->findAndGetSequence(tag, sequence, OFFalse, OFTrue).bad() || !sequence)
        return;
    auto* copy = new DcmSequenceOfItems(*sequence);
    if (record->insert(copy, OFTrue).bad())
        delete copy;
}

// Takes the top-level content items whose relationship is HAS CONCEPT MOD and puts deep copies of
// them into a Content Sequence of the record, so the record does not depend on the data set, which
// is gone once the file has been filed.
void CopyConceptModifiers(DcmItem* dataset, DcmItem* record)
{
    DcmSequenceOfItems* content = nullptr;
    if (dataset->findAndGetSequence(DCM_ContentSequence, content).bad() || !content)
        return;
    auto modifiers = std::make_unique<DcmSequenceOfItems>(DCM_ContentSequence);
    for (unsigned long i = 0; i < content->card(); ++i) {
        DcmItem* item = content->getItem(i);
        if (StringOf(item, DCM_RelationshipType) == "HAS CONCEPT MOD")
            modifiers->append(new DcmItem(*item));
    }
    // Without a modifier no sequence is inserted. Ownership passes to the record only on a
    // successful insertion; in the other cases the unique_ptr frees the sequence with its copied
    // items.
    if (modifiers->card() > 0 && record->insert(modifiers.get(), OFTrue).good())
        modifiers.release();
}

}  // namespace

// Cuts the prefix to ten characters and adds at least six digits: OSTREL_PAT and 7 give
// OSTREL_PAT000007, sixteen characters, which is the most a Study ID may have. A number above
// 999999 is not cut and makes the id longer.
std::string MakeDefaultId(const std::string& prefix, unsigned long number)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%06lu", number);
    return prefix.substr(0, 10) + digits;
}

// The first non-empty date of series, acquisition and content wins, in that order, and today's
// local date stands in when all three are empty. The answer is therefore not the same from day to
// day for a file without dates.
std::string AlternativeStudyDate(DcmItem* dataset)
{
    for (const DcmTagKey& tag : {DCM_SeriesDate, DCM_AcquisitionDate, DCM_ContentDate}) {
        OFString value = StringOf(dataset, tag);
        if (!value.empty())
            return value.c_str();
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0, so 124, 0 and 5 give 20240105.
    std::snprintf(text, sizeof(text), "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Searches independently of the date: a study may get its date from the series and its time from
// the clock when only the date is known. A time found in the data set is handed on as it stands,
// with any fraction of a second.
std::string AlternativeStudyTime(DcmItem* dataset)
{
    for (const DcmTagKey& tag : {DCM_SeriesTime, DCM_AcquisitionTime, DCM_ContentTime}) {
        OFString value = StringOf(dataset, tag);
        if (!value.empty())
            return value.c_str();
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof(text), "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Turns a path below the DICOMDIR's folder into a file id, so IMAGES/CT01/I0001 becomes
// IMAGES\CT01\I0001. An empty answer means the path has no such form: it is empty, absolute, or
// has an empty, dot or dot-dot part, as the path of a file outside the folder does.
std::string RelativePathToFileId(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/')
        return std::string();
    std::string id;
    std::istringstream parts(relativePath);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == "..")
            return std::string();
        if (!id.empty())
            id += '\\';
        id += part;
    }
    return id;
}

// Accepts one to eight components of one to eight characters each. Lower-case letters and dots are
// refused, so IMG1.DCM is not a valid id although it is a usual file name.
bool IsValidDicomFileId(const std::string& fileId)
{
    if (fileId.empty())
        return false;
    std::size_t components = 0;
    std::size_t length = 0;
    for (char c : fileId) {
        if (c == '\\') {
            if (length == 0)
                return false;
            ++components;
            length = 0;
            continue;
        }
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // The length grows only for an allowed character, and the ninth character of a component
        // ends the check.
        if (!allowed || ++length > 8)
            return false;
    }
    // The loop counts separators, hence the one added: DIR1\IMG0001 ends with one separator and
    // length 7, which makes two components. A length of 0 here means the id ends in a backslash.
    return length > 0 && components + 1 <= 8;
}

namespace {

// Two texts match only when both are non-empty and equal.
bool Matches(const OFString& a, const OFString& b) { return !a.empty() && a == b; }

bool RecordMatchesDataset(DcmDirectoryRecord* record, DcmItem* dataset)
{
    E_DirRecType type = record->getRecordType();
    // A leaf stands for one SOP instance, whatever its type, so the instance UID alone decides.
    if (IsLeafType(type))
        return Matches(StringOf(record, DCM_ReferencedSOPInstanceUIDInFile), StringOf(dataset, DCM_SOPInstanceUID));
    switch (type) {
    case ERT_Patient:
        // A data set with a Patient ID is compared by the id alone and its name is ignored; the
        // name counts only when the id is empty. With both empty nothing matches, and the file
        // gets a patient record of its own.
        if (HasValue(dataset, DCM_PatientID))
            return Matches(StringOf(record, DCM_PatientID), StringOf(dataset, DCM_PatientID));
        return Matches(StringOf(record, DCM_PatientName), StringOf(dataset, DCM_PatientName));
    case ERT_Study:
        // Study records always carry the Study Instance UID element (empty
        // when the file has none); nothing outside the record is opened.
        return Matches(StringOf(record, DCM_StudyInstanceUID), StringOf(dataset, DCM_StudyInstanceUID));
    case ERT_Series:
        return Matches(StringOf(record, DCM_SeriesInstanceUID), StringOf(dataset, DCM_SeriesInstanceUID));
    default:
        return false;
    }
}

// Looks only at the direct children and answers the first match. The search is thus bound to the
// parent: the same series UID under another study is not found here.
DcmDirectoryRecord* FindMatchingRecord(DcmDirectoryRecord& parent, E_DirRecType type, DcmItem* dataset)
{
    for (unsigned long i = 0; i < parent.cardSub(); ++i) {
        DcmDirectoryRecord* child = parent.getSub(i);
        if (child && child->getRecordType() == type && RecordMatchesDataset(child, dataset))
            return child;
    }
    return nullptr;
}

// Reads the leading integer of the value. A missing value, a text that does not start with a
// number and a number too large for long all count as 0 and so sort before the positive numbers.
long KeyValue(DcmItem* record, const DcmTagKey& tag)
{
    OFString text = StringOf(record, tag);
    long value = 0;
    if (!text.empty()) {
        try {
            value = std::stol(text.c_str());
        } catch (...) {
            value = 0;
        }
    }
    return value;
}

OFCondition InsertSortedUnder(DcmDirectoryRecord& parent, DcmDirectoryRecord* child, const DcmTagKey& keyTag)
{
    if (keyTag == DcmTagKey())
        return parent.insertSub(child);
    long key = KeyValue(child, keyTag);
    for (unsigned long i = 0; i < parent.cardSub(); ++i) {
        // Strictly greater, so that equal keys keep their order of arrival: among 1, 3, 3 a new 3
        // goes to the end and a new 2 goes before the first 3.
        if (KeyValue(parent.getSub(i), keyTag) > key)
            return parent.insertSub(child, i, OFTrue);
    }
    return parent.insertSub(child);
}

// Fills the record from the data set of the file that caused it to be made. It runs for new
// records only, so later files of the same patient, study or series change nothing in them.
void FillKeys(E_DirRecType type, DcmItem* dataset, DcmItem* record)
{
    // The character set goes with the copied texts, since names and descriptions are stored in the
    // encoding of their source file.
    CopyIfPresent(dataset, record, DCM_SpecificCharacterSet);
    switch (type) {
    case ERT_Patient:
        CopyAlways(dataset, record, DCM_PatientID);
        CopyAlways(dataset, record, DCM_PatientName);
        CopyIfPresent(dataset, record, DCM_PatientSex);
        CopyIfPresent(dataset, record, DCM_PatientBirthDate);
        CopyIfPresent(dataset, record, DCM_RETIRED_OtherPatientIDs);
        break;
    case ERT_Study: {
        OFString date = StringOf(dataset, DCM_StudyDate);
        // The alternative is asked for only when the file has no study date, so the clock does not
        // override a value that is there.
        PutElement(record, DCM_StudyDate, date.empty() ? OFString(AlternativeStudyDate(dataset).c_str()) : date);
        OFString time = StringOf(dataset, DCM_StudyTime);
        PutElement(record, DCM_StudyTime, time.empty() ? OFString(AlternativeStudyTime(dataset).c_str()) : time);
        CopyAlways(dataset, record, DCM_StudyDescription);
        CopyAlways(dataset, record, DCM_StudyInstanceUID);
        CopyAlways(dataset, record, DCM_StudyID);
        CopyAlways(dataset, record, DCM_AccessionNumber);
        break;
    }
    case ERT_Series:
        CopyAlways(dataset, record, DCM_Modality);
        CopyAlways(dataset, record, DCM_SeriesInstanceUID);
        CopyAlways(dataset, record, DCM_SeriesNumber);
        break;
    case ERT_Image:
        CopyAlways(dataset, record, DCM_InstanceNumber);
        CopyIfPresent(dataset, record, DCM_ImageType);
        CopySequence(dataset, record, DCM_ReferencedImageSequence);
        break;
    case ERT_Overlay:
        CopyAlways(dataset, record, DCM_RETIRED_OverlayNumber);
        break;
    case ERT_Curve:
        CopyAlways(dataset, record, DCM_RETIRED_CurveNumber);
        break;
    case ERT_ModalityLut:
    case ERT_VoiLut:
        CopyAlways(dataset, record, DCM_RETIRED_LUTNumber);
        break;
    case ERT_SRDocument: {
        for (const DcmTagKey& tag :
             {DCM_InstanceNumber, DCM_CompletionFlag, DCM_VerificationFlag, DCM_ContentDate, DCM_ContentTime})
            CopyAlways(dataset, record, tag);
        // Only a verified report carries a verification time. The time comes from the last item of
        // the observer sequence, and the test for a card above 0 keeps the unsigned card minus one
        // from wrapping around.
        if (StringOf(dataset, DCM_VerificationFlag) == "VERIFIED") {
            DcmSequenceOfItems* observers = nullptr;
            if (dataset->findAndGetSequence(DCM_VerifyingObserverSequence, observers).good() && observers &&
                observers->card() > 0)
                PutElement(record, DCM_VerificationDateTime,
                           StringOf(observers->getItem(observers->card() - 1), DCM_VerificationDateTime));
        }
        CopySequence(dataset, record, DCM_ConceptNameCodeSequence);
        CopyConceptModifiers(dataset, record);
        break;
    }
    case ERT_Presentation:
        for (const DcmTagKey& tag :
             {DCM_InstanceNumber, DCM_ContentLabel, DCM_ContentDescription, DCM_PresentationCreationDate,
              DCM_PresentationCreationTime, DCM_ContentCreatorName})
            CopyAlways(dataset, record, tag);
        CopySequence(dataset, record, DCM_ReferencedSeriesSequence);
        break;
    case ERT_Waveform:
        for (const DcmTagKey& tag : {DCM_InstanceNumber, DCM_ContentDate, DCM_ContentTime})
            CopyAlways(dataset, record, tag);
        break;
    case ERT_RTDose:
        CopyAlways(dataset, record, DCM_InstanceNumber);
        CopyAlways(dataset, record, DCM_DoseSummationType);
        CopyIfPresent(dataset, record, DCM_DoseComment);
        CopySequence(dataset, record, DCM_IconImageSequence);
        break;
    case ERT_RTStructureSet:
        for (const DcmTagKey& tag :
             {DCM_InstanceNumber, DCM_StructureSetLabel, DCM_StructureSetDate, DCM_StructureSetTime})
            CopyAlways(dataset, record, tag);
        break;
    case ERT_RTPlan:
        for (const DcmTagKey& tag : {DCM_InstanceNumber, DCM_RTPlanLabel, DCM_RTPlanDate, DCM_RTPlanTime})
            CopyAlways(dataset, record, tag);
        break;
    case ERT_RTTreatRecord:
        for (const DcmTagKey& tag : {DCM_InstanceNumber, DCM_TreatmentDate, DCM_TreatmentTime})
            CopyAlways(dataset, record, tag);
        break;
    case ERT_StoredPrint:
        CopyAlways(dataset, record, DCM_InstanceNumber);
        CopySequence(dataset, record, DCM_IconImageSequence);
        break;
    case ERT_KeyObjectDoc:
        for (const DcmTagKey& tag : {DCM_InstanceNumber, DCM_ContentDate, DCM_ContentTime})
            CopyAlways(dataset, record, tag);
        CopySequence(dataset, record, DCM_ConceptNameCodeSequence);
        CopyConceptModifiers(dataset, record);
        break;
    default:
        break;
    }
}

DcmDirectoryRecord* IncludeRecord(DcmDirectoryRecord& parent, E_DirRecType type, DcmFileFormat& file,
                                  const std::string& referencedFileId, const std::string& sourceFileName)
{
    DcmItem* dataset = file.getDataset();
    // An existing record is answered as it is, without being filled or sorted again. This is what
    // gathers the files of one series under one series record.
    if (DcmDirectoryRecord* existing = FindMatchingRecord(parent, type, dataset))
        return existing;
    // Patient, study and series pass an empty file id and so refer to no file. A leaf passes its
    // id and the open file, from which the library takes the referenced SOP class, instance and
    // transfer syntax; the later search by instance UID depends on them.
    auto record = std::make_unique<DcmDirectoryRecord>(
        type, referencedFileId.empty() ? nullptr : referencedFileId.c_str(), OFFilename(sourceFileName.c_str()),
        referencedFileId.empty() ? nullptr : &file);
    if (record->error().bad())
        return nullptr;
    FillKeys(type, dataset, record.get());
    // The plain pointer is needed because the unique_ptr must give up the record only after the
    // parent has taken it. If the insertion fails the record is freed here and null is answered.
    DcmDirectoryRecord* raw = record.get();
    if (InsertSortedUnder(parent, raw, SortKeyOf(type)).bad())
        return nullptr;
    record.release();
    return raw;
}

// The leaf record anywhere under the record that references the SOP
// instance; null when there is none.
DcmDirectoryRecord* FindLeafOfInstance(DcmDirectoryRecord& record, const OFString& sopInstanceUid)
{
    // Walks depth first and tests a leaf before what lies below it. An empty UID matches nothing,
    // so such a file passes the duplicate check after a walk of the whole tree.
    for (unsigned long i = 0; i < record.cardSub(); ++i) {
        DcmDirectoryRecord* child = record.getSub(i);
        if (!child)
            continue;
        if (IsLeafType(child->getRecordType()) &&
            Matches(StringOf(child, DCM_ReferencedSOPInstanceUIDInFile), sopInstanceUid))
            return child;
        if (DcmDirectoryRecord* found = FindLeafOfInstance(*child, sopInstanceUid))
            return found;
    }
    return nullptr;
}

// The first file to reach a shared record stays its origin; later files of the same patient, study
// or series do not replace it.
void SetOrigin(DcmDirectoryRecord* record, const std::string& fileName)
{
    if (record->getRecordsOriginFile().isEmpty())
        record->setRecordsOriginFile(OFFilename(fileName.c_str()));
}

bool AddFileToDicomDir(DcmDirectoryRecord& root, const std::string& fileName, const std::string& fileId,
                       std::string& errorText)
{
    try {
        DcmFileFormat file;
        OFCondition cond = LoadCheckedDicomFile(file, fileName);
        if (cond.bad()) {
            errorText = Tr("Error when reading file:") + " " + ConditionText(cond) + " : " + fileName;
            throw EInvalidFileForDicomDirInput();
        }
        OFString sopClass;
        // The class comes from the file's meta header, not from the data set, and later chooses
        // the leaf type.
        file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, sopClass);
        // Two files with one SOP Instance UID are two objects claiming one
        // identity: the second would silently vanish behind the first.
        const OFString instanceUid = StringOf(file.getDataset(), DCM_SOPInstanceUID);
        if (DcmDirectoryRecord* other = FindLeafOfInstance(root, instanceUid)) {
            // The same file listed twice has the same file id and goes on: IncludeRecord finds its
            // leaf again and no second record is made. Only a different file id under the same UID
            // is refused.
            if (StringOf(other, DCM_ReferencedFileID) != OFString(fileId.c_str())) {
                errorText = Tr("SOP Instance UID already used by another file:") + " " + instanceUid.c_str() + " : " +
                            fileName;
                throw EInvalidFileForDicomDirInput();
            }
        }

        DcmDirectoryRecord* patient = IncludeRecord(root, ERT_Patient, file, "", fileName);
        if (!patient) {
            errorText = Tr("Cannot create patient record:") + " " + fileName;
            throw EInvalidFileForDicomDirInput();
        }
        SetOrigin(patient, fileName);
        // For this class the patient record itself refers to the file, in addition to the records
        // made below it.
        if (sopClass == UID_RETIRED_DetachedPatientManagementMetaSOPClass) {
            cond = patient->assignToSOPFile(fileId.c_str(), OFFilename(fileName.c_str()));
            if (cond.bad()) {
                errorText = Tr("Cannot assign patient record to file:") + " " + ConditionText(cond) + " : " + fileName;
                throw EInvalidFileForDicomDirInput();
            }
        }
        DcmDirectoryRecord* study = IncludeRecord(*patient, ERT_Study, file, "", fileName);
        if (!study) {
            errorText = Tr("Cannot create study record:") + " " + fileName;
            throw EInvalidFileForDicomDirInput();
        }
        SetOrigin(study, fileName);
        DcmDirectoryRecord* series = IncludeRecord(*study, ERT_Series, file, "", fileName);
        if (!series) {
            errorText = Tr("Cannot create series record:") + " " + fileName;
            throw EInvalidFileForDicomDirInput();
        }
        SetOrigin(series, fileName);
        const TLeafType& leafType = LeafTypeOf(sopClass.c_str());
        DcmDirectoryRecord* leaf = IncludeRecord(*series, leafType.type, file, fileId, fileName);
        if (!leaf) {
            errorText = Tr(leafType.failure) + " " + fileName;
            throw EInvalidFileForDicomDirInput();
        }
        SetOrigin(leaf, fileName);
        return true;
    } catch (const EInvalidFileForDicomDirInput&) {
        return false;
    } catch (const std::exception& e) {
        // Words already set for the user are kept, because they say more than the text of the
        // exception.
        if (errorText.empty())
            errorText = e.what();
        return false;
    } catch (...) {
        return false;
    }
}

// The counter moves only when its number is used. Images arriving with the numbers empty, 5, empty
// stand as empty, empty, 5, since an empty number sorts as 0, and become 1, 2, 5.
void FillNumber(DcmItem* record, const DcmTagKey& tag, unsigned long& counter)
{
    if (HasValue(record, tag))
        return;
    PutElement(record, tag, OFString(std::to_string(counter++).c_str()));
}

}  // namespace

TDcmDirIdCounters& DefaultDcmDirIdCounters()
{
    // Created at the first call and kept until the process ends, so runs that use these counters
    // continue the numbering instead of starting over with the same invented ids.
    static TDcmDirIdCounters counters;
    return counters;
}

// Has to run after the last file is filed: the numbers follow the final order of the siblings, and
// a file added later would be sorted against invented numbers. Values that are present are left
// alone.
void InventMissingAttributes(DcmDirectoryRecord& root, TDcmDirIdCounters& counters)
{
    for (unsigned long p = 0; p < root.cardSub(); ++p) {
        DcmDirectoryRecord* patient = root.getSub(p);
        if (patient->getRecordType() == ERT_Patient && !HasValue(patient, DCM_PatientID))
            PutElement(patient, DCM_PatientID, MakeDefaultId("OSTREL_PAT", counters.Patient++).c_str());
        for (unsigned long s = 0; s < patient->cardSub(); ++s) {
            DcmDirectoryRecord* study = patient->getSub(s);
            if (study->getRecordType() == ERT_Study && !HasValue(study, DCM_StudyID))
                PutElement(study, DCM_StudyID, MakeDefaultId("OSTREL_STD", counters.Study++).c_str());
            // Series numbers start at 0 in each study, while the leaf numbers below start at 1 in
            // each series and are counted separately by kind.
            unsigned long seriesNumber = 0;
            for (unsigned long r = 0; r < study->cardSub(); ++r) {
                DcmDirectoryRecord* series = study->getSub(r);
                if (series->getRecordType() != ERT_Series)
                    continue;
                FillNumber(series, DCM_SeriesNumber, seriesNumber);
                unsigned long curve = 1, image = 1, lut = 1, overlay = 1, dose = 1, structure = 1, plan = 1, print = 1;
                for (unsigned long l = 0; l < series->cardSub(); ++l) {
                    DcmDirectoryRecord* leaf = series->getSub(l);
                    switch (leaf->getRecordType()) {
                    case ERT_Curve:
                        FillNumber(leaf, DCM_RETIRED_CurveNumber, curve);
                        break;
                    case ERT_Image:
                        FillNumber(leaf, DCM_InstanceNumber, image);
                        break;
                    // Both kinds of lookup table store their number in the same attribute and
                    // therefore share one counter.
                    case ERT_ModalityLut:
                    case ERT_VoiLut:
                        FillNumber(leaf, DCM_RETIRED_LUTNumber, lut);
                        break;
                    case ERT_Overlay:
                        FillNumber(leaf, DCM_RETIRED_OverlayNumber, overlay);
                        break;
                    case ERT_RTDose:
                        FillNumber(leaf, DCM_InstanceNumber, dose);
                        break;
                    case ERT_RTStructureSet:
                        FillNumber(leaf, DCM_InstanceNumber, structure);
                        break;
                    case ERT_RTPlan:
                        FillNumber(leaf, DCM_InstanceNumber, plan);
                        break;
                    case ERT_StoredPrint:
                        FillNumber(leaf, DCM_InstanceNumber, print);
                        break;
                    // Reports, presentation states, waveforms, treatment records and key object
                    // documents get no invented number; an empty one stays empty.
                    default:
                        break;
                    }
                }
            }
        }
    }
}

namespace {

// The new DICOMDIR is made under a name of its own beside the old one and
// renamed over it once it is whole on disk, so that the medium has its
// DICOMDIR, old or new, at every moment.
fs::path NewDicomDirPath(const fs::path& path)
{
    fs::path candidate = path;
    // Appends to the name without a separator, so DICOMDIR becomes DICOMDIR.new in the same
    // folder. Staying in one folder keeps both names on one file system, which the later rename
    // requires.
    candidate += ".new";
    return candidate;
}

// What an interrupted run left beside the DICOMDIR: a new one not yet
// renamed into place (and what the library made while writing it) goes; a
// DICOMDIR that an earlier form of this writer had moved aside comes back
// when the folder has none, and goes otherwise.
void RemoveLeftovers(const fs::path& path)
{
    std::error_code ec;
    const std::string newName = NewDicomDirPath(path).filename().string();
    const std::string oldPrefix = path.filename().string() + ".old";
    std::vector<fs::path> newOnes, oldOnes;
    // The names are collected first and acted on afterwards, because what a running directory
    // iterator shows of entries removed or renamed meanwhile is not defined. A folder that cannot
    // be read yields no names, and nothing is done.
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(newName, 0) == 0)
            newOnes.push_back(it->path());
        else if (name.size() > oldPrefix.size() && name.rfind(oldPrefix, 0) == 0 &&
                 name.find_first_not_of("0123456789", oldPrefix.size()) == std::string::npos)
            oldOnes.push_back(it->path());
    }
    for (const fs::path& leftover : newOnes)
        fs::remove(leftover, ec);
    std::sort(oldOnes.begin(), oldOnes.end());
    for (const fs::path& aside : oldOnes) {
        // Asked again for each candidate: once one has been renamed into place the DICOMDIR
        // exists, and the remaining ones are removed.
        if (!fs::exists(path, ec) && fs::is_regular_file(aside, ec)) {
            fs::rename(aside, path, ec);
            if (!ec)
                continue;
        }
        fs::remove(aside, ec);
    }
}

// Flushes a file or folder to the medium; false when it cannot.
bool SyncToDisk(const fs::path& path, bool folder)
{
    // Reading rights are enough for fsync. O_DIRECTORY makes the opening fail if a path meant as a
    // folder is something else.
    const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Removes the new DICOMDIR of a run that does not put it in place.
class TNewDicomDir {
public:
    explicit TNewDicomDir(const fs::path& path) : Path(path) {}
    ~TNewDicomDir()
    {
        if (Keep)
            return;
        // The error code form does not throw, which a destructor must not do, and a file that was
        // never written is no error either.
        std::error_code ec;
        fs::remove(Path, ec);
    }
    // A copy would remove the same path a second time, possibly while the other object still needs
    // the file.
    TNewDicomDir(const TNewDicomDir&) = delete;
    TNewDicomDir& operator=(const TNewDicomDir&) = delete;
    const fs::path Path;
    bool Keep = false;
};

// Writes the filled DICOMDIR under its new name, flushed to disk. The
// library's object is gone when this returns: its destructor may write.
bool WriteNewDicomDir(DcmDicomDir& dicomDir, const fs::path& newPath)
{
    // The library writes to the name given when the object was constructed, so newPath must be
    // that same path. The DICOM standard prescribes explicit VR little endian for a DICOMDIR.
    OFCondition cond = dicomDir.write(EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_withoutGL);
    if (cond.bad() || dicomDir.error().bad())
        return false;
    std::error_code ec;
    // The flush has to come before the rename. Otherwise a power failure could leave the final
    // name pointing at data that never reached the medium, with the old DICOMDIR already gone.
    return fs::is_regular_file(newPath, ec) && SyncToDisk(newPath, false);
}

}  // namespace

bool CreateDicomDirFile(const std::string& dicomDirFileName, const std::string& fileListText, std::string& errorText,
                        const TDcmDirWriteProgress& progress, TDcmDirIdCounters& counters)
{
    std::error_code ec;
    // Made absolute because a bare DICOMDIR has an empty parent path, while the folder is needed
    // for the leftovers, the file ids and the flush.
    const fs::path dicomDirPath = fs::absolute(fs::path(dicomDirFileName), ec);
    const fs::path folder = dicomDirPath.parent_path();
    // Comes before the test for an old DICOMDIR, since it may bring one back, and before the
    // library's object is made, which must find no file under the new name.
    RemoveLeftovers(dicomDirPath);
    const bool hadOld = fs::exists(dicomDirPath, ec);
    // The old DICOMDIR is replaced by a rename in its folder: a folder that
    // takes no new file cannot replace it.
    if (hadOld && ::access(folder.c_str(), W_OK | X_OK) != 0) {
        errorText += Tr("Unable to delete existing DICOMDIR file:") + " " + dicomDirFileName;
        return false;
    }
    // Always answers false, so that a caller can report the reason and leave in one statement.
    const auto cannotCreate = [&](const std::string& why) {
        errorText += "\n" + Tr("Cannot create DICOMDIR file:") + " " + dicomDirFileName;
        if (!why.empty())
            errorText += " (" + why + ")";
        return false;
    };
    std::vector<std::string> lines;
    {
        // One file name per line, with blank lines dropped and a carriage return at the end
        // removed: the lines A\r, \r and B give A and B.
        std::istringstream in(fileListText);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
    }
    // Declared outside the block that holds the library's object and so destroyed after it.
    // Whatever that object's destructor still writes is therefore removed too when the run fails
    // or is cancelled.
    TNewDicomDir made(NewDicomDirPath(dicomDirPath));
    try {
        bool written = false;
        {
            // The new name holds no file now: DCMTK starts an empty DICOMDIR
            // and writes it only when asked below.
            DcmDicomDir dicomDir(OFFilename(made.Path.string().c_str()), kDcmDirFileSetId);
            DcmDirectoryRecord& root = dicomDir.getRootRecord();
            // The three counts decide below whether the tree may replace the index. With three
            // lines, one missing and two refused, present is 2, refused 2 and filed 0, and the run
            // stops. An empty list stops at neither test and gives a DICOMDIR without records.
            std::size_t filed = 0;
            std::size_t refused = 0;
            std::size_t present = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string& fileName = lines[i];
                // Asked before each file with its index counted from 0; an answer of false ends
                // the run, and the old DICOMDIR has not been touched by then.
                if (progress && !progress(fileName, i, lines.size()))
                    return cannotCreate(hadOld ? Tr("cancelled; the DICOMDIR that was there is kept") : Tr("cancelled"));
                // A listed file that does not exist is passed over without a message and does not
                // count as refused.
                if (!fs::is_regular_file(fileName, ec))
                    continue;
                ++present;
                const fs::path absolute = fs::absolute(fs::path(fileName), ec);
                // The relation is worked out from the path texts alone, without following symbolic
                // links. A file outside the folder gets a leading dot-dot, which
                // RelativePathToFileId answers with an empty id.
                const std::string fileId = RelativePathToFileId(absolute.lexically_relative(folder).generic_string());
                std::string fileError;
                if (fileId.empty()) {
                    fileError = Tr("Error when reading file:") + " " + fileName;
                } else if (!IsValidDicomFileId(fileId)) {
                    // The record would name a file that does not exist.
                    fileError = Tr("File name not valid in a DICOMDIR (up to eight characters A-Z, 0-9 and _ per "
                                   "folder and file name):") +
                                " " + fileName;
                } else if (AddFileToDicomDir(root, absolute.string(), fileId, fileError)) {
                    ++filed;
                    continue;
                }
                // One refused file does not end the run. Its message is added to the error text,
                // so a successful answer can come with a text that names the files left out.
                ++refused;
                errorText += "\n" + fileError;
            }
            // Files were given and every one was refused: a DICOMDIR without
            // records would pass for the medium's index.
            if (filed == 0 && refused > 0)
                return cannotCreate(Tr("none of the files could be filed"));
            // Nor does a list none of whose files is there replace the index.
            if (!lines.empty() && present == 0)
                return cannotCreate(Tr("none of the listed files exists"));
            InventMissingAttributes(root, counters);
            written = WriteNewDicomDir(dicomDir, made.Path);
        }
        if (!written) {
            errorText = Tr("Cannot create DICOMDIR file:") + " " + dicomDirFileName;
            return false;
        }
        // On POSIX the rename replaces an existing file in one step. The library's object was
        // destroyed at the end of the block above, so nothing writes to the new name any more.
        fs::rename(made.Path, dicomDirPath, ec);
        if (ec) {
            errorText += "\n" + Tr(hadOld ? "Unable to delete existing DICOMDIR file:" : "Cannot create DICOMDIR file:") +
                         " " + dicomDirFileName + " (" + ec.message() + ")";
            return false;
        }
        // Set only after the rename has succeeded; on the earlier exits the destructor removes the
        // new file.
        made.Keep = true;
        // Makes the renamed directory entry itself durable. The result is not looked at, because
        // the new DICOMDIR is already in place.
        SyncToDisk(folder, true);
        return true;
    } catch (const std::exception& e) {
        errorText += "\n" + std::string(e.what());
        return false;
    } catch (...) {
        return false;
    }
}
