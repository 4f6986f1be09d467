/*
 * Computes where a slice image sits in its matrix cell and derives the selection frame, text size
 * and target marker from that rectangle. The setters store an input and run UpdateImageRect, whose
 * cached result the other methods read, so sizes must be set before asking for positions. The two
 * free functions work on source rectangles in image pixels and share no state with the class.
 */
#include "matrix/CellGeometry.h"

#include <algorithm>
#include <cmath>

void TZQMCellGeometry::SetSize(int width, int height)
{
    FWidth = width;
    FHeight = height;
    UpdateImageRect();
}

void TZQMCellGeometry::SetImageSize(int width, int height)
{
    FImageWidth = width;
    FImageHeight = height;
    UpdateImageRect();
}

void TZQMCellGeometry::SetBorderWidth(int width)
{
    if (width == FBorderWidth)
        return;
    FBorderWidth = width;
    UpdateImageRect();
}

TZQMRect TZQMCellGeometry::ImageRect() const
{
    return {FImageLeft, FImageTop, FImageLeft + FImageRectWidth, FImageTop + FImageRectHeight};
}

void TZQMCellGeometry::UpdateImageRect()
{
    const int b = FBorderWidth;
    const int w = FWidth - 2 * b;
    const int h = FHeight - 2 * b;
    if (w <= 0)
    {
        FImageLeft = FImageTop = FImageRectWidth = FImageRectHeight = 0;
    }
    // Both ratios are height over width, so a smaller image ratio means an image flatter than the
    // cell: it takes the full width and its height is free. Otherwise the height is full and the
    // width is free.
    const double imageRatio = FImageWidth > 0 ? double(FImageHeight) / double(FImageWidth) : 0.0;
    const double cellRatio = w > 0 ? double(h) / double(w) : 0.0;
    if (imageRatio < cellRatio)
    {
        FImageLeft = b;
        FImageRectWidth = w;
        // Setting the lowest bit makes the size odd. A 104 x 104 cell with border 2 and a 200 x
        // 100 image gives w 100, height 50 raised to 51, and top 27.
        FImageRectHeight = int(std::trunc(w * imageRatio + 0.5)) | 1;
        FImageTop = int(std::trunc(b + (FHeight - FImageRectHeight - 2 * b) * 0.5 + 0.5));
    }
    else
    {
        FImageTop = b;
        FImageRectHeight = h;
        // The zero test guards the division. Rounding up to odd can exceed the free space by one
        // pixel: a 50 x 50 cell with border 2 and a square image gives 47 for a space of 46.
        FImageRectWidth = (imageRatio > 0 ? int(std::trunc(h / imageRatio + 0.5)) : 0) | 1;
        FImageLeft = int(std::trunc(b + (FWidth - FImageRectWidth - 2 * b) * 0.5 + 0.5));
    }
    // A cell smaller than its border leaves no image area; never report a
    // negative size to the views laid over the rectangle.
    FImageRectWidth = std::max(0, FImageRectWidth);
    FImageRectHeight = std::max(0, FImageRectHeight);
}

TZQMFrame TZQMCellGeometry::SelectionFrame() const
{
    TZQMFrame frame;
    if (FBorderWidth > 0)
    {
        // Shifting the outline out by half the pen width keeps the stroke in the border, beside
        // the image. Without a border, the 2-pixel pen is instead moved one pixel inwards, over
        // the image's edge.
        const int half = FBorderWidth / 2;
        frame.PenWidth = FBorderWidth;
        frame.Rect = {FImageLeft - half, FImageTop - half, FImageLeft + FImageRectWidth + half,
                      FImageTop + FImageRectHeight + half};
    }
    else
    {
        frame.PenWidth = 2;
        frame.Rect = {FImageLeft + 1, FImageTop + 1, FImageLeft + FImageRectWidth - 1,
                      FImageTop + FImageRectHeight - 1};
    }
    return frame;
}

int TZQMCellGeometry::TextPointSize(bool hasImage) const
{
    if (!hasImage || FImageWidth <= 0)
        return 10;
    // 20 points at one screen pixel per image pixel, scaled with the image and rounded up: 512
    // pixels shown 300 wide give 12, and shown 100 wide give the minimum 8.
    return int(std::ceil(std::max(8.0, 20.0 * FImageRectWidth / FImageWidth)));
}

TZQMPoint TZQMCellGeometry::MapImagePoint(double px, double py, double zoom, int offsetX, int offsetY) const
{
    // std::round takes halves away from zero.
    return {int(std::round(zoom / 100.0 * (px - offsetX))) + FImageLeft,
            int(std::round(zoom / 100.0 * (py - offsetY))) + FImageTop};
}

bool TZQMCellGeometry::TargetMarker(const TRangePoint3D& location, int imageWidth, int imageHeight,
                                    double zoom, int offsetX, int offsetY, TZQMTargetMarker& marker) const
{
    const int x = location.Point[0];
    const int y = location.Point[1];
    // Rejected before marker is written, so on false the caller's marker keeps its old contents.
    if (x < 0 || x >= imageWidth || y < 0 || y > imageHeight - 1)
        return false;
    marker.LineFrom = MapImagePoint(location.RangeX[0], location.RangeY[0], zoom, offsetX, offsetY);
    marker.LineTo = MapImagePoint(location.RangeX[2], location.RangeY[2], zoom, offsetX, offsetY);
    marker.Center = MapImagePoint(x, y, zoom, offsetX, offsetY);
    TZQMRect r{marker.Center.X, marker.Center.Y, marker.Center.X + 1, marker.Center.Y + 1};
    const int grow[3] = {1, 2, 2};
    for (int i = 0; i < 3; ++i)
    {
        // Each square grows from the one before, so the steps add up: from 100..101 the edges
        // become 99..102, 97..104 and 95..106.
        r = {r.Left - grow[i], r.Top - grow[i], r.Right + grow[i], r.Bottom + grow[i]};
        marker.Circles[i] = r;
    }
    return true;
}

TZQMRect ZQMPannedSource(int panX, int panY, double zoom, int rectWidth, int rectHeight)
{
    TZQMRect source{panX, panY, panX + rectWidth, panY + rectHeight};
    if (zoom != 100.0 && zoom > 0.0)
    {
        // Pan and rectangle are in zoomed pixels, so dividing by the zoom gives image pixels: pan
        // 100, width 300 at zoom 200 covers 50 to 200. A zoom of zero or less leaves the rectangle
        // unscaled.
        const double f = 100.0 / zoom;
        source = {int(std::trunc(source.Left * f)), int(std::trunc(source.Top * f)),
                  int(std::trunc(source.Right * f)), int(std::trunc(source.Bottom * f))};
    }
    return source;
}

bool ZQMSourceInsideImage(const TZQMRect& s, int imageWidth, int imageHeight)
{
    // Right and Bottom are exclusive, so they may equal the image size; empty or reversed
    // rectangles fail.
    return s.Left < s.Right && s.Top < s.Bottom && s.Left >= 0 && s.Top >= 0 && s.Right <= imageWidth &&
           s.Bottom <= imageHeight;
}
