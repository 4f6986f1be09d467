// libFuzzer harness of the DICOMDIR reader and its record tree: the input is
// read as a DICOMDIR file (its records put in document order by their links),
// and the record tree, its result XML, modalities and series order are built
// from the XML as the DICOMDIR dialog does.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <filesystem>

#include "dicom/DicomDictionary.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/DcmDirWriter.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/CraftedDicom.h"

#include "d32/LoaderFuzz.h"

namespace {

// DICOMDIRs as the program's own writer makes them, of one patient with two
// images and of two patients; the fuzzer mutates their records and links.
void MakeSeeds(const std::string& folder)
{
    const std::filesystem::path dir(folder);
    const std::filesystem::path images = dir / "images";
    std::filesystem::create_directories(images / "IMG");
    std::string list;
    for (int i = 0; i < 3; ++i) {
        dicomtest::ImageSpec spec;
        spec.sopInstanceUid += "." + std::to_string(i + 1);
        auto file = dicomtest::MakeImage(spec);
        if (i == 2) {
            file->getDataset()->putAndInsertString(DCM_PatientID, "P-0002");
            file->getDataset()->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.9");
            file->getDataset()->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.9.1");
        }
        const std::filesystem::path path = images / "IMG" / ("IM" + std::to_string(i + 1));
        dicomtest::SaveFile(*file, path);
        list += path.string() + "\n";
    }
    std::string errors;
    CreateDicomDirFile((images / "DICOMDIR").string(), list, errors);
    std::filesystem::copy_file(images / "DICOMDIR", dir / "three_images.dcmdir");
    CreateDicomDirFile((images / "DICOMDIR").string(), (images / "IMG" / "IM1").string(), errors);
    std::filesystem::copy_file(images / "DICOMDIR", dir / "one_image.dcmdir");
    std::filesystem::remove_all(images);
    // A DICOMDIR the DICOM library throws on while it reads it (a directory
    // record type too long for its own check).
    loaderfuzz::WriteSeed(folder, "record_type_throws.dcmdir",
                          dicomtest::CraftedFileTheLibraryThrowsOn("1.2.840.10008.1.3.10", "1.2.3.4"));
}

void WalkTree(const std::string& xml, bool breakUp)
{
    TDirItemList patients;
    FillPatientList(xml, patients, breakUp, nullptr);
    std::vector<std::string> modalities;
    GetActiveModalities(patients, modalities);
    for (const TDirItemPtr& patient : patients) {
        SetItemChecked(*patient, true);
        for (const TDirItemPtr& study : patient->Children) {
            TDirItemList series;
            AddStudySeriesToList(*study, series);
            SortSeriesNewestFirst(series);
            for (const TDirItemPtr& one : series)
                for (const TDirItemPtr& image : one->Children) (void)GetItemCheckState(*image);
        }
    }
    const std::string result = GetResultXml(patients);
    volatile std::size_t sink = result.size();
    (void)sink;
}

} // namespace

// The DICOM library leaks the items it has read so far when a record is
// malformed (its own reader); those allocations are left out of the report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdcmdata.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EnsureDefaultDcmDictionaryLoaded();
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = loaderfuzz::InputPath("DICOMDIR");
    if (!loaderfuzz::WriteBytes(path, data, size)) return 0;
    std::string xml, errors;
    if (LoadDicomDirXml(path, xml, errors)) {
        WalkTree(xml, false);
        WalkTree(xml, true);
        WalkTree(RemoveInactiveRecords(xml), false);
    }
    std::remove(path.c_str());
    return 0;
}
