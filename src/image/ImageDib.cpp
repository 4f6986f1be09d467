#include "image/ImageDib.h"

#include "image/DecodeLimits.h"
#include "image/Image.h"
#include "image/ImageFiles.h"
#include "image/ImageFormatContainer.h"
#include "image/XmlChildren.h"

#include "coretal/AtomicFile.h"
#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "coretal/StdFilePtr.h"
#include "coretal/TextConversions.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kDibErrAccess = 0x200001;
constexpr std::uint32_t kDibErrNotDib = 0x200002;
constexpr std::uint32_t kDibErrCorrupted = 0x200003;
constexpr std::uint32_t kDibErrUnsupported = 0x200004;
constexpr std::uint16_t kBmSignature = 0x4D42;
// Largest bitmap converted, in pixels.
constexpr std::uint64_t kMaxDibPixels = kMaxDecodedFramePixels;

[[noreturn]] void ThrowDib(std::uint32_t error, const std::string& templ, const std::string& param = std::string())
{
    throw eDibFileExcpt(error, kDibFileModuleDesc.Id, kDibFileModuleDesc, templ, param);
}

[[noreturn]] void ThrowCorrupted()
{
    ThrowDib(kDibErrCorrupted, "Bitmap data is truncated or corrupted.");
}

// Size of the header forms (BITMAPV2INFOHEADER and later) that hold the red,
// green and blue masks themselves, after the 40 bytes of the first form.
constexpr std::uint32_t kDibHeaderWithMasks = 52;

// Where the parts of a packed DIB lie, checked against the block's size.
struct DibLayout {
    unsigned width = 0;
    unsigned height = 0;
    bool topDown = false;
    unsigned tableEntries = 0; // colour-table entries that are read
    const tagRGBQUAD* table = nullptr;
    const unsigned char* pixels = nullptr;
    std::size_t stride = 0; // bytes of one padded row
};

DibLayout Measure(const tagBITMAPINFOHEADER* h, std::size_t size, unsigned maxTable, std::size_t pixelOffset)
{
    DibLayout layout;
    if (size < sizeof(tagBITMAPINFOHEADER) || h->biSize < sizeof(tagBITMAPINFOHEADER) || h->biSize > size)
        ThrowCorrupted();
    if (h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN) ThrowCorrupted();
    layout.width = static_cast<unsigned>(h->biWidth);
    layout.topDown = h->biHeight < 0;
    layout.height = static_cast<unsigned>(layout.topDown ? -h->biHeight : h->biHeight);
    if (static_cast<std::uint64_t>(layout.width) * layout.height > kMaxDibPixels) ThrowCorrupted();
    const auto* base = reinterpret_cast<const unsigned char*>(h);
    std::uint64_t tableBytes = 0;
    if (maxTable) {
        layout.tableEntries = h->biClrUsed == 0 ? maxTable : std::min<std::uint32_t>(h->biClrUsed, maxTable);
        tableBytes = std::uint64_t{4} * layout.tableEntries;
    } else if (h->biCompression == 3) {
        // Three colour masks after a 40-byte header; the later header forms
        // hold them inside the header.
        tableBytes = h->biSize >= kDibHeaderWithMasks ? 0 : 12;
    } else {
        tableBytes = std::uint64_t{4} * h->biClrUsed;
    }
    const std::uint64_t tableEnd = h->biSize + tableBytes;
    if (tableEnd > size && (maxTable || !pixelOffset)) ThrowCorrupted();
    // Pixels given a place inside the header, its colour masks or its
    // colour table would show those bytes as picture rows. (A colour table
    // of a bitmap without palette is optional: pixels may begin where it
    // would be.) Only a file gives the place, as an offset from its start.
    const std::uint64_t ownBytes = maxTable || h->biCompression == 3 ? tableEnd : h->biSize;
    if (pixelOffset && pixelOffset < ownBytes)
        ThrowDib(kDibErrCorrupted,
                 "Bitmap data is corrupted: its pixel data are said to begin at byte " +
                     std::to_string(pixelOffset + sizeof(tagBITMAPFILEHEADER)) + " of the file, inside its " +
                     (pixelOffset < h->biSize ? "header" : maxTable ? "colour table" : "colour masks") +
                     ", which end at byte " + std::to_string(ownBytes + sizeof(tagBITMAPFILEHEADER)) + ".");
    layout.table = reinterpret_cast<const tagRGBQUAD*>(base + h->biSize);
    const std::uint64_t pixelStart = pixelOffset ? pixelOffset : tableEnd;
    layout.stride = static_cast<std::size_t>((static_cast<std::uint64_t>(layout.width) * h->biBitCount + 31) / 32 * 4);
    if (pixelStart > size || static_cast<std::uint64_t>(layout.stride) * layout.height > size - pixelStart)
        ThrowCorrupted();
    layout.pixels = base + pixelStart;
    return layout;
}

