// DICOM files in the folder scan: patient, study and series records made from
// the modules of each file's data set, and the image XML rebuilt from it.

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "ScanHelpers.h"
#include "database/ExportedImages.h"
#include "database/LiteDBInitThread.h"
#include "database/LiteRecordBuilders.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"

using namespace dbtest;

namespace {

const char* const kPatientGuid = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// The patient, study and series tags of one DICOM file.
struct DicomFileSpec {
    std::string patientName = "Berg^Anna";
    std::string patientId = "D-17";
    std::string otherPatientIds;  // (0010,1000), values separated by "\"
    std::string studyUid = "1.2.826.0.1.3680043.2.1143.7.1";
    std::string studyDescription = "Caries check";
    std::string seriesUid;
    std::string sopInstanceUid;
    bool seriesDate = true;  // (0008,0021) and (0008,0031)
};

// Writes a small intra-oral DICOM image file (2 x 2 grey pixels) with the
// patient, study and series tags of the description.
void WriteDicomFile(const std::string& path, const DicomFileSpec& spec)
{
    DcmFileFormat file;
    DcmDataset& data = *file.getDataset();
    data.putAndInsertString(DCM_SOPClassUID, UID_DigitalIntraOralXRayImageStorageForPresentation);
    data.putAndInsertString(DCM_SOPInstanceUID, spec.sopInstanceUid.c_str());
    data.putAndInsertString(DCM_PatientName, spec.patientName.c_str());
    data.putAndInsertString(DCM_PatientID, spec.patientId.c_str());
    if (!spec.otherPatientIds.empty()) {
        DcmTag otherIds(0x0010, 0x1000, EVR_LO);
        data.putAndInsertString(otherIds, spec.otherPatientIds.c_str());
    }
    data.putAndInsertString(DCM_PatientBirthDate, "19750412");
    data.putAndInsertString(DCM_PatientSex, "F");
    if (!spec.studyUid.empty()) {
        data.putAndInsertString(DCM_StudyInstanceUID, spec.studyUid.c_str());
    }
    data.putAndInsertString(DCM_StudyDate, "20240305");
    data.putAndInsertString(DCM_StudyTime, "101500");
    data.putAndInsertString(DCM_StudyDescription, spec.studyDescription.c_str());
    data.putAndInsertString(DCM_SeriesInstanceUID, spec.seriesUid.c_str());
    data.putAndInsertString(DCM_Modality, "IO");
    if (spec.seriesDate) {
        data.putAndInsertString(DCM_SeriesDate, "20240305");
        data.putAndInsertString(DCM_SeriesTime, "101700");
    }
    data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data.putAndInsertUint16(DCM_Rows, 2);
    data.putAndInsertUint16(DCM_Columns, 2);
    data.putAndInsertUint16(DCM_BitsAllocated, 8);
    data.putAndInsertUint16(DCM_BitsStored, 8);
    data.putAndInsertUint16(DCM_HighBit, 7);
    data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    const Uint8 pixels[4] = {0, 80, 160, 240};
    data.putAndInsertUint8Array(DCM_PixelData, pixels, 4);
    if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The image types of DICOM data come from the conversion service's export-type
// mappings, which the application sets up at start.
class FolderScanDicom : public ::testing::Test {
protected:
    void SetUp() override { GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings(); }
};

DicomFileSpec Spec(int number)
{
    DicomFileSpec spec;
    spec.seriesUid = "1.2.826.0.1.3680043.2.1143.8." + std::to_string(number);
    spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.9." + std::to_string(number);
    return spec;
}

TEST_F(FolderScanDicom, FilesOfOnePatientMeetByGuidStudyUidAndPatientId)
{
    TempDir dir;
    DicomFileSpec first = Spec(1);
    first.otherPatientIds = std::string("D-17\\") + kPatientGuid;
    DicomFileSpec second = Spec(2);  // same study, no GUID: met by the patient ID
    DicomFileSpec third = Spec(3);   // another study of the patient, without instance UID
    third.otherPatientIds = first.otherPatientIds;
    third.studyUid.clear();
    third.studyDescription = "Follow-up";
    WriteDicomFile(dir.Path() + "/a.dcm", first);
    WriteDicomFile(dir.Path() + "/b.dcm", second);
    WriteDicomFile(dir.Path() + "/c.dcm", third);

    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 1);
    const TRQLiteDBPatient& patient = *root.GetPatients().front();
    EXPECT_EQ(patient.GetGuid(), kPatientGuid);
    EXPECT_EQ(patient.GetPatient()->GetLastName(), "Berg");
    EXPECT_EQ(patient.GetPatient()->GetFirstName(), "Anna");
    EXPECT_EQ(patient.GetPatientId(), "D-17");

    ASSERT_EQ(patient.GetStudyNodes().size(), 2u);
    const TRQLiteDBStudy& study = *patient.GetStudyNodes()[0];
    EXPECT_EQ(study.GetDicomInstanceUid(), first.studyUid);
    EXPECT_EQ(study.GetStudy()->GetValue("short_description"), "Caries check");
    // Every DICOM file gets a series of its own, with the file's series UID.
    ASSERT_EQ(study.GetSeriesCount(), 2);
    EXPECT_EQ(study.GetSeriesNodes()[0]->GetSeries()->GetInfoValue("DICOM_uid"), first.seriesUid);
    EXPECT_EQ(study.GetSeriesNodes()[1]->GetSeries()->GetInfoValue("DICOM_uid"), second.seriesUid);
    EXPECT_EQ(study.GetSeriesNodes()[0]->GetModality(), rqitIntra);
    EXPECT_NE(study.GetSeriesNodes()[0]->GetGuid(), study.GetSeriesNodes()[1]->GetGuid());

    // A study without instance UID gets a new one.
    const TRQLiteDBStudy& followUp = *patient.GetStudyNodes()[1];
    EXPECT_EQ(followUp.GetStudy()->GetValue("short_description"), "Follow-up");
    EXPECT_FALSE(followUp.GetDicomInstanceUid().empty());
    EXPECT_NE(followUp.GetDicomInstanceUid(), first.studyUid);

    // The image XML is rebuilt from the data set, which it keeps with an
    // original copy of it.
    const tXmlTreeNodePtr image = study.GetSeriesNodes()[0]->GetImage(0)->GetSharedXml();
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    std::string dataSet, original;
    ASSERT_TRUE(utils->GetImageDicomData(dataSet, image));
    ASSERT_TRUE(utils->GetImageDicomOriginalData(original, image));
    EXPECT_EQ(original, dataSet);
    EXPECT_EQ(GetImageModality(image), rqitIntra);
    EXPECT_EQ(GetChildPath(image, "temp_data/file_format")->GetValue(), ".dcm");
}

TEST_F(FolderScanDicom, PatientGuidOnlyFromASecondOtherPatientIdThatIsAGuid)
{
    const struct {
        std::string otherIds;
        bool takesGuid;
    } cases[] = {
        {std::string("D-17\\") + kPatientGuid, true},
        {"D-17", false},
        {"D-17\\not-a-guid", false},
        {std::string(kPatientGuid), false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        DicomFileSpec spec = Spec(1);
        spec.otherPatientIds = c.otherIds;
        WriteDicomFile(dir.Path() + "/a.dcm", spec);
        auto database = Scan(dir.Path());
        ASSERT_EQ(database->GetRoot()->GetPatientCount(), 1) << c.otherIds;
        EXPECT_EQ(database->GetRoot()->GetPatients().front()->GetGuid() == kPatientGuid, c.takesGuid) << c.otherIds;
    }
}

// Rebuilding keeps the override and original data and drops everything else
// the image XML held; the image fields come back from the data set.
TEST_F(FolderScanDicom, RebuildKeepsTheDataLayersAndRefillsTheImageFields)
{
    TempDir dir;
    const std::string path = dir.Path() + "/a.dcm";
    WriteDicomFile(path, Spec(1));
    tXmlTreeNodePtr xml(new CXmlTreeNode());
    ASSERT_TRUE(xml->ParseXml(LoadDicomInfo(path.c_str()), false));
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    std::string dataSet;
    ASSERT_TRUE(utils->GetImageDicomData(dataSet, xml));
    const std::string overrideData = TDcmXmlInfo(dataSet).GetModulesXml("General Series Module", false);
    utils->SetImageDicomOverrideData(overrideData, xml);
    xml->AddChildWithValue("stale_element", "x");
    SetImageModality(xml, rqitPanorama);

    RebuildDicomParts(xml);
    EXPECT_FALSE(xml->GetChild("stale_element").Get());
    std::string data, override, original;
    ASSERT_TRUE(utils->GetImageDicomData(data, xml));
    ASSERT_TRUE(utils->GetImageDicomOverrideData(override, xml));
    ASSERT_TRUE(utils->GetImageDicomOriginalData(original, xml));
    EXPECT_EQ(data, dataSet);
    EXPECT_EQ(override, overrideData);
    EXPECT_EQ(original, dataSet);
    EXPECT_EQ(GetImageModality(xml), rqitIntra);

    // An original layer that is there stays as it was.
    const std::string earlier = TDcmXmlInfo(dataSet).GetModulesXml("General Study Module", false);
    utils->SetImageDicomOriginalData(earlier, xml);
    RebuildDicomParts(xml);
    ASSERT_TRUE(utils->GetImageDicomOriginalData(original, xml));
    EXPECT_EQ(original, earlier);

    // Without DICOM data nothing changes.
    tXmlTreeNodePtr plain(new CXmlTreeNode("image"));
    plain->AddChildWithValue("stale_element", "x");
    RebuildDicomParts(plain);
    EXPECT_TRUE(plain->GetChild("stale_element").Get());
}

}  // namespace

// DICOM files without pixel data (reports, plans, waveforms, presentation
// states, key object notes) and DICOMDIRs are no images: the scan passes
// them over and counts them.
TEST_F(FolderScanDicom, OnlyDicomFilesWithPixelDataAreImages)
{
    TempDir dir;
    WriteDicomFile(dir.Path() + "/a.dcm", Spec(1));
    WriteDicomFile(dir.Path() + "/IMG1", Spec(2));
    struct NoImage {
        const char* name;
        const char* sopClass;
    };
    const NoImage others[] = {
        {"SR1", UID_ComprehensiveSRStorage},
        {"PLAN", UID_RTPlanStorage},
        {"WAVE", UID_TwelveLeadECGWaveformStorage},
        {"ps.dcm", UID_GrayscaleSoftcopyPresentationStateStorage},
        {"KO1", UID_KeyObjectSelectionDocumentStorage},
    };
    for (const NoImage& other : others) {
        DcmFileFormat file;
        DcmDataset& data = *file.getDataset();
        data.putAndInsertString(DCM_SOPClassUID, other.sopClass);
        data.putAndInsertString(DCM_SOPInstanceUID, (std::string("1.2.826.0.1.3680043.2.1143.5.") + other.name).c_str());
        data.putAndInsertString(DCM_PatientName, "Berg^Anna");
        data.putAndInsertString(DCM_PatientID, "D-17");
        data.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.7.1");
        data.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.6.1");
        ASSERT_TRUE(file.saveFile((dir.Path() + "/" + other.name).c_str(), EXS_LittleEndianExplicit).good());
    }
    // A DICOMDIR of the image without extension, as the library's tool writes it.
    const std::string command = "dcmmkdir --quiet +I +D '" + dir.Path() + "/DICOMDIR' +id '" + dir.Path() + "' IMG1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "dcmmkdir (Debian package dcmtk) failed";

    TRQLiteDBInitThread thread;
    thread.Folder = dir.Path();
    thread.ReadThreads = 1;
    TRQLiteDBFileVector files;
    ASSERT_TRUE(thread.ListFiles(files));
    ASSERT_EQ(files.size(), 8u);
    thread.ReadFileInfos(files);
    std::vector<std::string> images;
    for (const TRQLiteDBFile& file : files)
        if (file.Valid)
            images.push_back(file.Name);
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{"IMG1", "a.dcm"}));
    EXPECT_EQ(thread.GetSkippedDicomFileCount(), 6u);

    // The tree holds the one patient with the two images, and no blank
    // patient for the directory.
    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 1);
    const TRQLiteDBPatient& patient = *root.GetPatients().front();
    EXPECT_EQ(patient.GetPatient()->GetLastName(), "Berg");
    ASSERT_EQ(patient.GetStudyNodes().size(), 1u);
    EXPECT_EQ(patient.GetStudyNodes()[0]->GetSeriesCount(), 2);
}

