#pragma once
// The drawing context of the overlay graphics: the canvas of the overlay
// control, the transformation between image and screen coordinates, the
// calibration (millimetres per image pixel), the measurement unit of labels
// and the factors that keep line widths and label fonts in proportion to the
// zoom. Every coordinate reaches the canvas truncated toward zero; pen widths
// reach it at most 1000 pixels wide and fonts at most 1000 points large.

#include <string>

#include "graphics/CoordTransformation.h"
#include "graphics/Geometry.h"
#include "graphics/GraphicsCanvas.h"

class CGraphicsLayer
{
public:
    CGraphicsLayer() = default;

    // ---- Set-up ----
    // Without a canvas (null) the layer draws nowhere and measures text as empty.
    void SetCanvas(IGraphicsCanvas* pCanvas);
    IGraphicsCanvas* GetCanvas() const;
    void SetAreaWidth(int width) { areaWidth = width; }
    void SetAreaHeight(int height) { areaHeight = height; }
    int GetAreaWidth() const { return areaWidth; }
    int GetAreaHeight() const { return areaHeight; }
    void SetScale(double sx, double sy, double sz);
    void SetRotation(double angleAroundZ, double angleAroundX);
    void SetTranslation(const CGPoint& imageOffset, const CGPoint& screenOffset);
    const tCoordTransformation& GetTransformation() const { return transformation; }
    double GetScaleX() const { return scaleX; }
    double GetScaleY() const { return scaleY; }
    double GetScaleZ() const { return scaleZ; }

    // "mm" (divisor 1.0) or "inch" (25.4); set together by the owner.
    void SetMeasureUnit(const std::string& unit, double divisor)
    {
        measureUnit = unit;
        unitDivisor = divisor;
    }
    const std::string& GetMeasureUnit() const { return measureUnit; }
    double GetUnitDivisor() const { return unitDivisor; }
    void SetLineWidthFactor(double factor) { lineWidthFactor = factor; }
    double GetLineWidthFactor() const { return lineWidthFactor; }
    void SetFontScale(double scale) { fontScale = scale; }
    double GetFontScale() const { return fontScale; }
    void SetPixelWidth(double width) { pixelWidth = width; }
    double GetPixelWidth() const { return pixelWidth; }
    void SetPixelHeight(double height) { pixelHeight = height; }
    double GetPixelHeight() const { return pixelHeight; }
    void SetMirrorCorrection(bool on) { mirrorCorrection = on; }
    bool GetMirrorCorrection() const { return mirrorCorrection; }
    // The image is shown mirrored (rotation about x beyond a right angle).
    bool IsMirrored() const;

    // ---- Conversions ----
    void ScreenToImage(const CGPoint& screen, CGPoint& image) const;
    void ImageToScreen(const CGPoint& image, CGPoint& screen) const;
    CGPoint ScreenToImage(const CGPoint& screen) const;
    CGPoint ImageToScreen(const CGPoint& image) const;
    void ScreenVectorToImage(const CGPoint& screenVector, CGPoint& imageVector) const;
    // width x scaleX x lineWidthFactor, at least 1.
    double ScreenPenWidth(double width) const;

    // ---- Pen and brush ----
    void SetPenMode(TPenMode mode);
    void SetPenWidth(double width);
    double GetPenWidth() const;
    void SetPenColor(TColor color);
    TColor GetPenColor() const;
    void SetPenStyle(TPenStyle style);
    TPenStyle GetPenStyle() const;
    void SetBrushStyle(TBrushStyle style);
    void SetBrushColor(TColor color);

    // ---- Font ----
    void SetFont(const TFont& font);
    void SetFontName(const std::string& name);
    std::string GetFontName() const;
    void SetFontColor(TColor color);
    TColor GetFontColor() const;
    void SetFontSize(double size);
    int GetFontSize() const;
    void SetFontHeight(int height);
    int GetFontHeight() const;
    void SetFontStyles(TFontStyles styles);
    TFontStyles GetFontStyles() const;

    // ---- Drawing, points in screen coordinates ----
    void DrawLine(const CGPoint& from, const CGPoint& to);
    void DrawRectangle(const CGPoint& corner1, const CGPoint& corner2);
    void DrawCircle(const CGPoint& centre, double radius);
    // Mirrored views exchange the radial points.
    void DrawArc(const CGPoint& corner1, const CGPoint& corner2, const CGPoint& start, const CGPoint& end);
    void DrawText(const CGPoint& topLeft, const std::string& text);
    int GetTextHeight(const std::string& text) const;
    int GetTextWidth(const std::string& text) const;

private:
    IGraphicsCanvas* canvas = NullCanvas();
    static IGraphicsCanvas* NullCanvas();
    int areaHeight = 0;
    int areaWidth = 0;
    double unitDivisor = 1.0;
    std::string measureUnit = "mm";
    double scaleX = 1.0;
    double scaleY = 1.0;
    double scaleZ = 1.0;
    tCoordTransformation transformation;
    double lineWidthFactor = 1.0;
    double fontScale = 1.0;
    double pixelHeight = 0.0;
    double pixelWidth = 0.0;
    bool mirrorCorrection = true;
};

// A screen coordinate as the canvas takes it: truncated toward zero, NaN as
// 0 and anything beyond +-2^30 held at that bound.
int CanvasCoordinate(double value);
// A double held in [low, high] (NaN gives low) before it becomes an integer.
int ClampToInt(double value, int low, int high);

// "bold;italic;underline;strikeout;" order, each set style followed by ";".
std::string FontStylesToText(TFontStyles styles);
void FontStylesFromText(const std::string& text, TFontStyles& styles);
