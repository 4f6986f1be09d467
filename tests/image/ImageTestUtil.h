#pragma once
// Small helpers for building and reading test images.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/Image.h"
#include "support/image/ImageFixtures.h"

namespace imagetest {

// A single-frame image whose pixel i (in buffer order) has every byte equal to
// the low byte of i * step + first.
inline CSafePtr<CImage> MakeCounting(unsigned w, unsigned h, unsigned bpp, unsigned type = CImage::TypeGrey,
                                     unsigned frames = 1)
{
    CSafePtr<CImage> image(new CImage(w, h, bpp * 8 > 16 ? 8 : bpp * 8, bpp, frames, type));
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* p = image->GetFrameBuffer(f);
        for (unsigned i = 0; i < w * h; ++i)
            for (unsigned b = 0; b < image->bytesPerPixel; ++b)
                p[i * image->bytesPerPixel + b] = static_cast<unsigned char>(i + 1 + 40 * f + 100 * b);
    }
    return image;
}

// The bytes of frame f.
inline std::vector<unsigned char> FrameBytes(CImage& image, unsigned f = 0)
{
    const unsigned char* p = image.GetFrameBuffer(f);
    return p ? std::vector<unsigned char>(p, p + image.frameSize) : std::vector<unsigned char>();
}

// The pixel (x, y) of frame f as its bytes.
inline std::vector<unsigned char> Pixel(CImage& image, unsigned x, unsigned y, unsigned f = 0)
{
    const unsigned char* p = image.GetFrameBuffer(f) + (static_cast<std::size_t>(y) * image.width + x) * image.bytesPerPixel;
    return std::vector<unsigned char>(p, p + image.bytesPerPixel);
}

inline std::uint16_t Sample16(CImage& image, std::size_t index, unsigned f = 0)
{
    std::uint16_t v;
    std::memcpy(&v, image.GetFrameBuffer(f) + index * 2, 2);
    return v;
}

inline void SetSample16(CImage& image, std::size_t index, std::uint16_t v, unsigned f = 0)
{
    std::memcpy(image.GetFrameBuffer(f) + index * 2, &v, 2);
}

// Writes BYTES as the file NAME of FOLDER and returns its path.
inline std::string WriteInto(TempFolder& folder, const std::string& name, const Bytes& bytes)
{
    const std::string path = folder.File(name);
    WriteFile(path, bytes);
    return path;
}

// Sets the swap root for one test and clears it afterwards.
struct SwapRootScope {
    explicit SwapRootScope(const std::string& root) { CImage::swapRoot = root + "/"; }
    ~SwapRootScope() { CImage::swapRoot.clear(); }
};

} // namespace imagetest