// An image with a Study Date only (no content, acquisition or series date) is
// dated by its study, and so are its series and the patient's newest image.
TEST_F(FolderScanDicom, AnImageWithOnlyAStudyDateIsDatedByItsStudy)
{
    TempDir dir;
    DicomFileSpec spec = Spec(1);
    spec.seriesDate = false;
    WriteDicomFile(dir.Path() + "/a.dcm", spec);
    auto database = Scan(dir.Path());
    ASSERT_EQ(database->GetPatientCount(), 1);
    TRQLiteDBPatient* patient = database->GetRoot()->GetPatients().front().get();
    EXPECT_EQ(patient->GetPatient()->GetValue("NewestImage"), "2024-03-05");
    ASSERT_EQ(patient->GetStudyNodes().size(), 1u);
    ASSERT_EQ(patient->GetStudyNodes()[0]->GetSeriesNodes().size(), 1u);
    TRQLiteDBSeries* series = patient->GetStudyNodes()[0]->GetSeriesNodes()[0].get();
    EXPECT_EQ(series->GetSeries()->GetInfoValue("date_of_series"), "2024-03-05");
    EXPECT_EQ(series->GetSeries()->GetInfoValue("time_of_series"), "10:15:00");
    std::string date, time, type;
    GetImageDateTime(series->GetImage(0)->GetXml(), date, time, type);
    EXPECT_EQ(date, "2024-03-05");
    EXPECT_EQ(time, "10:15:00");
}
