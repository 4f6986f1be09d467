#include <gtest/gtest.h>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/RecordXml.h"
#include "database/Study.h"

namespace {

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

INSTANTIATE_TEST_SUITE_P(Names, FullNameTest,
                         ::testing::Values(NameCase{"John", "A", "Smith", "", "", "John A Smith", "Smith, John A"},
                                           NameCase{"John", "A", "Smith", "Dr.", "Jr.", "Dr. John A Smith, Jr.",
                                                    "Dr. Smith, John A, Jr."},
                                           NameCase{"", "A", "Smith", "", "", "A Smith", "Smith, A"},
                                           NameCase{"John", "", "Smith", "", "", "John Smith", "Smith, John"},
                                           NameCase{"", "", "Smith", "", "", "Smith", "Smith"}));

TEST(PatientRecord, OwnIdentityWinsOverCarriedGuid)
{
    CPatient patient;
    const std::string own = patient.GetGuid().GetString();
    patient.SetXml("<patient><Attribute name=\"guid\">11111111-2222-3333-4444-555555555555</Attribute>"
                   "<Attribute name=\"last_name\">Berg</Attribute></patient>");
    EXPECT_EQ(patient.GetValue("guid"), own);
    EXPECT_EQ(patient.GetLastName(), "Berg");
    patient.SetValue("guid", "other");
    EXPECT_NE(patient.GetXml().find(own), std::string::npos);
}

TEST(PatientRecord, TextThatIsNotXmlLeavesOnlyTheGuid)
{
    CPatient patient;
    patient.SetValue("last_name", "Berg");
    patient.SetXml("not xml at all");
    EXPECT_EQ(patient.GetLastName(), "");
    EXPECT_EQ(patient.GetValue("guid"), patient.GetGuid().GetString());
}

TEST(PatientRecord, UnchangedSetterMarksNothingButSetValueMarksTheNode)
{
    CPatient patient;
    patient.SetFirstName("Ann");
    patient.GetXmlNode().SetModifiedDeep(false);
    patient.SetFirstName("Ann");
    EXPECT_FALSE(patient.GetXmlNode().IsModified());
    EXPECT_FALSE(patient.GetXmlNode().GetChild("Attribute name=\"first_name\"")->IsModified());
    patient.SetValue("first_name", "Ann");
    EXPECT_TRUE(patient.GetXmlNode().IsModified());
}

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
    study.GetXml();
    EXPECT_EQ(study.GetValue("patient_guid"), "00000000-0000-0000-0000-000000000000");
    CStudy named(TStudyGuidTag{}, CGuid(0));
    EXPECT_EQ(named.GetXmlNode().GetChildCount(), 1u);
}

TEST(GuidRecord, FullMouthSeriesKeepsItsIdentityInItsXml)
{
    CFMSeries fms;
    fms.SetXml("<full_mouth_series><Attribute name=\"guid\">bad</Attribute></full_mouth_series>");
    EXPECT_EQ(fms.GetValue("guid"), fms.GetGuid().GetString());
    CFMSeries copy(fms);
    EXPECT_TRUE(copy.GetGuid() == fms.GetGuid());
    copy.SetValue("date", "2024-01-01");
    EXPECT_EQ(fms.GetValue("date"), "");
}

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
