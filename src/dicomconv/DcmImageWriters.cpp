// Single-attribute writers of the exported DICOM images: image type, pixel
// description, window, orientation and position words, laterality, anatomy
// codes, instance number and content date and time; equipment, acquisition,
// rescale, exposure, geometry and multi-frame attributes; and the export
// type functions that other parts of the service use.

#include "coretal/TextConversions.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomUid.h"
#include "dicomconv/DcmAttributeWriters.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmRecordAccess.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/ToothTable.h"
#include "settings/AppInfo.h"
#include "settings/ValueConversions.h"

using namespace dcmwrite;

namespace {

// Writes single attributes of an exported image into the data set of the task's current output.
// The writers read the source image's XML for what was recorded at acquisition and the converted
// pixel image for size, depth and colour, and the export type decides whether a value is written,
// left empty or removed. They are meant to run while the assembly has the task's output fields
// set, since they share those instead of taking arguments. Helpers at the top settle directions,
// teeth and dates once, so that attributes which must agree draw on the same answer.
constexpr TDicomTag kImageType(0x0008, 0x0008);
constexpr TDicomTag kContentDate(0x0008, 0x0023);
constexpr TDicomTag kContentTime(0x0008, 0x0033);
constexpr TDicomTag kAnatomicRegionSequence(0x0008, 0x2218);
constexpr TDicomTag kAnatomicRegionModifierSequence(0x0008, 0x2220);
constexpr TDicomTag kPrimaryAnatomicStructureSequence(0x0008, 0x2228);
constexpr TDicomTag kCodeValue(0x0008, 0x0100);
constexpr TDicomTag kCodingSchemeDesignator(0x0008, 0x0102);
constexpr TDicomTag kCodeMeaning(0x0008, 0x0104);
constexpr TDicomTag kInstanceNumber(0x0020, 0x0013);

// The sizes are compared first because std::equal reads as many characters from the second text as
// the first one has. The characters are taken as unsigned since std::tolower is undefined for
// negative values.
bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

const CSafePtr<CXmlTreeNode>& ImageXml(const TDcmDataUtilsTaskInfo& task) { return task.Image->info; }

// Looks at the converted pixels, not at the source image. Without a pixel image both this and
// IsColour are false, so "not colour" does not imply grey.
bool IsGrey(const TDcmDataUtilsTaskInfo& task)
{
    return task.PixelImage.Get() && task.PixelImage->type == CImage::TypeGrey;
}

bool IsColour(const TDcmDataUtilsTaskInfo& task)
{
    return task.PixelImage.Get() && task.PixelImage->type == CImage::TypeColour;
}

bool InRange(TDcmExportType type, int first, int last) { return type >= first && type <= last; }

// The image's valid teeth as SNOMED codes.
std::vector<std::string> ImageTeeth(const TDcmDataUtilsTaskInfo& task)
{
    std::vector<std::string> teeth;
    GetImageTeeth(ImageXml(task), &teeth, rqtnDicom, true);
    return teeth;
}

// Writes into whichever item is currently open, so the caller must have added the item and closes
// it afterwards.
void AddCodeItem(TDcmXmlInfo& info, const TCodeSeqInfo& code)
{
    WriteDicomValue(info, kCodeValue, code.CodeValue);
    WriteDicomValue(info, kCodingSchemeDesignator, code.CodingSchemeDesignator);
    WriteDicomValue(info, kCodeMeaning, code.CodeMeaning);
}

// The exposure date and time, else the image's own date and time.
void AcquisitionDateTime(const TDcmDataUtilsTaskInfo& task, std::string& date, std::string& time)
{
    GetExposureDateTime(ImageXml(task), date, time);
    // The date alone decides. When it is empty, date and time are both requested again, so a lone
    // exposure time is not deliberately paired with the image's date.
    if (date.empty()) {
        std::string type;
        GetImageDateTime(ImageXml(task), date, time, type);
    }
}

// Compares whole names, ignoring case. A name with an extra word or suffix does not match.
bool InList(const std::string& name, std::initializer_list<const char*> list)
{
    for (const char* entry : list)
        if (SameText(name, entry))
            return true;
    return false;
}

struct TDeviceInfo {
    std::string name, type, cameraHwId, serialNumber;
};

TDeviceInfo DeviceInfo(const TDcmDataUtilsTaskInfo& task)
{
    TDeviceInfo info;
    GetDeviceIdentity(ImageXml(task), info.name, info.type, info.cameraHwId, info.serialNumber);
    return info;
}

// The unit vector of a patient direction; unknown directions take the default.
void DirectionVector(int direction, double v[3])
{
    // The components follow the DICOM patient axes: x grows towards the patient's left, y towards
    // the back and z towards the head. A number outside 1 to 6 leaves the zero vector, which is no
    // usable direction, so callers go through PatientDirections first.
    v[0] = v[1] = v[2] = 0;
    switch (direction) {
    case 1:
        v[2] = 1;
        break;
    case 2:
        v[2] = -1;
        break;
    case 3:
        v[0] = -1;
        break;
    case 4:
        v[0] = 1;
        break;
    case 5:
        v[1] = 1;
        break;
    case 6:
        v[1] = -1;
        break;
    default:
        break;
    }
}

// Gives the index of the one component that DirectionVector sets: 2 for directions 1 and 2, 0 for
// 3 and 4, 1 for the rest. The two must change together.
int Axis(int direction) { return direction <= 2 ? 2 : direction <= 4 ? 0 : 1; }

// Names the directions for which DirectionVector yields +1. The image position depends on this
// agreement to place the first pixel on the correct side of the centre.
bool IsPositiveDirection(int direction) { return direction == 1 || direction == 4 || direction == 5; }

void PatientDirections(const TDcmDataUtilsTaskInfo& task, int& slice, int& horz, int& vert)
{
    // The variable is reset before each query so that the answer to one cannot be mistaken for the
    // answer to the next. A failed query and a stored "none" both lead to the default.
    TRQAnatomicalDirection d = rqadNone;
    slice = GetSliceOrder(ImageXml(task), d) && d != rqadNone ? d : rqadHeadToFoot;
    d = rqadNone;
    horz = GetPatientOrientationHorz(ImageXml(task), d) && d != rqadNone ? d : rqadRightToLeft;
    d = rqadNone;
    vert = GetPatientOrientationVert(ImageXml(task), d) && d != rqadNone ? d : rqadAnteriorToPosterior;
}

}  // namespace

