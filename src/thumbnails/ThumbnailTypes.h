#pragma once
// Types shared by the image dialog and its thumbnail controls: the seven
// image types of the dialog's rows, the per-entry flags, the list indexes of
// the types and the options of the slots.

#include "options/OptionsTypes.h"  // TRQStackImageViewMode, kept by the settings store
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"

class CImage;
class CImageSeries;
class CFMSeries;
class CPatient;
class CStudy;

using TSeriesPtr = CSafePtr<CImageSeries>;
using TSeriesList = std::vector<TSeriesPtr>;
using TFMSList = std::vector<CSafePtr<CFMSeries>>;

enum TRQThumbnailType {
    rqttPanorama = 0,
    rqttCephalo = 1,
    rqttIntra = 2,
    rqttSeriesMount = 3,
    rqttPhoto = 4,
    rqttVTStudy = 5,
    rqttCBCTVolume = 6,
    rqttCount = 7
};

// A one-byte set over the seven types (bit t = type t).
using TRQThumbnailTypes = std::uint8_t;
constexpr TRQThumbnailTypes kAllThumbnailTypes = 0x7F;
constexpr TRQThumbnailTypes ThumbnailTypeBit(int type) { return static_cast<TRQThumbnailTypes>(1u << type); }

enum TRQInfoLocation { rqilOnTop = 0, rqilRight = 1 };
enum TRQSlotColorMode { rqscmColor = 0, rqscmGrayscale = 1 };

// One entry's flags in the dialog; a new record has all three false.
struct TThumbFlagStruct {
    bool Included = false;
    bool Archived = false;
    bool Excluded = false;
};
using TThumbFlagVector = std::vector<TThumbFlagStruct>;

// Fills the seven list indexes: visible types get 0, 1, 2 ... in type order,
// a hidden type 7 + its value. Returns the number of visible types.
int GetListIndexes(TRQThumbnailTypes visibleRows, int listIndex[7]);
int CountVisibleRows(TRQThumbnailTypes visibleRows);

// The untranslated row title of a type ("Panorama" ... "Cone Beam 3D").
const char* ThumbnailTypeTitle(int type);

// Windows colour values (0x00BBGGRR) used by the thumbnail controls.
using TSlotColor = std::uint32_t;
constexpr TSlotColor kSlotBlue = 0x00FF0000;
constexpr TSlotColor kSlotRed = 0x000000FF;
constexpr TSlotColor kSlotWhite = 0x00FFFFFF;
constexpr TSlotColor kSlotLime = 0x0000FF00;
// The system button-face colour as a system colour value.
constexpr TSlotColor kSlotButtonFace = 0xFF00000F;
// The button-face colour as painted here.
constexpr TSlotColor kButtonFaceRGB = 0x00F0F0F0;
// The value painted for a colour (system colours resolved).
TSlotColor ResolveSlotColor(TSlotColor color);
// 8 upper-case hexadecimal digits.
std::string SlotColorHex(TSlotColor color);
