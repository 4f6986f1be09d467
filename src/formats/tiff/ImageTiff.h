#pragma once
// TIFF files: grey images of 1, 8 or 16 bits and RGB images of 8 or 16 bits
// per sample, one directory per frame, the image XML in ImageDescription.

#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

constexpr std::uint32_t kTiffErrFormat = 0x200064;

int RegisterTiffFormat(bool canSave, bool canLoad);
void SaveTiffImage(const char* fileName, CImage* image, const char* params);
CSafePtr<CImage> LoadTiffImage(const char* fileName);
// The image and the ImageDescription text of directory 0.
CSafePtr<CImage> LoadTiffImageAndDescription(const char* fileName, std::string& description);
std::string LoadTiffInfo(const char* fileName);
// The same, and in refusal what a load would refuse the picture with when
// its form is one the reader does not decode ("" when it reads the form).
std::string LoadTiffInfoAndRefusal(const char* fileName, std::string& refusal);
bool ProbeTiffFile(const char* fileName);
bool CanSaveTiffImage(CImage* image);
