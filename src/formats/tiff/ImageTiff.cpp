#include "formats/tiff/ImageTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <vector>

#include "coretal/Trace.h"
#include "formats/FormatCommon.h"
#include "image/DecodeLimits.h"
#include "image/ImageDamage.h"
#include "image/ImageFormatContainer.h"

namespace {

// The handler's trace channel; tracing of this module is off.
CDisabledTrace gTiffTrace("FileFormats", "Tiff", false);

const sModuleDesc& TiffModule()
{
    return kTiffFileModuleDesc;
}

[[noreturn]] void ThrowTiff(const char* templ, const std::string& param = std::string())
{
    throw eTiffFileExcpt(kTiffErrFormat, TiffModule().Id, TiffModule(), templ, param);
}

// The file for the library, with the first error the library reported while
// it worked on it: a file being read is read where it lies (the library
// takes the strips it decodes from it), one being written is made in memory.
struct sTiffStream {
    const CInputFile* input = nullptr;
    std::string data;
    std::uint64_t pos = 0;
    bool writing = false;
    bool failed = false;
    bool quiet = false;
    char message[5001] = {};
    // While rows are decoded: the first warning of the fax decoders, which
    // report a row that ends before its width (or runs past it) as a warning
    // and fill the row out.
    bool keepFaxWarning = false;
    std::string faxWarning;
};

extern "C" int TiffErrorHandler(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* stream = static_cast<sTiffStream*>(user);
    if (!stream->failed) std::vsnprintf(stream->message, sizeof stream->message, format, args);
    stream->failed = true;
    return 1;
}

extern "C" int TiffWarningHandler(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    // Warnings never fail a call; other warnings than the fax decoders'
    // are dropped.
    auto* stream = static_cast<sTiffStream*>(user);
    if (stream->keepFaxWarning && stream->faxWarning.empty() && module && std::strncmp(module, "Fax", 3) == 0) {
        char text[1001] = {};
        std::vsnprintf(text, sizeof text, format, args);
        stream->faxWarning = text;
    }
    return 1;
}

extern "C" tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* s = static_cast<sTiffStream*>(handle);
    if (s->input) {
        if (size < 0) return 0;
        const std::int64_t got = s->input->ReadAt(s->pos, buffer, static_cast<std::size_t>(size));
        if (got < 0) return -1;
        s->pos += static_cast<std::uint64_t>(got);
        return static_cast<tmsize_t>(got);
    }
    if (size < 0 || s->pos >= s->data.size()) return 0;
    const auto count = static_cast<tmsize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), s->data.size() - s->pos));
    std::memcpy(buffer, s->data.data() + s->pos, static_cast<std::size_t>(count));
    s->pos += static_cast<std::uint64_t>(count);
    return count;
}

extern "C" tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* s = static_cast<sTiffStream*>(handle);
    if (!s->writing || s->input || size < 0) return -1;
    try {
        const auto end = s->pos + static_cast<std::uint64_t>(size);
        if (end > s->data.size()) s->data.resize(static_cast<std::size_t>(end));
        std::memcpy(s->data.data() + s->pos, buffer, static_cast<std::size_t>(size));
        s->pos = end;
    } catch (...) {
        return -1;
    }
    return size;
}

extern "C" toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<sTiffStream*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = s->pos;
    if (whence == SEEK_END) base = s->input ? s->input->Size() : s->data.size();
    s->pos = base + offset;
    return s->pos;
}

extern "C" int TiffClose(thandle_t)
{
    return 0;
}

extern "C" toff_t TiffSize(thandle_t handle)
{
    const auto* s = static_cast<sTiffStream*>(handle);
    return s->input ? s->input->Size() : s->data.size();
}

extern "C" int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

extern "C" void TiffUnmap(thandle_t, void*, toff_t)
{
}

// Owner of one open TIFF.
class CTiffPtr {
public:
    CTiffPtr() = default;
    ~CTiffPtr() { Close(); }
    CTiffPtr(const CTiffPtr&) = delete;
    CTiffPtr& operator=(const CTiffPtr&) = delete;
    void Close()
    {
        if (tif) TIFFClose(tif);
        tif = nullptr;
    }
    TIFF* Open(sTiffStream& stream, const char* mode)
    {
        Close();
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) throw std::bad_alloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, TiffErrorHandler, &stream);
        TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarningHandler, &stream);
        // A crafted strip size cannot make the library allocate without bound.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 30);
        tif = TIFFClientOpenExt("tiff", mode, &stream, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                TiffUnmap, options);
        TIFFOpenOptionsFree(options);
        return tif;
    }
    TIFF* tif = nullptr;
};

