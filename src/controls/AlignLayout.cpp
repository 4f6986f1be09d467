/*
 * Computes rectangles, widths and heights as plain arithmetic on the values passed in.
 * ArrangeAligned shrinks one remaining rectangle pass by pass; the other functions stand alone.
 */
#include "controls/AlignLayout.h"

#include <algorithm>

void ArrangeAligned(const TRect& client, std::vector<TRQAlignItem>& items)
{
    // Each pass cuts its strips from rest, so the pass order decides who gets the corners. In a
    // 100 x 50 client with a top strip 10 high, a left item becomes 40 high.
    TRect rest = client;
    for (TRQAlignItem& item : items) {
        if (item.Align == alTop) {
            const int h = item.Bounds.Height();
            item.Bounds = TRect{rest.Left, rest.Top, rest.Right, rest.Top + h};
            rest.Top += h;
        }
    }
    for (TRQAlignItem& item : items) {
        if (item.Align == alBottom) {
            const int h = item.Bounds.Height();
            item.Bounds = TRect{rest.Left, rest.Bottom - h, rest.Right, rest.Bottom};
            rest.Bottom -= h;
        }
    }
    for (TRQAlignItem& item : items) {
        if (item.Align == alLeft) {
            const int w = item.Bounds.Width();
            item.Bounds = TRect{rest.Left, rest.Top, rest.Left + w, rest.Bottom};
            rest.Left += w;
        }
    }
    for (TRQAlignItem& item : items) {
        if (item.Align == alRight) {
            const int w = item.Bounds.Width();
            item.Bounds = TRect{rest.Right - w, rest.Top, rest.Right, rest.Bottom};
            rest.Right -= w;
        }
    }
    // Client items do not shrink rest, so several of them share one rectangle. The max stops
    // negative sizes when the strips used up more than there was.
    for (TRQAlignItem& item : items) {
        if (item.Align == alClient) {
            item.Bounds = TRect{rest.Left, rest.Top, std::max(rest.Right, rest.Left), std::max(rest.Bottom, rest.Top)};
        }
    }
}

bool ColumnWidths(int width, int borderWidth, int bevelWidth, const std::vector<TRQColumnInfo>& columns,
                  std::vector<int>& widths)
{
    int sum = 0;
    int free = 0;
    for (const TRQColumnInfo& column : columns) {
        if (column.IsColumnPanel && column.WidthPercentage > 0) {
            sum += column.WidthPercentage;
        } else {
            ++free;
        }
    }
    if ((sum == 0 && free == 0) || sum > 100) {
        return false;
    }
    const int inner = width - 2 * (borderWidth + bevelWidth);
    // One part more than there are free columns, which also rules out division by zero. With inner
    // 200, one column at 50 and one free, the free one gets (200 - 100) / 2 = 50 and 50 stay
    // unassigned.
    const int share = (inner - inner * sum / 100) / (free + 1);
    widths.clear();
    for (const TRQColumnInfo& column : columns) {
        widths.push_back(column.IsColumnPanel && column.WidthPercentage > 0 ? inner * column.WidthPercentage / 100
                                                                            : share);
    }
    return true;
}

int AdjustedPanelHeight(int requested, const std::vector<int>& contentHeights, int borderWidth, int bevelWidth,
                        int minimumHeight)
{
    int h = 0;
    for (int content : contentHeights) {
        h = std::max(h, content);
    }
    h += 2 * (borderWidth + bevelWidth);
    // Content 40 with border 1 and bevel 1 needs 44: a request of 30 becomes 44, but stays 30 if
    // minimumHeight is 44 or more.
    if (requested != h && minimumHeight < h) {
        return h;
    }
    return requested;
}

int ClampWidthPercentage(int value)
{
    return value < 1 ? 0 : std::min(value, 100);
}
