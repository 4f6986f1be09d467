// The DICOMDIR browser XML and its record tree.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dicom/DcmXmlInfo.h"
#include "dicomdir/DcmDirTree.h"

namespace {

// The value goes in as it stands, without escaping, so a caller must not pass text holding `<` or
// `&` unless it means it as markup.
std::string Tag(const char* group, const char* element, const std::string& value)
{
    return std::string("<dicom_tag group=\"") + group + "\" element=\"" + element + "\">" + value + "</dicom_tag>";
}

// The record type comes first and the text in `more` follows it inside the same item. The
// attributes are pasted straight after the element name, so they must start with a space, as in "
// Checked=\"1\"".
std::string TreeRecord(const std::string& type, const std::string& more = "", const std::string& attributes = "")
{
    return "<dicom_item" + attributes + ">" + Tag("0x0004", "0x1430", type) + more + "</dicom_item>";
}

// The default class is CT, which decides the outcome wherever series are broken up: images of this
// class stay together in their series, others get a series each.
std::string Image(const std::string& sopClass = kCTImageStorageUid, const std::string& attributes = "")
{
    return TreeRecord("IMAGE", Tag("0x0004", "0x1510", sopClass), attributes);
}

// A series made without `more` carries no identifier, date or modality. That is enough for the
// tree, since the place of a record in the sequence decides where it belongs.
std::string TreeSeries(const std::string& more = "", const std::string& attributes = "")
{
    return TreeRecord("SERIES", more, attributes);
}

// The records lie side by side in one flat sequence. Nothing in the text says which patient a
// study belongs to, so the order in which a test joins its records is the hierarchy it asks for.
std::string Doc(const std::string& records)
{
    return "<dicom_item><dicom_sequence group=\"0x0004\" element=\"0x1220\">" + records +
           "</dicom_sequence></dicom_item>";
}

// Collects the messages of one call. The handler holds a pointer to this object, so the object
// must stay in place and outlive every call that is given the handler.
struct TErrors {
    std::vector<std::string> messages;
    TRQErrorEvent Handler()
    {
        return [this](void*, TRQError& error) { messages.push_back(error.ErrorMessage.Message); };
    }
};

// Counts the records of all levels, since they lie flat in the sequence. A missing sequence gives
// -1 and an empty one 0, so a test can tell a document without records from one that lost its
// sequence.
int TreeRecordCount(const std::string& xml)
{
    TDcmXmlInfo info(xml);
    if (!info.OpenSequence(false, TDicomTag(0x0004, 0x1220)))
        return -1;
    int n = 0;
    // The argument is false for the first item and true for the later ones. Each item is closed
    // again before the next is opened, so the reader is back at the level of the sequence on every
    // pass.
    for (bool first = true; info.OpenNextItem(!first); first = false) {
        ++n;
        info.CloseItem();
    }
    return n;
}

}  // namespace

TEST(DcmDirTree, TreeByDocumentOrderAndSkippedTypes)
{
    // Four leaf records follow the first series, yet two children are expected there, so a
    // record's type text decides whether it is taken or passed over. The second series and the
    // last one have no images; they stand before another study and at the end of the document, so
    // both ways of ending a series are covered.
    const std::string xml = Doc(TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries() + Image() + TreeRecord(" IMAGE ") +
                                TreeRecord("image") + TreeRecord("SR DOCUMENT") + TreeSeries() + TreeRecord("STUDY") + TreeSeries() +
                                Image() + TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries());
    TDirItemList patients;
    TErrors errors;
    ASSERT_TRUE(FillPatientList(xml, patients, false, errors.Handler()));
    EXPECT_TRUE(errors.messages.empty());
    // The sizes that later lines index by are asserted, not just expected: a wrong count has to
    // end the test before an index runs past the end of a list.
    ASSERT_EQ(patients.size(), 2u);
    ASSERT_EQ(patients[0]->Children.size(), 2u);
    // The series without images is never attached.
    ASSERT_EQ(patients[0]->Children[0]->Children.size(), 1u);
    EXPECT_EQ(patients[0]->Children[0]->Children[0]->Children.size(), 2u);
    EXPECT_EQ(patients[0]->Children[1]->Children.size(), 1u);
    EXPECT_EQ(patients[1]->Children.size(), 1u);
    // The last study stays in the tree although its only series was dropped. Being empty removes a
    // series, but not the study above it.
    EXPECT_TRUE(patients[1]->Children[0]->Children.empty());
    // The parent link points at the very item held in the patient list, not at a copy of it.
    EXPECT_EQ(patients[0]->Children[0]->Parent, patients[0].Get());
}