// ---- Number texts ----

std::string dcmwrite::PlainNumber(double value, int decimals) { return FloatToPlainStr(value, decimals, false); }

// Keeps a number within 15 characters where it can, as a DICOM decimal string may hold 16. Digits
// are cut, not rounded: 0.0712345678901234 becomes 0.0712345678901.
std::string dcmwrite::DsNumber(double value)
{
    std::string text = PlainNumber(value);
    if (text.size() <= 15)
        return text;
    std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    // Cutting is harmless only behind the decimal point. With 14 characters before it the cut
    // would end on the point itself, which is then dropped; with 15 or more the whole part is
    // returned uncut, since losing its digits would change the magnitude.
    if (point < 15) {
        text.resize(15);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
    return text.substr(0, point);
}

// Blank text counts as no number, which lets the exposure writers tell a missing value from a
// zero.
bool dcmwrite::ParseNumber(const std::string& text, double& value)
{
    if (TrimWhiteSpace(text).empty())
        return false;
    return TryStrToFloatAnySeparator(text, value, 0.0);
}

// ---- Export-type functions ----

bool TDcmDataUtils::IsForPresentationExport(const TDcmDataUtilsTaskInfo& task)
{
    return task.ExportType == 2 || task.ExportType == 4 || task.ExportType == 6;
}

// The two CT types are always derived, whatever the image's original flag says. Types 1 to 6 carry
// an empty third value: an original image of type 2 gives ORIGINAL, PRIMARY and an empty text.
void TDcmDataUtils::GetImageTypeValues(const TDcmDataUtilsTaskInfo& task, std::vector<std::string>& values)
{
    values.clear();
    if (task.ExportType == 8) {
        values = {"DERIVED", "PRIMARY", "VOLUME", "ADDITION"};
        return;
    }
    if (task.ExportType == 9) {
        values = {"DERIVED", "PRIMARY", "AXIAL"};
        return;
    }
    const bool original = task.Image.Get() && GetOriginalFlag(ImageXml(task));
    values.push_back(original ? "ORIGINAL" : "DERIVED");
    values.push_back("PRIMARY");
    if (InRange(task.ExportType, 1, 6))
        values.push_back("");
}

// Asks GetImageTypeValues instead of the flag itself, so it agrees with the Image Type written and
// is false for types 8 and 9.
bool TDcmDataUtils::IsOriginalImageType(const TDcmDataUtilsTaskInfo& task)
{
    std::vector<std::string> values;
    GetImageTypeValues(task, values);
    return !values.empty() && values[0] == "ORIGINAL";
}

// Wider than the original flag: an image whose date is marked as exposure or scan counts too, in
// any letter case. A null image does not.
bool TDcmDataUtils::IsAcquiredImage(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return false;
    if (GetOriginalFlag(image->info))
        return true;
    std::string date, time, type;
    GetImageDateTime(image->info, date, time, type);
    return SameText(type, "exposure") || SameText(type, "scan");
}

// The side of the VT image area outranks the teeth. The result is both stored in the text argument
// and returned.
std::string TDcmDataUtils::GetImageLaterality(const TDcmDataUtilsTaskInfo& task, std::string& text) const
{
    TDcmVTImageSide side = FPorts.GetVTImageSide ? FPorts.GetVTImageSide(ImageXml(task)) : dvsNone;
    if (side == dvsLeft)
        return text = "L";
    if (side == dvsRight)
        return text = "R";
    // All teeth are looked at before deciding, because one tooth on each side together means both
    // sides.
    bool left = false, right = false;
    for (const std::string& tooth : ImageTeeth(task)) {
        left = left || IsLeftSideTooth(tooth, rqtnDicom);
        right = right || IsRightSideTooth(tooth, rqtnDicom);
    }
    if (InRange(task.ExportType, 1, 6)) {
        if (left && right)
            return text = "B";
        if (left)
            return text = "L";
        if (right)
            return text = "R";
        // Reached when no tooth gives a side: intra-oral exports and images become B, other
        // projections U for unpaired.
        return text = (task.ExportType == 5 || task.ExportType == 6 || task.ImageType == rqitIntra) ? "B" : "U";
    }
    // A volume is unpaired whatever teeth are recorded for it, but a VT side found above still
    // takes precedence.
    if (task.ImageType == rqitCBCTVolume)
        return text = "U";
    if (left)
        return text = "L";
    if (right)
        return text = "R";
    return text = "L";
}

// ---- Image-level writers ----

void TDcmDataUtils::WriteImageType(TDcmDataUtilsTaskInfo& task) const
{
    std::vector<std::string> values;
    GetImageTypeValues(task, values);
    SetTagValues(task, kImageType, values);
}

// Samples, photometric interpretation and planar configuration all hang on IsColour and have to
// stay in step, or a reader would split the pixel data wrongly.
void TDcmDataUtils::WriteSamplesPerPixel(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x0002), IsColour(task) ? "3" : "1");
}