// Throws the library's first error, if it reported one.
void CheckLibrary(const sTiffStream& stream)
{
    if (stream.failed) ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", stream.message);
}

// The library also reports some problems of a directory through its error
// handler (a tag value it does not know, which it then leaves unset) and
// still reads the directory. When the call succeeded, such a report was a
// warning: it is forgotten and fails nothing. A call that failed reports
// its error.
void AcceptRecovered(sTiffStream& stream, bool succeeded)
{
    if (!succeeded) {
        CheckLibrary(stream);
        return;
    }
    stream.failed = false;
    stream.message[0] = '\0';
}

struct sTiffImage {
    std::uint16_t planar = 1;
    std::uint16_t photometric = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t significantBits = 0;  // from a maximum sample value of the form 2^n - 1, else 0
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::uint32_t tileWidth = 0;
    std::uint16_t orientation = 0;  // the Orientation tag, 0 when the file has none
    std::string description;
    std::string fileName;
};

std::string GetText(TIFF* tif, ttag_t tag)
{
    char* text = nullptr;
    return TIFFGetField(tif, tag, &text) && text ? std::string(text) : std::string();
}

void ReadTiffDescription(TIFF* tif, sTiffImage& d)
{
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric))
        ThrowTiff("Photometric tag could not be retrieved from file %1%", d.fileName);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &d.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &d.sampleFormat);
    // A maximum sample value of all ones below the sample size declares the
    // bits in use (a 12-bit image in 16-bit samples); any other value is a
    // statistic and says nothing about the depth.
    std::uint16_t maximum = 0;
    if (TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &maximum) && maximum != 0 && ((maximum + 1u) & maximum) == 0) {
        unsigned n = 0;
        while ((1u << n) - 1 < maximum) ++n;
        // Eight bits or fewer in 16-bit samples would change the size of a
        // sample in the picture: the samples keep their 16-bit size then.
        if (n < d.bits && (d.bits <= 8 || n > 8)) d.significantBits = static_cast<std::uint16_t>(n);
    }
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.length);
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &d.tileWidth)) d.tileWidth = 0;
    if (!TIFFGetField(tif, TIFFTAG_ORIENTATION, &d.orientation)) d.orientation = 0;
    d.description = GetText(tif, TIFFTAG_IMAGEDESCRIPTION);
    if (const std::uint64_t marks = ImageXmlMarksOverLimit(d.description); marks != 0)
        ThrowTiff(ImageXmlLimitMessage(marks).c_str(), d.fileName);
}

// A row the library could not decode: its line, the file, and the reason
// the library gave (its first error while reading, when it reported one).
[[noreturn]] void ThrowBadLine(sTiffStream& stream, std::uint32_t r, const std::string& fileName)
{
    std::string text = "Bad data read on line " + std::to_string(r) + ". Failed to read file " + fileName;
    // A fax decoder's warning met before the failure (a row that ended
    // early) is part of the cause: the library's texts in the order given.
    std::string reports;
    if (!stream.faxWarning.empty()) reports = stream.faxWarning;
    if (stream.failed && stream.message[0] != '\0')
        reports += (reports.empty() ? "" : "\n") + std::string(stream.message);
    if (!reports.empty()) text += ". Libtiff reports:\n" + reports;
    stream.failed = false;
    stream.message[0] = '\0';
    ThrowTiff("%1%", text);
}

// Turns one decoded row (contiguous samples) into the frame's row r.
void StoreTiffRow(const sTiffImage& d, CImage& image, unsigned frame, std::uint32_t r, const unsigned char* row)
{
    const std::size_t sampleBytes = d.bits == 16 ? 2 : 1;
    const std::size_t rowBytes = std::size_t{image.width} * image.bytesPerPixel;
    unsigned char* destination = image.GetFrameBuffer(frame) + r * rowBytes;
    if (d.bits == 1) {
        for (std::uint32_t j = 0; j < d.width; ++j)
            destination[j] = (row[j / 8] & (0x80 >> (j % 8))) ? 255 : 0;
    } else if (d.samples > 3) {
        const std::size_t pixelBytes = 3 * sampleBytes;
        for (std::uint32_t j = 0; j < d.width; ++j)
            std::memcpy(destination + j * pixelBytes, row + j * d.samples * sampleBytes, pixelBytes);
    } else {
        std::memcpy(destination, row, rowBytes);
    }
    if (image.type == CImage::TypeColour) {
        if (sampleBytes == 1)
            SwapRedBlue8(destination, image.width);
        else
            SwapRedBlue16(reinterpret_cast<std::uint16_t*>(destination), image.width);
    }
    if (d.sampleFormat == SAMPLEFORMAT_INT) {
        // Signed samples move up by half the range, keeping their order.
        if (sampleBytes == 1)
            for (std::size_t j = 0; j < rowBytes; ++j) destination[j] ^= 0x80;
        else
            for (std::size_t j = 0; j < rowBytes / 2; ++j) reinterpret_cast<std::uint16_t*>(destination)[j] ^= 0x8000;
    }
    if (d.photometric == PHOTOMETRIC_MINISWHITE) {
        if (sampleBytes == 1 || d.bits == 1)
            for (std::size_t j = 0; j < rowBytes; ++j) destination[j] = static_cast<unsigned char>(~destination[j]);
        else
            for (std::size_t j = 0; j < rowBytes / 2; ++j) {
                auto* sample = reinterpret_cast<std::uint16_t*>(destination) + j;
                *sample = static_cast<std::uint16_t>(~*sample);
            }
    }
}

