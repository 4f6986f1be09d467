// The histogram view's model: its settings and the drawing of the histogram
// of the image behind a custom-image interface as one vertical bar per pixel
// column (binned, optionally smoothed, logarithmic, limited, colour coded).
// The widget (view_qt) paints the bars this model computes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "settings/ControlTypes.h"
#include "view/HistogramDrawing.h"

class TRQCustomImageInterface;

// One column's bar: from the bottom up to Height pixels, in Color (0x00RRGGBB).
struct TRQHistogramBar
{
    int Column = 0;
    int Height = 0;
    std::uint32_t Color = 0;
};

class THistogramViewModel
{
public:
    THistogramViewModel() = default;
    ~THistogramViewModel();
    THistogramViewModel(const THistogramViewModel&) = delete;
    THistogramViewModel& operator=(const THistogramViewModel&) = delete;

    int MinValue = 0;
    int MaxValue = 4096;
    bool ColorCodeHistogram = true;
    bool UseAutoMinMax = true;
    bool FilteredHistogram = false;
    bool LogarithmicHistogramScale = false;
    int LimitHistogramLeftEndValueCount = 0;
    int LimitHistogramRightEndValueCount = 0;
    int LimitHistogramPeakValueCount = 0;
    TColor BackgroundColor = clYellow;
    TColor HistogramColor = clBlack;
    THistogramType HistogramType = htHistogramAfterBaseOperation;

    void SetMinValue(int value);
    void SetMaxValue(int value);
    TRQCustomImageInterface* GetImageDataInterface() const { return Interface; }
    // Unhooks the five notifications from the old interface and hooks them on
    // the new one; every notification asks for a repaint.
    void SetImageDataInterface(TRQCustomImageInterface* face);

    // Computes the bars for a view of width x height. False when there is
    // nothing to draw over the background (no interface: Background only,
    // true; no histogram: false, the previous picture stays).
    bool Draw(int width, int height, std::vector<TRQHistogramBar>& bars, bool& backgroundOnly);

    std::function<void()> OnInvalidate;

private:
    void Invalidate();
    TRQCustomImageInterface* Interface = nullptr;
};
