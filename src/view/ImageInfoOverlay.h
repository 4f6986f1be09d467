// The information overlay laid over an image display: lines of text in the
// four corners and the centre, rows of icons above or below them, a big red
// cross, a target marker and, while the user drags in area-selection mode, a
// selection rectangle. The class is plain: it keeps the state, computes what
// is drawn where (as a list of primitives that a painter renders) and runs the
// mouse logic; the view's layer paints the primitives and routes the input.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "view/RangePoint3D.h"

// A font as the overlay keeps it: Height is the character height in pixels
// (negative as the platform's font height: the cell height without leading).
struct TRQFont
{
    std::string Name = "Arial";
    int Height = -13; // size 10 at 96 pixels per inch
    bool Bold = true;
    TColor Color = clWhite;

    int GetSize() const { return (Height < 0 ? -Height : Height) * 72 / 96; }
    void SetSize(int points) { Height = -(points * 96 + 36) / 72; }
    friend bool operator==(const TRQFont&, const TRQFont&) = default;
};

// Measures texts in a font; the Qt painter measures with QFontMetrics, tests
// use fixed numbers.
class IRQTextMeasurer
{
public:
    virtual ~IRQTextMeasurer() = default;
    virtual int TextWidth(const TRQFont& font, const std::string& text) const = 0;
    virtual int TextHeight(const TRQFont& font, const std::string& text) const = 0;
};

// A list of equally sized icons (32-bit 0xAARRGGBB pixels, rows top-down).
struct TRQIconList
{
    int Width = 16;
    int Height = 16;
    std::vector<std::vector<std::uint32_t>> Icons;

    int Count() const { return static_cast<int>(Icons.size()); }
    void Clear() { Icons.clear(); }
};

// Scoped: the overlay graphics' pen styles use the same value names.
enum class TRQPenStyle
{
    psSolid = 0,
    psDot = 1,
    psDash = 2,
};

// What the overlay draws, in drawing order.
struct TRQOverlayPrimitive
{
    enum TKind
    {
        pkRect,  // frame (Left, Top, Right, Bottom), pen
        pkLine,  // from (Left, Top) to (Right, Bottom), pen
        pkText,  // Text at (Left, Top) in Font with TextColor
        pkIcon,  // icon IconIndex of the place's list at (Left, Top)
    };
    TKind Kind = pkLine;
    TRect Coords;
    TColor PenColor = clBlack;
    int PenWidth = 1;
    TRQPenStyle PenStyle = TRQPenStyle::psSolid;
    std::string Text;
    TRQFont Font;
    TColor TextColor = clWhite;
    int Place = 0; // TRQOverlayPlace of texts and icons
    int IconIndex = 0;
};

enum TRQOverlayPlace
{
    opTopLeft = 0,
    opTopRight = 1,
    opBottomLeft = 2,
    opBottomRight = 3,
    opCenter = 4,
};

class TRQImageInfoOverlay
{
public:
    using TButtonEvent =
        std::function<void(void* sender, TMouseButton button, TShiftState shift, int x, int y, bool& dispatch)>;
    using TMoveEvent = std::function<void(void* sender, TShiftState shift, int x, int y, bool& dispatch)>;
    using TKeyEvent = std::function<void(void* sender, std::uint16_t& key, TShiftState shift)>;
    using TAreaEvent = std::function<void(void* sender, TPoint start, TPoint end)>;
    // The host repaints (Invalidate) or paints at once (Repaint).
    using TNotify = std::function<void()>;

    TRQImageInfoOverlay();

    // Size of the overlay's area.
    int Width = 100;
    int Height = 100;
    bool DesignTime = false;
    // Whether another control takes the input the overlay does not consume.
    bool HasDispatchTarget = false;

    std::string GetTopLeftText() const { return Join(Lines[opTopLeft]); }
    std::string GetTopRightText() const { return Join(Lines[opTopRight]); }
    std::string GetBottomLeftText() const { return Join(Lines[opBottomLeft]); }
    std::string GetBottomRightText() const { return Join(Lines[opBottomRight]); }
    std::string GetCenterText() const { return Join(Lines[opCenter]); }
    void SetTopLeftText(const std::string& text) { SetText(opTopLeft, text); }
    void SetTopRightText(const std::string& text) { SetText(opTopRight, text); }
    void SetBottomLeftText(const std::string& text) { SetText(opBottomLeft, text); }
    void SetBottomRightText(const std::string& text) { SetText(opBottomRight, text); }
    void SetCenterText(const std::string& text) { SetText(opCenter, text); }
    void AddLineTopLeft(const std::string& line) { AddLine(opTopLeft, line); }
    void AddLineTopRight(const std::string& line) { AddLine(opTopRight, line); }
    void AddLineBottomLeft(const std::string& line) { AddLine(opBottomLeft, line); }
    void AddLineBottomRight(const std::string& line) { AddLine(opBottomRight, line); }
    const std::vector<std::string>& GetLines(TRQOverlayPlace place) const { return Lines[place]; }
    // Empties the five text lists and the five icon lists.
    void Clear();

    void SetTopLeftImages(const TRQIconList& icons) { Images[opTopLeft] = icons; }
    void SetTopRightImages(const TRQIconList& icons) { Images[opTopRight] = icons; }
    void SetBottomLeftImages(const TRQIconList& icons) { Images[opBottomLeft] = icons; }
    void SetBottomRightImages(const TRQIconList& icons) { Images[opBottomRight] = icons; }
    void SetCenterImages(const TRQIconList& icons) { Images[opCenter] = icons; }
    const TRQIconList& GetImages(TRQOverlayPlace place) const { return Images[place]; }