// Separate planes (8-bit samples) are read strip by strip: a compressed
// strip gives no access to one of its lines, so each band of rows comes
// whole from one strip of every plane and is interleaved from there.
void ReadTiffFramePlanes(TIFF* tif, sTiffStream& stream, const sTiffImage& d, CImage& image, unsigned frame)
{
    const tmsize_t scanline = TIFFScanlineSize(tif);
    CheckLibrary(stream);
    if (scanline <= 0 || static_cast<std::uint64_t>(scanline) < d.width)
        ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Invalid scanline size");
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > d.length) rowsPerStrip = d.length;
    const std::uint32_t stripsPerPlane = (d.length + rowsPerStrip - 1) / rowsPerStrip;
    if (std::uint64_t{stripsPerPlane} * d.samples > TIFFNumberOfStrips(tif))
        ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Too few strips for the planes of the image");
    const std::size_t bandBytes = static_cast<std::size_t>(scanline) * rowsPerStrip;
    std::vector<std::vector<unsigned char>> bands(d.samples, std::vector<unsigned char>(bandBytes));
    std::vector<unsigned char> row(std::size_t{d.width} * d.samples);
    for (std::uint32_t s = 0; s < stripsPerPlane; ++s) {
        const std::uint32_t first = s * rowsPerStrip;
        const std::uint32_t rows = std::min(rowsPerStrip, d.length - first);
        const std::size_t wanted = static_cast<std::size_t>(scanline) * rows;
        // The library decodes the strip whole (the size given as -1): a
        // strip of raw samples is then taken no further than its byte count
        // says, which a read of a given size would pass (into the strips of
        // the next plane where rows per strip says more rows than the file
        // has strips for).
        if (TIFFVStripSize(tif, rows) != static_cast<tmsize_t>(wanted)) ThrowBadLine(stream, first, d.fileName);
        for (std::uint16_t k = 0; k < d.samples; ++k) {
            const auto strip = static_cast<std::uint32_t>(std::uint64_t{k} * stripsPerPlane + s);
            const tmsize_t got = TIFFReadEncodedStrip(tif, strip, bands[k].data(), -1);
            if (got < 0 || stream.failed) ThrowBadLine(stream, first, d.fileName);
            // A short strip leaves the rest of its band black.
            if (static_cast<std::size_t>(got) < wanted)
                std::fill(bands[k].begin() + got, bands[k].begin() + static_cast<std::ptrdiff_t>(wanted), 0);
        }
        for (std::uint32_t i = 0; i < rows; ++i) {
            const std::size_t offset = static_cast<std::size_t>(scanline) * i;
            for (std::uint16_t k = 0; k < d.samples; ++k) {
                const unsigned char* plane = bands[k].data() + offset;
                for (std::uint32_t j = 0; j < d.width; ++j) row[std::size_t{j} * d.samples + k] = plane[j];
            }
            StoreTiffRow(d, image, frame, first + i, row.data());
        }
    }
}

void ReadTiffFrameLines(TIFF* tif, sTiffStream& stream, const sTiffImage& d, CImage& image, unsigned frame)
{
    if (d.planar != 1) {
        ReadTiffFramePlanes(tif, stream, d, image, frame);
        return;
    }
    const tmsize_t scanline = TIFFScanlineSize(tif);
    CheckLibrary(stream);
    if (scanline <= 0) ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Invalid scanline size");
    const std::size_t sampleBytes = d.bits == 16 ? 2 : 1;
    std::vector<unsigned char> row(static_cast<std::size_t>(scanline));
    // What one decoded row must hold for the copy below.
    const std::size_t needed = d.bits == 1 ? (std::size_t{d.width} + 7) / 8
                                           : std::size_t{d.width} * d.samples * sampleBytes;
    if (row.size() < needed) ThrowTiff("Bad data read on line 0. Failed to read file %1%", d.fileName);
    for (std::uint32_t r = 0; r < d.length; ++r) {
        if (TIFFReadScanline(tif, row.data(), r, 0) < 0 || stream.failed) ThrowBadLine(stream, r, d.fileName);
        StoreTiffRow(d, image, frame, r, row.data());
    }
}

