#include "support/database/RealisticImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dbsample {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A weak, smooth grain so that flat areas are not perfectly flat (a hash of
// the pixel position, not a random stream: the picture depends only on its
// parameters).
double Grain(unsigned x, unsigned y, unsigned seed)
{
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 0xFFFF) / 65535.0 - 0.5;
}

// A grey picture as attenuation values 0 (air, dark) .. 1 (metal, bright),
// rows from the top.
class CCanvas {
public:
    CCanvas(unsigned width, unsigned height) : W(width), H(height), V(static_cast<std::size_t>(width) * height, 0.0) {}

    double& At(int x, int y) { return V[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)]; }
    int Width() const { return static_cast<int>(W); }
    int Height() const { return static_cast<int>(H); }

    template <typename F>
    void Fill(F value)
    {
        for (unsigned y = 0; y < H; ++y) {
            for (unsigned x = 0; x < W; ++x) {
                V[static_cast<std::size_t>(y) * W + x] = value(static_cast<double>(x), static_cast<double>(y));
            }
        }
    }

    // Adds `amount` times a soft ellipse (smooth edge `soft` pixels wide).
    void AddEllipse(double cx, double cy, double rx, double ry, double amount, double soft)
    {
        const int x0 = std::max(0, static_cast<int>(cx - rx - soft));
        const int x1 = std::min(Width() - 1, static_cast<int>(cx + rx + soft));
        const int y0 = std::max(0, static_cast<int>(cy - ry - soft));
        const int y1 = std::min(Height() - 1, static_cast<int>(cy + ry + soft));
        const double r = std::min(rx, ry);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double dx = (x - cx) / rx;
                const double dy = (y - cy) / ry;
                const double d = (1.0 - std::sqrt(dx * dx + dy * dy)) * r;  // pixels inside the edge
                At(x, y) += amount * Smooth(-soft, soft, d);
            }
        }
    }

    // Adds a soft ring (an ellipse's outline `thickness` pixels wide).
    void AddRing(double cx, double cy, double rx, double ry, double thickness, double amount, double soft)
    {
        const double reach = thickness + soft;
        const int x0 = std::max(0, static_cast<int>(cx - rx - reach));
        const int x1 = std::min(Width() - 1, static_cast<int>(cx + rx + reach));
        const int y0 = std::max(0, static_cast<int>(cy - ry - reach));
        const int y1 = std::min(Height() - 1, static_cast<int>(cy + ry + reach));
        const double r = std::min(rx, ry);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double dx = (x - cx) / rx;
                const double dy = (y - cy) / ry;
                const double d = std::fabs(1.0 - std::sqrt(dx * dx + dy * dy)) * r;
                At(x, y) += amount * (1.0 - Smooth(thickness * 0.5 - soft, thickness * 0.5 + soft, d));
            }
        }
    }

    CSafePtr<CImage> ToImage12(unsigned seed, double grain) const
    {
        CSafePtr<CImage> image(new CImage(W, H, 12, 2, CImage::TypeGrey));
        std::vector<std::uint16_t> samples(V.size());
        // Grey pictures keep their rows from the bottom up.
        for (unsigned y = 0; y < H; ++y) {
            for (unsigned x = 0; x < W; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * W + x;
                const double v = V[i] + grain * Grain(x, y, seed);
                samples[static_cast<std::size_t>(H - 1 - y) * W + x] =
                    static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 4095.0));
            }
        }
        image->WriteFramePixels(0, samples.data(), W * H, 0);
        return image;
    }

private:
    unsigned W, H;
    std::vector<double> V;
};

// One tooth: crown tip at (x, y), its axis pointing along `angle` (radians,
// 0 = downwards on the picture, pi = upwards) towards the apex.
struct TTooth {
    double X = 0, Y = 0;
    double Width = 100;   // crown width in pixels
    double Length = 400;  // crown tip to apex
    double Angle = 0;
    int Roots = 1;        // 1, 2 (lower molars) or 3 (upper molars, two visible)
    bool Filling = false; // a metal filling in the crown
    bool RootFilling = false;
    double CrownShare = 0.32;  // share of the length that is crown
};

