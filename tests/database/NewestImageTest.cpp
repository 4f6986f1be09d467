// The date of a patient's newest image: carried by the patient record when
// its export wrote it, else the date of the patient's newest series in the
// folder.

#include <gtest/gtest.h>

#include "ScanHelpers.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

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
