/*
 * Builds the 4 x 4 forward and inverse matrices from offsets, angles and scales, and maps points
 * with them. A setter stores its values and calls Recompute, which first searches a small
 * per-thread store of recent results and multiplies and inverts matrices when nothing there
 * matches. Recompute also sorts the forward matrix into a kind, by which Transform leaves out
 * terms that are zero. As the setters recompute at once, the two mapping methods need no check of
 * their own and just read the matrices.
 */
#include "graphics/CoordTransformation.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

tMatrix<double> Identity4()
{
    tMatrix<double> m(4, 4);
    m.SetIdentity();
    return m;
}

void Put(tMatrix<double>& m, unsigned i, unsigned j, double value)
{
    m[i][j] = value;
}

// The same bits: only the very same values are known to compute the same
// (0 and -0 differ to the sines).
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool Same(const CGPoint& a, const CGPoint& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

} // namespace

// Identity is also what the default scales, angles and offsets describe, so kind 0 fits it. The
// computed flag stays false, so the first setter call runs Recompute even when it passes those
// defaults.
tCoordTransformation::tCoordTransformation() : forward(Identity4()), inverse(Identity4()) {}

void tCoordTransformation::SetScale(double sx, double sy, double sz)
{
    // Comparing this setter's own values is enough: a change to the other inputs goes through
    // their setters, which recompute at once.
    if (computed && Same(sx, scaleX) && Same(sy, scaleY) && Same(sz, scaleZ))
        return;
    scaleX = sx;
    scaleY = sy;
    scaleZ = sz;
    Recompute();
}

void tCoordTransformation::SetTranslation(CGPoint newImageOffset, CGPoint newScreenOffset)
{
    if (computed && Same(newImageOffset, imageOffset) && Same(newScreenOffset, screenOffset))
        return;
    imageOffset = newImageOffset;
    screenOffset = newScreenOffset;
    Recompute();
}

void tCoordTransformation::SetRotation(double newAngleAroundZ, double newAngleAroundX)
{
    if (computed && Same(newAngleAroundZ, angleAroundZ) && Same(newAngleAroundX, angleAroundX))
        return;
    angleAroundZ = newAngleAroundZ;
    angleAroundX = newAngleAroundX;
    Recompute();
}

namespace {

// What the last few computations on this thread were made from and gave:
// the views of a window go through the same values (each as it is first
// set up), and a computation builds and multiplies five matrices and
// inverts the product.
struct TComputed
{
    // Three screen offsets, two angles, three scales and three image offsets. A further input to
    // the matrices must be added here and to the array in Recompute, or a kept result would be
    // reused for different input.
    static constexpr int kValues = 11;
    double Values[kValues] = {};
    bool Valid = false;
    tMatrix<double> Forward = Identity4();
    tMatrix<double> Inverse = Identity4();
    std::uint8_t Kind = 0;
};

struct TLastComputed
{
    static constexpr int kKept = 4;
    TComputed Kept[kKept];
    // The slot to overwrite next, running 0, 1, 2, 3, 0. A hit does not move it, so the oldest
    // computation is replaced, not the least recently used.
    int Next = 0;
};

TLastComputed& LastComputed()
{
    // With one store per thread, lookups and updates need no lock.
    thread_local TLastComputed last;
    return last;
}

} // namespace

