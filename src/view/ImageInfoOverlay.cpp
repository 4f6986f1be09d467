/*
 * Turns the overlay's state into a flat list of drawing primitives and runs the area selection
 * with the mouse. Text, font, margin and marker setters change a field and call Invalidate, which
 * asks the host to repaint through OnInvalidate. Draw then reads that state without changing it
 * and lists the primitives from back to front. GetOverlayDrawInfo filters Draw's list instead of
 * computing positions again, so it depends on the order in which Draw emits texts. ButtonDown,
 * MouseMove and ButtonUp share Selecting, SelectionFinished and the two selection points, which
 * Draw turns into the selection frame.
 */
#include "view/ImageInfoOverlay.h"

#include <algorithm>
#include <cstdlib>

TRQImageInfoOverlay::TRQImageInfoOverlay() = default;

std::string TRQImageInfoOverlay::Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Splits at CR LF, a lone CR or a lone LF, and replaces the place's lines. Blank lines inside the
// text survive, but a final line break adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
// An empty text leaves the place without lines.
void TRQImageInfoOverlay::SetText(TRQOverlayPlace place, const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one break; without this step the LF would end a second, empty line.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    Lines[place] = std::move(lines);
    Invalidate();
}

// The line is stored unsplit, so a line break inside it still counts as one line in the layout of
// Draw.
void TRQImageInfoOverlay::AddLine(TRQOverlayPlace place, const std::string& line)
{
    Lines[place].push_back(line);
    Invalidate();
}

void TRQImageInfoOverlay::Clear()
{
    for (auto& lines : Lines)
        lines.clear();
    // Only the icons go; each list keeps its Width and Height, and fonts, margins and flags stay
    // as they are.
    for (auto& icons : Images)
        icons.Clear();
    Invalidate();
}

void TRQImageInfoOverlay::Invalidate() const
{
    if (OnInvalidate)
        OnInvalidate();
}

void TRQImageInfoOverlay::SetCornerInfoFont(const TRQFont& font)
{
    if (CornerInfoFont == font)
        return;
    CornerInfoFont = font;
    Invalidate();
}

void TRQImageInfoOverlay::SetCenterInfoFont(const TRQFont& font)
{
    if (CenterInfoFont == font)
        return;
    CenterInfoFont = font;
    Invalidate();
}

void TRQImageInfoOverlay::SetTextVisible(bool value)
{
    if (TextVisible == value)
        return;
    TextVisible = value;
    Invalidate();
}

void TRQImageInfoOverlay::SetShowBigRedCross(bool value)
{
    if (ShowBigRedCross == value)
        return;
    ShowBigRedCross = value;
    Invalidate();
}

void TRQImageInfoOverlay::SetTargetMarkerVisible(bool value)
{
    if (TargetMarkerVisible == value)
        return;
    TargetMarkerVisible = value;
    Invalidate();
}

void TRQImageInfoOverlay::SetTargetMarkerPosition(const TRangePoint3D& position)
{
    if (position.Point[0] == TargetMarkerPosition.Point[0] && position.Point[1] == TargetMarkerPosition.Point[1])
        return;
    TargetMarkerPosition = position;
    Invalidate();
}

void TRQImageInfoOverlay::SetNonNegative(int& field, int value)
{
    // Clamping comes before the comparison, so setting -3 on a field that is already 0 counts as
    // no change and causes no repaint.
    value = std::max(value, 0);
    if (field == value)
        return;
    field = value;
    Invalidate();
}

void TRQImageInfoOverlay::SetShadowColor(TColor value)
{
    if (ShadowColor == value)
        return;
    ShadowColor = value;
    Invalidate();
}

void TRQImageInfoOverlay::SetSelectingArea(bool value)
{
    if (SelectingArea == value)
        return;
    SelectingArea = value;
    // Switching the mode in either direction drops a drag in progress, so a later ButtonUp finds
    // Selecting false and reports no area. The point (-1, -1) stands for no selection.
    Selecting = false;
    SelectionFinished = false;
    SelectionStart = TPoint{-1, -1};
    SelectionEnd = TPoint{-1, -1};
}

