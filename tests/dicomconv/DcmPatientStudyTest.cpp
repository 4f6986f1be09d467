// Patient and study records to and from their DICOM data sets.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/ConversionTestHelpers.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "image/dicom/DicomConverter.h"
#include "dicomconv/TestRecord.h"
#include "settings/ValueConversions.h"

namespace dcm_patient_study_test {

namespace {

// Exercises both directions of the conversion between patient or study records and the DICOM data
// set that a record carries as XML. The writing tests set record fields, call PatientToDicomData
// or StudyToDicomData and look at the tags of the stored data set. The reading tests build a
// TDcmXmlInfo, attach its XML to a record and call DicomDataToPatient or DicomDataToStudy before
// they look at the fields. The attaching has to come first, because a read without a data set
// returns true and alters nothing. Rows of a case table often share one record, so a row also
// shows that values of the row before are replaced.
constexpr TDicomTag kPatientId(0x0010, 0x0020);
constexpr TDicomTag kOtherIds(0x0010, 0x1000);
constexpr TDicomTag kPatientName(0x0010, 0x0010);
constexpr TDicomTag kBirthDate(0x0010, 0x0030);
constexpr TDicomTag kSex(0x0010, 0x0040);
constexpr TDicomTag kPhones(0x0010, 0x2154);
constexpr TDicomTag kAddress(0x0010, 0x1040);
constexpr TDicomTag kRegion(0x0010, 0x2152);
constexpr TDicomTag kComments(0x0010, 0x4000);
constexpr TDicomTag kInstitution(0x0008, 0x0080);

constexpr TDicomTag kStudyUid(0x0020, 0x000D);
constexpr TDicomTag kStudyDescription(0x0008, 0x1030);
constexpr TDicomTag kAccession(0x0008, 0x0050);
constexpr TDicomTag kStudyDate(0x0008, 0x0020);
constexpr TDicomTag kStudyTime(0x0008, 0x0030);
constexpr TDicomTag kStudyStatus(0x0032, 0x1055);
constexpr TDicomTag kModality(0x0008, 0x0060);
constexpr TDicomTag kStudyId(0x0020, 0x0010);
constexpr TDicomTag kStudyComments(0x0032, 0x4000);
constexpr TDicomTag kScheduledSteps(0x0040, 0x0100);

// Kept in lower case and without braces, because the tests compare it as text with what the
// private element returns. The same digits are written out again in the identifier tables below,
// so a change here has to be made there too.
const char* const kGuidText = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// Fetches the data set as it stands in the record now, so tests call it again after each write.
// The check is EXPECT_TRUE because GoogleTest's fatal ASSERT macros can only be used in functions
// that return void; a failed lookup is reported and the function still returns.
CSafePtr<TDcmXmlInfo> RecordDataSet(TDcmDataUtils& utils, TTestRecord& record)
{
    CSafePtr<TDcmXmlInfo> info;
    EXPECT_TRUE(utils.GetPatientDicomXmlInfo(&record, info));
    return info;
}

// Gives each field a value of its own, so that two swapped fields cannot pass a comparison. Some
// values are deliberately not in their final form: the blanks around X-9 and before Apt 2 and the
// capital in Female show what the conversion normalizes.
void FillPatient(TTestRecord& patient)
{
    patient.SetValue("patient_id", "P1");
    patient.SetValue("DICOM_patient_id", " X-9 ");
    patient.SetValue("social_security", "S-55");
    patient.SetValue("third_party_sw_id", "T-77");
    patient.SetValue("last_name", "Doe");
    patient.SetValue("first_name", "John");
    patient.SetValue("middle_initials", "Q");
    patient.SetValue("name_prefix", "Dr");
    patient.SetValue("name_suffix", "Jr");
    patient.SetValue("date_of_birth", "1980-01-31");
    patient.SetValue("sex", "Female");
    patient.SetValue("home_phone", "555-1");
    patient.SetValue("work_phone", "555-2");
    patient.SetValue("fax", "555-3");
    patient.SetValue("address1", "Main St 1");
    patient.SetValue("address2", " Apt 2");
    patient.SetValue("city", "Northtown");
    patient.SetValue("state", "East");
    patient.SetValue("zip", "12345");
    patient.SetCDataValue("comment", "Allergic to latex");
}

// GoogleTest builds a new fixture for each test, so a patient ID source or a data set set in one
// test does not reach the next. The record gets a fixed GUID, which makes the content of the
// private GUID element predictable.
class DcmPatientTest : public ::testing::Test {
protected:
    TDcmDataUtils utils;
    TTestRecord patient{"patient", CGuid(std::string(kGuidText))};
};

// A null record is refused with false in all four conversions, unlike a record without a data set,
// which counts as success.
TEST_F(DcmPatientTest, NullRecordGivesFalse)
{
    EXPECT_FALSE(utils.PatientToDicomData(nullptr));
    EXPECT_FALSE(utils.DicomDataToPatient(nullptr));
    EXPECT_FALSE(utils.StudyToDicomData(nullptr));
    EXPECT_FALSE(utils.DicomDataToStudy(nullptr));
}

TEST_F(DcmPatientTest, ReadingWithoutDataSetChangesNothing)
{
    patient.SetValue("last_name", "Doe");
    // Comparing the whole XML, not just the last name, also shows that the read neither blanks
    // other fields nor adds an empty data set to the record.
    const std::string before = patient.node.GetXml();
    EXPECT_TRUE(utils.DicomDataToPatient(&patient));
    EXPECT_EQ(patient.node.GetXml(), before);
}

TEST_F(DcmPatientTest, WritesEveryPatientTag)
{
    FillPatient(patient);
    ASSERT_TRUE(utils.PatientToDicomData(&patient));
    CSafePtr<TDcmXmlInfo> info = RecordDataSet(utils, patient);
    EXPECT_EQ(Stored(*info, kPatientId), "X-9");
    // The GUID has a private element of its own; its former place among the
    // Other Patient IDs stays empty, so the other values keep theirs.
    EXPECT_EQ(Stored(*info, kOtherIds), "P1\\\\S-55\\T-77");
    EXPECT_EQ(info->GetPrivateTagValue(PatientGuidPrivateTag(GetOwnPrivateCreatorCode())), kGuidText);
    EXPECT_EQ(Stored(*info, kPatientName), "Doe^John^Q^Dr^Jr");
    EXPECT_EQ(Stored(*info, kBirthDate), "19800131");
    EXPECT_EQ(Stored(*info, kSex), "F");
    EXPECT_EQ(Stored(*info, kPhones), "555-1\\555-2\\555-3");
    // The two address lines are joined by a comma, and the blank in front of Apt 2 is dropped on
    // the way.
    EXPECT_EQ(Stored(*info, kAddress), "Main St 1,Apt 2");
    // Zip, city and state go into one text in this order, separated by single blanks. Nothing
    // marks where one part ends, which is why a read cannot split them again.
    EXPECT_EQ(Stored(*info, kRegion), "12345 Northtown East");
    EXPECT_EQ(Stored(*info, kComments), "Allergic to latex");
    // Writing the data set does not change the record's own values.
    EXPECT_EQ(patient.GetValue("DICOM_patient_id"), " X-9 ");
}

// Two fields do not survive: the region is a single text, so reading puts 12345 Northtown East
// into the city and leaves state and zip empty. Sex survives in meaning but not in spelling, since
// Female is stored as F and read back as female.
TEST_F(DcmPatientTest, RoundTripKeepsTheFieldsExceptStateAndZip)
{
    FillPatient(patient);
    ASSERT_TRUE(utils.PatientToDicomData(&patient));
    std::string xml;
    ASSERT_TRUE(utils.GetPatientDicomData(&patient, xml));

    // The second record is created without the GUID, so the GUID check at the end can only be met
    // from the data set's XML.
    TTestRecord back("patient");
    utils.SetPatientDicomData(xml, &back);
    ASSERT_TRUE(utils.DicomDataToPatient(&back));
    const std::pair<const char*, const char*> expected[] = {
        {"patient_id", "P1"},         {"DICOM_patient_id", "X-9"},   {"social_security", "S-55"},
        {"third_party_sw_id", "T-77"}, {"last_name", "Doe"},          {"first_name", "John"},
        {"middle_initials", "Q"},     {"name_prefix", "Dr"},         {"name_suffix", "Jr"},
        {"date_of_birth", "1980-01-31"}, {"sex", "female"},          {"home_phone", "555-1"},
        {"work_phone", "555-2"},      {"fax", "555-3"},              {"address1", "Main St 1"},
        {"address2", "Apt 2"},        {"city", "12345 Northtown East"}, {"state", ""},
        {"zip", ""},                  {"comment", "Allergic to latex"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(back.GetValue(field), value) << field;
    ASSERT_TRUE(back.ValueNode("comment").IsValid());
    // The comment has to come back as a CDATA node and not just with equal text, as FillPatient
    // stored it with SetCDataValue.
    EXPECT_TRUE(back.ValueNode("comment")->IsCData());
    // The GUID is carried in its private element.
    std::string guid;
    EXPECT_TRUE(utils.GetPatientGuidFromDicomData(xml, guid));
    EXPECT_EQ(guid, kGuidText);
}

struct tIdCase {
    bool own;  // the data set carries this system's private block
    const char* patientId;
    const char* otherIds;
    const char* expectPatientId;
    const char* expectDicomId;
    const char* expectSocSec;
    // Compared with third_party_sw_id, which is read from the fourth Other Patient ID.
    const char* expectBridge;
};

// The Other Patient IDs are this system's own list (its patient number first,
// then the GUID, the social security number and the practice-management
// identifier) only in data sets that carry its private block; another
// maker's file is the patient its Patient ID names, whatever identifiers of
// other systems its Other Patient IDs hold.
TEST_F(DcmPatientTest, PatientIdentifiersRead)
{
    // With the private block present, the first Other Patient ID becomes patient_id, the third the
    // social security number and the fourth the third-party identifier. An empty Patient ID or an
    // empty list is filled from the other one: "" with P gives P twice, X with no list gives X
    // twice. A missing fourth value gives an empty field, as in P\g\S. Without the block, X with
    // OTHER-9 gives X twice, and "" with P gives nothing, since the list is not used even as a
    // substitute.
    const tIdCase cases[] = {
        {true, "", "P", "P", "P", "", ""},
        {true, "X", "", "X", "X", "", ""},
        {true, "X", "P\\6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b\\S\\T", "P", "X", "S", "T"},
        {true, "", "P\\g\\S", "P", "P", "S", ""},
        {false, "X", "OTHER-9", "X", "X", "", ""},
        {false, "X", "P\\6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b\\S\\T", "X", "X", "", ""},
        {false, "", "P", "", "", "", ""},
        {false, "X", "", "X", "X", "", ""},
    };
    for (const tIdCase& c : cases) {
        // Data sets under either creator code count as written by this system, so the rows with
        // the private block must give the same result for both.
        for (const std::string& creator : {GetOwnPrivateCreatorCode(), GetOtherPrivateCreatorCode()}) {
            SCOPED_TRACE(std::string(c.own ? creator : "no private block") + ": " + c.patientId + " / " + c.otherIds);
            TDcmXmlInfo info;
            info.SetTagValue(c.patientId, kPatientId);
            // An empty list leaves the tag out altogether, so these rows test a missing element
            // and not one with an empty value.
            if (*c.otherIds)
                info.SetTagValue(c.otherIds, kOtherIds);
            // In DICOM, element 0010 of an odd group names the owner of a private block. The test
            // therefore needs only this creator text to mark the data set as its own or as another
            // maker's, without any element inside the block.
            if (c.own)
                info.SetTagValue(creator, TDicomTag(0x000D, 0x0010));
            else  // another maker's private block is no sign of this system
                info.SetTagValue("OTHER MAKER 1.0", TDicomTag(0x000D, 0x0010));
            TTestRecord record("patient");
            // The old value makes the empty expectations meaningful: a read has to clear the
            // social security number when the data set gives none, not leave the earlier one
            // standing.
            record.SetValue("social_security", "old");
            utils.SetPatientDicomData(info.GetXml(), &record);
            ASSERT_TRUE(utils.DicomDataToPatient(&record));
            EXPECT_EQ(record.GetValue("patient_id"), c.expectPatientId);
            EXPECT_EQ(record.GetValue("DICOM_patient_id"), c.expectDicomId);
            EXPECT_EQ(record.GetValue("social_security"), c.expectSocSec);
            EXPECT_EQ(record.GetValue("third_party_sw_id"), c.expectBridge);
        }
    }
}

// The caller that knows where a data set came from (the whole file of which
// it holds the patient modules) decides instead of the data set.
TEST_F(DcmPatientTest, TheCallerCanTellWhoseLayoutTheOtherPatientIdsHave)
{
    for (const bool own : {false, true}) {
        TDcmXmlInfo info;
        info.SetTagValue("X", kPatientId);
        // The escaped text is P, an empty value and S. The empty second value holds the GUID's
        // place, so that S is still the third and is read as the social security number.
        info.SetTagValue("P\\\\S", kOtherIds);
        // The data set says the opposite of the argument each time: it carries the own creator
        // code when the caller passes false and lacks it when the caller passes true. Only a read
        // that lets the argument win meets the expectations below.
        if (!own)
            info.SetTagValue(GetOwnPrivateCreatorCode(), TDicomTag(0x000D, 0x0010));
        TTestRecord record("patient");
        utils.SetPatientDicomData(info.GetXml(), &record);
        ASSERT_TRUE(utils.DicomDataToPatient(&record, own));
        EXPECT_EQ(record.GetValue("patient_id"), own ? "P" : "X") << own;
        EXPECT_EQ(record.GetValue("DICOM_patient_id"), "X") << own;
        EXPECT_EQ(record.GetValue("social_security"), own ? "S" : "") << own;
    }
}

// A name written in component groups fills the fields from its alphabetic
// group (the first that is not empty); writing the record back keeps every
// group while the fields still give that group, and a name changed in the
// fields takes its group's place alone.
TEST_F(DcmPatientTest, NamesInComponentGroupsFillTheFieldsFromOneGroupAndKeepTheOthers)
{
    // In the stored text, = separates the groups and ^ the parts of a name. The third row has an
    // empty first group, so the second one fills the fields, and the rewritten name keeps its
    // leading = to stay in that group. In the first two rows a new first name leaves only the
    // alphabetic group, because the other groups would still spell the old name: Yamada^Tarou with
    // two more groups becomes Yamada^Taro.
    const struct {
        const char* stored;
        const char* last;
        const char* first;
        const char* newFirst;  // the first name changed to
        const char* rewritten;
    } cases[] = {
        {"Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046", "Yamada", "Tarou",
         "Taro", "Yamada^Taro"},
        {"Wang^XiaoDong=\u738B^\u5C0F\u6771=", "Wang", "XiaoDong", "Xiao", "Wang^Xiao"},
        {"=\u5C71\u7530^\u592A\u90CE", "\u5C71\u7530", "\u592A\u90CE", "\u6B21\u90CE",
         "=\u5C71\u7530^\u6B21\u90CE"},
        {"Doe^Jane", "Doe", "Jane", "Ann", "Doe^Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TDcmXmlInfo info;
        info.SetTagValue(c.stored, kPatientName);
        TTestRecord record("patient", CGuid(std::string(kGuidText)));
        utils.SetPatientDicomData(info.GetXml(), &record);
        ASSERT_TRUE(utils.DicomDataToPatient(&record));
        EXPECT_EQ(record.GetValue("last_name"), c.last);
        EXPECT_EQ(record.GetValue("first_name"), c.first);
        EXPECT_EQ(record.GetValue("middle_initials"), "");
        EXPECT_EQ(record.GetValue("name_prefix"), "");
        EXPECT_EQ(record.GetValue("name_suffix"), "");
        EXPECT_EQ(utils.GetPatientNameFromDicomData(info.GetXml()), std::string(c.last) + ", " + c.first);

        // The write with untouched fields has to come before the one with the new first name,
        // since the latter removes groups that the first comparison expects to find.
        ASSERT_TRUE(utils.PatientToDicomData(&record));
        EXPECT_EQ(TrimText(RecordDataSet(utils, record)->GetTagValue(kPatientName)), c.stored);
        record.SetValue("first_name", c.newFirst);
        ASSERT_TRUE(utils.PatientToDicomData(&record));
        EXPECT_EQ(TrimText(RecordDataSet(utils, record)->GetTagValue(kPatientName)), c.rewritten);
    }
}

// Position decides what a value means, so only empty values at the end may go. With patient_id
// alone the list is just P1. With the social security number alone it is two separators and S,
// because the empty first and second values must stay for S to remain the third.
TEST_F(DcmPatientTest, OtherPatientIdsDropTrailingEmptyValuesButKeepTheFirst)
{
    patient.SetValue("patient_id", "P1");
    utils.PatientToDicomData(&patient);
    EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kOtherIds), "P1");

    TTestRecord other("patient", CGuid(std::string(kGuidText)));
    other.SetValue("social_security", "S");
    utils.PatientToDicomData(&other);
    EXPECT_EQ(Stored(*RecordDataSet(utils, other), kOtherIds), "\\\\S");
}

TEST_F(DcmPatientTest, PatientIdSourceStandsInForAnEmptyDicomPatientId)
{
    patient.SetValue("patient_id", "P1");
    patient.SetValue("social_security", "  S-1 ");
    patient.SetValue("third_party_sw_id", "B-2");
    const std::pair<unsigned char, const char*> cases[] = {{0, "P1"}, {1, "S-1"}, {2, "B-2"}};
    for (const auto& [source, expected] : cases) {
        utils.SetPatientIdSource(source);
        utils.PatientToDicomData(&patient);
        // The source is an unsigned char, which a stream would print as a character, so the cast
        // makes the failure message show the number.
        EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kPatientId), expected) << int(source);
        EXPECT_EQ(patient.GetValue("DICOM_patient_id"), "");
    }
}

TEST_F(DcmPatientTest, EmptyRecordWritesEveryTagWithThreeEmptyPhoneNumbers)
{
    utils.PatientToDicomData(&patient);
    CSafePtr<TDcmXmlInfo> info = RecordDataSet(utils, patient);
    for (TDicomTag tag : {kPatientId, kPatientName, kBirthDate, kSex, kAddress, kComments})
        EXPECT_TRUE(info->TagExists(tag)) << DicomTagToStr(tag);
    // Two separators stand for three empty phone numbers. Unlike the Other Patient IDs, this list
    // keeps its trailing empty values.
    EXPECT_EQ(Stored(*info, kPhones), "\\\\");
    // The two blanks are the separators between an empty zip, city and state. They are compared as
    // the raw tag value because nothing else is in it.
    EXPECT_EQ(info->GetTagValue(kRegion), "  ");
}

TEST_F(DcmPatientTest, OnlyCityWritesItBetweenBlanks)
{
    patient.SetValue("city", "Northtown");
    utils.PatientToDicomData(&patient);
    // Calling rfind with position 0 and comparing with 0 tests how the text starts. The leading
    // blank comes from the empty zip; what follows the city is left open.
    EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kRegion).rfind(" Northtown", 0), 0u);
}

