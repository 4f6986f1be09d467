#include "options/FullScreenViewerModel.h"

#include "controls/NumberOperations.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(double value) { return static_cast<int>(RoundToMultiple(1, value)); }
int Trunc(double value) { return static_cast<int>(value); }

}  // namespace

bool FullScreenReducedSize(int width, int height, int& reducedWidth, int& reducedHeight)
{
    reducedWidth = reducedHeight = 0;
    if (width <= 1200 || height <= 1200)
        return false;
    if (width > height) {
        reducedWidth = 1200;
        reducedHeight = Round(static_cast<double>(height) * 1200 / width);
    } else {
        reducedHeight = 1200;
        reducedWidth = Round(static_cast<double>(width) * 1200 / height);
    }
    return true;
}

void TRQFullScreenView::Open(int imageWidth, int imageHeight, int reducedWidth, int clientWidth, int clientHeight)
{
    W = std::max(0, imageWidth);
    H = std::max(0, imageHeight);
    ReducedW = reducedWidth;
    ClientW = clientWidth;
    ClientH = clientHeight;
    Zoom = 1.0;
    IsDragging = false;
    CX = CY = 0;
    if (HasImage()) {
        CX = Round(W * 0.5);
        CY = Round(H * 0.5);
        if (W > ClientW || H > ClientH)
            Zoom = std::min(static_cast<double>(ClientW - 1) / W, static_cast<double>(ClientH - 1) / H);
    }
    FitZoom = Zoom;
}

int TRQFullScreenView::ScoutSide() const
{
    if (!UseRelativeZoomScoutSize)
        return ZoomScoutSideLength;
    return std::max(Trunc(ClientW * RelativeZoomScoutSideLength), Trunc(ClientH * RelativeZoomScoutSideLength));
}

double TRQFullScreenView::ScoutScale() const
{
    if (!HasImage())
        return 1.0;
    const double side = ScoutSide();
    return std::min(side / W, side / H);
}

TRQViewRect TRQFullScreenView::ScoutRect() const
{
    const double s = ScoutScale();
    return TRQViewRect{0, 0, Trunc(W * s), Trunc(H * s)};
}

bool TRQFullScreenView::ScoutActive() const
{
    return ShowZoomScout && HasImage() && (W * Zoom > ClientW || H * Zoom > ClientH);
}

TRQFullScreenView::TPaint TRQFullScreenView::Layout()
{
    TPaint paint;
    if (!HasImage())
        return paint;
    const double zw = W * Zoom, zh = H * Zoom;
    paint.Destination = TRQViewRect{0, 0, ClientW, ClientH};
    paint.Source = TRQViewRect{0, 0, W, H};
    // One axis at a time: centred when the zoomed picture fits, else the
    // span around the centre, kept inside the picture.
    auto axis = [this](int client, double zoomed, int size, int& center, int& destLow, int& destHigh, int& srcLow,
                       int& srcHigh) {
        if (client >= zoomed) {
            destLow = Round(client * 0.5) - Round(zoomed * 0.5);
            destHigh = Round(zoomed * 0.5) + Round(client * 0.5);
        } else {
            const int half = Round(client * 0.5 / Zoom);
            srcLow = center - half;
            srcHigh = center + half;
            if (srcLow < 0) {
                srcHigh -= srcLow;
                srcLow = 0;
            }
            if (srcHigh > size) {
                srcLow -= srcHigh - size;
                srcHigh = size;
            }
        }
        center = srcLow + Round(client * 0.5 / Zoom);
    };
    axis(ClientW, zw, W, CX, paint.Destination.Left, paint.Destination.Right, paint.Source.Left, paint.Source.Right);
    axis(ClientH, zh, H, CY, paint.Destination.Top, paint.Destination.Bottom, paint.Source.Top, paint.Source.Bottom);

    if (ReducedW > 0) {
        const double c = static_cast<double>(ReducedW) / W;
        paint.ReducedSource = TRQViewRect{Round(paint.Source.Left * c), Round(paint.Source.Top * c),
                                          Round(paint.Source.Right * c), Round(paint.Source.Bottom * c)};
        const int reducedH = Round(H * c);
        paint.FromReduced = ReducedW >= paint.Destination.Width() && reducedH >= paint.Destination.Height();
    }
    if (ScoutActive()) {
        const double s = ScoutScale();
        paint.Scout = true;
        paint.ScoutRect = ScoutRect();
        paint.ScoutFrame = TRQViewRect{Trunc(paint.Source.Left * s), Trunc(paint.Source.Top * s),
                                       Trunc(paint.Source.Right * s), Trunc(paint.Source.Bottom * s)};
    }
    return paint;
}

void TRQFullScreenView::ClampZoom() { Zoom = std::clamp(Zoom, MinZoom(), MaxZoom()); }

void TRQFullScreenView::MouseDown(TRQViewerMouseButton button, int x, int y)
{
    if (!HasImage())
        return;
    const TRQViewRect scout = ScoutRect();
    if (ScoutActive() && x < scout.Right && y < scout.Bottom) {
        const double s = ScoutScale();
        CX = Trunc(x / s);
        CY = Trunc(y / s);
        IsDragging = true;
        return;
    }
    const int previousX = CX, previousY = CY;
    if (W * Zoom <= ClientW)
        CX = W / 2;
    if (H * Zoom <= ClientH)
        CY = H / 2;
    CX += Trunc((x - ClientW / 2) / Zoom);
    CY += Trunc((y - ClientH / 2) / Zoom);
    if (ShowZoomButtons) {
        if (button != vmbLeft) {
            CX = previousX;
            CY = previousY;
        } else if (ZoomButtonDown == vzbZoomIn) {
            Zoom *= 1.3;
        } else if (ZoomButtonDown == vzbZoomOut) {
            Zoom /= 1.3;
        }
    } else if (button == vmbLeft) {
        Zoom *= 1.3;
    } else if (button == vmbRight) {
        Zoom /= 1.3;
    }
    ClampZoom();
}

void TRQFullScreenView::MouseMove(int x, int y)
{
    if (!IsDragging || !HasImage())
        return;
    const double s = ScoutScale();
    CX = Trunc(x / s);
    CY = Trunc(y / s);
}
