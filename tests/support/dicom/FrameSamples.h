#pragma once

#include <vector>

#include "image/Image.h"

namespace dicomtest {

// Samples of a frame as integers, in the image's own byte order.
inline std::vector<long> FrameSamples(CImage& image, unsigned frame)
{
    const unsigned bytesPerSample = image.bytesPerPixel / image.samplesPerPixel;
    const unsigned count = image.frameSize / bytesPerSample;
    const unsigned char* buffer = image.GetFrameBuffer(frame);
    std::vector<long> samples(count);
    for (unsigned i = 0; i < count; ++i)
        samples[i] = bytesPerSample == 1 ? buffer[i] : buffer[2 * i] | (buffer[2 * i + 1] << 8);
    return samples;
}

}  // namespace dicomtest