TEST_F(DcmPatientTest, AddressFromEitherLine)
{
    // Each line is trimmed first, and the comma appears only when both lines have text, so a
    // single line never gets a comma before or after it.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", " Apt 2 ", "Apt 2"}, {" Main ", "", "Main"}, {"A", "B", "A,B"}, {"", "", ""}};
    for (const auto& [line1, line2, expected] : cases) {
        patient.SetValue("address1", line1);
        patient.SetValue("address2", line2);
        utils.PatientToDicomData(&patient);
        EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kAddress), expected) << line1 << "|" << line2;
    }
}

TEST_F(DcmPatientTest, SexCodes)
{
    // Words are matched without regard to case. An unknown word writes an empty value, and since
    // the rows share the record, x must also remove the O left by the row before.
    const std::pair<const char*, const char*> writes[] = {{"Female", "F"}, {"male", "M"}, {"OTHER", "O"}, {"x", ""}};
    for (const auto& [word, code] : writes) {
        patient.SetValue("sex", word);
        utils.PatientToDicomData(&patient);
        EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kSex), code) << word;
    }
    // The read accepts a lower-case code and gives the words in lower case. U has no word here and
    // clears the field, which still holds other from the previous row.
    const std::pair<const char*, const char*> reads[] = {{"f", "female"}, {"M", "male"}, {"O", "other"}, {"U", ""}};
    for (const auto& [code, word] : reads) {
        TDcmXmlInfo info;
        info.SetTagValue(code, kSex);
        utils.SetPatientDicomData(info.GetXml(), &patient);
        utils.DicomDataToPatient(&patient);
        EXPECT_EQ(patient.GetValue("sex"), word) << code;
    }
}

