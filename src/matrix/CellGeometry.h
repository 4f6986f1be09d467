// Geometry of one cell of the slice matrix: where the slice image sits inside
// the cell, where the selection frame goes, how image pixels map to cell
// pixels for the target marker, and the text size. Plain data so that the
// painting code and the tests share one computation.
#pragma once

#include "view/RangePoint3D.h"

struct TZQMRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TZQMRect&, const TZQMRect&) = default;
};

struct TZQMPoint
{
    int X = 0;
    int Y = 0;
    friend bool operator==(const TZQMPoint&, const TZQMPoint&) = default;
};

// The selection frame: a rectangle outline drawn with a pen of PenWidth.
struct TZQMFrame
{
    TZQMRect Rect;
    int PenWidth = 0;
    friend bool operator==(const TZQMFrame&, const TZQMFrame&) = default;
};

// The target marker in cell coordinates: a line between two mapped range
// ends and three circles of growing size around the mapped point.
struct TZQMTargetMarker
{
    TZQMPoint LineFrom;
    TZQMPoint LineTo;
    TZQMPoint Center;
    // The squares the three circles are inscribed in (about 3, 7 and 11 pixels).
    TZQMRect Circles[3];
};

class TZQMCellGeometry
{
public:
    TZQMCellGeometry() = default;

    // Cell size (from the panel's layout).
    void SetSize(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // Size of the slice shown; its ratio shapes the image rectangle.
    void SetImageSize(int width, int height);
    int ImageWidth() const { return FImageWidth; }
    int ImageHeight() const { return FImageHeight; }

    // Inset of the image rectangle and pen width of the selection frame.
    void SetBorderWidth(int width);
    int BorderWidth() const { return FBorderWidth; }

    // Image rectangle inside the cell (cell coordinates).
    TZQMRect ImageRect() const;
    int ImageLeft() const { return FImageLeft; }
    int ImageTop() const { return FImageTop; }
    int ImageRectWidth() const { return FImageRectWidth; }
    int ImageRectHeight() const { return FImageRectHeight; }
    bool HasImageArea() const { return FImageRectWidth > 0 && FImageRectHeight > 0; }

    // Fits the image's aspect ratio into the cell, inset by the border, with
    // the free dimension made odd so the image has a centre pixel.
    void UpdateImageRect();

    // Selection frame around the image rectangle.
    TZQMFrame SelectionFrame() const;

    // Point size of the cell text: larger for a larger image on screen,
    // never below 8; 10 when there is no image.
    int TextPointSize(bool hasImage) const;

    // Image pixel to cell pixel for a given zoom (percent) and source offset.
    TZQMPoint MapImagePoint(double px, double py, double zoom, int offsetX, int offsetY) const;

    // The target marker for a location, or false when the location's point is
    // outside the image of imageWidth x imageHeight pixels.
    bool TargetMarker(const TRangePoint3D& location, int imageWidth, int imageHeight, double zoom,
                      int offsetX, int offsetY, TZQMTargetMarker& marker) const;

private:
    int FWidth = 50;
    int FHeight = 50;
    int FImageWidth = 50;
    int FImageHeight = 50;
    int FBorderWidth = 2;
    int FImageLeft = 0;
    int FImageTop = 0;
    int FImageRectWidth = 50;
    int FImageRectHeight = 50;
};

// Source rectangle of a cell that is not fitted to its rectangle: the panel's
// pan position and zoom give the part of the image shown. Coordinates are in
// image pixels; the zoom is in percent.
TZQMRect ZQMPannedSource(int panX, int panY, double zoom, int rectWidth, int rectHeight);

// True when a source rectangle lies inside an image (otherwise the whole
// image is drawn).
bool ZQMSourceInsideImage(const TZQMRect& source, int imageWidth, int imageHeight);