// Half the width of the tooth's outline at depth v (0 tip .. 1 apex), in
// units of the crown's half width.
double ToothHalfWidth(double v, double crownShare)
{
    if (v < 0.0 || v > 1.0) {
        return 0.0;
    }
    if (v < 0.06) {
        return 0.7 + 0.3 * std::sqrt(v / 0.06);  // rounded occlusal corners
    }
    if (v < crownShare) {
        return 1.0 - 0.12 * Smooth(crownShare * 0.6, crownShare, v);  // the crown narrows to the neck
    }
    const double r = (v - crownShare) / (1.0 - crownShare);  // along the root
    return 0.88 * (1.0 - 0.67 * r * r) * (1.0 - 0.15 * r);
}

// Adds a tooth with enamel, dentine, pulp chamber and canals, the dark
// periodontal gap and the bright lamina dura around its roots. `soft` is the
// edge width in pixels (larger: blurred).
void AddTooth(CCanvas& canvas, const TTooth& t, double soft)
{
    const double half = t.Width * 0.5;
    const double reach = std::max(t.Length, t.Width) + 4 * soft + 20;
    const int x0 = std::max(0, static_cast<int>(t.X - reach));
    const int x1 = std::min(canvas.Width() - 1, static_cast<int>(t.X + reach));
    const int y0 = std::max(0, static_cast<int>(t.Y - reach));
    const int y1 = std::min(canvas.Height() - 1, static_cast<int>(t.Y + reach));
    const double ca = std::cos(t.Angle), sa = std::sin(t.Angle);
    const double gap = std::max(3.0, t.Width * 0.04);  // periodontal gap, pixels
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - t.X, dy = y - t.Y;
            // Axis coordinate along the tooth and across it.
            const double along = -dx * sa + dy * ca;
            const double across = dx * ca + dy * sa;
            const double v = along / t.Length;
            if (v < -0.05 || v > 1.08) {
                continue;
            }
            double s = across;
            double rootHalf = half;
            // Molars: the root part splits in two roots.
            if (t.Roots > 1 && v > t.CrownShare + 0.06) {
                const double split = Smooth(t.CrownShare + 0.06, t.CrownShare + 0.2, v);
                const double offset = half * 0.5 * split;
                s = std::fabs(across) - offset;
                rootHalf = half * (1.0 - 0.45 * split);
            }
            const double hw = ToothHalfWidth(std::clamp(v, 0.0, 1.0), t.CrownShare) *
                              (v > t.CrownShare ? rootHalf : half);
            // Distance inside the outline (pixels); the apex and the tip round off.
            double inside = hw - std::fabs(s);
            inside = std::min(inside, along + soft);
            inside = std::min(inside, (t.Length - along) * 0.6);
            const double body = Smooth(-soft, soft, inside);
            double value = 0.0;
            if (body > 0.0) {
                const double dentine = 0.3;
                // Enamel: a bright cap over the crown, thinning to the neck.
                // Enamel: a cap over the crown, reaching less deep at the sides;
                // its outer shell (the sides and the occlusal surface) reads
                // brightest, the middle of the crown less.
                const double enamelDepth = t.CrownShare * (0.95 - 0.25 * std::fabs(s) / std::max(hw, 1.0));
                const double cap = Smooth(-soft, soft, enamelDepth * t.Length - along);
                const double shellThickness = half * 0.18;
                const double shell = std::max(1.0 - Smooth(shellThickness - soft, shellThickness + soft, hw - std::fabs(s)),
                                              1.0 - Smooth(shellThickness * 1.3 - soft, shellThickness * 1.3 + soft, along));
                const double enamel = 0.18 * cap * (0.45 + 0.55 * shell);
                // Pulp chamber in the crown and the canals in the roots.
                double pulp = 0.0;
                const double chamberTop = t.CrownShare * 0.45, chamberBottom = t.CrownShare * 1.15;
                if (v > chamberTop && v < 0.97) {
                    double pulpHalf = v < chamberBottom ? half * 0.32 * Smooth(chamberTop, chamberTop + 0.05, v)
                                                        : std::max(2.5, half * 0.1 * (1.0 - 0.6 * (v - chamberBottom)));
                    if (t.Roots > 1 && v > t.CrownShare + 0.06) {
                        pulpHalf = std::max(2.5, half * 0.08);
                    }
                    const double pulpInside = pulpHalf - std::fabs(s);
                    pulp = Smooth(-soft * 0.8, soft * 0.8, std::min(pulpInside, (0.97 - v) * t.Length));
                }
                const double canal = t.RootFilling ? 0.5 : -0.22;
                value = body * (dentine + enamel) + body * pulp * canal;
                if (t.Filling) {
                    // A filling on the occlusal surface: almost opaque.
                    const double fx = std::fabs(across) / (half * 0.55);
                    const double fy = (along - t.Length * 0.03) / (t.Length * t.CrownShare * 0.45);
                    const double f = 1.0 - std::sqrt(fx * fx + fy * fy);
                    value += 0.5 * Smooth(-0.04, 0.04, f) * body;
                }
            }
            // Around the root: the dark gap, then the bright lamina dura.
            if (v > t.CrownShare + 0.05 && inside < 0.0) {
                const double out = -inside;
                const double pdl = 1.0 - Smooth(gap * 0.5, gap * 1.2, out);
                const double dura = Smooth(gap * 0.8, gap * 1.3, out) * (1.0 - Smooth(gap * 2.0, gap * 3.2, out));
                value += -0.07 * pdl + 0.06 * dura;
            }
            canvas.At(x, y) += value;
        }
    }
}