// The address is split at the comma and nothing is trimmed, so the second line keeps its leading
// blank. The zip starts as 999 to show that a read empties it when the whole region goes into the
// city.
TEST_F(DcmPatientTest, AddressAndRegionRead)
{
    TDcmXmlInfo info;
    info.SetTagValue("Main St 1, Apt 2", kAddress);
    info.SetTagValue("12345 Northtown East", kRegion);
    patient.SetValue("zip", "999");
    utils.SetPatientDicomData(info.GetXml(), &patient);
    utils.DicomDataToPatient(&patient);
    EXPECT_EQ(patient.GetValue("address1"), "Main St 1");
    EXPECT_EQ(patient.GetValue("address2"), " Apt 2");
    EXPECT_EQ(patient.GetValue("city"), "12345 Northtown East");
    EXPECT_EQ(patient.GetValue("state"), "");
    EXPECT_EQ(patient.GetValue("zip"), "");

    // Written back from those fields the blank after the comma goes.
    utils.PatientToDicomData(&patient);
    EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kAddress), "Main St 1,Apt 2");
}

// A write updates the data set already attached to the record. The institution has no patient
// field behind it and must survive, while the old Patient ID is replaced.
TEST_F(DcmPatientTest, WritingKeepsTheOtherTagsOfTheLayer)
{
    TDcmXmlInfo info;
    info.SetTagValue("Clinic", kInstitution);
    info.SetTagValue("OLD", kPatientId);
    utils.SetPatientDicomData(info.GetXml(), &patient);
    patient.SetValue("DICOM_patient_id", "NEW");
    utils.PatientToDicomData(&patient);
    CSafePtr<TDcmXmlInfo> stored = RecordDataSet(utils, patient);
    EXPECT_EQ(Stored(*stored, kInstitution), "Clinic");
    EXPECT_EQ(Stored(*stored, kPatientId), "NEW");
}