// Whether a description is the image information this program writes (its
// orientation travels there, never in the Orientation tag).
bool IsOwnImageInformation(const std::string& description)
{
    const auto start = description.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || description[start] != '<') return false;
    CXmlTreeNode node("description");
    return node.ParseXml(description, false) && node.GetName() == "image";
}

// Whether the Orientation tag swaps width and height of the picture shown.
bool OrientationSwapsAxes(std::uint16_t tag)
{
    return tag >= ORIENTATION_LEFTTOP && tag <= ORIENTATION_LEFTBOT;
}

// Moves the pixels of one frame (width x height as stored) so that its rows
// run top first as the Orientation tag says the picture is seen; for tags 5
// to 8 the frame is then height pixels wide.
void ApplyTiffOrientation(unsigned char* frame, unsigned width, unsigned height, unsigned bytesPerPixel,
                          std::uint16_t tag)
{
    if (!frame || tag <= ORIENTATION_TOPLEFT || tag > ORIENTATION_LEFTBOT) return;
    const std::size_t bytes = std::size_t{width} * height * bytesPerPixel;
    std::vector<unsigned char> stored(frame, frame + bytes);
    const bool swapped = OrientationSwapsAxes(tag);
    const unsigned shownWidth = swapped ? height : width, shownHeight = swapped ? width : height;
    unsigned char* to = frame;
    for (unsigned y = 0; y < shownHeight; ++y)
        for (unsigned x = 0; x < shownWidth; ++x, to += bytesPerPixel) {
            unsigned r = 0, c = 0;
            switch (tag) {
            case ORIENTATION_TOPRIGHT: r = y, c = width - 1 - x; break;
            case ORIENTATION_BOTRIGHT: r = height - 1 - y, c = width - 1 - x; break;
            case ORIENTATION_BOTLEFT: r = height - 1 - y, c = x; break;
            case ORIENTATION_LEFTTOP: r = x, c = y; break;
            case ORIENTATION_RIGHTTOP: r = height - 1 - x, c = y; break;
            case ORIENTATION_RIGHTBOT: r = height - 1 - x, c = width - 1 - y; break;
            case ORIENTATION_LEFTBOT: r = x, c = width - 1 - y; break;
            default: break;
            }
            std::memcpy(to, stored.data() + (std::size_t{r} * width + c) * bytesPerPixel, bytesPerPixel);
        }
}

const char* PhotometricError(std::uint16_t photometric)
{
    switch (photometric) {
    case 3: return "Photometric palette not yet supported. Failed to read file %1%";
    case 4: return "Photometric MASK not yet supported. Failed to read file %1%";
    case 5: return "Photometric SEPARATED not yet supported. Failed to read file %1%";
    case 6: return "Photometric YCBCR not yet supported. Failed to read file %1%";
    case 8: return "Photometric CIELAB not yet supported. Failed to read file %1%";
    case 32844:
    case 32845: return "Photometric LOGL not yet supported. Failed to read file %1%";
    default: return "Unknown photometric definition. Failed to read file %1%";
    }
}

// The bytes of [begin, end) that no range in covered holds yet; adds them.
std::uint64_t AddUncovered(std::map<std::uint64_t, std::uint64_t>& covered, std::uint64_t begin, std::uint64_t end)
{
    if (begin >= end) return 0;
    // Merges every range that touches [begin, end) into one.
    auto it = covered.upper_bound(begin);
    if (it != covered.begin() && std::prev(it)->second >= begin) --it;
    std::uint64_t already = 0;
    std::uint64_t from = begin, to = end;
    while (it != covered.end() && it->first <= end) {
        const std::uint64_t low = std::max(it->first, begin), high = std::min(it->second, end);
        if (high > low) already += high - low;
        from = std::min(from, it->first);
        to = std::max(to, it->second);
        it = covered.erase(it);
    }
    covered[from] = to;
    return (end - begin) - already;
}

// Whether the directory the library has just read ends past the end of the
// file: the library takes an offset of the next directory that it cannot
// read for the end of the chain, so a file cut there loses its later pages
// without an error.
bool DirectoryEndsPastFile(TIFF* tif, const sTiffStream& stream)
{
    if (!stream.input) return false;
    const std::uint64_t offset = TIFFCurrentDirOffset(tif);
    const bool big = TIFFIsBigTIFF(tif) != 0;
    unsigned char count[8] = {};
    const std::size_t countBytes = big ? 8 : 2;
    if (stream.input->ReadAt(offset, count, countBytes) != static_cast<std::int64_t>(countBytes)) return true;
    std::uint64_t entries = 0;
    for (std::size_t i = 0; i < countBytes; ++i) {
        const std::size_t k = TIFFIsBigEndian(tif) ? countBytes - 1 - i : i;
        entries |= std::uint64_t{count[k]} << (8 * i);
    }
    const std::uint64_t end = offset + countBytes + entries * (big ? 20 : 12) + (big ? 8 : 4);
    return end > stream.input->Size();
}

