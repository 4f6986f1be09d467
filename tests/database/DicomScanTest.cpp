// DICOM files in the folder scan: patient, study and series records made from
// the modules of each file's data set, and the image XML rebuilt from it.

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "coretal/FolderListing.h"
#include "support/dicom/CraftedDicom.h"
#include "support/dicom/DicomFixtures.h"
#include "database/ExportedImages.h"
#include "database/RecordXml.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "database/Study.h"
#include "database/Patient.h"
#include "database/LiteDBInitThread.h"
#include "database/LiteRecordBuilders.h"
#include "database/SeriesFunctions.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Image.h"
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
    unsigned short rows = 2;
    unsigned short columns = 2;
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
    data.putAndInsertUint16(DCM_Rows, spec.rows);
    data.putAndInsertUint16(DCM_Columns, spec.columns);
    data.putAndInsertUint16(DCM_BitsAllocated, 8);
    data.putAndInsertUint16(DCM_BitsStored, 8);
    data.putAndInsertUint16(DCM_HighBit, 7);
    data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // 0, 80, 160, 240 for the 2 x 2 image; a smooth pattern for larger ones.
    std::vector<Uint8> pixels(std::size_t{spec.rows} * spec.columns);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t x = i % spec.columns, y = i / spec.columns;
        pixels[i] = spec.rows == 2 && spec.columns == 2 ? static_cast<Uint8>(80 * i)
                                                        : static_cast<Uint8>((x * 3 + y * 2 + (x * y) / 7) & 0xFF);
    }
    data.putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The folder's files as the scan lists them (there must be expected of them)
// and reads their headers with one read thread; the thread keeps its counts.
void ListAndReadScannedFiles(TRQLiteDBInitThread& thread, const std::string& folder, std::size_t expected,
                             TRQLiteDBFileVector& files)
{
    thread.Folder = folder;
    thread.ReadThreads = 1;
    ASSERT_TRUE(thread.ListFiles(files));
    ASSERT_EQ(files.size(), expected);
    thread.ReadFileInfos(files);
}

