// The main program's zoom over the pixel workers (static target FiltrixZoom,
// not part of libFiltrix's interface).
#pragma once

#include <cstdint>

// One of Zoom8BitTo16Bit, Zoom16BitTo16Bit and Zoom24BitTo16Bit by the
// source's bytes per pixel (1, 2 or 3; any other leaves the destination
// untouched), its rows spread over the workers however small the zoom: for a
// zoom that is waited for while those workers have nothing else to do. The
// same result (each row is computed by exactly one thread).
void ZoomTo16BitOverWorkers(const std::uint8_t* source, std::int32_t bytesPerPixel, std::int32_t sourceWidth,
                            std::int32_t sourceHeight, std::uint16_t* destination, std::int32_t destinationWidth,
                            std::int32_t destinationHeight, const double* kernel, std::int32_t kernelWidth,
                            std::int32_t kernelHeight);