TEST(DcmDirTree, RefusedDocuments)
{
    // Text that is not XML gives the same message as a document without the sequence. In the
    // fourth case the second study closes the series before it, so the image that follows directly
    // has no series to go into.
    struct {
        std::string xml;
        const char* message;
    } cases[] = {
        {"<dicom_item/>", "Couldn't find directory record sequence."},
        {"not xml <", "Couldn't find directory record sequence."},
        {Doc(TreeRecord("STUDY")), "Erroneous directory record XML"},
        {Doc(TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries() + Image() + TreeRecord("STUDY") + Image()),
         "Erroneous directory record XML"},
        // A new patient closes the former patient's study: its series has no study.
        {Doc(TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries() + Image() + TreeRecord("PATIENT") + TreeSeries() + Image()),
         "Erroneous directory record XML"},
    };
    // Each refusal must report exactly once: a second message for the same fault would fail the
    // size check, and no message would make the index below it invalid.
    for (const auto& entry : cases) {
        TDirItemList patients;
        TErrors errors;
        EXPECT_FALSE(FillPatientList(entry.xml, patients, false, errors.Handler())) << entry.xml;
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0], entry.message);
        // The list may hold patients even after a refusal. Where the second patient was reached,
        // the series that caused the fault must not have been hung below it; the other cases skip
        // this check.
        if (patients.size() == 2) {
            EXPECT_TRUE(patients[1]->Children.empty());
        }
    }
}

TEST(DcmDirTree, BreakUpSplitsNonCtSeries)
{
    const std::string mr = "1.2.840.10008.5.1.4.1.1.4";
    // The first series holds three images of one class that is not CT. The second mixes them: CT,
    // another class, CT.
    const std::string xml =
        Doc(TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries(Tag("0x0020", "0x000E", "S1")) + Image(mr) + Image(mr) +
            Image(mr) + TreeSeries(Tag("0x0020", "0x000E", "S2")) + Image() + Image("1.2.840.10008.5.1.4.1.1.1") + Image());
    // Both lists are filled from the same text, so the flag alone accounts for any difference
    // between them.
    TDirItemList on, off;
    ASSERT_TRUE(FillPatientList(xml, on, true, nullptr));
    ASSERT_TRUE(FillPatientList(xml, off, false, nullptr));
    const TDirItem& study = *on[0]->Children[0];
    // Three copies for the three images of the first series, one for the odd image of the second,
    // and one series for its two CT images: 3 + 1 + 1 = 5.
    ASSERT_EQ(study.Children.size(), 5u);
    // Children 0 to 2 come from the first series, each holding one of its three images.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(study.Children[i]->Children.size(), 1u);
    // The DX image's copy comes first; the CT series follows when it ends.
    EXPECT_EQ(study.Children[3]->Children.size(), 1u);
    // The two CT images were separated by the image of another class, yet they end up in one
    // series: the odd image is taken out without cutting the CT series in two.
    EXPECT_EQ(study.Children[4]->Children.size(), 2u);
    EXPECT_NE(study.Children[4]->GetXml().find("S2"), std::string::npos);
    // Without breaking up, the two series stay as recorded, and the first keeps its three images.
    EXPECT_EQ(off[0]->Children[0]->Children.size(), 2u);
    EXPECT_EQ(off[0]->Children[0]->Children[0]->Children.size(), 3u);
}