// The names of the files the read found to be images, in order of name.
std::vector<std::string> ImageNames(const TRQLiteDBFileVector& files)
{
    std::vector<std::string> images;
    for (const TRQLiteDBFile& file : files)
        if (file.Valid)
            images.push_back(file.Name);
    std::sort(images.begin(), images.end());
    return images;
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

// A DICOM file replaced by another of the same size whose time of change was
// set back to the listed one: its SOP Instance UID or patient tells it is
// another file, which is not shown under the first one's identity. The file
// written again as it was still opens.
TEST_F(FolderScanDicom, AFileReplacedKeepingItsSizeAndTimeIsKnownByItsIdentity)
{
    struct Case {
        const char* name;
        const char* patientName;  // of the replacing file
        const char* patientId;
        int number;  // its series and instance UIDs
        bool refused;
    };
    const Case cases[] = {
        {"the same file again", "Berg^Anna", "D-17", 1, false},
        {"another instance of the patient", "Berg^Anna", "D-17", 2, true},
        {"the same instance UID, another patient", "Dahl^Nils", "D-18", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "/a.dcm";
        WriteDicomFile(path, Spec(1));
        auto database = Scan(dir.Path());
        TRQLiteDBRoot& root = *database->GetRoot();
        ASSERT_EQ(root.GetPatientCount(), 1);
        TRQLiteDBImage* node = root.GetPatients().front()->GetStudyNodes().front()->GetSeriesNodes().front()->GetImage(0);
        ASSERT_NO_THROW(node->LoadImage(false));

        const auto listedTime = std::filesystem::last_write_time(path);
        const auto listedSize = std::filesystem::file_size(path);
        DicomFileSpec replacing = Spec(c.number);
        replacing.patientName = c.patientName;
        replacing.patientId = c.patientId;
        WriteDicomFile(path, replacing);
        ASSERT_EQ(std::filesystem::file_size(path), listedSize);
        std::filesystem::last_write_time(path, listedTime);

        bool thrown = false;
        try {
            node->LoadImage(false);
        } catch (const eExcptAnyWithDescStack& e) {
            thrown = true;
            ASSERT_EQ(e.Descriptions.size(), 2u);
            const std::string details = e.Descriptions.front().Text.GetText();
            EXPECT_NE(details.find("no longer the image listed here"), std::string::npos) << details;
        }
        EXPECT_EQ(thrown, c.refused);
    }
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

// A file the program exported carries its patient's GUID in the program's
// private block; a file of an earlier version as the second Other Patient ID.
// The scan gives both patients back their GUIDs.
TEST_F(FolderScanDicom, AFreshExportAndAFileOfTheEarlierLayoutBothKeepTheirPatientGuid)
{
    TempDir dir;
    const char* const exportedGuid = "3c2b1a09-8f7e-4d6c-9b5a-4a3b2c1d0e9f";
    CPatient patient{CGuid(std::string(exportedGuid))};
    patient.SetValue("last_name", "Lind");
    patient.SetValue("first_name", "Eva");
    patient.SetValue("patient_id", "D-30");
    bool written = false;
    ASSERT_NO_THROW(written = WriteOwnDicomExport(dir.Path() + "/exported.dcm", patient));
    ASSERT_TRUE(written);

    DicomFileSpec earlier = Spec(2);
    earlier.patientName = "Berg^Anna";
    earlier.otherPatientIds = std::string("D-17\\") + kPatientGuid;
    WriteDicomFile(dir.Path() + "/earlier.dcm", earlier);

    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 2);
    std::set<std::string> guids;
    for (const auto& node : root.GetPatients())
        guids.insert(LowerTextAscii(node->GetGuid()));
    EXPECT_EQ(guids, (std::set<std::string>{exportedGuid, kPatientGuid}));
    for (const auto& node : root.GetPatients())
        if (LowerTextAscii(node->GetGuid()) == exportedGuid) {
            EXPECT_EQ(node->GetPatient()->GetLastName(), "Lind");
            EXPECT_EQ(node->GetPatientId(), "D-30");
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
    TRQLiteDBFileVector files;
    ASSERT_NO_FATAL_FAILURE(ListAndReadScannedFiles(thread, dir.Path(), 8u, files));
    EXPECT_EQ(ImageNames(files), (std::vector<std::string>{"IMG1", "a.dcm"}));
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


// A compressed form of a DICOM file as the library's tools write it.
struct CompressedForm {
    const char* name;
    const char* command;  // tool and options; input and output paths follow
    const char* transferSyntax;
    const char* reference;  // the library's renderer with the form's decoder
};

const CompressedForm kCompressedForms[] = {
    {"JpegBaseline", "dcmcjpeg +eb", "1.2.840.10008.1.2.4.50", "dcmj2pnm"},
    {"JpegExtended", "dcmcjpeg +ee", "1.2.840.10008.1.2.4.51", "dcmj2pnm"},
    {"JpegSpectralSelection", "dcmcjpeg +es", "1.2.840.10008.1.2.4.53", "dcmj2pnm"},
    {"JpegProgressive", "dcmcjpeg +ep", "1.2.840.10008.1.2.4.55", "dcmj2pnm"},
    {"JpegLossless", "dcmcjpeg +el", "1.2.840.10008.1.2.4.57", "dcmj2pnm"},
    {"JpegLosslessFirstOrder", "dcmcjpeg +e1", "1.2.840.10008.1.2.4.70", "dcmj2pnm"},
    {"JpegLsLossless", "dcmcjpls +el", "1.2.840.10008.1.2.4.80", "dcml2pnm"},
    {"JpegLsNearLossless", "dcmcjpls +en", "1.2.840.10008.1.2.4.81", "dcml2pnm"},
    {"Rle", "dcmcrle", "1.2.840.10008.1.2.5", "dcm2pnm"},
    {"Deflated", "dcmconv +td", "1.2.840.10008.1.2.1.99", "dcm2pnm"},
};

// The grey samples the library's renderer (dcm2pnm, or its builds with the
// JPEG and JPEG-LS decoders) makes of the file (8-bit PGM); empty when it
// refuses the file.
std::vector<int> ReferenceGreySamples(const std::string& tool, const std::string& path, const std::string& out,
                                      unsigned& width)
{
    const dicomtest::RenderedPicture rendered = dicomtest::RenderWithToolkit(tool, path, out, "+opb");
    width = rendered.width;
    if (rendered.channels != 1)
        return {};
    return std::vector<int>(rendered.samples.begin(), rendered.samples.end());
}

class FolderScanCompressedDicom : public ::testing::TestWithParam<CompressedForm> {
protected:
    void SetUp() override { GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings(); }
};


// A file with encapsulated (or deflated) pixel data is an image of the scan
// like an uncompressed one, and loads as the library's own tool renders it.
// The picture is larger than the header load reads, as real ones are.
TEST_P(FolderScanCompressedDicom, IsListedAndLoadsAsTheReferenceRendersIt)
{
    const CompressedForm& form = GetParam();
    TempDir dir;
    DicomFileSpec spec = Spec(1);
    spec.rows = 96;
    spec.columns = 80;
    const std::string source = dir.Path() + "/source.raw";
    WriteDicomFile(source, spec);
    const std::string path = dir.Path() + "/IMG1";
    const std::string command = std::string(form.command) + " '" + source + "' '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (Debian package dcmtk) failed";
    std::remove(source.c_str());
    DcmFileFormat written;
    ASSERT_TRUE(written.loadFile(path.c_str()).good());
    OFString syntax;
    written.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    ASSERT_EQ(syntax, form.transferSyntax);

    sDicomFileContent content;
    LoadDicomInfo(path.c_str(), content);
    EXPECT_TRUE(content.pixelData);
    EXPECT_FALSE(content.directory);

    TRQLiteDBInitThread thread;
    TRQLiteDBFileVector files;
    ASSERT_NO_FATAL_FAILURE(ListAndReadScannedFiles(thread, dir.Path(), 1u, files));
    EXPECT_TRUE(files[0].Valid);
    EXPECT_EQ(thread.GetSkippedDicomFileCount(), 0u);

    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 1);
    const TRQLiteDBPatient& patient = *root.GetPatients().front();
    EXPECT_EQ(patient.GetPatient()->GetLastName(), "Berg");
    ASSERT_EQ(patient.GetStudyNodes().size(), 1u);
    ASSERT_EQ(patient.GetStudyNodes()[0]->GetSeriesCount(), 1);

    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.IsValid());
    ASSERT_EQ(image->width, 80u);
    ASSERT_EQ(image->height, 96u);
    ASSERT_EQ(image->bytesPerPixel, 1u);
    unsigned width = 0;
    const std::vector<int> reference = ReferenceGreySamples(form.reference, path, dir.Path() + "/reference.pgm", width);
    ASSERT_EQ(width, 80u) << form.reference << " wrote no picture";
    const unsigned char* frame = image->GetFrameBuffer(0);
    EXPECT_EQ(std::vector<int>(frame, frame + 80 * 96), reference);
}

INSTANTIATE_TEST_SUITE_P(TransferSyntaxes, FolderScanCompressedDicom, ::testing::ValuesIn(kCompressedForms),
                         [](const ::testing::TestParamInfo<CompressedForm>& info) { return info.param.name; });

// A file whose sequences nest 6,000 deep ended the program at its start
// when it only lay in the scanned folder (the header read overflowed the
// stack of the read thread): it is skipped as no image, and the image beside
// it is listed and read.
TEST_F(FolderScanDicom, AFileNestedTooDeepIsSkippedAndTheScanGoesOn)
{
    TempDir dir;
    WriteDicomFile(dir.Path() + "/a.dcm", Spec(1));
    for (const bool definedLength : {false, true})
        dicomtest::WriteCraftedFile(
            dir.Path() + (definedLength ? "/DEEP2" : "/deep.dcm"),
            dicomtest::CraftedPart10File("1.2.826.0.1.3680043.2.1143.5." + std::to_string(definedLength),
                                         dicomtest::CraftedNestedSequences(6000, definedLength),
                                         UID_DigitalIntraOralXRayImageStorageForPresentation));
    TRQLiteDBInitThread thread;
    TRQLiteDBFileVector files;
    ASSERT_NO_FATAL_FAILURE(ListAndReadScannedFiles(thread, dir.Path(), 3u, files));
    EXPECT_EQ(ImageNames(files), std::vector<std::string>{"a.dcm"});
    auto database = Scan(dir.Path());
    ASSERT_EQ(database->GetRoot()->GetPatientCount(), 1);
}

// A file of 100,000 empty elements in descending tag order held the scan's
// header read for 105 s (the start gave up with "Scanning files..." on
// screen): it is skipped at once, its cause named, and the image beside it
// is listed and read. An image with a few elements out of order is listed.
TEST_F(FolderScanDicom, AFileOfElementsInDescendingOrderIsSkippedAndTheScanGoesOn)
{
    TempDir dir;
    WriteDicomFile(dir.Path() + "/a.dcm", Spec(1));
    dicomtest::WriteCraftedFile(dir.Path() + "/descending.dcm",
                                dicomtest::CraftedPart10File("1.2.826.0.1.3680043.2.1143.6.1",
                                                             dicomtest::CraftedDescendingElements(100000),
                                                             UID_DigitalIntraOralXRayImageStorageForPresentation));
    // The second image, written with its elements in order, then given
    // five more after its pixel data's place in descending order.
    const std::string second = dir.Path() + "/b.dcm";
    WriteDicomFile(second, Spec(2));
    {
        std::ifstream in(second, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t pixels = bytes.rfind(std::string("\xE0\x7F\x10\x00", 4));
        ASSERT_NE(pixels, std::string::npos);
        bytes.insert(pixels, dicomtest::CraftedDescendingElements(6));
        dicomtest::WriteCraftedFile(second, bytes);
    }
    TRQLiteDBInitThread thread;
    TRQLiteDBFileVector files;
    ASSERT_NO_FATAL_FAILURE(ListAndReadScannedFiles(thread, dir.Path(), 3u, files));
    EXPECT_EQ(ImageNames(files), (std::vector<std::string>{"a.dcm", "b.dcm"}));
    // The file is named with its cause among those the scan could not read.
    const auto descending = std::find_if(files.begin(), files.end(),
                                         [](const TRQLiteDBFile& file) { return file.Name == "descending.dcm"; });
    ASSERT_NE(descending, files.end());
    EXPECT_EQ(descending->Problem, "File " + dir.Path() + "/descending.dcm is refused unread: the data set holds "
                                   "more than 64 elements out of tag order");
}

// An element of pixel data that is there but holds nothing is no picture.
TEST_F(FolderScanDicom, EmptyPixelDataElementIsNoImage)
{
    TempDir dir;
    const std::string path = dir.Path() + "/EMPTY";
    WriteDicomFile(path, Spec(1));
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    ASSERT_TRUE(file.getDataset()->putAndInsertUint8Array(DCM_PixelData, nullptr, 0).good());
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    sDicomFileContent content;
    LoadDicomInfo(path.c_str(), content);
    EXPECT_FALSE(content.pixelData);
}

// A data set written without preamble and meta header (as older modalities
// write) is read by detecting its encoding, and the scan lists it beside the
// same data with its meta header (large pixel data left in the file by the
// header load): both are images of one patient.
TEST_F(FolderScanDicom, DataSetWithoutMetaHeaderIsListedLikeTheFileWithIt)
{
    TempDir dir;
    DicomFileSpec spec = Spec(1);
    spec.rows = 96;
    spec.columns = 80;
    const std::string listed = dir.Path() + "/IMG1";
    WriteDicomFile(listed, spec);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(listed.c_str()).good());
    const std::string bare = dir.Path() + "/IMG2";
    ASSERT_TRUE(file.saveFile(bare.c_str(), EXS_LittleEndianImplicit, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0,
                              0, EWM_dataset)
                    .good());
    std::ifstream in(bare, std::ios::binary);
    char head[132] = {};
    in.read(head, sizeof head);
    ASSERT_NE(std::string(head + 128, 4), "DICM");

    sDicomFileContent bareContent;
    ASSERT_NO_THROW(LoadDicomInfo(bare.c_str(), bareContent));
    EXPECT_TRUE(bareContent.pixelData);
    sDicomFileContent content;
    LoadDicomInfo(listed.c_str(), content);
    EXPECT_TRUE(content.pixelData);

    TRQLiteDBInitThread thread;
    TRQLiteDBFileVector files;
    ASSERT_NO_FATAL_FAILURE(ListAndReadScannedFiles(thread, dir.Path(), 2u, files));
    for (const TRQLiteDBFile& read : files) {
        EXPECT_TRUE(read.Valid) << read.Name;
    }
    auto database = Scan(dir.Path());
    ASSERT_EQ(database->GetRoot()->GetPatientCount(), 1);
    EXPECT_EQ(database->GetRoot()->GetPatients().front()->GetPatient()->GetLastName(), "Berg");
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

// The program's start: the folder scan begins beside the rest of the start,
// which applies the options, and with them the conversion service's
// export-type mappings (SetDicomExportMappings), on the main thread while the
// scan places the folder's files. Each DICOM file of the patient is a series
// of its own, all of one date: the image dialog keeps them in the order the
// scan gives (it sorts newest first, a stable sort), which is the folder
// listing's, on one reader or several, from one scan to the next, and every
// file is the intra-oral image its data set names.
TEST(FolderScanDicomAtStart, SeriesOfOneDateKeepTheListingsOrderAndTheirImageTypeOnAnyReaders)
{
    TempDir dir;
    constexpr int kFiles = 80;  // more than one reader's share
    for (int i = 1; i <= kFiles; ++i) {
        DicomFileSpec spec = Spec(i);
        spec.seriesDate = false;  // dated by the study alone
        WriteDicomFile(dir.Path() + "/IMG" + std::to_string(i) + ".dcm", spec);
    }
    // The series UIDs in the listing's order (IMG1, IMG10, IMG11, ...).
    std::vector<std::string> listed;
    for (const std::string& path : ListFolderFiles(dir.Path(), "*.*", false)) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        listed.push_back(Spec(std::stoi(name.substr(3))).seriesUid);
    }
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kFiles));
    ASSERT_NE(listed[1], Spec(2).seriesUid);

    for (unsigned readers : {1u, 4u, 1u, 4u, 4u}) {
        SCOPED_TRACE(readers);
        TRQLiteDBInitThread thread;
        thread.Folder = dir.Path();
        thread.ReadThreads = readers;
        thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
        TRQLiteDBFileVector files;
        ASSERT_TRUE(thread.ListFiles(files));
        std::atomic<bool> scanned{false};
        std::thread scan([&] {
            thread.ReadAndBuild(files);
            scanned = true;
        });
        // The start applies its options (more than once) while the scan runs.
        while (!scanned) {
            GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings();
        }
        scan.join();
        GetMainThreadInvoker().ProcessPending();

        TRQLiteDBRoot& root = *thread.GetRoot();
        ASSERT_EQ(root.GetPatientCount(), 1);
        TRQLiteDBPatient& patient = *root.GetPatients().front();
        ASSERT_EQ(patient.GetStudyNodes().size(), 1u);
        std::vector<std::string> placed;
        std::vector<std::string> notIntra;
        for (const auto& series : patient.GetStudyNodes()[0]->GetSeriesNodes()) {
            placed.push_back(series->GetSeries()->GetInfoValue("DICOM_uid"));
            if (series->GetModality() != rqitIntra) {
                notIntra.push_back(placed.back());
            }
        }
        EXPECT_EQ(placed, listed);
        EXPECT_TRUE(notIntra.empty()) << notIntra.size() << " of " << kFiles
                                      << " series are no intra-oral images, the first " << notIntra.front();
        // The dialog's order: the patient's series, newest first.
        std::list<CSafePtr<CImageSeries>> shown;
        ASSERT_TRUE(patient.GetSeries(shown));
        SortSeriesNewestFirst(shown);
        std::vector<std::string> row;
        for (const auto& series : shown) {
            row.push_back(series->GetInfoValue("DICOM_uid"));
        }
        EXPECT_EQ(row, listed);
    }
}

