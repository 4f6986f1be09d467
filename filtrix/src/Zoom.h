// Resampling into 16-bit buffers, as the C interface's Zoom functions give it
// (nearest neighbour, bilinear, or nearest neighbour followed by a kernel).
// Built into libFiltrix and into the main program's static target
// FiltrixZoom, which spreads a zoom's rows over its workers however small.
#pragma once

#include <cstdint>

namespace filtrix {

// anySize: the rows spread over the pooled workers however small the zoom
// (ForRowsPooled); the same result.
void Zoom8(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
           int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
           int32_t kernelHeight, bool anySize);
void Zoom16(const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
            int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
            int32_t kernelHeight, bool anySize);
void Zoom24(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
            int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
            int32_t kernelHeight, bool anySize);

}  // namespace filtrix
