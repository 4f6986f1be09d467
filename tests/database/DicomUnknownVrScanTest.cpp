// The folder scan of DICOM files whose patient texts are stored with VR UN:
// the patient record gets the texts, not their hexadecimal form.

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <stdexcept>
#include <string>

#include "ScanHelpers.h"
#include "dicomconv/DcmDataUtils.h"

using namespace dbtest;

namespace {

// Builds the element by hand because putAndInsertString takes the VR of a known tag from the data
// dictionary, which would store these texts as PN and LO instead of UN.
void PutAsUnknownVr(DcmItem& item, const DcmTagKey& key, std::string text)
{
    // DICOM values have an even length: "UN-42" with 5 characters is stored as 6 with a trailing
    // space, while the 18 characters of "Lastname^Firstname" need no pad.
    if (text.size() % 2)
        text += ' ';
    auto* element = new DcmOtherByteOtherWord(DcmTag(key, EVR_UN));
    // The element copies the bytes, so text may go out of scope afterwards.
    element->putUint8Array(reinterpret_cast<const Uint8*>(text.data()), text.size());
    // The item owns the element from here on.
    item.insert(element, true);
}

// A 2 x 2 intra-oral image whose patient name and ID are UN elements.
void WriteUnknownVrFile(const std::string& path)
{
    DcmFileFormat file;
    DcmDataset& data = *file.getDataset();
    data.putAndInsertString(DCM_SOPClassUID, UID_DigitalIntraOralXRayImageStorageForPresentation);
    data.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.9.77");
    PutAsUnknownVr(data, DCM_PatientName, "Lastname^Firstname");
    PutAsUnknownVr(data, DCM_PatientID, "UN-42");
    data.putAndInsertString(DCM_PatientBirthDate, "19750412");
    data.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.7.77");
    data.putAndInsertString(DCM_StudyDate, "20240305");
    data.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.8.77");
    data.putAndInsertString(DCM_Modality, "IO");
    data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data.putAndInsertUint16(DCM_Rows, 2);
    data.putAndInsertUint16(DCM_Columns, 2);
    data.putAndInsertUint16(DCM_BitsAllocated, 8);
    data.putAndInsertUint16(DCM_BitsStored, 8);
    data.putAndInsertUint16(DCM_HighBit, 7);
    data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // 2 rows x 2 columns x 1 sample at 8 bits allocated make the 4 bytes of this array.
    const Uint8 pixels[4] = {0, 80, 160, 240};
    data.putAndInsertUint8Array(DCM_PixelData, pixels, 4);
    // An explicit VR syntax writes the VR beside each element; with implicit VR the file would not
    // carry UN at all.
    if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

TEST(FolderScanUnknownVr, PatientTextsStoredAsUnReachThePatientRecord)
{
    GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings();
    TempDir dir;
    WriteUnknownVrFile(dir.Path() + "/un.dcm");

    auto database = Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 1);
    const TRQLiteDBPatient& patient = *root.GetPatients().front();
    EXPECT_EQ(patient.GetPatient()->GetLastName(), "Lastname");
    EXPECT_EQ(patient.GetPatient()->GetFirstName(), "Firstname");
    // The space that padded the stored ID to 6 characters must be gone.
    EXPECT_EQ(patient.GetPatientId(), "UN-42");
}
