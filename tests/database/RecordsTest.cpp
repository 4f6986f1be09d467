/*
 * Pins down how the database's records keep their values and identity in an XML tree, and when
 * that tree is marked modified. Patients and studies are driven through their own setters and
 * through replacing their whole XML. Full-mouth series and the other node-backed records are
 * reached through the node pointer they hand out, so a write through that pointer is a write to
 * the record. Modified flags are cleared by hand before a step whose effect on them is checked,
 * because building a record already sets them. The parameterised tests run the same checks over
 * several record kinds through a common base type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/RecordXml.h"
#include "database/Study.h"
#include "image/Image.h"

namespace {

// One set of name parts with the two texts expected from it. An empty string stands for a part the
// patient doesn't have.
struct NameCase {
    const char* first;
    const char* middle;
    const char* last;
    const char* prefix;
    const char* suffix;
    const char* givenFirst;
    const char* lastFirst;
};

class FullNameTest : public ::testing::TestWithParam<NameCase> {};

// The flag of GetFullName picks the order: true puts the given name first, false puts the last
// name first with a comma after it. The prefix leads in both orders and the suffix follows a comma
// at the end, so the "Dr." and "Jr." case gives "Dr. John A Smith, Jr." and "Dr. Smith, John A,
// Jr.".
TEST_P(FullNameTest, JoinsTheNamePartsInBothOrders)
{
    const NameCase& c = GetParam();
    CPatient patient;
    patient.SetFirstName(c.first);
    patient.SetMiddleInitials(c.middle);
    patient.SetLastName(c.last);
    patient.SetNamePrefix(c.prefix);
    patient.SetNameSuffix(c.suffix);
    EXPECT_EQ(patient.GetFullName(true), c.givenFirst);
    EXPECT_EQ(patient.GetFullName(false), c.lastFirst);
}

// The cases with empty parts check that no stray separator stays behind: without a first name the
// result is "Smith, A", and a last name alone gives "Smith" in both orders, with no comma.
INSTANTIATE_TEST_SUITE_P(Names, FullNameTest,
                         ::testing::Values(NameCase{"John", "A", "Smith", "", "", "John A Smith", "Smith, John A"},
                                           NameCase{"John", "A", "Smith", "Dr.", "Jr.", "Dr. John A Smith, Jr.",
                                                    "Dr. Smith, John A, Jr."},
                                           NameCase{"", "A", "Smith", "", "", "A Smith", "Smith, A"},
                                           NameCase{"John", "", "Smith", "", "", "John Smith", "Smith, John"},
                                           NameCase{"", "", "Smith", "", "", "Smith", "Smith"}));

// A patient's GUID belongs to the object, not to its XML. Text loaded into the patient brings its
// other values along, here the last name, but not its identity.
TEST(PatientRecord, OwnIdentityWinsOverCarriedGuid)
{
    CPatient patient;
    const std::string own = patient.GetGuid().GetString();
    patient.SetXml("<patient><Attribute name=\"guid\">11111111-2222-3333-4444-555555555555</Attribute>"
                   "<Attribute name=\"last_name\">Berg</Attribute></patient>");
    EXPECT_EQ(patient.GetValue("guid"), own);
    EXPECT_EQ(patient.GetLastName(), "Berg");
    // Writing another value under "guid" doesn't change the identity either: the XML handed out
    // afterwards still contains the object's own GUID.
    patient.SetValue("guid", "other");
    EXPECT_NE(patient.GetXml().find(own), std::string::npos);
}

// Loading replaces what was there even when the text can't be parsed: the earlier last name is
// gone rather than kept, and the GUID is still readable. Code that must keep the old values has to
// check the text before calling SetXml.
TEST(PatientRecord, TextThatIsNotXmlLeavesOnlyTheGuid)
{
    CPatient patient;
    patient.SetValue("last_name", "Berg");
    patient.SetXml("not xml at all");
    EXPECT_EQ(patient.GetLastName(), "");
    EXPECT_EQ(patient.GetValue("guid"), patient.GetGuid().GetString());
}

// The named setter compares first and leaves both the patient's node and the value's child
// unmarked when the text is the same. SetValue marks the patient's node even for an equal text, so
// the two are not interchangeable where the flag matters.
TEST(PatientRecord, UnchangedSetterMarksNothingButSetValueMarksTheNode)
{
    CPatient patient;
    patient.SetFirstName("Ann");
    // The first write has marked the tree, so the flags are cleared here; otherwise the checks
    // below couldn't tell an unchanged write from a changed one.
    patient.GetXmlNode().SetModifiedDeep(false);
    patient.SetFirstName("Ann");
    EXPECT_FALSE(patient.GetXmlNode().IsModified());
    EXPECT_FALSE(patient.GetXmlNode().GetChild("Attribute name=\"first_name\"")->IsModified());
    patient.SetValue("first_name", "Ann");
    EXPECT_TRUE(patient.GetXmlNode().IsModified());
}

// The text stays "note", but the child turns from plain text into CDATA, and that change of form
// counts as a modification. A repeated CDATA write to a child that is CDATA already leaves it
// unmarked, as RecordAccessTest checks.
TEST(PatientRecord, CDataRewriteOfSameTextMarksTheChild)
{
    CPatient patient;
    patient.SetValue("comment", "note");
    patient.GetXmlNode().SetModifiedDeep(false);
    patient.SetCDataValue("comment", "note");
    tXmlTreeNodePtr child = patient.GetXmlNode().GetChild("Attribute name=\"comment\"");
    EXPECT_TRUE(child->IsCData());
    EXPECT_TRUE(child->IsModified());
}

TEST(PatientRecord, CopyIsIndependentWithSameIdentity)
{
    CPatient patient;
    patient.SetLastName("Berg");
    CPatient copy(patient);
    EXPECT_TRUE(copy.GetGuid() == patient.GetGuid());
    EXPECT_EQ(copy.GetXml(), patient.GetXml());
    copy.SetLastName("Holm");
    EXPECT_EQ(patient.GetLastName(), "Berg");
}

// A study built from a patient GUID and its own GUID starts with an empty node; the two identities
// get into it later. After SetXml both replace the "x" and "y" that the text carried, while an
// ordinary value such as the status is taken over.
TEST(StudyRecord, IdentitiesAreWrittenWheneverXmlIsHandedOutOrReplaced)
{
    const CGuid patient(0);
    const CGuid studyGuid(std::string("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    CStudy study(patient, studyGuid);
    EXPECT_EQ(study.GetXmlNode().GetChildCount(), 0u);
    study.SetXml("<study><Attribute name=\"guid\">x</Attribute><Attribute name=\"patient_guid\">y</Attribute>"
                 "<Attribute name=\"status\">stored</Attribute></study>");
    EXPECT_EQ(study.GetValue("guid"), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    EXPECT_EQ(study.GetValue("patient_guid"), patient.GetString());
    EXPECT_EQ(study.GetValue("status"), "stored");
}

TEST(StudyRecord, StudyWithoutPatientNamesTheNullPatient)
{
    CStudy study;
    // Called for its effect, not its result: handing out the XML is what writes the identities
    // that the next line reads.
    study.GetXml();
    EXPECT_EQ(study.GetValue("patient_guid"), "00000000-0000-0000-0000-000000000000");
    // Built through the tag, a study has one value in its node from the start, unlike one built
    // from two GUIDs, which has none.
    CStudy named(TStudyGuidTag{}, CGuid(0));
    EXPECT_EQ(named.GetXmlNode().GetChildCount(), 1u);
}

// The four node-backed records: a new one holds a node of its name with the
// identity as its only value, and each new record has its own identity.
struct NodeRecordCase {
    const char* rootName;
    // Gives a new object that the caller owns; the test puts it into a unique_ptr at once.
    std::function<CXmlGuidRecord*()> make;
};

class NewNodeRecordTest : public ::testing::TestWithParam<NodeRecordCase> {};

// Two records are made by the same factory so that their GUIDs can be compared. The GUID text has
// 36 characters, 32 digits and 4 hyphens, so it carries no braces. A new record counts as modified
// before anything is written to it.
TEST_P(NewNodeRecordTest, HoldsOnlyItsGuidInANodeOfItsName)
{
    std::unique_ptr<CXmlGuidRecord> first(GetParam().make());
    std::unique_ptr<CXmlGuidRecord> second(GetParam().make());
    const tXmlTreeNodePtr& node = first->GetXmlPtr();
    ASSERT_TRUE(node.Get());
    EXPECT_EQ(node->GetName(), GetParam().rootName);
    ASSERT_EQ(node->GetChildCount(), 1u);
    EXPECT_TRUE(node->GetChildAt(0)->IsAttributeChild());
    EXPECT_EQ(node->GetAttributeChildValue("guid"), first->GetGuid().GetString());
    EXPECT_EQ(first->GetGuid().GetString().size(), 36u);
    EXPECT_TRUE(node->IsModified());
    EXPECT_FALSE(first->GetGuid() == second->GetGuid());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewNodeRecordTest,
    ::testing::Values(NodeRecordCase{"full_mouth_series", [] { return static_cast<CXmlGuidRecord*>(new CFMSeries()); }},
                      NodeRecordCase{"full_mouth_series_template",
                                     [] { return static_cast<CXmlGuidRecord*>(new CFMSTemplate()); }},
                      NodeRecordCase{"device_check_data",
                                     [] { return static_cast<CXmlGuidRecord*>(new CDeviceCheckData()); }},
                      NodeRecordCase{"ImplantGroup", [] { return static_cast<CXmlGuidRecord*>(new CImplantLibrary()); }}));

// The letters of the given text aren't changed to one case on the way into the node, so the stored
// GUID can be compared with its source as text.
TEST(FullMouthSeriesRecord, GivenIdentityIsWrittenAsItCame)
{
    const std::string text = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    CFMSeries fms{CGuid(text)};
    EXPECT_EQ(fms.GetXmlNode()->GetAttributeChildValue("guid"), text);
}

// Copying goes to different depths: the XML is duplicated, so writing "s-2" to the copy leaves
// "s-1" in the source, whereas the template picture is the same object in both. Changing the
// picture's pixels through one record would therefore show in the other.
TEST(FullMouthSeriesRecord, CopyHasSameIdentitySeparateNodeAndSharedPicture)
{
    CFMSeries fms;
    WriteValueChild(*fms.GetXmlPtr(), "study_guid", "s-1");
    TImagePtr picture(new CImage(4, 3, 8, 1, CImage::TypeGrey));
    fms.SetTemplateImage(picture);

    CFMSeries copy(fms);
    EXPECT_TRUE(copy.GetGuid() == fms.GetGuid());
    EXPECT_NE(copy.GetXmlNode().Get(), fms.GetXmlNode().Get());
    EXPECT_EQ(copy.GetXmlNode()->GetName(), "full_mouth_series");
    EXPECT_EQ(copy.GetXmlNode()->GetXml(), fms.GetXmlNode()->GetXml());
    EXPECT_EQ(copy.GetTemplateImage().Get(), picture.Get());

    WriteValueChild(*copy.GetXmlPtr(), "study_guid", "s-2");
    EXPECT_EQ(fms.GetXmlNode()->GetAttributeChildValue("study_guid"), "s-1");
    EXPECT_EQ(copy.GetXmlNode()->GetAttributeChildValue("study_guid"), "s-2");
}

TEST(FullMouthSeriesRecord, TemplatePictureIsSharedAndDroppedByAnEmptyPointer)
{
    CFMSeries fms;
    EXPECT_FALSE(fms.GetTemplateImage().Get());
    TImagePtr picture(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    fms.SetTemplateImage(picture);
    EXPECT_EQ(fms.GetTemplateImage().Get(), picture.Get());
    // Not part of the XML.
    EXPECT_EQ(fms.GetXmlNode()->GetChildCount(), 1u);
    fms.SetTemplateImage(TImagePtr());
    EXPECT_FALSE(fms.GetTemplateImage().Get());
}

// GetXmlPtr gives a reference to the record's own pointer, so assigning to it or resetting it
// changes the record itself. The pointer copied into "shared" keeps the old node alive with its
// date after the record has moved on to another one.
TEST(FullMouthSeriesRecord, NodePointerIsSharedAndCanBeReplacedOrEmptied)
{
    CFMSeries fms;
    tXmlTreeNodePtr shared = fms.GetXmlPtr();
    WriteValueChild(*shared, "date", "2024-05-06");
    EXPECT_EQ(fms.GetXmlNode()->GetAttributeChildValue("date"), "2024-05-06");

    // Handing out the node writes no identity: a replaced node is taken as it is.
    fms.GetXmlPtr() = tXmlTreeNodePtr(new CXmlTreeNode("full_mouth_series"));
    EXPECT_EQ(fms.GetXmlNode()->GetChildCount(), 0u);
    EXPECT_EQ(shared->GetAttributeChildValue("date"), "2024-05-06");

    // A record may be left without a node, so code that reads GetXmlNode has to allow for an empty
    // pointer.
    fms.GetXmlPtr().Reset();
    EXPECT_FALSE(fms.GetXmlNode().Get());
    // A copy of a record without a node still gets a node of its own.
    CFMSeries copy(fms);
    ASSERT_TRUE(copy.GetXmlNode().Get());
    EXPECT_EQ(copy.GetXmlNode()->GetName(), "full_mouth_series");
}

// A subclass that makes the identity itself, as the folder database's records do.
class CGivenIdentityFMS : public CFMSeries {
public:
    // CGuidObject can be named here only because it is a virtual base: the most derived class
    // initialises it, and before CFMSeries is built. The CFMSeries constructor thus finds the
    // given GUID in place when it fills the node.
    explicit CGivenIdentityFMS(const CGuid& guid) : CGuidObject(guid), CFMSeries() {}
};

TEST(FullMouthSeriesRecord, SubclassIdentityIsTheOneWrittenIntoTheNode)
{
    const CGuid guid(0);
    CGivenIdentityFMS fms(guid);
    EXPECT_TRUE(fms.GetGuid() == guid);
    EXPECT_EQ(fms.GetXmlNode()->GetAttributeChildValue("guid"), guid.GetString());
}

// This getter can write. With the name missing, the first call adds an empty child and marks the
// node, taking the count from 1 (the GUID) to 2; the second call finds that child and adds
// nothing. When the name is present, reading it leaves the flags alone.
TEST(ImplantGroupRecord, DisplayNameIsAppendedEmptyOnceWhenMissing)
{
    CImplantLibrary group;
    group.GetXmlPtr()->SetModifiedDeep(false);
    EXPECT_EQ(group.GetImplantGroupDisplayName(), "");
    EXPECT_TRUE(group.GetXmlPtr()->IsModified());
    ASSERT_EQ(group.GetXmlPtr()->GetChildCount(), 2u);
    EXPECT_EQ(group.GetImplantGroupDisplayName(), "");
    EXPECT_EQ(group.GetXmlPtr()->GetChildCount(), 2u);

    WriteValueChild(*group.GetXmlPtr(), "ImplantGroupDisplayName", "Custom Implants");
    group.GetXmlPtr()->SetModifiedDeep(false);
    EXPECT_EQ(group.GetImplantGroupDisplayName(), "Custom Implants");
    EXPECT_FALSE(group.GetXmlPtr()->IsModified());
}

// The DICOM conversion sees patients, studies and full-mouth series only
// through the record interface: values, CDATA values, node and identity.
struct RecordAccessCase {
    const char* rootName;
    std::function<std::shared_ptr<TDcmRecordAccess>()> make;
};

class RecordAccessTest : public ::testing::TestWithParam<RecordAccessCase> {};

// The node is fetched once and held by reference through the whole test, so each value written
// through the interface must land in that same node and not in a replacement. A value that was
// never set reads as an empty string.
TEST_P(RecordAccessTest, ValuesNodeAndIdentityAreTheRecordsOwn)
{
    std::shared_ptr<TDcmRecordAccess> record = GetParam().make();
    CXmlTreeNode& node = record->GetDcmRecordNode();
    EXPECT_EQ(node.GetName(), GetParam().rootName);
    EXPECT_EQ(node.GetAttributeChildValue("guid"), record->GetDcmRecordGuidText());
    EXPECT_EQ(record->GetDcmRecordGuidText().size(), 36u);

    EXPECT_EQ(record->GetValue("modality"), "");
    record->SetValue("modality", "IO");
    EXPECT_EQ(record->GetValue("modality"), "IO");
    EXPECT_EQ(node.GetAttributeChildValue("modality"), "IO");

    record->SetCDataValue("comment", "a < b");
    EXPECT_EQ(record->GetValue("comment"), "a < b");
    // Clearing the flags first shows that writing the same text to a child that is CDATA already
    // marks nothing, while the child stays CDATA.
    node.SetModifiedDeep(false);
    record->SetCDataValue("comment", "a < b");
    EXPECT_FALSE(node.GetChild("Attribute name=\"comment\"")->IsModified());
    EXPECT_TRUE(node.GetChild("Attribute name=\"comment\"")->IsCData());

    // The data set lives in the same node the record keeps.
    node.GetOrAddChild("dicom_data")->GetOrAddChild("dicom_item");
    EXPECT_TRUE(record->GetDcmRecordNode().GetChild("dicom_data").Get());
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordAccessTest,
    ::testing::Values(RecordAccessCase{"patient", [] { return std::shared_ptr<TDcmRecordAccess>(new CPatient()); }},
                      RecordAccessCase{"study", [] { return std::shared_ptr<TDcmRecordAccess>(new CStudy()); }},
                      RecordAccessCase{"full_mouth_series",
                                       [] { return std::shared_ptr<TDcmRecordAccess>(new CFMSeries()); }}));

// Reading from a record without a node gives an empty string instead of failing. Once a value has
// been written the record has a node again, under the usual root name.
TEST(FullMouthSeriesRecord, RecordInterfaceGivesAnEmptiedRecordANewNode)
{
    CFMSeries fms;
    fms.GetXmlPtr().Reset();
    EXPECT_EQ(fms.GetValue("date"), "");
    fms.SetValue("date", "2024-02-03");
    ASSERT_TRUE(fms.GetXmlNode().Get());
    EXPECT_EQ(fms.GetXmlNode()->GetName(), "full_mouth_series");
    EXPECT_EQ(fms.GetValue("date"), "2024-02-03");
}

// Letter case matters neither for parsing nor for equality, but braces around the text make
// IsParsableGuidText refuse it, as does an empty text.
TEST(RecordXml, GuidTextParsesInEitherCase)
{
    EXPECT_TRUE(IsParsableGuidText("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    EXPECT_TRUE(IsParsableGuidText("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));
    EXPECT_FALSE(IsParsableGuidText("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));
    EXPECT_FALSE(IsParsableGuidText(""));
    EXPECT_TRUE(CGuid(std::string("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")) ==
                CGuid(std::string("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")));
}

}  // namespace
