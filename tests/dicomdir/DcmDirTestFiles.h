/*
 * Builds the input of the DICOMDIR tests: small DICOM files described by a plain struct of
 * attribute values, and temporary folders to hold them. A test changes the fields it cares about,
 * writes the file to a path made with the folder's slash operator, and loses everything when the
 * folder object goes out of scope.
 */
#pragma once
// Small DICOM files and folders for the DICOMDIR tests, made with DCMTK.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/process/ProgramRun.h"

namespace dcmdirtest {

// The defaults describe one valid image. Files meant to be separate instances need their own
// SopUid, since two untouched specs carry the same UIDs.
struct TFileSpec {
    std::string PatientId = "P1";
    std::string PatientName = "Doe^Jane";
    std::string StudyUid = "1.2.826.0.1.3680043.9.7.1";
    std::string SeriesUid = "1.2.826.0.1.3680043.9.7.1.1";
    std::string SopUid = "1.2.826.0.1.3680043.9.7.1.1.1";
    std::string SopClass = UID_DigitalXRayImageStorageForProcessing;
    std::string Modality = "DX";
    std::string InstanceNumber = "1";
    std::string StudyDate = "20240102";
    std::string SeriesDate = "20240102";
    bool WithPixels = true;
    // Further string elements, inserted after all others.
    std::vector<std::pair<DcmTagKey, std::string>> Extra;
};

// Writes a small explicit little endian Part 10 file.
inline bool WriteDicomFile(const std::string& path, const TFileSpec& spec)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, spec.SopClass.c_str());
    ds->putAndInsertString(DCM_SOPInstanceUID, spec.SopUid.c_str());
    ds->putAndInsertString(DCM_PatientID, spec.PatientId.c_str());
    ds->putAndInsertString(DCM_PatientName, spec.PatientName.c_str());
    ds->putAndInsertString(DCM_StudyInstanceUID, spec.StudyUid.c_str());
    ds->putAndInsertString(DCM_SeriesInstanceUID, spec.SeriesUid.c_str());
    ds->putAndInsertString(DCM_Modality, spec.Modality.c_str());
    ds->putAndInsertString(DCM_InstanceNumber, spec.InstanceNumber.c_str());
    // An empty date leaves the element out altogether, while the fields above are inserted even
    // when empty.
    if (!spec.StudyDate.empty())
        ds->putAndInsertString(DCM_StudyDate, spec.StudyDate.c_str());
    if (!spec.SeriesDate.empty())
        ds->putAndInsertString(DCM_SeriesDate, spec.SeriesDate.c_str());
    ds->putAndInsertString(DCM_StudyTime, "101010");
    ds->putAndInsertString(DCM_SeriesNumber, "1");
    if (spec.WithPixels) {
        ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        ds->putAndInsertUint16(DCM_Rows, 4);
        ds->putAndInsertUint16(DCM_Columns, 4);
        ds->putAndInsertUint16(DCM_BitsAllocated, 16);
        ds->putAndInsertUint16(DCM_BitsStored, 12);
        // The high bit is bits stored minus one. The largest sample below is 15 * 100 = 1500,
        // which fits in 12 bits (at most 4095).
        ds->putAndInsertUint16(DCM_HighBit, 11);
        ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
        Uint16 pixels[16];
        for (int i = 0; i < 16; ++i)
            pixels[i] = static_cast<Uint16>(i * 100);
        // 16 values are 4 rows by 4 columns with one sample each; a change of the size must change
        // the array too.
        ds->putAndInsertUint16Array(DCM_PixelData, pixels, 16);
    }
    // Comes last because putAndInsertString replaces an element already there: an Extra entry for
    // DCM_StudyTime wins over "101010".
    for (const auto& [tag, value] : spec.Extra)
        ds->putAndInsertString(tag, value.c_str());
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// A folder under the system's temporary folder, removed at the end.
class TTempFolder {
public:
    TTempFolder()
    {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, the counter the folders
        // within one process: the second folder of process 4711 ends in "-4711-2".
        m_Path = std::filesystem::temp_directory_path() /
                 ("ql-dcmdir-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // Process ids are reused, so a folder left by a process that died may have this name; its
        // files must not leak into the test.
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TTempFolder()
    {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    // Returns a string, so names can be joined with "\n" into a file list. An absolute name would
    // replace the folder's path instead of extending it.
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

}  // namespace dcmdirtest