// The DIB row that becomes stored row r of the frame: bottom-up DIBs keep
// their order, top-down ones are turned so the stored rows stay bottom first.
const unsigned char* DibRow(const DibLayout& l, unsigned r)
{
    const unsigned source = l.topDown ? l.height - 1 - r : r;
    return l.pixels + l.stride * source;
}

bool TableIsGrey(const tagRGBQUAD* table, unsigned entries)
{
    for (unsigned i = 0; i < entries; ++i) {
        tagRGBQUAD q;
        std::memcpy(&q, table + i, sizeof q);
        if (q.rgbBlue != q.rgbGreen || q.rgbBlue != q.rgbRed) return false;
    }
    return true;
}

// Converts a palette DIB of 1, 4 or 8 bits; forceColour makes a colour image
// whatever the table holds.
CSafePtr<CImage> PaletteToImage(const tagBITMAPINFOHEADER* h, std::size_t size, std::size_t pixelOffset,
                                unsigned bitsPerPixel, bool forceColour)
{
    const unsigned maxTable = 1u << bitsPerPixel;
    const DibLayout l = Measure(h, size, maxTable, pixelOffset);
    std::vector<tagRGBQUAD> table(maxTable, tagRGBQUAD{0, 0, 0, 0});
    std::memcpy(table.data(), l.table, sizeof(tagRGBQUAD) * l.tableEntries);
    const bool grey = !forceColour && TableIsGrey(table.data(), l.tableEntries);
    CSafePtr<CImage> image(grey ? new CImage(l.width, l.height, 8, 1, CImage::TypeGrey)
                                : new CImage(l.width, l.height, 8, 3, CImage::TypeColour));
    unsigned char* frame = image->GetFrameBuffer(0);
    // Compression 3 means bit fields only for 16 and 32 bits; a palette
    // bitmap so marked is coded otherwise (1-bit OS/2 bitmaps: Huffman), and
    // its pixels cannot be read here.
    if (h->biCompression != 0) ThrowDib(kDibErrUnsupported, "Unsupported compression.");
    const unsigned bpp = image->bytesPerPixel;
    const unsigned mask = maxTable - 1;
    for (unsigned r = 0; r < l.height; ++r) {
        const unsigned char* src = DibRow(l, r);
        unsigned char* out = frame + static_cast<std::size_t>(r) * l.width * bpp;
        for (unsigned x = 0; x < l.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bitsPerPixel;
            const unsigned shift = 8 - bitsPerPixel - static_cast<unsigned>(bit % 8);
            const tagRGBQUAD& q = table[(src[bit / 8] >> shift) & mask];
            if (grey) {
                out[x] = q.rgbBlue;
            } else {
                out[3 * x] = q.rgbBlue;
                out[3 * x + 1] = q.rgbGreen;
                out[3 * x + 2] = q.rgbRed;
            }
        }
    }
    return image;
}

// One colour channel of a 16- or 32-bit pixel: where its bits lie and how
// many there are.
struct DibChannel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t top = 0; // largest value of the channel's bits; 0 for an empty mask
};

DibChannel ChannelOfMask(std::uint32_t mask, unsigned bitsPerPixel)
{
    DibChannel channel;
    if (mask == 0) return channel;
    if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0)
        ThrowDib(kDibErrUnsupported, "Bit-field masks reach beyond the pixel's bits.");
    channel.mask = mask;
    while (((mask >> channel.shift) & 1u) == 0) ++channel.shift;
    const std::uint32_t bits = mask >> channel.shift;
    if ((bits & (bits + 1)) != 0) ThrowDib(kDibErrUnsupported, "Bit-field masks that are not contiguous are not supported.");
    channel.top = bits;
    return channel;
}

