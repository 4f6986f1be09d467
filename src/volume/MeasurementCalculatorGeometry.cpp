/*
 * Keeps each end point of a measurement as one ray parameter t and derives the rest from it.
 * SetPoint first turns whatever changed into a new t, limits it, then walks the ray to a 3D point,
 * finds that point's slice position and moves the point onto the plane of the nearest slice.
 * GetResult only reads this state, so its values are as recent as the last SetPoint of each end.
 * Coordinates are in slice units, with volumeSize / sliceCount as the factor to a real length. An
 * unset point is NaN throughout, and a calculation that cannot be done throws std::runtime_error.
 */
#include "volume/MeasurementCalculatorGeometry.h"

#include <stdexcept>

namespace {

// Rounds halves away from zero, so -0.4 still gives index 0 while -0.5 gives -1 and 255.5 gives
// 256, both outside the navigator. Callers rule out NaN first, as its conversion to int is
// undefined.
int RoundIndex(float x) { return x > 0.0f ? static_cast<int>(x + 0.5f) : static_cast<int>(x - 0.5f); }

float Distance(const vec2<float>& a, const vec2<float>& b)
{
    // An unset point counts as infinitely far away. A plain NaN distance would fail the > 0.5
    // tests in SetPoint and pass for "unchanged".
    if (a.HasNaN() || b.HasNaN())
        return std::numeric_limits<float>::infinity();
    return (a - b).Length();
}

vec3<float> Projection(const vec3<float>& a, const vec3<float>& b)
{
    const float bb = b.Dot(b);
    // Only an exact zero throws. NaN compares unequal to zero and flows on into the result.
    if (!(bb != 0.0f))
        throw std::runtime_error("slice axis of zero length");
    return b * (a.Dot(b) / bb);
}

}  // namespace

ZQMCalculate3DMeasurementLength::ZQMCalculate3DMeasurementLength(const CASafePtr<float>& planeArray, int floats,
                                                                 const CASafePtr<float>& rayGrid, float first,
                                                                 float last, int count, float size)
    : planes(planeArray), planeFloats(floats), rays(rayGrid), firstSlice(first), lastSlice(last), sliceCount(count),
      volumeSize(size)
{
}

bool ZQMCalculate3DMeasurementLength::Ray(const vec2<float>& navigator, vec3<float>& r0, vec3<float>& r1) const
{
    if (!rays.Get() || navigator.HasNaN())
        return false;
    const int px = RoundIndex(navigator.x);
    const int py = RoundIndex(navigator.y);
    if (px < 0 || px > 255 || py < 0 || py > 255)
        return false;
    // Six floats per pixel, row by row: pixel (2, 1) starts at (256 + 2) * 6 = 1548. The first
    // three are r1, the next three r0, and both are scaled to slice units.
    const float* r = rays.Get() + (static_cast<std::size_t>(py) * 256 + static_cast<std::size_t>(px)) * 6;
    const float n = static_cast<float>(sliceCount);
    r1 = vec3<float>(r[0], r[1], r[2]) * n;
    r0 = vec3<float>(r[3], r[4], r[5]) * n;
    return true;
}

ZQMCalculate3DMeasurementLength::SliceCorners ZQMCalculate3DMeasurementLength::Slice(float position) const
{
    SliceCorners slice;
    if (!planes.Get() || std::isnan(position))
        return slice;
    const int i = RoundIndex(position);
    // Slice i takes nine floats, so slice 10 needs an array of at least 99. A position outside the
    // range or the array returns a slice with exists false and NaN corners, not an exception.
    if (static_cast<float>(i) < firstSlice || static_cast<float>(i) > lastSlice || i < 0 ||
        static_cast<long long>(i) * 9 + 9 > planeFloats)
        return slice;
    const float* p = planes.Get() + static_cast<std::size_t>(i) * 9;
    slice.exists = true;
    slice.s0 = vec3<float>(p[0], p[1], p[2]);
    slice.s1 = vec3<float>(p[3], p[4], p[5]);
    slice.s2 = vec3<float>(p[6], p[7], p[8]);
    return slice;
}

// Signed distance from p to the slice's plane along its unit normal. The sign tells on which side
// of the slice p lies, which SlicePosition relies on.
float ZQMCalculate3DMeasurementLength::SliceDistance(const vec3<float>& p, int index) const
{
    if (index < 0 || static_cast<long long>(index) * 9 + 9 > planeFloats || !planes.Get())
        throw std::runtime_error("slice not held by the plane array");
    const float* s = planes.Get() + static_cast<std::size_t>(index) * 9;
    const vec3<float> s0(s[0], s[1], s[2]);
    const vec3<float> n = (vec3<float>(s[3], s[4], s[5]) - s0).Cross(vec3<float>(s[6], s[7], s[8]) - s0);
    const float length = n.Length();
    if (!(length != 0.0f))
        throw std::runtime_error("degenerate slice");
    return (n / length).Dot(s0 - p);
}

