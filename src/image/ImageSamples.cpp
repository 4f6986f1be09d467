// Operations of CImage over every sample: fill, invert, used-bit scan and the
// caption strip appended below a frame.

#include "image/Image.h"
#include "image/PixelUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Copies through memcpy because p is a plain byte pointer: reading it as a T* could break
// alignment and aliasing rules.
template <typename T> T LoadSample(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void StoreSample(unsigned char* p, T v) { std::memcpy(p, &v, sizeof v); }

} // namespace

// Sets each sample of every non-null frame to value, converted to the sample type. An image
// without frames returns early and isn't marked modified.
void CImage::Fill(unsigned value)
{
    if (frames.empty()) return;
    const unsigned sampleSize = samplesPerPixel ? bytesPerPixel / samplesPerPixel : 0;
    for (unsigned char* frame : frames) {
        if (!frame) continue;
        if (type == TypeFloat) {
            const float f = static_cast<float>(value);
            // The bound i + 4 <= frameSize leaves a tail shorter than one sample untouched; the
            // other sample loops do the same.
            for (std::size_t i = 0; i + 4 <= frameSize; i += 4) StoreSample(frame + i, f);
        } else if (value != 0 && sampleSize != 1) {
            if (sampleSize == 2) {
                const auto v = static_cast<std::uint16_t>(value & 0xFFFF);
                for (std::size_t i = 0; i + 2 <= frameSize; i += 2) StoreSample(frame + i, v);
            } else if (sampleSize == 4) {
                const auto v = static_cast<std::uint32_t>(value);
                for (std::size_t i = 0; i + 4 <= frameSize; i += 4) StoreSample(frame + i, v);
            }
        } else {
            // Serves one-byte samples, which take the low byte of value (300 becomes 44), and zero
            // at any sample size, since zero samples are all zero bytes.
            std::memset(frame, static_cast<int>(value & 0xFF), frameSize);
        }
    }
    modified = true;
}

// Mirrors each sample within the range given by bits, so the result depends on bits being right
// for the data. Integer samples are XORed with a mask of bits ones, and a second call restores
// them.
void CImage::Invert()
{
    const unsigned sampleSize = samplesPerPixel ? bytesPerPixel / samplesPerPixel : 0;
    if (type == TypeGrey || type == TypeColour) {
        for (unsigned char* frame : frames) {
            if (!frame) continue;
            if (sampleSize == 1) {
                // With bits 5 the mask is 0xFF >> 3 = 0x1F, so sample 3 becomes 28. The & 31 keeps
                // the shift count below the width of the type, as a larger one would be undefined.
                const auto mask = static_cast<std::uint8_t>(0xFFu >> ((8 - bits) & 31));
                for (std::size_t i = 0; i < frameSize; ++i) frame[i] ^= mask;
            } else if (sampleSize == 2) {
                const auto mask = static_cast<std::uint16_t>(0xFFFFu >> ((16 - bits) & 31));
                for (std::size_t i = 0; i + 2 <= frameSize; i += 2)
                    StoreSample<std::uint16_t>(frame + i, LoadSample<std::uint16_t>(frame + i) ^ mask);
            } else if (sampleSize == 4) {
                const std::uint32_t mask = 0xFFFFFFFFu >> ((32 - bits) & 31);
                for (std::size_t i = 0; i + 4 <= frameSize; i += 4)
                    StoreSample<std::uint32_t>(frame + i, LoadSample<std::uint32_t>(frame + i) ^ mask);
            }
        }
    } else if (type == TypeFloat) {
        // Floating-point samples are subtracted from the largest integer of that many bits: with
        // bits 8, top is 255 and 55.0 becomes 200.0.
        const auto top = static_cast<std::int32_t>((std::uint64_t{1} << (bits % 32)) - 1);
        const float m = static_cast<float>(top);
        for (unsigned char* frame : frames) {
            if (!frame) continue;
            for (std::size_t i = 0; i + 4 <= frameSize; i += 4)
                StoreSample<float>(frame + i, m - LoadSample<float>(frame + i));
        }
    }
    modified = true;
}

CSafePtr<CImage> CImage::CloneInverted()
{
    CSafePtr<CImage> copy = Clone();
    copy->Invert();
    // Must follow Invert(), which sets the modified flag.
    copy->SetModified(false);
    return copy;
}