TEST(DcmDirTree, CheckAttributesAndCheckRules)
{
    // A number above zero sets the flag. Zero, a negative number, a word and an empty value all
    // leave it unset, without being an error.
    for (const auto& [value, expected] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"2", true}, {"0", false}, {"-1", false}, {"yes", false}, {"", false}})
        EXPECT_EQ(ReadCheckedAttribute(TreeRecord("SERIES", "", " Checked=\"" + value + "\"")), expected) << value;
    // A record without the attribute counts as unchecked.
    EXPECT_FALSE(ReadCheckedAttribute(TreeRecord("SERIES")));
    EXPECT_TRUE(ReadArchivedAttribute(TreeRecord("SERIES", "", " Archived=\"1\"")));
    // The flag is read from the record's start tag; names that only begin or
    // end alike, other quoting, spaces, entities and a declaration in front.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
             {"<dicom_item CheckedBy=\"1\"/>", false},
             {"<dicom_item XChecked=\"1\" Checked=\"0\"/>", false},
             {"<dicom_item Other=\"Checked=1\" Checked='1'/>", true},
             {"<dicom_item  Checked = \"3\" >x</dicom_item>", true},
             {"<dicom_item Checked=\"&#49;\"/>", true},
             {"<?xml version=\"1.0\"?><dicom_item Checked=\"1\"/>", true},
             {"<dicom_item><x Checked=\"1\"/></dicom_item>", false},
             {"<dicom_item Checked=\"1", false},
         })
        EXPECT_EQ(ReadCheckedAttribute(text), expected) << text;

    // One study with two series, the first of two images and the second of one, so that a series
    // can be partly checked while its neighbour is untouched.
    const std::string xml =
        Doc(TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries() + Image() + Image() + TreeSeries() + Image());
    TDirItemList patients;
    ASSERT_TRUE(FillPatientList(xml, patients, false, nullptr));
    TDirItem& patient = *patients[0];
    TDirItem& series1 = *patient.Children[0]->Children[0];
    TDirItem& series2 = *patient.Children[0]->Children[1];
    // One of two images is checked: the series flag stays off, and the state is 1, which stands
    // for partly checked. State 0 means checked and 2 means nothing checked, as the other checks
    // show.
    SetItemChecked(*series1.Children[0], true);
    EXPECT_FALSE(series1.Checked);
    EXPECT_EQ(GetItemCheckState(series1), 1);
    // With its last open image checked, the series becomes checked without being set itself. The
    // study does not follow yet, because the second series is still open.
    SetItemChecked(*series1.Children[1], true);
    EXPECT_TRUE(series1.Checked);
    EXPECT_FALSE(patient.Children[0]->Checked);
    // Setting a series works in both directions: the image below it is checked too, which the
    // count of the result relies on, and since no open series is left the flag climbs through the
    // study to the patient.
    SetItemChecked(series2, true);
    EXPECT_TRUE(patient.Checked);
    EXPECT_EQ(GetItemCheckState(patient), 0);
    // Taking one check away clears the flags above it, up to the patient, but leaves the other
    // image and the other series as they were.
    SetItemChecked(*series1.Children[0], false);
    EXPECT_FALSE(series1.Checked);
    EXPECT_FALSE(patient.Checked);
    EXPECT_TRUE(series1.Children[1]->Checked);
    EXPECT_TRUE(series2.Checked);

    // Result: the checked records with the records above them.
    const std::string result = GetResultXml(patients);
    // The first series is itself unchecked by now and is in the result only because it stands
    // above a checked image.
    EXPECT_EQ(TreeRecordCount(result), 6);  // patient, study, series1 + image, series2 + image
    TDirItemList again;
    // The result can be read like any other document, which needs the records to come out in their
    // order from patient to image. The unchecked image is gone, so the first series comes back
    // with one child instead of two.
    ASSERT_TRUE(FillPatientList(result, again, false, nullptr));
    EXPECT_EQ(again[0]->Children[0]->Children[0]->Children.size(), 1u);
}

TEST(DcmDirTree, ResultOfNothingCheckedAndOfLoadedChecks)
{
    TDirItemList none;
    // An empty list still gives a document with the record sequence in it; otherwise the count
    // would be -1.
    const std::string empty = GetResultXml(none);
    EXPECT_EQ(TreeRecordCount(empty), 0);

    // The flag stands on the patient alone. Reading it does not pass it down as SetItemChecked
    // would: the patient's state is 0 by its own flag, while the study below has state 2.
    const std::string xml = Doc(TreeRecord("PATIENT", "", " Checked=\"1\"") + TreeRecord("STUDY") + TreeSeries() + Image());
    TDirItemList patients;
    ASSERT_TRUE(FillPatientList(xml, patients, false, nullptr));
    EXPECT_EQ(GetItemCheckState(*patients[0]), 0);
    EXPECT_EQ(GetItemCheckState(*patients[0]->Children[0]), 2);
    // Only the patient record is written. A checked record brings the records above it into the
    // result, not the unchecked ones below it.
    EXPECT_EQ(TreeRecordCount(GetResultXml(patients)), 1);
}