// A MONOCHROME1 picture through a Modality LUT Sequence, compressed as
// lossless JPEG, as some sensors write it: its left half shows bright, its
// right half dark. The thumbnail shows it as the display does, through the
// image's own window, not as the top bits of its samples.
TEST_F(FolderScanDicom, ThumbnailOfAnInvertedPictureThroughAModalityTableShowsItAsTheDisplay)
{
    TempDir dir;
    const std::string path = dir.Path() + "/lut.dcm";
    {
        dicomtest::ImageSpec image;
        image.photometric = "MONOCHROME1";
        image.bitsAllocated = 16;
        image.bitsStored = 12;
        image.width = 64;
        image.height = 32;
        image.sopClassUid = UID_DigitalIntraOralXRayImageStorageForPresentation;
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x)
                image.samples.push_back(x < image.width / 2 ? 200 + static_cast<int>(y) : 3800 + static_cast<int>(x));
        std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(image);
        DcmDataset& data = *file->getDataset();
        data.putAndInsertString(DCM_Modality, "IO");
        data.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.8.77");
        data.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.7.77");
        data.putAndInsertString(DCM_PatientName, "Lut^Sensor");
        data.putAndInsertString(DCM_PatientID, "L-1");
        dicomtest::AddSequence(data, DCM_ModalityLUTSequence, 1, [](DcmItem& item, int) {
            const Uint16 descriptor[3] = {4096, 0, 16};
            auto* element = new DcmUnsignedShort(DcmTag(DCM_LUTDescriptor, EVR_US));
            element->putUint16Array(descriptor, 3);
            item.insert(element);
            std::vector<Uint16> table(4096);
            for (std::size_t v = 0; v < table.size(); ++v)
                table[v] = static_cast<Uint16>(1000 + v);
            item.putAndInsertUint16Array(DCM_LUTData, table.data(), static_cast<unsigned long>(table.size()));
            item.putAndInsertString(DCM_ModalityLUTType, "US");
        });
        dicomtest::SaveJpegLossless(*file, path);
    }
    auto database = Scan(dir.Path());
    ASSERT_EQ(database->GetPatientCount(), 1);
    TRQLiteDBPatient* patient = database->GetRoot()->GetPatients().front().get();
    ASSERT_EQ(patient->GetStudyNodes().size(), 1u);
    ASSERT_EQ(patient->GetStudyNodes()[0]->GetSeriesNodes().size(), 1u);
    const CSafePtr<CImage> thumbnail = patient->GetStudyNodes()[0]->GetSeriesNodes()[0]->GetThumbnail();
    ASSERT_TRUE(thumbnail.Get());
    ASSERT_EQ(thumbnail->bytesPerPixel, 1u);
    // The mean of each half of the rows drawn (the thumbnail is wider than
    // high: the picture fills its middle rows).
    const unsigned char* pixels = thumbnail->GetFrameBuffer(0);
    const unsigned w = thumbnail->width, h = thumbnail->height;
    long left = 0, right = 0, counted = 0;
    for (unsigned y = h / 4; y < h * 3 / 4; ++y)
        for (unsigned x = 2; x + 2 < w / 2; ++x) {
            left += pixels[y * w + x];
            right += pixels[y * w + w - 1 - x];
            ++counted;
        }
    ASSERT_GT(counted, 0);
    EXPECT_GT(left / counted, 200) << "the bright half";
    EXPECT_LT(right / counted, 55) << "the dark half";
    // The toolkit's renderer, its window over the picture's values, shows
    // the two halves alike.
    const dicomtest::RenderedPicture reference =
        dicomtest::RenderWithToolkit("dcmj2pnm", path, dir.Path() + "/reference.pgm", "+Wm +opn 8");
    ASSERT_EQ(reference.width, 64u);
    long referenceLeft = 0, referenceRight = 0;
    for (unsigned y = 0; y < reference.height; ++y)
        for (unsigned x = 0; x < reference.width / 2; ++x) {
            referenceLeft += reference.samples[y * reference.width + x];
            referenceRight += reference.samples[y * reference.width + reference.width - 1 - x];
        }
    const long half = static_cast<long>(reference.height * reference.width / 2);
    EXPECT_NEAR(left / counted, referenceLeft / half, 32);
    EXPECT_NEAR(right / counted, referenceRight / half, 32);
}