    const TRQFont& GetCornerInfoFont() const { return CornerInfoFont; }
    const TRQFont& GetCenterInfoFont() const { return CenterInfoFont; }
    void SetCornerInfoFont(const TRQFont& font);
    void SetCenterInfoFont(const TRQFont& font);

    bool GetTextVisible() const { return TextVisible; }
    void SetTextVisible(bool value);
    bool GetShowBigRedCross() const { return ShowBigRedCross; }
    void SetShowBigRedCross(bool value);
    bool GetTargetMarkerVisible() const { return TargetMarkerVisible; }
    void SetTargetMarkerVisible(bool value);
    const TRangePoint3D& GetTargetMarkerPosition() const { return TargetMarkerPosition; }
    // Nothing happens when the marker point (x, y) stays the same.
    void SetTargetMarkerPosition(const TRangePoint3D& position);

    int GetMarginLeft() const { return MarginLeft; }
    int GetMarginRight() const { return MarginRight; }
    int GetMarginTop() const { return MarginTop; }
    int GetMarginBottom() const { return MarginBottom; }
    int GetSpacing() const { return Spacing; }
    int GetShadowOffset() const { return ShadowOffset; }
    TColor GetShadowColor() const { return ShadowColor; }
    void SetMarginLeft(int value) { SetNonNegative(MarginLeft, value); }
    void SetMarginRight(int value) { SetNonNegative(MarginRight, value); }
    void SetMarginTop(int value) { SetNonNegative(MarginTop, value); }
    void SetMarginBottom(int value) { SetNonNegative(MarginBottom, value); }
    void SetSpacing(int value) { SetNonNegative(Spacing, value); }
    void SetShadowOffset(int value) { SetNonNegative(ShadowOffset, value); }
    void SetShadowColor(TColor value);

    bool GetSelectingArea() const { return SelectingArea; }
    void SetSelectingArea(bool value);
    bool IsSelecting() const { return Selecting; }
    TPoint GetSelectionStart() const { return SelectionStart; }
    TPoint GetSelectionEnd() const { return SelectionEnd; }

    TPoint ForcePointToClientArea(TPoint point) const;
    int GetMinWidth(const IRQTextMeasurer& measurer) const;
    // The same for the texts in another corner-info font and shadow offset
    // (what a layout at another height will give them).
    int GetMinWidth(const IRQTextMeasurer& measurer, const TRQFont& cornerFont, int shadowOffset) const;
    void ForceVisibilityByHeight(int minimumLineHeight);
    // The corner-info font height ForceVisibilityByHeight gives an overlay of
    // the given height and shadow offset whose font is fontHeight high.
    int VisibleFontHeight(int overlayHeight, int shadowOffset, int fontHeight, int minimumLineHeight) const;

    // The drawing of the overlay with its top-left corner at (x, y).
    std::vector<TRQOverlayPrimitive> Draw(const IRQTextMeasurer& measurer, int x, int y) const;
    // The top-left texts with their positions and the top-left icon positions.
    void GetOverlayDrawInfo(const IRQTextMeasurer& measurer, std::vector<std::string>& texts,
                            std::vector<TPoint>& textPositions, std::vector<TPoint>& iconPositions,
                            TRQIconList& icons) const;

    // Mouse input in client coordinates; each answers whether the input goes
    // on to the control under the overlay.
    bool ButtonDown(TMouseButton button, TShiftState shift, int x, int y);
    bool ButtonUp(TMouseButton button, TShiftState shift, int x, int y);
    bool MouseMove(TShiftState shift, int x, int y);
    // Key down: reported to OnKeyDown and consumed.
    void KeyDown(std::uint16_t key, TShiftState shift);

    TKeyEvent OnKeyDown;
    TButtonEvent OnButtonDown;
    TButtonEvent OnButtonUp;
    TMoveEvent OnMouseMove;
    TAreaEvent OnAreaSelected;
    TNotify OnInvalidate;
    TNotify OnRepaint;
    // Mouse capture while the user selects an area.
    std::function<void(bool capture)> OnCaptureMouse;

private:
    static std::string Join(const std::vector<std::string>& lines);
    void SetText(TRQOverlayPlace place, const std::string& text);
    void AddLine(TRQOverlayPlace place, const std::string& line);
    void SetNonNegative(int& field, int value);
    void Invalidate() const;
    int IconBand(TRQOverlayPlace place) const;

    std::array<std::vector<std::string>, 5> Lines;
    std::array<TRQIconList, 5> Images;
    TRQFont CornerInfoFont;
    TRQFont CenterInfoFont;
    bool TextVisible = true;
    bool ShowBigRedCross = false;
    bool SelectingArea = false;
    bool TargetMarkerVisible = false;
    TRangePoint3D TargetMarkerPosition = TRangePoint3D::Unset();
    int MarginLeft = 2;
    int MarginRight = 2;
    int MarginTop = 2;
    int MarginBottom = 2;
    int Spacing = 2;
    int ShadowOffset = 1;
    TColor ShadowColor = clBlack;
    bool Selecting = false;
    bool SelectionFinished = false;
    TPoint SelectionStart{-1, -1};
    TPoint SelectionEnd{-1, -1};
};