TEST(DcmDirTree, SeriesOrderNewestFirstUndatedLastStable)
{
    // The date and time are left out entirely when empty, so an undated series here has no date
    // element at all. The series identifier serves as a label to recognise each item after
    // sorting.
    auto series = [](const std::string& date, const std::string& time, const std::string& id) {
        TDirItemPtr item(new TDirItem());
        std::string more = Tag("0x0020", "0x000E", id);
        if (!date.empty())
            more += Tag("0x0008", "0x0021", date);
        if (!time.empty())
            more += Tag("0x0008", "0x0031", time);
        item->SetXml(TreeSeries(more));
        return item;
    };
    // The entries are mixed on purpose: two with the same date, two on one day of which one has a
    // time, two without a date, and one whose date cannot exist.
    TDirItemList list = {
        series("", "", "undated1"),         series("20091231", "", "old"),           series("20100101", "", "newday"),
        series("20101301", "", "badmonth"), series("20100101", "120000", "newtime"), series("", "", "undated2"),
        series("20091231", "", "old2")};
    EXPECT_TRUE(IsSeriesNewer(*list[2], *list[1]));
    // For equal dates neither series is newer than the other. Sorting needs this: a comparison
    // that is true both ways is no valid order, and the two could not keep their places.
    EXPECT_FALSE(IsSeriesNewer(*list[1], *list[6]));
    EXPECT_FALSE(IsSeriesNewer(*list[6], *list[1]));
    EXPECT_FALSE(IsSeriesNewer(*list[3], *list[0]));  // month 13: undated
    // On 20100101 the series with the time 120000 comes before the one without a time. "old" stays
    // before "old2", and the three undated ones keep the order 1, 4, 6 they had in the list.
    SortSeriesNewestFirst(list);
    std::vector<std::string> order;
    for (const TDirItemPtr& item : list) {
        // The label is read back from the item's own XML, which shows that whole items were moved.
        TDcmXmlInfo info(item->GetXml());
        order.push_back(info.GetTagValue(TDicomTag(0x0020, 0x000E)));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"newtime", "newday", "old", "old2", "undated1", "badmonth", "undated2"}));
}

TEST(DcmDirTree, StudyModalities)
{
    // "CT " and "ct" have to fall together as one CT. The third series names no modality, so DX
    // can only come from the image record below it that carries its own.
    const std::string xml =
        Doc(TreeRecord("PATIENT") + TreeRecord("STUDY") + TreeSeries(Tag("0x0008", "0x0060", "CT ")) + Image() +
            TreeSeries(Tag("0x0008", "0x0060", "ct")) + Image() + TreeSeries() + Image() +
            TreeRecord("IMAGE", Tag("0x0008", "0x0060", "DX")) + TreeSeries(Tag("0x0008", "0x0060", "CR")) + Image());
    // Breaking up copies series records, which must neither add a modality to the list nor lose
    // the one that stands at an image.
    for (bool breakUp : {false, true}) {
        SCOPED_TRACE(breakUp ? "broken up" : "as stored");
        TDirItemList patients;
        ASSERT_TRUE(FillPatientList(xml, patients, breakUp, nullptr));
        std::vector<std::string> list;
        GetActiveModalities(patients, list);
        // The list is sorted and free of duplicates: CR is last in the document but first here.
        EXPECT_EQ(list, (std::vector<std::string>{"CR", "CT", "DX"}));
        // Items that carry only their XML give the same list.
        std::function<void(TDirItem&)> forget = [&](TDirItem& item) {
            // The flag says whether Modality may be relied on. The false text "XX" would turn up
            // in the list if the stored value were still used, so an unchanged list proves that
            // the modality was read again from the XML.
            item.ModalityRead = false;
            item.Modality = "XX";
            for (const TDirItemPtr& child : item.Children)
                forget(*child);
        };
        for (const TDirItemPtr& patient : patients)
            forget(*patient);
        // Emptied so that the second comparison sees the second call's result alone.
        list.clear();
        GetActiveModalities(patients, list);
        EXPECT_EQ(list, (std::vector<std::string>{"CR", "CT", "DX"}));
    }
}