// A page that is a frame: its directory (counted from 0 along the chain) and
// the strip bytes (within the file) that no earlier frame used.
struct sTiffPage {
    unsigned directory = 0;
    std::uint64_t carried = 0;
    bool ccitt = false;
};

// The strip data of the current directory that no earlier frame covers.
sTiffPage MeasureTiffPage(TIFF* tif, sTiffStream& stream, unsigned directory,
                          std::map<std::uint64_t, std::uint64_t>& covered)
{
    sTiffPage page;
    page.directory = directory;
    const std::uint64_t fileSize = stream.input ? stream.input->Size() : stream.data.size();
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    const std::uint64_t strips = TIFFNumberOfStrips(tif);
    if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) &&
        offsets && counts)
        for (std::uint64_t k = 0; k < strips; ++k) {
            const std::uint64_t begin = std::min(offsets[k], fileSize);
            const std::uint64_t end = std::min(begin + std::min(counts[k], fileSize), fileSize);
            page.carried += AddUncovered(covered, begin, end);
        }
    stream.failed = false;
    page.ccitt = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                 compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
    return page;
}

// The pages that are frames, walking the directory chain once from
// directory 0 (the current one); broken is set when a page the file declares
// could not be read (a file that ends early loses its last pages).
std::vector<sTiffPage> CollectTiffFrames(TIFF* tif, const sTiffImage& first, sTiffStream& stream, bool& broken)
{
    std::map<std::uint64_t, std::uint64_t> covered;
    std::vector<sTiffPage> pages{MeasureTiffPage(tif, stream, 0, covered)};
    broken = DirectoryEndsPastFile(tif, stream);
    for (unsigned directory = 1; !TIFFLastDirectory(tif); ++directory) {
        if (!TIFFReadDirectory(tif)) {
            broken = true;
            break;
        }
        if (DirectoryEndsPastFile(tif, stream)) broken = true;
        sTiffImage d;
        d.fileName = first.fileName;
        try {
            ReadTiffDescription(tif, d);
        } catch (eTiffFileExcpt&) {
            continue; // a page without photometric is no frame
        }
        if (d.width == first.width && d.length == first.length && d.bits == first.bits &&
            d.samples == first.samples && d.planar == first.planar && d.photometric == first.photometric &&
            d.sampleFormat == first.sampleFormat &&
            d.tileWidth == 0)
            pages.push_back(MeasureTiffPage(tif, stream, directory, covered));
    }
    // Errors of later directories only end the page walk.
    stream.failed = false;
    return pages;
}

// Refuses pages whose strips cannot carry them: a page counts only the strip
// bytes (within the file) that no earlier page used, and needs one bit a row
// of them when CCITT-coded, else what DecodedBytesCarried asks (without the
// allowance of a whole load: each page brings its own data); the CCITT-coded
// pages together what StoredCcittBytesNeeded asks.
void CheckTiffPagesCarried(const std::vector<sTiffPage>& pages, const sTiffImage& d, std::uint64_t bytesPerPixel)
{
    const std::uint64_t pageBytes = std::uint64_t{d.width} * d.length * bytesPerPixel;
    unsigned page = 0;
    std::uint64_t faxPages = 0, faxPixels = 0, faxBytes = 0;
    for (const sTiffPage& p : pages) {
        ++page;
        const std::uint64_t carried = p.carried;
        const std::uint64_t needed = p.ccitt ? (std::uint64_t{d.length} + 7) / 8
                                           : (pageBytes + kMaxDecodedBytesPerStoredByte - 1) / kMaxDecodedBytesPerStoredByte;
        if (carried < needed)
            ThrowTiff(("Failed to read file %1%. It is damaged: page " + std::to_string(page) + " of " +
                       std::to_string(d.width) + " x " + std::to_string(d.length) + " pixels needs at least " +
                       std::to_string(needed) + " bytes of strip data of its own, it has " + std::to_string(carried) +
                       (carried == 0 ? " (its strips are those of an earlier page)." : "."))
                          .c_str(),
                      d.fileName);
        if (p.ccitt) {
            ++faxPages;
            faxPixels += std::uint64_t{d.width} * d.length;
            faxBytes += carried;
        }
    }
    // Fax pages decode to far more pixels a byte than other data: together
    // they must be carried at kMaxCcittPixelsPerStoredByte.
    if (faxBytes < StoredCcittBytesNeeded(faxPixels))
        ThrowTiff(("Failed to read file %1%. It is damaged: its " + std::to_string(faxPages) + " fax pages of " +
                   std::to_string(d.width) + " x " + std::to_string(d.length) + " pixels need at least " +
                   std::to_string(StoredCcittBytesNeeded(faxPixels)) + " bytes of coded data, they have " +
                   std::to_string(faxBytes) + ".")
                      .c_str(),
                  d.fileName);
}