void TDcmDataUtils::WritePhotometricInterpretation(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x0004), IsColour(task) ? "RGB" : "MONOCHROME2");
}

void TDcmDataUtils::WriteBitsAllocated(TDcmDataUtilsTaskInfo& task) const
{
    const CImage& image = *task.PixelImage;
    // The bytes per pixel cover all samples, so they are divided: 3 bytes with 3 samples give 8
    // bits, 2 bytes with 1 sample give 16. A sample count of 0 is read as 1 to avoid dividing by
    // zero.
    unsigned samples = image.samplesPerPixel ? image.samplesPerPixel : 1;
    SetTag(task, TDicomTag(0x0028, 0x0100), std::to_string(8 * (image.bytesPerPixel / samples)));
}

void TDcmDataUtils::WriteBitsStored(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x0101), std::to_string(task.PixelImage->bits));
}

void TDcmDataUtils::WriteHighBit(TDcmDataUtilsTaskInfo& task) const
{
    // Bits are counted from 0, so 12 stored bits have high bit 11. This must follow Bits Stored.
    SetTag(task, TDicomTag(0x0028, 0x0102), std::to_string(static_cast<int>(task.PixelImage->bits) - 1));
}

// The sign was read from the source image by PrepareTaskInfo; the converted pixel image is not
// asked.
void TDcmDataUtils::WritePixelRepresentation(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x0103), task.OriginalIsSigned ? "1" : "0");
}

void TDcmDataUtils::WritePlanarConfiguration(TDcmDataUtilsTaskInfo& task) const
{
    // The value 0 means the samples lie pixel by pixel, red, green, blue. DICOM allows the
    // attribute only with more than one sample, so it is removed for the others.
    if (IsColour(task))
        SetTag(task, TDicomTag(0x0028, 0x0006), "0");
    else
        RemoveTag(task, TDicomTag(0x0028, 0x0006));
}

// IDENTITY belongs with MONOCHROME2, where low values are dark. Changing the photometric
// interpretation means changing this as well.
void TDcmDataUtils::WritePresentationLUTShape(TDcmDataUtilsTaskInfo& task) const
{
    if (task.ExportType != 14)
        SetTag(task, TDicomTag(0x2050, 0x0020), "IDENTITY");
}

// The value 00 states that the pixels have not been through lossy compression. Ratio and method
// would contradict it, which is why the two functions below remove them.
void TDcmDataUtils::WriteLossyImageCompression(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x2110), "00");
}

void TDcmDataUtils::RemoveLossyImageCompressionRatio(TDcmDataUtilsTaskInfo& task) const
{
    RemoveTag(task, TDicomTag(0x0028, 0x2112));
}

void TDcmDataUtils::RemoveLossyImageCompressionMethod(TDcmDataUtilsTaskInfo& task) const
{
    RemoveTag(task, TDicomTag(0x0028, 0x2114));
}

void TDcmDataUtils::WriteBurnedInAnnotation(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x0301), "NO");
}

// Type 9 describes its direction through Image Orientation (Patient) instead. Elsewhere an
// existing value is kept, and the default says that rows run to the patient's left and columns to
// the feet.
void TDcmDataUtils::WritePatientOrientation(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0020, 0x0020);
    if (task.ExportType == 9)
        RemoveTag(task, tag);
    else if (!Target(task).TagExists(tag))
        SetTagValues(task, tag, {"L", "F"});
}

// HFS, head first and supine, is only a default for the CT types; a position already in the data
// set is respected.
void TDcmDataUtils::WritePatientPosition(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0018, 0x5100);
    if ((task.ExportType == 8 || task.ExportType == 9) && !Target(task).TagExists(tag))
        SetTag(task, tag, "HFS");
}

