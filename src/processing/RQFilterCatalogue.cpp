/*
 * Builds the built-in filters of a catalogue and picks the one that answers a request for a filter
 * type. The helpers turn a name and factors into a filter, FillSlots puts the results into a fixed
 * array, and Filled makes sure that has happened before a slot is read. A request goes first to a
 * source shared by every catalogue; failing that, slice sums take a path where settings can
 * replace the stored filter by a newly sized one, and other types read their slot. Stored filters
 * are handed out as shared pointers, so a change made through one shows up in later requests.
 */
#include "processing/RQFilterCatalogue.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "processing/FilterSettings.h"

namespace {

// Factors are listed row by row for a single plane. The list must hold at most width x height
// values, because the loop runs to the end of the list and not of the plane; a shorter list leaves
// the remaining factors at zero.
CSafePtr<TRQFilter> KernelFilter(const char* name, int width, int height, std::initializer_list<double> factors)
{
    CSafePtr<TRQFilter> filter(new TRQFilter(width, height, 1, fotFir));
    filter->FilterName = name;
    double* plane = filter->GetFactors();
    int i = 0;
    for (double f : factors)
        plane[i++] = f;
    return filter;
}

// Each slice is a plane of one factor, so the depth is the number of slices combined. The factor
// is taken as given and not normalised: three slices at 0.333 add up to 0.999.
CSafePtr<TRQFilter> SumFilter(const char* name, int depth, double factor)
{
    CSafePtr<TRQFilter> filter(new TRQFilter(1, 1, depth, fotFir));
    filter->FilterName = name;
    for (int d = 0; d < depth; ++d)
        filter->GetFactorsAtDepth(d)[0] = factor;
    return filter;
}

// Slot 12: one row of 32 Gaussian weights, spread 7, peaking at 17.
CSafePtr<TRQFilter> UnsharpRowFilter()
{
    CSafePtr<TRQFilter> filter(new TRQFilter(32, 1, 1, fotFir));
    filter->FilterName = "sharpen UM";
    double* plane = filter->GetFactors();
    const double spread = 7.0;
    double sum = 0.0;
    for (int i = 0; i < 32; ++i) {
        // The peak sits at index 17, so the row is not symmetric. Before scaling, index 17 gives
        // exp(0) = 1, index 0 gives exp(-289/98), about 0.052, and index 31 gives exp(-196/98),
        // about 0.135.
        const double d = i - 17;
        plane[i] = std::exp(-(d * d) / (2.0 * spread * spread));
        sum += plane[i];
    }
    // Dividing by the sum makes the weights add up to 1, so averaging with them leaves a constant
    // row at its value.
    const double divisor = sum > 0.0 ? sum : 1.0;
    for (int i = 0; i < 32; ++i)
        plane[i] /= divisor;
    return filter;
}

// Slots 13 and 14: a disc of 13 equal factors in a 5 x 5 kernel.
CSafePtr<TRQFilter> DiscFilter(const char* name)
{
    CSafePtr<TRQFilter> filter(new TRQFilter(5, 5, 1, fotFir));
    filter->FilterName = name;
    double* plane = filter->GetFactors();
    double sum = 0.0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // Offsets are taken from the centre (2, 2) and kept up to a squared distance of 4. One
            // step both ways gives 2 and is inside, two steps and one give 5 and is outside, so
            // the rows hold 1, 3, 5, 3 and 1 cells, each ending up as 1/13.
            const bool inside = (c - 2) * (c - 2) + (r - 2) * (r - 2) <= 4;
            plane[r * 5 + c] = inside ? 1.0 : 0.0;
            sum += plane[r * 5 + c];
        }
    const double divisor = sum > 0.0 ? sum : 1.0;
    for (int i = 0; i < 25; ++i)
        plane[i] /= divisor;
    return filter;
}

} // namespace

CSafePtr<TRQFilter> CreateSumFilter(int n)
{
    if (n <= 0)
        return CSafePtr<TRQFilter>();
    // Counts beyond what a kernel may hold are refused like any absurd size.
    if (n >= TRQFilter::MaxKernelFactors)
        return CSafePtr<TRQFilter>();
    // An odd count has a middle slice. For example, 4 becomes 5 slices of factor 0.2. Rounding
    // cannot pass the kernel limit: the largest even count let through, 65534, becomes 65535.
    const int count = (n % 2 == 1) ? n : n + 1;
    CSafePtr<TRQFilter> filter(new TRQFilter(1, 1, count, fotFir));
    filter->FilterName = "sum " + std::to_string(count) + " successive slices";
    const double factor = 1.0 / count;
    for (int d = 0; d < count; ++d)
        filter->GetFactorsAtDepth(d)[0] = factor;
    return filter;
}

