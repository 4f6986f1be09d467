// Anonymisation of data sets and the anonymisation list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomUid.h"
#include "dicomconv/ConversionTestHelpers.h"
#include "dicomconv/DcmDataUtils.h"

namespace dcm_anonymize_test {

namespace {

constexpr TDicomTag kPatientId(0x0010, 0x0020);
constexpr TDicomTag kPatientName(0x0010, 0x0010);
constexpr TDicomTag kOtherIds(0x0010, 0x1000);
constexpr TDicomTag kBirthDate(0x0010, 0x0030);
constexpr TDicomTag kPhones(0x0010, 0x2154);
constexpr TDicomTag kAddress(0x0010, 0x1040);
constexpr TDicomTag kRegion(0x0010, 0x2152);
constexpr TDicomTag kComments(0x0010, 0x4000);
constexpr TDicomTag kSex(0x0010, 0x0040);
constexpr TDicomTag kStudyUid(0x0020, 0x000D);
constexpr TDicomTag kSeriesUid(0x0020, 0x000E);
constexpr TDicomTag kReferencedStudies(0x0008, 0x1110);

CSafePtr<TDcmXmlInfo> PatientDataSet(const std::string& patientId = "X1", const std::string& studyUid = "1.2.3.4",
                                     const std::string& seriesUid = "1.2.3.4.5")
{
    CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo());
    info->SetTagValue(patientId, kPatientId);
    info->SetTagValue("Doe^John^Q^Dr^Jr", kPatientName);
    info->SetTagValue("P1\\00000001-0002-0003-0405-060708090a0b", kOtherIds);
    info->SetTagValue("19800131", kBirthDate);
    info->SetTagValue("555-1\\555-2", kPhones);
    info->SetTagValue("Main St 1", kAddress);
    info->SetTagValue("12345 Northtown", kRegion);
    info->SetTagValue("Allergic", kComments);
    info->SetTagValue("F", kSex);
    info->SetTagValue(studyUid, kStudyUid);
    info->SetTagValue(seriesUid, kSeriesUid);
    return info;
}

bool IsStamp(const std::string& text)
{
    if (text.size() != 17)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

class DcmAnonymizeTest : public ::testing::Test {
protected:
    TDcmDataUtils utils;
};

TEST_F(DcmAnonymizeTest, BuiltInListReplacesIdentifyingValues)
{
    CSafePtr<TDcmXmlInfo> info = PatientDataSet();
    EXPECT_TRUE(utils.AnonymizeDicomData(info, true));
    EXPECT_EQ(Stored(*info, kPatientName), "ANONYMIZED^ANONYMIZED");
    EXPECT_TRUE(info->TagExists(kBirthDate));
    EXPECT_EQ(Stored(*info, kBirthDate), "");
    for (TDicomTag tag : {kOtherIds, kPhones, kAddress, kRegion, kComments})
        EXPECT_EQ(Stored(*info, tag), "ANONYMIZED") << DicomTagToStr(tag);
    EXPECT_EQ(Stored(*info, kSex), "F");
    EXPECT_TRUE(IsStamp(Stored(*info, kPatientId))) << Stored(*info, kPatientId);
    EXPECT_NE(Stored(*info, kStudyUid), "1.2.3.4");
    EXPECT_EQ(Stored(*info, kStudyUid).rfind(DicomUidRoot() + "1000.", 0), 0u);
    EXPECT_EQ(Stored(*info, kSeriesUid).rfind(DicomUidRoot() + "1001.", 0), 0u);
}

TEST_F(DcmAnonymizeTest, ReplacementsAreKeptUntilReset)
{
    CSafePtr<TDcmXmlInfo> first = PatientDataSet();
    CSafePtr<TDcmXmlInfo> second = PatientDataSet();
    utils.AnonymizeDicomData(first, true);
    utils.AnonymizeDicomData(second, false);
    for (TDicomTag tag : {kPatientId, kStudyUid, kSeriesUid})
        EXPECT_EQ(Stored(*first, tag), Stored(*second, tag)) << DicomTagToStr(tag);

    CSafePtr<TDcmXmlInfo> third = PatientDataSet();
    utils.AnonymizeDicomData(third, true);
    EXPECT_NE(Stored(*third, kStudyUid), Stored(*first, kStudyUid));
    EXPECT_NE(Stored(*third, kSeriesUid), Stored(*first, kSeriesUid));
    EXPECT_TRUE(IsStamp(Stored(*third, kPatientId)));
}

TEST_F(DcmAnonymizeTest, DifferentOriginalsGetDifferentReplacements)
{
    CSafePtr<TDcmXmlInfo> first = PatientDataSet("A", "1.1", "1.1.1");
    CSafePtr<TDcmXmlInfo> second = PatientDataSet("B", "1.2", "1.2.1");
    utils.AnonymizeDicomData(first, true);
    utils.AnonymizeDicomData(second, false);
    EXPECT_NE(Stored(*first, kStudyUid), Stored(*second, kStudyUid));
    EXPECT_NE(Stored(*first, kSeriesUid), Stored(*second, kSeriesUid));
}

TEST_F(DcmAnonymizeTest, PatientsAnonymisedInOneMillisecondKeepApart)
{
    // Replacements are kept across the calls, so every patient keeps one new
    // Patient ID, and different patients never share one.
    std::vector<std::string> replaced;
    for (int i = 0; i < 20; ++i) {
        CSafePtr<TDcmXmlInfo> info = PatientDataSet("PAT" + std::to_string(i % 10));
        utils.AnonymizeDicomData(info, i == 0);
        replaced.push_back(Stored(*info, kPatientId));
        EXPECT_TRUE(IsStamp(replaced.back())) << replaced.back();
    }
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(replaced[i] == replaced[j], i % 10 == j % 10) << i << " " << j;
}

TEST_F(DcmAnonymizeTest, NestedOccurrencesAreReplacedAndMissingTagsNotAdded)
{
    CSafePtr<TDcmXmlInfo> info = PatientDataSet();
    ASSERT_TRUE(info->OpenSequence(true, kReferencedStudies));
    ASSERT_TRUE(info->AddItem());
    info->SetTagValue("Roe^Ann", kPatientName);
    info->CloseItem();
    info->CloseSequence();
    info->DeleteTag(kComments);

    utils.AnonymizeDicomData(info, true);
    EXPECT_FALSE(info->TagExists(kComments));
    ASSERT_TRUE(info->OpenSequence(false, kReferencedStudies));
    ASSERT_TRUE(info->OpenNextItem(false));
    EXPECT_EQ(Stored(*info, kPatientName), "ANONYMIZED^ANONYMIZED");
    EXPECT_FALSE(info->TagExists(kAddress));
}

TEST_F(DcmAnonymizeTest, ListEntriesForIdentifyingTagsBadTagsAndRepeats)
{
    ASSERT_TRUE(utils.SetAnonymizeTags(
        "<anonymize_tags>"
        "<anonymize_tag group=\"10\" element=\"20\">FIXED</anonymize_tag>"
        "<anonymize_tag group=\"0x0010\" element=\"xyz\">BAD</anonymize_tag>"
        "<anonymize_tag group=\"0x0010\" element=\"0x1040\">First</anonymize_tag>"
        "<other group=\"0x0010\" element=\"0x4000\">IGNORED</other>"
        "<anonymize_tag group=\"0x0010\" element=\"0x1040\">Second</anonymize_tag>"
        "</anonymize_tags>"));
    CSafePtr<TDcmXmlInfo> info = PatientDataSet();
    utils.AnonymizeDicomData(info, true);
    EXPECT_TRUE(IsStamp(Stored(*info, kPatientId)));
    EXPECT_EQ(Stored(*info, kAddress), "Second");
    EXPECT_EQ(Stored(*info, kComments), "Allergic");
}

TEST_F(DcmAnonymizeTest, EmptyOrUnreadableListKeepsTheBuiltInOne)
{
    for (const char* text : {"<anonymize_tags></anonymize_tags>", "", "not xml <"}) {
        ASSERT_TRUE(utils.SetAnonymizeTags(
            "<anonymize_tags><anonymize_tag group=\"0x0010\" element=\"0x4000\">X</anonymize_tag></anonymize_tags>"));
        EXPECT_FALSE(utils.SetAnonymizeTags(text)) << text;
        EXPECT_EQ(utils.GetAnonymizeTags()->GetChildCount(), 8u) << text;
        CSafePtr<TDcmXmlInfo> info = PatientDataSet();
        utils.AnonymizeDicomData(info, true);
        EXPECT_NE(Stored(*info, kPatientName), "Doe^John^Q^Dr^Jr") << text;
        EXPECT_TRUE(IsStamp(Stored(*info, kPatientId)));
        EXPECT_NE(Stored(*info, kStudyUid), "1.2.3.4");
    }
}

TEST_F(DcmAnonymizeTest, SameTextUnderTwoIdentifyingTagsGetsTheFirstReplacement)
{
    CSafePtr<TDcmXmlInfo> info = PatientDataSet("1.7", "1.7", "1.8");
    utils.AnonymizeDicomData(info, true);
    EXPECT_EQ(Stored(*info, kStudyUid), Stored(*info, kPatientId));
    EXPECT_TRUE(IsStamp(Stored(*info, kStudyUid)));
}

TEST_F(DcmAnonymizeTest, DataSetWithoutListedTagsStaysUnchanged)
{
    CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo());
    info->SetTagValue("PX", TDicomTag(0x0008, 0x0060));
    const std::string before = info->GetXml();
    utils.AnonymizeDicomData(info, true);
    EXPECT_EQ(info->GetXml(), before);
}

TEST_F(DcmAnonymizeTest, SetAnonymizeTagsAcceptsAnyCaseRootAndRefusesOthers)
{
    EXPECT_TRUE(utils.SetAnonymizeTags(
        "<Anonymize_Tags><anonymize_tag group=\"0x0010\" element=\"0x4000\">X</anonymize_tag></Anonymize_Tags>"));
    EXPECT_FALSE(utils.SetAnonymizeTags("<options><anonymize_tag group=\"0x0010\" element=\"0x4000\"/></options>"));
    ASSERT_TRUE(utils.GetAnonymizeTags().IsValid());
    EXPECT_EQ(utils.GetAnonymizeTags()->GetName(), "Anonymize_Tags");

    // A text that is no XML at all leaves the built-in list in force.
    EXPECT_FALSE(utils.SetAnonymizeTags("not xml"));
    EXPECT_EQ(utils.GetAnonymizeTags()->GetChildCount(), 8u);
}

TEST_F(DcmAnonymizeTest, BuiltInListIsInForceAfterConstruction)
{
    const CSafePtr<CXmlTreeNode>& list = utils.GetAnonymizeTags();
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(list->GetName(), "anonymize_tags");
    EXPECT_EQ(list->GetChildCount(), 8u);
    EXPECT_EQ(list->GetChildAt(2)->GetOwnValue(), "ANONYMIZED^ANONYMIZED");
}

}  // namespace

}  // namespace dcm_anonymize_test
