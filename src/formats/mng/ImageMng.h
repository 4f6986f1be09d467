#pragma once
// MNG files: every frame of an image is one embedded PNG image; the image XML
// travels in a QVImageInfo text chunk and the pixel size in pHYg and pHYs.

#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

constexpr std::uint32_t kMngErrNew = 1;
constexpr std::uint32_t kMngErrOpen = 901;
constexpr std::uint32_t kMngErrInit = 904;
constexpr std::uint32_t kMngErrNotMng = 1025;
constexpr std::uint32_t kMngErrColour = 1037;

int RegisterMngFormat(bool canSave, bool canLoad);
void SaveMngImage(const char* fileName, CImage* image, const char* params);
CSafePtr<CImage> LoadMngImage(const char* fileName);
std::string LoadMngInfo(const char* fileName);
// Throws (901) when the file does not open.
bool ProbeMngFile(const char* fileName);
bool CanSaveMngImage(CImage* image);

// The zlib level of the writer: parameter quality under the key "mng", 1..9, default 1.
int GetMngCompressionLevel(const char* params);
