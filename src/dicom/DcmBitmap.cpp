/*
 * Builds black bitmaps, taking negative sizes as 0, and frees owned ones.
 */
#include "dicom/DcmBitmap.h"

TDcmBitmapPixels::TDcmBitmapPixels(int width, int height)
    : Width(width > 0 ? width : 0), Height(height > 0 ? height : 0),
      Rgb(static_cast<std::size_t>(Width) * Height * 3, 0)
{
}

TDcmBitmap::~TDcmBitmap() { delete Bitmap; }
