// What a LUT holds, as plain vectors a test can compare: its entries with
// its first and last input behind them, and its outputs for the inputs 0 ..
// count - 1.
#pragma once

#include <cstdint>
#include <vector>

#include "filtrix/Lut.h"

inline std::vector<std::uint32_t> LutEntriesAndRange(const CLut& lut)
{
    std::vector<std::uint32_t> entries(lut.Table, lut.Table + (lut.Last - lut.First + 1));
    entries.push_back(static_cast<std::uint32_t>(lut.First));
    entries.push_back(static_cast<std::uint32_t>(lut.Last));
    return entries;
}

inline std::vector<std::uint16_t> LutOutputs(const CLut& lut, int count)
{
    std::vector<std::uint16_t> values;
    for (int v = 0; v < count; ++v)
        values.push_back(lut.GetValue(static_cast<std::uint16_t>(v)));
    return values;
}
