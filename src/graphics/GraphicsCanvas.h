#pragma once
// The drawing port of the overlay graphics: a canvas with a current pen,
// brush and font that draws with integer coordinates (lines, outline
// rectangles, ellipses, arcs, text) and measures text. The state part is
// shared by every canvas; a canvas supplies the drawing and the text metrics.
// Colours (TColor, 0x00BBGGRR) and the mouse shift state are the controls'
// own, so that one source can use both; styles keep their historical
// numbering, which the overlay XML stores.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "settings/ControlTypes.h"

constexpr TColor clAqua = 0xFFFF00;

enum TPenStyle : std::int32_t
{
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,
};

enum TPenMode : std::int32_t
{
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor,
};

enum TBrushStyle : std::int32_t
{
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross,
};

enum TFontStyle : std::uint8_t
{
    fsBold = 0,
    fsItalic = 1,
    fsUnderline = 2,
    fsStrikeOut = 3,
};

// A set of font styles, one bit per TFontStyle.
class TFontStyles
{
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            Include(s);
    }
    bool Contains(TFontStyle s) const { return (bits & (1u << s)) != 0; }
    void Include(TFontStyle s) { bits = static_cast<std::uint8_t>(bits | (1u << s)); }
    void Exclude(TFontStyle s) { bits = static_cast<std::uint8_t>(bits & ~(1u << s)); }
    void Clear() { bits = 0; }
    bool Empty() const { return bits == 0; }
    std::uint8_t Bits() const { return bits; }
    bool operator==(const TFontStyles& other) const { return bits == other.bits; }

private:
    std::uint8_t bits = 0;
};

// The mouse press is the second of a double click (beside the controls'
// shift flags, which it does not overlap); multi-point graphics read it.
constexpr TShiftState ssDouble = 64;

// The font a canvas takes as a whole (assignment of every property).
struct TFont
{
    std::string name = "Sans";
    TColor color = clBlack;
    int size = 8;
    TFontStyles styles;
};

// Screen resolution every canvas measures fonts at, whatever the screen.
constexpr int kCanvasDpi = 96;

struct TCanvasPen
{
    TPenMode mode = pmCopy;
    TColor color = clBlack;
    TPenStyle style = psSolid;
    int width = 1;
};

struct TCanvasBrush
{
    TBrushStyle style = bsSolid;
    TColor color = clWhite;
};

class IGraphicsCanvas
{
public:
    virtual ~IGraphicsCanvas() = default;

    // ---- State (pen, brush, font); the canvas uses it when it draws ----
    void SetPenMode(TPenMode mode) { pen.mode = mode; }
    TPenMode GetPenMode() const { return pen.mode; }
    void SetPenColor(TColor color) { pen.color = color; }
    TColor GetPenColor() const { return pen.color; }
    void SetPenStyle(TPenStyle style) { pen.style = style; }
    TPenStyle GetPenStyle() const { return pen.style; }
    void SetPenWidth(int width) { pen.width = width; }
    int GetPenWidth() const { return pen.width; }
    void SetBrushStyle(TBrushStyle style) { brush.style = style; }
    TBrushStyle GetBrushStyle() const { return brush.style; }
    void SetBrushColor(TColor color) { brush.color = color; }
    TColor GetBrushColor() const { return brush.color; }

    void SetFont(const TFont& newFont) { font = newFont; }
    const TFont& GetFont() const { return font; }
    void SetFontName(const std::string& name) { font.name = name; }
    const std::string& GetFontName() const { return font.name; }
    void SetFontColor(TColor color) { font.color = color; }
    TColor GetFontColor() const { return font.color; }
    // Points; the height is the negative pixel height at 96 dpi.
    void SetFontSize(int size) { font.size = size; }
    int GetFontSize() const { return font.size; }
    void SetFontHeight(int height);
    int GetFontHeight() const;
    void SetFontStyles(TFontStyles styles) { font.styles = styles; }
    TFontStyles GetFontStyles() const { return font.styles; }

    const TCanvasPen& GetPen() const { return pen; }
    const TCanvasBrush& GetBrush() const { return brush; }

    // ---- Drawing with the current state ----
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Outline with the pen, inside filled with the brush; the right and
    // bottom edges are excluded.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // The arc of the ellipse in the box, counter-clockwise on the screen from
    // the ray towards (x3, y3) to the ray towards (x4, y4).
    virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;

protected:
    TCanvasPen pen;
    TCanvasBrush brush;
    TFont font;
};
