// CLut: a histogram or a look-up table (LUT) as one run of 32-bit entries
// indexed by value. The same source is built into libFiltrix (hidden there)
// and into the main program (static target FiltrixLut).
#pragma once

#include <cstdint>
#include <vector>

class CLut
{
public:
    uint32_t* Table = nullptr;     // entry k holds the value of input First + k
    uint32_t MaxValue = 0;         // peak count of a histogram, top output of a LUT
    int32_t Capacity = 0;          // allocated entries, a multiple of 4096
    int32_t First = 0;             // input value of the first entry
    int32_t Last = 0;              // input value of the last entry (inclusive)
    bool IsHistogram = false;      // the entries are pixel counts
    uint16_t ClampValue = 65535;   // output of a LUT for inputs above Last

    CLut() = default;
    ~CLut();
    CLut(const CLut&) = delete;
    CLut& operator=(const CLut&) = delete;

    // Sizes Table for First .. Last in blocks of 4096 entries; a table that
    // fits and is not more than one block too large is kept.
    void EnsureCapacity();
    uint16_t GetValue(uint16_t input) const;
    // Rescales every entry so that MaxValue becomes the new top value.
    void ScaleToRange(uint16_t newTop);
    // The pixel box of an image, trimmed by the border width in each
    // dimension that the border leaves something of.
    static void GetBorderBox(int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth, int32_t& left,
                             int32_t& right, int32_t& top, int32_t& bottom);

    // Histogram builders; false (and nothing changed) for missing input.
    bool BuildHistogram2DByte(const uint8_t* pixels, int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth);
    bool BuildHistogram2DWord(const uint16_t* pixels, int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth);
    bool BuildHistogram2DByt3(const uint8_t* pixels, int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth);
    bool BuildHistogram3DByte(const uint8_t* const* frames, int32_t frameCount, int32_t width, int32_t height,
                              bool ignoreBorder, int32_t borderWidth);
    bool BuildHistogram3DWord(const uint16_t* const* frames, int32_t frameCount, int32_t width, int32_t height,
                              bool ignoreBorder, int32_t borderWidth);
    bool BuildHistogram3DByt3(const uint8_t* const* frames, int32_t frameCount, int32_t width, int32_t height,
                              bool ignoreBorder, int32_t borderWidth);
    // The histogram of a whole 16-bit frame (as BuildHistogram2DWord without
    // a border) and, in `inner`, that of the frame less its border (as
    // BuildHistogram2DWord ignoring borderWidth), both from one pass over
    // the pixels and without a separate scan for their ranges.
    bool BuildHistogramAndInner2DWord(const uint16_t* pixels, int32_t width, int32_t height, int32_t borderWidth,
                                      CLut& inner);
    // Histogram of trunc(value / scale).
    bool BuildScaledHistogram2DWord(const uint16_t* pixels, int32_t width, int32_t height, bool ignoreBorder,
                                    int32_t borderWidth, double scale);

    // The operations over other objects take the shared pointer (CSafePtr<CLut>)
    // by value, like every holder in the program; an empty pointer does nothing.
    // This object becomes the histogram of the LUT's outputs over the histogram.
    template <class LutPtr> void BuildHistogramThroughLut(LutPtr histogram, LutPtr lut)
    {
        if (histogram.Get() && lut.Get())
            BuildHistogramThroughLutOf(*histogram.Get(), *lut.Get());
    }
    template <class LutPtr> void Assign(LutPtr source)
    {
        if (source.Get())
            AssignFrom(*source.Get());
    }
    // Maps every entry through the second LUT.
    template <class LutPtr> void Chain(LutPtr second)
    {
        if (second.Get())
            ChainThrough(*second.Get());
    }
    void BuildHistogramThroughLutOf(const CLut& histogram, const CLut& lut);
    void AssignFrom(const CLut& source);
    void ChainThrough(const CLut& second);

