/*
 * Turns lengths into screen pixels and back, reads and writes the zoom box's percent text, steps
 * through the zoom list and works out the bounds for mouse edits. An edit passes through three
 * functions in turn: CommandAt picks the command from the press position, DragBounds applies the
 * mouse distance to the start rectangle, and ClampBounds holds the result to the page's limits. No
 * function here keeps state, but both length conversions read the shared TPreviewScreen values, so
 * their results change with zoom and resolution.
 */
#include "printing/PreviewViewModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "printing/PreviewElements.h"

namespace preview {

int MmToPixels(double mm)
{
    const long double value = static_cast<long double>(TPreviewScreen::FScreenDPI) * TPreviewScreen::FZoomFactor * mm / 25.4L;
    if (!std::isfinite(static_cast<double>(value))) return 0;
    // Clamped before the cast because converting a double outside int's range is undefined. At 75
    // DPI and zoom 1, 10 mm gives 29.53 and so 29 pixels.
    return static_cast<int>(std::clamp<long double>(std::trunc(value), -2.0e9L, 2.0e9L));
}

double PixelsToMm(int pixels)
{
    // The half pixel aims at the pixel's middle, so that MmToPixels truncates back to the same
    // count: 29 pixels at 75 DPI give 9.99 mm, which is 29 again.
    return (pixels + 0.5) / (TPreviewScreen::FScreenDPI * TPreviewScreen::FZoomFactor) * 25.4;
}

double ZoomBoxFactor(const std::string& text)
{
    std::string value = text;
    std::replace(value.begin(), value.end(), ',', '.');
    std::size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start]))) ++start;
    // The longest prefix that is a decimal number: sign, digits, one point.
    std::size_t end = start;
    if (end < value.size() && (value[end] == '+' || value[end] == '-')) ++end;
    bool digits = false, point = false;
    for (; end < value.size(); ++end) {
        const char c = value[end];
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits) return 0.0;
    // Only the checked prefix reaches strtod, which would otherwise also accept exponents,
    // hexadecimal and "inf". "150 %" gives 1.5.
    const double number = std::strtod(value.substr(start, end - start).c_str(), nullptr);
    return std::isfinite(number) ? number * 0.01 : 0.0;
}

int ZoomBoxPosition(double zoom, int current)
{
    // A zoom of 1.05 stops at 1.1 (index 7) and answers 6. From 2.0 upwards nothing lies above, so
    // the caller's position is kept.
    for (std::size_t i = 0; i < ZoomList.size(); ++i)
        if (ZoomList[i] > zoom) return static_cast<int>(i) - 1;
    return current;
}

std::string ZoomBoxText(double zoom)
{
    char text[64];
    // Fifteen digits hide binary rounding: 1.1 * 100 is slightly above 110 but prints as "110".
    std::snprintf(text, sizeof text, "%.15g", zoom * 100.0);
    return std::string(text) + "%";
}

int ZoomStep(int selected, double lastZoom, bool up, bool* moved)
{
    if (moved) *moved = false;
    const int last = static_cast<int>(ZoomList.size()) - 1;
    int index = selected;
    if (index < 0 || index > last) {
        int count = 0;
        while (count <= last && lastZoom >= ZoomList[static_cast<std::size_t>(count)]) ++count;
        // Chosen so that the step below lands beside the typed zoom. For 1.05 the count is 7: up
        // starts at 6 and reaches 1.1, down starts at 7 and reaches 1.0.
        index = up ? count - 1 : count;
    }
    if (up && index < last) {
        if (moved) *moved = true;
        return index + 1;
    }
    if (!up && index > 0) {
        if (moved) *moved = true;
        return index - 1;
    }
    return std::clamp(index, 0, last);
}

TSizeCommand CommandAt(int x, int y, int w, int h, int border)
{
    border = std::max(2, border);
    const bool left = x < border, right = x >= w - border, top = y < border, bottom = y >= h - border;
    // Corners come before edges because a corner press satisfies both edge tests.
    if (top && left) return scTopLeft;
    if (top && right) return scTopRight;
    if (bottom && right) return scBottomRight;
    if (bottom && left) return scBottomLeft;
    if (left) return scLeft;
    if (right) return scRight;
    if (top) return scTop;
    if (bottom) return scBottom;
    return scMove;
}

TPrintRect DragBounds(TSizeCommand command, const TPrintRect& start, int dx, int dy, int minSize)
{
    TPrintRect r = start;
    switch (command) {
    case scMove:
        return {start.Left + dx, start.Top + dy, start.Right + dx, start.Bottom + dy};
    case scNone:
        return start;
    default:
        break;
    }
    // The opposite edge stays fixed and stops the drag: with left 10, right 100 and minSize 20, a
    // dx of 85 gives 80, not 95.
    if (command == scLeft || command == scTopLeft || command == scBottomLeft) r.Left = std::min(start.Left + dx, start.Right - minSize);
    if (command == scRight || command == scTopRight || command == scBottomRight) r.Right = std::max(start.Right + dx, start.Left + minSize);
    if (command == scTop || command == scTopLeft || command == scTopRight) r.Top = std::min(start.Top + dy, start.Bottom - minSize);
    if (command == scBottom || command == scBottomLeft || command == scBottomRight) r.Bottom = std::max(start.Bottom + dy, start.Top + minSize);
    return r;
}

TPrintRect ClampBounds(TSizeCommand command, const TPrintRect& current, TPrintRect requested, const TBoundaries& limits,
                       int pw, int ph)
{
    int l = requested.Left, t = requested.Top, w = requested.Width(), h = requested.Height();
    const int cl = current.Left, ct = current.Top, cw = current.Width(), ch = current.Height();
    if (command == scMove) {
        // Limits act only in the direction of movement, and an element already outside is not
        // pulled in. With MinLeft 10, a request for 2 gives 10 when coming from 30, but 4 when
        // coming from 4.
        if (l < cl && l < limits.MinLeft) l = std::min(limits.MinLeft, cl);
        if (t < ct && t < limits.MinTop) t = std::min(limits.MinTop, ct);
        if (l > cl && l + w > pw - limits.RightInset) l = std::max(cl, pw - w - limits.RightInset);
        if (t > ct && t + h > ph - limits.BottomInset) t = std::max(ct, ph - h - limits.BottomInset);
    } else if (command != scNone) {
        if (command == scLeft || command == scTopLeft || command == scBottomLeft) {
            if (l < cl && l < limits.MinLeft) {
                const int nl = std::min(limits.MinLeft, cl);
                // The width loses what the left edge gives back, so the right edge stays where it
                // was requested.
                w -= nl - l;
                l = nl;
            }
        }
        if (command == scTop || command == scTopLeft || command == scTopRight) {
            if (t < ct && t < limits.MinTop) {
                const int nt = std::min(limits.MinTop, ct);
                h -= nt - t;
                t = nt;
            }
        }
        if (command == scRight || command == scTopRight || command == scBottomRight) {
            if (w > cw && l + w > pw - limits.RightInset) w = std::min(pw - l - limits.RightInset, w);
        }
        if (command == scBottom || command == scBottomRight || command == scBottomLeft) {
            if (h > ch && t + h > ph - limits.BottomInset) h = std::min(ph - t - limits.BottomInset, h);
        }
    }
    return {l, t, l + w, t + h};
}

}  // namespace preview