// For types 1 to 4 the image type picks the term, with RIGID for whatever is not listed: a
// cephalogram gives CEPHALOSTAT. Outside types 1 to 6 the tag is left as it is.
void TDcmDataUtils::WritePositionerType(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0018, 0x1508);
    if (InRange(task.ExportType, 1, 4)) {
        const char* value = "RIGID";
        if (task.ImageType == rqitCephalo)
            value = "CEPHALOSTAT";
        else if (task.ImageType == rqitPanorama)
            value = "PANORAMIC";
        else if (task.ImageType == rqitIntra || task.ImageType == rqitPhoto)
            value = "NONE";
        SetTag(task, tag, value);
    } else if (task.ExportType == 5 || task.ExportType == 6) {
        SetTag(task, tag, "NONE");
    }
}

// A lookup table left in the data set would offer viewers a second grey-scale mapping beside the
// window.
void TDcmDataUtils::RemoveVOILUTSequence(TDcmDataUtilsTaskInfo& task) const
{
    RemoveTag(task, TDicomTag(0x0028, 0x3010));
}

namespace {
// Limits the window to grey images of type 9 and the presentation types. For the rest the window
// writers remove the tags, so an inherited window does not survive.
bool HasWindow(const TDcmDataUtilsTaskInfo& task)
{
    return IsGrey(task) && (task.ExportType == 9 || TDcmDataUtils::IsForPresentationExport(task));
}
}  // namespace

void TDcmDataUtils::WriteWindowCenter(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0028, 0x1050);
    // Half the width is added to the minimum: with values from 100 to 4000 the center is 100 +
    // 3900 / 2 = 2050. The division is in whole numbers, so an odd width loses its half.
    if (HasWindow(task))
        SetTag(task, tag, std::to_string(task.PixelMin + (task.PixelMax - task.PixelMin) / 2));
    else
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteWindowWidth(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0028, 0x1051);
    // For values from 100 to 4000 the width is 3900. An image of one single value would give 0,
    // but DICOM requires at least 1.
    if (HasWindow(task))
        SetTag(task, tag, std::to_string(std::max(1, task.PixelMax - task.PixelMin)));
    else
        RemoveTag(task, tag);
}

// An explanation already in the data set would describe some other window than the one computed
// here.
void TDcmDataUtils::RemoveWindowExplanation(TDcmDataUtilsTaskInfo& task) const
{
    RemoveTag(task, TDicomTag(0x0028, 0x1055));
}

// The number comes from one of three sources: the slice index, the position within an image group,
// or the number in the image's original DICOM data.
void TDcmDataUtils::WriteInstanceNumber(TDcmDataUtilsTaskInfo& task) const
{
    std::string value;
    // Slices count from 1, so output 0 gets "1". A type 9 export with a single output goes on to
    // the other sources.
    if (task.ExportType == 9 && task.OutputCount > 1) {
        value = std::to_string(task.OutputIndex + 1);
    } else if (task.ImageType == rqitPanorama) {
        std::string guid;
        int index = 0, count = 0;
        // A panorama takes its index within its group, and "1" when it belongs to none.
        value = GetImageGroup(ImageXml(task), guid, index, count) ? std::to_string(index) : "1";
    } else {
        std::string original;
        GetImageDicomOriginalData(original, ImageXml(task));
        TDcmXmlInfo info(original);
        value = TrimWhiteSpace(ReadDicomValue(info, kInstanceNumber));
        if (value.empty())
            value = "1";
    }
    SetTag(task, kInstanceNumber, value);
}

void TDcmDataUtils::WriteImageLaterality(TDcmDataUtilsTaskInfo& task) const
{
    std::string text;
    SetTag(task, TDicomTag(0x0020, 0x0062), GetImageLaterality(task, text));
}

