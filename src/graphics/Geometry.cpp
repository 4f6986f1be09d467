/*
 * Implements the plane geometry behind hit tests, angles and intersections, and converts points to
 * text and back. The functions keep no state and work on the values passed in. On the reading side
 * ParsePointList calls ParsePoint repeatedly, handing on a position that moves through the text,
 * and a marker number tells it that a coordinate was missing. On the geometry side
 * AngleBetweenLines builds on DirectionAngle, and PointNearSegment on PointDistance.
 */
#include "graphics/Geometry.h"

#include <cmath>
#include <numbers>

#include "coretal/TextConversions.h"
#include "graphics/GraphicsTrace.h"

std::string FormatNumber(double value)
{
    // Three decimals, so a point written and read again is rounded to thousandths.
    return DoubleToTextFixed(value, 3);
}

std::string PointToText(const CGPoint& point)
{
    return "(" + FormatNumber(point.x) + ";" + FormatNumber(point.y) + ";" + FormatNumber(point.z) + ")";
}

std::string PointListToText(tGPointList points)
{
    std::string text;
    for (const CGPoint& point : points)
        text += PointToText(point);
    return text;
}

namespace {

double ReadCoordinate(const std::string& text, std::size_t& pos)
{
    double value = MissingNumber;
    // Infinity and NaN are turned into the marker here, so they do not reach the geometry.
    if (!ParseDoubleAt(text, pos, MissingNumber, value) || !std::isfinite(value))
        return MissingNumber;
    return value;
}

} // namespace

CGPoint ParsePoint(const std::string& text, std::size_t& pos)
{
    CGPoint point;
    // Skips a run of opening brackets; the position then stands on the first character of x.
    std::size_t start = pos >= text.size() ? std::string::npos : text.find_first_not_of('(', pos);
    if (start == std::string::npos) {
        pos = std::string::npos;
        return point;
    }
    pos = start;
    point.x = ReadCoordinate(text, pos);
    // A missing separator ends the reading early: "(5)" gives (5, 0, 0), while an empty field
    // after a separator gives the marker.
    if (pos < text.size() && text[pos] == ';') {
        ++pos;
        point.y = ReadCoordinate(text, pos);
        if (pos < text.size() && text[pos] == ';') {
            ++pos;
            point.z = ReadCoordinate(text, pos);
        }
    }
    std::size_t close = text.find(')', pos);
    // Moves behind the bracket whatever stood before it, so surplus text inside one point does not
    // disturb the next.
    pos = close == std::string::npos ? std::string::npos : close + 1;
    return point;
}

void ParsePointList(const std::string& text, tGPointList& points)
{
    points.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        CGPoint point = ParsePoint(text, pos);
        // The marker is assigned unchanged, so the exact comparison works. Points read before the
        // incomplete one stay in the list.
        if (point.x == MissingNumber || point.y == MissingNumber)
            break;
        points.push_back(point);
    }
}

CGPoint PointDifference(const CGPoint& a, const CGPoint& b)
{
    return CGPoint(a.x - b.x, a.y - b.y, 0.0);
}

CGPoint PointSum(const CGPoint& a, const CGPoint& b)
{
    return CGPoint(a.x + b.x, a.y + b.y, 0.0);
}

CGPoint MidPoint(const CGPoint& a, const CGPoint& b)
{
    CGPoint d = PointDifference(a, b);
    // Starts at b and goes half the way to a: for (0, 0) and (10, 4), d is (-10, -4) and the
    // result (5, 2).
    return CGPoint(b.x + d.x / 2.0, b.y + d.y / 2.0, 0.0);
}