// The red, green and blue channels of a 16- or 32-bit DIB: the masks of a
// bit-field DIB (after a 40-byte header, or inside a longer one), else the
// fixed 5-5-5 and 8-8-8 layouts.
void DibChannels(const tagBITMAPINFOHEADER* h, std::size_t size, DibChannel channels[3])
{
    std::uint32_t masks[3] = {0, 0, 0};
    if (h->biCompression == 3) {
        const std::size_t at = h->biSize >= kDibHeaderWithMasks ? sizeof(tagBITMAPINFOHEADER) : h->biSize;
        if (at + sizeof masks > size) ThrowCorrupted();
        std::memcpy(masks, reinterpret_cast<const unsigned char*>(h) + at, sizeof masks);
    } else if (h->biBitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    for (int i = 0; i < 3; ++i) channels[i] = ChannelOfMask(masks[i], h->biBitCount);
}

// A channel's value spread over 0 .. 255: its bits repeated from the top of
// the byte down, so that 0 stays 0 and the largest value becomes 255 (a
// channel of more than 8 bits gives its top 8).
inline unsigned char ScaleDibChannel(std::uint32_t pixel, const DibChannel& channel)
{
    if (channel.top == 0) return 0;
    const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
    const int bits = std::bit_width(channel.top);
    std::uint32_t out = 0;
    for (int position = 8 - bits; position > -bits; position -= bits)
        out |= position >= 0 ? value << position : value >> -position;
    return static_cast<unsigned char>(out & 0xFF);
}

// A 16-bit pixel of the 5-5-5 layout (red 0x7C00, green 0x03E0, blue
// 0x001F, without masks or with these masks): each 5-bit value shifted left
// by 3 into its byte, so that 31 gives 248.
bool IsDib555(const tagBITMAPINFOHEADER* h, const DibChannel channels[3])
{
    return h->biBitCount == 16 && channels[0].mask == 0x7C00 && channels[1].mask == 0x03E0 &&
           channels[2].mask == 0x001F;
}

CSafePtr<CImage> ConvertDib(const tagBITMAPINFOHEADER* h, std::size_t size, std::size_t pixelOffset)
{
    switch (h->biBitCount) {
    case 1: return PaletteToImage(h, size, pixelOffset, 1, false);
    case 4: return PaletteToImage(h, size, pixelOffset, 4, true);
    case 8: return PaletteToImage(h, size, pixelOffset, 8, false);
    default: break;
    }
    const DibLayout l = Measure(h, size, 0, pixelOffset);
    DibChannel channels[3]; // red, green, blue
    if (h->biBitCount != 24) DibChannels(h, size, channels);
    const bool fiveFiveFive = h->biBitCount != 24 && IsDib555(h, channels);
    CSafePtr<CImage> image(new CImage(l.width, l.height, 8, 3, CImage::TypeColour));
    unsigned char* frame = image->GetFrameBuffer(0);
    for (unsigned r = 0; r < l.height; ++r) {
        const unsigned char* src = DibRow(l, r);
        unsigned char* out = frame + static_cast<std::size_t>(r) * l.width * 3;
        if (h->biBitCount == 24) {
            image->WriteFramePixels(0, src, l.width, r * l.width);
            continue;
        }
        const unsigned bytes = h->biBitCount / 8u;
        if (fiveFiveFive) {
            for (unsigned x = 0; x < l.width; ++x) {
                const std::uint32_t v = src[2 * x] | (static_cast<std::uint32_t>(src[2 * x + 1]) << 8);
                out[3 * x] = static_cast<unsigned char>((v & 0x001F) << 3);
                out[3 * x + 1] = static_cast<unsigned char>(((v >> 5) & 0x1F) << 3);
                out[3 * x + 2] = static_cast<unsigned char>(((v >> 10) & 0x1F) << 3);
            }
            continue;
        }
        // Other masks (5-6-5 and the like): each channel spread over the
        // full byte, as shifting would give wrong colours.
        for (unsigned x = 0; x < l.width; ++x) {
            std::uint32_t v = 0;
            for (unsigned b = 0; b < bytes; ++b) v |= static_cast<std::uint32_t>(src[bytes * x + b]) << (8 * b);
            out[3 * x] = ScaleDibChannel(v, channels[2]);
            out[3 * x + 1] = ScaleDibChannel(v, channels[1]);
            out[3 * x + 2] = ScaleDibChannel(v, channels[0]);
        }
    }
    return image;
}

CSafePtr<CImage> ConvertChecked(const tagBITMAPINFOHEADER* h, std::size_t size, std::size_t pixelOffset)
{
    if (!h) ThrowDib(kErrorUnexpected, "Unknown failure converting bitmap to image");
    if (size < sizeof(tagBITMAPINFOHEADER)) ThrowCorrupted();
    if (h->biCompression != 0 && h->biCompression != 3) ThrowDib(kDibErrUnsupported, "Unsupported compression.");
    switch (h->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: ThrowDib(kDibErrUnsupported, "Unsupported bit count.");
    }
    CSafePtr<CImage> image;
    try {
        image = ConvertDib(h, size, pixelOffset);
    } catch (eDibFileExcpt&) {
        throw;
    } catch (...) {
        throw eDibFileExcpt(kErrorUnexpected, 0, kDibFileModuleDesc, "Unexpected error converting bitmap to image",
                            std::string());
    }
    if (!image.Get())
        throw eDibFileExcpt(kErrorUnexpected, 0, kDibFileModuleDesc, "Unknown failure converting bitmap to image",
                            std::string());
    return image;
}

CSafePtr<CImage> ConvertIfCount(const tagBITMAPINFOHEADER* h, std::size_t size, unsigned count)
{
    if (!h || h->biBitCount != count) return CSafePtr<CImage>();
    return ConvertDib(h, size, 0);
}

// Pixel size in millimetres from pixels per metre, as "%g" text.
std::string ResolutionToPixelSize(std::int32_t pelsPerMeter)
{
    return DoubleToTextG(1000.0 / pelsPerMeter, 6);
}

// Pixels per metre from a pixel size text; 0 for a size that gives none.
std::int32_t PixelSizeToResolution(const std::string& text)
{
    double value = 0;
    if (!TextToDouble(text, value)) value = StrToDoubleC(text.c_str());
    value = std::fabs(value);
    if (!(value > 0) || value >= 2147483) return 0;
    const double resolution = std::trunc(1000.0 / value);
    if (!(resolution < 2147483647.0)) return 0;
    return static_cast<std::int32_t>(resolution);
}

void AddCalibration(const CSafePtr<CXmlTreeNode>& root, const tagBITMAPINFOHEADER& h)
{
    GetOrAddElementChild(root, "general");
    if (h.biXPelsPerMeter == 0 || h.biYPelsPerMeter == 0) return;
    CSafePtr<CXmlTreeNode> calibration = GetOrAddElementChild(root, "calibration");
    SetAttributeChildText(calibration, "pixel_width", ResolutionToPixelSize(h.biXPelsPerMeter));
    SetAttributeChildText(calibration, "pixel_height", ResolutionToPixelSize(h.biYPelsPerMeter));
}

template <typename Body> auto GuardDib(const std::string& fileName, bool writing, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (eFileAccessExcpt&) {
        throw;
    } catch (eDibFileExcpt&) {
        throw;
    } catch (...) {
        throw eDibFileExcpt(kErrorUnexpected, 0, kDibFileModuleDesc,
                            writing ? "Unexpected error writing DIB file %1%" : "Unexpected error reading DIB file %1%",
                            fileName);
    }
}

// Whether a header of this size is an OS/2 2.x bitmap's: 16 to 64 bytes,
// less the sizes of Windows' own forms in that range (40, 52 and 56).
bool IsOs2HeaderSize(std::uint32_t size)
{
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

// The coding a bitmap's compression field names, as a message shows it; an
// OS/2 2.x bitmap numbers its codings 3 and 4 otherwise.
std::string DibCompressionName(std::uint32_t compression, std::uint32_t headerSize)
{
    if (IsOs2HeaderSize(headerSize)) {
        if (compression == 3) return "Huffman 1D (compression 3 of an OS/2 2.x bitmap)";
        if (compression == 4) return "24-bit run lengths (compression 4 of an OS/2 2.x bitmap, RLE24)";
    }
    switch (compression) {
    case 1: return "8-bit run lengths (compression 1, RLE8)";
    case 2: return "4-bit run lengths (compression 2, RLE4)";
    case 3: return "bit fields (compression 3), which mean nothing for a palette bitmap";
    case 4: return "JPEG (compression 4)";
    case 5: return "PNG (compression 5)";
    case 6: return "bit fields with alpha (compression 6)";
    default: return "an unknown compression (" + std::to_string(compression) + ")";
    }
}

// The refusal (a template naming the file as %1%) of a bitmap whose coding
// or pixel size the reader does not decode, or "".
std::string DibFormRefusal(const tagBITMAPINFOHEADER& header)
{
    // Bit fields are a coding of 16 and 32-bit (and here 24-bit) pixels
    // only, and not one of OS/2 bitmaps; no other coding is read.
    const bool palette = header.biBitCount <= 8;
    if (header.biCompression != 0 && (palette || header.biCompression != 3 || IsOs2HeaderSize(header.biSize)))
        return "Unsupported compression. The file %1% is coded with " +
               DibCompressionName(header.biCompression, header.biSize) + ", which this program cannot read.";
    switch (header.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return std::string();
    default:
        return "Unsupported bit count. The file %1% has " + std::to_string(header.biBitCount) +
               " bits per pixel, which this program cannot read.";
    }
}

// The open file, its header and its BITMAPINFO block (steps shared by the
// load and load-info functions).
struct BmpFile {
    CStdFilePtr file;
    tagBITMAPFILEHEADER fileHeader{};
    std::vector<unsigned char> info; // the bytes between the file header and the pixels
    long long fileSize = 0;
    const tagBITMAPINFOHEADER* Header() const
    {
        return reinterpret_cast<const tagBITMAPINFOHEADER*>(info.data());
    }
};

void OpenBmp(BmpFile& bmp, const std::string& name)
{
    if (!bmp.file.Reopen(platform::ToNativePath(name).c_str(), "rb")) {
        CheckImageFileAccess(name, false);
        ThrowDib(kDibErrAccess, "Unknown error on trying to access path %1%", name);
    }
    if (std::fread(&bmp.fileHeader, 1, sizeof bmp.fileHeader, bmp.file.Get()) != sizeof bmp.fileHeader ||
        bmp.fileHeader.bfType != kBmSignature)
        ThrowDib(kDibErrNotDib, "File %1% is not valid DIB file.", name);
    bmp.fileSize = StreamSize(bmp.file.Get());
    // The shorter headers of OS/2 bitmaps (12 bytes, or 16 to 39) lay their
    // fields out otherwise: such a file is a bitmap, of a kind not read here.
    std::uint32_t headerSize = 0;
    if (std::fread(&headerSize, 1, sizeof headerSize, bmp.file.Get()) == sizeof headerSize &&
        (headerSize == 12 || (headerSize >= 16 && headerSize < sizeof(tagBITMAPINFOHEADER))))
        ThrowDib(kDibErrUnsupported,
                 "File %1% is an OS/2 bitmap (a " + std::to_string(headerSize) +
                     "-byte header), which this program cannot read.",
                 name);
    if (std::fseek(bmp.file.Get(), sizeof bmp.fileHeader, SEEK_SET) != 0)
        ThrowDib(kDibErrNotDib, "File %1% is not valid DIB file.", name);
    const std::uint32_t offset = bmp.fileHeader.bfOffBits;
    // The pixels begin after the file header and the 40-byte info header at
    // least, and within the file.
    if (offset < sizeof(tagBITMAPFILEHEADER) + sizeof(tagBITMAPINFOHEADER) || bmp.fileSize < 0 ||
        offset > static_cast<unsigned long long>(bmp.fileSize))
        ThrowDib(kDibErrNotDib, "File %1% is not valid DIB file.", name);
    bmp.info.resize(offset - sizeof(tagBITMAPFILEHEADER));
    if (std::fread(bmp.info.data(), 1, bmp.info.size(), bmp.file.Get()) != bmp.info.size())
        ThrowDib(kDibErrNotDib, "File %1% is not valid DIB file.", name);
    if (bmp.Header()->biSize < sizeof(tagBITMAPINFOHEADER) || bmp.Header()->biSize > bmp.info.size())
        ThrowDib(kDibErrNotDib, "File %1% is not valid DIB file.", name);
}

// The checks of the header against the file that the load makes before it
// reads a pixel, for the load and the folder scan alike: the width and
// height, the colour table and masks, and where the pixel rows lie and that
// the file holds them (a file cut short). Throws what the load throws.
void CheckBmpLayout(const BmpFile& bmp)
{
    const tagBITMAPINFOHEADER& header = *bmp.Header();
    const std::uint64_t pixelOffset = bmp.fileHeader.bfOffBits;
    if (header.biBitCount == 24) {
        // Read straight from the file: a table or masks play no part.
        if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) ThrowCorrupted();
        const auto width = static_cast<std::uint64_t>(header.biWidth);
        const std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
        const std::uint64_t stride = (3 * width + 3) / 4 * 4;
        if (width * height > kMaxDibPixels || stride * height > static_cast<std::uint64_t>(bmp.fileSize) - pixelOffset)
            ThrowCorrupted();
        return;
    }
    // The DIB after the file header, of which the header block is read: the
    // pixels begin where the block ends.
    const std::size_t dibSize = static_cast<std::size_t>(bmp.fileSize) - sizeof(tagBITMAPFILEHEADER);
    const unsigned maxTable = header.biBitCount <= 8 ? 1u << header.biBitCount : 0u;
    Measure(bmp.Header(), dibSize, maxTable, bmp.info.size());
    if (header.biBitCount == 16 || header.biBitCount == 32) {
        DibChannel channels[3];
        DibChannels(bmp.Header(), bmp.info.size(), channels);
    }
}

} // namespace

