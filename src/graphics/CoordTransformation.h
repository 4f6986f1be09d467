#pragma once
// The 4 x 4 homogeneous transformation between image and screen coordinates:
// a point is moved by the image offset, scaled, rotated about z, rotated
// about x (pi mirrors y) and moved by the screen offset. Every setter
// recomputes the forward matrix, its kind and its inverse at once (a setter
// given the very values the matrices were last computed from keeps them: a
// view sets its orientation and offsets again on every change of zoom or
// pan).

#include <cstdint>

#include "graphics/Geometry.h"
#include "graphics/Matrix.h"

class tCoordTransformation
{
public:
    tCoordTransformation();

    void SetScale(double sx, double sy, double sz);
    void SetTranslation(CGPoint imageOffset, CGPoint screenOffset);
    void SetRotation(double angleAroundZ, double angleAroundX);
    void Recompute();

    // Image to screen.
    void Transform(const CGPoint& in, CGPoint& out) const;
    // Screen to image.
    void InverseTransform(const CGPoint& in, CGPoint& out) const;

    // 0: scale and translation only; 1: also a rotation in the x-y plane;
    // 2: z and x or y influence each other.
    std::uint8_t GetKind() const { return kind; }
    const tMatrix<double>& GetForward() const { return forward; }
    const tMatrix<double>& GetInverse() const { return inverse; }
    double GetScaleX() const { return scaleX; }
    double GetScaleY() const { return scaleY; }
    double GetScaleZ() const { return scaleZ; }
    const CGPoint& GetImageOffset() const { return imageOffset; }
    const CGPoint& GetScreenOffset() const { return screenOffset; }
    double GetAngleAroundZ() const { return angleAroundZ; }
    double GetAngleAroundX() const { return angleAroundX; }

private:
    tMatrix<double> forward;
    tMatrix<double> inverse;
    std::uint8_t kind = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double scaleZ = 1.0;
    CGPoint imageOffset;
    CGPoint screenOffset;
    double angleAroundZ = 0.0;
    double angleAroundX = 0.0;
    // The matrices are Recompute's of the values above (not the identity
    // the constructor starts with).
    bool computed = false;
};
