// Filtrix: pixel operations over caller-owned buffers, look-up tables and
// histograms, and the volume-reconstruction engine. C interface.
#pragma once

#include <stdint.h>

#if defined(FILTRIX_BUILDING)
#define FILTRIX_API __attribute__((visibility("default")))
#else
#define FILTRIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- pixel operations, look-up tables and histograms ---- */

/* Images are contiguous buffers, rows top to bottom, no row padding.
   8-bit pixels are bytes, 16-bit pixels little-endian words, 24-bit pixels
   three bytes. Sizes are pixels. Every floating-point result becomes an
   integer by truncation toward zero; only the low bits are kept where a
   result is stored into a narrower pixel unless a clamp is named. */

/* Receives the percentage done of a filter; may be null. */
typedef void (*FiltrixProgressCallback)(int32_t percent);

/* Mean pixel value (24-bit: mean of the three bytes). */
FILTRIX_API void CalculatePixelAverage8Bit(const uint8_t* source, int32_t width, int32_t height, double* result);
FILTRIX_API void CalculatePixelAverage16Bit(const uint16_t* source, int32_t width, int32_t height, double* result);
FILTRIX_API void CalculatePixelAverage24Bit(const uint8_t* source, int32_t width, int32_t height, double* result);

/* Resampling into a 16-bit buffer: kernel width or height below 0 selects
   bilinear, a missing kernel nearest neighbour, else nearest neighbour
   followed by the kernel. */
FILTRIX_API void Zoom8BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
                                 int32_t destinationWidth, int32_t destinationHeight, const double* kernel,
                                 int32_t kernelWidth, int32_t kernelHeight);
FILTRIX_API void Zoom16BitTo16Bit(const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
                                  int32_t destinationWidth, int32_t destinationHeight, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight);
FILTRIX_API void Zoom24BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
                                  int32_t destinationWidth, int32_t destinationHeight, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight);
/* Mode 0 copy, 1 a quarter turn to the left, 2 a half turn, 3 a quarter turn
   to the right; any other mode leaves the destination untouched. */
FILTRIX_API void Rotate8BitImage(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t mode);
FILTRIX_API void Rotate16BitImage(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, int32_t mode);
FILTRIX_API void Rotate24BitImage(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t mode);

/* A region of the source scaled (nearest neighbour) to the destination size. */
FILTRIX_API void CopyRegion8BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                                       int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                                       int32_t destinationWidth, int32_t destinationHeight);
FILTRIX_API void CopyRegion16BitTo16Bit(const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                                        int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                                        int32_t destinationWidth, int32_t destinationHeight);
FILTRIX_API void CopyRegion24BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                                        int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                                        int32_t destinationWidth, int32_t destinationHeight);

/* Convolution with mirrored borders; results below minimum or above maximum
   are clamped to them. */
FILTRIX_API void ApplyFilter8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                 int32_t kernelWidth, int32_t kernelHeight, uint8_t minimum, uint8_t maximum,
                                 FiltrixProgressCallback progress);
FILTRIX_API void ApplyFilter16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint16_t minimum, uint16_t maximum,
                                  FiltrixProgressCallback progress);
FILTRIX_API void ApplyFilter24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint8_t minimum, uint8_t maximum,
                                  FiltrixProgressCallback progress);

/* Convolution of one frame of a stack with a kernel of several planes. */
FILTRIX_API void Apply3DFilter8Bit(const uint8_t* const* frames, uint8_t* destination, int32_t width, int32_t height,
                                   int32_t frameCount, int32_t frameIndex, const double* const* kernelPlanes,
                                   int32_t kernelWidth, int32_t kernelHeight, int32_t kernelDepth, uint8_t minimum,
                                   uint8_t maximum, FiltrixProgressCallback progress);
FILTRIX_API void Apply3DFilter16Bit(const uint16_t* const* frames, uint16_t* destination, int32_t width, int32_t height,
                                    int32_t frameCount, int32_t frameIndex, const double* const* kernelPlanes,
                                    int32_t kernelWidth, int32_t kernelHeight, int32_t kernelDepth, uint16_t minimum,
                                    uint16_t maximum, FiltrixProgressCallback progress);

/* Weighted median; the two values after the kernel height are not read. */
FILTRIX_API void ApplyMedianFilter8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                       const double* weights, int32_t kernelWidth, int32_t kernelHeight, uint8_t unused1,
                                       uint8_t unused2, FiltrixProgressCallback progress);
FILTRIX_API void ApplyMedianFilter16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height,
                                        const double* weights, int32_t kernelWidth, int32_t kernelHeight, uint16_t unused1,
                                        uint16_t unused2, FiltrixProgressCallback progress);
FILTRIX_API void ApplyMedianFilter24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                        const double* weights, int32_t kernelWidth, int32_t kernelHeight, uint8_t unused1,
                                        uint8_t unused2, FiltrixProgressCallback progress);

