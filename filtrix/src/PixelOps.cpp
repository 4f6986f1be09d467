// Simple pixel operations: averages, zoom into 16-bit, rotation, region copy.
#include <cstring>

#include "PixelKinds.h"
#include "Zoom.h"

using namespace filtrix;

namespace {

// Averages each row first and then the row means. All rows have the same width, so this equals the
// mean over all pixels apart from rounding: rows (1, 3) and (5, 7) give row means 2 and 6, and the
// result 4. K::Mean turns one pixel into one number, so a colour image also yields a single
// average.
template <class K>
void PixelAverage(const typename K::Pixel* source, int32_t width, int32_t height, double* result)
{
    // On rejected input *result keeps whatever the caller had in it. The size checks also keep
    // both divisions below away from zero.
    if (!source || !result || width < 1 || height < 1)
        return;
    std::vector<double> rowMeans(static_cast<size_t>(height));
    const double inverseWidth = 1.0 / width;
    for (int32_t y = 0; y < height; ++y)
    {
        // Widened before the multiplication, since the pixel offset of a large image can exceed 32
        // bits.
        const size_t row = static_cast<size_t>(y) * width;
        double sum = 0.0;
        for (int32_t x = 0; x < width; ++x)
            sum += K::Mean(source, row + x);
        rowMeans[y] = sum * inverseWidth;
    }
    double total = 0.0;
    for (double mean : rowMeans)
        total += mean;
    *result = (1.0 / height) * total;
}

// Turns an image by quarter turns: mode 0 copies, 1 turns counterclockwise, 2 by a half turn, 3
// clockwise. Elements is the number of T values per pixel, which move together. For modes 1 and 3
// the result is height pixels wide and width pixels tall, so the caller must read the destination
// with the sizes swapped. Source and destination must not overlap, because pixels are written
// while others are still to be read.
template <class T, int Elements>
void Rotate(const T* source, T* destination, int32_t width, int32_t height, int32_t mode)
{
    // An unknown mode is treated like a bad pointer or size: the destination stays untouched.
    if (!source || !destination || width < 1 || height < 1 || mode < 0 || mode > 3)
        return;
    const size_t n = static_cast<size_t>(width) * height;
    // Takes pixel indices, not element indices; the scaling by Elements happens only here.
    auto move = [&](size_t from, size_t to) {
        for (int e = 0; e < Elements; ++e)
            destination[to * Elements + e] = source[from * Elements + e];
    };
    if (mode == 0)
    {
        std::memcpy(destination, source, n * Elements * sizeof(T));
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t i = static_cast<size_t>(y) * width + x;
            size_t to = 0;
            // With width 3 and height 2, the top right pixel (x = 2, y = 0) has i = 2. Mode 1
            // sends it to (3 - 1 - 2) * 2 + 0 = 0, mode 2 to 6 - 1 - 2 = 3, and mode 3 to 2 * 2 +
            // (2 - 1 - 0) = 5.
            if (mode == 1)
                to = static_cast<size_t>(width - 1 - x) * height + y;
            else if (mode == 2)
                to = n - 1 - i;
            else
                to = static_cast<size_t>(x) * height + (height - 1 - y);
            move(i, to);
        }
}

// Resamples a rectangle of the source to the destination size by picking one source pixel per
// destination pixel, without interpolation. The region may be enlarged or reduced, independently
// in each direction, and its left and top may be negative.
template <class K>
void CopyRegion(const typename K::Pixel* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                int32_t destinationWidth, int32_t destinationHeight)
{
    // An empty region leaves the destination as it was; past this point the divisions by the
    // region size are sound.
    if (regionWidth <= 0 || regionHeight <= 0)
        return;
    if (!source || !destination || sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
        return;
    // Steps are source pixels per destination pixel: a region 4 wide shown 8 wide gives 1 / (8 /
    // 4) = 0.5, so the offsets run 0, 0, 1, 1, 2, 2, 3, 3. Rewriting this as a single division can
    // change the last bit, and the truncation below could then pick a neighbouring pixel.
    const double rowStep = 1.0 / (static_cast<double>(destinationHeight) / regionHeight);
    const double columnStep = 1.0 / (static_cast<double>(destinationWidth) / regionWidth);
    // A region reaching outside the source reads the nearest source pixel.
    std::vector<int32_t> column(static_cast<size_t>(destinationWidth));
    // The source columns are the same for every row, so they are worked out once. The sum is
    // 64-bit so that a large regionLeft cannot overflow before EdgeIndex brings it into range.
    for (int32_t x = 0; x < destinationWidth; ++x)
        column[x] = EdgeIndex(int64_t{regionLeft} + Trunc(x * columnStep), sourceWidth);
    for (int32_t y = 0; y < destinationHeight; ++y)
    {
        // When enlarging, successive destination rows can land on the same source row.
        const int32_t sy = EdgeIndex(int64_t{regionTop} + Trunc(y * rowStep), sourceHeight);
        const size_t r = static_cast<size_t>(sy) * sourceWidth;
        uint16_t* out = destination + static_cast<size_t>(y) * destinationWidth;
        for (int32_t x = 0; x < destinationWidth; ++x)
            out[x] = static_cast<uint16_t>(K::MeanTrunc(source, r + column[x]));
    }
}

}  // namespace

extern "C" {

FILTRIX_API void CalculatePixelAverage8Bit(const uint8_t* source, int32_t width, int32_t height, double* result)
{
    PixelAverage<Kind8>(source, width, height, result);
}

FILTRIX_API void CalculatePixelAverage16Bit(const uint16_t* source, int32_t width, int32_t height, double* result)
{
    PixelAverage<Kind16>(source, width, height, result);
}

// Width and height count pixels, not bytes, and the three channels end in one average.
FILTRIX_API void CalculatePixelAverage24Bit(const uint8_t* source, int32_t width, int32_t height, double* result)
{
    PixelAverage<Kind24>(source, width, height, result);
}

FILTRIX_API void Zoom8BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
                                 int32_t destinationWidth, int32_t destinationHeight, const double* kernel,
                                 int32_t kernelWidth, int32_t kernelHeight)
{
    // The arguments go on unchanged; all three zoom exports pass the same closing false.
    Zoom8(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel, kernelWidth,
          kernelHeight, false);
}

FILTRIX_API void Zoom16BitTo16Bit(const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
                                  int32_t destinationWidth, int32_t destinationHeight, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight)
{
    Zoom16(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel, kernelWidth,
           kernelHeight, false);
}

FILTRIX_API void Zoom24BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
                                  int32_t destinationWidth, int32_t destinationHeight, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight)
{
    Zoom24(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel, kernelWidth,
           kernelHeight, false);
}

