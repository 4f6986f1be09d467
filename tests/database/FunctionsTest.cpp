/*
 * Checks the helper functions for patient, study and series records by building small records in
 * memory, calling a helper and reading back the stored values or XML. Several helpers repair a
 * record as well as judge it, so tests look at both the return value and what the record holds
 * afterwards. Where a helper reports to the user, a recording sink takes the messages so that
 * their number, order and text can be compared. The series tests get their dates through an
 * image's info, which a new series takes over, and the sorting tests share one builder for that.
 * No test relies on records left by another.
 */
#include <gtest/gtest.h>

#include "coretal/MessageSink.h"
#include "database/PatientFunctions.h"
#include "database/PatientInfo.h"
#include "database/SeriesFunctions.h"
#include "database/StudyFunctions.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

namespace {

// One row of the name formatting table: the two flags are passed on in this order, and expected is
// the exact text, commas and spaces included.
struct FormatCase {
    TRQPatientName name;
    bool lastNameFirst;
    bool withPrefixSuffix;
    const char* expected;
};

class FormatPatientNameTest : public ::testing::TestWithParam<FormatCase> {};

// Runs once for each row of the table, so a new formatting rule needs a new row and no new test
// body.
TEST_P(FormatPatientNameTest, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatPatientName(c.name, c.lastNameFirst, c.withPrefixSuffix), c.expected);
}

// The fields are positional: first name, middle name, last name, prefix, suffix. Swapping two of
// them still compiles and shows up just as a wrong text.
const TRQPatientName kFull{"John", "A", "Smith", "Dr.", "Jr."};

// The rows fix where separators go. With the last name first, a comma follows it when a first or
// middle name comes after, so "Smith" alone has none, while "John" without a last name still gives
// ", John". The suffix has its own comma in both orders, and the prefix leads the text even before
// the last name.
INSTANTIATE_TEST_SUITE_P(
    Names, FormatPatientNameTest,
    ::testing::Values(FormatCase{kFull, true, true, "Dr. Smith, John A, Jr."},
                      FormatCase{kFull, false, true, "Dr. John A Smith, Jr."},
                      FormatCase{kFull, false, false, "John A Smith"},
                      FormatCase{TRQPatientName{"", "", "Smith", "", ""}, true, false, "Smith"},
                      FormatCase{TRQPatientName{"", "", "Smith", "", ""}, false, false, "Smith"},
                      FormatCase{TRQPatientName{"John", "", "", "", ""}, true, false, ", John"},
                      FormatCase{TRQPatientName{"", "A", "Smith", "", ""}, true, false, "Smith, A"}));

TEST(PatientFunctions, CheckRequiresLastNameCutsLongValuesAndClearsOldBirthDates)
{
    // The sink is declared before the scoped object that is given its address, so it is destroyed
    // after it.
    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    CSafePtr<CPatient> patient(new CPatient());
    // A last name of blanks counts as missing, so the check below fails although the field is not
    // empty.
    patient->SetLastName("   ");
    patient->SetValue("social_security", std::string(20, '9'));
    patient->SetValue("date_of_birth", "1700-05-01");
    // The check fails on the name but still repairs the other fields in the same call: 20 digits
    // are cut to 15 and the birth date in 1700 is cleared. Neither repair adds a message, so the
    // sink holds one.
    EXPECT_FALSE(CheckPatientData(true, patient));
    EXPECT_EQ(patient->GetValue("social_security"), std::string(15, '9'));
    EXPECT_EQ(patient->GetValue("date_of_birth"), "");
    ASSERT_EQ(sink.GetMessages().size(), 1u);
    EXPECT_EQ(sink.GetMessages()[0].Text, "Patient's name is missing. Please give patient's name.");
    patient->SetLastName("Berg");
    // A birth date far in the future is kept; the clearing of old dates has no counterpart at this
    // end.
    patient->SetValue("date_of_birth", "2999-01-01");
    EXPECT_TRUE(CheckPatientData(true, patient));
    EXPECT_EQ(patient->GetValue("date_of_birth"), "2999-01-01");
    // February has no 30th day, so the date is cleared and not moved on to March.
    patient->SetValue("date_of_birth", "1990-02-30");
    CheckPatientData(false, patient);
    EXPECT_EQ(patient->GetValue("date_of_birth"), "");
}