// The refusal (a template naming the file as %1%) of a picture whose form
// the reader does not decode, or null: what the header declares decides it.
const char* TiffFormRefusal(const sTiffImage& d)
{
    if (d.planar != 1 && d.bits != 8)
        return "Only planar config 1 is currently supported for other than 8 bps images. Failed to read file %1%";
    if (d.bits != 1 && d.bits != 8 && d.bits != 16)
        return "Only 1, 8 or 16 bits/pixel format is currently supported. Failed to read file %1%";
    if (d.tileWidth != 0) return "Tiled images not supported. Failed to read file %1%";
    if (d.sampleFormat != SAMPLEFORMAT_UINT && d.sampleFormat != SAMPLEFORMAT_VOID &&
        !(d.sampleFormat == SAMPLEFORMAT_INT && d.bits != 1))
        return "Only integer samples are currently supported. Failed to read file %1%";
    const bool grey = d.photometric == PHOTOMETRIC_MINISWHITE || d.photometric == PHOTOMETRIC_MINISBLACK;
    if (!grey && d.photometric != PHOTOMETRIC_RGB) return PhotometricError(d.photometric);
    // Sample layouts that do not fit the image built for them.
    if ((!grey && (d.samples < 3 || d.bits == 1)) || (grey && d.samples != 1))
        return "Samples per pixel do not fit the photometric interpretation. Failed to read file %1%";
    return nullptr;
}

template <typename Work> auto GuardRead(const std::string& name, Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (eTiffFileExcpt&) {
        throw;
    } catch (eFileAccessExcpt&) {
        throw;
    } catch (std::bad_alloc&) {
        throw eTiffFileExcpt(kErrorOutOfMemory, 0, TiffModule(), "Fatal memory allocation error on error reading tiff file %1%",
                             name);
    } catch (...) {
        throw eTiffFileExcpt(kErrorUnexpected, 0, TiffModule(), "Unexpected error reading tiff file %1%", name);
    }
}

bool BeginsWithTiffMark(const CInputFile& file)
{
    unsigned char head[4] = {};
    const std::int64_t got = file.ReadAt(0, head, sizeof head);
    return got > 0 && HasTiffMark(head, static_cast<std::size_t>(got));
}

// Opens the file and reads the description of directory 0.
TIFF* OpenForReading(const std::string& name, CInputFile& file, sTiffStream& stream, CTiffPtr& tiff,
                     sTiffImage& first)
{
    CheckFileAccess(name.c_str(), kFileAccessRead);
    OpenInputFile<eTiffFileExcpt>(TiffModule(), name, file);
    stream.input = &file;
    TIFF* tif = tiff.Open(stream, "r");
    // A file that begins as a TIFF file does and whose first directory the
    // library cannot read is a damaged TIFF file (cut short, most often).
    if (!tif && BeginsWithTiffMark(file))
        ThrowTiff(("File %1% is a damaged TIFF file. Libtiff reports:\n" +
                   std::string(stream.failed ? stream.message : "Cannot read its first directory"))
                      .c_str(),
                  name);
    AcceptRecovered(stream, tif != nullptr);
    if (!tif) ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Cannot open file");
    first.fileName = name;
    ReadTiffDescription(tif, first);
    CheckLibrary(stream);
    return tif;
}

} // namespace

