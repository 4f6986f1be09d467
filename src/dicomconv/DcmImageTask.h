#pragma once
// The work record of one DICOM image creation: the call's options, the
// records involved, the chosen export type and one record per DICOM output,
// passed from the pixel conversions to the module writers and the assembly.
// Also the ports through which the conversion reaches components of the
// image views and the full-mouth series (burned-in view settings, overlay
// rendering, template slot titles, tomography image areas).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "dicomconv/DcmExportTypes.h"
#include "metadata/ImageEnums.h"

class CImage;
class CImageSeries;
class CXmlTreeNode;
class TDcmRecordAccess;
class TDcmXmlInfo;

// Options of a creation (one byte).
using TDcmCreateImageOptions = std::uint8_t;
enum : std::uint8_t {
    dcoAnonymize = 0x01,
    dcoKeepReplacements = 0x02,
    dcoForceEnhancedCT = 0x04,
    dcoForceCT = 0x08,
    dcoForceDXPresentation = 0x10,
    dcoSlotTitleToImageComments = 0x20,
    dcoEnhancedCTOrientation = 0x40,
};

// Result flags of a creation (one byte).
using TDcmCreateImageFlags = std::uint8_t;
enum : std::uint8_t {
    dcfNewSopInstanceUid = 0x01,
    dcfNewFrameOfReferenceUid = 0x02,
    dcfNewIrradiationEventUid = 0x04,
};

// One DICOM output of a source image.
struct TDcmDataUtilsTaskDicomImageInfo {
    CSafePtr<CImage> PixelImage;
    int MinPixelValue = 0;
    int MaxPixelValue = 0;
    CSafePtr<TDcmXmlInfo> DataSet;
    // Bits the pixel values were shifted left by (negative: right) when
    // they were brought to the export's depth.
    int PixelShift = 0;
};

struct TDcmDataUtilsTaskInfo {
    TDcmCreateImageOptions Options = 0;
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
    TDcmRecordAccess* FMSeries = nullptr;
    TDcmRecordAccess* Study = nullptr;
    TDcmRecordAccess* Patient = nullptr;
    TRQImageType ImageType = rqitUnknown;
    TDcmExportType ExportType = 0;
    int OutputCount = 0;
    std::vector<TDcmDataUtilsTaskDicomImageInfo> Outputs;
    int MinPixelValue = 0;
    int MaxPixelValue = 0;
    int OutputIndex = 0;
    CSafePtr<CImage> PixelImage;
    int PixelMin = 0;
    int PixelMax = 0;
    CSafePtr<TDcmXmlInfo> TargetDataSet;
    TDcmCreateImageFlags ResultFlags = 0;
    bool OriginalIsSigned = false;
    // Study and Series Instance UIDs generated for this call, shared by all
    // of its outputs.
    std::string GeneratedStudyUid;
    std::string GeneratedSeriesUid;
};

// One coded entry of a code sequence item.
struct TCodeSeqInfo {
    std::string CodeValue;
    std::string CodingSchemeDesignator;
    std::string CodeMeaning;
};

// A 24-bit bitmap: rows top-down, three bytes per pixel (red, green, blue).
struct TDcmRgbBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// Where a tomography image lies (its VT image area).
enum TDcmVTImageSide : std::uint8_t { dvsNone = 0, dvsLeft = 1, dvsRight = 2 };

// Components outside this library that the conversion calls. Unset members
// take the described defaults.
struct TDcmConversionPorts {
    // The image with its view settings (windowing, look-up table, filters)
    // burned in, for the presentation exports; empty when it cannot be made.
    // Default: the frame image unchanged (cloned).
    std::function<CSafePtr<CImage>(const CSafePtr<CImage>& frameImage, const CSafePtr<CImage>& sourceImage)>
        BurnInViewSettings;
    // Draws the image's overlay graphics in pure green (0, 255, 0) on grey
    // 128 into the bitmap (sized by the port); false when it cannot.
    // Default: unavailable (false).
    std::function<bool(const CSafePtr<CImage>& image, TDcmRgbBitmap& bitmap)> RenderOverlayGraphics;
    // The slot title of the series in the full-mouth series' template ("" when
    // no slot holds it). Default: "".
    std::function<std::string(TDcmRecordAccess* fmSeries, const std::string& seriesGuid)> GetTemplateSlotTitle;
    // The side of the image's VT image area. Default: none.
    std::function<TDcmVTImageSide(const CSafePtr<CXmlTreeNode>& imageXml)> GetVTImageSide;
};
