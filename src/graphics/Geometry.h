#pragma once
// Value types of overlay geometry (points, lines, quadrangles), the free
// functions the graphics compute hit tests, handles, angles and intersections
// with, and the text form of points in the overlay graphics XML. Coordinates
// are image or screen pixels, whichever the caller passes; every function
// works in the x-y plane and returns z = 0 unless said otherwise.

#include <list>
#include <string>

template <class T> class CBaseMatrix;

struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    CGPoint() = default;
    CGPoint(double ax, double ay, double az = 0.0) : x(ax), y(ay), z(az) {}
    CGPoint(const CGPoint&) = default;
    CGPoint& operator=(const CGPoint&) = default;
    // Takes the three elements of a 3 x 1 or 1 x 3 matrix; throws
    // std::exception ("CPoint: Matrix size mismatch in assignment operator.")
    // for any other shape and is then (0, 0, 0).
    CGPoint& operator=(const CBaseMatrix<double>& matrix);
};

struct CGLine
{
    CGPoint start;
    CGPoint end;
};

using tGPointList = std::list<CGPoint>;
using tGLineList = std::list<CGLine>;

// The four corners of a rectangle that may be rotated, in the caller's order.
struct CGQuadrangle
{
    tGPointList corners;
    CGQuadrangle() : corners(4, CGPoint()) {}
};

// What a point reader gets for a coordinate that is not in the text.
constexpr double MissingNumber = -666.999;

// ---- Text form: "(x;y;z)" with "%.3f" numbers, point lists without separators ----
std::string FormatNumber(double value);
std::string PointToText(const CGPoint& point);
std::string PointListToText(tGPointList points);
// Reads the point at pos and leaves pos behind its ")" (npos when nothing
// but "(" or no ")" follows). A coordinate whose ";" is missing stays 0; one
// whose number is missing, or is not finite, is MissingNumber.
CGPoint ParsePoint(const std::string& text, std::size_t& pos);
// Reads points until the text ends or a point lacks x or y.
void ParsePointList(const std::string& text, tGPointList& points);

// ---- Geometry ----
CGPoint PointDifference(const CGPoint& a, const CGPoint& b);
CGPoint PointSum(const CGPoint& a, const CGPoint& b);
CGPoint MidPoint(const CGPoint& a, const CGPoint& b);
double PointDistance(const CGPoint& a, const CGPoint& b);
// Direction from the first point to the second in (-pi, pi]; 0 for equal points.
double DirectionAngle(const CGPoint& from, const CGPoint& to);
// Angle in [0, 2 pi) from the direction a1->a2 to the direction b1->b2.
double AngleBetweenLines(const CGPoint& a1, const CGPoint& a2, const CGPoint& b1, const CGPoint& b2);
// p lies in the square handle with top-left corner1 and bottom-right corner2,
// grown by the tolerance on every side (the border counts as inside).
bool PointInHandleSquare(const CGPoint& corner1, const CGPoint& corner2, const CGPoint& p, const double& tolerance);
bool CirclesOverlap(const CGPoint& c1, double r1, const CGPoint& c2, double r2);
// p lies within the tolerance of segment a-b with its foot strictly between them.
bool PointNearSegment(const CGPoint& a, const CGPoint& b, const CGPoint& p, double tolerance);
// Intersection of the unbounded lines into out.x and out.y; false (and 0, 0)
// for parallel lines.
bool LineIntersection(const CGPoint& a1, const CGPoint& a2, const CGPoint& b1, const CGPoint& b2, CGPoint& out);
// Axis-parallel bounding rectangle: top left, top right, bottom right, bottom left.
CGQuadrangle BoundingQuadrangle(const CGQuadrangle& q);