TEST(DcmDirTree, InactiveRecordsGoWithTheirLowerRecords)
{
    const std::string off = Tag("0x0004", "0x1410", "0");
    // Only the first patient record is marked with 0, yet its study, series and image must go with
    // it although they carry no mark. Below the second patient a series goes with its image, then
    // a single image goes alone. The study whose flag is "x" stays: a value that is not a number
    // does not make a record inactive.
    const std::string xml = Doc(TreeRecord("PATIENT", off) + TreeRecord("STUDY") + TreeSeries() + Image() + TreeRecord("PATIENT") +
                                TreeRecord("STUDY") + TreeSeries(off) + Image() + TreeSeries() + Image(kCTImageStorageUid) +
                                TreeRecord("IMAGE", off + Tag("0x0004", "0x1510", kCTImageStorageUid)) +
                                TreeRecord("STUDY", Tag("0x0004", "0x1410", "x")) + TreeSeries() + Image());
    const std::string active = RemoveInactiveRecords(xml);
    TDirItemList patients;
    // The filling doubles as a check of what was left out. Had only the marked records been
    // removed, the first patient's study would stand without a patient and the document would be
    // refused.
    ASSERT_TRUE(FillPatientList(active, patients, false, nullptr));
    ASSERT_EQ(patients.size(), 1u);
    ASSERT_EQ(patients[0]->Children.size(), 2u);
    // Of the two series the unmarked one is left, and of its two images the one without a mark.
    ASSERT_EQ(patients[0]->Children[0]->Children.size(), 1u);
    EXPECT_EQ(patients[0]->Children[0]->Children[0]->Children.size(), 1u);
    EXPECT_EQ(patients[0]->Children[1]->Children.size(), 1u);

    const std::string allOff = Doc(TreeRecord("PATIENT", off) + TreeRecord("STUDY", off));
    // The sequence itself stays when all its records go: 0 and not -1.
    EXPECT_EQ(TreeRecordCount(RemoveInactiveRecords(allOff)), 0);
}

// ---- The record tree filled from read records equals the one filled from
// their data set tree ----

namespace {

// One directory record as a test writes it down; MakeRecords turns it into a data set item.
struct TRecordValues {
    const char* Type;  // nullptr: an item without a record type
    std::vector<std::pair<DcmTagKey, std::string>> Values;
};

// A DICOMDIR data set in memory: the records in the Directory Record
// Sequence in the order given, with the data set's own values.
TDicomDirRecordsPtr MakeRecords(const std::vector<TRecordValues>& records,
                                const std::vector<std::pair<DcmTagKey, std::string>>& dataSetValues = {},
                                bool withSequence = true)
{
    // The file object owns its data set, and the pointer taken from it is valid because the file
    // lives on in the object returned at the end.
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset* dataset = file->getDataset();
    for (const auto& [tag, value] : dataSetValues)
        dataset->putAndInsertString(tag, value.c_str());
    // Without the sequence the data set has its own values only, which is a fault for the filling,
    // unlike a sequence without items.
    if (withSequence) {
        auto* sequence = new DcmSequenceOfItems(DCM_DirectoryRecordSequence);
        for (const TRecordValues& values : records) {
            auto* item = new DcmItem();
            // Marks the record as in use, so no record made here is an inactive one.
            item->putAndInsertUint16(DCM_RecordInUseFlag, 0xFFFF);
            if (values.Type)
                item->putAndInsertString(DCM_DirectoryRecordType, values.Type);
            for (const auto& [tag, value] : values.Values)
                item->putAndInsertString(tag, value.c_str());
            // The sequence takes over the item, and the data set takes over the sequence further
            // down, so nothing is deleted here.
            sequence->append(item);
        }
        dataset->insert(sequence);
    }
    return std::make_shared<const TDicomDirRecords>(std::move(file));
}

// Compares two trees level by level. `where` grows into a path such as "no record/0/1", which
// tells the place of a difference. The size assertion ends only the call it stands in, so a branch
// with unequal counts is left before it is indexed while its neighbours are still compared.
void ExpectSameItems(const TDirItemList& fromTree, const TDirItemList& fromRecords, const std::string& where)
{
    ASSERT_EQ(fromTree.size(), fromRecords.size()) << where;
    for (std::size_t i = 0; i < fromTree.size(); ++i) {
        const std::string at = where + "/" + std::to_string(i);
        EXPECT_EQ(fromTree[i]->GetXml(), fromRecords[i]->GetXml()) << at;
        EXPECT_EQ(fromTree[i]->Modality, fromRecords[i]->Modality) << at;
        EXPECT_EQ(fromTree[i]->ModalityRead, fromRecords[i]->ModalityRead) << at;
        EXPECT_EQ(fromTree[i]->Checked, fromRecords[i]->Checked) << at;
        EXPECT_EQ(fromTree[i]->Archived, fromRecords[i]->Archived) << at;
        // The two trees consist of different items, so their parent pointers can never be equal;
        // what can be compared is whether there is a parent.
        EXPECT_EQ(fromTree[i]->Parent == nullptr, fromRecords[i]->Parent == nullptr) << at;
        ExpectSameItems(fromTree[i]->Children, fromRecords[i]->Children, at);
    }
}

}  // namespace

