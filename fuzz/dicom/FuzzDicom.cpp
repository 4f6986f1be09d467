// libFuzzer harness of the DICOM loader and its header loaders (the text and
// the folder scan's nodes).
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/oflog/oflog.h>

#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/CraftedDicom.h"

#include "d32/LoaderFuzz.h"

namespace {

using dicomtest::ImageSpec;

void MakeSeeds(const std::string& folder)
{
    const std::filesystem::path dir(folder);
    ImageSpec grey8;
    dicomtest::SaveFile(*dicomtest::MakeImage(grey8), dir / "grey8.dcm");

    ImageSpec grey12;
    grey12.width = 5;
    grey12.height = 4;
    grey12.bitsAllocated = 16;
    grey12.bitsStored = 12;
    auto file12 = dicomtest::MakeImage(grey12);
    dicomtest::SaveFile(*file12, dir / "grey12_implicit.dcm", EXS_LittleEndianImplicit);
    dicomtest::SaveFile(*file12, dir / "grey12_big.dcm", EXS_BigEndianExplicit);
    dicomtest::SaveBareDataset(*file12, dir / "grey12_bare.dcm");
    dicomtest::SaveJpegLossless(*dicomtest::MakeImage(grey12), dir / "grey12_jpeg.dcm");

    ImageSpec signedFrames = grey12;
    signedFrames.frames = 3;
    signedFrames.pixelRepresentation = 1;
    auto frames = dicomtest::MakeImage(signedFrames);
    dicomtest::AddPrivateBlock(*frames->getDataset(), 0x0029, 0x10, "SEED CREATOR", "private");
    dicomtest::AddSequence(*frames->getDataset(), DCM_ReferencedImageSequence, 2, [](DcmItem& item, int i) {
        item.putAndInsertString(DCM_ReferencedSOPInstanceUID, ("1.2.3." + std::to_string(i)).c_str());
    });
    dicomtest::SaveFile(*frames, dir / "signed_frames.dcm");

    ImageSpec rgb;
    rgb.photometric = "RGB";
    rgb.samplesPerPixel = 3;
    dicomtest::SaveFile(*dicomtest::MakeImage(rgb), dir / "rgb.dcm");

    // A file the DICOM library throws on while it reads it (a directory
    // record type too long for its own check).
    loaderfuzz::WriteSeed(folder, "record_type_throws.dcm", dicomtest::CraftedFileTheLibraryThrowsOn());
    // Sequences nested beyond what is read, and as deep as is read; a
    // deflated data set declaring 4 GB behind a group length that ends the
    // meta information elsewhere than its bytes suggest.
    const std::string uid = "1.2.826.0.1.3680043.2.1125.77.9";
    loaderfuzz::WriteSeed(folder, "nested_too_deep.dcm",
                          dicomtest::CraftedPart10File(uid, dicomtest::CraftedNestedSequences(200, false)));
    loaderfuzz::WriteSeed(folder, "nested_32.dcm",
                          dicomtest::CraftedPart10File(uid, dicomtest::CraftedNestedSequences(32, true)));
    loaderfuzz::WriteSeed(folder, "deflated_group_length_last.dcm",
                          dicomtest::CraftedDeflatedFileDeclaringGigabytes(dicomtest::CraftedMeta::GroupLengthLast));

    ImageSpec inverted;
    inverted.photometric = "MONOCHROME1";
    dicomtest::SaveFile(*dicomtest::MakeImage(inverted), dir / "mono1.dcm");

    // A media directory with a patient, study, series and image record: the
    // loader refuses it as an image, but its records pass the library's reader.
    {
        DcmDicomDir media(OFFilename((dir / "DICOMDIR").c_str()), "SEED");
        auto* patient = new DcmDirectoryRecord(ERT_Patient, nullptr, OFFilename());
        patient->putAndInsertString(DCM_PatientName, "Doe^Jane");
        patient->putAndInsertString(DCM_PatientID, "D-1");
        auto* study = new DcmDirectoryRecord(ERT_Study, nullptr, OFFilename());
        study->putAndInsertString(DCM_StudyInstanceUID, "1.2.3.4");
        auto* series = new DcmDirectoryRecord(ERT_Series, nullptr, OFFilename());
        series->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4.5");
        series->putAndInsertString(DCM_Modality, "IO");
        auto* image = new DcmDirectoryRecord(ERT_Image, nullptr, OFFilename());
        image->putAndInsertString(DCM_ReferencedFileID, "IMAGES\\IMG1");
        image->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3.4.5.6");
        series->insertSub(image);
        study->insertSub(series);
        patient->insertSub(study);
        media.getRootRecord().insertSub(patient);
        media.write();
    }
}

} // namespace

// The DICOM library leaks the items it has read so far when a directory
// record is malformed (its own reader, whatever the caller does afterwards);
// those allocations are left out of the leak report. Leaks whose allocation
// stacks hold no frame of the library still end the run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdcmdata.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    // The library's log lines for every malformed input would cost more time
    // than the parsing itself.
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    RegisterDicomFormat(false, true); // also registers the decoders of compressed transfer syntaxes
    return 0;
}

namespace {

// The folder scan's read of the header as nodes beside the text's read.
std::string LoadDicomInfoAndScanXml(const char* fileName)
{
    try {
        sDicomFileContent content;
        const tXmlTreeNodePtr xml = LoadDicomScanXml(fileName, content);
        volatile std::size_t sink = xml.Get() ? xml->GetChildCount() : 0;
        (void)sink;
    } catch (...) {
    }
    return LoadDicomInfo(fileName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    loaderfuzz::Run("dcm", data, size, LoadDicomImage, LoadDicomInfoAndScanXml);
    return 0;
}