TPoint TRQImageInfoOverlay::ForcePointToClientArea(TPoint point) const
{
    // The upper bounds are inclusive: with Width 100, x = 130 becomes 100 and x = -5 becomes 0.
    // The inner max keeps a negative size from giving std::clamp a high bound below its low bound,
    // which is undefined behaviour.
    return TPoint{std::clamp(point.X, 0, std::max(Width, 0)), std::clamp(point.Y, 0, std::max(Height, 0))};
}

int TRQImageInfoOverlay::GetMinWidth(const IRQTextMeasurer& measurer) const
{
    return GetMinWidth(measurer, CornerInfoFont, ShadowOffset);
}

int TRQImageInfoOverlay::GetMinWidth(const IRQTextMeasurer& measurer, const TRQFont& cornerFont,
                                     int shadowOffset) const
{
    // Takes the widest line of a whole side, top and bottom together. With 40 on the left, 30 on
    // the right, margins of 2 and shadow offset 1 the width is 75. Icons and centre texts are not
    // counted.
    auto widest = [&](TRQOverlayPlace a, TRQOverlayPlace b) {
        int w = 0;
        for (auto place : {a, b})
            for (const auto& line : Lines[place])
                w = std::max(w, measurer.TextWidth(cornerFont, line));
        return w;
    };
    return widest(opTopLeft, opBottomLeft) + widest(opTopRight, opBottomRight) + MarginLeft + MarginRight +
           shadowOffset;
}

int TRQImageInfoOverlay::VisibleFontHeight(int overlayHeight, int shadowOffset, int fontHeight,
                                           int minimumLineHeight) const
{
    // The left and right corners share rows, so the longer of the two counts at the top and again
    // at the bottom.
    const int n = static_cast<int>(std::max(Lines[opTopLeft].size(), Lines[opTopRight].size()) +
                                   std::max(Lines[opBottomLeft].size(), Lines[opBottomRight].size()));
    if (n > 0) {
        // With height 100, margins and spacing of 2, shadow offset 1 and n = 8 this is (100 - 2 -
        // 2 - 1 - 14) / 8 = 10. A font of -13 then becomes 10, provided the minimum is not larger.
        // The result is positive even when fontHeight was negative, and a smaller font is returned
        // unchanged. Icon rows are not considered.
        const int available = (overlayHeight - MarginTop - MarginBottom - shadowOffset - (n - 1) * Spacing) / n;
        const int allowed = std::max(available, minimumLineHeight);
        if (std::abs(fontHeight) >= allowed)
            return allowed;
    }
    return fontHeight;
}

void TRQImageInfoOverlay::ForceVisibilityByHeight(int minimumLineHeight)
{
    // Overwrites the stored height, so a later call for a taller overlay does not bring the former
    // font back; the caller has to set it again.
    CornerInfoFont.Height = VisibleFontHeight(Height, ShadowOffset, CornerInfoFont.Height, minimumLineHeight);
    Invalidate();
}

int TRQImageInfoOverlay::IconBand(TRQOverlayPlace place) const
{
    // The 2 is the gap between the icon row and the text lines; 16-pixel icons give a band of 18.
    return Images[place].Count() > 0 ? Images[place].Height + 2 : 0;
}

