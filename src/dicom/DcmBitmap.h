#pragma once
// The bitmap of one DICOM film page or grid slot as printing hands it to the
// DICOM print front end: a 24-bit image, the slot's column and row ((0, 0)
// for a whole page) and the width in millimetres at which the receiver is to
// print it (0: none).

#include <cstdint>
#include <vector>

#include "coretal/SafePtr.h"
#include "settings/Point.h"

// A plain 24-bit bitmap: rows top-down, three bytes per pixel in R, G, B order.
struct TDcmBitmapPixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes

    TDcmBitmapPixels() = default;
    TDcmBitmapPixels(int width, int height);
    bool IsEmpty() const
    {
        return Width <= 0 || Height <= 0 || Rgb.size() < static_cast<std::size_t>(Width) * Height * 3;
    }
    std::uint8_t* Pixel(int x, int y) { return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3; }
    const std::uint8_t* Pixel(int x, int y) const { return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3; }
};

struct TDcmBitmap {
    // Owned; freed with the record.
    TDcmBitmapPixels* Bitmap = nullptr;
    TPoint Position{0, 0};
    double RequestedImageSize = 0.0;

    TDcmBitmap() = default;
    ~TDcmBitmap();
    TDcmBitmap(const TDcmBitmap&) = delete;
    TDcmBitmap& operator=(const TDcmBitmap&) = delete;
};

using TDcmBitmapPtr = CSafePtr<TDcmBitmap>;