void tCoordTransformation::Recompute()
{
    const double values[TComputed::kValues] = {screenOffset.x, screenOffset.y, screenOffset.z, angleAroundX,
                                               angleAroundZ,   scaleX,         scaleY,         scaleZ,
                                               imageOffset.x,  imageOffset.y,  imageOffset.z};
    TLastComputed& last = LastComputed();
    for (const TComputed& kept : last.Kept) {
        // An unfilled slot holds eleven zeros, which a call with zero scales could match, so Valid
        // is tested first.
        bool same = kept.Valid;
        for (int i = 0; same && i < TComputed::kValues; ++i)
            same = Same(values[i], kept.Values[i]);
        if (same) {
            forward = kept.Forward;
            inverse = kept.Inverse;
            kind = kept.Kind;
            computed = true;
            return;
        }
    }
    // The factors are multiplied in the reverse of the order in which they act on a point. With
    // scale 2, image offset 10 and screen offset 5, x = 1 gives (1 + 10) * 2 + 5 = 27; the product
    // holds 2 and 25 in its first row, and 1 * 2 + 25 is 27 too.
    tMatrix<double> m = Identity4();

    tMatrix<double> screen = Identity4();
    Put(screen, 0, 3, screenOffset.x);
    Put(screen, 1, 3, screenOffset.y);
    Put(screen, 2, 3, screenOffset.z);
    m.Multiply(screen);

    tMatrix<double> rx = Identity4();
    Put(rx, 1, 1, std::cos(angleAroundX));
    Put(rx, 1, 2, std::sin(angleAroundX));
    Put(rx, 2, 1, -std::sin(angleAroundX));
    Put(rx, 2, 2, std::cos(angleAroundX));
    m.Multiply(rx);

    // With the positive sine above the diagonal, an angle of pi / 2 takes (1, 0) to (0, -1).
    tMatrix<double> rz = Identity4();
    Put(rz, 0, 0, std::cos(angleAroundZ));
    Put(rz, 0, 1, std::sin(angleAroundZ));
    Put(rz, 1, 0, -std::sin(angleAroundZ));
    Put(rz, 1, 1, std::cos(angleAroundZ));
    m.Multiply(rz);

    tMatrix<double> s = Identity4();
    Put(s, 0, 0, scaleX);
    Put(s, 1, 1, scaleY);
    Put(s, 2, 2, scaleZ);
    m.Multiply(s);

    tMatrix<double> image = Identity4();
    Put(image, 0, 3, imageOffset.x);
    Put(image, 1, 3, imageOffset.y);
    Put(image, 2, 3, imageOffset.z);
    m.Multiply(image);

    forward = m;
    // The tests are exact. An angle of pi about x therefore gives kind 2 when scaleZ is not 0,
    // since the sine of the nearest double is about 1.2e-16 and not 0.
    if (forward.At(2, 0) != 0.0 || forward.At(2, 1) != 0.0 || forward.At(0, 2) != 0.0 || forward.At(1, 2) != 0.0)
        kind = 2;
    else if (forward.At(1, 0) != 0.0 || forward.At(0, 1) != 0.0)
        kind = 1;
    else
        kind = 0;
    inverse = forward;
    inverse.Invert(1e-20);
    computed = true;
    TComputed& kept = last.Kept[last.Next];
    last.Next = (last.Next + 1) % TLastComputed::kKept;
    // The slot is invalid while it is being filled, so an exception in one of the copies cannot
    // leave a half-written entry that later matches.
    kept.Valid = false;
    std::copy(std::begin(values), std::end(values), std::begin(kept.Values));
    kept.Forward = forward;
    kept.Inverse = inverse;
    kept.Kind = kind;
    kept.Valid = true;
}

void tCoordTransformation::Transform(const CGPoint& in, CGPoint& out) const
{
    const tMatrix<double>& m = forward;
    CGPoint result;
    switch (kind) {
    case 0:
        result.x = in.x * m.At(0, 0) + m.At(0, 3);
        result.y = in.y * m.At(1, 1) + m.At(1, 3);
        // For kinds 0 and 1 z passes through without the z scale or offsets; the general case
        // returns 0 instead.
        result.z = in.z;
        break;
    case 1:
        result.x = in.x * m.At(0, 0) + in.y * m.At(0, 1) + m.At(0, 3);
        result.y = in.x * m.At(1, 0) + in.y * m.At(1, 1) + m.At(1, 3);
        result.z = in.z;
        break;
    default:
        result.x = in.x * m.At(0, 0) + in.y * m.At(0, 1) + in.z * m.At(0, 2) + m.At(0, 3);
        result.y = in.x * m.At(1, 0) + in.y * m.At(1, 1) + in.z * m.At(1, 2) + m.At(1, 3);
        result.z = 0.0;
        break;
    }
    // Writing through a local lets in and out be the same point.
    out = result;
}

void tCoordTransformation::InverseTransform(const CGPoint& in, CGPoint& out) const
{
    const tMatrix<double>& m = inverse;
    CGPoint result;
    // The full sum is used for every kind. The z of the result is 0, so a round trip does not
    // bring back an image z.
    result.x = in.x * m.At(0, 0) + in.y * m.At(0, 1) + in.z * m.At(0, 2) + m.At(0, 3);
    result.y = in.x * m.At(1, 0) + in.y * m.At(1, 1) + in.z * m.At(1, 2) + m.At(1, 3);
    result.z = 0.0;
    out = result;
}