CSafePtr<CImage> DibToImage(const tagBITMAPINFOHEADER* header, std::size_t size)
{
    return ConvertChecked(header, size, 0);
}

CSafePtr<CImage> Dib1ToImage(const tagBITMAPINFOHEADER* h, std::size_t size) { return ConvertIfCount(h, size, 1); }
CSafePtr<CImage> Dib4ToImage(const tagBITMAPINFOHEADER* h, std::size_t size) { return ConvertIfCount(h, size, 4); }
CSafePtr<CImage> Dib8ToImage(const tagBITMAPINFOHEADER* h, std::size_t size) { return ConvertIfCount(h, size, 8); }
CSafePtr<CImage> Dib16ToImage(const tagBITMAPINFOHEADER* h, std::size_t size) { return ConvertIfCount(h, size, 16); }
CSafePtr<CImage> Dib24ToImage(const tagBITMAPINFOHEADER* h, std::size_t size) { return ConvertIfCount(h, size, 24); }
CSafePtr<CImage> Dib32ToImage(const tagBITMAPINFOHEADER* h, std::size_t size) { return ConvertIfCount(h, size, 32); }

CSafePtr<CImage> LoadBmpImage(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardDib(name, false, [&] {
        BmpFile bmp;
        OpenBmp(bmp, name);
        const tagBITMAPINFOHEADER header = *bmp.Header();
        const std::string refusal = DibFormRefusal(header);
        if (!refusal.empty()) ThrowDib(kDibErrUnsupported, refusal, name);
        CheckBmpLayout(bmp);
        CSafePtr<CImage> image;
        if (header.biBitCount == 24) {
            // Rows are read straight from the file into the frame.
            tagBITMAPINFOHEADER probe = header;
            probe.biSize = sizeof probe;
            probe.biClrUsed = 0;
            probe.biCompression = 0;
            if (probe.biWidth <= 0 || probe.biHeight == 0 || probe.biHeight == INT32_MIN)
                ThrowCorrupted();
            const unsigned width = static_cast<unsigned>(probe.biWidth);
            const bool topDown = probe.biHeight < 0;
            const unsigned height = static_cast<unsigned>(topDown ? -probe.biHeight : probe.biHeight);
            const std::uint64_t row = std::uint64_t{3} * width;
            const std::uint64_t stride = (row + 3) / 4 * 4;
            if (static_cast<std::uint64_t>(width) * height > kMaxDibPixels ||
                stride * height > static_cast<std::uint64_t>(bmp.fileSize) - bmp.fileHeader.bfOffBits)
                ThrowCorrupted();
            image = CSafePtr<CImage>(new CImage(width, height, 8, 3, CImage::TypeColour));
            unsigned char* frame = image->GetFrameBuffer(0);
            const std::size_t padding = static_cast<std::size_t>(stride - row);
            for (unsigned r = 0; r < height; ++r) {
                const unsigned target = topDown ? height - 1 - r : r;
                if (std::fread(frame + row * target, 1, row, bmp.file.Get()) != row) ThrowCorrupted();
                if (padding && std::fseek(bmp.file.Get(), static_cast<long>(padding), SEEK_CUR) != 0)
                    ThrowCorrupted();
            }
        } else {
            // The whole DIB after the file header, bounded by the file's size.
            const std::size_t dibSize = static_cast<std::size_t>(bmp.fileSize) - sizeof(tagBITMAPFILEHEADER);
            std::vector<unsigned char> dib(std::max(dibSize, sizeof(tagBITMAPINFOHEADER)));
            if (std::fseek(bmp.file.Get(), sizeof(tagBITMAPFILEHEADER), SEEK_SET) != 0 ||
                std::fread(dib.data(), 1, dibSize, bmp.file.Get()) != dibSize)
                ThrowCorrupted();
            image = ConvertChecked(reinterpret_cast<const tagBITMAPINFOHEADER*>(dib.data()), dibSize,
                                   bmp.fileHeader.bfOffBits - sizeof(tagBITMAPFILEHEADER));
        }
        AddCalibration(image->info, header);
        image->SetModified(false);
        return image;
    });
}