// Trabecular bone: a smooth interlaced pattern instead of noise.
double Trabecular(double x, double y, double scale, unsigned seed)
{
    const double p = seed * 0.7;
    const double a = std::sin(x / scale + 1.7 * std::sin(y / (scale * 1.3) + p));
    const double b = std::sin(y / (scale * 0.9) + 1.3 * std::sin(x / (scale * 1.7) - p));
    return a * b;
}

// The widths of the teeth of one quadrant from the midline outwards:
// central and lateral incisor, canine, two premolars, three molars.
const double kToothWidths[8] = {0.85, 0.68, 0.78, 0.72, 0.7, 1.05, 1.0, 0.95};
const double kToothLengths[8] = {0.9, 0.85, 1.08, 0.92, 0.9, 0.8, 0.76, 0.7};

}  // namespace

CSafePtr<CImage> MakeRealisticPanorama(unsigned width, unsigned height, unsigned seed, double focus)
{
    CCanvas c(width, height);
    const double W = width, H = height;
    const double soft = 2.0 + focus * 10.0;
    const double occlusal = 0.5 * H;
    // Air at the edges, the soft tissue of the face, the bone of the jaws.
    c.Fill([&](double x, double y) {
        const double fx = x / W - 0.5, fy = y / H;
        const double face = Smooth(0.52, 0.42, std::fabs(fx)) * Smooth(0.02, 0.12, fy) * Smooth(1.0, 0.9, fy);
        const double curve = 0.18 * (2 * fx) * (2 * fx);  // occlusal plane and jaws curve upwards at the sides
        // Lower jaw: from the alveolar crest to its lower border; rising to the rami at the sides.
        const double crest = occlusal / H + 0.1 - curve * 0.6;
        const double border = 0.88 - 0.2 * std::pow(std::fabs(2 * fx), 6.0);
        const double ramus = Smooth(0.33, 0.37, std::fabs(fx)) * Smooth(0.49, 0.45, std::fabs(fx)) *
                             Smooth(0.12, 0.2, fy) * Smooth(0.8, 0.7, fy);
        const double mandible = std::max(Smooth(crest - 0.02, crest + 0.04, fy) * Smooth(border + 0.01, border - 0.02, fy) *
                                             Smooth(0.47, 0.43, std::fabs(fx)),
                                         ramus);
        const double cortex = Smooth(border - 0.05, border - 0.01, fy) * Smooth(border + 0.01, border - 0.005, fy) *
                              Smooth(0.45, 0.4, std::fabs(fx));
        // Upper jaw: from the palate down to the alveolar crest.
        const double upperCrest = occlusal / H - 0.1 - curve * 0.6;
        const double maxilla = Smooth(0.2, 0.3, fy) * Smooth(upperCrest + 0.04, upperCrest - 0.02, fy) *
                               Smooth(0.42, 0.36, std::fabs(fx));
        const double palate = std::exp(-std::pow((fy - 0.28 - curve * 0.3) / 0.012, 2.0)) * Smooth(0.36, 0.3, std::fabs(fx));
        // The spine's ghost in the middle and the airway's dark band.
        const double spine = 0.05 * std::exp(-std::pow(fx / 0.04, 2.0)) * Smooth(0.3, 0.6, fy);
        const double airway = -0.05 * std::exp(-std::pow((fy - 0.62 + 0.4 * fx * fx) / 0.05, 2.0)) *
                              Smooth(0.3, 0.22, std::fabs(fx)) * Smooth(0.05, 0.15, std::fabs(fx));
        const double bone = (mandible + maxilla * 0.85) *
                            (0.25 + 0.02 * Trabecular(x, y, 9.0 + focus * 6.0, seed));
        return 0.04 + 0.08 * face + bone + 0.14 * cortex + 0.1 * palate + spine + airway;
    });
    // The maxillary sinuses and the nasal cavity (dark), the condyles (bright).
    for (int side : {-1, 1}) {
        c.AddEllipse(W * (0.5 + side * 0.2), H * 0.24, W * 0.1, H * 0.085, -0.1, 12 + soft);
        c.AddRing(W * (0.5 + side * 0.2), H * 0.24, W * 0.1, H * 0.085, 10, 0.05, 3 + soft);
        c.AddEllipse(W * (0.5 + side * 0.42), H * 0.14, W * 0.025, H * 0.05, 0.18, 6 + soft);
        c.AddEllipse(W * (0.5 + side * 0.33), H * 0.3, W * 0.045, H * 0.03, 0.06, 20 + soft);  // tuberosity
    }
    c.AddEllipse(W * 0.5, H * 0.16, W * 0.07, H * 0.11, -0.06, 20 + soft);
    c.AddEllipse(W * 0.5, H * 0.87, W * 0.02, H * 0.02, -0.03, 6 + soft);  // mental foramen region
    // Sixteen teeth per jaw along the curved occlusal plane.
    const double unit = W * 0.04;  // a tooth-width unit
    for (int jaw = 0; jaw < 2; ++jaw) {
        const bool upper = jaw == 0;
        for (int side : {-1, 1}) {
            double x = W * 0.5 + side * (upper ? 0.0 : 0.004 * W);
            for (int k = 0; k < 8; ++k) {
                const double w = unit * kToothWidths[k] * (upper ? 1.0 : 0.93) * (1.0 + focus * 0.04);
                x += side * w * 0.5;
                if (upper && k == 7 && side == 1) {
                    x += side * w * 0.5;
                    continue;  // a missing upper third molar
                }
                const double fx = x / W - 0.5;
                const double curve = 0.18 * (2 * fx) * (2 * fx) * H;
                TTooth t;
                t.Width = w * 0.92;
                t.Length = H * 0.25 * kToothLengths[k] * (upper ? 1.0 : 1.05);
                t.X = x;
                t.Y = occlusal - curve * 0.6 + (upper ? -0.006 * H : 0.006 * H);
                // Roots lean towards the back and point away from the occlusal plane.
                const double lean = side * 0.06 * (k / 7.0) + side * 0.25 * fx;
                t.Angle = upper ? kPi + lean : -lean;
                t.Roots = k >= 5 ? 2 : 1;
                t.CrownShare = k >= 5 ? 0.36 : 0.3;
                t.Filling = (k == 5 && side == -1 && upper) || (k == 6 && side == 1 && !upper) ||
                            (k == 4 && side == 1 && upper && seed % 2 == 0);
                t.RootFilling = k == 5 && side == -1 && upper;
                AddTooth(c, t, soft);
                x += side * w * 0.5;
            }
        }
    }
    return c.ToImage12(seed, 0.006);
}