CSafePtr<CImage> LoadTiffImageAndDescription(const char* fileName, std::string& description)
{
    const std::string name = fileName ? fileName : "";
    return GuardRead(name, [&] {
        CInputFile file;
        sTiffStream stream;
        CTiffPtr tiff;
        sTiffImage d;
        TIFF* tif = OpenForReading(name, file, stream, tiff, d);
        description = d.description;
        if (const char* refusal = TiffFormRefusal(d)) ThrowTiff(refusal, name);
        const unsigned type = d.photometric == PHOTOMETRIC_RGB ? CImage::TypeColour : CImage::TypeGrey;
        if (d.width == 0 || d.length == 0 || std::uint64_t{d.width} * d.length > kMaxDecodedPixels)
            ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Invalid image size");
        bool broken = false;
        const std::vector<sTiffPage> pages = CollectTiffFrames(tif, d, stream, broken);
        // The depth is what the header declares, never what the samples of
        // this picture happen to reach: a dark 8-bit picture stays 8-bit.
        const unsigned bits = d.bits == 1 ? 8 : d.significantBits ? d.significantBits : d.bits;
        // Pages may share their strips, so the page count is bounded by what
        // one image may take, not by the file's size.
        const std::uint64_t bytesPerPixel = (type == CImage::TypeColour ? 3u : 1u) * (bits > 8 ? 2u : 1u);
        if (!DecodedImageFits(d.width, d.length, bytesPerPixel, pages.size()))
            ThrowTiff(("Failed to read file %1%. Its " + std::to_string(pages.size()) + " pages of " +
                   std::to_string(d.width) + " x " + std::to_string(d.length) + " pixels take more than the " +
                   std::to_string(kMaxDecodedImageBytes >> 20) + " MB an image may take.")
                      .c_str(),
                  name);
        CheckTiffPagesCarried(pages, d, bytesPerPixel);
        CSafePtr<CImage> image(new CImage(d.width, d.length, bits, 0, static_cast<unsigned>(pages.size()), type));
        image->orientation = 7;
        // Another program's file says with its Orientation tag how its rows
        // are seen; this program's own files keep theirs in the description.
        const std::uint16_t turn =
            d.orientation > ORIENTATION_TOPLEFT && d.orientation <= ORIENTATION_LEFTBOT && !IsOwnImageInformation(d.description)
                ? d.orientation
                : 0;
        // The frames are read in a second walk along the chain from directory 0.
        const bool selected = TIFFSetDirectory(tif, 0) != 0;
        AcceptRecovered(stream, selected);
        if (!selected) ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Cannot read directory");
        unsigned frame = 0, directory = 0;
        std::string faxDamage;
        stream.keepFaxWarning = true;
        for (const sTiffPage& page : pages) {
            for (; directory < page.directory; ++directory) {
                const bool read = TIFFReadDirectory(tif) != 0;
                AcceptRecovered(stream, read);
                if (!read) ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Cannot read directory");
            }
            ReadTiffFrameLines(tif, stream, d, *image, frame);
            if (faxDamage.empty() && !stream.faxWarning.empty())
                faxDamage = "page " + std::to_string(frame + 1) + " could not be decoded whole (libtiff reports: " +
                            stream.faxWarning + ")";
            if (turn) ApplyTiffOrientation(image->GetFrameBuffer(frame), d.width, d.length, image->bytesPerPixel, turn);
            ++frame;
        }
        if (OrientationSwapsAxes(turn)) std::swap(image->width, image->height);
        tiff.Close();
        if (!d.description.empty()) image->SetInfoXmlText(d.description);
        // The pages read are shown, but the picture does not pass for whole.
        std::string damage;
        if (!faxDamage.empty()) damage = "The file " + name + " is damaged: " + faxDamage + ".";
        if (broken)
            damage += (damage.empty() ? "The file " + name + " is damaged or ends early: its" : " Its") +
                      std::string(" later pages could not be read.");
        if (!damage.empty()) SetImageDamageNote(*image, damage);
        return image;
    });
}

CSafePtr<CImage> LoadTiffImage(const char* fileName)
{
    std::string description;
    return LoadTiffImageAndDescription(fileName, description);
}

std::string LoadTiffInfo(const char* fileName)
{
    std::string refusal;
    return LoadTiffInfoAndRefusal(fileName, refusal);
}

std::string LoadTiffInfoAndRefusal(const char* fileName, std::string& refusal)
{
    const std::string name = fileName ? fileName : "";
    refusal.clear();
    return GuardRead(name, [&] {
        CInputFile file;
        sTiffStream stream;
        CTiffPtr tiff;
        sTiffImage d;
        OpenForReading(name, file, stream, tiff, d);
        if (const char* form = TiffFormRefusal(d))
            refusal = eTiffFileExcpt(kTiffErrFormat, TiffModule().Id, TiffModule(), form, name).GetMessage();
        return d.description;
    });
}

