#pragma once
// What the compressed-format handlers share: writer parameters, the
// calibrated pixel size, red-blue swaps, opening input files and the guards
// that turn stray exceptions into the handler's own error.

#include "image/DecodeLimits.h"
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"

class CImage;

// Error number of a file that does not open for a reason CheckFileAccess cannot name.
constexpr std::uint32_t kFmtErrAccess = 0x200001;

// The text of parameter PARAM of the writer KEY in an image_format_params
// text (optionally wrapped in all_image_format_params); false when the text is
// null, malformed or lacks the parameter, so that the caller keeps its default.
bool ReadFormatParamText(const char* params, const char* key, const char* param, std::string& value);

// The leading decimal number of a text as the C conversion reads it (blanks
// skipped, trailing garbage ignored, 0 when there is none), without the
// locale; a "," counts as the decimal point.
double ParseCDouble(const std::string& text);
long ParseCLong(const std::string& text);
// A number written as the C format "%g" or "%f" would, without the locale.
std::string FormatG(double value);
std::string FormatF(double value);

// Swap the first and third sample of COUNT three-sample pixels in place;
// return the position after the last pixel.
unsigned char* SwapRedBlue8(unsigned char* buffer, std::size_t count);
std::uint16_t* SwapRedBlue16(std::uint16_t* buffer, std::size_t count);

// The calibrated pixel size (absolute values of calibration/pixel_width and
// pixel_height); false unless both attribute children exist.
bool GetCalibratedPixelSize(const CImage& image, double& width, double& height);
// True when the image XML holds calibration/pixel_width.
bool HasCalibratedPixelWidth(const CImage& image);
// Writes calibration/pixel_width and pixel_height (created when missing) and
// marks calibration modified.
void SetCalibratedPixelSize(CImage& image, const std::string& width, const std::string& height);
// Text of the attribute child NAME of the element general; false when missing.
bool GetGeneralField(const CImage& image, const char* name, std::string& text);

// Largest number of pixels of one frame that a decoder allocates for a file
// (the limits of every reader are set in image/DecodeLimits.h).
constexpr std::uint64_t kMaxDecodedPixels = kMaxDecodedFramePixels;

// The memory a decoder may still take: the system's available memory, less
// where the process's address-space limit is lower; 0 when unknown. A small
// file may declare a picture that needs gigabytes, so decoders compare what
// the declared size needs with this before they allocate. Tests replace the
// probe (null restores the system's).
std::uint64_t AvailableMemoryBytes();
void SetAvailableMemoryProbe(std::uint64_t (*probe)());

// Throws E for a file that did not open: CheckFileAccess names the reason
// first, otherwise "Unknown error on trying to access path %1%".
template <typename E> [[noreturn]] void ThrowOpenFailure(const sModuleDesc& module, const std::string& name, bool write)
{
    CheckFileAccess(name.c_str(), write ? (kFileAccessWrite | kFileAccessCreate) : kFileAccessRead);
    throw E(kFmtErrAccess, module.Id, module, "Unknown error on trying to access path %1%", name);
}

// The whole content of an input file; throws as ThrowOpenFailure when the
// file does not open or cannot be read.
template <typename E> std::string ReadInputFile(const sModuleDesc& module, const std::string& name);
bool ReadFileContent(const std::string& name, std::string& content);

template <typename E> std::string ReadInputFile(const sModuleDesc& module, const std::string& name)
{
    std::string content;
    if (!ReadFileContent(name, content)) ThrowOpenFailure<E>(module, name, false);
    return content;
}

// An input file read where it lies, never whole into memory: the readers
// take its bytes at the offsets they need.
class CInputFile
{
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // Opens NAME for reading; false when it does not open.
    bool Open(const std::string& name);
    std::uint64_t Size() const { return FileSize; }
    // Up to COUNT bytes at OFFSET into BUFFER: the count read (short or 0 at
    // the end of the file), -1 on a read error.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    // The bytes of [OFFSET, OFFSET + COUNT) that the file holds (fewer at its
    // end); throws std::runtime_error on a read error.
    std::string Bytes(std::uint64_t offset, std::size_t count) const;

private:
    int Descriptor = -1;
    std::uint64_t FileSize = 0;
};

// Opens the input file; throws as ThrowOpenFailure when it does not open.
template <typename E> void OpenInputFile(const sModuleDesc& module, const std::string& name, CInputFile& file)
{
    if (!file.Open(name)) ThrowOpenFailure<E>(module, name, false);
}

// Writes the file through a temporary file renamed over the target; a target
// that cannot be written is reported as ThrowOpenFailure does.
template <typename E> void WriteOutputFile(const sModuleDesc& module, const std::string& name, const std::string& bytes);
void SaveOutputFile(const std::string& name, const std::string& bytes);

template <typename E> void WriteOutputFile(const sModuleDesc& module, const std::string& name, const std::string& bytes)
{
    if (name.empty()) ThrowOpenFailure<E>(module, name, true);
    SaveOutputFile(name, bytes);
}

// Runs the work; E and eFileAccessExcpt pass unchanged, anything else becomes
// E with the unexpected-error number, module ID 0 and the template.
template <typename E, typename Work>
auto GuardFormatCall(const sModuleDesc& module, const char* unexpected, const std::string& name, Work&& work)
    -> decltype(work())
{
    try {
        return work();
    } catch (E&) {
        throw;
    } catch (eFileAccessExcpt&) {
        throw;
    } catch (...) {
        throw E(kErrorUnexpected, 0, module, unexpected, name);
    }
}

// Registers every image format in the table order of the program: native,
// JPEG 2000, JPEG, PNG, MNG, TIFF, bitmap, DICOM. Called once at start-up.
void RegisterAllImageFormats();
