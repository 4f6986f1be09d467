#pragma once
// What loading one image file may cost, for every reader of image files (the
// native, BMP, DICOM, JPEG, JPEG 2000, PNG, MNG and TIFF readers): a file's
// header may declare a picture far larger than the data it holds, and a
// reader that believed it would allocate and decode gigabytes for a file of a
// few hundred bytes. The readers compare the declared picture with these
// limits before they allocate anything; the README states them.
//
// The largest real dental pictures set the limits. A cone-beam volume is the
// largest image held as one file of frames: a large field of view at a fine
// voxel size, about 1150 x 1150 x 1300 voxels of 16 bits, is 3.4 GB, so one
// image may take up to 4 GiB of decoded samples. One frame of a flat picture
// is far smaller: panoramic, cephalometric and intraoral detectors stay below
// 10 megapixels and cameras below 110 megapixels, so a frame may have up to
// 2^27 (134 million) pixels. A JPEG 2000 picture of that size in tiles of
// 128 x 128 pixels has 8192 tiles; twice that is allowed.

#include <cstdint>

// Decoded samples of one image, all its frames together, in bytes.
constexpr std::uint64_t kMaxDecodedImageBytes = std::uint64_t{4} << 30;

// Pixels of one decoded frame.
constexpr std::uint64_t kMaxDecodedFramePixels = std::uint64_t{1} << 27;

// Tiles of one JPEG 2000 codestream.
constexpr std::uint64_t kMaxDecodedTiles = 16384;

// True when a picture of FRAMES frames of WIDTH x HEIGHT pixels of
// BYTESPERPIXEL bytes stays within the limits (an empty picture does not).
constexpr bool DecodedImageFits(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
                                std::uint64_t frames)
{
    if (width == 0 || height == 0 || frames == 0 || bytesPerPixel == 0) return false;
    if (width > kMaxDecodedFramePixels || height > kMaxDecodedFramePixels) return false;
    const std::uint64_t pixels = width * height;
    if (pixels > kMaxDecodedFramePixels) return false;
    // pixels * bytesPerPixel * frames without overflow: each factor is bounded.
    if (bytesPerPixel > 64 || frames > kMaxDecodedImageBytes) return false;
    const std::uint64_t frameBytes = pixels * bytesPerPixel;
    return frames <= kMaxDecodedImageBytes / frameBytes;
}
