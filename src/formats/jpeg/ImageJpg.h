#pragma once
// JPEG (JFIF) files with 8-bit and 12-bit samples, with the image XML, user
// ID and frame count in marker segments and the pixel size in the density.

#include <string>

#include "coretal/SafePtr.h"
#include "formats/jpeg/JpegMarkers.h"
#include "image/Image.h"

constexpr std::uint32_t kJpgErrPrecision = 0x200004;
constexpr std::uint32_t kJpgErrLibrary = 0x2003E8;

// The parameter XML that the writer registers.
extern const char* const kJpegFormatParams;

int RegisterJpegFormat(bool canSave, bool canLoad);
void SaveJpeg(const char* fileName, CImage* image, const char* params);
// Empty pointer for a file whose colour space is neither grey nor RGB.
CSafePtr<CImage> LoadJpeg(const char* fileName);
bool CanSaveJpeg(CImage* image);
bool ProbeJpeg(const char* fileName);
std::string LoadJpegInfo(const char* fileName);
// The same, and in refusal what the program tells of a picture whose colours
// are neither grey nor RGB (a CMYK JPEG: the load gives no image for it).
std::string LoadJpegInfoAndRefusal(const char* fileName, std::string& refusal);

// The writer's quality (default 90, clamped to 0..100).
int ReadJpegQuality(const char* params);

// Refuses, before anything is allocated, a JPEG stream whose frame is larger
// than a decoded frame may be, whose entropy-coded data is too short to hold
// the picture its frame header declares (a truncated or crafted file), or
// which has more scans than its picture and data allow (JpegMostScans); a
// stream it cannot parse is left to the decoder. Returns the most scans the
// decoder may meet in the stream (kMaxJpegScans for one it cannot parse).
std::uint64_t CheckJpegDeclaredPicture(const std::string& stream, const std::string& fileName);
// The entropy-coded bytes of a JPEG stream's scans (JpegEntropyCodedBytes);
// the stream's size when its headers cannot be parsed.
std::uint64_t JpegCodedBytes(const std::string& stream);
// The frame count of a JPEG file's image information (1 without one),
// refused when the frames together exceed what an image may take or what the
// file's CODEDBYTES of entropy-coded data can carry (DecodedBytesCarried: the
// blank frames after the first count too; comments and other segments carry
// no picture).
unsigned JpegFrameCount(const tJpegMarkers& markers, unsigned width, unsigned height, unsigned bytesPerPixel,
                        std::uint64_t codedBytes, const std::string& fileName);
// Sets every frame after the first to 0: the file holds no pixels for them.
void ClearLaterFrames(CImage& image);

// The two codecs: 8-bit samples (bytes) and 12-bit samples (16-bit words).
namespace jpeg8 {
void WriteJpegFile(const std::string& fileName, CImage& image, int quality);
CSafePtr<CImage> ReadJpegFile(const std::string& fileName);
// refusal (where given): the text of a picture the load gives no image for.
std::string ReadJpegFileInfo(const std::string& fileName, std::string* refusal = nullptr);
bool ProbeJpegFile(const std::string& fileName);
} // namespace jpeg8
namespace jpeg12 {
void WriteJpegFile(const std::string& fileName, CImage& image, int quality);
CSafePtr<CImage> ReadJpegFile(const std::string& fileName);
// The image XML of the file's markers; a picture whose form the reader does
// not decode (not 1 or 3 components) sets the refusal when one is asked for.
std::string ReadJpegFileInfo(const std::string& fileName, std::string* refusal = nullptr);
bool ProbeJpegFile(const std::string& fileName);
} // namespace jpeg12