TEST(DcmDirTree, RecordsFillTheSameItemsAsTheirDataSetTree)
{
    const std::string dx = UID_DigitalXRayImageStorageForPresentation;
    const TRecordValues patient{"PATIENT", {{DCM_PatientID, "P1"}, {DCM_PatientName, "Doe^Jane"}}};
    const TRecordValues study{"STUDY", {{DCM_StudyDate, "20240102"}, {DCM_StudyDescription, "Bitewings"}}};
    auto series = [](const std::string& modality, const std::string& date) {
        return TRecordValues{"SERIES", {{DCM_Modality, modality}, {DCM_SeriesDate, date}}};
    };
    auto image = [](const std::string& sopClass, const std::string& file) {
        return TRecordValues{"IMAGE", {{DCM_ReferencedSOPClassUIDInFile, sopClass}, {DCM_ReferencedFileID, file}}};
    };
    // The later members have defaults, so a case states only what is special about it. "no record"
    // keeps an empty sequence and is no fault, while "no record sequence" sets WithSequence to
    // false and Fault to true.
    struct TCase {
        const char* Name;
        std::vector<TRecordValues> Records;
        std::vector<std::pair<DcmTagKey, std::string>> DataSetValues{};
        bool WithSequence = true;
        // Whether both fillings report a fault.
        bool Fault = false;
    };
    const std::vector<TCase> cases = {
        {"two patients, split and kept series",
         {patient, study, series("DX", "20240102"), image(dx, "A\\1"), image(dx, "A\\2"), image(dx, "A\\3"),
          series("CT", "20240103"), image(kCTImageStorageUid, "B\\1"), image(kCTImageStorageUid, "B\\2"),
          TRecordValues{"PATIENT", {{DCM_PatientID, "P2"}}}, study, series("", ""),
          TRecordValues{"IMAGE", {{DCM_Modality, "IO"}, {DCM_ReferencedFileID, "C\\1"}}}}},
        {"values as stored: padded modality, empty study, a series without images",
         {patient, TRecordValues{"STUDY", {}}, TRecordValues{"SERIES", {{DCM_Modality, " PX "}}}, image(dx, "D\\1"),
          series("DX", "20230101"), TRecordValues{"PRIVATE", {}}, TRecordValues{nullptr, {{DCM_PatientID, "none"}}}}},
        {"texts decoded by the data set's character set",
         {TRecordValues{"PATIENT", {{DCM_PatientName, "M\xFCller^J\xF6rg"}}}, study, series("DX", ""), image(dx, "E")},
         {{DCM_SpecificCharacterSet, "ISO_IR 100"}}},
        {"a record with a character set of its own",
         {TRecordValues{"PATIENT",
                      {{DCM_SpecificCharacterSet, "ISO_IR 100"}, {DCM_PatientName, "\xC5ngstr\xF6m"}}},
          study, series("DX", ""), image(dx, "F")},
         {{DCM_SpecificCharacterSet, "ISO_IR 192"}}},
        {"a series before any study", {patient, series("DX", ""), image(dx, "G")}, {}, true, true},
        {"a study before any patient", {study, series("DX", ""), image(dx, "H")}, {}, true, true},
        {"an image before any series", {patient, study, image(dx, "I")}, {}, true, true},
        {"no record", {}},
        {"no record sequence", {}, {}, false, true},
    };
    for (const TCase& c : cases) {
        // Both fillings start from this one set of records, so a difference between them cannot
        // come from the input.
        const TDicomDirRecordsPtr records = MakeRecords(c.Records, c.DataSetValues, c.WithSequence);
        for (bool breakUp : {false, true}) {
            const std::string where = std::string(c.Name) + (breakUp ? " (split)" : "");
            std::vector<std::string> treeErrors, recordErrors;
            // Joins the four parts of an error into one text, so that comparing the lists compares
            // component, function and details as well as the message. The vector is held by
            // reference and must outlive the handler.
            auto collect = [](std::vector<std::string>& into) -> TRQErrorEvent {
                return [&into](void*, TRQError& error) {
                    into.push_back(error.ErrorMessage.Message + "|" + error.ErrorMessage.Component + "|" +
                                   error.ErrorMessage.Function + "|" + error.ErrorMessage.Details);
                };
            };
            TDirItemList fromTree, fromRecords;
            // This filling takes the way through an XML tree of the whole data set, the next one
            // works from the records directly.
            const bool treeOk = FillPatientList(records->MakeXmlTree(), fromTree, breakUp, collect(treeErrors));
            const bool recordsOk = FillPatientList(records, fromRecords, breakUp, collect(recordErrors));
            // Equality alone would also hold if both fillings failed in the same way, so the
            // outcome is first checked against the one the case states.
            EXPECT_EQ(treeOk, !c.Fault) << where;
            EXPECT_EQ(treeErrors.size(), c.Fault ? 1u : 0u) << where;
            EXPECT_EQ(treeOk, recordsOk) << where;
            EXPECT_EQ(treeErrors, recordErrors) << where;
            // Runs for the faulty cases too: whatever was filled before the fault has to be the
            // same on both sides.
            ExpectSameItems(fromTree, fromRecords, where);
        }
    }
}