// Two rules meet here: an identifier the destination already has is kept (D1 stays, S1 is
// dropped), while one it lacks is filled from the source. Merging from a null source answers
// false.
TEST(PatientFunctions, MergeFillsIdentifiersAndFollowsOtherValues)
{
    CSafePtr<CPatient> destination(new CPatient());
    CSafePtr<CPatient> source(new CPatient());
    destination->SetValue("patient_id", "D1");
    destination->SetValue("city", "Oslo");
    source->SetValue("patient_id", "S1");
    source->SetValue("social_security", "123");
    source->SetValue("city", "");
    source->SetValue("last_name", "Berg");
    source->SetValue("comment", "note");
    EXPECT_TRUE(MergePatientData(destination, source));
    EXPECT_EQ(destination->GetPatientId(), "D1");
    EXPECT_EQ(destination->GetValue("social_security"), "123");
    EXPECT_EQ(destination->GetValue("city"), "Oslo");
    EXPECT_EQ(destination->GetLastName(), "Berg");
    // The lookup string carries an attribute condition along with the element name, which picks
    // out the comment among the Attribute children. The merged comment has to be CDATA, not plain
    // text.
    EXPECT_TRUE(destination->GetXmlNode().GetChild("Attribute name=\"comment\"")->IsCData());
    EXPECT_FALSE(MergePatientData(destination, CSafePtr<CPatient>()));
}

TEST(PatientFunctions, IdentifierToothMapAndUnknownMarker)
{
    CSafePtr<CPatient> patient(new CPatient());
    // True means that an identifier was made just now, so the second call, which finds one,
    // answers false. The made identifier has 17 characters.
    EXPECT_TRUE(EnsurePatientId(patient));
    EXPECT_EQ(patient->GetPatientId().size(), 17u);
    EXPECT_FALSE(EnsurePatientId(patient));
    EXPECT_FALSE(IsDeciduousToothMap(patient));
    SetToothMapType(true, patient);
    EXPECT_TRUE(IsDeciduousToothMap(patient));
    // The stored type is also recognised when it is written in capitals.
    patient->SetValue("toothmap_type", "DECIDUOUS");
    EXPECT_TRUE(IsDeciduousToothMap(patient));
    EXPECT_FALSE(IsUnknownPatient(patient->GetXmlNode()));
    SetUnknownPatient(patient->GetXmlNode(), true);
    EXPECT_TRUE(IsUnknownPatient(patient->GetXmlNode()));
    tXmlTreeNodePtr node(new CXmlTreeNode());
    // The blanks around the last name are trimmed before the parts are joined, giving "Berg, Ann";
    // a null node gives an empty name.
    node->ParseXml("<patient><Attribute name=\"last_name\"> Berg </Attribute>"
                   "<Attribute name=\"first_name\">Ann</Attribute></patient>");
    EXPECT_EQ(GetPatientNameFromXml(node), "Berg, Ann");
    EXPECT_EQ(GetPatientNameFromXml(tXmlTreeNodePtr()), "");
}

TEST(StudyFunctions, CreatorIsRepairedWhenUnknown)
{
    CSafePtr<CStudy> study(new CStudy());
    study->SetValue("creator", "USER");
    EXPECT_EQ(GetStudyCreator(study), "USER");
    // An unknown creator is replaced by "default" in the answer and in the study itself, so this
    // getter can change the record it reads. "USER" above is known and comes back in its own
    // letters.
    study->SetValue("creator", "usr");
    EXPECT_EQ(GetStudyCreator(study), "default");
    EXPECT_EQ(study->GetValue("creator"), "default");
    EXPECT_TRUE(IsDefaultStudy(study));
    study->SetValue("creator", "");
    // Without a stored creator, the presence of a dicom_item under dicom_data makes the study a
    // worklist one.
    study->GetXmlNode().GetOrAddChild("dicom_data")->GetOrAddChild("dicom_item");
    EXPECT_EQ(GetStudyCreator(study), "worklist");
    EXPECT_FALSE(IsDefaultStudy(CSafePtr<CStudy>()));
}