unsigned CImage::ComputeUsedBits() const
{
    const unsigned sampleSize = samplesPerPixel ? bytesPerPixel / samplesPerPixel : 0;
    if (type == TypeGrey || type == TypeColour) {
        switch (sampleSize) {
        case 1: case 2: case 4: case 8: {
            std::uint64_t combined = 0;
            for (unsigned char* frame : frames) combined |= CombineSampleBits(frame, frameSize, sampleSize);
            // The highest set bit of the ORed samples is that of the largest one: 5 and 8 combine
            // to 13, giving 4 bits.
            return BitLength(combined);
        }
        default: return bits;
        }
    }
    if (type == TypeFloat) {
        // Floating-point samples: the bits needed to count the whole value range
        // (largest - smallest, rounded up), at most 32.
        bool any = false;
        float lo = 0, hi = 0;
        for (unsigned char* frame : frames) {
            if (!frame) continue;
            for (std::size_t i = 0; i + 4 <= frameSize; i += 4) {
                float v = LoadSample<float>(frame + i);
                // A NaN would spoil the range, so it is skipped; the first other value seeds both
                // lo and hi, so zero isn't counted in unless it occurs.
                if (std::isnan(v)) continue;
                if (!any) {
                    lo = hi = v;
                    any = true;
                }
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        if (!any) return 0;
        const double range = static_cast<double>(hi) - static_cast<double>(lo);
        // Written as a negation so that a NaN range, as from infinity minus infinity, also gives
        // 0.
        if (!(range > 0)) return 0;
        // Also catches an infinite range before the conversion to an integer, which would be
        // undefined for it.
        if (range >= 4294967295.0) return 32;
        return BitLength(static_cast<std::uint64_t>(std::ceil(range)));
    }
    return bits;
}

// Changes what Invert() does next: if the largest 8-bit sample is 100, bits becomes 7 and 100
// inverts to 27 instead of 155.
unsigned CImage::UpdateBits()
{
    bits = ComputeUsedBits();
    return bits;
}

// Adds the caption's frame 0 below each non-null frame and returns how many frames grew. A frame
// that fails a check, or whose allocation throws, keeps its old buffer and isn't counted.
unsigned CImage::AppendCaptionImage(CSafePtr<CImage> caption, unsigned char lowThreshold,
                                    unsigned char highThreshold, int lowValue, int highValue)
{
    unsigned extended = 0;
    unsigned captionHeight = 0;
    const unsigned sampleSize = samplesPerPixel ? bytesPerPixel / samplesPerPixel : 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!caption.Get() || !frames[i]) continue;
        try {
            const unsigned char* cap = caption->GetFrameBuffer(0);
            if (!cap) continue;
            // Appended pixels must form whole rows of this image; a caption of
            // another width would leave the frame shorter than its new height.
            if (caption->width != width) continue;
            const unsigned capSamples = std::max(1u, caption->samplesPerPixel);
            // Widened before multiplying, so that the size checks below see the true product and
            // not one wrapped at 32 bits.
            const std::uint64_t pixels = static_cast<std::uint64_t>(caption->width) * caption->height;
            // The caption's frame must hold one byte per sample.
            if (pixels * capSamples > caption->frameSize) continue;
            const std::uint64_t newSize = frameSize + pixels * bytesPerPixel;
            if (newSize > MaxFrameBytes) continue;
            unsigned char* buffer = NewFrameBuffer(newSize);
            std::memcpy(buffer, frames[i], frameSize);
            unsigned char* out = buffer + frameSize;
            for (std::uint64_t p = 0; p < pixels; ++p) {
                unsigned sum = 0;
                for (unsigned s = 0; s < capSamples; ++s) {
                    const unsigned char c = cap[p * capSamples + s];
                    // The low threshold is tested first and wins where the two overlap. With
                    // thresholds 50 and 200 and values 0 and 4095, samples 30, 120, 220 map to 0,
                    // 120, 4095, and their mean 1405 goes into every sample of the pixel.
                    int mapped = c <= lowThreshold ? lowValue : (c >= highThreshold ? highValue : c);
                    sum += static_cast<unsigned>(mapped);
                }
                const unsigned value = sum / capSamples;
                for (unsigned s = 0; s < samplesPerPixel; ++s) {
                    if (sampleSize == 1) *out = static_cast<std::uint8_t>(value);
                    else if (sampleSize == 2) StoreSample(out, static_cast<std::uint16_t>(value));
                    else if (sampleSize == 4) StoreSample(out, static_cast<std::uint32_t>(value));
                    out += sampleSize;
                }
                // Steps over bytes of the pixel that belong to no sample, such as the fourth byte
                // of a 4-byte pixel with three samples.
                out += bytesPerPixel - sampleSize * samplesPerPixel;
            }
            // The old buffer is released only once its rows have been copied and the caption
            // drawn.
            DeleteFrameBuffer(frames[i]);
            frames[i] = buffer;
            captionHeight = caption->height;
            ++extended;
        } catch (...) {
        }
    }
    if (extended) {
        // Height and frameSize change only after the loop, because each pass needs the old
        // frameSize to copy its frame; height comes first because frameSize is computed from it.
        height += captionHeight;
        frameSize = width * height * bytesPerPixel;
    }
    return extended;
}