// An empty reader is replaced here, because calling an empty std::function throws; ReadSetting can
// then be called without a check.
TRQFilterCatalogue::TRQFilterCatalogue(TIntegerSettingReader reader)
    : ReadSetting(reader ? std::move(reader) : TIntegerSettingReader(ReadPostProcessingFilterSetting))
{
}

void TRQFilterCatalogue::InitializeFilters()
{
    // The same lock guards the first fill in Filled. Unlike Filled, this refills even when the
    // slots exist, which puts new objects in them, including an empty custom filter in slot 15.
    const std::lock_guard<std::mutex> lock(FillLock);
    FillSlots();
    SlotsFilled.store(true, std::memory_order_release);
}

const std::array<CSafePtr<TRQFilter>, TRQFilterCatalogue::SlotCount>& TRQFilterCatalogue::Filled() const
{
    // The acquire load pairs with the release store made after filling, so a thread that sees the
    // flag set also sees the finished slots and can skip the lock.
    if (!SlotsFilled.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(FillLock);
        // Another thread may have filled the slots while this one waited for the lock. A relaxed
        // load is enough here, since the mutex already orders the two.
        if (!SlotsFilled.load(std::memory_order_relaxed)) {
            // The getters are const but fill the slots on demand, hence the cast. The flag is set
            // only after FillSlots returns, so if it throws, the next request tries again.
            const_cast<TRQFilterCatalogue*>(this)->FillSlots();
            SlotsFilled.store(true, std::memory_order_release);
        }
    }
    return Slots;
}

