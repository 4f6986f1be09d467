/*
 * Blends two packed colours channel by channel for one line of a gradient.
 */
#include "controls/Gradient.h"

#include <initializer_list>

namespace {

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

}  // namespace

std::uint32_t GradientLineColor(std::uint32_t startRgb, std::uint32_t endRgb, int k, int n)
{
    if (n <= 0)
        return startRgb & 0xFFFFFF;
    std::uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        const int from = Channel(startRgb, shift);
        const int to = Channel(endRgb, shift);
        // The product is formed in double and the cast drops the fraction: from 0 to 255 with k =
        // 3 and n = 4, 191.25 becomes 191.
        const int value = static_cast<int>(from + static_cast<double>(k) * (to - from) / n);
        result |= static_cast<std::uint32_t>(value & 0xFF) << shift;
    }
    return result;
}
