/*
 * Computes pixel positions and sizes for slots, strips and rows, cutting fractions off.
 * ComputeSlotLayout fits one image into a slot; LayoutSlotStrip walks the slots left to right,
 * asks a callback for each width and takes margins from the closed groups in TRQSlotGroups. The
 * row functions divide a height among the rows and the splitters between them. Apart from the
 * group list, no state is kept between calls.
 */
#include "thumbnails/SlotGeometry.h"

#include <algorithm>
#include <cmath>

TRQSlotLayout ComputeSlotLayout(int height, int borderWidth, int imageWidth, int imageHeight, double maxWHRatio,
                                TRQInfoLocation location, int infoMinWidth)
{
    // A zero or negative image size would divide by zero: it counts as 1.
    const double iw = imageWidth > 0 ? imageWidth : 1;
    const double ih = imageHeight > 0 ? imageHeight : 1;
    TRQSlotLayout l;
    const int bw = borderWidth;
    int h = height - 2 * bw;
    const int wmax = static_cast<int>(std::trunc(h * maxWHRatio));
    int w = static_cast<int>(std::trunc(h / ih * iw));
    // Too wide for the ratio: the width is capped and the height follows, keeping the proportions.
    // With height 100, border 2, image 200x100 and ratio 1.33, h is 96 and wmax 127, so the image
    // becomes 127x63 and ImageTop centres it at 2 + 33 / 2 = 18.
    if (wmax < w) {
        w = wmax;
        h = static_cast<int>(std::trunc(wmax / iw * ih));
    }
    l.ImageLeft = bw;
    l.ImageTop = bw + (height - 2 * bw - h) / 2;
    l.ImageWidth = w;
    l.ImageHeight = h;
    l.InfoTop = bw;
    l.InfoHeight = height - 2 * bw;
    if (location == rqilRight) {
        l.InfoLeft = l.ImageLeft + l.ImageWidth;
        l.InfoWidth = infoMinWidth;
        l.SlotWidth = l.InfoLeft + l.InfoWidth + 2 * bw;
    } else {
        l.InfoLeft = l.ImageLeft;
        l.InfoWidth = l.ImageWidth;
        l.SlotWidth = 2 * bw + l.InfoWidth;
    }
    return l;
}

void SetTextMinSizeBounded(int& minSize, int& maxSize, int value)
{
    minSize = std::clamp(value, 1, 50);
    // From 10..20, a value of 60 clamps to 50 and gives 50..50.
    if (minSize > maxSize)
        maxSize = minSize;
}

void SetTextMaxSizeBounded(int& minSize, int& maxSize, int value)
{
    maxSize = std::clamp(value, 1, 50);
    if (maxSize < minSize)
        minSize = maxSize;
}

// ComputeSlotLayout applies the ratio as given; 0 there would leave the image no width.
double ClampMaxWHRatio(double value) { return value < 0.1 ? 0.1 : value; }

TRQBorderRect SlotBorderRect(int width, int height, int bw)
{
    return {bw / 2, bw / 2, width - (bw - 1) / 2, height - (bw - 1) / 2};
}

int TRQSlotGroups::Begin(int slotCount)
{
    for (const auto& g : Groups) {
        if (g.second < 0)
            return -1;
    }
    Groups.emplace_back(slotCount, -1);
    return slotCount;
}

int TRQSlotGroups::End(int slotCount)
{
    if (Groups.empty() || Groups.back().second >= 0)
        return -1;
    Groups.back().second = slotCount - 1;
    return slotCount - 1;
}