std::vector<TRQOverlayPrimitive> TRQImageInfoOverlay::Draw(const IRQTextMeasurer& measurer, int x, int y) const
{
    std::vector<TRQOverlayPrimitive> out;
    const int w = Width;
    const int h = Height;
    auto line = [&](int x1, int y1, int x2, int y2, TColor color, int width) {
        TRQOverlayPrimitive p;
        p.Kind = TRQOverlayPrimitive::pkLine;
        p.Coords = TRect{x + x1, y + y1, x + x2, y + y2};
        p.PenColor = color;
        p.PenWidth = width;
        out.push_back(p);
    };
    // Unlike line and text, frame does not add the origin (x, y); it takes its rectangle as given.
    auto frame = [&](TRect r, TColor color, TRQPenStyle style) {
        TRQOverlayPrimitive p;
        p.Kind = TRQOverlayPrimitive::pkRect;
        p.Coords = r;
        p.PenColor = color;
        p.PenStyle = style;
        out.push_back(p);
    };
    auto text = [&](TRQOverlayPlace place, const std::string& s, int tx, int ty, const TRQFont& font,
                    TColor color) {
        TRQOverlayPrimitive p;
        p.Kind = TRQOverlayPrimitive::pkText;
        p.Coords = TRect{x + tx, y + ty, x + tx, y + ty};
        p.Text = s;
        p.Font = font;
        p.TextColor = color;
        p.Place = place;
        out.push_back(p);
    };
    if (DesignTime)
        frame(TRect{x, y, x + w, y + h}, clBlack, TRQPenStyle::psDash);
    // TextVisible governs the cross, the marker and the icons as well as the texts. Only the
    // design-time frame and the selection frame are drawn without it.
    if (TextVisible) {
        if (ShowBigRedCross) {
            line(0, 0, w, h, clRed, 3);
            line(0, h, w, 0, clRed, 3);
        }
        if (TargetMarkerVisible) {
            const int mx = TargetMarkerPosition.Point[0];
            const int my = TargetMarkerPosition.Point[1];
            // Three nested frames centred on the marker point, with sides of 3, 7 and 11 pixels.
            for (int grow = 0; grow <= 4; grow += 2)
                frame(TRect{x + mx - 1 - grow, y + my - 1 - grow, x + mx + 2 + grow, y + my + 2 + grow}, clBlue,
                      TRQPenStyle::psSolid);
            line(TargetMarkerPosition.RangeX[0], TargetMarkerPosition.RangeY[0], TargetMarkerPosition.RangeX[2],
                 TargetMarkerPosition.RangeY[2], clBlue, 1);
        }
        // Corner texts.
        const int th = measurer.TextHeight(CornerInfoFont, "X");
        // The height of "X" stands for every line, so an empty line takes up a full row too. A
        // text height of 13 with spacing 2 and shadow offset 1 gives a step of 16.
        const int step = th + Spacing + ShadowOffset;
        struct TPlaced
        {
            TRQOverlayPlace Place;
            std::string Text;
            int X, Y;
        };
        // Positions are collected first so that the shadows of all four corners can be emitted
        // before any corner text; no shadow then covers a neighbouring line.
        std::vector<TPlaced> placed;
        for (auto place : {opTopLeft, opTopRight, opBottomLeft, opBottomRight}) {
            const auto& lines = Lines[place];
            const int n = static_cast<int>(lines.size());
            int y0 = 0;
            // Top corners grow down from below their icon row. Bottom corners are laid out so that
            // the last line's shadow ends at the bottom margin; adding Spacing cancels the gap
            // after that line. With h = 100, margin 2, two lines of step 16 and no icons, y0 is
            // 68, the second line starts at 84, and its text of 13 plus shadow 1 ends at 98.
            if (place == opTopLeft || place == opTopRight)
                y0 = MarginTop + IconBand(place);
            else
                y0 = h - MarginBottom + Spacing - n * step - IconBand(place);
            for (int i = 0; i < n; ++i) {
                const bool left = place == opTopLeft || place == opBottomLeft;
                // Right-hand lines are aligned one by one, leaving room for the shadow, whose
                // right edge meets the margin.
                const int column =
                    left ? MarginLeft
                         : w - MarginRight - measurer.TextWidth(CornerInfoFont, lines[static_cast<std::size_t>(i)]) -
                               ShadowOffset;
                placed.push_back({place, lines[static_cast<std::size_t>(i)], column, y0 + i * step});
            }
        }
        if (ShadowOffset > 0)
            for (const auto& p : placed)
                text(p.Place, p.Text, p.X + ShadowOffset, p.Y + ShadowOffset, CornerInfoFont, ShadowColor);
        for (const auto& p : placed)
            text(p.Place, p.Text, p.X, p.Y, CornerInfoFont, CornerInfoFont.Color);
        // Centre texts.
        const auto& centre = Lines[opCenter];
        const int nc = static_cast<int>(centre.size());
        const int thc = measurer.TextHeight(CenterInfoFont, "X");
        const int stepc = thc + Spacing + ShadowOffset;
        // Texts and icon row are centred as one block. With h = 100, two lines of step 16 and
        // 16-pixel icons, block is 30 and yc is 27, so the icons start at 57, right below the
        // texts. Without lines block is -Spacing, which shifts the icons up slightly.
        const int block = nc * stepc - Spacing;
        const int c = Images[opCenter].Count() > 0 ? Images[opCenter].Height : 0;
        const int yc = (h - block - c) / 2;
        auto centreColumn = [&](const std::string& s) { return (w - measurer.TextWidth(CenterInfoFont, s)) / 2; };
        if (ShadowOffset > 0)
            for (int i = 0; i < nc; ++i)
                text(opCenter, centre[static_cast<std::size_t>(i)],
                     centreColumn(centre[static_cast<std::size_t>(i)]) + ShadowOffset, yc + i * stepc + ShadowOffset,
                     CenterInfoFont, ShadowColor);
        for (int i = 0; i < nc; ++i)
            text(opCenter, centre[static_cast<std::size_t>(i)], centreColumn(centre[static_cast<std::size_t>(i)]),
                 yc + i * stepc, CenterInfoFont, CenterInfoFont.Color);
        // Icons.
        for (auto place : {opTopLeft, opTopRight, opBottomLeft, opBottomRight, opCenter}) {
            const auto& icons = Images[place];
            const int n = icons.Count();
            // Each icon takes its width plus a gap of 2. Right-aligned and centred rows add 2 back
            // because no gap follows the last icon: two 16-pixel icons at w = 100 and margin 2
            // start at 64 and 82 and end at 98.
            const int iw = icons.Width + 2;
            for (int i = 0; i < n; ++i) {
                int ix = 0;
                int iy = 0;
                switch (place) {
                case opTopLeft:
                    iy = MarginTop;
                    ix = MarginLeft + i * iw;
                    break;
                case opTopRight:
                    iy = MarginTop;
                    ix = w - MarginRight - n * iw + 2 + i * iw;
                    break;
                case opBottomLeft:
                    iy = h - MarginBottom - icons.Height;
                    ix = MarginLeft + i * iw;
                    break;
                case opBottomRight:
                    iy = h - MarginBottom - icons.Height;
                    ix = w - MarginRight - n * iw + 2 + i * iw;
                    break;
                case opCenter:
                    iy = (h + block - icons.Height) / 2;
                    ix = (w + 2 - n * iw) / 2 + i * iw;
                    break;
                }
                TRQOverlayPrimitive p;
                p.Kind = TRQOverlayPrimitive::pkIcon;
                p.Coords = TRect{x + ix, y + iy, x + ix + icons.Width, y + iy + icons.Height};
                p.Place = place;
                p.IconIndex = i;
                out.push_back(p);
            }
        }
    }
    // Comes last, so the frame lies over everything else: dotted during the drag, dashed once the
    // button is released.
    if (Selecting)
        frame(TRect{SelectionStart.X, SelectionStart.Y, SelectionEnd.X, SelectionEnd.Y}, clRed,
              SelectionFinished ? TRQPenStyle::psDash : TRQPenStyle::psDot);
    return out;
}

