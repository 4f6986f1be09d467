#pragma once
// The private creator codes of the program's own block in DICOM files, and the
// outside converter that can turn very large DICOM files into raw-image
// directories and paged images into DICOM files.

#include <chrono>
#include <cstdint>
#include <string>

class CImage;

// Creator code of this edition's private block, and of the other edition's.
std::string GetOwnPrivateCreatorCode();
std::string GetOtherPrivateCreatorCode();

// Only DICOM files larger than this go to the converter for reading.
constexpr std::uint64_t kDicomConverterSizeLimit = 20000000;

// Exit codes of the converter: done, declined (the caller reads or writes
// itself), failed. Any other code, a converter killed by a signal and one that
// overran its time limit count as failure; kDicomConverterAbnormal stands for
// the last two.
enum : int { kDicomConverterDone = 0, kDicomConverterDeclined = 1, kDicomConverterFailed = 2 };
constexpr int kDicomConverterAbnormal = -1;

// How long the converter may run before it is stopped.
constexpr std::chrono::milliseconds kDicomConverterTimeLimit = std::chrono::minutes(10);

// The converter's working folder. Empty at start; nothing in the program sets
// it, so the converter road stays closed unless a caller opts in. The getter
// returns it with a trailing separator when it is not empty.
void SetDicomConverterFolder(const std::string& folder);
std::string GetDicomConverterFolder();

// Path of the converter program: "Kestrum.exe" in the running program's folder.
std::string DicomConverterProgramPath();

// Whether a load hands the file to the converter: the folder is set and
// exists, the converter exists and the file is larger than the size limit.
bool UseConverterForLoad(const char* fileName, std::string converterPath);

// Whether a save hands the image to the converter: the folder is set and
// exists, the converter exists and the image keeps its frames on disk.
bool UseConverterForSave(CImage* image, std::string converterPath);

// Runs the converter with the argument vector {converterPath, first, second}
// (no shell) and waits for its end, polling every 200 ms. Returns its exit
// code; kDicomConverterDeclined when it cannot be started; kDicomConverterAbnormal
// when it was killed by a signal or overran timeLimit (it is then killed).
int RunDicomConverter(const char* first, const char* second, std::string converterPath,
                      std::chrono::milliseconds timeLimit = kDicomConverterTimeLimit);
