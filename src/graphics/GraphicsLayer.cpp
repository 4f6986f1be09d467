/*
 * Passes drawing requests to an integer canvas and converts points between image and screen space.
 * The drawing methods expect screen coordinates and apply no transformation, so callers convert
 * first. Coordinates, pen widths and font sizes are clamped on the way. Pen, brush and font live
 * in the canvas itself, so a change of canvas also changes the current state. A canvas that draws
 * nothing takes the place of a null one, which lets the forwarding methods use the pointer without
 * a test. Font styles are also converted to and from semicolon-separated names.
 */
#include "graphics/GraphicsLayer.h"

#include <cmath>
#include <numbers>

#include "coretal/TextConversions.h"

namespace {

constexpr int kMaxCanvasCoordinate = 1 << 30;
constexpr int kMaxPenWidth = 1000;
// Bounds the font size in both signs.
constexpr int kMaxFontSize = 1000;

struct tFontStyleName
{
    TFontStyle style;
    const char* name;
};

// The entry with a null name ends the loops over this table, so a new style goes before it. The
// table order is also the order of the names in the written text.
const tFontStyleName kFontStyleNames[] = {
    {fsBold, "bold"},
    {fsItalic, "italic"},
    {fsUnderline, "underline"},
    {fsStrikeOut, "strikeout"},
    {fsBold, nullptr},
};

} // namespace

int ClampToInt(double value, int low, int high)
{
    // NaN compares false with everything, so it needs its own test and yields low. Converting a
    // double beyond the int range is undefined, hence both bounds are settled before the cast,
    // which truncates toward zero: 2.9 gives 2.
    if (std::isnan(value) || value <= low)
        return low;
    if (value >= high)
        return high;
    return static_cast<int>(value);
}

int CanvasCoordinate(double value)
{
    return ClampToInt(value, -kMaxCanvasCoordinate, kMaxCanvasCoordinate);
}

namespace {

// Discards drawing and measures text as 0 by 0, while the inherited pen, brush and font state
// still works.
class CNullCanvas : public IGraphicsCanvas
{
public:
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void TextOut(int, int, const std::string&) override {}
    int TextWidth(const std::string&) override { return 0; }
    int TextHeight(const std::string&) override { return 0; }
};

} // namespace

IGraphicsCanvas* CGraphicsLayer::NullCanvas()
{
    // One per thread: its pen and font state is written like any canvas's.
    thread_local CNullCanvas nullCanvas;
    return &nullCanvas;
}

void CGraphicsLayer::SetCanvas(IGraphicsCanvas* pCanvas)
{
    canvas = pCanvas ? pCanvas : NullCanvas();
}

IGraphicsCanvas* CGraphicsLayer::GetCanvas() const
{
    // Callers get null back when no real canvas is set. The comparison uses the calling thread's
    // null canvas, so it recognises one that was set on the same thread.
    return canvas == NullCanvas() ? nullptr : canvas;
}

void CGraphicsLayer::SetScale(double sx, double sy, double sz)
{
    // Kept beside the transformation because pen widths and font sizes are scaled without going
    // through it.
    scaleX = sx;
    scaleY = sy;
    scaleZ = sz;
    transformation.SetScale(sx, sy, sz);
}

void CGraphicsLayer::SetRotation(double angleAroundZ, double angleAroundX)
{
    transformation.SetRotation(angleAroundZ, angleAroundX);
}

void CGraphicsLayer::SetTranslation(const CGPoint& imageOffset, const CGPoint& screenOffset)
{
    transformation.SetTranslation(imageOffset, screenOffset);
}

bool CGraphicsLayer::IsMirrored() const
{
    // An angle of pi counts as mirrored; exactly pi / 2 does not.
    return transformation.GetAngleAroundX() > std::numbers::pi / 2.0;
}

void CGraphicsLayer::ScreenToImage(const CGPoint& screen, CGPoint& image) const
{
    transformation.InverseTransform(screen, image);
}

