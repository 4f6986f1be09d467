#pragma once
// One picture for printing, as the document windows hand it over: its kind
// (0 single image, 1 full-mouth series page, 2 VT window, 3 slice navigator
// view, 4 3D measurement view; only the low byte counts), the XML text that
// describes it, the picture (may be empty; shared, freed by its last holder),
// the print layer it belongs to ("Grid" for the preview's grid) and, for
// kind 4, the measurement's number from 1.

#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"

class CImage;

struct TRQPrintBitmap {
    int Kind = 0;
    std::string Xml;
    CSafePtr<CImage> Bitmap;
    std::string Label;
    std::int32_t Number = 0;
};
