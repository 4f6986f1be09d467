/*
 * Turns a few locked slices into angles for the others and then lays the slice centres out in
 * space. InterpolateSliceAngles chooses its method by the number of locks and may hand over to a
 * spline through control points built from the locked slices. PlaceSlicesAlongNormals reads the
 * rotations, so it has to run after the angles are final and again whenever one changes. Both work
 * in place on the caller's vector.
 */
#include "volume/SliceGeometry.h"

#include <cmath>

#include "volume/Spline.h"

namespace {

constexpr double kPi = 3.141592653589793;

CBaseMatrix<float> Rows3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    const float values[9] = {a, b, c, d, e, f, g, h, i};
    return CBaseMatrix<float>(values, 3, 3);
}

}  // namespace

CBaseMatrix<float> SliceRotationXYZ(const ZQM::CPoint<float>& degrees)
{
    const float ax = static_cast<float>(degrees.x * kPi / 180.0);
    const float ay = static_cast<float>(degrees.y * kPi / 180.0);
    const float az = static_cast<float>(degrees.z * kPi / 180.0);
    const float cx = static_cast<float>(std::cos(static_cast<double>(ax)));
    const float sx = static_cast<float>(std::sin(static_cast<double>(ax)));
    const float cy = static_cast<float>(std::cos(static_cast<double>(ay)));
    const float sy = static_cast<float>(std::sin(static_cast<double>(ay)));
    const float cz = static_cast<float>(std::cos(static_cast<double>(az)));
    const float sz = static_cast<float>(std::sin(static_cast<double>(az)));
    // The product applies z first, then y, then x to a column vector. The z angle therefore has no
    // effect on the direction of (0, 0, 1), which is the vector used for placing slices.
    CBaseMatrix<float> r = Rows3(1, 0, 0, 0, cx, -sx, 0, sx, cx);
    r *= Rows3(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    r *= Rows3(cz, -sz, 0, sz, cz, 0, 0, 0, 1);
    return r;
}

std::list<ZQM::Slice> CollectLockedSlices(const std::vector<ZQM::Slice>& slices)
{
    std::list<ZQM::Slice> locked;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (!slices[i].locked)
            continue;
        // Works on a copy, so filling in the index leaves the caller's slice at -1.
        ZQM::Slice copy = slices[i];
        if (copy.imageIndex == -1)
            copy.imageIndex = static_cast<int>(i);
        locked.push_back(copy);
    }
    return locked;
}

namespace {

void Interpolate(std::vector<ZQM::Slice>& slices, const std::list<ZQM::Slice>& locked, unsigned char cubic,
                 int rangeStart, int rangeEnd)
{
    const int n = static_cast<int>(slices.size());
    struct Column {
        ZQM::CPoint<float> angles;
        float abscissa;
    };
    std::vector<Column> columns;
    for (auto it = locked.begin(); it != locked.end(); ++it) {
        columns.push_back({it->rotation, static_cast<float>(it->imageIndex)});
        auto next = std::next(it);
        if (next == locked.end())
            continue;
        const int c = it->imageIndex;
        const int h = next->imageIndex;
        if (rangeStart > 0) {
            // The slice just before the range becomes a control point only if it lies strictly
            // between two neighbouring locks, so no abscissa is doubled. With 11 slices indexed by
            // position, locks at 0 and 10 and a range of 4 to 6, the control points are 0, 3, 7
            // and 10.
            const int i = rangeStart - 1;
            if (c < i && i < h && i < n)
                columns.push_back({slices[i].rotation, static_cast<float>(slices[i].imageIndex)});
        }
        if (rangeEnd > 0 && rangeEnd < n - 1) {
            const int j = rangeEnd + 1;
            if (c < j && j < h)
                columns.push_back({slices[j].rotation, static_cast<float>(slices[j].imageIndex)});
        }
    }
    const int k = static_cast<int>(columns.size());
    CBaseMatrix<float> angles(3, k);
    CBaseMatrix<float> abscissas(1, k);
    for (int col = 0; col < k; ++col) {
        angles.Set(0, col, columns[col].angles.x);
        angles.Set(1, col, columns[col].angles.y);
        angles.Set(2, col, columns[col].angles.z);
        abscissas.Set(0, col, columns[col].abscissa);
    }
    // Samples the curve at 0, 1, ..., n - 1, so result column i belongs to slice i. Any cubic
    // value other than 1 selects the linear form.
    CBaseMatrix<float> result = SplineValuesAtSteps(0.0f, 1.0f, n, abscissas, angles, true, cubic != 1);
    for (int i = 0; i < n; ++i) {
        // Locked slices keep their exact angles instead of taking back values that went through
        // the spline.
        if (slices[i].locked)
            continue;
        slices[i].rotation.x = result.GetRow(0)[i];
        slices[i].rotation.y = result.GetRow(1)[i];
        slices[i].rotation.z = result.GetRow(2)[i];
    }
}

}  // namespace

