#include "metadata/XrayModality.h"

#include "metadata/DeviceData.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/MetadataText.h"
#include "metadata/SettingsBridge.h"

namespace {

// Settings key of each model, indexed by the enum value: entry 3 is "PA" because rqxmPA is 3. The
// array size is fixed, so leaving out an entry still compiles, but it shifts the keys after it and
// leaves a null pointer at the end. Since settings are kept under these names, changing a string
// cuts the model off from values stored under the old one.
const char* const kModelKeys[kXrayModalityCount] = {
    "intra",
    "panoramic",
    "cephalometric",
    "PA",
    "projection",
    "reconstruction",
    "zentaM",
    "flarix",
    "pilo",
    "vistrel",
    "cendro",
    "scantrova",
    "cendroLumat",
    "scantrovaOne",
    "quibo",
    "brisa",
    "brisae",
    "vq3",
    "pantrova",
    "xqv",
    "morrantPan",
    "morrantCeph",
    "cbctPanorama",
    "cbctScout",
    "quentar3dxPan",
    "quentar3dxScout",
    "vq300Pan",
    "vq300Scout",
    "vq30Pan",
    "vq30LatTMJ",
    "vq30PATMJ",
    "vq30CephLat",
    "vq30CephPAAP",
    "vq30Carpus",
    "vq30Scout",
    "pantrovaplusPan",
    "pantrovaplusLatTMJ",
    "pantrovaplusPATMJ",
    "pantrovaplusCephLat",
    "pantrovaplusCephPAAP",
    "pantrovaplusCarpus",
    "pantrovaplusScout",
    "morrant3dPan",
    "morrant3dLatTMJ",
    "morrant3dPATMJ",
    "morrant3dCephLat",
    "morrant3dCephPAAP",
    "morrant3dCarpus",
    "morrant3dScout",
    "trm450",
};

// Row m: model m followed by the models whose settings stand in for it, best first.
const unsigned char kSubstitutes[kXrayModalityCount][kXrayModalityCount] = {
    {0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {2, 21, 23, 25, 27, 34, 41, 48, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {3, 2, 21, 23, 25, 27, 34, 41, 48, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {4, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {5, 4, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19},
    {6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 49, 19, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {7, 8, 6, 0, 9, 10, 11, 12, 13, 14, 49, 19, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {8, 7, 6, 0, 9, 10, 11, 12, 13, 14, 49, 19, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {9, 10, 11, 12, 13, 14, 49, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {10, 9, 11, 12, 13, 14, 49, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {11, 12, 13, 14, 10, 9, 49, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {12, 10, 9, 11, 13, 14, 49, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {13, 12, 11, 14, 10, 9, 49, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {14, 10, 9, 11, 12, 13, 49, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {15, 16, 17, 18, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {16, 15, 17, 18, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {17, 18, 15, 16, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {18, 17, 15, 16, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {19, 9, 10, 11, 12, 13, 14, 49, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 23, 25, 27, 34, 41, 48, 3, 4, 5},
    {20, 1, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {21, 2, 23, 25, 27, 34, 41, 48, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {23, 25, 27, 34, 41, 48, 2, 21, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {24, 22, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {25, 23, 27, 34, 41, 48, 2, 21, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {27, 34, 41, 48, 23, 25, 2, 21, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {29, 30, 28, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {30, 29, 28, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 28, 29, 30, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {32, 31, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 28, 29, 30, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 31, 32, 28, 29, 30, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {34, 41, 48, 27, 23, 25, 2, 21, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 42, 43, 44, 45, 46, 47, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {36, 37, 38, 39, 40, 35, 29, 30, 28, 31, 32, 33, 42, 43, 44, 45, 46, 47, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {37, 38, 39, 40, 35, 36, 30, 29, 28, 31, 32, 33, 42, 43, 44, 45, 46, 47, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {38, 39, 40, 35, 36, 37, 31, 32, 33, 42, 43, 44, 45, 46, 47, 28, 29, 30, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {39, 40, 35, 36, 37, 38, 32, 31, 33, 42, 43, 44, 45, 46, 47, 28, 29, 30, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {40, 35, 36, 37, 38, 39, 33, 42, 43, 44, 45, 46, 47, 31, 32, 28, 29, 30, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {41, 34, 48, 27, 23, 25, 2, 21, 3, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {42, 43, 44, 45, 46, 47, 35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {43, 44, 42, 45, 46, 47, 35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {44, 43, 42, 45, 46, 47, 35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {45, 46, 47, 42, 43, 44, 35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {46, 45, 47, 42, 43, 44, 35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {47, 45, 46, 42, 43, 44, 35, 36, 37, 38, 39, 40, 28, 29, 30, 31, 32, 33, 26, 22, 24, 15, 16, 17, 18, 1, 20, 4, 2, 21, 23, 25, 27, 34, 41, 48, 3, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {48, 23, 25, 41, 34, 27, 2, 21, 3, 1, 20, 22, 24, 26, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 28, 29, 30, 31, 32, 33, 15, 16, 17, 18, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 19, 5},
    {49, 11, 12, 13, 14, 10, 9, 19, 0, 6, 7, 8, 1, 20, 22, 24, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 15, 16, 17, 18, 2, 21, 27, 34, 41, 23, 25, 48, 3, 4, 5},
};

// Brand whose edition a model belongs to, again indexed by enum value, ten models per line. The
// fifth entry of the second line is index 14, so rqxmQuibo belongs to dbVendral. A new model needs
// its entry at the matching position here as well as in the other two tables.
const TDeviceBrand kModelEditions[kXrayModalityCount] = {
    dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbHalvik,  dbHalvik,
    dbOstrel,  dbLomvar,  dbOstrel,  dbLomvar,  dbVendral, dbHalvik,  dbHalvik,  dbOstrel,  dbLomvar,  dbHalvik,
    dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,
    dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbOstrel,  dbLomvar,  dbLomvar,  dbLomvar,  dbLomvar,  dbLomvar,
    dbLomvar,  dbLomvar,  dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbHalvik,  dbLomvar,
};

// Turns a getter with a success flag into a plain number, so that the choosers can compare ids
// without checking whether each one was present.
int SourceId(bool (*getter)(const CSafePtr<CXmlTreeNode>&, int&), const CSafePtr<CXmlTreeNode>& xml)
{
    int id = 0;
    // A failed getter gives 0 even if it wrote something to id. The choosers test for no id of 0,
    // so an absent source matches none of their rules and falls through to the general model.
    return getter(xml, id) ? id : 0;
}

// Model of a device family by programme code: the first and second special
// programme or, for any other code, the general model.
TRQXrayModality ByProgram(const std::string& code, int first, TRQXrayModality firstModel, int second,
                          TRQXrayModality secondModel, TRQXrayModality other)
{
    // The comparison is on text, not on numbers: "378" matches 378, but "0378" or an empty code
    // does not and ends at the general model.
    if (code == IntToStr(first))
        return firstModel;
    if (code == IntToStr(second))
        return secondModel;
    // With 378 and 379 as special codes, "379" gives secondModel and "380" arrives here.
    return other;
}

// The VKT rules shared by panorama and cephalo images; false when none applies.
bool VktPanCephModel(int vkt, const std::string& deviceType, TRQXrayModality& model)
{
    // model is written only in the cases that return true, so a caller that gets false still holds
    // the value it put there.
    switch (vkt)
    {
    case 7: model = rqxmBrisa; return true;
    case 11: model = rqxmBrisaE; return true;
    // Id 9 covers two models, and only the exact, case-sensitive device type "VQ3" separates them;
    // any other text, including an empty one, means rqxmPantrova.
    case 9: model = deviceType == "VQ3" ? rqxmVQ3 : rqxmPantrova; return true;
    case 2: model = rqxmXQV; return true;
    default: return false;
    }
}

// Chooses the model of an intraoral image by testing the sources in a fixed order: zorv, then vkt,
// then zudazuduz. The first match wins, so with zorv 11 and vkt 4 the result is rqxmZentaMIntra
// and the device type is not looked at.
TRQXrayModality IntraModel(int zorv, int vkt, int zudazuduz, const std::string& deviceType)
{
    if (zorv == 11 || zorv == 12)
        return rqxmZentaMIntra;
    if (zorv == 16 || zorv == 17)
        return rqxmFlarixIntra;
    if (zorv == 18 || zorv == 19)
        return rqxmPiloIntra;
    // Source 4 stands for several devices that only the device type tells apart. This block
    // returns on every path, so zudazuduz is not consulted for it.
    if (vkt == 4)
    {
        if (deviceType == "Cendro")
            return rqxmCendro;
        if (deviceType == "Cendro Lumat")
            return rqxmCendroLumat;
        if (deviceType == "Scantrova")
            return rqxmScantrova;
        if (deviceType == "Scantrova One")
            return rqxmScantrovaOne;
        if (deviceType == "Quibo")
            return rqxmQuibo;
        // Reached for any device type not listed above, including an empty one or one that differs
        // only in case.
        return rqxmVistrel;
    }
    // Source 2 maps to the same rqxmXQV that VktPanCephModel gives for panorama and cephalo
    // images, so that model is not tied to one image type.
    if (vkt == 2)
        return rqxmXQV;
    if (zudazuduz == 10)
        return rqxmTRM450;
    // General model for an image whose source ids match no rule, which includes images without any
    // source id.
    return rqxmIntra;
}

// Chooses the model of a cephalometric image. The zorv ids come first, then the cone-beam units by
// device type and programme code, then the vkt rules, and the programme name decides only when all
// of these fail.
TRQXrayModality CephaloModel(int zorv, int cbct, int vkt, const std::string& deviceType, const std::string& code,
                             const std::string& programName)
{
    if (zorv == 6 || zorv == 14)
        return rqxmMorrantCeph;
    // Within this source the device type selects the family and the programme code selects the
    // view. For "VQ30", code "378" gives the PA/AP model, "379" the carpus model and any other
    // code the lateral one.
    if (cbct == 6)
    {
        if (deviceType == "VQ30")
            return ByProgram(code, 378, rqxmVQ30CephPAAP, 379, rqxmVQ30Carpus, rqxmVQ30CephLat);
        if (deviceType == "Pantrovaplus")
            return ByProgram(code, 378, rqxmPantrovaplusCephPAAP, 379, rqxmPantrovaplusCarpus,
                             rqxmPantrovaplusCephLat);
        // This family uses its own programme numbers, 578 and 579, where the two above use 378 and
        // 379. A code of "378" here therefore gives the lateral model.
        if (deviceType == "Morrant3D")
            return ByProgram(code, 578, rqxmMorrant3DCephPAAP, 579, rqxmMorrant3DCarpus, rqxmMorrant3DCephLat);
        // Another cone-beam unit has no model of its own: the image is treated
        // like a cephalometric image of any other source, so a model is always set.
    }
    // The starting value only initialises the variable: it is returned solely after
    // VktPanCephModel has replaced it.
    TRQXrayModality model = rqxmCephalometric;
    if (VktPanCephModel(vkt, deviceType, model))
        return model;
    // The programme name is compared without regard to case, unlike the device types. It separates
    // only the two general models; a device model chosen above is returned whatever the programme
    // is called.
    return SameTextIgnoringCase(programName, "Cephalostatic PA/AP") ? rqxmPA : rqxmCephalometric;
}

// Chooses the model of a panoramic image in the same order as CephaloModel, but with different
// source ids and programme codes, and without using the programme name.
TRQXrayModality PanoramaModel(int zorv, int cbct, int vkt, const std::string& deviceType, const std::string& code)
{
    if (zorv == 5 || zorv == 13)
        return rqxmMorrantPan;
    // Unlike the cone-beam block in CephaloModel, this one returns on every path, so the vkt rules
    // are not reached for sources 2 and 5.
    if (cbct == 2 || cbct == 5)
    {
        if (deviceType == "VQ300")
            return rqxmVQ300Pan;
        // Codes 369 and 370 select the two TMJ views: "VQ30" with "370" gives rqxmVQ30PATMJ, while
        // an empty code gives rqxmVQ30Pan.
        if (deviceType == "VQ30")
            return ByProgram(code, 369, rqxmVQ30LatTMJ, 370, rqxmVQ30PATMJ, rqxmVQ30Pan);
        if (deviceType == "Pantrovaplus")
            return ByProgram(code, 369, rqxmPantrovaplusLatTMJ, 370, rqxmPantrovaplusPATMJ, rqxmPantrovaplusPan);
        // The TMJ views of this family have the codes 566 and 567, so "369" counts as an ordinary
        // panorama here.
        if (deviceType == "Morrant3D")
            return ByProgram(code, 566, rqxmMorrant3DLatTMJ, 567, rqxmMorrant3DPATMJ, rqxmMorrant3DPan);
        if (deviceType == "QUENTAR3Dx")
            return rqxmQuentar3DxPan;
        // Fallback for a cone-beam panorama whose device type is none of those above; its settings
        // key is "cbctPanorama".
        return rqxmQuentar3DPan;
    }
    TRQXrayModality model = rqxmPanoramic;
    if (VktPanCephModel(vkt, deviceType, model))
        return model;
    return rqxmPanoramic;
}

// Chooses the model for cone-beam volumes and scouts from the device type alone. Source ids play
// no part, and an unknown or empty device type ends at rqxmQuentar3DScout, so there is always a
// result.
TRQXrayModality CbctModel(const std::string& deviceType)
{
    if (deviceType == "VQ300")
        return rqxmVQ300Scout;
    if (deviceType == "VQ30")
        return rqxmVQ30Scout;
    if (deviceType == "Pantrovaplus")
        return rqxmPantrovaplusScout;
    if (deviceType == "Morrant3D")
        return rqxmMorrant3DScout;
    if (deviceType == "QUENTAR3Dx")
        return rqxmQuentar3DxScout;
    return rqxmQuentar3DScout;
}

} // namespace

// Reads all capture fields first and then lets the image type decide which chooser sees them. Each
// chooser has a general model to fall back on, so missing or unknown device data makes the result
// less specific but does not make the call fail.
bool GetXrayModality(const CSafePtr<CXmlTreeNode>& xml, TRQXrayModality& model)
{
    if (!xml.Get())
        return false;
    const TRQImageType type = GetImageModality(xml);
    std::string deviceName, deviceType, cameraHwId, serial;
    GetDeviceIdentity(xml, deviceName, deviceType, cameraHwId, serial);
    std::string code, programName, message, position;
    GetProgramData(xml, code, programName, message, position);
    // The source ids are read independently and more than one may be set; which one takes
    // precedence is settled by the order of tests in the chooser.
    const int zorv = SourceId(GetZorvSourceId, xml);
    const int cbct = SourceId(GetCbctSourceId, xml);
    const int vkt = SourceId(GetVktSourceId, xml);
    const int zudazuduz = SourceId(GetZuDazuduzSourceId, xml);

    switch (type)
    {
    case rqitIntra: model = IntraModel(zorv, vkt, zudazuduz, deviceType); return true;
    case rqitCephalo: model = CephaloModel(zorv, cbct, vkt, deviceType, code, programName); return true;
    case rqitPanorama: model = PanoramaModel(zorv, cbct, vkt, deviceType, code); return true;
    // Projections and reconstructions have a single model each, whatever device produced them.
    case rqitProjection: model = rqxmProjection; return true;
    case rqitReconstruction: model = rqxmReconstruction; return true;
    // A volume shares the scout model of its device, so both are kept under the same settings key.
    case rqitCBCTVolume:
    case rqitCBCTScout: model = CbctModel(deviceType); return true;
    // model is not assigned here, so the caller must check the result before using it.
    default: return false;
    }
}

// Finds the model whose settings are to be used when those of the given model may not be
// available. The result can still be a model outside the set, because an unsuccessful search
// returns the input.
TRQXrayModality FindSubstituteXrayModality(TRQXrayModality model, const TRQXrayModalities& available)
{
    // The table has rows for 0..49 only; no other value is used as an index.
    if (model >= kXrayModalityCount)
        return model;
    // The row starts with the model itself, so an available model is its own answer. Row 5 begins
    // 5, 4, 1, 20: if only 1 and 20 are available, the result is 1. Rows have a fixed length, and
    // a row written with too few numbers would be padded with 0, which reads as rqxmIntra.
    for (unsigned char candidate : kSubstitutes[model])
        if (available.Contains(static_cast<TRQXrayModality>(candidate)))
            return static_cast<TRQXrayModality>(candidate);
    // No candidate was in the set, as happens when it is empty.
    return model;
}

// Fills models and also returns the same set by value, so a call can be used directly as the
// argument of FindSubstituteXrayModality.
TRQXrayModalities GetAvailableXrayModalities(bool restrictToEdition, TRQXrayModalities& models)
{
    // The caller's earlier content is dropped, so the result does not depend on what the set held
    // before.
    models.Clear();
    // Without the restriction all 50 models are included and the brand is not asked for; with it,
    // a model is kept only if its kModelEditions entry is shown.
    for (int m = 0; m < kXrayModalityCount; ++m)
        if (!restrictToEdition || IsDeviceBrandShown(kModelEditions[m]))
            models.Include(static_cast<TRQXrayModality>(m));
    return models;
}

bool XrayModalityToKey(TRQXrayModality model, std::string& key)
{
    // The enum is backed by an unsigned char, so a cast can produce values from 50 to 255. They
    // are caught here before they can index past the table.
    if (model >= kXrayModalityCount)
    {
        // On failure the key is emptied, so no earlier key can be mistaken for the result.
        key.clear();
        return false;
    }
    key = kModelKeys[model];
    return true;
}

// Reverse of XrayModalityToKey, but ignoring case: both "PA" and "pa" give rqxmPA. An unknown key
// returns false and leaves model as it was, so a caller can preset a default.
bool KeyToXrayModality(const std::string& key, TRQXrayModality& model)
{
    // The position of the matching key is the enum value itself, which is why the key table must
    // keep the order of the enum.
    for (int m = 0; m < kXrayModalityCount; ++m)
        if (SameTextIgnoringCase(key, kModelKeys[m]))
        {
            model = static_cast<TRQXrayModality>(m);
            return true;
        }
    return false;
}
