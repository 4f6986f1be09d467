/*
 * Pins down what TRQFilterCatalogue hands out: the names, sizes and kernel values of its filters,
 * and how integer settings change the depth of the slice sums. Settings replaces the registry with
 * a map, so most tests choose what the catalogue reads. Unchanged filters are shared objects,
 * while resized sums are built per request, and the tests tell the two apart by comparing
 * pointers. The last test installs a filter source on the class rather than on one catalogue, and
 * has to remove it again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "processing/RQFilterCatalogue.h"

namespace {

// The lambda holds its own copy of the map, so the reader stays valid after this call returns. A
// name that is not in the map reads as 0, which the catalogue takes as not set.
TRQFilterCatalogue::TIntegerSettingReader Settings(std::map<std::string, int> values)
{
    return [values](const std::string& name) {
        auto it = values.find(name);
        return it == values.end() ? 0 : it->second;
    };
}

// Adds the first Width * Height factors, so a kernel with several depths would be summed for its
// first slice alone. The filter must have factors: the custom filter returns null from GetFactors
// and cannot be passed here.
double Sum(const TRQFilter& f)
{
    double sum = 0;
    for (int i = 0; i < f.KernelWidth * f.KernelHeight; ++i)
        sum += f.GetFactors()[i];
    return sum;
}

} // namespace

TEST(FilterCatalogue, SlotsHaveTheirNamesSizesAndKinds)
{
    struct Row
    {
        TFilterType type;
        const char* name;
        int width, height, depth;
        TFilterOperationType kind;
        bool progressive;
    };
    const Row rows[] = {
        {ftNoiseReduction, "noise reduction filter", 3, 3, 1, fotFir, true},
        {ftEdgeDetectHorz, "horizontal edge detection filter", 3, 3, 1, fotFir, true},
        {ftEdgeDetectVert, "vertical edge detection filter", 3, 3, 1, fotFir, true},
        {ftEdgeDetectDiag1, "diagonal (\\) edge detection filter", 5, 5, 1, fotFir, true},
        {ftEdgeDetectDiag2, "diagonal (/) edge detection filter", 5, 5, 1, fotFir, true},
        {ftEdgeDetectAll, "all direction edge detection filter", 3, 3, 1, fotFir, true},
        {ftSharpen5x5, "sharpen 1", 5, 5, 1, fotFir, true},
        {ftSharpen7x7, "sharpen 2", 7, 7, 1, fotFir, true},
        {ftSharpen9x9, "sharpen 3", 9, 9, 1, fotFir, true},
        {ftSharpen11x11, "sharpen 4", 11, 11, 1, fotFir, true},
        {ftEmboss, "emboss filter", 3, 3, 1, fotEmboss, false},
        {ftMedian, "median filter", 3, 3, 1, fotMedian, true},
        {ftUnsharpMasking, "sharpen UM", 32, 1, 1, fotUnsharpenMask, false},
        {ftUnsharpMasking2, "sharpen UM 2", 5, 5, 1, fotUnsharpenMask2, false},
        {ftUnsharpMasking3, "sharpen UM 3", 5, 5, 1, fotUnsharpenMask3, false},
        {ft3DSum3, "sum 3 successive slices", 1, 1, 3, fotFir, true},
        {ft3DSum5, "sum 5 successive slices", 1, 1, 5, fotFir, true},
        {ft3DSum11, "sum 11 successive slices", 1, 1, 11, fotFir, true},
        {ftCustom, "custom filter", 0, 0, 1, fotFir, true},
    };
    // With no settings the sum filters keep their built-in depths of 3, 5 and 11, which the rows
    // above rely on.
    TRQFilterCatalogue catalogue(Settings({}));
    for (const Row& r : rows) {
        CSafePtr<TRQFilter> f = catalogue.GetFilterByFilterType(r.type);
        ASSERT_TRUE(f.IsValid()) << r.name;
        EXPECT_EQ(f->FilterName, r.name);
        EXPECT_EQ(f->KernelWidth, r.width) << r.name;
        EXPECT_EQ(f->KernelHeight, r.height) << r.name;
        EXPECT_EQ(f->KernelDepth, r.depth) << r.name;
        EXPECT_EQ(f->OperationType, r.kind) << r.name;
        EXPECT_EQ(f->ProgressiveDisplay, r.progressive) << r.name;
        EXPECT_EQ(f->KernelOrientation, 7u) << r.name;
        // shared, not copied
        EXPECT_EQ(catalogue.GetFilterByFilterType(r.type).Get(), f.Get()) << r.name;
    }
    // These three types give an invalid pointer. The custom type differs: its filter exists, but
    // with a 0 x 0 kernel and null factors, so callers must check both.
    for (TFilterType t : {ftRemoveFilters, ftWhatExistsInXml, ftRemovePreviousFilter})
        EXPECT_FALSE(catalogue.GetFilterByFilterType(t).IsValid());
    EXPECT_EQ(catalogue.GetFilterByFilterType(ftCustom)->GetFactors(), nullptr);
}

TEST(FilterCatalogue, KernelValues)
{
    TRQFilterCatalogue catalogue(Settings({}));
    // Factors lie row by row, so row 2, column 1 of a kernel 3 wide is entry 2 * 3 + 1 = 7.
    auto at = [&](TFilterType t, int r, int c) {
        CSafePtr<TRQFilter> f = catalogue.GetFilterByFilterType(t);
        return f->GetFactors()[r * f->KernelWidth + c];
    };
    // EXPECT_EQ on doubles wants the identical value, so the kernels must hold these very decimals
    // and not a result that rounds differently.
    EXPECT_EQ(at(ftNoiseReduction, 0, 0), 0.2);
    EXPECT_EQ(at(ftNoiseReduction, 0, 1), 0.0);
    EXPECT_EQ(at(ftEdgeDetectHorz, 2, 1), 0.5);
    EXPECT_EQ(at(ftEdgeDetectVert, 1, 2), -0.5);
    EXPECT_EQ(at(ftEdgeDetectDiag1, 1, 3), -0.5);
    EXPECT_EQ(at(ftEdgeDetectDiag1, 3, 1), 0.5);
    EXPECT_EQ(at(ftEdgeDetectDiag2, 1, 1), 0.5);
    EXPECT_EQ(at(ftEdgeDetectDiag2, 4, 2), -0.5);
    EXPECT_EQ(at(ftEdgeDetectAll, 2, 2), 1.25);
    EXPECT_EQ(at(ftSharpen5x5, 2, 2), 1.8846);
    EXPECT_EQ(at(ftSharpen7x7, 3, 3), 2.1467);
    EXPECT_EQ(at(ftSharpen7x7, 1, 3), 0.188);
    EXPECT_EQ(at(ftSharpen9x9, 4, 4), 1.9695);
    EXPECT_EQ(at(ftSharpen9x9, 2, 4), -0.079);
    EXPECT_EQ(at(ftSharpen11x11, 5, 5), 2.1339);
    EXPECT_EQ(at(ftSharpen11x11, 3, 3), -0.0001);
    EXPECT_EQ(at(ftEmboss, 1, 0), -1.0);
    EXPECT_EQ(at(ftMedian, 2, 2), 1.0);
    // Factors that add up to 1 keep the level of an even area. The tolerance takes up the rounding
    // of the repeated additions.
    for (TFilterType t : {ftNoiseReduction, ftEdgeDetectHorz, ftEdgeDetectVert, ftEdgeDetectDiag1, ftEdgeDetectDiag2,
                          ftEdgeDetectAll})
        EXPECT_NEAR(Sum(*catalogue.GetFilterByFilterType(t)), 1.0, 1e-12) << t;
    // the sharpening kernels are symmetric
    for (TFilterType t : {ftSharpen5x5, ftSharpen7x7, ftSharpen9x9, ftSharpen11x11}) {
        CSafePtr<TRQFilter> f = catalogue.GetFilterByFilterType(t);
        const int n = f->KernelWidth;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                // Equality with the transposed entry and with the entry mirrored top to bottom
                // together imply the left-right mirror and the quarter turns too.
                ASSERT_EQ(f->GetFactors()[r * n + c], f->GetFactors()[c * n + r]) << t;
                ASSERT_EQ(f->GetFactors()[r * n + c], f->GetFactors()[(n - 1 - r) * n + c]) << t;
            }
    }
}

TEST(FilterCatalogue, UnsharpKernels)
{
    TRQFilterCatalogue catalogue(Settings({}));
    CSafePtr<TRQFilter> um = catalogue.GetFilterByFilterType(ftUnsharpMasking);
    // The kernel is not symmetric about its middle: 17 entries come before entry 17 and 14 after
    // it. The values match a Gaussian centred there with a deviation of 7: entry 31 is 14 away,
    // exp(-196 / 98) = 0.1353, and 0.058468 * 0.1353 = 0.0079128.
    EXPECT_NEAR(um->GetFactors()[17], 0.05846805455, 1e-10);
    EXPECT_NEAR(um->GetFactors()[0], 0.003063325030, 1e-11);
    EXPECT_NEAR(um->GetFactors()[31], 0.007912790724, 1e-11);
    EXPECT_NEAR(Sum(*um), 1.0, 1e-12);
    // As the factors add up to 1, this reciprocal is the sum of the weights when entry 17 is given
    // weight 1.
    EXPECT_NEAR(1.0 / um->GetFactors()[17], 17.10335683, 1e-6);

    for (TFilterType t : {ftUnsharpMasking2, ftUnsharpMasking3}) {
        CSafePtr<TRQFilter> disc = catalogue.GetFilterByFilterType(t);
        int inside = 0;
        // The 13 equal entries fit a disc of radius 2 around the centre (2, 2). Row 0, column 2 is
        // 2 away and inside; row 1, column 0 has a squared distance of 1 + 4 = 5, more than 4, and
        // is outside.
        for (int i = 0; i < 25; ++i) {
            if (disc->GetFactors()[i] != 0.0) {
                EXPECT_EQ(disc->GetFactors()[i], 1.0 / 13.0);
                ++inside;
            }
        }
        EXPECT_EQ(inside, 13);
        EXPECT_EQ(disc->GetFactors()[0 * 5 + 2], 1.0 / 13.0);
        EXPECT_EQ(disc->GetFactors()[1 * 5 + 0], 0.0);
    }
}

TEST(FilterCatalogue, BuiltInSumFilters)
{
    TRQFilterCatalogue catalogue(Settings({}));
    // The built-in factors are rounded decimals, so three slices add up to 0.999 and not to 1.
    // Filters made by CreateSumFilter use 1.0 / n instead.
    const std::vector<std::pair<TFilterType, double>> sums = {{ft3DSum3, 0.333}, {ft3DSum5, 0.2}, {ft3DSum11, 0.0909}};
    for (const auto& [type, factor] : sums) {
        CSafePtr<TRQFilter> f = catalogue.GetFilterByFilterType(type);
        for (int d = 0; d < f->KernelDepth; ++d)
            EXPECT_EQ(f->GetFactorsAtDepth(d)[0], factor);
        EXPECT_TRUE(f->GetIs3DFilter());
    }
    EXPECT_FALSE(catalogue.Get3DSumFilter(ftMedian).IsValid());
}

TEST(FilterCatalogue, GlobalSliceCountResizesAllSumTypes)
{
    // The global count of 4 is even and becomes 5. It wins over the override of 9 for the
    // three-slice type, so all three types come back with depth 5.
    TRQFilterCatalogue catalogue(Settings({{"3dSumSliceCount", 4}, {"3dSum3SliceCountOverride", 9}}));
    for (TFilterType t : {ft3DSum3, ft3DSum5, ft3DSum11}) {
        CSafePtr<TRQFilter> f = catalogue.GetFilterByFilterType(t);
        EXPECT_EQ(f->KernelDepth, 5);
        EXPECT_EQ(f->FilterName, "sum 5 successive slices");
        EXPECT_EQ(f->GetFactorsAtDepth(4)[0], 0.2);
        // a resized filter is built anew on every request
        EXPECT_NE(catalogue.GetFilterByFilterType(t).Get(), f.Get());
    }
}

TEST(FilterCatalogue, PerTypeOverrideAppliesWhenNoGlobalCount)
{
    // A global count of -2 is treated as not set, which lets the override of 7 through for the
    // eleven-slice type. The three-slice type has no override and keeps its built-in factor 0.333
    // rather than 1 / 3.
    TRQFilterCatalogue catalogue(Settings({{"3dSumSliceCount", -2}, {"3dSum11SliceCountOverride", 7}}));
    CSafePtr<TRQFilter> f = catalogue.GetFilterByFilterType(ft3DSum11);
    EXPECT_EQ(f->KernelDepth, 7);
    EXPECT_EQ(f->FilterName, "sum 7 successive slices");
    EXPECT_EQ(f->GetFactorsAtDepth(0)[0], 1.0 / 7.0);
    CSafePtr<TRQFilter> three = catalogue.GetFilterByFilterType(ft3DSum3);
    EXPECT_EQ(three->KernelDepth, 3);
    EXPECT_EQ(three->GetFactorsAtDepth(0)[0], 0.333);
    // The count is written even when the answer is false: 99 becomes 0, the missing override. For
    // a type that is no slice sum it ends up as the global value, -2. Callers must go by the
    // return value.
    int count = 99;
    EXPECT_FALSE(catalogue.Get3DSumSliceCountOverride(ft3DSum5, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(catalogue.Get3DSumSliceCountOverride(ftMedian, count));
    EXPECT_EQ(count, -2);
}

TEST(FilterCatalogue, CreateSumFilter)
{
    // Zero, negative and enormous counts give an invalid pointer instead of a filter.
    EXPECT_FALSE(CreateSumFilter(0).IsValid());
    EXPECT_FALSE(CreateSumFilter(-3).IsValid());
    EXPECT_FALSE(CreateSumFilter(2147483647).IsValid());
    // Even counts go up to the next odd one, so 2 becomes 3, and both the name and the factors
    // follow the new depth.
    CSafePtr<TRQFilter> even = CreateSumFilter(2);
    EXPECT_EQ(even->KernelDepth, 3);
    EXPECT_EQ(even->FilterName, "sum 3 successive slices");
    EXPECT_EQ(even->GetFactorsAtDepth(2)[0], 1.0 / 3.0);
    EXPECT_EQ(CreateSumFilter(9)->KernelDepth, 9);
}

TEST(FilterCatalogue, ViewerRegistryReadsNoOverride)
{
    // Without a reader the program's registry is read; a missing value is 0.
    TRQFilterCatalogue catalogue;
    // The depth stays 5 as long as the registry being read holds no positive slice count for this
    // type, so this check depends on the settings found there.
    EXPECT_EQ(catalogue.GetFilterByFilterType(ft3DSum5)->KernelDepth, 5);
}

TEST(FilterCatalogue, AFilterSourceIsAskedFirstAndItsFailuresReachTheCaller)
{
    TRQFilterCatalogue catalogue(Settings({}));
    // Fetched before the source is installed, so that the end of the test can show the very same
    // object coming back.
    const CSafePtr<TRQFilter> builtIn = catalogue.GetFilterByFilterType(ftEdgeDetectAll);
    ASSERT_TRUE(builtIn.IsValid());
    CSafePtr<TRQFilter> stand(new TRQFilter());
    stand->FilterName = "stand-in";
    std::vector<TFilterType> asked;
    // The lambda refers to the local variables stand and asked, so the source must be removed
    // before they go out of scope.
    TRQFilterCatalogue::SetFilterSource([&](TFilterType type) {
        // Recorded before the throw, which is why the emboss request appears in the list although
        // it fails.
        asked.push_back(type);
        if (type == ftEmboss)
            throw std::runtime_error("no kernel");
        return type == ftEdgeDetectAll ? stand : CSafePtr<TRQFilter>();
    });
    EXPECT_EQ(catalogue.GetFilterByFilterType(ftEdgeDetectAll).Get(), stand.Get());
    // No answer: the built-in filter.
    const CSafePtr<TRQFilter> sharpen = catalogue.GetFilterByFilterType(ftSharpen5x5);
    ASSERT_TRUE(sharpen.IsValid());
    EXPECT_EQ(sharpen->FilterName, "sharpen 1");
    EXPECT_THROW(catalogue.GetFilterByFilterType(ftEmboss), std::runtime_error);
    EXPECT_EQ(asked, (std::vector<TFilterType>{ftEdgeDetectAll, ftSharpen5x5, ftEmboss}));
    // Removed: the built-in filters again, and the source is no more asked.
    TRQFilterCatalogue::SetFilterSource({});
    EXPECT_EQ(catalogue.GetFilterByFilterType(ftEdgeDetectAll).Get(), builtIn.Get());
    EXPECT_EQ(asked.size(), 3u);
}