void TRQImageInfoOverlay::GetOverlayDrawInfo(const IRQTextMeasurer& measurer, std::vector<std::string>& texts,
                                             std::vector<TPoint>& textPositions, std::vector<TPoint>& iconPositions,
                                             TRQIconList& icons) const
{
    // The text pass writes a line in the font's colour; the shadow pass (in the
    // shadow colour, shifted) comes before it and is not reported.
    const auto drawing = Draw(measurer, 0, 0);
    const std::size_t lines = Lines[opTopLeft].size();
    std::vector<const TRQOverlayPrimitive*> topLeftTexts;
    for (const auto& p : drawing) {
        // Place defaults to 0, which is opTopLeft, so frames and lines pass this test as well; the
        // checks of Kind below keep them out.
        if (p.Place != opTopLeft)
            continue;
        if (p.Kind == TRQOverlayPrimitive::pkText)
            topLeftTexts.push_back(&p);
        else if (p.Kind == TRQOverlayPrimitive::pkIcon)
            iconPositions.push_back(TPoint{p.Coords.Left, p.Coords.Top});
    }
    // The last `lines` texts of the place are the text pass.
    const std::size_t first = topLeftTexts.size() >= lines ? topLeftTexts.size() - lines : 0;
    // With three lines and a shadow there are six texts and the loop starts at 3; with shadow
    // offset 0 it starts at 0. Results are appended, so the caller passes empty vectors to get
    // only this overlay's data.
    for (std::size_t i = first; i < topLeftTexts.size(); ++i) {
        texts.push_back(topLeftTexts[i]->Text);
        textPositions.push_back(TPoint{topLeftTexts[i]->Coords.Left, topLeftTexts[i]->Coords.Top});
    }
    icons = Images[opTopLeft];
}

