#pragma once
// PNG files: grey and RGB images of 8 or 16 bits per sample; several frames
// are stacked into one tall image; the image XML, user ID and frame count
// travel in text chunks, the pixel size in pHYs, the precision in sBIT.

#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

constexpr std::uint32_t kPngErrAccess = 0x200001;
constexpr std::uint32_t kPngErrReadStruct = 0x200002;
constexpr std::uint32_t kPngErrWriteStruct = 0x200003;
constexpr std::uint32_t kPngErrFormat = 0x200004;

int RegisterPngFormat(bool canSave, bool canLoad);
void SavePngImage(const char* fileName, CImage* image, const char* params);
CSafePtr<CImage> LoadPngImage(const char* fileName);
std::string LoadPngInfo(const char* fileName);
// LoadPngInfo, and the refusal of a picture whose header the load refuses
// (the load's text, naming the file); empty when the header passes.
std::string LoadPngInfoAndRefusal(const char* fileName, std::string& refusal);
bool ProbePngFile(const char* fileName);
bool CanSavePngImage(CImage* image);

// "2005-03-02 10:20:30" becomes "02 Mar 2005 10:20:30"; false for a month
// outside 1..12 or a date without its second "-".
bool FormatPngCreationTime(std::string& text);
