#pragma once
// Small volumes for the reslicing tests: a series of grey images whose pixel
// (x, y) of image z holds a value given by a function.

#include <cstdint>
#include <functional>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

namespace volume_test {

inline CSafePtr<CImageSeries> MakeSeries(int w, int h, int frames, unsigned bytesPerPixel,
                                         const std::function<unsigned(int x, int y, int z)>& value)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < frames; ++z) {
        CSafePtr<CImage> image(new CImage(w, h, bytesPerPixel * 8, bytesPerPixel, CImage::TypeGrey));
        unsigned char* p = image->GetFrameBuffer(0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned v = value(x, y, z);
                if (bytesPerPixel == 1)
                    p[y * w + x] = static_cast<unsigned char>(v);
                else
                    reinterpret_cast<std::uint16_t*>(p)[y * w + x] = static_cast<std::uint16_t>(v);
            }
        series->AddImage(image);
    }
    return series;
}

inline unsigned Pixel(const CSafePtr<CImage>& image, int x, int y, int frame = 0)
{
    const unsigned char* p = image->GetFrameBuffer(static_cast<unsigned>(frame));
    const std::size_t i = static_cast<std::size_t>(y) * image->width + static_cast<std::size_t>(x);
    return image->bytesPerPixel == 1 ? p[i] : reinterpret_cast<const std::uint16_t*>(p)[i];
}

// x + 10 y + 100 z on a cube of 16-bit images.
inline unsigned Pattern(int x, int y, int z) { return static_cast<unsigned>(x + 10 * y + 100 * z); }

}  // namespace volume_test