    // Start value of the window of the given width that holds the most
    // counts; with smoothing the counts are first three-point medians.
    int32_t FindDensestWindow(int32_t width, bool smooth = false) const;
    // Sum of the entries of values start .. start + length (both included).
    uint32_t SumRange(int32_t start, int32_t length) const;
    // Narrowest odd window width whose densest placement holds the percentage.
    int32_t GetWidthForPercent(int32_t percent) const;
    void MedianSmooth();
    void ClipToRank(int32_t rank);

    void ApplyTo8BitData(const uint8_t* source, uint8_t* destination, int32_t count, bool invert) const;
    void ApplyTo16BitData(const uint16_t* source, uint8_t* destination, int32_t count, bool invert) const;
    void ApplyTo24BitData(const uint8_t* source, uint8_t* destination, int32_t count, bool invert) const;

    // Curve fills: each leaves a LUT (IsHistogram false) over its range.
    void FillLinear(int32_t start, int32_t width);
    bool FillTwoSegment(int32_t low, int32_t high, int32_t kneeInput, int32_t kneeOutput);
    void FillLogarithmic(int32_t bits, uint16_t offset);
    void FillGamma(int32_t bits, double gamma);
    void FillTrapezoid(int32_t bits, double edgeFraction);
    void FillInverseTrapezoid(int32_t bits, double edgeFraction);
    void Invert();
    void Cumulate();

private:
    int32_t Count() const { return Last - First + 1; }
    uint16_t LookupClamp() const { return IsHistogram ? 0 : ClampValue; }
    void ScaleEntries(uint32_t newTop);
    void ClearEntries();
    // This becomes the histogram of the counts of the values 0 .. size - 1
    // (size at most 65536), of which at least one is not zero.
    void TakeCounts16(const uint32_t* counts, int32_t size = 65536);
    void SetCurveRange(int32_t bits);
    template <class MinMaxFn, class CountFn>
    bool BuildFromBox(int32_t frameCount, int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth,
                      MinMaxFn minMax, CountFn count);

    friend class CWordFrameCounter;
};

// Counts a 16-bit frame row by row into the two histograms of
// CLut::BuildHistogramAndInner2DWord (the whole frame, and the frame less
// its border), so that a pass that goes over the rows anyway, such as a
// copy, counts each row while it is in the caches. Rows may come in any
// order, each once.
class CWordFrameCounter
{
public:
    CWordFrameCounter(int32_t width, int32_t height, int32_t borderWidth);
    ~CWordFrameCounter();
    CWordFrameCounter(const CWordFrameCounter&) = delete;
    CWordFrameCounter& operator=(const CWordFrameCounter&) = delete;

    // Counts row y (width values).
    void AddRow(const uint16_t* row, int32_t y);
    // The same, with the row counted next (may be null) brought into the
    // caches meanwhile.
    void AddRow(const uint16_t* row, int32_t y, const void* next);
    // Copies row y (width values) to `to` and counts it. nextFrom and nextTo
    // (either may be null) are the rows copied next: they are brought into
    // the caches meanwhile, so that the next copy waits neither for its
    // values nor for its destination.
    void CopyAndAddRow(const uint16_t* from, uint16_t* to, int32_t y, const void* nextFrom, void* nextTo);
    // Every row counted exactly once: whole becomes the histogram of every
    // pixel and inner that of the pixels inside the border; else false, and
    // neither is changed.
    bool Finish(CLut& whole, CLut& inner);

private:
    // Counts row y, copied to `copy` on the way when given.
    void Count(const uint16_t* row, int32_t y, uint16_t* copy, const char* nextFrom, char* nextTo);
    // Counts (step 1) or takes back out (step -1) row y at the tables' present
    // size; counting returns the bits set in any of the row's values.
    uint16_t CountRow(const uint16_t* row, int32_t y, const char* fetchFrom, char* fetchTo, int step);
    // Sizes the tables for values up to largest.
    void Fit(uint16_t largest);

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    int32_t Size = 0;  // values each table counts
    bool Valid = true;
    std::vector<bool> Counted;  // per row
    // Four tables of Size entries: the inner box's even and odd columns, the
    // border rows' even and odd columns (two tables so that runs of one value
    // do not wait on each other); the values beside the box go to the first
    // border table.
    std::vector<uint32_t> Tables;
};