/* Emboss: the convolution response spread over the output range. Only the
   16-bit form reads its output top. */
FILTRIX_API void ApplyEmboss8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                 int32_t kernelWidth, int32_t kernelHeight, uint8_t unused, uint8_t outputTop,
                                 FiltrixProgressCallback progress);
FILTRIX_API void ApplyEmboss16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint16_t unused, uint16_t outputTop,
                                  FiltrixProgressCallback progress);
FILTRIX_API void ApplyEmboss24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint8_t unused, uint8_t outputTop,
                                  FiltrixProgressCallback progress);

/* Unsharp masking: a one-dimensional separable blur with mirrored borders
   (first form) or a two-dimensional blur with edge borders (second form). */
FILTRIX_API void ApplyUnsharpMasking8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                         const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                         uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress);
FILTRIX_API void ApplyUnsharpMasking16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height,
                                          const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                          uint16_t minimum, uint16_t maximum, FiltrixProgressCallback progress);
FILTRIX_API void ApplyUnsharpMasking24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                          const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                          uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress);
FILTRIX_API void ApplyUnsharpMasking2_8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                           const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                           uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress);
FILTRIX_API void ApplyUnsharpMasking2_16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height,
                                            const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                            uint16_t minimum, uint16_t maximum, FiltrixProgressCallback progress);
FILTRIX_API void ApplyUnsharpMasking2_24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                            const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                            uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress);

/* Value-indexed tables: "entries" points at the entry of value "first"; a
   table covers first .. last inclusive and is untouched when last < first. */
FILTRIX_API void ScaleValuesToRange(uint32_t* entries, int32_t first, int32_t last, uint32_t newMaximum, uint32_t oldMaximum);
FILTRIX_API void FillWithLinearValues(uint32_t* entries, int32_t first, int32_t last, int32_t offset, double slope);
FILTRIX_API void ChainLutArrays(uint32_t* entries, int32_t first, int32_t last, const uint32_t* lutEntries, int32_t lutFirst,
                                int32_t lutLast, uint16_t clampValue, uint32_t* maximum);
FILTRIX_API void CumulateArray(uint32_t* entries, int32_t first, int32_t last, uint32_t* runningSum);
FILTRIX_API void FillWithGammaValues(uint32_t* entries, int32_t first, int32_t last, uint32_t topValue, double gamma);
FILTRIX_API void FillWithTrapezoidValues(uint32_t* entries, int32_t first, int32_t last, uint32_t topValue, double edgeFraction);
FILTRIX_API void FindMinimumAndMaximumValues(const uint32_t* entries, int32_t first, int32_t last, uint32_t* minimum,
                                             uint32_t* maximum);

/* Smallest and largest pixel value in the box left .. right, top .. bottom
   (inclusive); 24-bit pixels by their first byte. */
FILTRIX_API void FindMinimumAndMaximumValuesWithBorder2DByte(const uint8_t* pixels, int32_t width, int32_t height, int32_t left,
                                                             int32_t right, int32_t top, int32_t bottom, uint8_t* minimum,
                                                             uint8_t* maximum);
FILTRIX_API void FindMinimumAndMaximumValuesWithBorder2DWord(const uint16_t* pixels, int32_t width, int32_t height, int32_t left,
                                                             int32_t right, int32_t top, int32_t bottom, uint16_t* minimum,
                                                             uint16_t* maximum);
FILTRIX_API void FindMinimumAndMaximumValuesWithBorder2DByt3(const uint8_t* pixels, int32_t width, int32_t height, int32_t left,
                                                             int32_t right, int32_t top, int32_t bottom, uint8_t* minimum,
                                                             uint8_t* maximum);
FILTRIX_API void FindMinimumAndMaximumValuesWithBorder3DByte(const uint8_t* const* frames, int32_t frameCount, int32_t width,
                                                             int32_t height, int32_t left, int32_t right, int32_t top,
                                                             int32_t bottom, uint8_t* minimum, uint8_t* maximum);
FILTRIX_API void FindMinimumAndMaximumValuesWithBorder3DWord(const uint16_t* const* frames, int32_t frameCount, int32_t width,
                                                             int32_t height, int32_t left, int32_t right, int32_t top,
                                                             int32_t bottom, uint16_t* minimum, uint16_t* maximum);
FILTRIX_API void FindMinimumAndMaximumValuesWithBorder3DByt3(const uint8_t* const* frames, int32_t frameCount, int32_t width,
                                                             int32_t height, int32_t left, int32_t right, int32_t top,
                                                             int32_t bottom, uint8_t* minimum, uint8_t* maximum);

/* Adds a histogram, mapped through a LUT, into another histogram. */
FILTRIX_API void ApplyLutToHistogram(uint32_t* destinationEntries, int32_t destinationFirst, const uint32_t* sourceEntries,
                                     int32_t sourceFirst, int32_t sourceLast, const uint32_t* lutEntries, int32_t lutFirst,
                                     int32_t lutLast, uint16_t clampValue, uint32_t* maximum);