// DICOM files whose names carry an extension no format claims (one maker's
// "exam.MRDC.12", another's ".img") are found by their DICOM mark; files of
// such an extension without the mark, and files too short to carry it, stay
// out without a word. The mask still decides which names are looked at.
TEST_F(FolderScanDicom, DicomFilesOfAnyExtensionAreFoundByTheirMark)
{
    TempDir dir;
    DicomFileSpec mr = Spec(11);
    DicomFileSpec img = Spec(12);
    WriteDicomFile(dir.Path() + "/exam.MRDC.12", mr);
    WriteDicomFile(dir.Path() + "/scan.IMG", img);
    std::ofstream(dir.Path() + "/notes.txt") << std::string(200, 'x');
    std::ofstream(dir.Path() + "/short.MRDC.3", std::ios::binary) << std::string(128, '\0') << "DIC";
    std::ofstream(dir.Path() + "/nomark.img", std::ios::binary) << std::string(128, '\0') << "DICX" << std::string(64, 'y');

    {
        TRQLiteDBInitThread thread;
        TRQLiteDBFileVector files;
        ListAndReadScannedFiles(thread, dir.Path(), 2, files);
        EXPECT_EQ(ImageNames(files), (std::vector<std::string>{"exam.MRDC.12", "scan.IMG"}));
        for (const TRQLiteDBFile& file : files) {
            EXPECT_EQ(file.Format, kLiteFormatDicom) << file.Name;
            EXPECT_EQ(file.Problem, "") << file.Name;
        }
    }

    auto database = Scan(dir.Path());
    EXPECT_TRUE(database->GetScanProblems().empty());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 1);
    const TRQLiteDBPatient& patient = *root.GetPatients().front();
    ASSERT_EQ(patient.GetStudyNodes().size(), 1u);
    const TRQLiteDBStudy& study = *patient.GetStudyNodes().front();
    ASSERT_EQ(study.GetSeriesCount(), 2);
    std::set<std::string> seriesUids;
    for (int s = 0; s < study.GetSeriesCount(); ++s) {
        TRQLiteDBSeries& series = *study.GetSeriesNodes()[s];
        seriesUids.insert(series.GetSeries()->GetInfoValue("DICOM_uid"));
        // The picture opens as a DICOM file whatever its name.
        CSafePtr<CImage> picture;
        ASSERT_NO_THROW(picture = series.GetImage(0)->LoadImage(false));
        ASSERT_TRUE(picture.Get());
        EXPECT_EQ(picture->width, 2u);
    }
    EXPECT_EQ(seriesUids, (std::set<std::string>{mr.seriesUid, img.seriesUid}));

    // With a mask, only the names it lets through are looked at.
    auto masked = Scan(dir.Path(), false, "*.MRDC.*");
    ASSERT_EQ(masked->GetRoot()->GetPatientCount(), 1);
    EXPECT_EQ(masked->GetRoot()->GetPatients().front()->GetStudyNodes().front()->GetSeriesCount(), 1);
}

