#pragma once
// One frame of DICOM run-length (RLE Lossless) pixel data, decoded with every
// offset and count checked against the bytes that hold it.

#include <cstddef>
#include <cstdint>

// Decodes FRAGMENT, the LENGTH bytes of one frame's fragment (a header of 16
// little-endian 32-bit numbers: the segment count, then each segment's
// offset; then the PackBits-coded segments, one for every byte of every
// sample, the most significant byte first), into OUT: ROWS x COLUMNS pixels of
// SAMPLES samples of BYTESPERSAMPLE bytes, little-endian, colour by pixel
// (OUTLENGTH must be that size). False when the fragment is damaged: a
// header that does not fit, a segment count that differs from SAMPLES x
// BYTESPERSAMPLE, offsets out of order or beyond the fragment, a segment that
// ends before its plane is filled. Bytes after a filled plane (padding) are
// ignored.
bool DecodeDicomRleFrame(const unsigned char* fragment, std::size_t length, std::uint32_t rows, std::uint32_t columns,
                         unsigned samples, unsigned bytesPerSample, unsigned char* out, std::size_t outLength);
