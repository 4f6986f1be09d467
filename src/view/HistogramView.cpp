#include "view/HistogramView.h"

#include <algorithm>
#include <cmath>

#include "view/RQImageStubInterface.h"

THistogramViewModel::~THistogramViewModel() { SetImageDataInterface(nullptr); }

void THistogramViewModel::Invalidate()
{
    if (OnInvalidate)
        OnInvalidate();
}

void THistogramViewModel::SetMinValue(int value)
{
    MinValue = value < 0 ? 0 : value;
    Invalidate();
}

void THistogramViewModel::SetMaxValue(int value)
{
    MaxValue = value < 0 ? 0 : value;
    Invalidate();
}

void THistogramViewModel::SetImageDataInterface(TRQCustomImageInterface* face)
{
    if (Interface) {
        Interface->SetOnImageDataChanged(nullptr);
        Interface->SetOnBaseOperationLutChanged(nullptr);
        Interface->SetOnWindowingLutChanged2(nullptr);
        Interface->SetOnColorLutChanged2(nullptr);
        Interface->SetOnColorMapChanged(nullptr);
    }
    Interface = face;
    if (Interface) {
        auto repaint = [this](TObject*) { Invalidate(); };
        Interface->SetOnImageDataChanged(repaint);
        Interface->SetOnBaseOperationLutChanged(repaint);
        Interface->SetOnWindowingLutChanged2(repaint);
        Interface->SetOnColorLutChanged2(repaint);
        Interface->SetOnColorMapChanged(repaint);
    }
    Invalidate();
}

bool THistogramViewModel::Draw(int width, int height, std::vector<TRQHistogramBar>& bars, bool& backgroundOnly)
{
    bars.clear();
    backgroundOnly = false;
    if (!Interface) {
        backgroundOnly = true;
        return true;
    }
    if (width < 1 || height < 1)
        return false;
    TLutPtr source;
    int a = MinValue;
    int b = MaxValue;
    if (HistogramType == htOriginalHistogram) {
        source = Interface->GetOriginalHistogram();
        if (UseAutoMinMax) {
            a = Interface->GetMinPixelValue();
            b = Interface->GetMaxPixelValue();
        }
    } else {
        source = Interface->GetHistogramAfterBaseOp();
        if (UseAutoMinMax) {
            a = Interface->GetMinPixValAfterBaseOperation();
            b = Interface->GetMaxPixValAfterBaseOperation();
        }
    }
    if (!source.Get() || !source->Table)
        return false;
    const auto first = static_cast<std::uint16_t>(a);
    const auto last = static_cast<std::uint16_t>(b);
    CLut histogram;
    histogram.AssignFrom(*source.Get());
    BinHistogramToColumns(histogram, width, first, last);
    if (LogarithmicHistogramScale)
        ApplyLogarithmicHistogramScale(histogram, 1);
    if (LimitHistogramPeakValueCount > 0)
        LimitHistogramPeakValues(histogram, LimitHistogramPeakValueCount);
    LimitHistogramEndValues(histogram, LimitHistogramLeftEndValueCount, LimitHistogramRightEndValueCount);
    if (histogram.MaxValue > 0)
        histogram.ScaleToRange(static_cast<std::uint16_t>(height - 1));
    std::vector<std::uint16_t> heights;
    if (!SampleHistogramColumns(histogram, heights, width, first, last, FilteredHistogram)) {
        backgroundOnly = true;
        return true;
    }
    // Colours of the bars: the grey level (or colour-map colour) that each
    // column's pixel value is shown in.
    CLut grey;
    TColorMapPtr map;
    bool coded = ColorCodeHistogram;
    if (coded) {
        TLutPtr lut = Interface->GetWindowingGammaLut();
        map = Interface->GetColorMap();
        if (lut.Get() && lut->Table) {
            grey.AssignFrom(*lut.Get());
            grey.ScaleToRange(255);
        } else {
            coded = false;
        }
    }
    const double step = (static_cast<double>(b) - a) / width;
    const std::uint32_t plain = ColorToRGB(HistogramColor);
    for (int i = 0; i < width; ++i) {
        const int v = heights[static_cast<std::size_t>(i)];
        if (v == 0)
            continue;
        std::uint32_t color = plain;
        if (coded) {
            const int p = static_cast<int>(std::trunc(i * step + a));
            const int g = grey.GetValue(static_cast<std::uint16_t>(std::clamp(p, 0, 65535)));
            if (map.Get() && map->Type != cmtGrayscale)
                color = (static_cast<std::uint32_t>(map->GetRed(g)) << 16) |
                        (static_cast<std::uint32_t>(map->GetGreen(g)) << 8) | map->GetBlue(g);
            else
                color = (static_cast<std::uint32_t>(g) << 16) | (static_cast<std::uint32_t>(g) << 8) |
                        static_cast<std::uint32_t>(g);
        }
        bars.push_back(TRQHistogramBar{i, v, color});
    }
    return true;
}