void TRQSlotGroups::AdjustForDelete(int d)
{
    // Call with the index of the removed slot. Deleting slot 2 turns (0,1), (2,2), (3,5) into
    // (0,1), (2,4): the emptied group goes, and i stays put because the erase moves the next group
    // into its place.
    for (std::size_t i = 0; i < Groups.size();) {
        auto& g = Groups[i];
        if (g.second >= 0 && g.second < d) {
            ++i;
        } else if (g.first <= d && (g.second >= d)) {
            if (g.first == d && g.second == d) {
                Groups.erase(Groups.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            --g.second;
            ++i;
        } else if (g.first > d) {
            --g.first;
            if (g.second >= 0)
                --g.second;
            ++i;
        } else {
            // An open group that started at or before d: its slots end later.
            ++i;
        }
    }
}

int LayoutSlotStrip(int slotCount, const TRQSlotGroups& groups, bool fullLayout, bool showTitle, int titleLineHeight,
                    int panelHeight, int slotSpacing, bool hasParent, int titleWidth, int titlePosition,
                    const std::function<int(int, int)>& widthFor, const std::function<int(int)>& currentHeight,
                    std::vector<TRQSlotPlace>& places)
{
    places.assign(static_cast<std::size_t>(std::max(slotCount, 0)), TRQSlotPlace{});
    int x = 0;
    const auto& items = groups.Items();
    for (int i = 0; i < slotCount; ++i) {
        int left = 0, top = 0, bottom = 0, right = 0;
        for (std::size_t g = 0; g < items.size(); ++g) {
            if (!groups.IsClosed(g))
                continue;
            if (items[g].first == i)
                left = TRQSlotGroups::kMargin;
            // Top and bottom margins apply to all slots of a closed group, left and right ones
            // only at its ends.
            if (fullLayout && items[g].first <= i && i <= items[g].second) {
                top = TRQSlotGroups::kMargin;
                bottom = TRQSlotGroups::kMargin;
            }
            if (items[g].second == i)
                right = TRQSlotGroups::kMargin;
        }
        TRQSlotPlace& p = places[static_cast<std::size_t>(i)];
        p.Left = x + left;
        if (fullLayout) {
            p.Top = showTitle ? titleLineHeight + 2 + top : top;
            p.Height = panelHeight - p.Top - bottom;
        } else {
            p.Top = -1;
            p.Height = currentHeight ? currentHeight(i) : 0;
        }
        p.Width = widthFor(i, p.Height);
        x += p.Width + slotSpacing + right;
    }
    if (showTitle && hasParent)
        return std::max(x, titleWidth + titlePosition);
    return std::max(x, 10);
}

std::vector<int> RowHeightsFromFractions(int H, const std::vector<double>& f, int rowCount)
{
    std::vector<int> heights(static_cast<std::size_t>(std::max(rowCount, 0)));
    const int k = rowCount - 1;
    auto at = [&](int i) { return static_cast<int>(std::trunc(H * f[static_cast<std::size_t>(i)])); };
    for (int i = 0; i < rowCount; ++i) {
        if (i == 0) {
            heights[0] = k > 0 ? at(0) : H;
        } else {
            const int end = i == rowCount - 1 ? H : at(i);
            heights[static_cast<std::size_t>(i)] = end - at(i - 1) - kSplitterHeight;
        }
    }
    int total = kSplitterHeight * std::max(k, 0);
    for (int& h : heights) {
        h = std::max(h, kMinimumRowHeight);
        total += h;
    }
    // Raising rows to the minimum can overshoot H. Raw heights 20, 80, 100 in H = 206 become 50,
    // 80, 100, an excess of 30, taken pixel by pixel in turn: 50, 65, 85.
    int excess = total - H;
    while (excess > 0) {
        bool any = false;
        for (int& h : heights) {
            if (excess <= 0)
                break;
            if (h > kMinimumRowHeight) {
                --h;
                --excess;
                any = true;
            }
        }
        // With no row above the minimum left, all rows shrink below it; otherwise this loop would
        // never end. Three rows in H = 100 end as 31, 31, 32.
        if (!any) {
            for (int& h : heights) {
                if (excess <= 0)
                    break;
                --h;
                --excess;
            }
        }
    }
    return heights;
}

int EqualRowHeight(int clientHeight, int rowCount)
{
    if (rowCount <= 0)
        return 0;
    // The division drops the remainder: 200 for three rows gives 194 / 3 = 64.
    return (clientHeight - kSplitterHeight * (rowCount - 1)) / rowCount;
}

int ListViewMinimumHeight(int verticalEdge, int listCount)
{
    return verticalEdge * (2 * listCount - 2) + kMinimumRowHeight * listCount;
}
