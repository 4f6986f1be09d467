/*
 * Builds DICOM files in memory and writes them to a folder, then can load one back and say what it
 * lacks. WriteModalityFiles makes an image for each index, adds patient, study and series values,
 * and hands the dataset to FillClassicCt or FillEnhanced; the latter nests one shared item and one
 * item per frame. Values are computed from the file, frame and element indices, so a run repeats
 * the same attributes. CheckModalityFile relies on tags and counts the fillers write, so a change
 * to one side has to be carried to the other. Writing does not run the check; the caller does that
 * with the same TModalityFolder.
 */
#include "ModalityFiles.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdio>
#include <stdexcept>

#include "DicomItems.h"
#include "support/dicom/DicomFixtures.h"

namespace qlbench {
namespace {

// Prefix of the UIDs made here. It ends in a dot, so callers append number arcs directly: 1 for
// studies, 2 for series, 3 for written instances, 5 for the frame of reference, 9 for referenced
// instances. The numbers come from std::to_string, which adds no leading zeros, as UIDs require.
// At 30 characters it leaves 34 of the 64 a UID may have.
const std::string kRoot = "1.2.826.0.1.3680043.2.1143.78.";

// Sets an element whose VR DCMTK finds from the tag. A refused value throws, so that a file is not
// quietly written without it.
void Put(DcmItem& item, const DcmTagKey& key, const std::string& value)
{
    if (item.putAndInsertString(key, value.c_str()).bad())
        throw std::runtime_error("modality file: element not made");
}

// The made-up private elements have no dictionary entry to take a VR from, so the caller names it.
void PutPrivate(DcmItem& item, std::uint16_t group, std::uint16_t element, DcmEVR vr, const std::string& value)
{
    PutWithVr(item, PrivateTag(group, element), vr, value);
}

// Six significant digits without trailing zeros keep the text within the 16 characters a DS value
// may have. The last classic slice, 999 * 0.625, still comes out exactly as "624.375".
std::string Decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A short name: a letter and a number.
std::string Named(char letter, int number)
{
    std::string name(1, letter);
    name += std::to_string(number);
    return name;
}

// A maker's private header: a creator and `count` short elements of numbers
// and names in each of the groups.
void AddPrivateHeader(DcmItem& data, std::uint16_t group, const std::string& creator, int count, int seed)
{
    // The creator at element 0x0010 reserves elements 0x1000 to 0x10FF of the group, so `count`
    // must not go above 256.
    Put(data, DcmTagKey(group, 0x0010), creator);
    for (int e = 0; e < count; ++e) {
        const auto element = static_cast<std::uint16_t>(e);
        // Four kinds of value take turns. With seed 1, element 4 is the two-valued DS "2\4" (the
        // backslash separates values), element 5 the SL 5001, element 6 the name "P6" and element
        // 7 "value 50".
        switch (e % 4) {
        case 0: PutPrivate(data, group, element, EVR_DS, Decimal(e * 0.25 + seed) + "\\" + std::to_string(e)); break;
        case 1: PutPrivate(data, group, element, EVR_SL, std::to_string(e * 1000 + seed)); break;
        case 2: PutPrivate(data, group, element, EVR_SH, Named('P', e)); break;
        default: PutPrivate(data, group, element, EVR_LO, "value " + std::to_string(e * 7 + seed)); break;
        }
    }
}

// `patient` goes into both the patient's and the study's identifiers, so each patient number has
// one study; `series` numbers the series UID across the folder, while `seriesNumber` is its place
// within the study.
void PutPatientAndStudy(DcmItem& data, int patient, int series, int seriesNumber, const char* modality)
{
    const std::string number = std::to_string(patient);
    Put(data, DCM_PatientName, std::string(modality) + "^Patient" + number);
    Put(data, DCM_PatientID, std::string(modality) + number);
    Put(data, DCM_PatientBirthDate, "19650704");
    Put(data, DCM_PatientSex, "M");
    Put(data, DCM_StudyInstanceUID, kRoot + "1." + number);
    Put(data, DCM_SeriesInstanceUID, kRoot + "2." + std::to_string(series));
    Put(data, DCM_StudyDate, "20240212");
    Put(data, DCM_StudyTime, "083000");
    Put(data, DCM_SeriesNumber, std::to_string(seriesNumber));
    Put(data, DCM_Modality, modality);
    Put(data, DCM_Manufacturer, "Bench Modality");
    Put(data, DCM_StudyDescription, "Head");
}

// A classic CT slice: the CT image module, a 200-element private group in
// each of three groups, a referenced image sequence of 120 items and a
// private sequence of 60 items of their own private elements.
void FillClassicCt(DcmItem& data, int i)
{
    Put(data, DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
    Put(data, DCM_KVP, "120");
    Put(data, DCM_SliceThickness, "0.625");
    Put(data, DCM_ConvolutionKernel, "STANDARD");
    Put(data, DCM_RescaleIntercept, "-1024");
    Put(data, DCM_RescaleSlope, "1");
    // `i` runs over the whole folder, so positions do not restart with a series: the second one,
    // from file 50, begins at 31.25. The step equals the slice thickness, so neighbouring slices
    // touch.
    Put(data, DCM_ImagePositionPatient, "-125\\-125\\" + Decimal(i * 0.625));
    Put(data, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    Put(data, DCM_PixelSpacing, "0.488\\0.488");
    Put(data, DCM_WindowCenter, "40");
    Put(data, DCM_WindowWidth, "400");
    // The seeds shift with `i`, so the numeric private values differ between files and between the
    // three groups of one file.
    AddPrivateHeader(data, 0x0009, "BENCH CT IDENTIFIER", 200, i);
    AddPrivateHeader(data, 0x0019, "BENCH CT ACQUISITION", 200, i + 1);
    AddPrivateHeader(data, 0x0043, "BENCH CT PARAMETERS", 200, i + 2);
    // The referenced UIDs use arc 9, the written instances arc 3, so these references name none of
    // the files in the folder.
    AddSequenceOfItems(data, DCM_ReferencedImageSequence, 120, [&](DcmItem& item, int k) {
        Put(item, DCM_ReferencedSOPClassUID, UID_CTImageStorage);
        Put(item, DCM_ReferencedSOPInstanceUID, kRoot + "9." + std::to_string(i) + "." + std::to_string(k));
    });
    // 0xF0 lies above 0xC7 (199), the last element AddPrivateHeader fills in this group, so the
    // sequence does not overwrite one of them.
    AddSequenceOfItems(data, DcmTagKey(0x0043, 0x10F0), 60, [&](DcmItem& item, int k) {
        // A private creator counts only for the dataset or item that holds it, so every item
        // repeats it for its own elements.
        Put(item, DcmTagKey(0x0043, 0x0010), "BENCH CT PARAMETERS");
        for (int e = 0; e < 12; ++e)
            PutPrivate(item, 0x0043, static_cast<std::uint16_t>(e), EVR_DS, Decimal(k + e * 0.5));
    });
}

// The shared functional groups of an enhanced image.
void FillShared(DcmItem& shared, bool mr)
{
    // Values that hold for all frames are stated once here. CheckModalityFile requires this
    // sequence and the plane orientation; it does not look for the kind's own groups below.
    AddSequenceOfItems(shared, DCM_PixelMeasuresSequence, 1, [](DcmItem& item, int) {
        Put(item, DCM_PixelSpacing, "0.9375\\0.9375");
        Put(item, DCM_SliceThickness, "3");
    });
    AddSequenceOfItems(shared, DCM_PlaneOrientationSequence, 1,
             [](DcmItem& item, int) { Put(item, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0"); });
    if (mr) {
        AddSequenceOfItems(shared, DCM_MRTimingAndRelatedParametersSequence, 1, [](DcmItem& item, int) {
            Put(item, DCM_RepetitionTime, "4000");
            Put(item, DCM_FlipAngle, "90");
            Put(item, DCM_EchoTrainLength, "15");
        });
        AddSequenceOfItems(shared, DCM_MRFOVGeometrySequence, 1, [](DcmItem& item, int) {
            Put(item, DCM_InPlanePhaseEncodingDirection, "ROW");
            Put(item, DCM_MRAcquisitionFrequencyEncodingSteps, "256");
            Put(item, DCM_MRAcquisitionPhaseEncodingStepsInPlane, "224");
            Put(item, DCM_PercentSampling, "100");
            Put(item, DCM_PercentPhaseFieldOfView, "87.5");
        });
    } else {
        AddSequenceOfItems(shared, DCM_CTReconstructionSequence, 1, [](DcmItem& item, int) {
            Put(item, DCM_ConvolutionKernel, "FC43");
            Put(item, DCM_ReconstructionDiameter, "240");
            Put(item, DCM_ReconstructionAlgorithm, "FILTER_BACK_PROJECTION");
        });
    }
}

// One frame's functional groups, as a scanner writes them for each frame.
void FillPerFrame(DcmItem& frame, int k, int frames, bool mr)
{
    AddSequenceOfItems(frame, DCM_FrameContentSequence, 1, [&](DcmItem& item, int) {
        // Adding 100 supplies the last digit of the minutes and keeps the seconds at two digits:
        // frame 5 gives "105", hence 08:31:05. Seconds wrap after 60 frames, so frame 60 has the
        // time of frame 0 again.
        Put(item, DCM_FrameAcquisitionDateTime, "20240212083" + std::to_string(100 + k % 60) + ".250000");
        Put(item, DCM_FrameReferenceDateTime, "20240212083000.000000");
        Put(item, DCM_FrameAcquisitionDuration, "2430");
        Put(item, DCM_StackID, "1");
        Put(item, DCM_InStackPositionNumber, std::to_string(k + 1));
        // One value for each item of the DimensionIndexSequence, in its order: the stack, then the
        // position in it, counted from 1. Both must agree with the StackID and
        // InStackPositionNumber above.
        Put(item, DCM_DimensionIndexValues, "1\\" + std::to_string(k + 1));
    });
    AddSequenceOfItems(frame, DCM_PlanePositionSequence, 1, [&](DcmItem& item, int) {
        // The start depends on the frame count: 300 frames run from -150 to 298.5 in steps of 1.5.
        Put(item, DCM_ImagePositionPatient, "-120\\-105\\" + Decimal(-0.5 * frames + k * 1.5));
    });
    AddSequenceOfItems(frame, DCM_PixelValueTransformationSequence, 1, [&](DcmItem& item, int) {
        Put(item, DCM_RescaleIntercept, mr ? "0" : "-1024");
        Put(item, DCM_RescaleSlope, "1");
        Put(item, DCM_RescaleType, mr ? "US" : "HU");
    });
    AddSequenceOfItems(frame, DCM_FrameVOILUTSequence, 1, [&](DcmItem& item, int) {
        // Centre and width cycle with periods 7 and 11, so an MR pair recurs only after 77 frames;
        // frame 10 has 603 and 1210. CT frames all share one window.
        Put(item, DCM_WindowCenter, mr ? Decimal(600 + k % 7) : "40");
        Put(item, DCM_WindowWidth, mr ? Decimal(1200 + k % 11) : "400");
    });
    if (mr) {
        AddSequenceOfItems(frame, DCM_MREchoSequence, 1, [&](DcmItem& item, int) { Put(item, DCM_EffectiveEchoTime, "98"); });
        AddSequenceOfItems(frame, DCM_MRAveragesSequence, 1, [&](DcmItem& item, int) { Put(item, DCM_NumberOfAverages, "2"); });
        AddSequenceOfItems(frame, DCM_MRImageFrameTypeSequence, 1, [&](DcmItem& item, int) {
            Put(item, DCM_FrameType, "ORIGINAL\\PRIMARY\\M\\NONE");
            Put(item, DCM_PixelPresentation, "MONOCHROME");
            Put(item, DCM_VolumetricProperties, "VOLUME");
            Put(item, DCM_VolumeBasedCalculationTechnique, "NONE");
            Put(item, DCM_ComplexImageComponent, "MAGNITUDE");
            Put(item, DCM_AcquisitionContrast, "T2");
        });
    } else {
        AddSequenceOfItems(frame, DCM_CTExposureSequence, 1, [&](DcmItem& item, int) {
            Put(item, DCM_ExposureTimeInms, "500");
            Put(item, DCM_XRayTubeCurrentInmA, Decimal(200 + k % 13));
            // % and * bind alike from left to right, so this is 100 + (k % 13) * 0.5. It matches
            // the current times the 500 ms exposure: frame 14 has 201 mA and 100.5 mAs.
            Put(item, DCM_ExposureInmAs, Decimal(100 + k % 13 * 0.5));
            Put(item, DCM_CTDIvol, "12.5");
        });
        AddSequenceOfItems(frame, DCM_CTPositionSequence, 1, [&](DcmItem& item, int) {
            Put(item, DCM_TablePosition, Decimal(-800 + k * 0.5));
            Put(item, DCM_ReconstructionTargetCenterPatient, "0\\-180\\" + Decimal(k * 0.5));
        });
        AddSequenceOfItems(frame, DCM_CTImageFrameTypeSequence, 1, [&](DcmItem& item, int) {
            Put(item, DCM_FrameType, "ORIGINAL\\PRIMARY\\AXIAL");
            Put(item, DCM_PixelPresentation, "MONOCHROME");
            Put(item, DCM_VolumetricProperties, "VOLUME");
            Put(item, DCM_VolumeBasedCalculationTechnique, "NONE");
        });
    }
    // The maker's own per-frame group, as every maker writes one.
    AddSequenceOfItems(frame, DcmTagKey(0x0021, 0x10FE), 1, [&](DcmItem& item, int) {
        Put(item, DcmTagKey(0x0021, 0x0010), "BENCH PER FRAME");
        // Odd elements are numbers that change with the frame, even ones names that do not: in
        // frame 250 element 3 is "5.5" and element 2 is "F2".
        for (int e = 0; e < 16; ++e)
            PutPrivate(item, 0x0021, static_cast<std::uint16_t>(e), e % 2 ? EVR_DS : EVR_SH,
                       e % 2 ? Decimal(k * 0.01 + e) : Named('F', e));
    });
}

void FillEnhanced(DcmItem& data, int frames, bool mr)
{
    Put(data, DCM_ImageType, "ORIGINAL\\PRIMARY\\M\\NONE");
    Put(data, DCM_ContentQualification, "PRODUCT");
    Put(data, DCM_AcquisitionDateTime, "20240212083000.000000");
    Put(data, DCM_FrameOfReferenceUID, kRoot + "5.1");
    AddSequenceOfItems(data, DCM_SharedFunctionalGroupsSequence, 1, [&](DcmItem& shared, int) { FillShared(shared, mr); });
    // The item count has to equal the image's number of frames; both come from folder.Frames, and
    // CheckModalityFile compares them.
    AddSequenceOfItems(data, DCM_PerFrameFunctionalGroupsSequence, frames,
             [&](DcmItem& frame, int k) { FillPerFrame(frame, k, frames, mr); });
    AddSequenceOfItems(data, DCM_DimensionIndexSequence, 2, [&](DcmItem& item, int k) {
        // The pointers are the tags of StackID and InStackPositionNumber, and the group pointer
        // that of FrameContentSequence, where FillPerFrame puts both.
        Put(item, DCM_DimensionIndexPointer, k == 0 ? "(0020,9056)" : "(0020,9057)");
        Put(item, DCM_FunctionalGroupPointer, "(0020,9111)");
    });
    AddPrivateHeader(data, 0x0029, "BENCH ENHANCED HEADER", 150, frames);
}

}  // namespace

const std::vector<TModalityFolder>& ModalityFolders()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TModalityFolder> folders{
        {TModalityKind::ClassicCt, "classic CT", 1000, 1},
        {TModalityKind::EnhancedMr, "enhanced MR", 48, 300},
        {TModalityKind::EnhancedCt, "enhanced CT", 48, 400},
    };
    return folders;
}

std::vector<std::string> WriteModalityFiles(const std::string& path, const TModalityFolder& folder)
{
    const bool classic = folder.Kind == TModalityKind::ClassicCt;
    const bool mr = folder.Kind == TModalityKind::EnhancedMr;
    const int perSeries = classic ? 50 : 4;
    std::vector<std::string> paths;
    for (int i = 0; i < folder.Files; ++i) {
        // Integer division groups the files. Classic file 170 falls in series 3, which makes it
        // patient 1, series number 1 and instance number 21.
        const int series = i / perSeries;
        dicomtest::ImageSpec spec;
        spec.width = classic ? 128 : 32;
        spec.height = classic ? 128 : 32;
        spec.frames = static_cast<unsigned>(folder.Frames);
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.sopClassUid = classic ? UID_CTImageStorage : mr ? UID_EnhancedMRImageStorage : UID_EnhancedCTImageStorage;
        // `i` starts at 0 in every folder, so the kind's enum value is what keeps instance UIDs of
        // different kinds apart. Reordering TModalityKind changes these UIDs.
        spec.sopInstanceUid = kRoot + "3." + std::to_string(static_cast<int>(folder.Kind)) + "." + std::to_string(i);
        auto file = dicomtest::MakeImage(spec);
        DcmDataset& data = *file->getDataset();
        PutPatientAndStudy(data, series / 3, series, series % 3 + 1, mr ? "MR" : "CT");
        Put(data, DCM_InstanceNumber, std::to_string(i % perSeries + 1));
        Put(data, DCM_SeriesDescription, classic ? "Head 0.625" : mr ? "t2_tse_tra" : "Volume 0.5");
        if (classic)
            FillClassicCt(data, i);
        else
            FillEnhanced(data, folder.Frames, mr);
        char name[32];
        // Zero padding to five digits makes the names sort in the order written, up to 100000
        // files.
        std::snprintf(name, sizeof name, "%s%05d.dcm", classic ? "ct" : mr ? "emr" : "ect", i);
        paths.push_back(path + "/" + name);
        dicomtest::SaveFile(*file, paths.back());
    }
    return paths;
}

// Checks from the whole file down to single frames and returns at the first thing missing, so the
// text names one lack even where there are several. What is expected follows folder.Kind, not the
// file's own SOP class.
std::string CheckModalityFile(const std::string& path, const TModalityFolder& folder)
{
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad())
        return "not readable";
    DcmDataset& data = *file.getDataset();
    // Counts the items of a sequence directly in `item`, without searching nested ones. A missing
    // sequence gives 0, the same as an empty one. The sequence pointer still belongs to the
    // dataset.
    auto items = [&](DcmItem& item, const DcmTagKey& key) {
        DcmSequenceOfItems* sequence = nullptr;
        return item.findAndGetSequence(key, sequence).good() && sequence ? static_cast<int>(sequence->card()) : 0;
    };
    long frames = 1;
    data.findAndGetLongInt(DCM_NumberOfFrames, frames);
    if (folder.Kind == TModalityKind::ClassicCt) {
        if (!data.tagExists(DCM_RescaleIntercept) || !data.tagExists(DCM_ImagePositionPatient) ||
            !data.tagExists(DCM_KVP))
            return "no CT image module";
        // 0xC7 is 199, the last of the 200 elements written to the group, so a shorter private
        // header fails here.
        if (!data.tagExists(DcmTagKey(0x0009, 0x0010)) || !data.tagExists(DcmTagKey(0x0043, 0x10C7)))
            return "no private groups";
        // The limits lie below the 120 and 60 items FillClassicCt writes; lowering those counts
        // under 100 or 50 makes the check fail.
        if (items(data, DCM_ReferencedImageSequence) < 100 || items(data, DcmTagKey(0x0043, 0x10F0)) < 50)
            return "no long sequences";
        return {};
    }
    if (frames != folder.Frames)
        return "frame count " + std::to_string(frames);
    DcmItem* shared = nullptr;
    if (data.findAndGetSequenceItem(DCM_SharedFunctionalGroupsSequence, shared, 0).bad() || !shared ||
        !items(*shared, DCM_PixelMeasuresSequence) || !items(*shared, DCM_PlaneOrientationSequence))
        return "no shared pixel measures and plane orientation";
    // With the counts equal, the loop below can fetch an item for every frame index.
    if (items(data, DCM_PerFrameFunctionalGroupsSequence) != frames)
        return "per-frame groups do not match the frames";
    const bool mr = folder.Kind == TModalityKind::EnhancedMr;
    for (long k = 0; k < frames; ++k) {
        DcmItem* frame = nullptr;
        if (data.findAndGetSequenceItem(DCM_PerFrameFunctionalGroupsSequence, frame, static_cast<int>(k)).bad())
            return "per-frame item missing";
        // These four are needed in every frame of either kind, so a single incomplete frame fails
        // the file.
        for (const DcmTagKey& key : {DCM_FrameContentSequence, DCM_PlanePositionSequence,
                                     DCM_PixelValueTransformationSequence, DCM_FrameVOILUTSequence})
            if (!items(*frame, key))
                return "a frame lacks a common functional group";
        // Only two of the kind's own groups are looked for; MR averages, CT positions and the
        // private per-frame group may be absent unnoticed.
        if (!items(*frame, mr ? DCM_MREchoSequence : DCM_CTExposureSequence) ||
            !items(*frame, mr ? DCM_MRImageFrameTypeSequence : DCM_CTImageFrameTypeSequence))
            return "a frame lacks its kind's functional groups";
    }
    return {};
}

}  // namespace qlbench