// The stored order is last, first, middle, prefix, suffix. In Smith^^^Dr the empty first and
// middle parts keep their separators so that Dr stays the prefix, while the empty suffix leaves
// none behind. The write must give exactly the text that was read.
TEST_F(DcmPatientTest, FivePartNamesAndEmptyParts)
{
    const std::pair<const char*, std::array<const char*, 5>> cases[] = {
        {"Doe^John^Q^Dr^Jr", {"Doe", "John", "Q", "Dr", "Jr"}},
        {"Smith^^^Dr", {"Smith", "", "", "Dr", ""}},
        {"", {"", "", "", "", ""}},
    };
    for (const auto& [dicom, parts] : cases) {
        TDcmXmlInfo info;
        info.SetTagValue(dicom, kPatientName);
        utils.SetPatientDicomData(info.GetXml(), &patient);
        utils.DicomDataToPatient(&patient);
        EXPECT_EQ(patient.GetValue("last_name"), parts[0]) << dicom;
        EXPECT_EQ(patient.GetValue("first_name"), parts[1]) << dicom;
        EXPECT_EQ(patient.GetValue("middle_initials"), parts[2]) << dicom;
        EXPECT_EQ(patient.GetValue("name_prefix"), parts[3]) << dicom;
        EXPECT_EQ(patient.GetValue("name_suffix"), parts[4]) << dicom;

        utils.PatientToDicomData(&patient);
        EXPECT_EQ(Stored(*RecordDataSet(utils, patient), kPatientName), dicom);
    }
}