TEST(DcmDirTree, RecordsGiveUtf8TextsAndOneSeriesPerSplitImage)
{
    // What the filling gives, beyond being equal to the tree's filling.
    const std::string dx = UID_DigitalXRayImageStorageForPresentation;
    // In ISO_IR 100 the name holds the single bytes FC and F6. As UTF-8 they become C3 BC and C3
    // B6, which is what the item's XML must contain.
    const TDicomDirRecordsPtr records = MakeRecords(
        {{"PATIENT", {{DCM_PatientName, "M\xFCller^J\xF6rg"}}},
         {"STUDY", {}},
         {"SERIES", {{DCM_Modality, " DX "}}},
         {"IMAGE", {{DCM_ReferencedSOPClassUIDInFile, dx}, {DCM_ReferencedFileID, "A\\1"}}},
         {"IMAGE", {{DCM_ReferencedSOPClassUIDInFile, dx}, {DCM_ReferencedFileID, "A\\2"}}}},
        {{DCM_SpecificCharacterSet, "ISO_IR 100"}});
    TErrors errors;
    TDirItemList patients;
    ASSERT_TRUE(FillPatientList(records, patients, true, errors.Handler()));
    EXPECT_TRUE(errors.messages.empty());
    ASSERT_EQ(patients.size(), 1u);
    EXPECT_EQ(TDcmXmlInfo(patients[0]->GetXml()).GetTagValue(TDicomTag(0x0010, 0x0010)), "M\xC3\xBCller^J\xC3\xB6rg");
    ASSERT_EQ(patients[0]->Children.size(), 1u);
    const TDirItem& study = *patients[0]->Children[0];
    // Split: one series per image, each a copy of the series record.
    ASSERT_EQ(study.Children.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const TDirItem& split = *study.Children[i];
        // The modality is stored as " DX " and is expected without its padding.
        EXPECT_EQ(split.Modality, "DX");
        EXPECT_EQ(split.Parent, &study);
        ASSERT_EQ(split.Children.size(), 1u);
        // The first series must hold "A\\1" and the second "A\\2": the images keep their order and
        // none is repeated.
        EXPECT_EQ(TDcmXmlInfo(split.Children[0]->GetXml()).GetTagValue(TDicomTag(0x0004, 0x1500)),
                  "A\\" + std::to_string(i + 1));
    }
    // An item set to a text keeps the text, not its record.
    TDirItem item = *study.Children[0];
    // The item is a copy of the first split series, which began with a record as its source. Any
    // text unlike that record will do here.
    item.SetXml(Doc(""));
    EXPECT_EQ(item.GetXml(), Doc(""));
}