// Builds the sequence anew from the image type. The region is chosen first, then any old sequence
// is deleted, and only afterwards is a new one opened.
void TDcmDataUtils::WriteAnatomicRegionSequence(TDcmDataUtilsTaskInfo& task) const
{
    TCodeSeqInfo region;
    TCodeSeqInfo modifier;
    const TDcmExportType type = task.ExportType;
    const bool coded = InRange(type, 1, 6) || type == 8 || type == 10;
    if (coded) {
        // Regions in SNOMED CT codes; the modifier has no SNOMED CT code at
        // hand here and keeps its SNOMED 3 one.
        region.CodingSchemeDesignator = "SCT";
        modifier.CodingSchemeDesignator = "SNM3";
        std::string code, name, message, position;
        if (task.ImageType == rqitPanorama) {
            GetProgramData(ImageXml(task), code, name, message, position);
            // The program name tells a joint exposure from an ordinary panorama. The search is
            // case-sensitive and finds TMJ anywhere in the name.
            if (name.find("TMJ") != std::string::npos) {
                region.CodeValue = "53620006";
                region.CodeMeaning = "Temporomandibular joint";
            } else {
                region.CodeValue = "661005";
                region.CodeMeaning = "Jaw region";
            }
        } else if (task.ImageType == rqitCephalo) {
            region.CodeValue = "89546000";
            region.CodeMeaning = "Skull";
        } else {
            region.CodeValue = "661005";
            region.CodeMeaning = "Jaw region";
        }
        // Used only when no tooth is known. With teeth recorded,
        // WritePrimaryAnatomicStructureSequence names them more exactly.
        if ((type == 5 || type == 6) && ImageTeeth(task).empty()) {
            modifier.CodeValue = "T-51005";
            modifier.CodeMeaning = "Anterior 1";
        }
    }
    TDcmXmlInfo& info = Target(task);
    // Deleted before the early return, so that a sequence from earlier data also disappears from
    // types that write none.
    info.DeleteTag(kAnatomicRegionSequence);
    // Outside the X-ray objects the sequence, when present, must hold its
    // one coded item: a photograph, whose region is not known, carries none.
    if (!coded || region.CodeValue.empty())
        return;
    if (!info.OpenSequence(true, kAnatomicRegionSequence))
        return;
    if (info.AddItem()) {
        AddCodeItem(info, region);
        // The modifier sequence is nested, so it has to be opened while the region's item is open
        // and closed before that item is. Swapping the closing calls would put later values at the
        // wrong level.
        if (!modifier.CodeValue.empty() && info.OpenSequence(true, kAnatomicRegionModifierSequence)) {
            if (info.AddItem()) {
                AddCodeItem(info, modifier);
                info.CloseItem();
            }
            info.CloseSequence();
        }
        info.CloseItem();
    }
    info.CloseSequence();
}

// Lists the image's teeth, one item per tooth, for types 1 to 6 and 10. The old sequence is
// deleted even for other types or without teeth.
void TDcmDataUtils::WritePrimaryAnatomicStructureSequence(TDcmDataUtilsTaskInfo& task) const
{
    TDcmXmlInfo& info = Target(task);
    info.DeleteTag(kPrimaryAnatomicStructureSequence);
    if (!InRange(task.ExportType, 1, 6) && task.ExportType != 10)
        return;
    const std::vector<std::string> teeth = ImageTeeth(task);
    if (teeth.empty() || !info.OpenSequence(true, kPrimaryAnatomicStructureSequence))
        return;
    for (const std::string& tooth : teeth) {
        std::string code, group, name;
        // A tooth that has no code is skipped before an item is added, so it leaves no empty item
        // behind.
        if (!GetToothDicomCode(rqtnDicom, tooth, code, group, name) || code.empty())
            continue;
        if (info.AddItem()) {
            AddCodeItem(info, {code, "SNM3", name});
            info.CloseItem();
        }
    }
    info.CloseSequence();
}

// Date and time are written separately but both come from AcquisitionDateTime, which keeps the
// pair consistent.
void TDcmDataUtils::WriteContentDate(TDcmDataUtilsTaskInfo& task) const
{
    std::string date, time;
    AcquisitionDateTime(task, date, time);
    SetTag(task, kContentDate, date);
}

void TDcmDataUtils::WriteContentTime(TDcmDataUtilsTaskInfo& task) const
{
    std::string date, time;
    AcquisitionDateTime(task, date, time);
    SetTag(task, kContentTime, time);
}

// ---- Equipment ----

bool TDcmDataUtils::IsTiraselModel(const std::string& name) { return InList(name, {"TRM-450"}); }

// Names are compared whole, so a device that reports itself with and without the registered mark
// needs an entry for each spelling. The same holds for the lists below.
bool TDcmDataUtils::IsHalvikModel(const std::string& name)
{
    return InList(name, {"Morrant(R) TQ4 Pan", "Morrant(R) TQ4 Ceph", "Morrant TQ4 Pan", "Morrant TQ4 Ceph",
                         "Pilo intraoral sensor (large)", "Pilo intraoral sensor (small)", "Morrant(R) D Pan",
                         "Morrant D Pan", "Morrant(R) D Ceph", "Morrant D Ceph", "Quentar3D", "Quentar3Dx", "Morrant3D",
                         "MorrantD", "PELVANE Vistrel", "PELVANE XQV", "MORRANT Brisa", "MORRANT Brisa e"});
}

bool TDcmDataUtils::IsLomvarModel(const std::string& name)
{
    return InList(name, {"Lomvar Pan Trova", "Pan Trova Plus", "Lomvar Pan Trova Plus", "Lomvar Scan Trova"});
}

bool TDcmDataUtils::IsOstrelleModel(const std::string& name)
{
    return InList(name,
                  {"Panterix(R) VQ10 D", "Panterix(R) VJ10 D", "Panterix(R) VQ20 D", "Panterix(R) VQ20 D Quorell",
                   "Panterix(R) VJ20 D Quorell", "Zenta intraoral sensor", "Zenta M intraoral sensor (large)",
                   "Zenta M intraoral sensor (small)", "Flarix intraoral sensor (large)",
                   "Flarix intraoral sensor (small)", "VQ300", "VQ30", "VQ3", "Panterix VQ10 D", "Panterix VJ10 D",
                   "Panterix VQ20 D", "Panterix VQ20 D Quorell", "Panterix VJ20 D Quorell", "Cendro"});
}