// Slots 0 to 14 are indexed directly by the value of the filter type, so their order must stay in
// step with that enumeration. Slot 15 is the custom filter and 16 to 18 are the slice sums.
void TRQFilterCatalogue::FillSlots()
{
    Slots[0] = KernelFilter("noise reduction filter", 3, 3, {0.2, 0, 0.2, 0, 0.2, 0, 0.2, 0, 0.2});
    Slots[16] = SumFilter("sum 3 successive slices", 3, 0.333);
    Slots[17] = SumFilter("sum 5 successive slices", 5, 0.2);
    Slots[18] = SumFilter("sum 11 successive slices", 11, 0.0909);
    // The factors of each edge filter in slots 1 to 5 add up to 1, which keeps flat areas at their
    // level in a plain convolution. Here -1.5, 1 and 1.5 give 1.
    Slots[1] = KernelFilter("horizontal edge detection filter", 3, 3,
                            {-0.5, -0.5, -0.5, 0, 1, 0, 0.5, 0.5, 0.5});
    Slots[2] = KernelFilter("vertical edge detection filter", 3, 3, {0.5, 0, -0.5, 0.5, 1, -0.5, 0.5, 0, -0.5});
    Slots[3] = KernelFilter("diagonal (\\) edge detection filter", 5, 5,
                            {0, 0, -0.5, 0, 0,   //
                             0, 0, 0, -0.5, 0,   //
                             0.5, 0, 1, 0, -0.5, //
                             0, 0.5, 0, 0, 0,    //
                             0, 0, 0.5, 0, 0});
    Slots[4] = KernelFilter("diagonal (/) edge detection filter", 5, 5,
                            {0, 0, 0.5, 0, 0,    //
                             0, 0.5, 0, 0, 0,    //
                             0.5, 0, 1, 0, -0.5, //
                             0, 0, 0, -0.5, 0,   //
                             0, 0, -0.5, 0, 0});
    Slots[5] = KernelFilter("all direction edge detection filter", 3, 3,
                            {-0.75, -0.75, -0.75, -0.75, 1, 1.25, -0.75, 1.25, 1.25});
    // The sharpening kernels are symmetric about a large centre factor. Their values are rounded
    // to four decimals, so the sum is only close to 1: this one gives 0.9998.
    Slots[6] = KernelFilter("sharpen 1", 5, 5,
                            {-0.0314, -0.1255, -0.1883, -0.1255, -0.0314, //
                             -0.1255, -0.0005, 0.25,    -0.0005, -0.1255, //
                             -0.1883, 0.25,    1.8846,  0.25,    -0.1883, //
                             -0.1255, -0.0005, 0.25,    -0.0005, -0.1255, //
                             -0.0314, -0.1255, -0.1883, -0.1255, -0.0314});
    Slots[7] = KernelFilter("sharpen 2", 7, 7,
                            {-0.0079, -0.0472, -0.1181, -0.1575, -0.1181, -0.0472, -0.0079, //
                             -0.0472, -0.0947, 0.0466,  0.188,   0.0466,  -0.0947, -0.0472, //
                             -0.1181, 0.0466,  0.1174,  -0.0945, 0.1174,  0.0466,  -0.1181, //
                             -0.1575, 0.188,   -0.0945, 2.1467,  -0.0945, 0.188,   -0.1575, //
                             -0.1181, 0.0466,  0.1174,  -0.0945, 0.1174,  0.0466,  -0.1181, //
                             -0.0472, -0.0947, 0.0466,  0.188,   0.0466,  -0.0947, -0.0472, //
                             -0.0079, -0.0472, -0.1181, -0.1575, -0.1181, -0.0472, -0.0079});
    Slots[8] = KernelFilter(
        "sharpen 3", 9, 9,
        {-0.002,  -0.0158, -0.0554, -0.1109, -0.1386, -0.1109, -0.0554, -0.0158, -0.002,  //
         -0.0158, -0.0634, -0.0637, 0.0624,  0.1571,  0.0624,  -0.0637, -0.0634, -0.0158, //
         -0.0554, -0.0637, 0.0941,  0.0629,  -0.079,  0.0629,  0.0941,  -0.0637, -0.0554, //
         -0.1109, 0.0624,  0.0629,  -0.0634, 0.094,   -0.0634, 0.0629,  0.0624,  -0.1109, //
         -0.1386, 0.1571,  -0.079,  0.094,   1.9695,  0.094,   -0.079,  0.1571,  -0.1386, //
         -0.1109, 0.0624,  0.0629,  -0.0634, 0.094,   -0.0634, 0.0629,  0.0624,  -0.1109, //
         -0.0554, -0.0637, 0.0941,  0.0629,  -0.079,  0.0629,  0.0941,  -0.0637, -0.0554, //
         -0.0158, -0.0634, -0.0637, 0.0624,  0.1571,  0.0624,  -0.0637, -0.0634, -0.0158, //
         -0.002,  -0.0158, -0.0554, -0.1109, -0.1386, -0.1109, -0.0554, -0.0158, -0.002});
    Slots[9] = KernelFilter(
        "sharpen 4", 11, 11,
        {-0.0005, -0.005,  -0.0224, -0.0597, -0.1045, -0.1254, -0.1045, -0.0597, -0.0224, -0.005,  -0.0005, //
         -0.005,  -0.0299, -0.0648, -0.0404, 0.0685,  0.1378,  0.0685,  -0.0404, -0.0648, -0.0299, -0.005,  //
         -0.0224, -0.0648, -0.0132, 0.0984,  0.0345,  -0.0694, 0.0345,  0.0984,  -0.0132, -0.0648, -0.0224, //
         -0.0597, -0.0404, 0.0984,  -0.0001, -0.0399, 0.0787,  -0.0399, -0.0001, 0.0984,  -0.0404, -0.0597, //
         -0.1045, 0.0685,  0.0345,  -0.0399, 0.0688,  -0.0597, 0.0688,  -0.0399, 0.0345,  0.0685,  -0.1045, //
         -0.1254, 0.1378,  -0.0694, 0.0787,  -0.0597, 2.1339,  -0.0597, 0.0787,  -0.0694, 0.1378,  -0.1254, //
         -0.1045, 0.0685,  0.0345,  -0.0399, 0.0688,  -0.0597, 0.0688,  -0.0399, 0.0345,  0.0685,  -0.1045, //
         -0.0597, -0.0404, 0.0984,  -0.0001, -0.0399, 0.0787,  -0.0399, -0.0001, 0.0984,  -0.0404, -0.0597, //
         -0.0224, -0.0648, -0.0132, 0.0984,  0.0345,  -0.0694, 0.0345,  0.0984,  -0.0132, -0.0648, -0.0224, //
         -0.005,  -0.0299, -0.0648, -0.0404, 0.0685,  0.1378,  0.0685,  -0.0404, -0.0648, -0.0299, -0.005,  //
         -0.0005, -0.005,  -0.0224, -0.0597, -0.1045, -0.1254, -0.1045, -0.0597, -0.0224, -0.005,  -0.0005});
    Slots[10] = KernelFilter("emboss filter", 3, 3, {0, 1, 1, -1, 0, 1, -1, -1, 0});
    // KernelFilter and the other helpers create plain convolutions, so a filter of another kind
    // needs its operation type set afterwards.
    Slots[10]->OperationType = fotEmboss;
    Slots[10]->ProgressiveDisplay = false;
    Slots[11] = KernelFilter("median filter", 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    Slots[11]->OperationType = fotMedian;
    Slots[12] = UnsharpRowFilter();
    Slots[12]->OperationType = fotUnsharpenMask;
    Slots[12]->ProgressiveDisplay = false;
    Slots[13] = DiscFilter("sharpen UM 2");
    Slots[13]->OperationType = fotUnsharpenMask2;
    Slots[13]->ProgressiveDisplay = false;
    Slots[14] = DiscFilter("sharpen UM 3");
    Slots[14]->OperationType = fotUnsharpenMask3;
    Slots[14]->ProgressiveDisplay = false;
    // The default constructor leaves the kernel sizes at zero, so GetFactors has no plane to offer
    // until the custom filter is given a kernel.
    Slots[15] = CSafePtr<TRQFilter>(new TRQFilter());
    Slots[15]->FilterName = "custom filter";
}

CSafePtr<TRQFilter> TRQFilterCatalogue::GetSlot(int index) const
{
    // The range is checked before Filled, so a bad index gives an empty pointer without building
    // the filters.
    if (index < 0 || index >= SlotCount)
        return CSafePtr<TRQFilter>();
    return Filled()[static_cast<std::size_t>(index)];
}

namespace {

// One source serves all catalogues. Being a local static, it is constructed on first use and is
// therefore ready even when set during the start-up of another source file.
TRQFilterCatalogue::TFilterSource& CatalogueFilterSource()
{
    static TRQFilterCatalogue::TFilterSource source;
    return source;
}

}  // namespace

void TRQFilterCatalogue::SetFilterSource(TFilterSource source) { CatalogueFilterSource() = std::move(source); }

CSafePtr<TRQFilter> TRQFilterCatalogue::GetFilterByFilterType(TFilterType type) const
{
    // An empty std::function tests false, so without a source this goes straight on to the
    // built-in filters. The source is asked for every type, including those that have no slot.
    if (const TFilterSource& source = CatalogueFilterSource()) {
        if (CSafePtr<TRQFilter> chosen = source(type); chosen.Get())
            return chosen;
    }
    switch (type) {
    case ft3DSum3:
    case ft3DSum5:
    case ft3DSum11:
        return Get3DSumFilter(type);
    case ftCustom:
        return Filled()[15];
    default:
        // The type value doubles as the slot index up to this enumerator. The cases above must
        // come first, since their slots do not follow from their values.
        if (type <= ftUnsharpMasking3)
            return Filled()[static_cast<std::size_t>(type)];
        return CSafePtr<TRQFilter>();
    }
}

CSafePtr<TRQFilter> TRQFilterCatalogue::Get3DSumFilter(TFilterType type) const
{
    int count = 0;
    // An override yields a new filter on each call, while the stored ones are shared. A count that
    // CreateSumFilter refuses, such as 70000, falls through to the built-in filter.
    if (Get3DSumSliceCountOverride(type, count)) {
        CSafePtr<TRQFilter> resized = CreateSumFilter(count);
        if (resized.IsValid())
            return resized;
    }
    switch (type) {
    case ft3DSum3: return Filled()[16];
    case ft3DSum5: return Filled()[17];
    case ft3DSum11: return Filled()[18];
    default: return CSafePtr<TRQFilter>();
    }
}

bool TRQFilterCatalogue::Get3DSumSliceCountOverride(TFilterType type, int& count) const
{
    // The general setting wins over the one for the type: with it at 7, the 3, 5 and 11 slice sums
    // all become 7 slices. The setting for the type is read only when the general one is zero or
    // negative. The count is overwritten even when the result is false.
    count = ReadSetting("3dSumSliceCount");
    if (count <= 0) {
        switch (type) {
        case ft3DSum3: count = ReadSetting("3dSum3SliceCountOverride"); break;
        case ft3DSum5: count = ReadSetting("3dSum5SliceCountOverride"); break;
        case ft3DSum11: count = ReadSetting("3dSum11SliceCountOverride"); break;
        default: break;
        }
    }
    return count > 0;
}
