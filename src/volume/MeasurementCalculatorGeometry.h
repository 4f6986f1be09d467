#pragma once
// The two end points of one 3D measurement in a reconstructed volume and
// the distance between them. An end point is picked on the 256 x 256
// navigator (whose pixel stands for a ray through the volume) and its depth
// along the ray is chosen on a slice image; the point then lies on the plane
// of its nearest slice. The object keeps navigator point, ray parameter,
// fractional slice position, slice-image point and 3D point consistent when
// the navigator point, the slice pick or the slice planes change.

#include <cmath>
#include <limits>

#include "coretal/SafePtr.h"

template <class T> struct vec2
{
    T x = std::numeric_limits<T>::quiet_NaN();
    T y = std::numeric_limits<T>::quiet_NaN();
    vec2() = default;
    vec2(T ax, T ay) : x(ax), y(ay) {}
    bool HasNaN() const { return std::isnan(x) || std::isnan(y); }
    vec2 operator-(const vec2& o) const { return {x - o.x, y - o.y}; }
    vec2 operator+(const vec2& o) const { return {x + o.x, y + o.y}; }
    vec2 operator*(T s) const { return {x * s, y * s}; }
    T Dot(const vec2& o) const { return x * o.x + y * o.y; }
    T Length() const { return std::sqrt(Dot(*this)); }
};

template <class T> struct vec3
{
    T x = std::numeric_limits<T>::quiet_NaN();
    T y = std::numeric_limits<T>::quiet_NaN();
    T z = std::numeric_limits<T>::quiet_NaN();
    vec3() = default;
    vec3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
    bool HasNaN() const { return std::isnan(x) || std::isnan(y) || std::isnan(z); }
    vec3 operator-(const vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vec3 operator+(const vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vec3 operator*(T s) const { return {x * s, y * s, z * s}; }
    vec3 operator/(T s) const { return {x / s, y / s, z / s}; }
    T Dot(const vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    vec3 Cross(const vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    T Length() const { return std::sqrt(Dot(*this)); }
};

struct TZQM3DMeasurementEndResult
{
    float slicePosition = -1.0f;
    vec2<float> innerLimit{-1.0f, -1.0f};
    vec2<float> outerLimit{-1.0f, -1.0f};
    vec2<float> currentPosition{-1.0f, -1.0f};
    vec2<float> navigatorPoint{-1.0f, -1.0f};
    vec3<float> point;
};

struct TZQM3DMeasurementLengthResult
{
    float length = -1.0f;
    TZQM3DMeasurementEndResult ends[2];
};

class ZQMCalculate3DMeasurementLength
{
public:
    // planeFloats: the number of floats the plane array holds; a slice
    // beyond it fails the calculation instead of being read.
    ZQMCalculate3DMeasurementLength(const CASafePtr<float>& planes, int planeFloats, const CASafePtr<float>& rays,
                                    float firstSlice, float lastSlice, int sliceCount, float volumeSize);

    // End 0 is the start, 1 the end. A pick with a NaN or negative component
    // means no pick. Throws std::runtime_error when the point cannot be
    // computed (no ray, a degenerate ray or slice, a slice the array lacks).
    void SetPoint(int end, vec2<float> navigator, vec2<float> pick);
    TZQM3DMeasurementLengthResult GetResult() const;
    // Whether the end point has been placed by a first SetPoint.
    bool IsPlaced(int end) const;

private:
    struct EndPoint {
        float slicePosition = -1.0f;
        vec2<float> navigator;
        vec2<float> slicePoint{0.0f, 0.0f};
        vec3<float> point;
        float t = 0.0f;
        float lower = -1.0f;
        float upper = 1.0f;
    };
    struct SliceCorners {
        bool exists = false;
        vec3<float> s0, s1, s2;
    };

    bool Ray(const vec2<float>& navigator, vec3<float>& r0, vec3<float>& r1) const;
    SliceCorners Slice(float position) const;
    float SliceDistance(const vec3<float>& p, int index) const;
    float SlicePosition(const vec3<float>& p) const;
    static vec2<float> Position2D(const vec3<float>& p, const SliceCorners& slice);
    static vec3<float> Point3D(const vec2<float>& uv, const SliceCorners& slice);
    float NearestParameter(const vec3<float>& q, const SliceCorners& slice, const vec2<float>& navigator) const;
    float SliceRayPosition(const vec2<float>& navigator, float t) const;
    vec2<float> LimitPoint(float slicePosition, const vec2<float>& navigator, float t) const;

    CASafePtr<float> planes;
    int planeFloats;
    CASafePtr<float> rays;
    float firstSlice;
    float lastSlice;
    int sliceCount;
    float volumeSize;
    EndPoint ends[2];
};

using TZQMCalculate3DMeasurementLengthPtr = CSafePtr<ZQMCalculate3DMeasurementLength>;
