// The raw-image directory: "Image.prm" (section [Kestrum]: X, Y, FrameCount,
// ImageType, Resolution), "Image_Xml.xml" and one "Frame_<n>.raw" per frame.
// It is the exchange folder with the outside DICOM converter; the frame files
// have the form of the image's swap files.

#include "image/Image.h"

#include "image/DecodeLimits.h"
#include "image/ImageFiles.h"
#include "image/SwapDirectory.h"

#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "coretal/TextConversions.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kSection[] = "Kestrum";

std::string WithSeparator(std::string path)
{
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '/';
    return path;
}

std::string TrimmedLine(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    return line.substr(start);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string content;
    try {
        ReadWholeFile(path, content);
    } catch (...) {
        return lines;
    }
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Integer value of a key in a section of an INI file; the default when the
// file, the section or the key is missing. Leading digits count, as the
// system's profile reader takes them.
long long ReadProfileInt(const std::string& path, const std::string& section, const std::string& key,
                         long long fallback)
{
    bool inSection = false;
    for (const std::string& raw : ReadLines(path)) {
        const std::string line = TrimmedLine(raw);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            inSection = close != std::string::npos && EqualsIgnoringAsciiCase(line.substr(1, close - 1), section);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || !EqualsIgnoringAsciiCase(TrimmedLine(line.substr(0, eq)), key)) continue;
        const std::string value = TrimmedLine(line.substr(eq + 1));
        std::size_t pos = 0;
        bool negative = false;
        if (pos < value.size() && (value[pos] == '-' || value[pos] == '+')) negative = value[pos++] == '-';
        long long number = 0;
        bool any = false;
        while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9' && number < (1LL << 40)) {
            number = number * 10 + (value[pos++] - '0');
            any = true;
        }
        return any ? (negative ? -number : number) : 0;
    }
    return fallback;
}

// Sets keys of one section, keeping the rest of the file.
void WriteProfileValues(const std::string& path, const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::string> lines = ReadLines(path);
    for (const auto& [key, value] : values) {
        bool inSection = false, written = false;
        std::size_t sectionEnd = std::string::npos;
        for (std::size_t i = 0; i < lines.size() && !written; ++i) {
            const std::string line = TrimmedLine(lines[i]);
            if (!line.empty() && line.front() == '[') {
                if (inSection) break;
                const std::size_t close = line.find(']');
                inSection = close != std::string::npos && EqualsIgnoringAsciiCase(line.substr(1, close - 1), section);
                if (inSection) sectionEnd = i + 1;
                continue;
            }
            if (!inSection) continue;
            if (!line.empty()) sectionEnd = i + 1;
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && EqualsIgnoringAsciiCase(TrimmedLine(line.substr(0, eq)), key)) {
                lines[i] = key + "=" + value;
                written = true;
            }
        }
        if (written) continue;
        if (sectionEnd == std::string::npos) {
            lines.push_back("[" + section + "]");
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
    }
    std::string content;
    for (const std::string& line : lines) content += line + "\r\n";
    WriteWholeFile(path, content);
}

unsigned ProfileUnsigned(const std::string& path, const char* key)
{
    const long long value = ReadProfileInt(path, kSection, key, 0);
    if (value < 0) return 0;
    return value > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                        : static_cast<unsigned>(value);
}

std::string FrameFileName(const std::string& folder, unsigned index)
{
    return folder + "Frame_" + std::to_string(index) + ".raw";
}

} // namespace

