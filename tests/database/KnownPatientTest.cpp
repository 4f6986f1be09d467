// The folder scan finds the known patient of a file by the values the
// patient record of the file would have, without making the record: the
// same patient as the record's own look-up (GUID, then patient ID, then
// DICOM patient ID, letter case aside), for the description read as nodes
// and kept flat alike; and the tree of a folder whose files meet their
// patients by each of these keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScanHelpers.h"
#include "coretal/XmlFlatBlock.h"
#include "database/LiteDatabaseTypes.h"
#include "database/LiteRecordBuilders.h"
#include "database/Patient.h"
#include "image/Guid.h"
#include "image/ImageD32.h"
#include "metadata/ImageInfo.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace known_patient_test {

namespace {

using namespace dbtest;
using namespace dbsample;

constexpr const char* kGuidA = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr const char* kGuidB = "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9";
constexpr const char* kGuidNew = "77777777-7777-4777-8777-777777777777";

std::string Value(const char* name, const std::string& value)
{
    return std::string("<Attribute name=\"") + name + "\">" + value + "</Attribute>";
}

// A file's image XML with an export description carrying this patient block
// (no block at all for a null one).
std::string ImageXmlWithPatient(const char* patientBlock)
{
    std::string text = "<image><general><Attribute name=\"image_type\">intra</Attribute></general>"
                       "<exported_images export_type=\"single\"><current_series>";
    if (patientBlock) {
        text += std::string("<patient>") + patientBlock + "</patient>";
    }
    return text + "</current_series></exported_images></image>";
}

// The file as the scan reads it: the description as nodes, or kept flat.
TRQLiteDBFile FileWithPatient(const char* patientBlock, bool flat)
{
    TRQLiteDBFile file;
    file.SetPath("/folder/");
    file.Name = "a.d32";
    file.Format = 1;
    file.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
    const std::string text = ImageXmlWithPatient(patientBlock);
    if (flat) {
        file.ExportBlock = std::make_unique<CXmlFlatBlock>();
        EXPECT_TRUE(ParseXmlKeepingBlock(*file.Xml, text, false, "exported_images", *file.ExportBlock));
        EXPECT_FALSE(file.Export().IsEmpty());
    } else {
        EXPECT_TRUE(file.Xml->ParseXml(text, false));
    }
    return file;
}

CSafePtr<CPatient> Record(const char* guid, const std::string& id, const std::string& dicomId)
{
    CSafePtr<CPatient> patient(guid ? new CPatient(CGuid(std::string(guid))) : new CPatient());
    if (!id.empty()) {
        patient->SetValue("patient_id", id);
    }
    if (!dicomId.empty()) {
        patient->SetValue("DICOM_patient_id", dicomId);
    }
    return patient;
}

// What the scan found before: the record made of the file, looked up.
TRQLiteDBPatient* FoundByRecord(TRQLiteDBRoot& root, const TRQLiteDBFile& file)
{
    CSafePtr<CPatient> patient;
    ReadPatient(file, patient);
    TRQLiteDBPatient* node = nullptr;
    root.FindOrAddPatient(false, node, patient);
    return node;
}

TEST(FolderScanKnownPatient, FoundByTheRecordsKeysInTheRecordsOrder)
{
    TRQLiteDBRoot root;
    TRQLiteDBPatient* a = nullptr;
    TRQLiteDBPatient* b = nullptr;
    TRQLiteDBPatient* c = nullptr;
    TRQLiteDBPatient* unknown = nullptr;
    ASSERT_TRUE(root.FindOrAddPatient(true, a, Record(kGuidA, "ID-A", "DCM-A")));
    // Its GUID indexed in capitals.
    ASSERT_TRUE(root.FindOrAddPatient(true, b, Record("5E6F7A8B-9C0D-4E1F-A2B3-C4D5E6F7A8B9", "ID-B", "")));
    // A record of a new identity (its carried GUID did not parse).
    ASSERT_TRUE(root.FindOrAddPatient(true, c, Record(nullptr, "ID-C", "DCM-C")));
    ASSERT_TRUE(root.FindOrAddPatient(true, unknown, CSafePtr<CPatient>()));
    ASSERT_EQ(root.GetPatientCount(), 4);
    const std::string unknownGuid = unknown->GetGuid();
    const std::string unknownId = unknown->GetPatient()->GetPatientId();
    ASSERT_FALSE(unknownId.empty());

    struct Case {
        const char* what;
        std::string block;
        TRQLiteDBPatient* expected;
    };
    const std::vector<Case> cases = {
        {"the GUID", Value("guid", kGuidA), a},
        {"the GUID in capitals", Value("guid", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), a},
        {"the GUID with blanks around it", Value("guid", std::string("  ") + kGuidA + " "), a},
        {"a GUID indexed in capitals, given in small letters", Value("guid", kGuidB), b},
        {"the GUID before another patient's ID", Value("guid", kGuidB) + Value("patient_id", "ID-A"), b},
        {"the GUID before another patient's DICOM ID", Value("guid", kGuidA) + Value("DICOM_patient_id", "DCM-C"),
         a},
        {"another GUID, the same patient ID", Value("guid", kGuidNew) + Value("patient_id", "ID-A"), a},
        {"another GUID, the patient ID in other letters", Value("guid", kGuidNew) + Value("patient_id", "id-b"), b},
        {"no GUID, the patient ID", Value("patient_id", "ID-B"), b},
        {"a GUID that does not parse, the patient ID", Value("guid", "not-a-guid") + Value("patient_id", "ID-C"), c},
        {"a GUID that does not parse, but is the text of one known",
         Value("guid", std::string("{") + kGuidA + "}") + Value("patient_id", "ID-C"), c},
        {"the patient ID before another patient's DICOM ID",
         Value("guid", kGuidNew) + Value("patient_id", "ID-A") + Value("DICOM_patient_id", "DCM-C"), a},
        {"an unknown patient ID, the DICOM ID",
         Value("guid", kGuidNew) + Value("patient_id", "ID-X") + Value("DICOM_patient_id", "dcm-a"), a},
        {"no GUID nor patient ID, the DICOM ID", Value("DICOM_patient_id", "DCM-C"), c},
        {"empty values find nothing", Value("guid", "") + Value("patient_id", "") + Value("DICOM_patient_id", ""),
         nullptr},
        {"nothing known", Value("guid", kGuidNew) + Value("patient_id", "ID-Y") + Value("DICOM_patient_id", "DCM-Y"),
         nullptr},
        {"the patient ID as a plain element is no value",
         Value("guid", kGuidNew) + "<patient_id>ID-A</patient_id>", nullptr},
        {"the unknown patient's GUID", Value("guid", unknownGuid), unknown},
        {"the unknown patient's ID", Value("guid", kGuidNew) + Value("patient_id", unknownId), unknown},
        {"the first of two patient IDs", Value("patient_id", "ID-B") + Value("patient_id", "ID-A"), b},
    };
    // The description read as nodes and kept flat.
    for (const bool flat : {false, true}) {
        const char* formName = flat ? " (flat)" : " (nodes)";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + formName);
            const TRQLiteDBFile file = FileWithPatient(c.block.c_str(), flat);
            TRQLiteDBPatient* found = a;
            EXPECT_TRUE(FindKnownPatient(root, file, found));
            EXPECT_EQ(found, c.expected);
            EXPECT_EQ(FoundByRecord(root, file), c.expected);
        }
        // A file without a patient block goes to the unknown patient, whose
        // record the builder makes as before: no look-up is made.
        SCOPED_TRACE(std::string("no block") + formName);
        const TRQLiteDBFile file = FileWithPatient(nullptr, flat);
        TRQLiteDBPatient* found = a;
        EXPECT_FALSE(FindKnownPatient(root, file, found));
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(FoundByRecord(root, file), unknown);
    }
    // A record known by none of its values gets a node of its own, found
    // afterwards by each of them.
    {
        const TRQLiteDBFile file = FileWithPatient(
            (Value("guid", kGuidNew) + Value("patient_id", "ID-N") + Value("DICOM_patient_id", "DCM-N")).c_str(), true);
        TRQLiteDBPatient* found = a;
        ASSERT_TRUE(FindKnownPatient(root, file, found));
        ASSERT_EQ(found, nullptr);
        CSafePtr<CPatient> patient;
        ASSERT_TRUE(ReadPatient(file, patient));
        TRQLiteDBPatient* made = root.AddPatient(patient);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(root.GetPatientCount(), 5);
        for (const std::string& block : {Value("guid", "77777777-7777-4777-8777-777777777777"),
                                         Value("guid", "not-a-guid") + Value("patient_id", "id-n"),
                                         Value("DICOM_patient_id", "DCM-N")}) {
            SCOPED_TRACE(block);
            TRQLiteDBPatient* again = nullptr;
            EXPECT_TRUE(FindKnownPatient(root, FileWithPatient(block.c_str(), true), again));
            EXPECT_EQ(again, made);
        }
        root.FindOrAddPatient(false, found, patient);
        EXPECT_EQ(found, made);
    }
}

