// What the slice matrix shows over each visible cell: the image number
// (series index + 1), the bookmark icon, the big red cross of an ignored
// image and the hour glass of an image being captured; and the progress of
// long operations over all cells.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "matrix/ImageStates.h"

struct TZQMOverlayContent
{
    std::string Text; // empty: the overlay is cleared
    bool Cross = false;
    bool Bookmark = false;
    bool HourGlass = false;
    friend bool operator==(const TZQMOverlayContent&, const TZQMOverlayContent&) = default;
};

// The displayed index of the first overlay. While scrolling it follows the
// scroll bar: by rows the position times the columns, by images the position.
int ZQMOverlayFirstIndex(bool scrolling, int scrollMode, int scrollPosition, int columns, int panelFirst);

// The overlay of the cell showing a displayed index (the states are kept by
// series index; the bookmark display converts).
TZQMOverlayContent ZQMOverlayContentFor(const TZQMImageStates& states, int displayedIndex);

// The contents of count overlays from the first displayed index; overlays
// past the displayed count are cleared.
std::vector<TZQMOverlayContent> ZQMInfoOverlayContents(const TZQMImageStates& states, int first, int count,
                                                       int displayedCount);

class TZQMProgress
{
public:
    std::function<void(int minimum, int maximum)> OnProgressStart;
    std::function<void(int position)> OnProgress;
    std::function<void()> OnProgressEnd;

    void Start(int maximum);
    void Advance(int step);
    void End();
    bool Running() const { return FRunning; }
    int Position() const { return FPosition; }
    int Maximum() const { return FMaximum; }

private:
    bool FRunning = false;
    int FMaximum = 1;
    int FPosition = 0;
};