void CGraphicsLayer::ImageToScreen(const CGPoint& image, CGPoint& screen) const
{
    transformation.Transform(image, screen);
}

CGPoint CGraphicsLayer::ScreenToImage(const CGPoint& screen) const
{
    CGPoint image;
    transformation.InverseTransform(screen, image);
    return image;
}

CGPoint CGraphicsLayer::ImageToScreen(const CGPoint& image) const
{
    CGPoint screen;
    transformation.Transform(image, screen);
    return screen;
}

void CGraphicsLayer::ScreenVectorToImage(const CGPoint& screenVector, CGPoint& imageVector) const
{
    CGPoint a, o;
    transformation.InverseTransform(screenVector, a);
    // Subtracting the image of the screen origin cancels the translation and leaves scale and
    // rotation. At scale 2 without rotation the vector (10, 4) becomes (5, 2).
    transformation.InverseTransform(CGPoint(0, 0, 0), o);
    imageVector = CGPoint(a.x - o.x, a.y - o.y, a.z - o.z);
}

double CGraphicsLayer::ScreenPenWidth(double width) const
{
    double w = width * scaleX * lineWidthFactor;
    // Keeps thin lines at one pixel or more: width 2 at scale 0.25 and factor 1 gives 0.5,
    // returned as 1. NaN also gives 1.
    return w < 1.0 || std::isnan(w) ? 1.0 : w;
}

void CGraphicsLayer::SetPenMode(TPenMode mode)
{
    canvas->SetPenMode(mode);
}

void CGraphicsLayer::SetPenWidth(double width)
{
    // Expects canvas pixels, as no zoom is applied here; 2.7 is stored as 2.
    canvas->SetPenWidth(ClampToInt(width, 0, kMaxPenWidth));
}

double CGraphicsLayer::GetPenWidth() const
{
    return canvas->GetPenWidth();
}

void CGraphicsLayer::SetPenColor(TColor color)
{
    canvas->SetPenColor(color);
}

TColor CGraphicsLayer::GetPenColor() const
{
    return canvas->GetPenColor();
}

void CGraphicsLayer::SetPenStyle(TPenStyle style)
{
    canvas->SetPenStyle(style);
}

TPenStyle CGraphicsLayer::GetPenStyle() const
{
    return canvas->GetPenStyle();
}

void CGraphicsLayer::SetBrushStyle(TBrushStyle style)
{
    canvas->SetBrushStyle(style);
}

void CGraphicsLayer::SetBrushColor(TColor color)
{
    canvas->SetBrushColor(color);
}

void CGraphicsLayer::SetFont(const TFont& font)
{
    TFont f = font;
    f.size = ClampToInt(f.size, -kMaxFontSize, kMaxFontSize);
    canvas->SetFont(f);
}

void CGraphicsLayer::SetFontName(const std::string& name)
{
    canvas->SetFontName(name);
}

std::string CGraphicsLayer::GetFontName() const
{
    return canvas->GetFontName();
}

void CGraphicsLayer::SetFontColor(TColor color)
{
    canvas->SetFontColor(color);
}

TColor CGraphicsLayer::GetFontColor() const
{
    return canvas->GetFontColor();
}

void CGraphicsLayer::SetFontSize(double size)
{
    canvas->SetFontSize(ClampToInt(size, -kMaxFontSize, kMaxFontSize));
}

int CGraphicsLayer::GetFontSize() const
{
    return canvas->GetFontSize();
}

void CGraphicsLayer::SetFontHeight(int height)
{
    canvas->SetFontHeight(height);
    // The canvas derives a positive size from either sign of the height, so the upper limit is the
    // one to check: height -2000 gives 1500 points, cut to 1000.
    if (canvas->GetFontSize() > kMaxFontSize)
        canvas->SetFontSize(kMaxFontSize);
}

