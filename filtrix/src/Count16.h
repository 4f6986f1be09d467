// Counting 16-bit values into tables, shared by the histograms of a box and
// the frame counter that counts rows while they are copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace filtrix {

// Adds the counts of the 16-bit values of row[left .. right] into even and
// odd tables by column, so that runs of one value do not wait on each other;
// each value is counted at its bits within mask (tables of mask + 1
// entries; a value above mask lands at another's place, which the caller
// undoes). Returns the bits set in any of the values. The lines of the rows
// at nextFrom and nextTo (to be written; may be null) at the same columns are
// fetched as the counting goes (one line per 32 values): fetched at once, the
// lines of a whole row would hold up the counting.
inline uint16_t CountSpan16(const uint16_t* row, int32_t left, int32_t right, uint32_t* __restrict even,
                            uint32_t* __restrict odd, const char* nextFrom, char* nextTo, uint16_t mask = 0xFFFFu)
{
    constexpr int32_t kLine = 32;  // 16-bit values in a 64-byte line
    uint64_t any = 0;
    for (int32_t x = left; x <= right; x += kLine)
    {
#if defined(__GNUC__)
        __builtin_prefetch(nextFrom + 2 * static_cast<size_t>(x), 0, 3);
        if (nextTo)
            __builtin_prefetch(nextTo + 2 * static_cast<size_t>(x), 1, 3);
#endif
        if (x + kLine - 1 <= right)
        {
            // A whole line: a loop of known length, unrolled.
            const uint16_t* line = row + x;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // Four values a load, taken apart in registers: a load less for
            // three values of four, where every count is already a load and
            // a store.
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
            for (int32_t k = 0; k < kLine; k += 4)
            {
                uint64_t four;
                std::memcpy(&four, line + k, sizeof four);
                any |= four;
                ++even[four & mask];
                ++odd[(four >> 16) & mask];
                ++even[(four >> 32) & mask];
                ++odd[(four >> 48) & mask];
            }
#else
#if defined(__GNUC__)
#pragma GCC unroll 16
#endif
            for (int32_t k = 0; k < kLine; k += 2)
            {
                any |= uint64_t{line[k]} | line[k + 1];
                ++even[line[k] & mask];
                ++odd[line[k + 1] & mask];
            }
#endif
            continue;
        }
        int32_t k = x;
        for (; k + 1 <= right; k += 2)
        {
            any |= uint64_t{row[k]} | row[k + 1];
            ++even[row[k] & mask];
            ++odd[row[k + 1] & mask];
        }
        if (k <= right)
        {
            any |= row[k];
            ++even[row[k] & mask];
        }
    }
    return static_cast<uint16_t>(any | any >> 16 | any >> 32 | any >> 48);
}

// The values of the rows top .. bottom, columns left .. right, of each frame
// (null frames skipped) counted into even and odd, each row's lines fetched
// while the row before it is counted.
inline void CountBox16(const uint16_t* const* frames, int32_t frameCount, int32_t width, int32_t left, int32_t right,
                       int32_t top, int32_t bottom, uint32_t* __restrict even, uint32_t* __restrict odd)
{
    for (int32_t f = 0; f < frameCount; ++f)
    {
        const uint16_t* pixels = frames[f];
        if (!pixels)
            continue;
        for (int32_t y = top; y <= bottom; ++y)
        {
            const uint16_t* row = pixels + static_cast<size_t>(y) * width;
            const char* next = reinterpret_cast<const char*>(y < bottom ? row + width : row);
            CountSpan16(row, left, right, even, odd, next, nullptr);
        }
    }
}

// Two tables of every 16-bit value (even, then odd), all zero: room of the
// calling thread's, kept from one count to the next so that a count after
// another finds it in the caches instead of fresh from the heap.
inline uint32_t* ZeroedCountTables16()
{
    thread_local std::vector<uint32_t> tables;
    if (tables.empty())
        tables.assign(size_t{65536} * 2, 0u);
    else
        std::memset(tables.data(), 0, sizeof(uint32_t) * tables.size());
    return tables.data();
}

}  // namespace filtrix