// Scans all slices for the closest one on either side of p. With neighbouring slices it
// interpolates: distances -1 to slice 10 and 3 to slice 11 give (3 * 10 + 1 * 11) / 4 = 10.25.
float ZQMCalculate3DMeasurementLength::SlicePosition(const vec3<float>& p) const
{
    float bestNeg = -1000000.0f;
    float bestPos = 1000000.0f;
    int iNeg = -1;
    int iPos = -1;
    for (int i = static_cast<int>(firstSlice); static_cast<float>(i) <= lastSlice; ++i) {
        const float d = SliceDistance(p, i);
        if (d <= 0.0f && d > bestNeg) {
            bestNeg = d;
            iNeg = i;
        }
        if (d >= 0.0f && d < bestPos) {
            bestPos = d;
            iPos = i;
        }
    }
    if (iNeg >= 0 && iPos >= 0 && std::fabs(static_cast<float>(iNeg - iPos)) <= 1.01f && bestNeg <= 0.0f &&
        bestPos >= 0.0f) {
        // A point exactly on a slice passes both tests in the loop, so both distances are zero and
        // the interpolation would divide zero by zero.
        if (bestPos == 0.0f && bestNeg == 0.0f)
            return static_cast<float>(iPos);
        return (bestPos * static_cast<float>(iNeg) + std::fabs(bestNeg) * static_cast<float>(iPos)) /
               (bestPos - bestNeg);
    }
    // With slices on one side only, p lies beyond the stack and takes the closest slice rather
    // than an extrapolated position. -1 means no slice was found at all.
    if (iNeg < 0 && iPos < 0)
        return -1.0f;
    if (iNeg < 0)
        return static_cast<float>(iPos);
    if (iPos < 0)
        return static_cast<float>(iNeg);
    return std::fabs(bestNeg) >= bestPos ? static_cast<float>(iPos) : static_cast<float>(iNeg);
}

vec2<float> ZQMCalculate3DMeasurementLength::Position2D(const vec3<float>& p, const SliceCorners& slice)
{
    if (!slice.exists || p.HasNaN())
        return vec2<float>();
    const vec3<float> a = p - slice.s0;
    return vec2<float>(Projection(a, slice.s1 - slice.s0).Length(), Projection(a, slice.s2 - slice.s0).Length());
}

// uv holds lengths along the two edges from corner s0, not fractions: u = 64 on an edge of length
// 256 moves a quarter of the way along it.
vec3<float> ZQMCalculate3DMeasurementLength::Point3D(const vec2<float>& uv, const SliceCorners& slice)
{
    if (!slice.exists)
        return vec3<float>();
    const vec3<float> du = slice.s1 - slice.s0;
    const vec3<float> dv = slice.s2 - slice.s0;
    const float lu = du.Length();
    const float lv = dv.Length();
    if (!(lu != 0.0f) || !(lv != 0.0f))
        throw std::runtime_error("slice axis of zero length");
    return slice.s0 + du * (uv.x / lu) + dv * (uv.y / lv);
}

// Finds the t whose ray point, seen in the slice's 2D coordinates, lies closest to q. With p0 =
// (0, 0), p1 = (10, 0) and q at (15, 0), d is (-10, 0) and t = 50 / 100 = 0.5, that is, half a ray
// length beyond p1. Without a ray or slice it returns 0, the point r1 itself.
float ZQMCalculate3DMeasurementLength::NearestParameter(const vec3<float>& q, const SliceCorners& slice,
                                                        const vec2<float>& navigator) const
{
    vec3<float> r0, r1;
    if (!Ray(navigator, r0, r1) || !slice.exists)
        return 0.0f;
    const vec2<float> p0 = Position2D(r0, slice);
    const vec2<float> p1 = Position2D(r1, slice);
    const vec2<float> pq = Position2D(q, slice);
    const vec2<float> d = p0 - p1;
    const float dd = d.Dot(d);
    if (!(dd != 0.0f))
        throw std::runtime_error("the ray meets the slice in a single point");
    return -((pq - p1).Dot(d)) / dd;
}

float ZQMCalculate3DMeasurementLength::SliceRayPosition(const vec2<float>& navigator, float t) const
{
    vec3<float> r0, r1;
    if (!Ray(navigator, r0, r1))
        return -1.0f;
    return SlicePosition(r1 + (r1 - r0) * t);
}