TEST_F(DcmPatientTest, EmptyValuesOverwriteTheFields)
{
    FillPatient(patient);
    TDcmXmlInfo info;
    // The Other Patient IDs are not in this list, yet the social security number and the
    // third-party identifier are expected to be empty as well. Once a data set is attached, a
    // missing tag clears its fields just as an empty one does.
    for (TDicomTag tag : {kPatientId, kPatientName, kBirthDate, kSex, kPhones, kAddress, kRegion, kComments})
        info.SetTagValue("", tag);
    utils.SetPatientDicomData(info.GetXml(), &patient);
    ASSERT_TRUE(utils.DicomDataToPatient(&patient));
    for (const char* field : {"patient_id", "DICOM_patient_id", "social_security", "third_party_sw_id", "first_name",
                              "middle_initials", "last_name", "name_prefix", "name_suffix", "date_of_birth", "sex",
                              "home_phone", "work_phone", "fax", "address1", "address2", "city", "state", "zip",
                              "comment"})
        EXPECT_EQ(patient.GetValue(field), "") << field;
}

TEST_F(DcmPatientTest, DatesThatDoNotConvert)
{
    // Read: the text as stored. Written: what the conversion leaves.
    TDcmXmlInfo info;
    info.SetTagValue("1980", kBirthDate);
    utils.SetPatientDicomData(info.GetXml(), &patient);
    utils.DicomDataToPatient(&patient);
    EXPECT_EQ(patient.GetValue("date_of_birth"), "1980");

    // This date has the right form but names a day that February does not have. The tag is written
    // with an empty value, which also replaces the 1980 still stored from the read above.
    patient.SetValue("date_of_birth", "1980-02-30");
    utils.PatientToDicomData(&patient);
    CSafePtr<TDcmXmlInfo> stored = RecordDataSet(utils, patient);
    EXPECT_TRUE(stored->TagExists(kBirthDate));
    EXPECT_EQ(Stored(*stored, kBirthDate), "");
}

