#pragma once
// Four-number versions as text, the program's own version, and whole-buffer
// compression with zlib.

#include <cstddef>
#include <string>

// The first count numbers (at most four) joined by "."; empty for count <= 0.
std::string VersionToText(const int version[4], int count);
// Exactly four "."-separated non-negative integers; otherwise four zeros and false.
bool TextToVersion(const std::string& text, int version[4]);
// The program file's version: the first parts numbers, joined by "." with dots.
std::string GetExeVersionText(int parts, bool dots);

// Compresses a buffer into a new malloc'ed block that the caller frees with
// free(); false, a null block and length 0 on failure.
bool CompressBuffer(const void* source, std::size_t length, void*& buffer, int level, std::size_t& compressedLength);

// The largest result DecompressBuffer produces unless told otherwise.
constexpr std::size_t kDefaultDecompressLimit = std::size_t(256) * 1024 * 1024;

// Decompresses a zlib stream into a new malloc'ed block (free() it). The first
// try uses the expected length (or twice the compressed length when it is 0 or
// less) and doubles on a too-small buffer, up to maxLength bytes; data that
// would need more fails like damaged data: false, null block, length 0.
bool DecompressBuffer(const void* source, std::size_t length, void*& buffer, long long expectedLength,
                      std::size_t& decompressedLength, std::size_t maxLength = kDefaultDecompressLimit);