vec2<float> ZQMCalculate3DMeasurementLength::LimitPoint(float slicePosition, const vec2<float>& navigator,
                                                        float t) const
{
    vec3<float> r0, r1;
    if (!Ray(navigator, r0, r1))
        return vec2<float>();
    return Position2D(r1 + (r1 - r0) * t, Slice(slicePosition));
}

bool ZQMCalculate3DMeasurementLength::IsPlaced(int end) const
{
    const vec2<float>& n = ends[end & 1].navigator;
    return !n.HasNaN() && n.x >= 0.0f && n.y >= 0.0f;
}

void ZQMCalculate3DMeasurementLength::SetPoint(int end, vec2<float> navigator, vec2<float> pick)
{
    EndPoint& e = ends[end & 1];
    if (!IsPlaced(end)) {
        // The first call places the point at N * A; its pick is not used.
        e.navigator = navigator;
    } else {
        // One kind of change is taken up per call, in this order: moved slices, moved navigator
        // point, new pick. Differences of up to half a unit count as no change.
        const float s = SliceRayPosition(e.navigator, e.t);
        if (std::fabs(s - e.slicePosition) > 0.5f) {
            // The slices moved under the point.
            e.slicePosition = s;
            const SliceCorners slice = Slice(s);
            e.slicePoint = Position2D(e.point, slice);
            e.t = NearestParameter(Point3D(e.slicePoint, slice), slice, e.navigator);
        } else if (Distance(navigator, e.navigator) > 0.5f) {
            // t must be taken from the stored point along the old ray before the navigator point
            // is replaced; the new ray then starts from the same depth.
            e.t = NearestParameter(e.point, Slice(SlicePosition(e.point)), e.navigator);
            e.navigator = navigator;
        } else if (!pick.HasNaN() && pick.x >= 0.0f && pick.y >= 0.0f && Distance(pick, e.slicePoint) > 0.5f) {
            const SliceCorners slice = Slice(e.slicePosition);
            e.t = NearestParameter(Point3D(pick, slice), slice, e.navigator);
        }
    }
    vec3<float> r0, r1;
    if (!Ray(e.navigator, r0, r1))
        throw std::runtime_error("the navigator point has no ray");
    const float c = (r1 - r0).Length();
    if (!(c != 0.0f) || std::isnan(c))
        throw std::runtime_error("the ray's points coincide");
    // Keeps the point within 60 slice units of r1 on either side: for a ray of length 240 the
    // limits are -0.25 and 0.25.
    e.lower = -60.0f / c;
    e.upper = 60.0f / c;
    // std::min and std::max would let a NaN in this argument position through, so it has to be
    // replaced before the clamp.
    if (std::isnan(e.t))
        e.t = e.upper;
    e.t = std::max(std::min(e.t, e.upper), e.lower);
    const vec3<float> p = r1 + (r1 - r0) * e.t;
    e.slicePosition = SlicePosition(p);
    const SliceCorners slice = Slice(e.slicePosition);
    // Going through the 2D point drops the offset from the plane, so the stored 3D point lies on
    // the rounded slice and may be slightly off the ray.
    e.slicePoint = Position2D(p, slice);
    e.point = Point3D(e.slicePoint, slice);
}

TZQM3DMeasurementLengthResult ZQMCalculate3DMeasurementLength::GetResult() const
{
    TZQM3DMeasurementLengthResult result;
    // 100 slice units in a volume of size 60 with 256 slices give 100 * 60 / 256 = 23.4375. The
    // length stays -1 until both ends have a point.
    if (!ends[0].point.HasNaN() && !ends[1].point.HasNaN() && sliceCount > 0)
        result.length = (ends[1].point - ends[0].point).Length() * (volumeSize / static_cast<float>(sliceCount));
    for (int k = 0; k < 2; ++k) {
        const EndPoint& e = ends[k];
        vec3<float> r0, r1;
        // Slice 0 is a valid slice like any other.
        if (!Ray(e.navigator, r0, r1) || !(firstSlice <= e.slicePosition && e.slicePosition <= lastSlice))
            continue;
        TZQM3DMeasurementEndResult& out = result.ends[k];
        out.slicePosition = e.slicePosition;
        out.innerLimit = LimitPoint(e.slicePosition, e.navigator, e.lower);
        out.outerLimit = LimitPoint(e.slicePosition, e.navigator, e.upper);
        out.currentPosition = e.slicePoint + vec2<float>(0.5f, 0.5f);
        out.navigatorPoint = e.navigator;
        out.point = e.point;
    }
    return result;
}