double PointDistance(const CGPoint& a, const CGPoint& b)
{
    double dx = a.x - b.x;
    double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

double DirectionAngle(const CGPoint& from, const CGPoint& to)
{
    double dx = to.x - from.x;
    double dy = to.y - from.y;
    if (dx == 0.0) {
        if (dy > 0.0)
            return std::numbers::pi / 2.0;
        if (dy < 0.0)
            return -std::numbers::pi / 2.0;
        return 0.0;
    }
    // Handled apart from atan2, which returns -pi for a dy of -0 and a negative dx; this keeps the
    // result above -pi.
    if (dy == 0.0)
        return dx > 0.0 ? 0.0 : std::numbers::pi;
    return std::atan2(dy, dx);
}

double AngleBetweenLines(const CGPoint& a1, const CGPoint& a2, const CGPoint& b1, const CGPoint& b2)
{
    double angle1 = DirectionAngle(a1, a2);
    double angle2 = DirectionAngle(b1, b2);
    // Both angles lie in (-pi, pi], so one added turn is enough: from 170 to -170 degrees the
    // difference is -340, which becomes 20.
    double total = angle2 - angle1;
    if (total < 0.0)
        total += 2.0 * std::numbers::pi;
    CSimpleTrace& trace = GraphicsLayerTrace();
    if (trace.IsEnabled())
        trace << "Angle1=" << angle1 << " Angle2=" << angle2 << "TotalAngle = " << total << "\n";
    return total;
}

bool PointInHandleSquare(const CGPoint& corner1, const CGPoint& corner2, const CGPoint& p, const double& tolerance)
{
    // Half the width serves for both directions, so the corners must span a square with corner1 on
    // the left. Corners (10, 10) and (18, 18) with tolerance 2 give h = 4, centre 14 and a range
    // of 8 to 20.
    double h = (corner2.x - corner1.x) / 2.0;
    double cx = corner2.x - h;
    double cy = corner2.y - (corner2.y - corner1.y) / 2.0;
    if (cx - h - tolerance > p.x || cx + h + tolerance < p.x)
        return false;
    if (cy - h - tolerance > p.y || cy + h + tolerance < p.y)
        return false;
    return true;
}

bool CirclesOverlap(const CGPoint& c1, double r1, const CGPoint& c2, double r2)
{
    double dx = c2.x - c1.x;
    double dy = c2.y - c1.y;
    // Comparing squares saves the root; circles that just touch count as overlapping.
    return dx * dx + dy * dy <= (r1 + r2) * (r1 + r2);
}

bool PointNearSegment(const CGPoint& a, const CGPoint& b, const CGPoint& p, double tolerance)
{
    double length = PointDistance(a, b);
    // Equal end points would divide by zero below.
    if (length == 0.0)
        return false;
    double l2 = length * length;
    // r is the foot of p along the segment as a fraction, s the signed distance from the line in
    // segment lengths. For a = (0, 0), b = (10, 0) and p = (4, 3), r is 0.4 and s is -0.3, so the
    // distance is 3.
    double r = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l2;
    double s = ((a.y - p.y) * (b.x - a.x) - (a.x - p.x) * (b.y - a.y)) / l2;
    if (r <= 0.0 || r >= 1.0)
        return false;
    return std::fabs(s * length) <= tolerance;
}

bool LineIntersection(const CGPoint& a1, const CGPoint& a2, const CGPoint& b1, const CGPoint& b2, CGPoint& out)
{
    // A vertical line gets a very steep finite slope, so two vertical lines compare equal and
    // count as parallel.
    double m1 = a2.x - a1.x == 0.0 ? 1e10 : (a2.y - a1.y) / (a2.x - a1.x);
    double m2 = b2.x - b1.x == 0.0 ? 1e10 : (b2.y - b1.y) / (b2.x - b1.x);
    if (m1 == m2) {
        out.x = 0.0;
        out.y = 0.0;
        return false;
    }
    double c1 = a1.y - m1 * a1.x;
    double c2 = b1.y - m2 * b1.x;
    // Solves y = m1 x + c1 and y = m2 x + c2. For y = x and y = 4 - x, k is -0.5 and both
    // coordinates come out as 2.
    double k = 1.0 / (m2 - m1);
    out.x = (c1 - c2) * k;
    out.y = (m2 * c1 - m1 * c2) * k;
    return true;
}

CGQuadrangle BoundingQuadrangle(const CGQuadrangle& q)
{
    CGQuadrangle result;
    // Without corners the result keeps the four (0, 0, 0) corners of its constructor.
    if (q.corners.empty())
        return result;
    double minX = q.corners.front().x, maxX = minX;
    double minY = q.corners.front().y, maxY = minY;
    for (const CGPoint& p : q.corners) {
        if (p.x > maxX)
            maxX = p.x;
        if (p.x < minX)
            minX = p.x;
        if (p.y > maxY)
            maxY = p.y;
        if (p.y < minY)
            minY = p.y;
    }
    result.corners = {CGPoint(minX, minY, 0.0), CGPoint(maxX, minY, 0.0), CGPoint(maxX, maxY, 0.0),
                      CGPoint(minX, maxY, 0.0)};
    return result;
}
