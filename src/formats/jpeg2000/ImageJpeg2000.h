#pragma once
// JPEG 2000 files: grey and RGB images of up to 16 bits per sample, written
// as JP2 files whose boxes (resolution, image XML) are built here around the
// codestream of the codec; JP2 files and raw codestreams are read.

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Image.h"

constexpr std::uint32_t kJp2ErrAccess = 0x200001;
constexpr std::uint32_t kJp2ErrNotJp2 = 0x200002;
constexpr std::uint32_t kJp2ErrDecode = 0x200003;
constexpr std::uint32_t kJp2ErrEncode = 0x200004;
constexpr std::uint32_t kJp2ErrContent = 0x200005;

extern const char* const kJpeg2000FormatParams;

int RegisterJpeg2000Format(bool canSave, bool canLoad);
void SaveJpeg2000Image(const char* fileName, CImage* image, const char* params);
CSafePtr<CImage> LoadJpeg2000Image(const char* fileName);
std::string LoadJpeg2000Info(const char* fileName);
// LoadJpeg2000Info, and the refusal of a picture whose form the load does
// not decode, from the header the load checks first (its text names the
// file as the load's does); empty when the header passes.
std::string LoadJpeg2000InfoAndRefusal(const char* fileName, std::string& refusal);
bool ProbeJpeg2000File(const char* fileName);
bool CanSaveJpeg2000Image(CImage* image);

// "rate=0.500000" for a compress_ratio of 0.5; empty for no rate limit.
std::string GetJpeg2000Options(const char* params);

// A resolution in pixels per metre: numerator / denominator x 10^exponent.
struct sJp2Resolution {
    int verticalNumerator = 0;
    int verticalDenominator = 1;
    int horizontalNumerator = 0;
    int horizontalDenominator = 1;
    int verticalExponent = 0;
    int horizontalExponent = 0;
};
bool ToResolutionRatio(double value, int& numerator, int& denominator, int& exponent);
bool PixelSizeToResolution(double width, double height, sJp2Resolution& resolution);
// Pixel sizes in millimetres of the data of a 'resc' or 'resd' box (10 bytes).
bool ResolutionDataToPixelSize(const std::string& data, double& width, double& height);

// One box of a JP2 file: its type and data.
struct sJp2Box {
    std::string type;
    std::string data;
};
// The boxes in file order, descending into the header superboxes; stops at a
// malformed box. A box of length 0 runs to the end of the data.
std::vector<sJp2Box> ReadJp2Boxes(const std::string& file, bool descend);