// The first study breaks two rules at once, a blank UID and a description of 70 characters, yet
// gives one message, about the UID. The length limit is inclusive: 64 characters pass and 65 fail.
TEST(StudyFunctions, ValidateReportsTheFirstBrokenRule)
{
    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    CSafePtr<CStudy> study(new CStudy());
    study->SetValue("DICOM_instance_uid", "  ");
    study->SetValue("short_description", std::string(70, 'd'));
    EXPECT_FALSE(ValidateStudyData(true, study));
    study->SetValue("DICOM_instance_uid", std::string(64, '1'));
    study->SetValue("short_description", "");
    EXPECT_TRUE(ValidateStudyData(true, study));
    study->SetValue("DICOM_instance_uid", std::string(65, '1'));
    EXPECT_FALSE(ValidateStudyData(true, study));
    // Three validations have run by now; the middle one passed and added nothing, which leaves two
    // messages.
    const auto messages = sink.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Study's instance UID is missing. Please give study's instance UID.");
    EXPECT_EQ(messages[1].Text, "Study's instance UID is too long. Please give shorter value.");
    // Where validation refuses the UID of 65 characters, this check cuts it to 64 and answers
    // true.
    EXPECT_TRUE(CheckStudyData(false, study));
    EXPECT_EQ(study->GetValue("DICOM_instance_uid").size(), 64u);
}

// The destination keeps its own study_id but takes the source's description, unlike an identifier.
// Adding the same worklist item again is refused, and merging twice still leaves one item, so a
// merge can be repeated without piling up duplicates.
TEST(StudyFunctions, MergeAndWorklistItems)
{
    CSafePtr<CStudy> destination(new CStudy());
    CSafePtr<CStudy> source(new CStudy());
    destination->SetValue("study_id", "D");
    destination->SetValue("short_description", "old");
    source->SetValue("study_id", "S");
    source->SetValue("short_description", "new");
    source->SetValue("DICOM_instance_uid", "1.2.3");
    const std::string item = "<worklist_item><dicom_item><e t=\"1\">x</e></dicom_item></worklist_item>";
    EXPECT_TRUE(AddWorklistItem(item, source));
    EXPECT_FALSE(AddWorklistItem(item, source));
    EXPECT_TRUE(MergeStudyData(true, destination, source));
    EXPECT_TRUE(MergeStudyData(true, destination, source));
    EXPECT_EQ(destination->GetValue("study_id"), "D");
    EXPECT_EQ(destination->GetValue("short_description"), "new");
    EXPECT_EQ(destination->GetValue("DICOM_instance_uid"), "1.2.3");
    EXPECT_EQ(destination->GetXmlNode().GetChild("worklist_items")->GetChildCount(), 1u);
}

// Builds a series around a tiny image whose info carries the date. With an empty date nothing is
// written and the series stays undated, whatever time is given.
CSafePtr<CImageSeries> SeriesDated(const std::string& date, const std::string& time)
{
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    image->SetInfo(tXmlTreeNodePtr(new CXmlTreeNode("image")));
    if (!date.empty()) {
        SetImageDateTime(image->info, date, time, "");
    }
    return CreateImageSeries("", image);
}

