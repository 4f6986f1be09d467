#pragma once
// Scratch folders, test images and error capture for the format tests.

#include <gtest/gtest.h>

#include <algorithm>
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

// Bits written most significant first, a 0xFF byte followed by a stuffed 0,
// the last byte padded with ones.
class CEntropyBits {
public:
    void Put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            current = static_cast<std::uint8_t>((current << 1) | ((value >> i) & 1));
            if (++filled == 8) Flush();
        }
    }
    std::string Take()
    {
        if (filled > 0) Put(0xFF, 8 - filled);
        return std::move(bytes);
    }

private:
    void Flush()
    {
        bytes += static_cast<char>(current);
        if (current == 0xFF) bytes += '\0';
        current = 0;
        filled = 0;
    }
    std::string bytes;
    std::uint8_t current = 0;
    int filled = 0;
};

inline std::string JpegSegment(int marker, const std::string& data)
{
    const std::size_t length = data.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           data;
}

// A progressive grey JPEG of a blank picture of SIZE x SIZE pixels as an
// encoder that codes every empty block in as few bits as it may writes it:
// the first scan its DC values (a bit a block), then SCANS - 1 scans of AC
// coefficients, each coefficient alone in successive approximation (a first
// scan, then refinements), every one of them a few runs of empty blocks
// (242 bytes for the largest picture). With STRAY, a byte after a comment before the AC scans,
// which the decoder passes over with a warning and which ends the walk over
// the markers.
inline std::string BlankProgressiveGrey(unsigned size, unsigned scans, bool stray = false)
{
    std::string stream = "\xFF\xD8";
    stream += JpegSegment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    stream += JpegSegment(0xC2, std::string{8, static_cast<char>(size >> 8), static_cast<char>(size & 0xFF),
                                        static_cast<char>(size >> 8), static_cast<char>(size & 0xFF), 1, 1, 0x11, 0});
    // DC table 0: the one category 0, code "0"; AC table 0: an end-of-band
    // run of 2^14 and more ("0"), and one of 2^11 and more ("10").
    std::string dc(17, '\0');
    dc[1] = 1;
    stream += JpegSegment(0xC4, std::string(1, '\x00') + dc.substr(1) + std::string(1, '\0'));
    std::string ac(16, '\0');
    ac[0] = 1;
    ac[1] = 1;
    stream += JpegSegment(0xC4, std::string(1, '\x10') + ac + "\xE0\xB0");
    const std::uint64_t blocksPerSide = (size + 7) / 8;
    const std::uint64_t blocks = blocksPerSide * blocksPerSide;
    // DC first scan.
    stream += JpegSegment(0xDA, std::string{1, 1, 0x00, 0, 0, 0});
    {
        CEntropyBits bits;
        for (std::uint64_t b = 0; b < blocks; ++b) bits.Put(0, 1);
        stream += bits.Take();
    }
    if (stray) stream += std::string("\xFF\xFE\x00\x03x\x00", 6);
    // The AC scans' data: runs of 16384 empty blocks ("0" and 14 bits),
    // the rest as one run of 2048 to 4095 ("10" and 11 bits): the sizes
    // used leave no other rest.
    std::string acData;
    {
        CEntropyBits bits;
        std::uint64_t left = blocks;
        while (left >= 16384) {
            bits.Put(0, 15);
            left -= 16384;
        }
        if (left > 0) {
            bits.Put(2, 2);
            bits.Put(static_cast<std::uint32_t>(left - 2048), 11);
        }
        acData = bits.Take();
    }
    unsigned written = 1;
    for (int k = 1; k <= 63 && written < scans; ++k) {
        for (int al = 7; al >= 0 && written < scans; --al, ++written) {
            const int ah = al == 7 ? 0 : al + 1;
            stream += JpegSegment(0xDA, std::string{1, 1, 0x00, static_cast<char>(k), static_cast<char>(k),
                                                static_cast<char>((ah << 4) | al)});
            stream += acData;
        }
    }
    return stream + "\xFF\xD9";
}

} // namespace formatstest
