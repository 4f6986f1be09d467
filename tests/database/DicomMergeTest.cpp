// Merging patients and studies that carry DICOM data sets, the worklist items
// of a study told apart by their data sets, and the Series Instance UIDs that
// new and copied series get.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "database/PatientFunctions.h"
#include "database/RecordXml.h"
#include "database/SeriesFunctions.h"
#include "database/StudyFunctions.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomUid.h"
#include "dicomconv/DcmDataUtils.h"
#include "metadata/SeriesInfo.h"

namespace dicom_merge_test {

namespace {

// Group 0010 tags are read back with PatientTag and the others with StudyTag. Patient ID and
// Accession Number also tell worklist items apart below.
constexpr TDicomTag kPatientId(0x0010, 0x0020);
constexpr TDicomTag kPatientName(0x0010, 0x0010);
constexpr TDicomTag kOtherPatientIds(0x0010, 0x1000);
constexpr TDicomTag kPatientAge(0x0010, 0x1010);
constexpr TDicomTag kEthnicGroup(0x0010, 0x2160);
constexpr TDicomTag kPregnancyStatus(0x0010, 0x21C0);
constexpr TDicomTag kStudyInstanceUid(0x0020, 0x000D);
constexpr TDicomTag kStudyDescription(0x0008, 0x1030);
constexpr TDicomTag kAccessionNumber(0x0008, 0x0050);
constexpr TDicomTag kReferringPhysician(0x0008, 0x0090);
constexpr TDicomTag kRequestedProcedure(0x0032, 0x1060);

using TTagValues = std::vector<std::pair<TDicomTag, std::string>>;

// A data set with the given values, built the way the conversion builds them.
std::string DataSet(const TTagValues& values)
{
    // Elements are set in the order of the list, so a caller can build the same data set in two
    // orders, as the worklist test does.
    TDcmXmlInfo info;
    for (const auto& [tag, value] : values) {
        info.SetTagValue(value, tag);
    }
    return info.GetXml();
}

// Reads the patient's data set and not its record, so a test can compare the two. Blanks are
// trimmed because DICOM pads values to an even length. An element that the data set lacks reads as
// "", which the one-sided merge test counts on.
std::string PatientTag(const CSafePtr<CPatient>& patient, TDicomTag tag)
{
    std::string xml;
    GetDefaultDcmDataUtils()->GetPatientDicomData(patient.Get(), xml);
    return TrimBlanks(TDcmXmlInfo(xml).GetTagValue(tag));
}

// The study counterpart of PatientTag: GetValue gives the record's field, this gives the copy
// inside the data set.
std::string StudyTag(const CSafePtr<CStudy>& study, TDicomTag tag)
{
    std::string xml;
    GetDefaultDcmDataUtils()->GetStudyDicomData(study.Get(), xml);
    return TrimBlanks(TDcmXmlInfo(xml).GetTagValue(tag));
}

// Asks only whether the node exists among the direct children, whatever it holds.
bool HasDicomData(const CXmlTreeNode& node) { return node.GetChild("dicom_data").Get() != nullptr; }

// Record fields and data set are filled separately, so a test can make them disagree, for example
// patient_id "A1" beside a Patient ID element "OLD". An empty list attaches no data set at all,
// which is different from attaching an empty one.
CSafePtr<CPatient> MakePatient(const std::string& id, const std::string& first, const std::string& last,
                               const TTagValues& data)
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetValue("patient_id", id);
    patient->SetFirstName(first);
    patient->SetLastName(last);
    if (!data.empty()) {
        GetDefaultDcmDataUtils()->SetPatientDicomData(DataSet(data), patient.Get());
    }
    return patient;
}

// The two data sets overlap on purpose: the ethnic group is in both, the pregnancy status only in
// the destination, the age only in the source, so each element shows one rule of the merge. In the
// record, "Anne" replaces "Ann", the source's empty last name leaves "Berg" in place, and the
// patient_id stays the destination's.
TEST(PatientDicomMerge, BothDataSetsAreMergedAndTakeTheMergedRecordValues)
{
    CSafePtr<CPatient> destination = MakePatient(
        "A1", "Ann", "Berg", {{kPatientId, "A1"}, {kEthnicGroup, "E1"}, {kPregnancyStatus, "4"}});
    CSafePtr<CPatient> source =
        MakePatient("B2", "Anne", "", {{kPatientId, "B2"}, {kEthnicGroup, "E2"}, {kPatientAge, "042Y"}});

    ASSERT_TRUE(MergePatientData(destination, source));

    EXPECT_EQ(destination->GetPatientId(), "A1");
    EXPECT_EQ(destination->GetFirstName(), "Anne");
    EXPECT_EQ(destination->GetLastName(), "Berg");
    // The source's elements laid over the destination's, the destination's
    // own elements kept.
    EXPECT_EQ(PatientTag(destination, kEthnicGroup), "E2");
    EXPECT_EQ(PatientTag(destination, kPatientAge), "042Y");
    EXPECT_EQ(PatientTag(destination, kPregnancyStatus), "4");
    // The patient tags follow the merged record, not the source's data set.
    EXPECT_EQ(PatientTag(destination, kPatientId), "A1");
    // Only the start and a part of the name are compared: family name first, given name somewhere
    // in the text. The separator between them is left open.
    const std::string name = PatientTag(destination, kPatientName);
    EXPECT_EQ(name.rfind("Berg", 0), 0u) << name;
    EXPECT_NE(name.find("Anne"), std::string::npos) << name;
    // The merged data set must also carry the GUID of the destination record. Reading it is
    // asserted first, since the comparison means nothing without a value.
    std::string layer, guid;
    ASSERT_TRUE(GetDefaultDcmDataUtils()->GetPatientDicomData(destination.Get(), layer));
    ASSERT_TRUE(GetDefaultDcmDataUtils()->GetPatientGuidFromDicomData(layer, guid));
    EXPECT_EQ(guid, destination->GetGuid().GetString());
    // The GUID has to be found by its own lookup and must not turn up among the Other Patient IDs
    // (0010,1000).
    EXPECT_EQ(PatientTag(destination, kOtherPatientIds).find(destination->GetGuid().GetString()), std::string::npos);

    // The source is only read.
    EXPECT_EQ(PatientTag(source, kPatientId), "B2");
    EXPECT_EQ(PatientTag(source, kPatientAge), "042Y");
    EXPECT_EQ(source->GetPatientId(), "B2");
}

// One side with a data set, the other without. The label becomes part of the test name, so it may
// hold only letters, digits and underscores and must be unique.
struct OneSidedCase {
    const char* label;
    bool destinationHasData;
    bool sourceHasData;
};

class PatientOneSidedMergeTest : public ::testing::TestWithParam<OneSidedCase> {};

TEST_P(PatientOneSidedMergeTest, TheDestinationGetsADataSetWithItsOwnValues)
{
    const OneSidedCase& c = GetParam();
    // "OLD" differs from the record's "A1", so finding "A1" afterwards proves that the element was
    // rewritten from the record. With data only in the source, a plain copy would show "B2"
    // instead.
    CSafePtr<CPatient> destination =
        MakePatient("A1", "Ann", "Berg",
                    c.destinationHasData ? TTagValues{{kPatientId, "OLD"}, {kPregnancyStatus, "4"}} : TTagValues{});
    CSafePtr<CPatient> source =
        MakePatient("B2", "", "", c.sourceHasData ? TTagValues{{kPatientId, "B2"}, {kPatientAge, "042Y"}}
                                                  : TTagValues{});

    ASSERT_TRUE(MergePatientData(destination, source));

    ASSERT_TRUE(HasDicomData(destination->GetXmlNode()));
    EXPECT_EQ(PatientTag(destination, kPatientId), "A1");
    EXPECT_EQ(PatientTag(destination, kPregnancyStatus), c.destinationHasData ? "4" : "");
    EXPECT_EQ(PatientTag(destination, kPatientAge), c.sourceHasData ? "042Y" : "");
    // The merge must not give the source a data set that it did not have.
    EXPECT_EQ(HasDicomData(source->GetXmlNode()), c.sourceHasData);
}

// Data on both sides and data on neither side have tests of their own.
INSTANTIATE_TEST_SUITE_P(Sides, PatientOneSidedMergeTest,
                         ::testing::Values(OneSidedCase{"DestinationOnly", true, false},
                                           OneSidedCase{"SourceOnly", false, true}),
                         [](const ::testing::TestParamInfo<OneSidedCase>& info) { return info.param.label; });

// The first name still moves over, so the record merge does not depend on data sets. It must not
// create one as a by-product.
TEST(PatientDicomMerge, WithoutDataSetsNoneIsMade)
{
    CSafePtr<CPatient> destination = MakePatient("A1", "Ann", "Berg", {});
    CSafePtr<CPatient> source = MakePatient("B2", "Anne", "", {});
    ASSERT_TRUE(MergePatientData(destination, source));
    EXPECT_EQ(destination->GetFirstName(), "Anne");
    EXPECT_FALSE(HasDicomData(destination->GetXmlNode()));
    EXPECT_FALSE(HasDicomData(source->GetXmlNode()));
}

// Works as MakePatient does: the record fields and the data set are independent, and an empty list
// attaches none.
CSafePtr<CStudy> MakeStudy(const std::string& uid, const std::string& description, const TTagValues& data)
{
    CSafePtr<CStudy> study(new CStudy());
    study->SetValue("DICOM_instance_uid", uid);
    study->SetValue("short_description", description);
    if (!data.empty()) {
        GetDefaultDcmDataUtils()->SetStudyDicomData(DataSet(data), study.Get());
    }
    return study;
}

TEST(StudyDicomMerge, BothDataSetsAreMergedAndTakeTheMergedRecordValues)
{
    // Neither data set holds a Study Description, so the "new" found there later can only come
    // from the merged record. The physician is in both sets, where the source's value wins.
    CSafePtr<CStudy> destination = MakeStudy(
        "1.2.3", "old", {{kStudyInstanceUid, "1.2.3"}, {kReferringPhysician, "Doc^D"}, {kAccessionNumber, "ACC-D"}});
    CSafePtr<CStudy> source =
        MakeStudy("9.9.9", "new", {{kStudyInstanceUid, "9.9.9"}, {kReferringPhysician, "Doc^S"},
                                   {kRequestedProcedure, "Pano"}});

    ASSERT_TRUE(MergeStudyData(false, destination, source));

    EXPECT_EQ(destination->GetValue("DICOM_instance_uid"), "1.2.3");
    EXPECT_EQ(destination->GetValue("short_description"), "new");
    EXPECT_EQ(StudyTag(destination, kReferringPhysician), "Doc^S");
    EXPECT_EQ(StudyTag(destination, kRequestedProcedure), "Pano");
    // Written back from the destination record: its own UID, the merged description.
    EXPECT_EQ(StudyTag(destination, kStudyInstanceUid), "1.2.3");
    EXPECT_EQ(StudyTag(destination, kStudyDescription), "new");
    EXPECT_EQ(StudyTag(source, kStudyInstanceUid), "9.9.9");
}

TEST(StudyDicomMerge, ASourceDataSetMakesTheDestinationAWorklistStudy)
{
    CSafePtr<CStudy> destination = MakeStudy("1.2.3", "old", {});
    // A source as the conversion leaves it: its record values agree with its data set.
    CSafePtr<CStudy> source = MakeStudy("", "", {{kAccessionNumber, "ACC-S"}, {kRequestedProcedure, "Pano"}});
    source->SetValue("DICOM_accession_number", "ACC-S");
    // Before the merge the study counts as "default". The field is then emptied, so the "worklist"
    // expected at the end cannot be a value that was already there.
    EXPECT_EQ(GetStudyCreator(destination), "default");
    destination->SetValue("creator", "");

    ASSERT_TRUE(MergeStudyData(false, destination, source));

    EXPECT_EQ(destination->GetValue("DICOM_accession_number"), "ACC-S");
    EXPECT_EQ(StudyTag(destination, kAccessionNumber), "ACC-S");
    EXPECT_EQ(StudyTag(destination, kRequestedProcedure), "Pano");
    // The source's data set has no Study Instance UID, so this value has to come from the
    // destination record.
    EXPECT_EQ(StudyTag(destination, kStudyInstanceUid), "1.2.3");
    EXPECT_EQ(GetStudyCreator(destination), "worklist");
}

// The first argument is true here, so asking for worklist items as well must not bring a data set
// into being.
TEST(StudyDicomMerge, WithoutDataSetsNoneIsMade)
{
    CSafePtr<CStudy> destination = MakeStudy("1.2.3", "old", {});
    CSafePtr<CStudy> source = MakeStudy("9.9.9", "new", {});
    ASSERT_TRUE(MergeStudyData(true, destination, source));
    EXPECT_FALSE(HasDicomData(destination->GetXmlNode()));
    EXPECT_FALSE(HasDicomData(source->GetXmlNode()));
    EXPECT_FALSE(GetDefaultDcmDataUtils()->HasStudyDicomData(destination.Get()));
}

// The text form that AddWorklistItem takes. The data set becomes the dicom_item child, which the
// last worklist test reads back.
std::string WorklistItem(const TTagValues& values) { return "<worklist_item>" + DataSet(values) + "</worklist_item>"; }

// A study without a worklist_items node counts as having none.
std::size_t WorklistCount(const CSafePtr<CStudy>& study)
{
    tXmlTreeNodePtr items = study->GetXmlNode().GetChild("worklist_items");
    return items.Get() ? items->GetChildCount() : 0;
}

TEST(WorklistItems, ItemsAreToldApartByTheirDataSets)
{
    CSafePtr<CStudy> study = MakeStudy("1.2.3", "", {});
    const std::string first = WorklistItem({{kAccessionNumber, "ACC1"}, {kPatientId, "P1"}});
    EXPECT_TRUE(AddWorklistItem(first, study));
    EXPECT_EQ(WorklistCount(study), 1u);
    // False means that an equal item is already stored and nothing was added.
    EXPECT_FALSE(AddWorklistItem(first, study));

    // The same data set written in another element order is the same item.
    const std::string reordered = WorklistItem({{kPatientId, "P1"}, {kAccessionNumber, "ACC1"}});
    EXPECT_FALSE(AddWorklistItem(reordered, study));

    // A changed value makes another item.
    EXPECT_TRUE(AddWorklistItem(WorklistItem({{kAccessionNumber, "ACC2"}, {kPatientId, "P1"}}), study));
    // So does an element the stored items lack.
    EXPECT_TRUE(
        AddWorklistItem(WorklistItem({{kAccessionNumber, "ACC1"}, {kPatientId, "P1"}, {kPatientAge, "030Y"}}), study));
    // Five calls, three items: ACC1 with P1, ACC2 with P1, and ACC1 with P1 and an age. The
    // repeated and the reordered one were turned down.
    EXPECT_EQ(WorklistCount(study), 3u);
}

// Other content, such as the note, plays no part in the comparison: two items that both lack a
// data set count as the same, so the second is refused.
TEST(WorklistItems, ItemsWithoutADataSetAreEqual)
{
    CSafePtr<CStudy> study = MakeStudy("1.2.3", "", {});
    EXPECT_TRUE(AddWorklistItem("<worklist_item/>", study));
    ASSERT_EQ(WorklistCount(study), 1u);
    EXPECT_FALSE(AddWorklistItem("<worklist_item><note>other</note></worklist_item>", study));
    EXPECT_EQ(WorklistCount(study), 1u);
}

TEST(WorklistItems, MergingTakesOverOnlyTheItemsTheDestinationLacks)
{
    CSafePtr<CStudy> destination = MakeStudy("1.2.3", "", {});
    CSafePtr<CStudy> source = MakeStudy("9.9.9", "", {});
    ASSERT_TRUE(AddWorklistItem(WorklistItem({{kAccessionNumber, "ACC1"}}), destination));
    ASSERT_TRUE(AddWorklistItem(WorklistItem({{kAccessionNumber, "ACC1"}}), source));
    ASSERT_TRUE(AddWorklistItem(WorklistItem({{kAccessionNumber, "ACC2"}}), source));

    // With false as first argument the items stay behind and the count remains 1. The first call
    // with true adds ACC2 but not the shared ACC1; the second finds both present, so repeating a
    // merge leaves the count at 2.
    ASSERT_TRUE(MergeStudyData(false, destination, source));
    EXPECT_EQ(WorklistCount(destination), 1u);
    ASSERT_TRUE(MergeStudyData(true, destination, source));
    ASSERT_TRUE(MergeStudyData(true, destination, source));
    ASSERT_EQ(WorklistCount(destination), 2u);
    // Index 1 is the second item, as the one taken over goes behind those already there.
    tXmlTreeNodePtr second = destination->GetXmlNode().GetChild("worklist_items")->GetChildAt(1);
    EXPECT_EQ(TDcmXmlInfo(second->GetChild("dicom_item")->GetXml()).GetTagValue(kAccessionNumber), "ACC2");
}

TEST(SeriesInstanceUids, NewAndCopiedSeriesGetFreshSeriesUids)
{
    // The closing dot ends the number of the UID kind, so that a longer number beginning with the
    // same digits does not match.
    const std::string prefix = DicomUidRoot() + std::to_string(dukSeriesInstance) + ".";
    CSafePtr<CImageSeries> first = CreateImageSeries("s", CSafePtr<CImage>());
    CSafePtr<CImageSeries> empty = CreateEmptyImageSeries(rqitIntra, "s", 2);
    const std::string a = first->GetInfoValue("DICOM_uid");
    const std::string b = empty->GetInfoValue("DICOM_uid");
    EXPECT_EQ(a.rfind(prefix, 0), 0u) << a;
    EXPECT_EQ(b.rfind(prefix, 0), 0u) << b;
    EXPECT_NE(a, b);
    // DICOM limits a UID to 64 characters.
    EXPECT_LE(a.size(), 64u);

    // Copies from the first series into the second. The UID read afterwards must be neither the
    // source's, which would give two series one identity, nor the one the target had before.
    CopySeriesInfo(first->GetInfo(), empty->GetInfo());
    const std::string copied = GetSeriesDicomUid(empty->GetInfo());
    EXPECT_EQ(copied.rfind(prefix, 0), 0u) << copied;
    EXPECT_NE(copied, a);
    EXPECT_NE(copied, b);
}

}  // namespace

}  // namespace dicom_merge_test
