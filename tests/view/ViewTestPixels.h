#pragma once
// The first frame of a 16-bit image as its samples in buffer order.

#include <cstdint>
#include <vector>

#include "image/Image.h"

namespace viewtest {

inline std::vector<std::uint16_t> FramePixels16(const CSafePtr<CImage>& image)
{
    const auto* p = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    return std::vector<std::uint16_t>(p, p + image->width * image->height);
}

}  // namespace viewtest
