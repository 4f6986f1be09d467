/*
 * Turns field values into the exact bytes of small image files. The Put functions append to a byte
 * string, and the two Build methods chain them in file order and return the bytes without touching
 * the disk, while RawDirFixture writes its files itself through WriteFile. Counts and offsets are
 * not checked against the data, so a test can describe a file that contradicts itself.
 */
#include "support/image/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace imagetest {

void PutU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(Bytes& out, std::uint32_t v)
{
    // Lowest byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutI32(Bytes& out, std::int32_t v)
{
    // The conversion wraps modulo 2^32, which keeps the two's complement bits: -2 becomes FE FF FF
    // FF.
    PutU32(out, static_cast<std::uint32_t>(v));
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-image-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable string, which holds the real
    // folder name only after success.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path = pattern;
}

TempFolder::~TempFolder()
{
    // The error code overloads keep a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    // Files made read-only by a test must not keep the folder alive.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

void WriteFile(const std::string& path, const Bytes& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

Bytes D32Fixture::Build() const
{
    Bytes out = magic;
    // The fields up to bits take 4 + 4 + 16 + 20 = 44 bytes, hence the default dataOffset. Height
    // goes before width.
    PutU32(out, dataOffset);
    for (std::uint32_t r : reserved) PutU32(out, r);
    PutU32(out, tag);
    PutU32(out, frameCount);
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, bits);
    out += gap;
    for (std::uint16_t s : samples) PutU16(out, s);
    if (withTexts) {
        // Each text follows its length in bytes; an empty text still writes a length of 0.
        PutU32(out, static_cast<std::uint32_t>(text1.size()));
        out += text1;
        PutU32(out, static_cast<std::uint32_t>(text2.size()));
        out += text2;
    }
    return out;
}

std::uint32_t Rgb(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return static_cast<std::uint32_t>(blue) | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(red) << 16;
}

Bytes BmpFixture::Build() const
{
    Bytes info;
    PutU32(info, headerSize);
    PutI32(info, width);
    PutI32(info, height);
    PutU16(info, 1);
    PutU16(info, bitCount);
    PutU32(info, compression);
    PutU32(info, 0);
    PutI32(info, xPelsPerMeter);
    PutI32(info, yPelsPerMeter);
    PutU32(info, clrUsed);
    PutU32(info, 0);
    // With a 40-byte header the masks follow it; with 108, three masks bring info to 52 bytes and
    // 56 zeros complete the header.
    for (std::uint32_t m : masks) PutU32(info, m);
    // The later header forms: the masks (red, green, blue, alpha) are part
    // of the header, the rest of it (colour space and the like) stays zero.
    if (info.size() < headerSize) info.append(headerSize - info.size(), '\0');
    for (std::uint32_t e : table) PutU32(info, e);
    Bytes pixels;
    for (const Bytes& row : rows) {
        pixels += row;
        // The outer modulo keeps full rows unpadded: 5 bytes get 3 more, 8 get none.
        pixels.append((4 - row.size() % 4) % 4, '\0');
    }
    Bytes out = "BM";
    // 14 is the file header's size. A 40-byte header with 256 table entries gives 14 + 40 + 1024 =
    // 1078.
    const std::uint32_t offBits = static_cast<std::uint32_t>(14 + info.size());
    PutU32(out, sizeField >= 0 ? static_cast<std::uint32_t>(sizeField)
                               : static_cast<std::uint32_t>(offBits + pixels.size()));
    PutU16(out, 0);
    PutU16(out, 0);
    PutU32(out, offBitsField >= 0 ? static_cast<std::uint32_t>(offBitsField) : offBits);
    return out + info + pixels;
}

void RawDirFixture::Write(const std::string& folder) const
{
    std::ostringstream prm;
    // FrameCount comes from its own field, not from frames.size(), so the two may differ. The
    // folder must already exist.
    prm << "[Kestrum]\r\nX=" << x << "\r\nY=" << y << "\r\nFrameCount=" << frameCount << "\r\nImageType="
        << imageType << "\r\nResolution=" << resolution << "\r\n";
    WriteFile(folder + "/Image.prm", prm.str());
    WriteFile(folder + "/Image_Xml.xml", xml);
    for (std::size_t n = 0; n < frames.size(); ++n)
        WriteFile(folder + "/Frame_" + std::to_string(n) + ".raw", frames[n]);
}

} // namespace imagetest