CSafePtr<CImage> MakeRealisticIntraoral(unsigned width, unsigned height, unsigned seed, int region, bool bitewing)
{
    CCanvas c(width, height);
    const double W = width, H = height;
    const bool upper = region < 5;
    const int first = std::clamp(region % 5, 0, 4) + (region % 5 >= 3 ? 1 : 0);  // 0,1,2,3: incisors..premolars, 5: molars
    const double soft = 1.8;
    const double tilt = 0.03 * ((seed % 5) - 2.0);
    // Bone below (lower jaw) or above (upper jaw) the alveolar crest; cheek soft tissue elsewhere.
    const double crest = bitewing ? 0.0 : (upper ? 0.55 : 0.45);
    c.Fill([&](double x, double y) {
        const double fx = x / W, fy = y / H;
        double value = 0.1 + 0.06 * fx + 0.04 * std::sin(fy * 2.3 + seed);  // soft tissue
        double bone = 0.0;
        if (bitewing) {
            // Crests of both jaws near the top and the bottom border.
            bone = Smooth(0.25, 0.15, fy) + Smooth(0.75, 0.85, fy);
        } else {
            bone = upper ? Smooth(crest + 0.03, crest - 0.05, fy) : Smooth(crest - 0.03, crest + 0.05, fy);
        }
        value += bone * (0.2 + 0.03 * Trabecular(x, y, 7.0, seed));
        // The sensor's corners receive less: a soft vignette.
        const double r = std::hypot(fx - 0.5, fy - 0.5);
        return value * (1.0 - 0.25 * Smooth(0.45, 0.75, r));
    });
    const int count = first >= 5 ? 3 : 4;
    const double unit = W / (count + 0.4);
    for (int jaw = 0; jaw < (bitewing ? 2 : 1); ++jaw) {
        const bool thisUpper = bitewing ? jaw == 0 : upper;
        for (int i = 0; i < count; ++i) {
            const int k = std::min(7, first + i);
            TTooth t;
            t.Width = unit * (0.78 + 0.12 * kToothWidths[k]);
            t.Length = (bitewing ? 1.2 : 0.82) * H * kToothLengths[k];
            t.X = unit * (0.7 + i) + (thisUpper ? 0.0 : unit * 0.12);
            const double occlusal = bitewing ? H * 0.5 : (thisUpper ? H * 0.06 : H * 0.94);
            t.Y = occlusal + (thisUpper ? -0.01 * H : 0.01 * H) * (bitewing ? 1 : -1);
            if (!bitewing) {
                // One jaw: crowns at the border of the picture nearest the occlusal plane.
                t.Y = thisUpper ? H * 0.93 : H * 0.07;
            }
            const bool rootsUp = bitewing ? thisUpper : thisUpper;
            t.Angle = (rootsUp ? kPi : 0.0) + tilt + 0.04 * (i - count / 2.0);
            t.Roots = k >= 5 ? 2 : 1;
            t.CrownShare = k >= 5 ? 0.36 : 0.3;
            t.Filling = (seed + static_cast<unsigned>(i) + static_cast<unsigned>(jaw)) % 4 == 0;
            t.RootFilling = !bitewing && (seed + static_cast<unsigned>(i)) % 7 == 3;
            AddTooth(c, t, soft);
        }
    }
    return c.ToImage12(seed, 0.005);
}

