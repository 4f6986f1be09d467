/*
 * Holds four independent edges as doubles and derives width and height from them on request.
 */
#pragma once
// A rectangle in relative template units (the centred square runs -1..1).

struct TRQRelativeRect {
    TRQRelativeRect() = default;
    TRQRelativeRect(double left, double top, double right, double bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom)
    {
    }
    double GetLeft() const { return Left; }
    double GetTop() const { return Top; }
    double GetRight() const { return Right; }
    double GetBottom() const { return Bottom; }
    // Nothing keeps the edges in order, so the width is negative when Right is less than Left.
    double GetWidth() const { return Right - Left; }
    double GetHeight() const { return Bottom - Top; }
    // Moves one edge only and so changes the size: with edges -0.5 and 0.5, SetLeft(0) halves the
    // width.
    void SetLeft(double value) { Left = value; }
    void SetTop(double value) { Top = value; }
    void SetRight(double value) { Right = value; }
    void SetBottom(double value) { Bottom = value; }
    // Compares the doubles exactly, without a tolerance.
    bool operator==(const TRQRelativeRect&) const = default;

    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};
