/*
 * Gives the format handlers their common ground: writer parameters taken from XML, numbers read
 * and written independently of the locale, calibration in the image XML, file input and a figure
 * for the available memory. The parameter and calibration lookups answer false when something is
 * absent, which leaves the default to the caller. CInputFile takes the size when it opens a file
 * and clips later reads to it. The memory figure comes through a replaceable function pointer that
 * the whole process shares.
 */
#include "formats/FormatCommon.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "coretal/AtomicFile.h"
#include "coretal/StdFilePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/XmlChildren.h"
#include "image/dicom/ImageDcm.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/png/ImagePng.h"
#include "formats/tiff/ImageTiff.h"

bool ReadFormatParamText(const char* params, const char* key, const char* param, std::string& value)
{
    if (!params) return false;
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode());
    if (!root->ParseXml(params)) return false;
    // Both forms end at the same check: a wrapped text is first narrowed to the entry named by
    // key, while a bare one has to carry that name itself. value is not touched until the
    // parameter's text has been found.
    if (root->GetName() == "all_image_format_params") {
        CSafePtr<CXmlTreeNode> wrapper = root;
        root = wrapper->GetChildByAttribute("image_format_params", "name", key);
        if (!root.Get()) return false;
    }
    if (root->GetName() != "image_format_params" || root->AttributeValue("name") != key) return false;
    CSafePtr<CXmlTreeNode> node = root->GetChildByAttribute("param", "name", param);
    if (!node.Get()) return false;
    CSafePtr<CXmlTreeNode> valueNode = node->GetChild("value");
    if (!valueNode.Get()) return false;
    value = valueNode->GetValue();
    return true;
}

namespace {

// The number text at the start of TEXT as strtod would take it, with "," read as ".".
std::string LeadingNumber(const std::string& text)
{
    // Cuts the text down to its number: " 1,5e3 mm" becomes "1.5e3", and "2e+" becomes "2" because
    // no digit follows the exponent's sign. A second point, or a point after the exponent, ends
    // the number.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool point = false;
    bool exponent = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else if ((c == '.' || c == ',') && !point && !exponent) {
            number += '.';
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && number.find_first_of("0123456789") != std::string::npos) {
            // Only a complete exponent counts.
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
            if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) break;
            number += 'e';
            if (text[i + 1] == '+' || text[i + 1] == '-') number += text[++i];
            exponent = true;
        } else {
            break;
        }
    }
    return number;
}

std::string FormatWith(const char* format, double value)
{
    // The formats used here never depend on the locale but for the decimal point.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    std::string text(buffer);
    const char point = std::localeconv()->decimal_point[0];
    if (point != '.')
        for (char& c : text)
            if (c == point) c = '.';
    return text;
}

} // namespace

double ParseCDouble(const std::string& text)
{
    const std::string number = LeadingNumber(text);
    double value = 0;
    const char* begin = number.c_str();
    // from_chars refuses a leading plus, so it is stepped over. An empty text or a value out of
    // range sets an error code and gives 0.
    if (*begin == '+') ++begin;
    const auto result = std::from_chars(begin, number.c_str() + number.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

long ParseCLong(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Tests for overflow before multiplying: value * 10 + digit fits only while value is at
        // most (max - digit) / 10. A longer number stops at the largest or smallest long, as with
        // strtol.
        if (value > (__LONG_MAX__ - digit) / 10) return negative ? -__LONG_MAX__ - 1 : __LONG_MAX__;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string FormatG(double value)
{
    return FormatWith("%g", value);
}

std::string FormatF(double value)
{
    return FormatWith("%f", value);
}

unsigned char* SwapRedBlue8(unsigned char* buffer, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, buffer += 3) std::swap(buffer[0], buffer[2]);
    return buffer;
}

std::uint16_t* SwapRedBlue16(std::uint16_t* buffer, std::size_t count)
{
    // Rows inside scanline buffers need not be aligned: samples move as bytes.
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    // A pixel is six bytes. Bytes 0 and 1 of the first sample trade places with 4 and 5 of the
    // third, so the byte order within a sample stays.
    for (std::size_t i = 0; i < count; ++i, bytes += 6) {
        std::swap(bytes[0], bytes[4]);
        std::swap(bytes[1], bytes[5]);
    }
    return buffer + 3 * count;
}

bool GetCalibratedPixelSize(const CImage& image, double& width, double& height)
{
    if (!image.info.Get()) return false;
    CSafePtr<CXmlTreeNode> calibration = image.info->GetChild("calibration");
    if (!calibration.Get()) return false;
    std::size_t pos = 0;
    if (!calibration->FindChild("pixel_width", true, nullptr, 0, pos) ||
        !calibration->FindChild("pixel_height", true, nullptr, 0, pos))
        return false;
    // Both results stay untouched on every false return. A text without a number reads as 0, so a
    // true result does not promise a size above 0.
    width = std::fabs(ParseCDouble(calibration->GetAttributeChildValue("pixel_width")));
    height = std::fabs(ParseCDouble(calibration->GetAttributeChildValue("pixel_height")));
    return true;
}

bool HasCalibratedPixelWidth(const CImage& image)
{
    if (!image.info.Get()) return false;
    CSafePtr<CXmlTreeNode> calibration = image.info->GetChild("calibration");
    std::size_t pos = 0;
    return calibration.Get() && calibration->FindChild("pixel_width", true, nullptr, 0, pos);
}

void SetCalibratedPixelSize(CImage& image, const std::string& width, const std::string& height)
{
    if (!image.info.Get()) image.info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    CSafePtr<CXmlTreeNode> calibration = GetOrAddElementChild(image.info, "calibration");
    SetAttributeChildText(calibration, "pixel_width", width);
    SetAttributeChildText(calibration, "pixel_height", height);
    calibration->SetModified(true);
}

bool GetGeneralField(const CImage& image, const char* name, std::string& text)
{
    if (!image.info.Get()) return false;
    CSafePtr<CXmlTreeNode> general = image.info->GetChild("general");
    std::size_t pos = 0;
    if (!general.Get() || !general->FindChild(name, true, nullptr, 0, pos)) return false;
    text = general->GetAttributeChildValue(name);
    return true;
}

bool ReadFileContent(const std::string& name, std::string& content)
{
    CStdFilePtr file(platform::ToNativePath(name).c_str(), "rb");
    if (!file.Get()) return false;
    // Cleared only after the file has opened. A read error returns false with the part read so far
    // still in content.
    content.clear();
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.Get())) > 0) content.append(buffer, got);
    return !std::ferror(file.Get());
}

