#pragma once
// The arithmetic of the thumbnail controls, kept apart from the widgets: how a
// slot places its image and text and how wide it becomes, how a strip of slots
// places them and frames their groups, and how the rows of the list view share
// its height.

#include <functional>
#include <utility>
#include <vector>

#include "thumbnails/ThumbnailTypes.h"

struct TRQSlotLayout {
    int ImageLeft = 0, ImageTop = 0, ImageWidth = 0, ImageHeight = 0;
    int InfoLeft = 0, InfoTop = 0, InfoWidth = 0, InfoHeight = 0;
    int SlotWidth = 0;
};

// Lays one slot out for its height. Image sizes of 0 or less count as 1;
// infoMinWidth is the overlay's minimum width for its texts (used on the right).
TRQSlotLayout ComputeSlotLayout(int height, int borderWidth, int imageWidth, int imageHeight, double maxWHRatio,
                                TRQInfoLocation location, int infoMinWidth);

// Text size bounds as the slots keep them: each clamped to 1..50, the other
// bound moved along so that min <= max.
void SetTextMinSizeBounded(int& minSize, int& maxSize, int value);
void SetTextMaxSizeBounded(int& minSize, int& maxSize, int value);
double ClampMaxWHRatio(double value);

// The rectangle outline of the slot border (from, to) for a pen of BW pixels.
struct TRQBorderRect {
    int Left, Top, Right, Bottom;
};
TRQBorderRect SlotBorderRect(int width, int height, int borderWidth);

// The slot groups of a strip: (first, last) pairs; a negative last marks the
// open group.
class TRQSlotGroups {
public:
    static constexpr int kMargin = 4;
    // -1 when a group is open already; else the first index of the new group.
    int Begin(int slotCount);
    // -1 without an open last group; else slotCount - 1 (the group stays open
    // while there is no slot at all).
    int End(int slotCount);
    void AdjustForDelete(int deleted);
    void Clear() { Groups.clear(); }
    const std::vector<std::pair<int, int>>& Items() const { return Groups; }
    bool IsClosed(std::size_t i) const { return Groups[i].first >= 0 && Groups[i].second >= 0; }

private:
    std::vector<std::pair<int, int>> Groups;
};

struct TRQSlotPlace {
    int Left = 0, Top = 0, Height = 0, Width = 0;
};

// Places the slots of a strip left to right. widthFor(index, height) gives a
// slot's own width for a height (in a horizontal-only layout the height passed
// is the slot's current one, given by currentHeight). Returns the content
// width: max(x, titleWidth + titlePosition) with a title and a parent, else
// max(x, 10).
int LayoutSlotStrip(int slotCount, const TRQSlotGroups& groups, bool fullLayout, bool showTitle, int titleLineHeight,
                    int panelHeight, int slotSpacing, bool hasParent, int titleWidth, int titlePosition,
                    const std::function<int(int index, int height)>& widthFor,
                    const std::function<int(int index)>& currentHeight, std::vector<TRQSlotPlace>& places);

// The list view's row heights from the splitter fractions: minimum 50, the
// excess taken from the rows above 50 first.
std::vector<int> RowHeightsFromFractions(int innerHeight, const std::vector<double>& fractions, int rowCount);
// Every row's share of the client height (the last row fills the rest).
int EqualRowHeight(int clientHeight, int rowCount);
int ListViewMinimumHeight(int verticalEdge, int listCount);

constexpr int kMinimumRowHeight = 50;
constexpr int kSplitterHeight = 3;
