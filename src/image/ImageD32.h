#pragma once
// The native d32/d12 image file: a 44-byte header, 16-bit grey frames stored
// bottom row first, then the image XML and a second text.

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

// The file header: eleven little-endian 32-bit words.
struct tD32Header {
    std::uint32_t magic = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t reserved[4] = {};
    std::uint32_t tag = 0;
    std::uint32_t frameCount = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t bits = 0;
};
static_assert(sizeof(tD32Header) == 44, "the d32 header is 44 bytes");

// Magic numbers as read little-endian from the first four bytes.
constexpr std::uint32_t kD32MagicNative = 0x01004949; // 49 49 00 01
constexpr std::uint32_t kD32MagicArgd = 0x44475241;   // "ARGD"
constexpr std::uint32_t kD32MagicD120 = 0x30323144;   // "D120"

// While the loader gathers the bits the samples use, it reads the rows in
// bands of this many bytes (whole rows, at least one row).
constexpr std::size_t kD32ScanBandBytes = std::size_t{1} << 20;

// Frames of at least this many bytes are copied from a mapping of the file
// (a mapping made present at once, its rows copied into their places); smaller
// ones, and files that cannot be mapped, are read.
constexpr std::size_t kD32MapBytes = std::size_t{1} << 20;

// For tests: called on the loading thread with the file's name once a frame's
// rows are mapped, before they are copied (null: none). A file that shrinks
// meanwhile makes the load fail with "Image data read failed. File %1% is
// corrupted" instead of a bus error.
void SetD32MappedHook(void (*hook)(const char* fileName));

int RegisterD32Format(bool canSave, bool canLoad);
CSafePtr<CImage> LoadD32Image(const char* fileName);
// The same image without the file's texts, for a caller that gives it its
// information from elsewhere: the pixels, size, bits, tag, orientation and
// frame count are those LoadD32Image gives (the orientation and frame count
// the image XML saved included), a file it refuses is refused alike, but the
// image's information XML holds nothing of the file's and the second text is
// not read.
CSafePtr<CImage> LoadD32ImagePixels(const char* fileName);
// LoadD32ImagePixels with the second text read too: everything of the file
// that a caller who replaces the image's information XML keeps.
CSafePtr<CImage> LoadD32ImageWithoutInfo(const char* fileName);
// LoadD32ImagePixels (with withSecondText LoadD32ImageWithoutInfo) and then
// FlipRowsTo(target, *rows) on the image, where rows is what rowsFor gives
// for the image once its size is known, before any row is read (null: the
// plain load). The same image, the same rows of the first frame through rows
// (each once, with its index before the turn, in some order), `flipped` what
// FlipRowsTo returned. Where the rows are copied from a mapping of the file,
// the copy itself puts them in their flipped places and each is visited just
// after it is copied, while it is in the nearest cache: the frame is gone
// over once instead of twice. (Should the file's image XML give the image
// another orientation than its plain reading said, the rows go through rows
// twice, so that the counters it feeds refuse their results.)
CSafePtr<CImage> LoadD32ImagePixelsFlippedTo(const char* fileName, unsigned target,
                                             const std::function<CImage::CRowVisitor*(const CImage&)>& rowsFor,
                                             bool& flipped, bool withSecondText = false);
std::string LoadD32Info(const char* fileName);
// The same text written into `text` (cleared first, also when the load
// fails): a caller that reads many files keeps one text and its room.
// `listedRegular`: the caller listed the name as a regular file (a folder
// listing), so that the size of a small file is known once it has been read
// to its end and its status is not asked for.
void LoadD32InfoInto(const char* fileName, std::string& text, bool listedRegular = false);
// The same from a file the caller has opened (the descriptor stays open;
// fileName only names it in messages): `size` is its size when the caller
// found it a regular file (fstat), else -1.
void LoadD32InfoOpen(int fd, long long size, const char* fileName, std::string& text);
// Whether the info text the last of these reads gave on this thread was cut
// off by the end of its file (the file ends within the image description
// or its length): the text holds what there is of it.
bool D32InfoWasCut();
void SaveD32Image(const char* fileName, CImage* image, const char* params);
bool ProbeD32File(const char* fileName);
bool CanSaveD32Image(CImage* image);

// Texts of the file: a 32-bit length, then that many bytes. The text ends at
// its first zero byte (the rest of its length is skipped); reading stops at
// the end of the file; false when not even the length could be read.
bool ReadD32String(std::string& target, std::FILE* file);
bool WriteD32String(const std::string& text, std::FILE* file);
// Appends the text in the file's form (length, then the bytes) to a buffer.
void AppendD32String(std::string& content, const std::string& text);