CInputFile::~CInputFile()
{
    if (Descriptor >= 0) close(Descriptor);
}

bool CInputFile::Open(const std::string& name)
{
    if (Descriptor >= 0) close(Descriptor);
    Descriptor = open(platform::ToNativePath(name).c_str(), O_RDONLY | O_CLOEXEC);
    FileSize = 0;
    if (Descriptor < 0) return false;
    struct stat status {};
    // Only a regular file passes, since the size that clips every read comes from st_size, which
    // gives no such length for a pipe or a device.
    if (fstat(Descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(Descriptor);
        Descriptor = -1;
        return false;
    }
    FileSize = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::int64_t CInputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (Descriptor < 0) return -1;
    if (offset >= FileSize || count == 0) return 0;
    // Clips the request by subtracting, which cannot overflow as offset + count could: of 20 bytes
    // asked for at offset 90 in a file of 100, 10 are read.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, FileSize - offset));
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the file position alone, so calls do not depend on each other's order. It
        // may return fewer bytes than asked, hence the loop; 0 here means that the file has become
        // shorter since Open.
        const ssize_t got = pread(Descriptor, static_cast<char*>(buffer) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::string CInputFile::Bytes(std::uint64_t offset, std::size_t count) const
{
    if (offset >= FileSize) return std::string();
    // The clip comes before the allocation, so a huge count takes no more memory than the file has
    // bytes left.
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, FileSize - offset)), '\0');
    const std::int64_t got = ReadAt(offset, bytes.data(), bytes.size());
    if (got < 0) throw std::runtime_error("the file cannot be read");
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

void SaveOutputFile(const std::string& name, const std::string& bytes)
{
    SaveFileAtomically(name, bytes);
}

void RegisterAllImageFormats()
{
    RegisterD32Format(true, true);
    RegisterJpeg2000Format(true, true);
    RegisterJpegFormat(true, true);
    RegisterPngFormat(true, true);
    RegisterMngFormat(true, true);
    RegisterTiffFormat(true, true);
    RegisterBmpFormat(true, true);
    RegisterDicomFormat(true, true);
}

namespace {

std::uint64_t SystemAvailableMemory()
{
    std::uint64_t available = 0;
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    // Reads name, number and unit in turn and stops at the first entry that does not fit this
    // pattern. The figures count units of 1024 bytes.
    while (info >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            available = kilobytes * 1024;
            break;
        }
    }
    rlimit limit{};
    // An address-space limit below the system's figure wins: 8 GB available under a limit of 2 GB
    // gives 2 GB. The limit also stands in when /proc/meminfo gave nothing.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (available == 0 || limit.rlim_cur < available))
        available = limit.rlim_cur;
    return available;
}

// Never null: SetAvailableMemoryProbe puts the system's function back when it is given null, so
// AvailableMemoryBytes calls it unchecked.
std::uint64_t (*gAvailableMemoryProbe)() = SystemAvailableMemory;

} // namespace

std::uint64_t AvailableMemoryBytes() { return gAvailableMemoryProbe(); }

void SetAvailableMemoryProbe(std::uint64_t (*probe)()) { gAvailableMemoryProbe = probe ? probe : SystemAvailableMemory; }