int CGraphicsLayer::GetFontHeight() const
{
    return canvas->GetFontHeight();
}

void CGraphicsLayer::SetFontStyles(TFontStyles styles)
{
    canvas->SetFontStyles(styles);
}

TFontStyles CGraphicsLayer::GetFontStyles() const
{
    return canvas->GetFontStyles();
}

void CGraphicsLayer::DrawLine(const CGPoint& from, const CGPoint& to)
{
    canvas->MoveTo(CanvasCoordinate(from.x), CanvasCoordinate(from.y));
    canvas->LineTo(CanvasCoordinate(to.x), CanvasCoordinate(to.y));
}

void CGraphicsLayer::DrawRectangle(const CGPoint& corner1, const CGPoint& corner2)
{
    canvas->Rectangle(CanvasCoordinate(corner1.x), CanvasCoordinate(corner1.y), CanvasCoordinate(corner2.x),
                      CanvasCoordinate(corner2.y));
}

void CGraphicsLayer::DrawCircle(const CGPoint& centre, double radius)
{
    // The radius is in screen pixels: centre (100, 100) with radius 20 gives a box from 80 to 120
    // on both axes.
    canvas->Ellipse(CanvasCoordinate(centre.x - radius), CanvasCoordinate(centre.y - radius),
                    CanvasCoordinate(centre.x + radius), CanvasCoordinate(centre.y + radius));
}

void CGraphicsLayer::DrawArc(const CGPoint& corner1, const CGPoint& corner2, const CGPoint& start, const CGPoint& end)
{
    // Mirroring reverses the sense of rotation while the canvas still draws counter-clockwise, so
    // the ends are swapped to keep the same part of the ellipse.
    const CGPoint& a = IsMirrored() ? end : start;
    const CGPoint& b = IsMirrored() ? start : end;
    canvas->Arc(CanvasCoordinate(corner1.x), CanvasCoordinate(corner1.y), CanvasCoordinate(corner2.x),
                CanvasCoordinate(corner2.y), CanvasCoordinate(a.x), CanvasCoordinate(a.y), CanvasCoordinate(b.x),
                CanvasCoordinate(b.y));
}

void CGraphicsLayer::DrawText(const CGPoint& topLeft, const std::string& text)
{
    canvas->TextOut(CanvasCoordinate(topLeft.x), CanvasCoordinate(topLeft.y), text);
}

int CGraphicsLayer::GetTextHeight(const std::string& text) const
{
    // The result depends on the canvas font at the call, so the font has to be set first.
    return canvas->TextHeight(text);
}

int CGraphicsLayer::GetTextWidth(const std::string& text) const
{
    return canvas->TextWidth(text);
}

std::string FontStylesToText(TFontStyles styles)
{
    std::string text;
    for (const tFontStyleName* p = kFontStyleNames; p->name; ++p)
        if (styles.Contains(p->style)) {
            // A semicolon follows the last name too: bold with underline gives "bold;underline;",
            // and no styles give an empty text.
            text += p->name;
            text += ";";
        }
    return text;
}

void FontStylesFromText(const std::string& text, TFontStyles& styles)
{
    // Styles missing from the text end up off, whatever the set held before.
    styles.Clear();
    std::size_t pos = 0;
    for (;;) {
        std::string item;
        if (pos != std::string::npos)
            SkipBlanks(text, pos);
        ReadTokenAt(text, pos, ";", "", item, true, true);
        // An empty token ends the loop; the styles included so far stay.
        if (item.empty())
            return;
        // Steps over the separator to the next item. An npos must not be incremented: it would
        // wrap to 0 and the text would be read again.
        if (pos != std::string::npos)
            ++pos;
        // A name that matches no entry is skipped, and the comparison is case-sensitive.
        for (const tFontStyleName* p = kFontStyleNames; p->name; ++p)
            if (item == p->name)
                styles.Include(p->style);
    }
}
