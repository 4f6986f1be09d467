// The fixed catalogue of named built-in filters that the image filter offers,
// selected by TFilterType, with the slice-sum filters resizable by settings.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "metadata/ImageEnums.h"
#include "processing/RQFilter.h"

// A new 1 x 1 x N sum filter named "sum N successive slices" with factors
// 1/N, N being n when odd and n + 1 when even; empty for n <= 0.
CSafePtr<TRQFilter> CreateSumFilter(int n);

class TRQFilterCatalogue
{
public:
    static constexpr int SlotCount = 19;

    // Reads one integer setting of the post-processing filters by name
    // ("3dSumSliceCount", "3dSum3SliceCountOverride", ...); a missing value
    // reads 0.
    using TIntegerSettingReader = std::function<int(const std::string& name)>;

    // A source that every catalogue asks first for the filter of a type (a
    // filter of a plug-in, or a stand-in that fails); an empty answer falls
    // back to the built-in filter, and what the source throws reaches the
    // one who asked. An empty source removes it.
    using TFilterSource = std::function<CSafePtr<TRQFilter>(TFilterType type)>;
    static void SetFilterSource(TFilterSource source);

    // Without a reader the slice-count settings read from the program's
    // registry. The built-in filters are made when first asked for (every
    // image view has a catalogue, most never filter).
    explicit TRQFilterCatalogue(TIntegerSettingReader reader = TIntegerSettingReader());
    TRQFilterCatalogue(const TRQFilterCatalogue&) = delete;
    TRQFilterCatalogue& operator=(const TRQFilterCatalogue&) = delete;

    // Fills the slots in the order 0, 16, 17, 18, 1 .. 15 (again, if they
    // were filled).
    void InitializeFilters();
    // The filter that runs for a type (shared, not copied); empty for
    // ftRemoveFilters and the command values after it.
    CSafePtr<TRQFilter> GetFilterByFilterType(TFilterType type) const;
    CSafePtr<TRQFilter> Get3DSumFilter(TFilterType type) const;
    bool Get3DSumSliceCountOverride(TFilterType type, int& count) const;

    // The slot of the custom filter, filled by the image filter's owner.
    CSafePtr<TRQFilter> GetSlot(int index) const;

private:
    // The slots, filled once before the first use.
    const std::array<CSafePtr<TRQFilter>, SlotCount>& Filled() const;
    void FillSlots();

    std::array<CSafePtr<TRQFilter>, SlotCount> Slots;
    mutable std::atomic<bool> SlotsFilled{false};
    mutable std::mutex FillLock;
    TIntegerSettingReader ReadSetting;
};
