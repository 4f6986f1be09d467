#pragma once
// Windows bitmap (BMP/DIB) files and the converter between packed
// device-independent bitmaps in memory and CImage.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class CImage;

#pragma pack(push, 1)
// The 14-byte file header.
struct tagBITMAPFILEHEADER {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};
// The 40-byte info header.
struct tagBITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
struct tagRGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
struct tagBITMAPINFO {
    tagBITMAPINFOHEADER bmiHeader;
    tagRGBQUAD bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(tagBITMAPFILEHEADER) == 14, "file header is 14 bytes");
static_assert(sizeof(tagBITMAPINFOHEADER) == 40, "info header is 40 bytes");

using tBitmapInfoPtr = CMSafePtr<tagBITMAPINFO>;

int RegisterBmpFormat(bool canSave, bool canLoad);
CSafePtr<CImage> LoadBmpImage(const char* fileName);
std::string LoadBmpInfo(const char* fileName);
// The same, and in refusal what a load would refuse the bitmap with when its
// coding or bit count is one the reader does not decode ("" otherwise).
std::string LoadBmpInfoAndRefusal(const char* fileName, std::string& refusal);
void SaveBmpImage(const char* fileName, CImage* image, const char* params);
bool ProbeBmpFile(const char* fileName);
bool CanSaveBmpImage(CImage* image);

// Converts a packed DIB (header, colour table, pixel rows in one block) into a
// new image; throws eDibFileExcpt. size bounds the block: nothing is read past
// it, and a block too short for its rows is an error.
CSafePtr<CImage> DibToImage(const tagBITMAPINFOHEADER* header,
                            std::size_t size = std::numeric_limits<std::size_t>::max());
// The converters by bit count; each gives an empty pointer for another count.
CSafePtr<CImage> Dib1ToImage(const tagBITMAPINFOHEADER* header,
                             std::size_t size = std::numeric_limits<std::size_t>::max());
CSafePtr<CImage> Dib4ToImage(const tagBITMAPINFOHEADER* header,
                             std::size_t size = std::numeric_limits<std::size_t>::max());
CSafePtr<CImage> Dib8ToImage(const tagBITMAPINFOHEADER* header,
                             std::size_t size = std::numeric_limits<std::size_t>::max());
CSafePtr<CImage> Dib16ToImage(const tagBITMAPINFOHEADER* header,
                              std::size_t size = std::numeric_limits<std::size_t>::max());
CSafePtr<CImage> Dib24ToImage(const tagBITMAPINFOHEADER* header,
                              std::size_t size = std::numeric_limits<std::size_t>::max());
CSafePtr<CImage> Dib32ToImage(const tagBITMAPINFOHEADER* header,
                              std::size_t size = std::numeric_limits<std::size_t>::max());

// The BITMAPINFO (header and, for grey images, a 256-entry grey table) that
// describes the image as an 8-bit grey or 24-bit colour DIB; size receives its
// length. Empty for images it cannot describe.
tBitmapInfoPtr ImageToBitmapInfo(CImage* image, int& size);

// Read-only pointer to the attribute child NAME of node; empty when missing.
CSafePtr<CXmlTreeNode>::const_ptr FindAttributeChildConst(const CXmlTreeNode& node, const std::string& name);