CSafePtr<CImage> MakeRealisticCephalometric(unsigned width, unsigned height, unsigned seed)
{
    CCanvas c(width, height);
    const double W = width, H = height;
    // The head faces right: cranium, face and neck as soft tissue.
    c.Fill([&](double x, double y) {
        const double fx = x / W, fy = y / H;
        const double dx = (fx - 0.45) / 0.36, dy = (fy - 0.4) / 0.36;
        const double skull = 1.0 - std::sqrt(dx * dx + dy * dy);
        // The face's profile: forehead, nose, lips and chin at about x 0.8 .. 0.9.
        const double profile = 0.8 + 0.04 * std::exp(-std::pow((fy - 0.47) / 0.05, 2.0)) +
                               0.02 * std::exp(-std::pow((fy - 0.66) / 0.03, 2.0)) -
                               0.03 * Smooth(0.75, 0.9, fy);
        const double face = Smooth(profile + 0.005, profile - 0.005, fx) * Smooth(0.2, 0.3, fy) * Smooth(0.3, 0.4, fx);
        const double neck = Smooth(0.7, 0.78, fy) * Smooth(0.2, 0.25, fx) * Smooth(0.62, 0.55, fx);
        const double head = Smooth(-0.02, 0.02, skull);
        double value = 0.03 + 0.13 * std::max({head, face, neck});
        // The brain case: the inner table and diploe read brighter than the brain.
        value += 0.16 * Smooth(-0.012, 0.0, skull) * Smooth(0.05, 0.035, skull);
        value += 0.05 * head * (1.0 - Smooth(0.0, 0.3, skull)) * (0.8 + 0.2 * Trabecular(x, y, 14.0, seed));
        return value;
    });
    // Orbit, sella, the maxillary sinus, the ear rod and the vertebrae.
    c.AddRing(W * 0.7, H * 0.38, W * 0.05, H * 0.065, 14, 0.08, 3);
    c.AddEllipse(W * 0.48, H * 0.4, W * 0.018, H * 0.016, -0.06, 4);  // sella turcica
    c.AddRing(W * 0.48, H * 0.4, W * 0.02, H * 0.018, 8, 0.08, 2);
    c.AddEllipse(W * 0.68, H * 0.53, W * 0.06, H * 0.05, -0.05, 20);
    c.AddRing(W * 0.35, H * 0.47, W * 0.022, H * 0.028, 10, 0.4, 2);  // ear rod
    c.AddEllipse(W * 0.35, H * 0.47, W * 0.006, H * 0.008, 0.5, 2);
    for (int v = 0; v < 5; ++v) {
        c.AddEllipse(W * (0.42 + 0.004 * v), H * (0.6 + v * 0.07), W * 0.035, H * 0.028, 0.17, 5);
        c.AddEllipse(W * (0.36 + 0.004 * v), H * (0.6 + v * 0.07), W * 0.03, H * 0.012, 0.1, 5);
    }
    // The jaws: the mandible's body and ramus, the maxilla with the teeth.
    c.AddEllipse(W * 0.66, H * 0.72, W * 0.16, H * 0.05, 0.16, 10);
    c.AddEllipse(W * 0.52, H * 0.6, W * 0.03, H * 0.12, 0.14, 10);
    c.AddEllipse(W * 0.68, H * 0.58, W * 0.14, H * 0.045, 0.12, 14);
    for (int i = 0; i < 7; ++i) {
        for (int jaw = 0; jaw < 2; ++jaw) {
            TTooth t;
            t.Width = W * 0.028;
            t.Length = H * (i == 6 ? 0.13 : 0.1);
            t.X = W * (0.61 + i * 0.027);
            t.Y = H * 0.645;
            t.Angle = jaw == 0 ? kPi - 0.05 * (i - 3) - (i == 6 ? 0.45 : 0.0) : 0.05 * (i - 3) + (i == 6 ? 0.35 : 0.0);
            t.Roots = i < 3 ? 2 : 1;
            AddTooth(c, t, 2.5);
        }
    }
    return c.ToImage12(seed, 0.006);
}