// A CT file cut short before its pixel data says so, on opening and in the
// folder scan's problem list, in place of "no pixel data"; an object of no
// image class without pixel data (a report) is still passed over unnamed.
TEST_F(FolderScanDicom, ACtFileCutBeforeItsPixelDataSaysItIsCut)
{
    TempDir dir;
    const std::string path = dir.Path() + "/ct.dcm";
    WriteDicomFile(path, Spec(21));
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        file.getDataset()->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t pixelsAt = bytes.rfind(std::string("\xE0\x7F\x10\x00", 4));
    ASSERT_NE(pixelsAt, std::string::npos);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, pixelsAt);
    const std::string cut = "File " + path +
                            " ends before any pixel data, though an object of its class (a CTImageStorage object) "
                            "holds a picture: the file is cut short, or its pixel data were left out.";

    std::string message;
    try {
        LoadDicomImage(path.c_str());
    } catch (const eExcptAny& e) {
        message = e.GetMessage();
    }
    EXPECT_EQ(message, cut);

    auto database = Scan(dir.Path());
    ASSERT_EQ(database->GetScanProblems().size(), 1u);
    EXPECT_EQ(database->GetScanProblems().front().Path, path);
    EXPECT_EQ(database->GetScanProblems().front().Reason, cut);
}

