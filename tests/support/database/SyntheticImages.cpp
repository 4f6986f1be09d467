/*
 * Computes grey test pictures of teeth and jaws from formulas plus seeded noise, so the same sizes
 * and seed give the same pixels. The picture makers fill a row-by-row array of brightness values,
 * nominally 0 to 1, from fractional coordinates, which scales the drawing with the picture. Two of
 * them add up tooth shapes, while the slice maker draws a ring. Finish turns each array into an
 * image, and the volume maker stacks finished slices as frames.
 */
#include "support/database/SyntheticImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dbsample {

namespace {

constexpr double kMax = 4095.0;

class CNoise {
public:
    // Unsigned arithmetic wraps, so every seed is accepted, including 0, which starts the state at
    // 1.
    explicit CNoise(unsigned seed) : state(seed * 2654435761u + 1u) {}
    double Next()  // -1 .. 1
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, so the quotient runs from 0 to just under 2 and the
        // result stays below 1.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state;
};

// Brightness of a tooth at a point, in the tooth's own frame: u across
// (-1..1), v along (0 crown tip .. 1 root apex); 0 outside.
double Tooth(double u, double v)
{
    if (v < 0.0 || v > 1.0) {
        return 0.0;
    }
    // The crown is wide, the root tapers to the apex.
    const double halfWidth = v < 0.35 ? 0.85 + 0.15 * std::sin(v / 0.35 * 1.57) : 1.0 - 0.75 * (v - 0.35) / 0.65;
    // Half the width is 0.85 at the crown tip, 1 at v = 0.35 and 0.25 at the apex, so u = 0.5 is
    // inside the crown but outside the root's end.
    const double a = std::fabs(u) / halfWidth;
    if (a > 1.0) {
        return 0.0;
    }
    // Brightness ramps up over the outer sixth of the half width, which softens the outline.
    const double edge = std::min(1.0, (1.0 - a) * 6.0);
    double value = 0.55 * edge;  // dentine
    if (v < 0.3 && a > 0.0) {
        value += 0.3 * edge * (1.0 - v / 0.3 * 0.4);  // enamel cap
    }
    if (v > 0.2 && a < 0.12) {
        value -= 0.3;  // pulp and canal
    }
    return std::max(0.0, value);
}

// Expects width * height values in row order. Sums of overlapping shapes and noise may leave 0..1,
// so they are clamped before scaling; 0.5 becomes 2047.
CSafePtr<CImage> Finish(unsigned width, unsigned height, const std::vector<double>& values)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, CImage::TypeGrey));
    std::vector<std::uint16_t> samples(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(std::clamp(values[i], 0.0, 1.0) * kMax);
    }
    image->WriteFramePixels(0, samples.data(), width * height, 0);
    return image;
}

}  // namespace

CSafePtr<CImage> MakeIntraoralImage(unsigned width, unsigned height, unsigned seed)
{
    CNoise noise(seed);
    const int teeth = 2 + static_cast<int>(seed % 2);
    std::vector<double> values(static_cast<std::size_t>(width) * height);
    // Drawn before the pixel loop; moving it would shift the noise sequence of the whole picture.
    const double tilt = 0.08 * noise.Next();
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width;
            const double fy = static_cast<double>(y) / height;
            double value = 0.12 + 0.18 * fy + 0.05 * std::sin(fx * 3.0 + seed);  // soft tissue and bone
            for (int t = 0; t < teeth; ++t) {
                const double centre = (t + 0.5) / teeth;
                // With two teeth the centres are 0.25 and 0.75 and the crown half width is at most
                // 0.19, leaving a dark gap between neighbours.
                const double u = (fx - centre - tilt * (fy - 0.5)) / (0.38 / teeth);
                value += Tooth(u, (fy - 0.08) / 0.85);
            }
            values[static_cast<std::size_t>(y) * width + x] = value + 0.025 * noise.Next();
        }
    }
    return Finish(width, height, values);
}

CSafePtr<CImage> MakePanoramicImage(unsigned width, unsigned height, unsigned seed)
{
    CNoise noise(seed);
    std::vector<double> values(static_cast<std::size_t>(width) * height);
    const int perJaw = 14;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width;
            const double fy = static_cast<double>(y) / height;
            const double arch = 0.08 * (2.0 * fx - 1.0) * (2.0 * fx - 1.0);  // smile curve
            double value = 0.1 + 0.15 * std::exp(-std::pow((fy - 0.5) / 0.35, 2.0));
            const double slot = fx * perJaw;
            // Dividing by 0.42 takes u to about 1.19 at the slot borders, where Tooth returns 0
            // and so separates the teeth.
            const double u = (slot - std::floor(slot) - 0.5) / 0.42;
            if (fx > 0.04 && fx < 0.96) {
                value += 0.9 * Tooth(u, (0.47 + arch - fy) / 0.36);  // upper jaw, crowns downward
                value += 0.9 * Tooth(u, (fy - 0.53 + arch) / 0.36);  // lower jaw, crowns upward
            }
            values[static_cast<std::size_t>(y) * width + x] = value + 0.02 * noise.Next();
        }
    }
    return Finish(width, height, values);
}

CSafePtr<CImage> MakeVolumeSlice(unsigned width, unsigned height, unsigned index, unsigned count, unsigned seed)
{
    // Mixing in the index gives neighbouring slices different noise while each stays reproducible
    // by itself.
    CNoise noise(seed * 31 + index);
    std::vector<double> values(static_cast<std::size_t>(width) * height);
    // A single slice counts as mid-depth, radius 0.225, which avoids dividing by zero.
    const double depth = count > 1 ? static_cast<double>(index) / (count - 1) : 0.5;
    const double radius = 0.3 - 0.15 * depth;  // root narrows towards the apex
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double dx = static_cast<double>(x) / width - 0.5;
            const double dy = static_cast<double>(y) / height - 0.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            double value = 0.2 + 0.1 * (1.0 - r);  // bone
            if (r < radius) {
                value += r < radius * 0.2 ? 0.1 : 0.55;  // dentine ring around the canal
            }
            values[static_cast<std::size_t>(y) * width + x] = value + 0.02 * noise.Next();
        }
    }
    return Finish(width, height, values);
}

CSafePtr<CImage> MakeVolume(unsigned width, unsigned height, unsigned count, unsigned seed)
{
    CSafePtr<CImage> volume(new CImage(width, height, 12, 2, count, CImage::TypeGrey));
    for (unsigned f = 0; f < count; ++f) {
        CSafePtr<CImage> slice = MakeVolumeSlice(width, height, f, count, seed);
        // The slice has the volume's size and sample format, so its only frame is copied unchanged
        // into frame f.
        volume->WriteFramePixels(f, slice->GetFrameBuffer(0), width * height, 0);
    }
    return volume;
}

}  // namespace dbsample