TEST_F(DcmPatientTest, PatientGuidReader)
{
    // Only a bare GUID in the second place counts: braces or other text make the reader return
    // false. A GUID that is found comes back as stored, here still in capitals.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"P1\\6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", true, "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"},
        {"P1", false, ""},
        {"P1\\not-a-guid", false, ""},
        {"P1\\{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}", false, ""},
        {"", false, ""},
    };
    for (const auto& [ids, found, expected] : cases) {
        TDcmXmlInfo info;
        info.SetTagValue(ids, kOtherIds);
        // The stale text shows that a failed search empties the output instead of leaving the
        // caller with an earlier GUID.
        std::string guid = "stale";
        EXPECT_EQ(utils.GetPatientGuidFromDicomData(info.GetXml(), guid), found) << ids;
        EXPECT_EQ(guid, expected);
    }
    // The private element of either edition is read first; data sets of
    // earlier versions carry the GUID as the second Other Patient ID only.
    const char* const otherGuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    // Every row also has kGuidText in the old place. The third row puts a different GUID into the
    // element, which shows that the element wins; the fourth puts in text that is no GUID, and the
    // reader falls back to the list.
    const std::tuple<const char*, std::string, std::string, const char*> layouts[] = {
        {"own element", GetOwnPrivateCreatorCode(), kGuidText, kGuidText},
        {"other edition's element", GetOtherPrivateCreatorCode(), kGuidText, kGuidText},
        {"element before the old place", GetOwnPrivateCreatorCode(), otherGuid, otherGuid},
        {"element that is no GUID: the old place", GetOwnPrivateCreatorCode(), "not-a-guid", kGuidText},
    };
    for (const auto& [what, creator, element, expected] : layouts) {
        TDcmXmlInfo info;
        info.SetTagValue(std::string("P1\\") + kGuidText, kOtherIds);
        info.SetPrivateTagValue(element, PatientGuidPrivateTag(creator));
        info.SetPrivateTagVR("LO", PatientGuidPrivateTag(creator));
        std::string guid;
        EXPECT_TRUE(utils.GetPatientGuidFromDicomData(info.GetXml(), guid)) << what;
        EXPECT_EQ(guid, expected) << what;
    }
    std::string guid = "stale";
    EXPECT_FALSE(utils.GetPatientGuid("no xml at all", guid));
    EXPECT_EQ(guid, "");
    EXPECT_FALSE(utils.GetStudyGuidFromDicomData("<dicom_item/>", guid));
}