std::string LoadBmpInfo(const char* fileName)
{
    std::string refusal;
    return LoadBmpInfoAndRefusal(fileName, refusal);
}

std::string LoadBmpInfoAndRefusal(const char* fileName, std::string& refusal)
{
    const std::string name = fileName ? fileName : "";
    refusal.clear();
    return GuardDib(name, false, [&] {
        BmpFile bmp;
        OpenBmp(bmp, name);
        const std::string form = DibFormRefusal(*bmp.Header());
        if (!form.empty()) {
            refusal = eDibFileExcpt(kDibErrUnsupported, kDibFileModuleDesc.Id, kDibFileModuleDesc, form, name).GetMessage();
        } else {
            // What the load refuses of the header's layout, it says here.
            try {
                CheckBmpLayout(bmp);
            } catch (const eDibFileExcpt& e) {
                refusal = e.GetMessage();
            }
        }
        CSafePtr<CXmlTreeNode> root(new CXmlTreeNode("image"));
        AddCalibration(root, *bmp.Header());
        return root->GetXml();
    });
}

tBitmapInfoPtr ImageToBitmapInfo(CImage* image, int& size)
{
    size = 0;
    if (!image || image->bits > 8 || image->frameSize == 0) return tBitmapInfoPtr();
    std::size_t bytes = 0;
    tBitmapInfoPtr infoPtr;
    if (image->type == CImage::TypeGrey && image->samplesPerPixel == 1 && image->bytesPerPixel == 1) {
        bytes = sizeof(tagBITMAPINFOHEADER) + 256 * sizeof(tagRGBQUAD);
        infoPtr = tBitmapInfoPtr(bytes);
        infoPtr->bmiHeader.biBitCount = 8;
        infoPtr->bmiHeader.biClrUsed = 256;
        infoPtr->bmiHeader.biClrImportant = 256;
        auto* table = reinterpret_cast<unsigned char*>(infoPtr.Get()) + sizeof(tagBITMAPINFOHEADER);
        for (unsigned i = 0; i < 256; ++i) {
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<unsigned char>(i);
            table[4 * i + 3] = 0;
        }
    } else if (image->type == CImage::TypeColour && image->bytesPerPixel == 3) {
        bytes = sizeof(tagBITMAPINFOHEADER);
        infoPtr = tBitmapInfoPtr(bytes);
        infoPtr->bmiHeader.biBitCount = 24;
        infoPtr->bmiHeader.biClrUsed = 0;
        infoPtr->bmiHeader.biClrImportant = 0;
    } else {
        // Only one byte a sample can be described (8-bit grey, 24-bit colour).
        return tBitmapInfoPtr();
    }
    tagBITMAPINFOHEADER& h = infoPtr->bmiHeader;
    h.biSize = sizeof(tagBITMAPINFOHEADER);
    h.biWidth = static_cast<std::int32_t>(image->width);
    h.biHeight = static_cast<std::int32_t>(image->height);
    h.biPlanes = 1;
    h.biCompression = 0;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    if (image->info.Get()) {
        CSafePtr<CXmlTreeNode> calibration = image->info->GetChild("calibration", 0);
        if (calibration.Get()) {
            std::size_t pw = 0, ph = 0;
            if (calibration->FindChild("pixel_width", true, nullptr, 0, pw) &&
                calibration->FindChild("pixel_height", true, nullptr, 0, ph)) {
                const std::int32_t x = PixelSizeToResolution(calibration->GetAttributeChildValue("pixel_width"));
                const std::int32_t y = PixelSizeToResolution(calibration->GetAttributeChildValue("pixel_height"));
                if (x != 0 && y != 0) {
                    h.biXPelsPerMeter = x;
                    h.biYPelsPerMeter = y;
                }
            }
        }
    }
    size = static_cast<int>(bytes);
    return infoPtr;
}