void InterpolateSliceAngles(std::vector<ZQM::Slice>& slices, ZQM::CPoint<float> defaultAngles, unsigned char cubic,
                            int rangeStart, int rangeEnd, std::vector<double> suggestions)
{
    const int n = static_cast<int>(slices.size());
    // The list holds copies, so the locked angles stay available unchanged while the slices are
    // being written.
    const std::list<ZQM::Slice> locked = CollectLockedSlices(slices);
    const std::size_t e = locked.size();
    if (e == 0) {
        for (ZQM::Slice& s : slices)
            s.rotation = defaultAngles;
        return;
    }
    if (e == 1) {
        for (ZQM::Slice& s : slices)
            if (!s.locked)
                s.rotation = locked.front().rotation;
        return;
    }
    if (e == 2) {
        if (!slices.front().locked || !slices.back().locked)
            Interpolate(slices, locked, cubic, rangeStart, rangeEnd);
        return;
    }
    // Three or more locks: the suggestions win while every interior locked
    // slice agrees with its own; without one suggestion per slice the
    // locked slices are interpolated.
    if (static_cast<int>(suggestions.size()) == n) {
        bool disagrees = false;
        for (int i = 1; i <= n - 2 && !disagrees; ++i) {
            if (!slices[i].locked)
                continue;
            const double a = slices[i].rotation.y;
            const double s = suggestions[i];
            // A lock at 12.05 agrees with a suggestion of 12.0, one at 12.2 does not. Written as a
            // negated range test, it also counts a NaN as disagreement, which leads to
            // interpolation.
            disagrees = !(a <= s + 0.1 && a >= s - 0.1);
        }
        if (!disagrees) {
            // Only the y angle comes from the suggestions; x and z stay as they were.
            for (int i = 0; i < n; ++i)
                slices[i].rotation.y = static_cast<float>(suggestions[i]);
            return;
        }
    }
    Interpolate(slices, locked, cubic, rangeStart, rangeEnd);
}

void PlaceSlicesAlongNormals(std::vector<ZQM::Slice>& slices, ZQM::CPoint<float> start)
{
    const int n = static_cast<int>(slices.size());
    if (n == 0)
        return;
    // Converts the one-based z to an index by truncation: 5.0 and 5.7 both give slice 4.
    int s = static_cast<int>(start.z - 1.0f);
    // A start outside the series (one slice gives -1) walks from the nearest slice.
    if (s < 0)
        s = 0;
    if (s > n - 1)
        s = n - 1;
    const float forwardValues[3] = {0, 0, 1};
    const float backwardValues[3] = {0, 0, -1};
    const CBaseMatrix<float> forward(forwardValues, 3, 1);
    const CBaseMatrix<float> backward(backwardValues, 3, 1);

    ZQM::CPoint<float> q = start;
    for (int k = s; k < n; ++k) {
        slices[k].centre = q;
        // The step follows the normal of the slice being left, so slice k + 1 depends on the
        // rotation of slice k. With y at 30 degrees and x at 0, the centre moves by about (0.5, 0,
        // 0.87).
        q = CBaseMatrix<float>(q) + SliceRotationXYZ(slices[k].rotation) * forward;
    }
    // The walk towards index 0 starts again from the same point, so slice s is written twice with
    // the same centre. Going down, slice k - 1 depends on the rotation of slice k.
    q = start;
    for (int k = s; k >= 0; --k) {
        slices[k].centre = q;
        q = CBaseMatrix<float>(q) + SliceRotationXYZ(slices[k].rotation) * backward;
    }
}