// Writes a single exported picture whose description carries this patient
// block.
void WriteWithPatient(const std::string& folder, const std::string& name, const std::string& block)
{
    CSafePtr<CImage> image = MakeIntraoralImage(24, 16, 3);
    image->SetInfoXmlText(ImageXmlWithPatient(block.c_str()));
    tXmlTreeNodePtr info = image->info;
    SetImageModality(info, rqitIntra);
    image->SetInfo(info);
    SaveD32Image((folder + "/" + name).c_str(), image.Get(), nullptr);
}

int ImagesOf(const TRQLiteDBPatient& patient)
{
    int count = 0;
    for (const auto& study : patient.GetStudyNodes()) {
        for (const auto& series : study->GetSeriesNodes()) {
            count += series->GetImageCount();
        }
    }
    return count;
}

TEST(FolderScanKnownPatient, FilesMeetTheirPatientsByEachKeyAndTheFirstRecordStays)
{
    TempDir dir;
    const std::string& folder = dir.Path();
    // Placed in list order (by name): the first file of a patient makes its
    // record.
    WriteWithPatient(folder, "a1.d32", Value("guid", kGuidA) + Value("patient_id", "ID-7") + Value("last_name", "First"));
    WriteWithPatient(folder, "a2.d32",
                     Value("guid", kGuidNew) + Value("patient_id", "id-7") + Value("last_name", "Second"));
    WriteWithPatient(folder, "a3.d32", Value("patient_id", "ID-7") + Value("last_name", "Third"));
    WriteWithPatient(folder, "a4.d32",
                     Value("guid", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D") + Value("last_name", "Fourth"));
    WriteWithPatient(folder, "b1.d32",
                     Value("guid", kGuidB) + Value("DICOM_patient_id", "D-9") + Value("last_name", "Dicom"));
    WriteWithPatient(folder, "b2.d32",
                     Value("guid", "not-a-guid") + Value("patient_id", "ID-8") + Value("DICOM_patient_id", "d-9") +
                         Value("last_name", "DicomToo"));
    // b2 met b1 by its DICOM ID, so b2's patient ID was indexed for no
    // node: this file makes a patient of its own.
    WriteWithPatient(folder, "c1.d32", Value("patient_id", "ID-8") + Value("last_name", "Own"));
    CExportFolderWriter writer(folder);
    writer.WritePlain("d1.d32", MakeIntraoralImage(24, 16, 4), rqitIntra, "2024-01-01");

    auto database = Scan(folder);
    ASSERT_TRUE(database->IsInitialized());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 4);
    const auto& patients = root.GetPatients();
    EXPECT_EQ(patients[0]->GetPatient()->GetLastName(), "First");
    EXPECT_EQ(patients[0]->GetGuid(), kGuidA);
    EXPECT_EQ(ImagesOf(*patients[0]), 4);
    EXPECT_EQ(patients[1]->GetPatient()->GetLastName(), "Dicom");
    EXPECT_EQ(ImagesOf(*patients[1]), 2);
    EXPECT_EQ(patients[2]->GetPatient()->GetLastName(), "Own");
    EXPECT_EQ(ImagesOf(*patients[2]), 1);
    EXPECT_EQ(patients[3].get(), root.GetUnknownPatient());
    EXPECT_EQ(ImagesOf(*patients[3]), 1);
}

// Exported pictures as the program writes them (whose series the read
// threads prepare): two records of one patient ID
// (different GUIDs) meet, the first one's record stays.
TEST(FolderScanKnownPatient, PreparedFilesMeetTheirPatientByItsId)
{
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    const CSafePtr<CPatient> first = MakePatient("Ada", "First", "ID-9", "1980-01-01", "other");
    const CSafePtr<CPatient> second = MakePatient("Ada", "Second", "id-9", "1980-01-01", "other");
    const CSafePtr<CPatient> other = MakePatient("Bo", "Other", "ID-10", "1981-01-01", "other");
    ASSERT_NE(first->GetGuid().GetString(), second->GetGuid().GetString());
    const struct {
        const char* name;
        const CSafePtr<CPatient>* patient;
    } files[] = {{"a.d32", &first}, {"b.d32", &other}, {"c.d32", &second}, {"d.d32", &first}};
    for (const auto& file : files) {
        ExportSeries series = MakeExportSeries(rqitIntra, {MakeIntraoralImage(16, 12, 5)}, "2024-01-01");
        writer.WriteSingle(file.name, series, *file.patient, MakeStudy(*file.patient, "2024-01-01", "Check"));
    }
    auto database = Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 2);
    EXPECT_EQ(root.GetPatients()[0]->GetPatient()->GetLastName(), "First");
    EXPECT_EQ(root.GetPatients()[0]->GetGuid(), first->GetGuid().GetString());
    EXPECT_EQ(ImagesOf(*root.GetPatients()[0]), 3);
    EXPECT_EQ(root.GetPatients()[1]->GetPatient()->GetLastName(), "Other");
    EXPECT_EQ(ImagesOf(*root.GetPatients()[1]), 1);
}

}  // namespace

}  // namespace known_patient_test
