#pragma once
// The input of the raw-image directory harnesses: split into the directory's
// files ("Image.prm", "Image_Xml.xml" and up to eight "Frame_<n>.raw"), each
// part ended by the bytes "\n--\n" (the last part runs to the end); and the
// seeds, directories of the kinds the outside DICOM converter writes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "d32/LoaderFuzz.h"

namespace rawdirfuzz {

inline const char kSeparator[] = "\n--\n";
constexpr std::size_t kMaxFrameFiles = 8;

inline std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < 2 + kMaxFrameFiles) {
        const std::size_t end = input.find(kSeparator, start);
        if (end == std::string::npos) {
            parts.push_back(input.substr(start));
            break;
        }
        parts.push_back(input.substr(start, end - start));
        start = end + sizeof kSeparator - 1;
    }
    return parts;
}

inline std::string Seed(unsigned x, unsigned y, unsigned frames, unsigned type, unsigned resolution,
                        unsigned bytesPerPixel)
{
    std::string seed = "[Kestrum]\r\nX=" + std::to_string(x) + "\r\nY=" + std::to_string(y) +
                       "\r\nFrameCount=" + std::to_string(frames) + "\r\nImageType=" + std::to_string(type) +
                       "\r\nResolution=" + std::to_string(resolution) + "\r\n";
    seed += kSeparator;
    seed += "<image><general><title>seed</title></general></image>";
    for (unsigned f = 0; f < frames; ++f) {
        seed += kSeparator;
        for (unsigned i = 0; i < x * y * bytesPerPixel; ++i) seed += static_cast<char>((i * 7 + f * 31) & 0x0F);
    }
    return seed;
}

// The seeds, each after PREFIX (the bytes a harness reads before the parts),
// their names ending in SUFFIX.
inline void MakeSeeds(const std::string& folder, const std::string& prefix = std::string(),
                      const std::string& suffix = std::string())
{
    loaderfuzz::WriteSeed(folder, "grey8" + suffix, prefix + Seed(5, 3, 1, 1, 8, 1));
    loaderfuzz::WriteSeed(folder, "grey12_frames" + suffix, prefix + Seed(4, 2, 3, 1, 12, 2));
    loaderfuzz::WriteSeed(folder, "colour" + suffix, prefix + Seed(3, 3, 2, 2, 8, 3));
}

// Writes the parts as the directory's files into DIR, made anew; false when
// the folder or a file cannot be written.
inline bool WriteDirectory(const std::filesystem::path& dir, const std::vector<std::string>& parts)
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!std::filesystem::create_directories(dir, ec)) return false;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        return loaderfuzz::WriteBytes((dir / name).string(), bytes.data(), bytes.size());
    };
    bool written = write("Image.prm", parts[0]);
    if (parts.size() > 1) written = written && write("Image_Xml.xml", parts[1]);
    for (std::size_t f = 2; f < parts.size(); ++f)
        written = written && write("Frame_" + std::to_string(f - 2) + ".raw", parts[f]);
    return written;
}

} // namespace rawdirfuzz
