#pragma once
// Device kinds (0 to 28) and the capture sources that serve them.

#include <cstdint>
#include <string>

enum TRQCaptureDevice : unsigned char {
    cdVQDVJD = 0, cdZenta = 1, cdZentaMSmall = 2, cdZentaMLarge = 3, cdFlarixSmall = 4, cdFlarixLarge = 5,
    cdPiloSmall = 6, cdPiloLarge = 7, cdTWAIN = 8, cdVozerIvi = 9, cdVistrel = 10, cdCendro = 11, cdScantrova = 12,
    cdCendroLumat = 13, cdScantrovaOne = 14, cdQuibo = 15, cdBrisa = 16, cdBrisaE = 17, cdVQ3 = 18, cdPantrova = 19,
    cdXQV = 20, cdMorrantD = 21, cdQuentar3D = 22, cdVQ300 = 23, cdVQ30 = 24, cdTRM450 = 25, cdMorrant3D = 26,
    cdQuentar3Dx = 27, cdPantrovaPlus = 28,
};
constexpr int kCaptureDeviceKindCount = 29;

enum TRQCaptureSourceIndex : unsigned char {
    csiZORV = 0, csiTWAIN = 1, csiVozerIvi = 2, csiVKT = 3, csiCBCT = 4, csiZuDazuduz = 5,
};
constexpr int kCaptureSourceCount = 6;

// The source of a kind; every kind outside the table (29 and above, or a
// negative one) gives source 0.
TRQCaptureSourceIndex GetSourceIndex(int deviceKind);
