#pragma once
// Small sample-level helpers shared by the image files and their writers.

#include <cstddef>
#include <cstdint>

// Exchanges the red and blue samples of every pixel in place. Kind 1: pixels of
// three bytes (bytes 0 and 2 change places); kind 2: pixels of three 16-bit
// samples (samples 0 and 2 change places); any other kind does nothing.
void SwapRedBlue(unsigned char* pixels, int kind, unsigned pixelCount);

// Copies every stride-th element of a source, starting at first, into a target:
// target[k] = source[first + stride * k] for k below the target count and below
// sourceCount / stride. Widening fills a zero high byte; narrowing keeps the low
// byte. Counts are in elements of their own width. Returns the elements copied.
unsigned CopyChannel8To8(unsigned char* target, unsigned targetCount, const unsigned char* source,
                         unsigned sourceCount, unsigned stride, unsigned first);
unsigned CopyChannel8To16(unsigned short* target, unsigned targetCount, const unsigned char* source,
                          unsigned sourceCount, unsigned stride, unsigned first);
unsigned CopyChannel16To8(unsigned char* target, unsigned targetCount, const unsigned short* source,
                          unsigned sourceCount, unsigned stride, unsigned first);
unsigned CopyChannel16To16(unsigned short* target, unsigned targetCount, const unsigned short* source,
                           unsigned sourceCount, unsigned stride, unsigned first);

// OR of every sample of a block of samples of sampleSize bytes (1, 2, 4 or 8),
// folded onto one sample: its highest set bit is that of the largest sample.
// Blocks that start on a sample boundary can be combined with |.
std::uint64_t CombineSampleBits(const unsigned char* data, std::size_t bytes, unsigned sampleSize);
// Exchanges two blocks of bytes 16-bit samples each (two rows of a picture;
// they must not overlap) and returns CombineSampleBits of both, in one pass.
std::uint64_t SwapAndCombineSamples16(unsigned char* a, unsigned char* b, std::size_t bytes);
// Copies bytes of 16-bit samples from `from` to `to` (they must not overlap)
// and returns CombineSampleBits of them, in one pass.
std::uint64_t CopyAndCombineSamples16(unsigned char* to, const unsigned char* from, std::size_t bytes);
// Number of bits up to the highest set bit (0 for 0).
unsigned BitLength(std::uint64_t value);
