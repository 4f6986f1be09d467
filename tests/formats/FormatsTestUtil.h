#pragma once
// Scratch folders, test images and error capture for the format tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "coretal/Exceptions.h"
#include "support/ErrorCodes.h"
#include "image/Image.h"

namespace formatstest {

// A fresh folder under the test temporary folder, removed at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "formatsXXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return (std::filesystem::path(path) / name).string(); }
    std::string path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An image whose samples follow a smooth pattern (sample s of pixel (x, y)
// of frame f) limited to MAXVALUE, so that lossy codecs keep it close.
inline CSafePtr<CImage> MakeImage(unsigned width, unsigned height, unsigned bits, unsigned type, unsigned frames,
                                  unsigned maxValue)
{
    CSafePtr<CImage> image(new CImage(width, height, bits, 0, frames, type));
    image->orientation = 7;
    const unsigned samples = type == CImage::TypeColour ? 3 : 1;
    const unsigned bytes = image->bytesPerPixel / samples;
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* frame = image->GetFrameBuffer(f);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                for (unsigned s = 0; s < samples; ++s) {
                    const unsigned value =
                        ((x * (s + 1) * 7 + y * 5 + f * 40 + s * 60) * maxValue / (width * 7 * 3 + height * 5 + 300)) %
                        (maxValue + 1);
                    const std::size_t index = (std::size_t{y} * width + x) * samples + s;
                    if (bytes == 1)
                        frame[index] = static_cast<unsigned char>(value);
                    else
                        reinterpret_cast<std::uint16_t*>(frame)[index] = static_cast<std::uint16_t>(value);
                }
    }
    return image;
}

inline unsigned Sample(CImage& image, unsigned frame, std::size_t index)
{
    const unsigned bytes = image.bytesPerPixel / image.samplesPerPixel;
    const unsigned char* data = image.GetFrameBuffer(frame);
    return bytes == 1 ? data[index] : reinterpret_cast<const std::uint16_t*>(data)[index];
}

// Largest difference of the samples of two images of the same layout.
inline unsigned MaxDifference(CImage& a, CImage& b, unsigned frame = 0)
{
    unsigned worst = 0;
    const std::size_t count = std::size_t{a.width} * a.height * a.samplesPerPixel;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned x = Sample(a, frame, i), y = Sample(b, frame, i);
        worst = std::max(worst, x > y ? x - y : y - x);
    }
    return worst;
}

using testsupport::ErrorOf;
using testsupport::Err;

// Loads every truncation of a good file and the file with one byte flipped,
// at every STEP-th position from FIRST on: the loader may refuse them with
// its own exception E only (any other exception or a crash fails the test).
template <typename E, typename Load>
void LoadDamagedVariants(const std::string& path, const std::string& good, std::size_t first, std::size_t step,
                         char mask, Load load)
{
    for (std::size_t cut = first; cut < good.size(); cut += step) {
        std::string flipped = good;
        flipped[cut] = static_cast<char>(flipped[cut] ^ mask);
        for (const std::string& variant : {good.substr(0, cut), flipped}) {
            WriteBytes(path, variant);
            try {
                load();
            } catch (E&) {
            }
        }
    }
}

inline std::string InfoValue(CImage& image, const std::string& element, const std::string& name)
{
    if (!image.info.Get()) return "<none>";
    auto node = image.info->GetChild(element);
    std::size_t pos = 0;
    if (!node.Get() || !node->FindChild(name, true, nullptr, 0, pos)) return "<none>";
    return node->GetAttributeChildValue(name);
}

// A JPEG 2000 box: its big-endian length, its type and its data.
inline std::string Jp2Box(const std::string& type, const std::string& data)
{
    std::string box;
    const auto length = static_cast<std::uint32_t>(data.size() + 8);
    for (int shift = 24; shift >= 0; shift -= 8) box += static_cast<char>((length >> shift) & 0xFF);
    return box + type + data;
}

} // namespace formatstest
