#pragma once

// The enumerations that the image and series information XML keeps as texts,
// with their conversions, and the processing enumerations and key names of the
// image element. Text-to-value conversions of the stored enumerations compare
// without regard to letter case and give 0 for an unknown text; those of the
// processing enumerations compare exactly. Value-to-text conversions give ""
// for a value outside the table.

#include "metadata/Set.h"

#include <string>

enum TRQImageType : unsigned char
{
    rqitUnknown = 0,
    rqitPanorama = 1,
    rqitCephalo = 2,
    rqitIntra = 3,
    rqitPhoto = 4,
    rqitProjection = 5,
    rqitReconstruction = 6,
    rqitCBCTVolume = 7,
    rqitCBCTScout = 8,
};
using TRQImageTypes = Set<TRQImageType, 1, 8>;

enum TRQCaptureSource : unsigned char
{
    rqcsNone = 0,
    rqcsTWAIN = 1,
    rqcsZORV = 2,
    rqcsVozerIvi = 3,
    rqcsVKT = 4,
    rqcsZentaM = 5,
    rqcsFlarix = 6,
    rqcsPilo = 7,
    rqcsCBCT = 8,
    rqcsZuDazuduz = 9,
    rqcsDatabase = 10,
    rqcsImport = 11,
};

enum TRQSeriesCreator : unsigned char
{
    rqscNone = 0,
    rqscTWAIN = 1,
    rqscZORV = 2,
    rqscVozerIvi = 3,
    rqscVKT = 4,
    rqscCBCT = 5,
    rqscZuDazuduz = 6,
    rqscImport = 7,
    rqscDICOMDIR = 8,
    rqscQR = 9,
    rqscCopy = 10,
    rqscVTReco = 11,
};

enum TRQSaveStatus : unsigned char
{
    rqsvUnsaved = 0,
    rqsvChanged = 1,
    rqsvSaved = 2,
};

enum TRQStoreStatus : unsigned char
{
    rqstUnstored = 0,
    rqstStored = 1,
};

enum TRQCommitmentStatus : unsigned char
{
    rqcmNotSent = 0,
    rqcmWaiting = 1,
    rqcmSuccess = 2,
    rqcmFailed = 3,
};

enum TRQSliceSumThickness : unsigned char
{
    sstMinimum = 0,
    sstModerate = 1,
    sstThick = 2,
    sstMaximum = 3,
};

enum TRQBurnedItem : unsigned char
{
    rqbiNone = 0,
    rqbiImageNumber = 1,
    rqbiSliceScout = 2,
    rqbiMeasurement3D = 3,
    rqbiLast = 4,
};
using TRQBurnedItems = Set<TRQBurnedItem, 0, 4>;

enum TRQAnatomicalDirection : unsigned char
{
    rqadNone = 0,
    rqadFootToHead = 1,
    rqadHeadToFoot = 2,
    rqadLeftToRight = 3,
    rqadRightToLeft = 4,
    rqadAnteriorToPosterior = 5,
    rqadPosteriorToAnterior = 6,
};

std::string ImageTypeToText(TRQImageType type);
std::string ImageTypeDisplayText(TRQImageType type);
TRQImageType TextToImageType(const std::string& text);
std::string ImageTypesToText(const TRQImageTypes& types);
TRQImageTypes TextToImageTypes(const std::string& text);

std::string CaptureSourceToText(TRQCaptureSource source);
TRQCaptureSource TextToCaptureSource(const std::string& text);
bool IsCaptureDeviceSource(TRQCaptureSource source);
bool IsDirectDeviceSource(TRQCaptureSource source);
TRQSeriesCreator CaptureSourceToSeriesCreator(TRQCaptureSource source);

std::string SeriesCreatorToText(TRQSeriesCreator creator);
TRQSeriesCreator TextToSeriesCreator(const std::string& text);

std::string SaveStatusToText(TRQSaveStatus status);
TRQSaveStatus TextToSaveStatus(const std::string& text);
std::string StoreStatusToText(TRQStoreStatus status);
TRQStoreStatus TextToStoreStatus(const std::string& text);
std::string CommitmentStatusToText(TRQCommitmentStatus status);
TRQCommitmentStatus TextToCommitmentStatus(const std::string& text);

std::string SliceSumThicknessText(TRQSliceSumThickness thickness);
// Slice count of a thickness: the registry override when it is above 0, else
// 1, 9, 15 or 21; 1 for a value outside 0..3.
int GetSliceSumThicknessValue(TRQSliceSumThickness thickness);
TRQSliceSumThickness NearestSliceSumThickness(int sliceCount);

std::string BurnedItemToText(TRQBurnedItem item);
TRQBurnedItem TextToBurnedItem(const std::string& text);

