#pragma once
// Placing child controls by their alignment, as forms of the class library
// do: top-aligned controls take full-width strips from the top in order, then
// bottom-aligned ones from the bottom, left- and right-aligned ones full-height
// strips of what is left, and a client-aligned control the rest. Controls
// without alignment keep their bounds. Also the width sharing of column panels.

#include "settings/ControlTypes.h"

#include <vector>

enum TAlign { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

struct TRQAlignItem {
    TAlign Align = alNone;
    TRect Bounds;
};

// Rearranges the bounds of the items inside the client rectangle.
void ArrangeAligned(const TRect& client, std::vector<TRQAlignItem>& items);

// One left-aligned child of a multi-column panel.
struct TRQColumnInfo {
    bool IsColumnPanel = false;
    int WidthPercentage = 0;  // 0 … 100
};
// The widths of the left-aligned children for a panel of the given width;
// false (widths unchanged) when no child has a percentage and none is free,
// or when the percentages exceed 100.
bool ColumnWidths(int width, int borderWidth, int bevelWidth, const std::vector<TRQColumnInfo>& columns,
                  std::vector<int>& widths);
// The height a panel with AdjustHeight takes: the tallest child content plus
// twice its border and bevel, unless the minimum height is at or above that.
int AdjustedPanelHeight(int requested, const std::vector<int>& contentHeights, int borderWidth, int bevelWidth,
                        int minimumHeight);
// A column panel's percentage as stored: below 1 is 0, above 100 is 100.
int ClampWidthPercentage(int value);