void SaveBmpImage(const char* fileName, CImage* image, const char* /*params*/)
{
    const std::string name = fileName ? fileName : "";
    GuardDib(name, true, [&] {
        int infoSize = 0;
        tBitmapInfoPtr infoPtr = ImageToBitmapInfo(image, infoSize);
        if (!infoPtr.Get()) ThrowDib(kDibErrUnsupported, "Image can not be saved as DIB format");
        tagBITMAPINFOHEADER& h = infoPtr->bmiHeader;
        const bool stored = image->orientation == 5;
        if (!stored) {
            const bool swapped = (image->orientation & 4) != 0;
            h.biWidth = static_cast<std::int32_t>(swapped ? image->width : image->height);
            h.biHeight = static_cast<std::int32_t>(swapped ? image->height : image->width);
        }
        const std::size_t row = static_cast<std::size_t>(h.biWidth) * image->bytesPerPixel;
        const std::size_t padding = (4 - row % 4) % 4;
        const auto rows = static_cast<std::size_t>(h.biHeight);
        tagBITMAPFILEHEADER fh{};
        fh.bfType = kBmSignature;
        fh.bfSize = static_cast<std::uint32_t>(sizeof fh + infoSize + (row + padding) * rows);
        fh.bfOffBits = static_cast<std::uint32_t>(sizeof fh + infoSize);
        // Built in memory, then written under a temporary name and renamed.
        std::string content;
        content.reserve(fh.bfSize);
        content.append(reinterpret_cast<const char*>(&fh), sizeof fh);
        content.append(reinterpret_cast<const char*>(infoPtr.Get()), static_cast<std::size_t>(infoSize));
        std::vector<unsigned char> buffer(row);
        for (std::size_t j = 0; j < rows; ++j) {
            if (stored) {
                const unsigned char* frame = image->GetFrameBuffer(0);
                if (!frame) ThrowDib(kDibErrUnsupported, "Image can not be saved as DIB format");
                content.append(reinterpret_cast<const char*>(frame) + j * row, row);
            } else {
                image->ReadOrientedRow(0, static_cast<unsigned>(rows - 1 - j), buffer.data(),
                                       static_cast<unsigned>(row));
                content.append(reinterpret_cast<const char*>(buffer.data()), row);
            }
            content.append(padding, '\0');
        }
        SaveFileAtomically(name, content);
    });
}

