// The date of a patient's newest image: carried by the patient record when
// its export wrote it, else the date of the patient's newest series in the
// folder.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScanHelpers.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace newest_image_test {

using namespace dbtest;
using namespace dbsample;

TEST(FolderScanNewestImage, PatientTakesTheDateOfItsNewestSeriesUnlessItCarriesOne)
{
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    CSafePtr<CPatient> almeida = MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> almeidaStudy = MakeStudy(almeida, "2024-05-02", "Check-up");
    // Series dates out of order: the newest is in the middle.
    const char* dates[] = {"2023-11-30", "2024-06-17", "2024-01-05"};
    int n = 0;
    for (const char* date : dates) {
        ExportSeries series = MakeExportSeries(rqitIntra, {MakeIntraoralImage(24, 16, 10 + n)}, date);
        writer.WriteSingle("almeida_" + std::to_string(++n) + ".d32", series, almeida, almeidaStudy);
    }
    CSafePtr<CPatient> tanaka = MakePatient("Kenji", "Tanaka", "P-8", "1975-09-02", "M");
    tanaka->SetValue("NewestImage", "2019-02-01");
    CSafePtr<CStudy> tanakaStudy = MakeStudy(tanaka, "2024-05-02", "Check-up");
    ExportSeries tanakaSeries = MakeExportSeries(rqitIntra, {MakeIntraoralImage(24, 16, 40)}, "2024-03-03");
    writer.WriteSingle("tanaka.d32", tanakaSeries, tanaka, tanakaStudy);

    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    TRQLiteDBPatient* almeidaNode = FindPatient(root, "Almeida");
    TRQLiteDBPatient* tanakaNode = FindPatient(root, "Tanaka");
    ASSERT_NE(almeidaNode, nullptr);
    ASSERT_NE(tanakaNode, nullptr);
    EXPECT_EQ(almeidaNode->GetPatient()->GetValue("NewestImage"), "2024-06-17");
    EXPECT_EQ(tanakaNode->GetPatient()->GetValue("NewestImage"), "2019-02-01");

    // The records the patient search lists carry it.
    std::list<CSafePtr<CPatient>> patients;
    ASSERT_TRUE(database->GetPatientList(patients));
    int found = 0;
    for (const auto& patient : patients) {
        if (patient->GetLastName() == "Almeida") {
            EXPECT_EQ(patient->GetValue("NewestImage"), "2024-06-17");
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
}

namespace {

// How many "NewestImage" values the record holds, and where the first stands.
std::size_t NewestImageValues(const CXmlTreeNode& record, std::size_t& firstAt)
{
    std::size_t count = 0;
    firstAt = record.GetChildCount();
    for (std::size_t i = 0; i < record.GetChildCount(); ++i) {
        const CXmlTreeNode& child = *(*record.GetChildren())[i];
        if (child.IsAttributeChild() && child.GetName() == "NewestImage") {
            if (count++ == 0)
                firstAt = i;
        }
    }
    return count;
}

// What a record carries decides what the scan writes: a date stays; a value
// that is blank or empty takes the newest series date in place; a record
// without the value gets it as its last value. A patient whose series have no
// valid date gets nothing.
TEST(FolderScanNewestImage, CarriedValueIsKeptFilledInPlaceOrAppended)
{
    struct TCase {
        const char* last;
        bool carried;
        const char* value;  // carried value
        const char* seriesDate;
        const char* expected;  // "" when the record is to hold no value
    } cases[] = {
        {"Dated", true, "2019-02-01", "2024-03-03", "2019-02-01"},
        {"Blank", true, "   ", "2024-03-04", "2024-03-04"},
        {"Empty", true, "", "2024-03-05", "2024-03-05"},
        {"Missing", false, "", "2024-03-06", "2024-03-06"},
        {"Undated", false, "", "", ""},
    };
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    std::map<std::string, std::size_t> carriedAt;
    int n = 0;
    for (const TCase& c : cases) {
        CSafePtr<CPatient> patient = MakePatient("First", c.last, std::string("ID-") + c.last, "1970-01-01", "F");
        if (c.carried)
            patient->SetValue("NewestImage", c.value);
        std::size_t at = 0;
        NewestImageValues(patient->GetXmlNode(), at);
        carriedAt[c.last] = at;
        CSafePtr<CStudy> study = MakeStudy(patient, "2024-01-01", "Check-up");
        ExportSeries series = MakeExportSeries(rqitIntra, {MakeIntraoralImage(8, 6, 70 + n)}, c.seriesDate);
        writer.WriteSingle(std::string(c.last) + ".d32", series, patient, study);
        ++n;
    }
    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.last);
        TRQLiteDBPatient* node = FindPatient(root, c.last);
        ASSERT_NE(node, nullptr);
        const CXmlTreeNode& record = node->GetPatient()->GetXmlNode();
        std::size_t at = 0;
        const std::size_t values = NewestImageValues(record, at);
        if (*c.expected == 0) {
            EXPECT_EQ(values, 0u);
            continue;
        }
        ASSERT_EQ(values, 1u);
        EXPECT_EQ(node->GetPatient()->GetValue("NewestImage"), c.expected);
        if (c.carried) {
            EXPECT_EQ(at, carriedAt[c.last]);  // in place
        } else {
            EXPECT_EQ(at, record.GetChildCount() - 1);
        }
    }
}

}  // namespace

}  // namespace newest_image_test