bool TRQImageInfoOverlay::ButtonDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The handler may veto or allow the dispatch, but the result is still false without a dispatch
    // target. SelectingArea is read again after the handler, so a mode change made there already
    // applies to this press.
    bool dispatch = HasDispatchTarget && !SelectingArea;
    if (OnButtonDown)
        OnButtonDown(this, button, shift, x, y, dispatch);
    if (!SelectingArea)
        return HasDispatchTarget && dispatch;
    if (button != mbLeft)
        return false;
    if (OnCaptureMouse)
        OnCaptureMouse(true);
    Selecting = true;
    SelectionFinished = false;
    SelectionStart = SelectionEnd = ForcePointToClientArea(TPoint{x, y});
    Invalidate();
    return false;
}

bool TRQImageInfoOverlay::ButtonUp(TMouseButton button, TShiftState shift, int x, int y)
{
    bool dispatch = HasDispatchTarget && !SelectingArea;
    if (OnButtonUp)
        OnButtonUp(this, button, shift, x, y, dispatch);
    if (!SelectingArea)
        return HasDispatchTarget && dispatch;
    // Other buttons, and a release without a preceding press in this mode, are swallowed without
    // effect.
    if (button != mbLeft || !Selecting)
        return false;
    if (OnCaptureMouse)
        OnCaptureMouse(false);
    SelectionEnd = ForcePointToClientArea(TPoint{x, y});
    // The finished frame is painted at once, before the handler runs, so it stays visible while
    // the handler works.
    SelectionFinished = true;
    if (OnRepaint)
        OnRepaint();
    // The state is reset only afterwards, so the handler can still query the selection. The points
    // come in drag order, not sorted: after a drag to the upper left, the end lies left of and
    // above the start.
    if (OnAreaSelected)
        OnAreaSelected(this, SelectionStart, SelectionEnd);
    Selecting = false;
    SelectionFinished = false;
    SelectionStart = SelectionEnd = TPoint{-1, -1};
    if (OnRepaint)
        OnRepaint();
    return false;
}

bool TRQImageInfoOverlay::MouseMove(TShiftState shift, int x, int y)
{
    // Without a selection mode or a dispatch target even OnMouseMove is not called, unlike the
    // button events.
    if (!SelectingArea && !HasDispatchTarget)
        return false;
    bool dispatch = HasDispatchTarget && !SelectingArea;
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y, dispatch);
    if (SelectingArea) {
        // A move that arrives while ButtonUp is still running its handlers leaves the finished end
        // point alone.
        if (Selecting && !SelectionFinished) {
            SelectionEnd = ForcePointToClientArea(TPoint{x, y});
            Invalidate();
        }
        return false;
    }
    return dispatch;
}

void TRQImageInfoOverlay::KeyDown(std::uint16_t key, TShiftState shift)
{
    // The handler receives a reference to the local copy of key, so a change it makes does not
    // reach the caller.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}