bool ProbeBmpFile(const char* fileName)
{
    try {
        if (!fileName) return false;
        CStdFilePtr file(platform::ToNativePath(fileName).c_str(), "rb");
        unsigned char magic[2];
        return file.Get() && std::fread(magic, 1, 2, file.Get()) == 2 && magic[0] == 'B' && magic[1] == 'M';
    } catch (...) {
        return false;
    }
}

bool CanSaveBmpImage(CImage* image)
{
    return image && image->bits <= 8 &&
           ((image->type == CImage::TypeGrey && image->samplesPerPixel == 1) ||
            (image->type == CImage::TypeColour && image->samplesPerPixel == 3));
}

int RegisterBmpFormat(bool canSave, bool canLoad)
{
    static int index = -1;
    if (index == -1) {
        index = RegisterImageFormat("bmp", "Bitmap files", canSave ? SaveBmpImage : nullptr,
                                    canLoad ? LoadBmpImage : nullptr, CanSaveBmpImage, ProbeBmpFile, LoadBmpInfo,
                                    nullptr);
        SetImageFormatRefusalReader(index, LoadBmpInfoAndRefusal);
    }
    return index;
}

CSafePtr<CXmlTreeNode>::const_ptr FindAttributeChildConst(const CXmlTreeNode& node, const std::string& name)
{
    std::size_t pos = 0;
    if (!node.FindChildConst(name, true, nullptr, 0, pos)) return CSafePtr<CXmlTreeNode>::const_ptr();
    return CSafePtr<CXmlTreeNode>::const_ptr(node.GetChildAt(pos));
}