// The first list that contains the device name decides. A named but unlisted device gets the
// company name from the application info. Without a name the value is empty, except in type 8,
// whose enhanced equipment module requires a non-empty manufacturer.
void TDcmDataUtils::WriteManufacturer(TDcmDataUtilsTaskInfo& task) const
{
    const std::string name = DeviceInfo(task).name;
    std::string value;
    if (IsTiraselModel(name))
        value = "Tirasel";
    else if (IsHalvikModel(name))
        value = "HALVIK";
    else if (IsLomvarModel(name))
        value = "Brannic Group Oy";
    else if (IsOstrelleModel(name))
        value = "OSTRELLE DENTAL";
    else if (!name.empty())
        value = GetRQAppInfo().GetCompanyName();
    else if (task.ExportType == 8)
        value = "UNKNOWN";
    SetTag(task, TDicomTag(0x0008, 0x0070), value);
}

void TDcmDataUtils::WriteManufacturerModelName(TDcmDataUtilsTaskInfo& task) const
{
    std::string name = DeviceInfo(task).name;
    if (name.empty() && task.ExportType == 8)
        name = "UNKNOWN";
    SetTag(task, TDicomTag(0x0008, 0x1090), name);
}

// Prefers the serial number and falls back on the camera's hardware id. When both are empty the
// tag is not touched, except that type 8 gets UNKNOWN as it may not be empty there.
void TDcmDataUtils::WriteDeviceSerialNumber(TDcmDataUtilsTaskInfo& task) const
{
    const TDeviceInfo device = DeviceInfo(task);
    std::string value = !device.serialNumber.empty() ? device.serialNumber : device.cameraHwId;
    if (value.empty() && task.ExportType == 8)
        value = "UNKNOWN";
    if (!value.empty())
        SetTag(task, TDicomTag(0x0018, 0x1000), value);
}

void TDcmDataUtils::WriteSoftwareVersions(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0018, 0x1020), GetRQAppInfo().GetProductNameAndFullVersion());
}

void TDcmDataUtils::WriteAcquisitionNumber(TDcmDataUtilsTaskInfo& task) const
{
    if (task.ExportType == 9)
        EnsureTag(task, TDicomTag(0x0020, 0x0012));
}

void TDcmDataUtils::WriteAcquisitionDateTime(TDcmDataUtilsTaskInfo& task) const
{
    if (task.ExportType == 8)
        RemoveTag(task, TDicomTag(0x0008, 0x002A));
}

// The slot title replaces the notes completely: with the option and a full-mouth series, an empty
// title or an unset port gives an empty comment, not the notes. Anonymised exports delete the tag
// again later.
void TDcmDataUtils::WriteImageComments(TDcmDataUtilsTaskInfo& task) const
{
    std::string value;
    if ((task.Options & dcoSlotTitleToImageComments) && task.FMSeries) {
        std::string guid = task.Series.Get() ? task.Series->GetGuid().GetString() : std::string();
        value = FPorts.GetTemplateSlotTitle ? FPorts.GetTemplateSlotTitle(task.FMSeries, guid) : std::string();
    } else {
        value = GetImageNotes(ImageXml(task));
    }
    SetTag(task, TDicomTag(0x0020, 0x4000), value);
}

// An icon taken over from earlier data need not match the newly converted pixels.
void TDcmDataUtils::RemoveIconImageSequence(TDcmDataUtilsTaskInfo& task) const
{
    RemoveTag(task, TDicomTag(0x0088, 0x0200));
}

void TDcmDataUtils::WritePixelPresentation(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0008, 0x9205), "MONOCHROME");
}

// Two or more frames count as a volume, one as a sampled image.
// WriteVolumeBasedCalculationTechnique uses the same limit, and the two should change together.
void TDcmDataUtils::WriteVolumetricProperties(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0008, 0x9206), task.PixelImage->frameCount >= 2 ? "VOLUME" : "SAMPLED");
}

void TDcmDataUtils::WriteVolumeBasedCalculationTechnique(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0008, 0x9207), task.PixelImage->frameCount >= 2 ? "VOLUME_RENDER" : "NONE");
}

namespace {
bool IsCtExport(const TDcmDataUtilsTaskInfo& task) { return task.ExportType == 8 || task.ExportType == 9; }
}  // namespace

// Intercept, slope and type form one mapping from stored value to output value. All three skip
// images that are not grey and use stored Hounsfield values only for the CT types; the others get
// intercept 0.
void TDcmDataUtils::WriteRescaleIntercept(TDcmDataUtilsTaskInfo& task) const
{
    if (!IsGrey(task))
        return;
    double slope = 1, intercept = 0;
    GetHounsfieldRescale(ImageXml(task), slope, intercept);
    SetTag(task, TDicomTag(0x0028, 0x1052), PlainNumber(IsCtExport(task) ? intercept : 0.0));
}