// The prefix leads, then the last name, a comma and the first name; the empty middle part leaves
// no gap. Empty XML gives an empty name.
TEST_F(DcmPatientTest, PatientNameInDisplayForm)
{
    TDcmXmlInfo info;
    info.SetTagValue("Smith^John^^Dr", kPatientName);
    EXPECT_EQ(utils.GetPatientNameFromDicomData(info.GetXml()), "Dr Smith, John");
    EXPECT_EQ(utils.GetPatientNameFromDicomData(""), "");
}

// Study counterpart of the patient fixture. Its record is created without a fixed GUID, since none
// of these tests compares one.
class DcmStudyTest : public ::testing::Test {
protected:
    CSafePtr<TDcmXmlInfo> StudyDataSet()
    {
        CSafePtr<TDcmXmlInfo> info;
        EXPECT_TRUE(utils.GetStudyDicomXmlInfo(&study, info));
        return info;
    }

    TDcmDataUtils utils;
    TTestRecord study{"study"};
};

TEST_F(DcmStudyTest, RoundTrip)
{
    study.SetValue("DICOM_instance_uid", "1.2.840.99.1");
    study.SetValue("short_description", "Control");
    study.SetValue("DICOM_accession_number", "ACC7");
    study.SetValue("date", "2024-02-29");
    study.SetValue("time", "13:45:07");
    study.SetValue("status", "captured");
    study.SetValue("modality", "PX");
    study.SetValue("study_id", "S12");
    // The line break is a single LF on purpose. It returns as CR LF, so the notes are the one
    // field that cannot be compared with the original record in the loop below.
    study.SetCDataValue("study_notes", "Line one\nline two");
    ASSERT_TRUE(utils.StudyToDicomData(&study));

    CSafePtr<TDcmXmlInfo> info = StudyDataSet();
    EXPECT_EQ(Stored(*info, kStudyDate), "20240229");
    EXPECT_EQ(Stored(*info, kStudyTime), "134507");
    EXPECT_EQ(Stored(*info, kStudyStatus), "INCOMPLETE");
    EXPECT_EQ(Stored(*info, kModality), "PX");

    TTestRecord back("study");
    utils.SetStudyDicomData(info->GetXml(), &back);
    ASSERT_TRUE(utils.DicomDataToStudy(&back));
    for (const char* field : {"DICOM_instance_uid", "short_description", "DICOM_accession_number", "date", "time",
                              "status", "modality", "study_id"})
        EXPECT_EQ(back.GetValue(field), study.GetValue(field)) << field;
    // Long texts carry DICOM's CR LF line ends.
    EXPECT_EQ(back.GetValue("study_notes"), "Line one\r\nline two");
    EXPECT_TRUE(back.ValueNode("study_notes")->IsCData());
}