/* Counts the pixel values of a box into a table (counts add to what is there). */
FILTRIX_API void ConstructHistogramArray2DByte(uint32_t* entries, int32_t first, const uint8_t* pixels, int32_t width,
                                               int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum);
FILTRIX_API void ConstructHistogramArray2DWord(uint32_t* entries, int32_t first, const uint16_t* pixels, int32_t width,
                                               int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum);
FILTRIX_API void ConstructHistogramArray2DByt3(uint32_t* entries, int32_t first, const uint8_t* pixels, int32_t width,
                                               int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum);
FILTRIX_API void ConstructHistogramArray3DByte(uint32_t* entries, int32_t first, const uint8_t* const* frames,
                                               int32_t frameCount, int32_t width, int32_t left, int32_t right, int32_t top,
                                               int32_t bottom, uint32_t* maximum);
FILTRIX_API void ConstructHistogramArray3DWord(uint32_t* entries, int32_t first, const uint16_t* const* frames,
                                               int32_t frameCount, int32_t width, int32_t left, int32_t right, int32_t top,
                                               int32_t bottom, uint32_t* maximum);
FILTRIX_API void ConstructHistogramArray3DByt3(uint32_t* entries, int32_t first, const uint8_t* const* frames,
                                               int32_t frameCount, int32_t width, int32_t left, int32_t right, int32_t top,
                                               int32_t bottom, uint32_t* maximum);

/* One 8-bit output per source pixel through a LUT; invert gives 255 minus
   the value when not 0. */
FILTRIX_API void Apply8BitLutTo8BitData(const uint8_t* source, uint8_t* destination, int32_t count, const uint32_t* lutEntries,
                                        int32_t lutFirst, int32_t lutLast, uint8_t clampValue, int32_t invert);
FILTRIX_API void Apply8BitLutTo16BitData(const uint16_t* source, uint8_t* destination, int32_t count, const uint32_t* lutEntries,
                                         int32_t lutFirst, int32_t lutLast, uint16_t clampValue, int32_t invert);
FILTRIX_API void Apply8BitLutTo24BitData(const uint8_t* source, uint8_t* destination, int32_t count, const uint32_t* lutEntries,
                                         int32_t lutFirst, int32_t lutLast, uint8_t clampValue, int32_t invert);

/* ---- volume reconstruction ---- */

/* Minimum, threshold, maximum and the share of voxels below the threshold, as
   measured over the reconstructed volume and its black mask. */
typedef struct FartThresholdValues {
  float fMin;
  float fThreshold;
  float fMax;
  float fPercentBelow;
} FartThresholdValues;

/* One reconstruction engine per loaded library; calls come from one thread at
   a time. Every function but the version and error readers returns 1 for
   success and 0 for failure; after a failure the FartCalcGetLastError...
   functions tell what went wrong. */
FILTRIX_API int FartCalcInitialize(const char* szFolder);
FILTRIX_API int FartCalcFinalize(void);
FILTRIX_API int FartCalcSetGeometry(const int* piImgSize, const float* pfGeom, const float* pfFocus, int iFilterSlot);
FILTRIX_API int FartCalcSetVolumeSize(int iVolSize, const float* pfExtent, const float* pfOrigin, const float* pfAxis1,
                                      const float* pfAxis2, const float* pfAxis3);
FILTRIX_API int FartCalcCreateBlackMask(int iThreshold);
FILTRIX_API int FartCalcCalcATMF(int iProjection, const uint16_t* pwProjImg);
FILTRIX_API int FartCalcCreateFrequencyMask(float fTolerance);
FILTRIX_API int FartCalcRunFART(float fRelaxation, int iIterations, float fFilterWeight);
FILTRIX_API int FartCalcApplyGamma(double dLow, double dHigh, double dFraction, double* pdGamma);
FILTRIX_API int FartCalcApplyGammaFit(float fLoCut, float fHiCut, int iMargin, uint16_t* pwVolume, double* pdGamma);
FILTRIX_API int FartCalcScaleVolumeData(float fMax, float fMin);
FILTRIX_API int FartCalcGetThresholdValues(FartThresholdValues* pValues);
FILTRIX_API int FartCalcGetVolumeDataWORD(uint16_t* pwVolume);
FILTRIX_API double FartCalcGetVersion(void);
FILTRIX_API int FartCalcGetLastErrorType(void);
FILTRIX_API char* FartCalcGetLastErrorMsg(char* szBuffer, int iLength);
FILTRIX_API char* FartCalcGetLastErrorFunc(char* szBuffer, int iLength);
FILTRIX_API char* FartCalcGetLastErrorDetails(char* szBuffer, int iLength);

#ifdef __cplusplus
}
#endif