void TDcmDataUtils::WriteRescaleSlope(TDcmDataUtilsTaskInfo& task) const
{
    if (!IsGrey(task))
        return;
    double slope = 1, intercept = 0;
    // A failed lookup resets the slope to 1, so values pass through unscaled.
    if (!GetHounsfieldRescale(ImageXml(task), slope, intercept))
        slope = 1;
    double value = IsCtExport(task) ? slope : 1.0;
    // Values shifted left by k bits are 2^k times the source's: the slope
    // maps them back.
    const int shift = task.OutputIndex < static_cast<int>(task.Outputs.size())
                          ? task.Outputs[static_cast<std::size_t>(task.OutputIndex)].PixelShift
                          : 0;
    // With a shift of 4 and a slope of 1 the slope becomes 0.0625: a source value of 100 is stored
    // as 1600, and 1600 * 0.0625 is 100 again. The intercept needs no correction because it is
    // added after the multiplication.
    if (shift > 0)
        value /= std::ldexp(1.0, shift);
    SetTag(task, TDicomTag(0x0028, 0x1053), PlainNumber(value));
}

void TDcmDataUtils::WriteRescaleType(TDcmDataUtilsTaskInfo& task) const
{
    if (!IsGrey(task))
        return;
    double slope = 1, intercept = 0;
    const bool stored = GetHounsfieldRescale(ImageXml(task), slope, intercept);
    // The enhanced CT object knows Hounsfield units only; the single-slice
    // CT and the other objects say "US" for values not calibrated.
    const bool hounsfield = task.ExportType == 8 || (IsCtExport(task) && stored);
    SetTag(task, TDicomTag(0x0028, 0x1054), hounsfield ? "HU" : "US");
}