TEST(SeriesFunctions, NewSeriesTakeTheImagesModalityAndDate)
{
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    image->SetInfo(tXmlTreeNodePtr(new CXmlTreeNode("image")));
    SetImageModality(image->info, rqitPanorama);
    SetImageDateTime(image->info, "2024-02-03", "10:11:12", "");
    // Two series made from the same image must still get different DICOM UIDs.
    CSafePtr<CImageSeries> a = CreateImageSeries("", image);
    CSafePtr<CImageSeries> b = CreateImageSeries("", image);
    EXPECT_EQ(GetSeriesModality(a->GetInfo()), rqitPanorama);
    std::string date, time, kind;
    GetSeriesDateTime(a->GetInfo(), date, time, kind);
    EXPECT_EQ(date, "2024-02-03");
    EXPECT_EQ(time, "10:11:12");
    EXPECT_NE(a->GetInfoValue("DICOM_uid"), b->GetInfoValue("DICOM_uid"));
    // The requested count shows both in the images held and in the frame count of the info; a
    // count of 0 is accepted and gives a series without images.
    CSafePtr<CImageSeries> empty = CreateEmptyImageSeries(rqitIntra, "s", 5);
    EXPECT_EQ(empty->GetImageCount(), 5u);
    EXPECT_EQ(GetSeriesFrameCount(empty->GetInfo()), 5);
    EXPECT_EQ(CreateEmptyImageSeries(rqitIntra, "s", 0)->GetImageCount(), 0u);
}

TEST(SeriesFunctions, SortsNewestFirstWithUndatedLast)
{
    std::list<CSafePtr<CImageSeries>> list{SeriesDated("", ""), SeriesDated("2024-01-01", "08:00:00"),
                                           SeriesDated("2024-01-01", ""), SeriesDated("2024-03-01", "08:00:00")};
    // The guids are noted before sorting, because afterwards the list no longer tells which series
    // was built at which place.
    std::vector<std::string> guids;
    for (const auto& s : list) {
        guids.push_back(s->GetGuid().GetString());
    }
    SortSeriesNewestFirst(list);
    std::vector<std::string> sorted;
    for (const auto& s : list) {
        sorted.push_back(s->GetGuid().GetString());
    }
    // March comes first, then January 1 with a time, the same day without one, and the undated
    // series last.
    EXPECT_EQ(sorted, (std::vector<std::string>{guids[3], guids[1], guids[2], guids[0]}));
    EXPECT_FALSE(SeriesIsNotOlder(SeriesDated("2024-01-01", ""), SeriesDated("2024-01-01", "09:00:00")));
}

// Many series of a few dates and times (undated, dated without a time, ties
// of both) come out newest first and, among equals, in the order they came
// in: each placed where the pairwise rule puts it, every tie kept in order.
TEST(SeriesFunctions, SortKeepsTheOrderOfEqualSeriesAmongMany)
{
    const std::vector<std::pair<std::string, std::string>> stamps = {
        {"", ""}, {"2024-01-01", ""}, {"2024-01-01", "08:00:00"}, {"2024-01-01", "09:30:00"},
        {"2023-12-31", "23:59:59"}, {"2024-03-01", ""}, {"2024-03-01", "08:00:00"}};
    std::list<CSafePtr<CImageSeries>> list;
    // Keeps the series in the order they came in, since the list itself gets sorted. Both hold the
    // same objects, which lets the results be compared by pointer.
    std::vector<CSafePtr<CImageSeries>> made;
    for (int i = 0; i < 61; ++i) {
        // Each run of seven goes through all seven stamps, and i / 7 shifts the start of the next
        // run by one: i = 0 takes stamp 0, i = 1 stamp 5, i = 7 stamp 36 % 7 = 1. Over 61 series
        // every stamp thus comes up 8 or 9 times, with its ties spread over the list.
        const auto& stamp = stamps[static_cast<std::size_t>((i * 5 + i / 7) % stamps.size())];
        made.push_back(SeriesDated(stamp.first, stamp.second));
        list.push_back(made.back());
    }
    SortSeriesNewestFirst(list);
    // The expected order by the pairwise rule alone, as a stable insertion.
    std::vector<CSafePtr<CImageSeries>> expected;
    for (const auto& series : made) {
        auto at = expected.end();
        // Steps back past series that are older than this one and stops at the first that is not.
        // An equal series stops it too, so the later of two equals lands behind the earlier.
        while (at != expected.begin() && !SeriesIsNotOlder(*(at - 1), series)) {
            --at;
        }
        expected.insert(at, series);
    }
    // The loop below indexes expected by the list's position, so a difference in size has to end
    // the test here.
    ASSERT_EQ(list.size(), expected.size());
    std::size_t i = 0;
    for (const auto& series : list) {
        // Compares the objects themselves, as tied series have equal dates and a swap between them
        // would not show in the values.
        EXPECT_EQ(series.Get(), expected[i].Get()) << "position " << i;
        ++i;
    }
    // Dated before undated, a time before none on the same day.
    EXPECT_TRUE(SeriesIsNotOlder(SeriesDated("2020-01-01", ""), SeriesDated("", "")));
    EXPECT_FALSE(SeriesIsNotOlder(SeriesDated("", ""), SeriesDated("2020-01-01", "")));
    EXPECT_TRUE(SeriesIsNotOlder(SeriesDated("2020-01-01", "07:00:00"), SeriesDated("2020-01-01", "")));
}

