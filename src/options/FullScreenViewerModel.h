#pragma once
// The geometry of the full-screen viewer without its window: the reduced
// copy of large pictures, the zoom that fits the picture on the screen, the
// part of the picture a repaint shows and where, the navigation thumbnail
// and what mouse clicks and drags do to the zoom and the view centre.

#include <cstdint>

// A rectangle by its edges (right and bottom exclusive).
struct TRQViewRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRQViewRect&) const = default;
};

// The reduced copy of a picture whose both sides exceed 1200 pixels: its
// longest side is 1200. False (no copy) otherwise.
bool FullScreenReducedSize(int width, int height, int& reducedWidth, int& reducedHeight);

enum TRQViewerMouseButton { vmbLeft = 0, vmbRight = 1, vmbMiddle = 2 };
enum TRQViewerZoomButton { vzbNone = 0, vzbZoomIn = 1, vzbZoomOut = 2 };

class TRQFullScreenView {
public:
    // Settings of the viewer.
    bool ShowZoomScout = true;
    int ZoomScoutSideLength = 300;
    double RelativeZoomScoutSideLength = 0.2;
    bool UseRelativeZoomScoutSize = true;
    bool ShowZoomButtons = false;
    TRQViewerZoomButton ZoomButtonDown = vzbZoomIn;

    // Opens on a picture (0 x 0: none) in a client area: zoom to fit when
    // the picture is larger, else 1; the centre is the picture's middle.
    void Open(int imageWidth, int imageHeight, int reducedWidth, int clientWidth, int clientHeight);

    double GetZoom() const { return Zoom; }
    // The zoom stays between an eighth of the opening zoom and 32 screen
    // pixels per picture pixel, so that the picture neither vanishes nor
    // turns into a few huge pixels.
    double MinZoom() const { return FitZoom / 8.0; }
    double MaxZoom() const { return 32.0; }
    int CenterX() const { return CX; }
    int CenterY() const { return CY; }
    bool Dragging() const { return IsDragging; }
    bool HasImage() const { return W > 0 && H > 0; }

    // The thumbnail: side, scale and rectangle; active while shown and the
    // zoomed picture exceeds the client area.
    int ScoutSide() const;
    double ScoutScale() const;
    TRQViewRect ScoutRect() const;
    bool ScoutActive() const;

    // What one repaint draws: the picture's source rectangle into the
    // destination (the reduced copy's rectangle when that is used), the
    // thumbnail and its frame. Writes the (clamped) centre back.
    struct TPaint {
        TRQViewRect Destination;
        TRQViewRect Source;
        bool FromReduced = false;
        TRQViewRect ReducedSource;
        bool Scout = false;
        TRQViewRect ScoutRect;
        TRQViewRect ScoutFrame;
    };
    TPaint Layout();

    void MouseDown(TRQViewerMouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp() { IsDragging = false; }

private:
    void ClampZoom();
    int W = 0, H = 0, ReducedW = 0;
    int ClientW = 0, ClientH = 0;
    double Zoom = 1.0;
    double FitZoom = 1.0;
    int CX = 0, CY = 0;
    bool IsDragging = false;
};
