#pragma once

// The device model of an image, under which the per-device display defaults
// are kept: derived from the image type and capture fields, substituted by an
// available model, and named by its settings key.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/Set.h"

#include <string>

enum TRQXrayModality : unsigned char
{
    rqxmIntra = 0,
    rqxmPanoramic = 1,
    rqxmCephalometric = 2,
    rqxmPA = 3,
    rqxmProjection = 4,
    rqxmReconstruction = 5,
    rqxmZentaMIntra = 6,
    rqxmFlarixIntra = 7,
    rqxmPiloIntra = 8,
    rqxmVistrel = 9,
    rqxmCendro = 10,
    rqxmScantrova = 11,
    rqxmCendroLumat = 12,
    rqxmScantrovaOne = 13,
    rqxmQuibo = 14,
    rqxmBrisa = 15,
    rqxmBrisaE = 16,
    rqxmVQ3 = 17,
    rqxmPantrova = 18,
    rqxmXQV = 19,
    rqxmMorrantPan = 20,
    rqxmMorrantCeph = 21,
    rqxmQuentar3DPan = 22,
    rqxmQuentar3DScout = 23,
    rqxmQuentar3DxPan = 24,
    rqxmQuentar3DxScout = 25,
    rqxmVQ300Pan = 26,
    rqxmVQ300Scout = 27,
    rqxmVQ30Pan = 28,
    rqxmVQ30LatTMJ = 29,
    rqxmVQ30PATMJ = 30,
    rqxmVQ30CephLat = 31,
    rqxmVQ30CephPAAP = 32,
    rqxmVQ30Carpus = 33,
    rqxmVQ30Scout = 34,
    rqxmPantrovaplusPan = 35,
    rqxmPantrovaplusLatTMJ = 36,
    rqxmPantrovaplusPATMJ = 37,
    rqxmPantrovaplusCephLat = 38,
    rqxmPantrovaplusCephPAAP = 39,
    rqxmPantrovaplusCarpus = 40,
    rqxmPantrovaplusScout = 41,
    rqxmMorrant3DPan = 42,
    rqxmMorrant3DLatTMJ = 43,
    rqxmMorrant3DPATMJ = 44,
    rqxmMorrant3DCephLat = 45,
    rqxmMorrant3DCephPAAP = 46,
    rqxmMorrant3DCarpus = 47,
    rqxmMorrant3DScout = 48,
    rqxmTRM450 = 49,
};
constexpr int kXrayModalityCount = 50;
using TRQXrayModalities = Set<TRQXrayModality, 0, 49>;

// True and the model when one is derived; false (out untouched) for photos,
// unknown types and an empty pointer.
bool GetXrayModality(const CSafePtr<CXmlTreeNode>& xml, TRQXrayModality& model);
// First entry of the model's preference row that is available; the model itself
// when none is.
TRQXrayModality FindSubstituteXrayModality(TRQXrayModality model, const TRQXrayModalities& available);
TRQXrayModalities GetAvailableXrayModalities(bool restrictToEdition, TRQXrayModalities& models);
bool XrayModalityToKey(TRQXrayModality model, std::string& key);
bool KeyToXrayModality(const std::string& key, TRQXrayModality& model);
