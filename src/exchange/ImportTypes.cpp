#include "exchange/ImportTypes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>

#include "coretal/Exceptions.h"
#include "coretal/TextConversions.h"
#include "database/ExportedImages.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/ImageFormatContainer.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageExtraFields.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"

void TVTImportStatus::CountImported(TRQImageType type)
{
    if (type == rqitPanorama) {
        ++PanImported;
    } else if (type == rqitProjection) {
        ++ProjImported;
    } else if (type == rqitReconstruction) {
        ++RecoImported;
    }
}

void TVTImportStatus::CountFailed(TRQImageType type)
{
    if (type == rqitPanorama) {
        ++PanFailed;
    } else if (type == rqitProjection) {
        ++ProjFailed;
    } else if (type == rqitReconstruction) {
        ++RecoFailed;
    }
}

namespace {

bool SameTextNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <std::size_t N>
std::string WordOf(const std::array<const char*, N>& words, int value)
{
    return value >= 0 && value < static_cast<int>(N) ? words[static_cast<std::size_t>(value)] : "";
}

template <std::size_t N>
int ValueOf(const std::array<const char*, N>& words, const std::string& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (SameTextNoCase(text, words[i])) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

constexpr std::array<const char*, 3> kTimeUnits{"second", "minute", "hour"};
constexpr std::array<const char*, 2> kSizeUnits{"kB", "MB"};
constexpr std::array<const char*, 2> kDeleteRules{"never", "after_import"};

const char* const kCTImageStorage = "1.2.840.10008.5.1.4.1.1.2";

}  // namespace

std::string QuickImportTimeUnitToText(int unit) { return WordOf(kTimeUnits, unit); }
int TextToQuickImportTimeUnit(const std::string& text) { return ValueOf(kTimeUnits, text); }
std::string QuickImportSizeUnitToText(int unit) { return WordOf(kSizeUnits, unit); }
int TextToQuickImportSizeUnit(const std::string& text) { return ValueOf(kSizeUnits, text); }
std::string QuickImportAutoDeleteToText(int rule) { return WordOf(kDeleteRules, rule); }
TRQQuickImportAutoDeleteType TextToQuickImportAutoDelete(const std::string& text)
{
    return static_cast<TRQQuickImportAutoDeleteType>(ValueOf(kDeleteRules, text));
}

bool IsPlainRegularFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsPathWithinFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r) {
        if (r->empty()) {
            continue;  // the trailing separator of a folder
        }
        if (f == file.end() || *f != *r) {
            return false;
        }
        ++f;
    }
    return f != file.end();
}

CSafePtr<CImage> LoadImportImage(const std::string& path)
{
    if (!IsPlainRegularFile(path)) {
        throw eExcptAny("File " + path + " is not a regular file.");
    }
    CImageFormatContainer formats;
    return formats.Load(path.c_str(), true);
}

CSafePtr<CImage> TryLoadImportImage(const std::string& path)
{
    try {
        return LoadImportImage(path);
    } catch (...) {
        return CSafePtr<CImage>();
    }
}

bool CompareSliceInstance(const TCBCTImportInfo& first, const TCBCTImportInfo& second)
{
    return first.InstanceNumber < second.InstanceNumber;
}

std::string DescribeImageFormat(const CSafePtr<CImage>& image)
{
    if (!image.Get()) {
        return std::string();
    }
    return "X:" + std::to_string(image->width) + "/Y:" + std::to_string(image->height) +
           "Res:" + std::to_string(image->bits) + "Z:" + std::to_string(image->bytesPerPixel) +
           "Type:" + std::to_string(image->type) + "Orient:" + std::to_string(image->orientation);
}

namespace {

bool ParseAnySeparator(std::string text, double& value)
{
    std::replace(text.begin(), text.end(), ',', '.');
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return false;
    }
    text = text.substr(begin);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && end != text.c_str();
}

std::string DisplayValue(const CSafePtr<TDcmXmlInfo>& data, TDicomTag tag)
{
    if (!data.Get()) {
        return std::string();
    }
    std::string value;
    if (GetDefaultDcmDictionary().ValueFromDicom(tag, data->GetTagValue(tag), value) != 0) {
        return std::string();
    }
    return value;
}

CSafePtr<TDcmXmlInfo> ImageDicom(const CSafePtr<CImage>& image)
{
    std::string xml;
    GetDefaultDcmDataUtils()->GetImageDicomData(xml, image->info);
    return CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(xml));
}

// The slice's image, from the header the import read when it has one.
CSafePtr<CImage> TryLoadImportSlice(const TCBCTImportInfo& record)
{
    if (!record.Header) {
        return TryLoadImportImage(record.FileName);
    }
    try {
        if (!IsPlainRegularFile(record.FileName)) {
            return CSafePtr<CImage>();
        }
        return ReadDicomImage(record.Header, false, std::string());
    } catch (...) {
        return CSafePtr<CImage>();
    }
}