std::string AnatomicalDirectionToText(TRQAnatomicalDirection direction);
TRQAnatomicalDirection TextToAnatomicalDirection(const std::string& text);
TRQAnatomicalDirection VectorToAnatomicalDirection(double x, double y, double z);
void AnatomicalDirectionToVector(TRQAnatomicalDirection direction, double& x, double& y, double& z);

// ---- Processing enumerations of the image element -------------------------

enum TBaseOperation : unsigned char
{
    boLinear = 0,
    boLogarithmic = 1,
    boEqualisation = 2,
};

enum TWindowingPriority : unsigned char
{
    wpKeepAutoWindowing = 0,
    wpKeepContrastBrightness = 1,
    wpKeepWidthOffset = 2,
    wpKeepAutoWindowingRightEnd = 3,
};

enum TPseudoColorPhase : unsigned char
{
    pcpBeforeBaseOperation = 0,
    pcpAfterBaseOperation = 1,
};

std::string BaseOperationToText(TBaseOperation operation);
TBaseOperation TextToBaseOperation(const std::string& text, bool& found);
std::string WindowingPriorityToText(TWindowingPriority priority);
TWindowingPriority TextToWindowingPriority(const std::string& text, bool& found);
bool IsAutoWindowingPriority(TWindowingPriority priority);

// Names of the phases; the phase itself is stored as its number.
extern const char* const kPseudoColorPhaseTexts[2];

// Group and key names shared by every reader and writer of the image element.
namespace ImageXmlKeys {
inline constexpr const char* kImageProcessing = "image_processing";
inline constexpr const char* kImageElement = "image_element";
inline constexpr const char* kColorMap = "colormap";
inline constexpr const char* kRecoSlice = "reco_slice";
inline constexpr const char* kBurnedItems = "burned_items";
inline constexpr const char* kBaseOperation = "image_base_operation";
inline constexpr const char* kLogarithmOffset = "image_logarithm_offset";
inline constexpr const char* kAutoWindowWidthPercent = "image_autowindow_width_percent";
inline constexpr const char* kContrast = "image_contrast";
inline constexpr const char* kBrightness = "image_brightness";
inline constexpr const char* kWindowingPriority = "image_windowing_priority";
inline constexpr const char* kGamma = "image_gamma";
inline constexpr const char* kSqueeze = "image_squeeze";
inline constexpr const char* kIgnoreBorders = "image_ignore_borders";
inline constexpr const char* kIgnoreBorderWidth = "image_ignore_border_width";
inline constexpr const char* kInverted = "image_inverted";
inline constexpr const char* kPseudoColorsVisible = "image_pseudocolors_visible";
inline constexpr const char* kTransparentPseudoColors = "image_transparent_pseudocolors";
inline constexpr const char* kPseudoColorWindowOffset = "image_pseudocolor_window_offset";
inline constexpr const char* kPseudoColorWindowWidth = "image_pseudocolor_window_width";
inline constexpr const char* kPseudoColor = "image_pseudo_color";
inline constexpr const char* kPseudoColorPhase = "image_pseudocolor_phase";
inline constexpr const char* kOrientation = "image_orientation";
inline constexpr const char* kDrawingsVisible = "image_drawings_visible";
inline constexpr const char* kMeasurementsVisible = "image_measurements_visible";
inline constexpr const char* kImplantsVisible = "image_implants_visible";
inline constexpr const char* kMarkersVisible = "image_markers_visible";
inline constexpr const char* kRoisVisible = "image_rois_visible";
} // namespace ImageXmlKeys

// ---- Filters of the image processing model ---------------------------------

enum TFilterType : unsigned char
{
    ftNoiseReduction = 0,
    ftEdgeDetectHorz = 1,
    ftEdgeDetectVert = 2,
    ftEdgeDetectDiag1 = 3,
    ftEdgeDetectDiag2 = 4,
    ftEdgeDetectAll = 5,
    ftSharpen5x5 = 6,
    ftSharpen7x7 = 7,
    ftSharpen9x9 = 8,
    ftSharpen11x11 = 9,
    ftEmboss = 10,
    ftMedian = 11,
    ftUnsharpMasking = 12,
    ftUnsharpMasking2 = 13,
    ftUnsharpMasking3 = 14,
    ft3DSum3 = 15,
    ft3DSum5 = 16,
    ft3DSum11 = 17,
    ftCustom = 18,
    ftRemoveFilters = 19,
    ftWhatExistsInXml = 20,
    ftRemovePreviousFilter = 21,
};

// Whether the filter may be offered as an automatic operation; unsharp masking 2
// only when the Ostrel devices are shown.
bool IsAutoOperationFilter(TFilterType filter);
