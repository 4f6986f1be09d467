#pragma once
// Builders of small image files for tests: every fixture is written by code,
// field by field, so that a test can state exactly what a file holds.

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::string;

// Little-endian field writers.
void PutU16(Bytes& out, std::uint16_t v);
void PutU32(Bytes& out, std::uint32_t v);
void PutI32(Bytes& out, std::int32_t v);

// A private folder under the system's temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path; }
    // Path of a file in the folder.
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

void WriteFile(const std::string& path, const Bytes& content);
Bytes ReadFile(const std::string& path);

// A d32 file: header fields, pixel data and the two texts.
struct D32Fixture {
    Bytes magic = std::string("\x49\x49\x00\x01", 4);
    std::uint32_t dataOffset = 44;
    std::uint32_t reserved[4] = {0, 0, 0, 0};
    std::uint32_t tag = 0;
    std::uint32_t frameCount = 1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 16;
    // Pixel rows as they lie in the file (file row 0 first), 16-bit samples.
    std::vector<std::uint16_t> samples;
    bool withTexts = true;
    std::string text1; // image XML
    std::string text2; // extra text
    // Bytes between the header and the pixels (dataOffset - 44 of them).
    Bytes gap;

    Bytes Build() const;
};

// A BMP file (file header, 40-byte info header, table, rows padded to 4 bytes).
struct BmpFixture {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top-down rows
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    // Colour table entries as blue, green, red, reserved.
    std::vector<std::uint32_t> table;
    // Header size: 40, or 108 / 124 for the forms that hold the masks.
    std::uint32_t headerSize = 40;
    // Colour masks written after the 40 header bytes for bit-field
    // compression (inside the header when it is longer).
    std::vector<std::uint32_t> masks;
    // Row data as stored (file row 0 first), each without padding.
    std::vector<Bytes> rows;
    // Overrides of the file header when set (>= 0).
    long long sizeField = -1;
    long long offBitsField = -1;

    Bytes Build() const;
};

// Table entry from blue, green and red.
std::uint32_t Rgb(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// A raw-image directory: Image.prm with the keys, Image_Xml.xml and frames.
struct RawDirFixture {
    long long x = 0, y = 0, frameCount = 0, imageType = 1, resolution = 8;
    std::string xml = "<image/>";
    std::vector<Bytes> frames; // one per Frame_<n>.raw, written as given

    void Write(const std::string& folder) const;
};

} // namespace imagetest