TEST_F(DcmStudyTest, StatusWords)
{
    // Status words match without regard to case, and an unknown one writes an empty value.
    const std::pair<const char*, const char*> writes[] = {
        {"verified", "VERIFIED"}, {"Stored", "COMPLETED"}, {"waiting", "CREATED"}, {"lost", ""}};
    for (const auto& [word, code] : writes) {
        study.SetValue("status", word);
        utils.StudyToDicomData(&study);
        EXPECT_EQ(Stored(*StudyDataSet(), kStudyStatus), code) << word;
    }
    // Reading is not the exact reverse of writing: stored is written as COMPLETED, but
    // POSTINTERPRET is read as stored too. A data set without the tag gives waiting, not an empty
    // status.
    const std::pair<const char*, const char*> reads[] = {
        {"POSTINTERPRET", "stored"}, {"VERIFIED", "verified"}, {"CREATED", "waiting"}, {"", "waiting"}};
    for (const auto& [code, word] : reads) {
        TDcmXmlInfo info;
        if (*code)
            info.SetTagValue(code, kStudyStatus);
        utils.SetStudyDicomData(info.GetXml(), &study);
        utils.DicomDataToStudy(&study);
        EXPECT_EQ(study.GetValue("status"), word) << code;
    }
}

TEST_F(DcmStudyTest, ScheduledStepFillsEmptyModalityDateAndTime)
{
    // Modality and date are present but empty and the time is missing altogether; both forms must
    // count as not given. Of the two scheduled items only the first may be used, so the values of
    // 2099 must not appear.
    TDcmXmlInfo info;
    info.SetTagValue("", kModality);
    info.SetTagValue("", kStudyDate);
    info.SetTagValue("ID5", kStudyId);
    ASSERT_TRUE(info.OpenSequence(true, kScheduledSteps));
    const char* items[][3] = {{"PX", "20230405", "081500"}, {"IO", "20990101", "230000"}};
    for (const auto& item : items) {
        // AddItem makes the new item the target of the following SetTagValue calls until
        // CloseItem, so the modality set here does not touch the empty one at the top level.
        ASSERT_TRUE(info.AddItem());
        info.SetTagValue(item[0], kModality);
        info.SetTagValue(item[1], TDicomTag(0x0040, 0x0002));
        info.SetTagValue(item[2], TDicomTag(0x0040, 0x0003));
        info.CloseItem();
    }
    info.CloseSequence();
    utils.SetStudyDicomData(info.GetXml(), &study);
    ASSERT_TRUE(utils.DicomDataToStudy(&study));
    EXPECT_EQ(study.GetValue("modality"), "PX");
    EXPECT_EQ(study.GetValue("date"), "2023-04-05");
    EXPECT_EQ(study.GetValue("time"), "08:15:00");
    EXPECT_EQ(study.GetValue("study_id"), "ID5");
}

// Both levels have a modality, CR for the study and PX in the scheduled item. The item is only a
// substitute for empty study values, so CR stays.
TEST_F(DcmStudyTest, StudyValuesWinOverTheScheduledStep)
{
    TDcmXmlInfo info;
    info.SetTagValue("CR", kModality);
    ASSERT_TRUE(info.OpenSequence(true, kScheduledSteps));
    ASSERT_TRUE(info.AddItem());
    info.SetTagValue("PX", kModality);
    info.CloseItem();
    info.CloseSequence();
    utils.SetStudyDicomData(info.GetXml(), &study);
    utils.DicomDataToStudy(&study);
    EXPECT_EQ(study.GetValue("modality"), "CR");
}

TEST_F(DcmStudyTest, WritingKeepsOtherTagsAndDoesNotWriteTheScheduledStep)
{
    TDcmXmlInfo info;
    info.SetTagValue("Clinic", kInstitution);
    utils.SetStudyDicomData(info.GetXml(), &study);
    study.SetValue("study_id", "S1");
    utils.StudyToDicomData(&study);
    CSafePtr<TDcmXmlInfo> stored = StudyDataSet();
    EXPECT_EQ(Stored(*stored, kInstitution), "Clinic");
    EXPECT_EQ(Stored(*stored, kStudyId), "S1");
    EXPECT_FALSE(stored->SequenceExists(kScheduledSteps));
    // Only study_id was set, yet these tags must exist: a write puts them in even when their
    // fields are empty.
    for (TDicomTag tag : {kStudyUid, kStudyDescription, kAccession, kStudyComments})
        EXPECT_TRUE(stored->TagExists(tag)) << DicomTagToStr(tag);
}

TEST_F(DcmStudyTest, ReadingWithoutDataSetChangesNothing)
{
    study.SetValue("status", "stored");
    EXPECT_TRUE(utils.DicomDataToStudy(&study));
    EXPECT_EQ(study.GetValue("status"), "stored");
    // The read must not leave an empty data set behind, or the record would afterwards seem to
    // have one.
    EXPECT_FALSE(utils.HasStudyDicomData(&study));
}

}  // namespace

}  // namespace dcm_patient_study_test
