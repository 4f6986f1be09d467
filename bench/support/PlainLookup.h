// The plain form of an 8-bit lookup of 16-bit pixels, for the baselines of
// the rows that apply a LUT: a byte table of every 16-bit input filled from
// the LUT on each call (0 below its first entry, the clamp value above its
// last), then eight outputs gathered into one 64-bit store. On more than one
// thread the pixels go in blocks to the library's own kind of pooled row
// workers (its source built into the benchmark, as many as FILTRIX_THREADS
// says, the library's count), so that the row compares lookups, not thread
// pools. Of the plain lookup loops tried (one store a pixel, pixels split
// out of wider loads, 16-bit tables, gathers), this one is the fastest here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BenchReport.h"
#include "Rows.h"

namespace qlbench {

// Outputs begin .. end - 1. The pointers are parameters, not a closure's
// members: the byte stores may alias any memory, so members would be read
// again after every store.
inline void PlainLookupRun(const std::uint16_t* source, std::uint8_t* out, std::size_t begin, std::size_t end,
                           const std::uint8_t* t)
{
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k)
            r |= std::uint64_t{t[source[i + k]]} << (8 * k);
        std::memcpy(out + i, &r, 8);
    }
    for (; i < end; ++i)
        out[i] = t[source[i]];
}

inline void PlainLookup16To8(const std::uint16_t* source, std::uint8_t* out, std::size_t count, const std::uint32_t* lut,
                             std::int32_t first, std::int32_t last, std::uint32_t clamp, int threads)
{
    static std::vector<std::uint8_t> table(65536);
    const std::int32_t lo = std::clamp(first, 0, 65536), hi = std::clamp(last + 1, lo, 65536);
    std::fill(table.begin(), table.begin() + lo, std::uint8_t{0});
    for (std::int32_t v = lo; v < hi; ++v)
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(lut[v - first]);
    std::fill(table.begin() + hi, table.end(), static_cast<std::uint8_t>(clamp));
    const std::uint8_t* t = table.data();
    auto run = [source, out, t](std::size_t begin, std::size_t end) { PlainLookupRun(source, out, begin, end, t); };
    if (threads <= 1) {
        run(0, count);
        return;
    }
    constexpr std::size_t kBlock = 16384;  // pixels a unit of work, as the library's lookup takes them
    filtrix::ForRowsPooled(static_cast<int>((count + kBlock - 1) / kBlock), kBlock, [&](int b0, int b1) {
        run(kBlock * static_cast<std::size_t>(b0), std::min(count, kBlock * static_cast<std::size_t>(b1)));
    });
}

}  // namespace qlbench