FILTRIX_API void Rotate8BitImage(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t mode)
{
    Rotate<uint8_t, 1>(source, destination, width, height, mode);
}

FILTRIX_API void Rotate16BitImage(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, int32_t mode)
{
    Rotate<uint16_t, 1>(source, destination, width, height, mode);
}

FILTRIX_API void Rotate24BitImage(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t mode)
{
    // Three bytes per pixel travel as a unit, so the channel order survives and each buffer spans
    // width * height * 3 bytes.
    Rotate<uint8_t, 3>(source, destination, width, height, mode);
}

FILTRIX_API void CopyRegion8BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                                       int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                                       int32_t destinationWidth, int32_t destinationHeight)
{
    CopyRegion<Kind8>(source, sourceWidth, sourceHeight, regionWidth, regionHeight, regionLeft, regionTop, destination,
                      destinationWidth, destinationHeight);
}

FILTRIX_API void CopyRegion16BitTo16Bit(const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                                        int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                                        int32_t destinationWidth, int32_t destinationHeight)
{
    CopyRegion<Kind16>(source, sourceWidth, sourceHeight, regionWidth, regionHeight, regionLeft, regionTop, destination,
                       destinationWidth, destinationHeight);
}

FILTRIX_API void CopyRegion24BitTo16Bit(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t regionWidth,
                                        int32_t regionHeight, int32_t regionLeft, int32_t regionTop, uint16_t* destination,
                                        int32_t destinationWidth, int32_t destinationHeight)
{
    // Each colour pixel becomes one 16-bit value, so the destination holds destinationWidth *
    // destinationHeight values, in rows without padding.
    CopyRegion<Kind24>(source, sourceWidth, sourceHeight, regionWidth, regionHeight, regionLeft, regionTop, destination,
                       destinationWidth, destinationHeight);
}

}  // extern "C"
