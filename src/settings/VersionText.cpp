/*
 * Turns four-number versions into text and back, and packs and unpacks buffers with zlib. The
 * parser and the buffer functions set their outputs on failure too, to zeros or to a null block
 * with length 0, so a caller never finds old values there. A block handed out comes from malloc
 * and belongs to the caller, while the blocks of failed tries are freed here.
 */
#include "settings/VersionText.h"

#include "settings/SystemUtils.h"
#include "settings/ValueConversions.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

std::string VersionToText(const int version[4], int count)
{
    std::string text;
    for (int i = 0; i < count && i < 4; ++i) {
        if (i > 0) {
            text += '.';
        }
        text += std::to_string(version[i]);
    }
    return text;
}

bool TextToVersion(const std::string& text, int version[4])
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == '.') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // An empty last piece is not added: "1.2.3." gives three pieces and fails on the count, while
    // "1..2.3" gives four and fails on the empty one, which is no integer.
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    bool ok = pieces.size() == 4;
    for (int i = 0; ok && i < 4; ++i) {
        int number = -1;
        if (!TryParseInt(pieces[static_cast<std::size_t>(i)], number)) {
            number = -1;
        }
        version[i] = number;
        ok = number >= 0;
    }
    // The numbers up to the bad one are already stored, so all four are reset: "1.2.x.4" has
    // written 1, 2 and -1 by now.
    if (!ok) {
        for (int i = 0; i < 4; ++i) {
            version[i] = 0;
        }
    }
    return ok;
}

std::string GetExeVersionText(int parts, bool dots)
{
    return GetFileVersionText(GetProgramFilePath(), parts, dots);
}

bool CompressBuffer(const void* source, std::size_t length, void*& buffer, int level, std::size_t& compressedLength)
{
    buffer = nullptr;
    compressedLength = 0;
    if (source == nullptr && length > 0) {
        return false;
    }
    uLongf bound = static_cast<uLongf>(length + (length >> 12) + (length >> 14) + 11);
    // zlib's own bound may be larger for tiny inputs; never hand it less.
    bound = std::max<uLongf>(bound, compressBound(static_cast<uLong>(length)));
    void* block = std::malloc(bound);
    if (block == nullptr) {
        return false;
    }
    uLongf size = bound;
    // Empty input, even with a null source, still compresses to a valid stream; this byte only
    // gives zlib a pointer that is not null.
    static const Bytef empty = 0;
    const Bytef* input = length > 0 ? static_cast<const Bytef*>(source) : &empty;
    if (compress2(static_cast<Bytef*>(block), &size, input, static_cast<uLong>(length), level) != Z_OK) {
        std::free(block);
        return false;
    }
    buffer = block;
    compressedLength = size;
    return true;
}

bool DecompressBuffer(const void* source, std::size_t length, void*& buffer, long long expectedLength,
                      std::size_t& decompressedLength, std::size_t maxLength)
{
    buffer = nullptr;
    decompressedLength = 0;
    if (source == nullptr || length == 0) {
        return false;
    }
    std::size_t capacity = expectedLength >= 1 ? static_cast<std::size_t>(expectedLength) : length * 2;
    if (capacity > maxLength) {
        capacity = maxLength;
    }
    while (true) {
        void* block = std::malloc(capacity > 0 ? capacity : 1);
        if (block == nullptr) {
            return false;
        }
        uLongf size = static_cast<uLongf>(capacity);
        int rc = uncompress(static_cast<Bytef*>(block), &size, static_cast<const Bytef*>(source),
                            static_cast<uLong>(length));
        if (rc == Z_OK) {
            buffer = block;
            decompressedLength = size;
            return true;
        }
        std::free(block);
        // Only a too-small buffer is worth another try, and only while the limit has not been
        // reached.
        if (rc != Z_BUF_ERROR || capacity >= maxLength) {
            return false;
        }
        // Comparing with half the limit first keeps the doubling from overflowing or passing it:
        // with a limit of 1000, a capacity of 200 grows to 400, 800 and then 1000.
        capacity = capacity > maxLength / 2 ? maxLength : capacity * 2;
    }
}