// The volume of the first slice's format with frames for every slice, all
// zero; empty when its size passes the limits or allocation fails.
CSafePtr<CImage> CreateVolume(const CSafePtr<CImage>& slice, std::size_t frames)
{
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(slice->width) * slice->height * slice->bytesPerPixel;
    if (frames == 0 || frameBytes == 0 || frameBytes > CImage::MaxFrameBytes ||
        frameBytes > std::numeric_limits<std::size_t>::max() / frames || frameBytes * frames > kMaxVolumeBytes ||
        frames > std::numeric_limits<unsigned>::max()) {
        return CSafePtr<CImage>();
    }
    try {
        CSafePtr<CImage> volume(new CImage(slice->width, slice->height, slice->bits, slice->bytesPerPixel,
                                           static_cast<unsigned>(frames), slice->type));
        volume->orientation = slice->orientation >= 8 ? 5 : slice->orientation;
        // Frames held in memory are the slices' own (CopyFirstFrame): the
        // buffers made here go back at once, to take in the next slices'
        // pixels while still in the caches. A frame no slice fills is made
        // and zeroed at the end (ZeroFramesFrom).
        if (!volume->framePaging) {
            for (unsigned char*& buffer : volume->frames) {
                CImage::DeleteFrameBuffer(buffer);
                buffer = nullptr;
            }
        }
        return volume;
    } catch (...) {
        return CSafePtr<CImage>();
    }
}

void CopySliceMetadata(const CSafePtr<CImage>& slice, const CSafePtr<CImage>& volume,
                       const CSafePtr<TDcmXmlInfo>& firstDicom)
{
    const tXmlTreeNodePtr& from = slice->info;
    const tXmlTreeNodePtr& to = volume->info;
    SetNewImageGuid(volume);
    SetImageModality(to, rqitCBCTVolume);
    std::string date, time, type;
    GetImageDateTime(from, date, time, type);
    SetImageDateTime(to, date, time, type);
    SetOriginalFlag(to, GetOriginalFlag(from));
    SetImageNotes(to, GetImageNotes(from));
    SetOriginalSigned(to, IsOriginalSigned(from));
    int orientation = 0;
    if (GetCaptureOrientation(from, orientation)) {
        SetCaptureOrientation(to, orientation);
    }
    TRQAnatomicalDirection direction{};
    if (GetSliceOrder(from, direction)) {
        SetSliceOrder(to, direction);
    }
    if (GetPatientOrientationHorz(from, direction)) {
        SetPatientOrientationHorz(to, direction);
    }
    if (GetPatientOrientationVert(from, direction)) {
        SetPatientOrientationVert(to, direction);
    }
    SetVolumeSize(to, static_cast<int>(volume->width), static_cast<int>(volume->height),
                  static_cast<int>(volume->frameCount));
    double w = 0, h = 0, d = 0;
    bool calibrated = false;
    if (GetVoxelSize(from, w, h, d, calibrated)) {
        SetVoxelSize(to, w, h, d, calibrated);
    }
    if (tXmlTreeNodePtr device = from->GetChild("device_data"); device.Get()) {
        tXmlTreeNodePtr& target = to->GetOrAddChild("device_data");
        target->ParseXml(device->GetXml(), false);
    }
    double slope = 0, intercept = 0;
    if (!GetHounsfieldRescale(to, slope, intercept)) {
        if (ParseAnySeparator(DisplayValue(firstDicom, TDicomTag(0x0028, 0x1052)), intercept) &&
            ParseAnySeparator(DisplayValue(firstDicom, TDicomTag(0x0028, 0x1053)), slope)) {
            SetHounsfieldRescale(to, slope, intercept);
        }
    }
}

bool SameFormat(const CSafePtr<CImage>& a, const CSafePtr<CImage>& b)
{
    return a->width == b->width && a->height == b->height && a->bits == b->bits &&
           a->bytesPerPixel == b->bytesPerPixel && a->type == b->type && a->orientation == b->orientation;
}

// Frames first .. last of the volume filled with zero bytes (frames paged to
// disk brought in one after the other; frames not made yet made first).
void ZeroFramesFrom(CImage& volume, std::size_t first)
{
    for (std::size_t f = first; f < volume.frameCount; ++f) {
        if (!volume.framePaging && f < volume.frames.size() && !volume.frames[f]) {
            volume.frames[f] = CImage::NewFrameBuffer(volume.frameSize);
        }
        if (unsigned char* buffer = volume.GetFrameBuffer(static_cast<unsigned>(f))) {
            std::memset(buffer, 0, volume.frameSize);
        }
    }
}