TEST(SeriesFunctions, CopyKeepsTheGuidAndDropsTemporaryParts)
{
    tXmlTreeNodePtr source(new CXmlTreeNode());
    source->ParseXml("<image_series><Attribute name=\"guid\">src</Attribute><referencies/><referencies/>"
                     "<Attribute name=\"creator\">user</Attribute><slice_scout_image/></image_series>");
    tXmlTreeNodePtr destination(new CXmlTreeNode());
    destination->ParseXml("<image_series><Attribute name=\"guid\">dst</Attribute></image_series>");
    // The destination keeps its guid "dst" and gains the creator. The source has no DICOM UID, so
    // the one found afterwards was made during the copy. Of the two referencies elements one
    // remains, the index 1 asking for a second, and the scout image is left out.
    CopySeriesInfo(source, destination);
    EXPECT_EQ(GetSeriesGuid(destination), "dst");
    EXPECT_EQ(destination->GetAttributeChildValue("creator"), "user");
    EXPECT_FALSE(GetSeriesDicomUid(destination).empty());
    EXPECT_TRUE(destination->GetChild("referencies").Get());
    EXPECT_FALSE(destination->GetChild("referencies", 1).Get());
    EXPECT_FALSE(destination->GetChild("slice_scout_image").Get());
}

TEST(SeriesFunctions, ProjectFileIsAddedOnce)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    EXPECT_TRUE(EnsureDefaultDavuvUdorProject(series));
    // True means that the project is present, not that it was added: the second call also answers
    // true while the count stays at 1. A null series answers false.
    EXPECT_TRUE(EnsureDefaultDavuvUdorProject(series));
    EXPECT_EQ(series->GetExtraFileCount(), 1u);
    CSafePtr<CExtraFile> file;
    EXPECT_TRUE(FindDefaultDavuvUdorProject(file, series));
    EXPECT_FALSE(EnsureDefaultDavuvUdorProject(CSafePtr<CImageSeries>()));
}

TEST(PatientInfo, FieldsTravelThroughTheXmlAndOtherValuesPass)
{
    TRQPatientInfo info;
    info.SetXml("<patient><Attribute name=\"guid\">g</Attribute><Attribute name=\"sex\">female</Attribute>"
                "<Attribute name=\"last_name\">Berg</Attribute></patient>");
    EXPECT_EQ(info.LastName, "Berg");
    // Changing a field is enough for it to appear in the next GetXml, while the sex and guid read
    // from the XML come out again unchanged.
    info.City = "Bergen";
    CXmlTreeNode node;
    node.ParseXml(info.GetXml());
    EXPECT_EQ(node.GetAttributeChildValue("city"), "Bergen");
    EXPECT_EQ(node.GetAttributeChildValue("sex"), "female");
    EXPECT_EQ(node.GetAttributeChildValue("guid"), "g");
    // A root other than patient empties the fields instead of leaving the earlier patient's
    // values, and the XML written afterwards still has a patient root.
    info.SetXml("<study/>");
    EXPECT_EQ(info.LastName, "");
    node.ParseXml(info.GetXml());
    EXPECT_EQ(node.GetName(), "patient");
}

}  // namespace
