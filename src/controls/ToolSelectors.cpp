/*
 * Packs grid sizes into one 32-bit number and back, and looks up, matches and checks line widths.
 * The functions keep no state of their own; only DrawingLineWidth reads outside data, from the
 * registry.
 */
#include "controls/ToolSelectors.h"

#include "settings/RQRegistry.h"
#include "settings/ValueConversions.h"

#include <algorithm>
#include <cstdlib>

std::uint32_t PackGridSize(int columns, int rows)
{
    const auto c = static_cast<std::uint32_t>(std::clamp(columns, 0, 65535));
    const auto r = static_cast<std::uint32_t>(std::clamp(rows, 0, 65535));
    // 3 columns and 4 rows give 3 * 65536 + 4 = 196612.
    return (c << 16) | r;
}

int GridSizeColumns(std::uint32_t packed)
{
    return static_cast<int>(packed >> 16);
}

int GridSizeRows(std::uint32_t packed)
{
    return static_cast<int>(packed & 0xFFFFu);
}

std::string GridSizeCaption(std::uint32_t packed)
{
    return std::to_string(GridSizeColumns(packed)) + " x " + std::to_string(GridSizeRows(packed));
}

bool GridSizeAcceptable(int columns, int rows)
{
    return columns >= 0 && columns <= 65535 && rows >= 0 && rows <= 65535;
}

int DrawingLineWidth(int index)
{
    return GetRQRegistry().GetDrawingLineWidth(index);
}

int GetClosestWidthIndex(int width, const TRQLineWidthOf& widthOf)
{
    int best = 1;
    long long bestDistance = -1;
    for (int i = 1; i <= 5; ++i) {
        // Widening to long long keeps the subtraction from overflowing. Without a width function
        // each index counts as its own width, so width 9 gives index 5.
        const long long distance = std::llabs(static_cast<long long>(width) - (widthOf ? widthOf(i) : i));
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

bool ParseLineWidthText(const std::string& text, int* width)
{
    int value = 0;
    // On failure *width keeps its old value.
    if (!TryParseInt(TrimText(text), value) || value < kMinLineWidth || value > kMaxLineWidth) {
        return false;
    }
    if (width) {
        *width = value;
    }
    return true;
}