// The slice's first frame becomes the volume's frame of its index. A frame
// held in memory changes hands (the slice, released next, keeps none);
// paged frames are copied.
void CopyFirstFrame(const CSafePtr<CImage>& slice, const CSafePtr<CImage>& volume, std::size_t index)
{
    if (!slice->framePaging && !volume->framePaging && !slice->frames.empty() && index < volume->frames.size() &&
        slice->frameSize == volume->frameSize && slice->frames.front()) {
        CImage::DeleteFrameBuffer(volume->frames[index]);
        volume->frames[index] = slice->frames.front();
        slice->frames.front() = nullptr;
        volume->SetModified(true);
        return;
    }
    if (!volume->framePaging && index < volume->frames.size() && !volume->frames[index]) {
        volume->frames[index] = CImage::NewFrameBuffer(volume->frameSize);
        std::memset(volume->frames[index], 0, volume->frameSize);
    }
    const unsigned char* source = slice->GetFrameBuffer(0);
    if (source) {
        volume->WriteFramePixels(static_cast<unsigned>(index), source, slice->width * slice->height, 0);
    }
}

}  // namespace

bool AssembleCBCTVolume(const TCBCTImportInfoVector& slices, CSafePtr<CImage>& volume,
                        CSafePtr<CXmlTreeNode>& seriesXml, CSafePtr<TDcmXmlInfo>& firstSliceDicom,
                        std::string& errorText)
{
    errorText.clear();
    volume.Release();
    seriesXml.Release();
    firstSliceDicom.Release();
    if (slices.empty()) {
        errorText = "3D image could not be initialized.";
        return false;
    }
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    CSafePtr<TDcmXmlInfo> nextSliceDicom;
    bool ok = true;
    bool first = true;
    // The frames no slice filled are zero, however the loop ends.
    struct TUnfilledFrames {
        CSafePtr<CImage>& Volume;
        std::size_t Filled = 0;
        ~TUnfilledFrames()
        {
            if (Volume.Get() && Filled < Volume->frameCount) {
                try {
                    ZeroFramesFrom(*Volume, Filled);
                } catch (...) {
                    // No memory for the frames left: no volume.
                    Volume.Release();
                }
            }
        }
    } unfilled{volume};
    for (std::size_t i = 0; i < slices.size() && ok; ++i) {
        const TCBCTImportInfo& record = slices[i];
        CSafePtr<CImage> slice = TryLoadImportSlice(record);
        if (!slice.Get() || !slice->info.Get()) {
            errorText = "File \"" + record.FileName + "\" could not be opened.";
            ok = false;
            break;
        }
        if (!record.RecordXml.empty()) {
            CSafePtr<TDcmXmlInfo> own = ImageDicom(slice);
            CSafePtr<TDcmXmlInfo> overlay(new TDcmXmlInfo(record.RecordXml));
            own->Merge(overlay, TDcmXmlInfoFlags{});
            utils.SetImageDicomData(own->GetXml(), slice->info);
            utils.DicomDataToImage(slice);
        }
        if (first) {
            first = false;
            firstSliceDicom = ImageDicom(slice);
            utils.DicomDataToImage(slice);
            tXmlTreeNodePtr exported;
            if (GetExportedCurrentSeries(slice->info, exported) && exported.Get()) {
                seriesXml = exported;
            }
            volume = CreateVolume(slice, slices.size());
            if (!volume.Get()) {
                errorText = "3D image could not be initialized.";
                ok = false;
            } else {
                CopyFirstFrame(slice, volume, i);
                unfilled.Filled = i + 1;
                CopySliceMetadata(slice, volume, firstSliceDicom);
            }
        } else if (SameFormat(slice, volume)) {
            CopyFirstFrame(slice, volume, i);
            unfilled.Filled = i + 1;
            if (!nextSliceDicom.Get()) {
                nextSliceDicom = ImageDicom(slice);
            }
        } else {
            errorText = "File \"" + record.FileName +
                        "\" contains image with different pixel data.\r\nExpected data: " +
                        DescribeImageFormat(volume) + "\r\nReceived data: " + DescribeImageFormat(slice);
            ok = false;
        }
    }
    if (ok) {
        TRQAnatomicalDirection direction{};
        const bool hasHorz = GetPatientOrientationHorz(volume->info, direction);
        const bool hasVert = GetPatientOrientationVert(volume->info, direction);
        const bool hasOrder = GetSliceOrder(volume->info, direction);
        char horz = 0, vert = 0, order = 0;
        utils.GetPatientOrientationFromDicomData(horz, vert, firstSliceDicom, nextSliceDicom, order);
        if ((!hasHorz || !hasVert || !hasOrder) && horz != 0 && vert != 0 && order != 0) {
            SetPatientOrientationHorz(volume->info, static_cast<TRQAnatomicalDirection>(horz));
            SetPatientOrientationVert(volume->info, static_cast<TRQAnatomicalDirection>(vert));
            SetSliceOrder(volume->info, static_cast<TRQAnatomicalDirection>(order));
        }
    }
    return ok;
}