void SaveTiffImage(const char* fileName, CImage* image, const char* /*params*/)
{
    const std::string name = fileName ? fileName : "";
    try {
        if (!image || (image->type != CImage::TypeGrey && image->type != CImage::TypeColour) ||
            image->samplesPerPixel == 0)
            ThrowTiff("Image type is not supported by this module. Only BW or RGB images can be saved");
        const bool colour = image->type == CImage::TypeColour;
        CheckFileAccess(name.c_str(), kFileAccessWrite | kFileAccessCreate);
        sTiffStream stream;
        stream.writing = true;
        CTiffPtr tiff;
        TIFF* tif = tiff.Open(stream, "w");
        CheckLibrary(stream);
        if (!tif) ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Cannot open file");
        const unsigned bytesPerSample = image->bytesPerPixel / image->samplesPerPixel;
        const std::size_t rowBytes = std::size_t{image->width} * image->bytesPerPixel;
        for (unsigned t = 0; t < image->frameCount; ++t) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bytesPerSample * 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image->samplesPerPixel);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image->width);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image->height);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            // Fewer bits than the samples hold (12 in 16) travel as the
            // maximum sample value, which the load takes as the depth.
            if (image->bits >= 1 && image->bits < bytesPerSample * 8)
                TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE, static_cast<std::uint16_t>((1u << image->bits) - 1));
            if (t == 0) {
                if (!image->UpdateInfoXmlText().empty())
                    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, image->GetInfoXmlText().c_str());
                const std::string xml = image->info.Get() ? image->info->GetXml() : std::string();
                if (!xml.empty() && xml != "<image/>") {
                    double x = 0, y = 0;
                    if (GetCalibratedPixelSize(*image, x, y)) {
                        if (x != 0) x = 10 / x;
                        if (y != 0) y = 10 / y;
                        if (x != 0 && y != 0) {
                            TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
                            TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
                            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
                        }
                    }
                    std::string text;
                    if (GetGeneralField(*image, "source", text)) TIFFSetField(tif, TIFFTAG_MODEL, text.c_str());
                    if (GetGeneralField(*image, "software", text)) TIFFSetField(tif, TIFFTAG_SOFTWARE, text.c_str());
                    std::string date;
                    GetGeneralField(*image, "date_of_image", date);
                    if (GetGeneralField(*image, "time_of_image", text)) {
                        if (!date.empty()) date += ' ';
                        date += text;
                    }
                    std::replace(date.begin(), date.end(), '-', ':');
                    if (!date.empty()) TIFFSetField(tif, TIFFTAG_DATETIME, date.c_str());
                }
            }
            CheckLibrary(stream);
            const unsigned char* frame = image->GetFrameBuffer(t);
            std::vector<unsigned char> row(std::max<std::size_t>(static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 0)), rowBytes));
            for (unsigned r = 0; r < image->height; ++r) {
                std::memcpy(row.data(), frame + r * rowBytes, rowBytes);
                if (colour) {
                    if (bytesPerSample == 1)
                        SwapRedBlue8(row.data(), image->width);
                    else
                        SwapRedBlue16(reinterpret_cast<std::uint16_t*>(row.data()), image->width);
                }
                if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
                    CheckLibrary(stream);
                    ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Write error");
                }
            }
            if (!TIFFWriteDirectory(tif)) {
                CheckLibrary(stream);
                ThrowTiff("Fatal libtiff error. Libtiff reports:\n%1%", "Write error");
            }
        }
        tiff.Close();
        CheckLibrary(stream);
        WriteOutputFile<eTiffFileExcpt>(TiffModule(), name, stream.data);
    } catch (eTiffFileExcpt&) {
        throw;
    } catch (eFileAccessExcpt&) {
        throw;
    } catch (std::bad_alloc&) {
        throw eTiffFileExcpt(kErrorOutOfMemory, 0, TiffModule(), "Fatal memory allocation error on writing tiff file %1%", name);
    } catch (...) {
        throw eTiffFileExcpt(kErrorUnexpected, 0, TiffModule(), "Unexpected error writing tiff file %1%", name);
    }
}

bool ProbeTiffFile(const char* fileName)
{
    try {
        if (!fileName) return false;
        sTiffStream stream;
        CInputFile file;
        if (!file.Open(fileName)) return false;
        stream.input = &file;
        CTiffPtr tiff;
        // A directory the library read, also after a recovered problem.
        return tiff.Open(stream, "r") != nullptr;
    } catch (...) {
        return false;
    }
}

bool CanSaveTiffImage(CImage* image)
{
    return image && ((image->type == CImage::TypeColour && image->samplesPerPixel == 3) ||
                     (image->type == CImage::TypeGrey && image->samplesPerPixel == 1));
}

int RegisterTiffFormat(bool canSave, bool canLoad)
{
    static int index = -1;
    if (index == -1) {
        index = RegisterImageFormat("tif;tiff", "Tagged Image File Format", canSave ? SaveTiffImage : nullptr,
                                    canLoad ? LoadTiffImage : nullptr, CanSaveTiffImage, ProbeTiffFile, LoadTiffInfo,
                                    nullptr);
        SetImageFormatRefusalReader(index, LoadTiffInfoAndRefusal);
    }
    return index;
}
