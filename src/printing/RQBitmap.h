#pragma once
// The record of one picture that the image windows hand to printing: its
// kind, the picture's information XML, the picture itself (shared with the
// caller, never copied), the print editor's choice of information items for
// it and, for a measurement scout, the measurement's number.

#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"

class CImage;

enum TRQBitmapType : std::uint8_t {
    BT_IMAGE = 0,
    BT_FULL_MOUTH_SERIES = 1,
    BT_SERIES_VIEW = 2,
    BT_SLICE_SCOUT = 3,
    BT_MEASUREMENT_SCOUT = 4
};

struct TRQBitmap {
    TRQBitmapType BitmapType = BT_IMAGE;
    std::string ImageXml;
    CSafePtr<CImage> Bitmap;
    std::string SelectionXml;
    std::int32_t Number = 0;
};

using TRQBitmapPtr = CSafePtr<TRQBitmap>;