void TDcmDataUtils::WriteKVP(TDcmDataUtilsTaskInfo& task) const
{
    std::string kV, mA, time;
    GetExposureValues(ImageXml(task), kV, mA, time);
    double value = 0;
    constexpr TDicomTag tag(0x0018, 0x0060);
    if (ParseNumber(kV, value))
        SetTag(task, tag, PlainNumber(value, 2));
    else if (task.ExportType == 9)
        SetTag(task, tag, "");
    else
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteExposureTime(TDcmDataUtilsTaskInfo& task) const
{
    std::string kV, mA, time;
    GetExposureValues(ImageXml(task), kV, mA, time);
    double value = 0;
    constexpr TDicomTag tag(0x0018, 0x1150);
    if (ParseNumber(time, value))
        SetTag(task, tag, std::to_string(static_cast<long long>(std::round(value * 1000))));
    else
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteXRayTubeCurrent(TDcmDataUtilsTaskInfo& task) const
{
    std::string kV, mA, time;
    GetExposureValues(ImageXml(task), kV, mA, time);
    double value = 0;
    constexpr TDicomTag tag(0x0018, 0x1151);
    if (ParseNumber(mA, value))
        SetTag(task, tag, std::to_string(static_cast<long long>(std::round(value))));
    else
        RemoveTag(task, tag);
}

// Pixel Spacing holds the spacing between rows (the pixel height) first and
// the spacing between columns (the pixel width) second.
void TDcmDataUtils::WritePixelSpacing(TDcmDataUtilsTaskInfo& task) const
{
    double width = 0, height = 0;
    bool calibrated = false;
    // One missing or non-positive side replaces both, so a real width is never combined with a
    // made-up height. A pixel 0.1 wide and 0.2 high is written as 0.2 and then 0.1.
    if (!GetPixelSize(ImageXml(task), width, height, calibrated) || width <= 0 || height <= 0)
        width = height = 0.07;
    SetTagValues(task, TDicomTag(0x0028, 0x0030), {DsNumber(height), DsNumber(width)});
}

// Imager Pixel Spacing is measured at the detector, so it uses the physical pixel size and not the
// possibly calibrated one of WritePixelSpacing. Order and fallback are the same.
void TDcmDataUtils::WriteImagerPixelSpacing(TDcmDataUtilsTaskInfo& task) const
{
    double width = 0, height = 0;
    bool physical = false;
    if (!GetPhysicalPixelSize(ImageXml(task), width, height, physical) || width <= 0 || height <= 0)
        width = height = 0.07;
    SetTagValues(task, TDicomTag(0x0018, 0x1164), {DsNumber(height), DsNumber(width)});
}

// The first three numbers give the direction along a row, the last three the direction down a
// column. Directions 4 and 5 give 1, 0, 0 and 0, 1, 0.
void TDcmDataUtils::WriteImageOrientationPatient(TDcmDataUtilsTaskInfo& task) const
{
    int slice = 0, horz = 0, vert = 0;
    PatientDirections(task, slice, horz, vert);
    double h[3], v[3];
    DirectionVector(horz, h);
    DirectionVector(vert, v);
    SetTagValues(task, TDicomTag(0x0020, 0x0037),
                 {DsNumber(h[0]), DsNumber(h[1]), DsNumber(h[2]), DsNumber(v[0]), DsNumber(v[1]), DsNumber(v[2])});
}

// Places the image so that the volume is centred on the origin. A negative slice index means the
// task's current output.
void TDcmDataUtils::WriteImagePositionPatient(TDcmDataUtilsTaskInfo& task, int sliceIndex) const
{
    double pw = 0.07, ph = 0.07, pd = 0.07;
    bool calibrated = false;
    if (!GetVoxelSize(ImageXml(task), pw, ph, pd, calibrated))
        pw = ph = pd = 0.07;
    // Type 8 has its slices as frames of one object, the others as separate outputs. The count is
    // kept as a double so that half of an odd number stays exact: 5 slices give 2.5.
    const double n = task.ExportType == 8 ? task.PixelImage->frameCount : task.OutputCount;
    const double i = sliceIndex < 0 ? task.OutputIndex : sliceIndex;
    int slice = 0, horz = 0, vert = 0;
    PatientDirections(task, slice, horz, vert);
    double position[3] = {0, 0, 0};
    // With 200 slices of 0.2, slice 0 lies at 0.2 * (0 - 100) = -20 in a positive direction and at
    // +20 in a negative one, and later slices move along the direction. The three directions must
    // lie on different axes, or one assignment overwrites another.
    position[Axis(slice)] = IsPositiveDirection(slice) ? pd * (i - n / 2) : pd * (n / 2 - i);
    const double w = task.PixelImage->width;
    const double t = task.PixelImage->height;
    // The first pixel lies half the image size back from the centre, against the direction of the
    // row: 500 columns of 0.2 running in a positive direction start at -50.
    position[Axis(horz)] = IsPositiveDirection(horz) ? -(w / 2) * pw : (w / 2) * pw;
    position[Axis(vert)] = IsPositiveDirection(vert) ? -(t / 2) * ph : (t / 2) * ph;
    SetTagValues(task, TDicomTag(0x0020, 0x0032),
                 {DsNumber(position[0]), DsNumber(position[1]), DsNumber(position[2])});
}

// Without a stored voxel size type 8 gets 0.07, the depth WriteImagePositionPatient also assumes,
// while other types get an empty value.
void TDcmDataUtils::WriteSliceThickness(TDcmDataUtilsTaskInfo& task) const
{
    double pw = 0, ph = 0, pd = 0;
    bool calibrated = false;
    std::string value;
    if (GetVoxelSize(ImageXml(task), pw, ph, pd, calibrated)) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.15g", pd);
        value = text;
    } else if (task.ExportType == 8) {
        value = "0.07";
    }
    SetTag(task, TDicomTag(0x0018, 0x0050), value);
}

void TDcmDataUtils::WriteIrradiationEventUID(TDcmDataUtilsTaskInfo& task) const
{
    std::string uid = GetIrradiationEventUid(ImageXml(task));
    // Only type 8 creates a UID when the image has none. The result flag tells the caller about
    // it; other types go without the attribute.
    if (uid.empty() && task.ExportType == 8) {
        uid = CreateIrradiationEventUid();
        task.ResultFlags |= dcfNewIrradiationEventUid;
    }
    constexpr TDicomTag tag(0x0008, 0x3010);
    if (uid.empty())
        RemoveTag(task, tag);
    else
        SetTag(task, tag, uid);
}

// The choice follows the image type, not the export type: dental views and reconstructions give
// JAW, views of the whole head SKULL.
void TDcmDataUtils::WriteBodyPartExamined(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0018, 0x0015);
    switch (task.ImageType) {
    case rqitPanorama:
    case rqitIntra:
    case rqitProjection:
    case rqitReconstruction:
        SetTag(task, tag, "JAW");
        break;
    case rqitCephalo:
    case rqitCBCTVolume:
    case rqitCBCTScout:
        SetTag(task, tag, "SKULL");
        break;
    default:
        if (task.ExportType == 10)
            EnsureTag(task, tag);
        break;
    }
}

void TDcmDataUtils::WriteViewPosition(TDcmDataUtilsTaskInfo& task) const
{
    if (task.ExportType == 10)
        EnsureTag(task, TDicomTag(0x0018, 0x5101));
}

void TDcmDataUtils::WriteNumberOfFrames(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, TDicomTag(0x0028, 0x0008), std::to_string(task.PixelImage->frameCount));
}

// The value is itself a tag, pointing to Frame Label Vector, so a multi-frame object needs that
// attribute too. With a single frame there is nothing to step through and the pointer is removed.
void TDcmDataUtils::WriteFrameIncrementPointer(TDcmDataUtilsTaskInfo& task) const
{
    constexpr TDicomTag tag(0x0028, 0x0009);
    if (task.PixelImage->frameCount < 2)
        RemoveTag(task, tag);
    else
        SetTag(task, tag, "0018,2002");
}

// This spacing describes scanned media, and a leftover value could contradict the pixel spacing
// written above.
void TDcmDataUtils::RemoveNominalScannedPixelSpacing(TDcmDataUtilsTaskInfo& task) const
{
    RemoveTag(task, TDicomTag(0x0018, 0x2010));
}
