#pragma once
// The first frame of a 16-bit image as its samples in buffer order, and the
// grey display's zoomed copy of a frame as the display makes it and holds it.

#include <cstdint>
#include <vector>

#include "filtrix/Filtrix.h"
#include "image/Image.h"
#include "view/RQImage.h"

namespace viewtest {

inline std::vector<std::uint16_t> FramePixels16(const CSafePtr<CImage>& image)
{
    const auto* p = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    return std::vector<std::uint16_t>(p, p + image->width * image->height);
}

// Frame 0 of an 8- or 16-bit image zoomed to cw x ch with the display's
// smoothing, by the pixel library directly.
inline std::vector<std::uint16_t> ZoomedAsTheDisplayMakesIt(const CSafePtr<CImage>& image, int cw, int ch)
{
    std::vector<std::uint16_t> out(static_cast<std::size_t>(cw) * ch, 0);
    static const double kernel[9] = {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0};
    const int method = TRQCustomImage::GetAntiAliasingMethod();
    const double* k = method == 2 ? kernel : nullptr;
    const int kw = method == 2 ? 3 : (method == 1 ? -1 : 0);
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    if (image->bytesPerPixel == 1)
        Zoom8BitTo16Bit(image->GetFrameBuffer(0), w, h, out.data(), cw, ch, k, kw, kw);
    else
        Zoom16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0)), w, h, out.data(), cw, ch, k,
                         kw, kw);
    return out;
}

// The whole zoomed copy the display holds (read through its public reader).
inline std::vector<std::uint16_t> WholeCopy(TRQImage& display)
{
    std::vector<std::uint16_t> out(static_cast<std::size_t>(display.GetCopyWidth()) * display.GetCopyHeight(), 1);
    display.ReadCopy(TRect{0, 0, display.GetCopyWidth(), display.GetCopyHeight()}, out.data());
    return out;
}

}  // namespace viewtest
