// The definition of one filter operation: a kernel of one or more planes of
// factors, the kind of processing it drives, a display name and the
// orientation of the image the kernel was written for; kept as the
// filter_operation XML element in stored filter sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"

enum TFilterOperationType : std::uint8_t
{
    fotFir = 0,
    fotMedian = 1,
    fotEmboss = 2,
    fotUnsharpenMask = 3,
    fotUnsharpenMask2 = 4,
    fotUnsharpenMask3 = 5,
    fotAdaptive = 6,
    fotRemoveFilters = 7, // not a filter: the type of a "remove filters" entry
};

class TRQFilter
{
public:
    // Most factors a kernel may hold (all planes together). Sizes read from
    // XML drive allocations and loops, so absurd values are refused instead
    // of exhausting memory; real kernels hold a few hundred factors.
    static constexpr std::int64_t MaxKernelFactors = 65536;

    TRQFilter();
    TRQFilter(std::int32_t width, std::int32_t height, std::int32_t depth, TFilterOperationType type);
    ~TRQFilter();
    TRQFilter(const TRQFilter&) = delete;
    TRQFilter& operator=(const TRQFilter&) = delete;

    // Frees the planes, stores the sizes and allocates one zero-filled factor
    // plane and one oriented plane per depth index (null entries when width
    // or height is not positive). Throws std::length_error for sizes beyond
    // the limits above, before anything is changed.
    void InitializeFactors(std::int32_t width, std::int32_t height, std::int32_t depth);
    void ClearAllFactors();
    void Clone(CSafePtr<TRQFilter> source);

    // Brings plane d (or every plane) to orientation 7; nothing is cached.
    bool CalculateOrientedFilter(std::int32_t depthIndex);
    bool CalculateOrientedFilter();
    std::int32_t GetOrientedWidth();
    std::int32_t GetOrientedHeight();

    double* GetFactors() const;
    double* GetFactorsAtDepth(std::int32_t depthIndex) const;
    double* GetOrientedFactors();
    double* GetOrientedFactorsAtDepth(std::int32_t depthIndex);
    bool GetIs3DFilter() const { return KernelDepth > 1; }

    // The filter as a filter_operation element; empty text for an empty kernel.
    std::string GetXml();
    // Why a filter read from stored XML is not one the program's filters can
    // be; empty when it is. The built-in filters set the bounds: a 2D kernel
    // of at most 11 x 11 factors for convolution ("fir", also "adaptive"),
    // 3 x 3 for the median and emboss, one row (or column) of at most 32 for
    // "unsharpen_mask", 5 x 5 for "unsharpen_mask2" and "unsharpen_mask3";
    // a 3D kernel is a convolution over slices of 1 x 1 factors a plane.
    // Every factor must be a finite number. An empty kernel (no width or
    // height) is accepted: it changes nothing.
    std::string StoredShapeRefusal() const;
    // Reads a filter_operation element. A text that does not parse reads as
    // an empty document and gives false; sizes beyond the limits (or whose
    // product is beyond them) are refused: the kernel then stays empty and
    // false is returned; true otherwise.
    bool SetXml(const std::string& xml);

    std::uint32_t KernelOrientation = 7;
    std::vector<std::unique_ptr<double[]>> KernelFactors;
    std::vector<std::unique_ptr<double[]>> OrientedKernelFactors;
    std::int32_t KernelHeight = 0;
    std::int32_t KernelWidth = 0;
    std::int32_t KernelDepth = 0;
    std::int32_t OrientedKernelHeight = 0;
    std::int32_t OrientedKernelWidth = 0;
    TFilterOperationType OperationType = fotFir;
    std::string XmlText;
    std::string FilterName;
    bool ProgressiveDisplay = true;
};

using TRQFilterPtr = CSafePtr<TRQFilter>;

// Keyword of a processing kind in the XML; "fir" for kinds without one.
std::string FilterOperationTypeToText(TFilterOperationType type);
// Keyword (blanks and control characters around it removed, exact case) to
// kind; anything else gives fotFir.
TFilterOperationType TextToFilterOperationType(const std::string& text);
