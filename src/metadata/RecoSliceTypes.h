#pragma once
// Value types of reconstructed slices: the lock state of a slice's angle and
// a point on a slice.

#include <cstdint>
#include <vector>

// One per reconstruction slice: 0 free, 1 locked, 2 locked automatically
// because the slice holds graphics.
using TVTAngleLockType = std::uint8_t;
constexpr TVTAngleLockType vtalFree = 0;
constexpr TVTAngleLockType vtalLocked = 1;
constexpr TVTAngleLockType vtalAutoLocked = 2;

// A point on a slice: the index of the image in its series and its position.
struct TZQMSlicePosition
{
    std::int32_t Index = 0;
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    TZQMSlicePosition() = default;
    TZQMSlicePosition(std::int32_t index, double x, double y, double z) : Index(index), X(x), Y(y), Z(z) {}
};

using TZQMSlicePositionVector = std::vector<TZQMSlicePosition>;