CImage::CImage(std::string rawImageDirectory, bool moveFrames)
{
    framePaging = true;
    const std::string dir = WithSeparator(rawImageDirectory);
    const std::string prm = dir + "Image.prm";
    const unsigned x = ProfileUnsigned(prm, "X");
    const unsigned y = ProfileUnsigned(prm, "Y");
    unsigned count = ProfileUnsigned(prm, "FrameCount");
    const unsigned imageType = ProfileUnsigned(prm, "ImageType");
    const unsigned resolution = ProfileUnsigned(prm, "Resolution");
    std::uint64_t bytes = 0;
    const std::uint64_t pixelBytes = MinBytesPerPixel(resolution, imageType);
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(x) * y, pixelBytes, &bytes) || bytes > MaxFrameBytes)
        throw std::length_error("raw image frame size exceeds the supported limit");
    // The limits of every image reader (DecodeLimits.h): the frames together
    // and each frame's pixels.
    if (bytes != 0 && count != 0 && !DecodedImageFits(x, y, pixelBytes, count))
        throw std::length_error("raw image of " + std::to_string(count) + " frames of " + std::to_string(x) + " x " +
                                std::to_string(y) + " pixels exceeds the supported limit");
    // A file a frame: their count is bounded too (DecodeLimits.h).
    if (bytes != 0 && count > kMaxRawDirectoryFrames)
        throw std::length_error("raw image of " + std::to_string(count) + " frames exceeds the supported limit of " +
                                std::to_string(kMaxRawDirectoryFrames) + " frames");
    // Frames of no bytes (a picture without pixels) are as many as their
    // files: a count of billions would make billions of empty frames.
    if (bytes == 0) {
        unsigned present = 0;
        while (present < count && GetFileSizeByName(FrameFileName(dir, present)) >= 0) ++present;
        count = present;
    }
    const bool willPage = !swapRoot.empty();
    if (willPage && bytes != 0) {
        // Paged, the image holds one frame's buffer and reads each frame when
        // shown; the frames never filled have no file. A frame file that is
        // there must be whole, and the buffer is made only for frames some
        // file holds: never larger than what the directory's bytes fill.
        bool anyFrame = false;
        for (unsigned n = 0; n < std::max(count, 1u); ++n) {
            const std::string name = FrameFileName(dir, n);
            const std::int64_t size = GetFileSizeByName(name);
            if (size < 0) continue;
            anyFrame = true;
            if (size < static_cast<std::int64_t>(bytes))
                throw eFileAccessExcpt(kFileAccessShortRead, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                                       "File %1% could not be read completely.", name);
        }
        if (!anyFrame)
            CheckFileAccess(FrameFileName(dir, 0).c_str(), kFileAccessRead);
    }
    if (!willPage && bytes != 0) {
        // Without paging the frames are read into memory: every frame file
        // must be there and whole before the buffers are allocated (the image
        // has one frame at least).
        for (unsigned n = 0; n < std::max(count, 1u); ++n) {
            const std::string name = FrameFileName(dir, n);
            const std::int64_t size = GetFileSizeByName(name);
            if (size < 0) CheckFileAccess(name.c_str(), kFileAccessRead);
            if (size < static_cast<std::int64_t>(bytes))
                throw eFileAccessExcpt(kFileAccessShortRead, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                                       "File %1% could not be read completely.", name);
        }
    }
    Initialize(x, y, resolution, 0, count, imageType, std::string());
    // A constructor that throws runs no destructor: the frame buffers go here.
    try {
        ReadFramesOfDirectory(dir, moveFrames);
    } catch (...) {
        FreeFrames();
        throw;
    }
    modified = false;
}

void CImage::ReadFramesOfDirectory(const std::string& dir, bool moveFrames)
{
    std::string text;
    ReadWholeFile(dir + "Image_Xml.xml", text);
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
    node->ParseXml(text, true);
    SetInfo(node);
    if (framePaging) {
        if (!moveFrames) {
            swapDirectory->deleteOnDestroy = false;
            swapDirectory->path = dir;
        } else if (CreateFoldersOfPath(swapDirectory->path)) {
            for (unsigned n = 0; n < frameCount; ++n) {
                const std::string from = platform::ToNativePath(FrameFileName(dir, n));
                const std::string to = platform::ToNativePath(FrameFileName(swapDirectory->path, n));
                if (std::rename(from.c_str(), to.c_str()) != 0) break;
            }
        }
    } else {
        for (unsigned n = 0; n < frames.size(); ++n) {
            std::FILE* file = std::fopen(platform::ToNativePath(FrameFileName(dir, n)).c_str(), "rb");
            const bool read = file && std::fread(frames[n], 1, frameSize, file) == frameSize;
            if (file) std::fclose(file);
            if (!read)
                throw eFileAccessExcpt(kFileAccessShortRead, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                                       "File %1% could not be read completely.", FrameFileName(dir, n));
        }
    }
}

bool CImage::SaveAsRawImageDirectory(std::string& directory, bool handOver)
{
    if (!framePaging || !swapDirectory.Get()) return false;
    std::string folder;
    try {
        const std::string text = GetInfoForSave()->GetXml();
        folder = WithSeparator(swapDirectory->path);
        swapDirectory->path = folder;
        CreateFoldersOfPath(folder);
        std::string crlf;
        crlf.reserve(text.size());
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        WriteWholeFile(folder + "Image_Xml.xml", crlf);
        WriteProfileValues(folder + "Image.prm", kSection,
                           {{"X", std::to_string(width)},
                            {"Y", std::to_string(height)},
                            {"FrameCount", std::to_string(frameCount)},
                            {"ImageType", std::to_string(type)},
                            {"Resolution", std::to_string(bits)}});
        if (handOver) swapDirectory->deleteOnDestroy = false;
    } catch (...) {
        return false;
    }
    directory = folder.substr(0, folder.size() - 1);
    return true;
}
