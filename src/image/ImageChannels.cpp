/*
 * Splits an image's first frame into one grey image per channel, or clones a grey image whose
 * sample width already fits. The depth is settled first, because the clone test and each channel's
 * sample width follow from it.
 */
#include "image/ImageChannels.h"

#include "image/Image.h"
#include "image/PixelUtils.h"

#include <algorithm>

void SplitImageChannels(CImage* source, std::list<CSafePtr<CImage>>& channels, unsigned& bitDepth)
{
    channels.clear();
    // A null source leaves the list empty and bitDepth untouched.
    if (!source) return;
    unsigned depth = source->bits;
    // Depths up to 12 are taken as declared; above that ComputeUsedBits decides, so 16-bit samples
    // may be narrowed.
    if (depth > 12) depth = source->ComputeUsedBits();
    // An all-zero image still needs one bit a sample.
    if (depth == 0) depth = 1;
    bitDepth = depth;
    // Rounded up to whole bytes: 8 bits give 1, 12 bits give 1 + 1 = 2.
    const unsigned sampleBytes = depth / 8 + (depth % 8 ? 1 : 0);
    if (source->samplesPerPixel == 1 && source->bytesPerPixel == sampleBytes) {
        // The clone keeps the source's frame count and its own bits, which can differ from
        // bitDepth.
        channels.push_back(source->Clone());
        return;
    }
    const unsigned spp = source->samplesPerPixel ? source->samplesPerPixel : 1;
    for (unsigned c = 0; c < spp; ++c) {
        CSafePtr<CImage> channel(new CImage(source->width, source->height, depth, sampleBytes, CImage::TypeGrey));
        channels.push_back(channel);
        channel->orientation = source->orientation < 8 ? source->orientation : 5;
        const unsigned sourceWidth = source->bytesPerPixel / spp;
        const unsigned targetWidth = channel->bytesPerPixel / channel->samplesPerPixel;
        unsigned char* target = channel->GetFrameBuffer(0);
        // With a paged source this saves the resident frame, then loads frame 0 in its place.
        const unsigned char* src = source->GetFrameBuffer(0);
        if (!target || !src) continue;
        const unsigned pixels = channel->width * channel->height;
        // The source's samples, counted in its own sample width; only whole
        // pixels of the frame are read.
        const unsigned sourceSamples = source->frameSize / std::max(1u, sourceWidth);
        if (sourceWidth == 1 && targetWidth == 1)
            CopyChannel8To8(target, pixels, src, sourceSamples, spp, c);
        else if (sourceWidth == 1 && targetWidth == 2)
            CopyChannel8To16(reinterpret_cast<unsigned short*>(target), pixels, src, sourceSamples, spp, c);
        else if (sourceWidth == 2 && targetWidth == 1)
            CopyChannel16To8(target, pixels, reinterpret_cast<const unsigned short*>(src), sourceSamples, spp, c);
        else if (sourceWidth == 2 && targetWidth == 2)
            CopyChannel16To16(reinterpret_cast<unsigned short*>(target), pixels,
                              reinterpret_cast<const unsigned short*>(src), sourceSamples, spp, c);
    }
}