// DICOM pixel data of a form no rendering here shows (floating-point pixel
// data, 64-bit samples, pixel data without rows and columns) are named by
// the scan from the header, with the load's own refusal; the picture is
// still listed.
TEST_F(FolderScanDicom, PixelDataOfAFormNotShownAreNamedByTheScan)
{
    TempDir dir;
    const std::string floating = dir.Path() + "/map.dcm", wide = dir.Path() + "/wide.dcm",
                      bare = dir.Path() + "/bare.dcm";
    WriteDicomFile(floating, Spec(31));
    WriteDicomFile(wide, Spec(32));
    WriteDicomFile(bare, Spec(33));
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(bare.c_str()).good());
        file.getDataset()->findAndDeleteElement(DCM_Rows);
        file.getDataset()->findAndDeleteElement(DCM_Columns);
        ASSERT_TRUE(file.saveFile(bare.c_str(), EXS_LittleEndianExplicit).good());
    }
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(floating.c_str()).good());
        DcmDataset& data = *file.getDataset();
        data.findAndDeleteElement(DCM_PixelData);
        data.findAndDeleteElement(DCM_BitsStored);
        data.findAndDeleteElement(DCM_HighBit);
        data.findAndDeleteElement(DCM_PixelRepresentation);
        data.putAndInsertUint16(DCM_BitsAllocated, 32);
        data.putAndInsertString(DCM_SOPClassUID, UID_ParametricMapStorage);
        const std::vector<Float32> values(4, 0.25f);
        data.putAndInsertFloat32Array(DCM_FloatPixelData, values.data(), values.size());
        ASSERT_TRUE(file.saveFile(floating.c_str(), EXS_LittleEndianExplicit).good());
    }
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(wide.c_str()).good());
        DcmDataset& data = *file.getDataset();
        data.putAndInsertUint16(DCM_BitsAllocated, 64);
        data.putAndInsertUint16(DCM_BitsStored, 64);
        data.putAndInsertUint16(DCM_HighBit, 63);
        const std::vector<Uint8> pixels(2 * 2 * 8, 0x40);
        data.putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
        ASSERT_TRUE(file.saveFile(wide.c_str(), EXS_LittleEndianExplicit).good());
    }
    const std::map<std::string, std::string> refusals = {
        {floating, "File " + floating +
                       " holds floating-point pixel data (a parametric map or the like), which this program cannot show."},
        {wide, "File " + wide + " holds 64-bit samples, which this program cannot show."},
        {bare, "File " + bare + " holds no image that can be shown: its pixel data lack Rows (0028,0010), Columns "
               "(0028,0011)"},
    };
    TRQLiteDBInitThread thread;
    TRQLiteDBFileVector files;
    ListAndReadScannedFiles(thread, dir.Path(), 3, files);
    for (const TRQLiteDBFile& file : files) {
        SCOPED_TRACE(file.Name);
        const std::string& refusal = refusals.at(file.GetFileName());
        EXPECT_TRUE(file.Valid);
        EXPECT_EQ(file.Problem, refusal + " The image is listed, but cannot be shown.");
        std::string message;
        try {
            LoadDicomImage(file.GetFileName().c_str());
        } catch (const eExcptAny& e) {
            message = e.GetMessage();
        }
        EXPECT_EQ(message, refusal);
    }
}

}  // namespace