CSafePtr<CImage> MakeRealisticPhoto(unsigned width, unsigned height, unsigned seed)
{
    const double W = width, H = height;
    CSafePtr<CImage> image(new CImage(width, height, 8, 3, CImage::TypeColour));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double fx = x / W - 0.5, fy = y / H - 0.5;
            // Skin, then the lips' ellipse, the dark mouth, the gums and the teeth.
            double r = 0.86 + 0.05 * fy, g = 0.66 + 0.04 * fy, b = 0.55;
            const double lips = 1.0 - std::hypot(fx / 0.42, fy / 0.3);
            const double mouth = 1.0 - std::hypot(fx / 0.35, fy / 0.2);
            const double lipMix = Smooth(-0.01, 0.01, lips);
            r = r + (0.78 - r) * lipMix;
            g = g + (0.35 - g) * lipMix;
            b = b + (0.38 - b) * lipMix;
            const double mouthMix = Smooth(-0.01, 0.01, mouth);
            r = r + (0.25 - r) * mouthMix;
            g = g + (0.08 - g) * mouthMix;
            b = b + (0.1 - b) * mouthMix;
            // Upper gums and teeth: a row of rounded crowns following the smile.
            const double smile = -0.08 + 0.35 * fx * fx;
            const double gum = Smooth(smile - 0.13, smile - 0.11, fy) * Smooth(smile - 0.05, smile - 0.07, fy) * mouthMix;
            r = r + (0.85 - r) * gum * 0.8;
            g = g + (0.42 - g) * gum * 0.8;
            b = b + (0.45 - b) * gum * 0.8;
            const double slot = (fx + 0.35) / 0.058;
            const double within = slot - std::floor(slot) - 0.5;
            const double centre = std::fabs(fx) / 0.35;
            const double crownBottom = smile + 0.1 - 0.03 * centre;
            const double tooth = Smooth(0.5, 0.44, std::fabs(within)) * Smooth(smile - 0.085, smile - 0.07, fy) *
                                 Smooth(crownBottom + 0.01, crownBottom - 0.01, fy) * mouthMix;
            const double shade = 0.93 - 0.12 * std::fabs(within) - 0.1 * centre + 0.03 * std::sin(seed + slot);
            r = r + (shade - r) * tooth;
            g = g + (shade * 0.97 - g) * tooth;
            b = b + (shade * 0.86 - b) * tooth;
            // Light from the flash: brighter in the middle.
            const double light = 1.05 - 0.35 * std::hypot(fx, fy);
            const double grain = 0.01 * Grain(x, y, seed);
            auto byte = [&](double v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v * light + grain, 0.0, 1.0) * 255.0));
            };
            // Colour pictures keep their samples in blue, green, red order.
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = byte(b);
            p[1] = byte(g);
            p[2] = byte(r);
        }
    }
    image->WriteFramePixels(0, pixels.data(), width * height, 0);
    return image;
}

}  // namespace dbsample
