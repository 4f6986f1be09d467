/*
 * Lays out and paints the image and text elements of a print page. Sizes are kept in millimetres
 * and become device pixels through a factor r, pixels per millimetre, so the same element can be
 * measured on a screen canvas and painted on another one. An image element stacks info lines, an
 * optional scale bar, the picture and wrapped notes. UpdateHeight and FitToBox reckon with the
 * same stack that Draw paints, so a change to one needs the others. The canvas must hold the
 * element's font before notes are measured, because wrapping depends on it.
 */
#include "printing/PreviewElements.h"

#include <algorithm>
#include <cmath>

#include "coretal/XmlTreeNode.h"
#include "printing/RQBitmap.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

int TPreviewScreen::FScreenDPI = 75;
double TPreviewScreen::FZoomFactor = 1.0;

namespace {

// Cuts toward zero, so 3.9 gives 3 and -0.7 gives 0. NaN and infinity give 0, and the clamp keeps
// the value within int, since casting a double outside that range is undefined.
int TruncPreview(double value)
{
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -2.0e9, 2.0e9));
}

int Round(double value)
{
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::round(value), -2.0e9, 2.0e9));
}

// A calibration value that is no positive finite number counts as none.
double Calibration(const std::string& text)
{
    // Zero, negative and unreadable texts end as 0.0, which the image constructor takes as its
    // sign to use 0.05.
    double value = 0.0;
    TryStrToFloatAnySeparator(text, value, 0.0);
    return (std::isfinite(value) && value > 0.0) ? value : 0.0;
}

// InfoText returns a reference, so its empty answer needs an object that outlives the call.
const std::string Empty;

}  // namespace

// Converts points to pixels at r pixels per millimetre: 10 points at r = 10 give 35.28, rounded to
// 35. The floor of 1 keeps tiny zooms from asking for a zero height.
int FontPixelHeight(int points, double r)
{
    return std::max(1, Round(points * r * 25.4 / 72.0));
}

// Widths under 7 mm are raised to 7. The handler runs after the new value is stored, so it can
// read it, and a handler that sets the current width again does not trigger another round.
void TElement::SetWidth(double value)
{
    const double old = Width;
    Width = value < 7.0 ? 7.0 : value;
    if (value != old && OnResized) OnResized(this);
}

void TElement::SetHeight(double value)
{
    const double old = Height;
    Height = value < 7.0 ? 7.0 : value;
    if (value != old && OnResized) OnResized(this);
}

// Takes the pixel size from the first of four XML nodes that has both values: calibration, then
// device_data under the root, then the same two under image. Presence decides, not validity: a
// node with two unreadable texts still ends the search, and both sizes become 0.05. A picture 2000
// pixels wide at 0.05 starts 100 mm wide.
TImageElement::TImageElement(unsigned backgroundColor, int imageIndex, const TRQBitmap& source,
                             IPrintCanvasFactory& factory)
    : TElement(backgroundColor), ImageIndex(imageIndex), Picture(factory.CreatePicture(source))
{
    Font.Color = GetTextColor();
    CXmlTreeNode root;
    root.ParseXml(source.ImageXml);
    std::string pw, ph;
    auto readFrom = [&](const tXmlTreeNodePtr& node) {
        if (!node.Get()) return false;
        pw = node->GetAttributeChildValue("pixel_width");
        ph = node->GetAttributeChildValue("pixel_height");
        return !pw.empty() && !ph.empty();
    };
    tXmlTreeNodePtr image = root.GetChild("image");
    if (!readFrom(root.GetChild("calibration")) && !readFrom(root.GetChild("device_data")) &&
        !(image.Get() && readFrom(image->GetChild("calibration"))) &&
        !(image.Get() && readFrom(image->GetChild("device_data")))) {
        // A node with just one of the two values leaves it behind in pw or ph, so both are dropped
        // when no node was complete.
        pw.clear();
        ph.clear();
    }
    const double pixelWidth = Calibration(pw);
    const double pixelHeight = Calibration(ph);
    // Must be set before the width is computed from it. The vertical size is used once for the
    // starting height and not kept; later heights follow the bitmap's proportions.
    PixelWidth = pixelWidth > 0.0 ? pixelWidth : 0.05;
    SetWidth(GetBitmapWidth() * PixelWidth);
    SetHeight(GetBitmapHeight() * (pixelHeight > 0.0 ? pixelHeight : 0.05));
    BitmapType = source.BitmapType;
}

// Without XML to read, one PixelWidth serves both directions, so the starting size has the
// picture's proportions unless the 7 mm floor steps in.
TImageElement::TImageElement(unsigned backgroundColor, int imageIndex, std::shared_ptr<IPrintPicture> picture)
    : TElement(backgroundColor), ImageIndex(imageIndex), Picture(std::move(picture))
{
    Font.Color = GetTextColor();
    SetWidth(GetBitmapWidth() * PixelWidth);
    SetHeight(GetBitmapHeight() * PixelWidth);
}

// At least 1, even without a picture, because the layout code divides by it.
int TImageElement::GetBitmapWidth() const
{
    return (Picture && Picture->Width() > 0) ? Picture->Width() : 1;
}

int TImageElement::GetBitmapHeight() const
{
    return (Picture && Picture->Height() > 0) ? Picture->Height() : 1;
}

// Scale 1 is the calibrated size: 2000 pixels of 0.05 mm at scale 0.5 become 50 mm wide. The
// height follows.
void TImageElement::SetScale(double scale)
{
    SetWidthAndUpdate(GetBitmapWidth() * scale * PixelWidth);
}

// The width has to be stored first, since UpdateHeight wraps the notes and scales the picture to
// it.
void TImageElement::SetWidthAndUpdate(double width)
{
    SetWidth(width < 7.0 ? 7.0 : width);
    UpdateHeight();
}

// A handler replaces the height update, so it has to see to the height itself if that matters.
void TImageElement::NotifyMoved()
{
    if (OnMoved)
        OnMoved(this);
    else
        UpdateHeight();
}

// Scale and physical width are composed in InfoLines rather than stored, so they answer empty
// here, as does an index out of range.
const std::string& TImageElement::InfoText(int item) const
{
    if (item < 0 || item >= IMAGE_INFORMATION_COUNT || item == II_SCALE || item == II_PHYSICAL_WIDTH) return Empty;
    return InfoTexts[static_cast<std::size_t>(item)];
}

// Height in millimetres of what stands above the picture. Notes are left out because they wrap, so
// callers measure them separately. For the physical width, 5.25 points are the space Draw uses
// around its bar: 1 + 2.5 + 0.75 + 1.
double TImageElement::GetInfoTextHeight() const
{
    double points = 0.0;
    for (int item = 0; item < IMAGE_INFORMATION_COUNT; ++item) {
        if (item == II_SCALE || item == II_PHYSICAL_WIDTH || item == II_NOTES) continue;
        if (!InfoTexts[static_cast<std::size_t>(item)].empty()) points += 11.0;
    }
    if (ScaleMode > 0) points += 11.0 + 5.25;
    if (PhysicalWidthMode > 0) points += 11.0 + 5.25;
    return points * PointMm;
}

void TImageElement::SelectFont(IPrintCanvas& canvas, double r) const
{
    canvas.SetFont(Font, FontPixelHeight(Font.Size, r));
    canvas.SetTextColor(GetTextColor());
}

// Measures on a screen canvas at the preview's resolution, for callers that have no canvas at
// hand.
void TImageElement::UpdateHeight()
{
    std::unique_ptr<IPrintCanvas> screen = GetPrintCanvasFactory().CreateScreenCanvas();
    UpdateHeight(*screen, TPreviewScreen::Resolution());
}

// Sets the height to info lines plus notes plus the picture scaled to the width. With no texts,
// 2000 x 1000 pixels at 100 mm width and r = 10 give w = 1000 and a height of 50 mm.
void TImageElement::UpdateHeight(IPrintCanvas& canvas, double r)
{
    if (r <= 0.0) return;
    const int w = TruncPreview(Width * r);
    const double t = GetInfoTextHeight();
    SelectFont(canvas, r);
    int n = 0;
    const std::string& notes = InfoTexts[II_NOTES];
    if (!notes.empty()) {
        // One pixel of height is enough, because measuring runs on past the bottom of the
        // rectangle; it only must not lie above the top.
        TPrintRect rect{0, TruncPreview(t * r), w, TruncPreview(t * r) + 1};
        n = DrawWrappedText(canvas, notes, true, rect) - rect.Top;
    }
    SetHeight(t + n / r + GetBitmapHeight() * (w / r) / GetBitmapWidth());
}

// Finds the largest size with the bitmap's proportions whose info lines, picture and notes fit the
// box, then shrinks it if the notes need more room.
void TImageElement::FitToBox(IPrintCanvas& canvas, double maxWidth, double maxHeight, double r)
{
    if (maxWidth <= 0.0 || maxHeight <= 0.0 || r <= 0.0 || !Picture) return;
    SelectFont(canvas, r);
    const double t = GetInfoTextHeight();
    const double free = maxHeight - t;
    // With half a millimetre or less left for the picture, the element simply takes the whole box.
    if (free <= 0.5) {
        SetWidth(maxWidth);
        SetHeight(maxHeight);
        return;
    }
    const double bw = GetBitmapWidth(), bh = GetBitmapHeight();
    double newWidth, newHeight;
    // Cross-multiplied comparison of proportions. In a free area of 100 x 100 mm, a 1000 x 2000
    // bitmap is bound by height and becomes 50 wide; a 2000 x 1000 one is bound by width and
    // becomes 50 high.
    if (bh * maxWidth > bw * free) {
        newWidth = bw * free / bh;
        newHeight = maxHeight;
    } else {
        newWidth = maxWidth;
        newHeight = t + bh * maxWidth / bw;
    }
    double rest = maxHeight - newHeight;
    const std::string& notes = InfoTexts[II_NOTES];
    if (!notes.empty()) {
        // The rectangle starts at 0, so the returned bottom is the height of the notes in pixels.
        auto measure = [&](double width, double height) {
            TPrintRect rect{0, 0, TruncPreview(width * r), TruncPreview(height * r)};
            return DrawWrappedText(canvas, notes, true, rect);
        };
        int n = measure(newWidth, rest);
        if (rest * r > n) {
            newHeight += n / r;
        } else {
            // Shrinks the picture by 5 % a pass. The notes are measured anew each time because a
            // narrower column can need more lines. The limit of 0.25 ends the loop after 28 passes
            // at most, and the height is then capped at the box even if the notes need more.
            double f = 1.0;
            const double image = newHeight - t;
            do {
                f *= 0.95;
                rest = maxHeight - t - image * f;
                n = measure(newWidth * f, rest);
            } while (!(f <= 0.25 || rest * r >= n));
            newWidth *= f;
            newHeight = std::min(image * f + t + n / r, maxHeight);
        }
    }
    SetWidth(newWidth);
    SetHeight(newHeight);
}

// Yields the lines in display order, skipping empty items. The physical width must stay last,
// because Draw takes the last line as the one above the scale bar.
std::vector<std::string> TImageElement::InfoLines() const
{
    std::vector<std::string> lines;
    auto add = [&](int item, const std::string& prefix = std::string()) {
        const std::string& text = InfoTexts[static_cast<std::size_t>(item)];
        if (!text.empty()) lines.push_back(prefix + text);
    };
    for (int item : {0, 7, 8, 9, 1, 16, 2, 3, 4, 5, 17, 18, 6}) add(item);
    add(II_ACCESSION_NUMBER, Translate("Accession number: "));
    add(II_IMAGING_PROGRAM, Translate("Imaging program: "));
    add(II_BRIDGE_ID);
    if (ScaleMode > 0) {
        std::string value;
        // In mode 2 the grid's scale is shown, or the slot text when there is no positive one;
        // other modes show the element's own scale.
        if (ScaleMode == 2 && !(GridScale > 0.0)) {
            lines.push_back(Translate("Fit to Slot"));
        } else {
            FloatToPlainText(value, 3, true, ScaleMode == 2 ? GridScale : GetScale());
            lines.push_back(Translate("Scale: 1:") + value);
        }
    }
    add(II_CENTER_LAYER);
    if (PhysicalWidthMode > 0) {
        const double t = GetPhysicalWidth();
        if (t == 0.0) {
            lines.push_back(Translate("Physical Width: ") + Translate("N/A"));
        } else {
            std::string value;
            // The physical width is in millimetres: 250 is passed on as 25 cm or about 9.84
            // inches.
            FloatToPlainText(value, 3, true, Units == INCHES ? t * 0.03937007874015748 : t * 0.1);
            lines.push_back(Translate("Physical Width: ") + value + " " +
                            (Units == INCHES ? Translate("inches") : Translate("cm")));
        }
    }
    return lines;
}

// Each pair is a pixel offset from the left edge and whether the tick has full length. For 250 mm
// over w = 1000, centimetres give 26 ticks, 40 pixels apart; half inches give 20, the second at
// 50, with every other one short.
std::vector<std::pair<int, bool>> TImageElement::ScaleTicks(int w) const
{
    std::vector<std::pair<int, bool>> ticks;
    const double t = GetPhysicalWidth();
    if (!(t > 0.0) || !std::isfinite(t)) return ticks;
    // One tick per centimetre (or half inch) of the object; an object wider
    // than a few metres would only blacken the bar, so the count is bounded.
    const int maxTicks = std::max(1, w) + 1;
    if (Units == INCHES) {
        const int last = std::min(TruncPreview(t * 0.07874015748031496), maxTicks);
        for (int i = 0; i <= last; ++i) ticks.emplace_back(TruncPreview(i * 12.7 / t * w), i % 2 == 0);
    } else {
        const int last = std::min(TruncPreview(t * 0.1), maxTicks);
        for (int i = 0; i <= last; ++i) ticks.emplace_back(TruncPreview(i * 10.0 / t * w), true);
    }
    return ticks;
}

// Paints from top to bottom with s as the offset in millimetres. It is converted to pixels afresh
// at each step, so rounding does not add up. With nativeSize the picture keeps its own pixel count
// instead of being scaled to w, except in a header or footer.
void TImageElement::Draw(IPrintCanvas& canvas, int x, int y, double r, bool nativeSize)
{
    if (r <= 0.0) return;
    const int w = TruncPreview(Width * r), h = TruncPreview(Height * r);
    const int bw = GetBitmapWidth(), bh = GetBitmapHeight();
    const int dw = nativeSize ? bw : w;
    const int dh = nativeSize ? bh : TruncPreview(static_cast<double>(bh) * w / bw);
    const double step = (Font.Size + 1) * PointMm;  // one line, in mm
    double s = 0.0;
    SelectFont(canvas, r);
    const unsigned textColor = GetTextColor();

    // Lines above the image (the scale bar sits under the physical width).
    std::vector<std::string> lines = InfoLines();
    const bool physical = PhysicalWidthMode > 0;
    // InfoLines adds a line whenever PhysicalWidthMode is positive, so the subtraction cannot wrap
    // below zero.
    const std::size_t textLines = physical ? lines.size() - 1 : lines.size();
    for (std::size_t i = 0; i < textLines; ++i) {
        canvas.DrawTextLine({x, TruncPreview(y + s * r), x + w, y + h}, lines[i], Alignment);
        s += step;
    }
    if (physical) {
        canvas.DrawTextLine({x, TruncPreview(y + s * r), x + w, y + h}, lines.back(), Alignment);
        s += step + 1.0 * PointMm;
        const double t = GetPhysicalWidth();
        if (t > 0.0) {
            const int tickTop = TruncPreview(y + s * r);
            const int tickBottom = TruncPreview(y + (s + 2.5 * PointMm) * r);
            const int tickWidth = std::max(1, Round(0.75 * PointMm * r));
            for (const auto& [offset, full] : ScaleTicks(w)) {
                const int left = offset + x;
                // Short ticks keep the lower half so that they still stand on the bar: with top
                // 100 and bottom 110 they begin at 105.
                const int top = full ? tickTop : tickBottom - (tickBottom - tickTop) / 2;
                canvas.FillRect({left, top, TruncPreview(left + tickWidth), tickBottom}, textColor);
            }
            s += 2.5 * PointMm;
            canvas.FillRect({x, TruncPreview(y + s * r), x + w, TruncPreview(y + (s + 0.75 * PointMm) * r)}, textColor);
        } else {
            // Keeps the room of the ticks when no width is known, so what follows stays in the
            // same place.
            s += 2.5 * PointMm;
        }
        s += (0.75 + 1.0) * PointMm;
    }

    const std::string& notes = InfoTexts[II_NOTES];
    // The notes are measured before the picture is drawn, because a header or footer picture gets
    // just the height they leave.
    int n = 0;
    if (!notes.empty()) {
        TPrintRect rect{x, TruncPreview(y + s * r), x + w, y + h};
        n = DrawWrappedText(canvas, notes, true, rect) - rect.Top;
    }

    if (Picture) {
        int iw = dw, ih = dh;
        bool draw = true;
        // The band's height is fixed, so the picture is fitted into the remainder d and dropped
        // when that is 0. For 200 x 100 pixels and w = 100, d = 30 gives 60 x 30, while d = 80
        // gives 100 x 50.
        if (IsHeaderFooter) {
            const double a = h - std::ceil(s * r) - n;
            const int d = a <= 0 ? 0 : TruncPreview(a);
            if (d == 0) {
                draw = false;
            } else if (static_cast<double>(bh) * w >= static_cast<double>(bw) * d) {
                ih = d;
                iw = TruncPreview(static_cast<double>(bw) * d / bh);
            } else {
                iw = w;
                ih = TruncPreview(static_cast<double>(bh) * w / bw);
            }
        }
        if (draw) {
            int left = x;
            if (Alignment == paCenter) left = x + (w - iw) / 2;
            if (Alignment == paRight) left = x + w - iw;
            const int top = TruncPreview(y + s * r);
            canvas.DrawPicture(*Picture, {left, top, left + iw, top + ih}, !IsHeaderFooter && canvas.Smooth());
            // Moves the offset below the picture, where the notes begin.
            s += ih / r;
        }
    }
    if (!notes.empty()) {
        canvas.SetTextColor(textColor);
        TPrintRect rect{x, TruncPreview(y + s * r), x + w, y + h};
        DrawWrappedText(canvas, notes, false, rect);
    }
}

TTextElement::TTextElement(unsigned backgroundColor, const std::string& text) : TElement(backgroundColor), Text(text)
{
    Font.Size = 12;
    Font.Color = GetTextColor();
    SetWidth(100);
    SetHeight(10);
}

// Measure derives its font height by the same truncating formula, so keep the two in step.
void TTextElement::Paint(IPrintCanvas& canvas, int x, int y, double r)
{
    canvas.SetFont(Font, std::max(1, TruncPreview(Font.Size * r * 25.4 / 72.0)));
    canvas.SetTextColor(Font.Color);
    canvas.DrawWrappedBlock({x, y, x + TruncPreview(Width * r), y + TruncPreview(Height * r)}, Text, Alignment, false);
}

// Leaves the element unchanged. Both outputs are written only if the canvas reports a positive
// height, so callers should set them beforehand.
void TTextElement::Measure(double* width, double* height, IPrintCanvasFactory& factory)
{
    if (!width || !height) return;
    const double r = 11.811023622047244;
    std::unique_ptr<IPrintCanvas> canvas = factory.CreateScreenCanvas();
    canvas->SetFont(Font, std::max(1, TruncPreview(Font.Size * r * 25.4 / 72.0)));
    const TPrintRect rect{0, 0, TruncPreview(Width * r), TruncPreview(Height * r)};
    const int d = canvas->DrawWrappedBlock(rect, Text, Alignment, true);
    if (d > 0) {
        *height = d / r + PointMm;
        *width = rect.Width() / r;
    }
}

// Wraps text to the width of the rectangle and returns the bottom of the last line as a
// coordinate, not a height. Rect.Bottom is set to it as well, also when only measuring, and does
// not limit the number of lines. Empty text or an unusable rectangle returns Rect.Top.
int DrawWrappedText(IPrintCanvas& canvas, const std::string& text, bool measureOnly, TPrintRect& rect)
{
    if (rect.Right <= rect.Left || rect.Bottom < rect.Top) return rect.Top;
    const int width = rect.Right - rect.Left;
    const int len = static_cast<int>(text.size());
    int top = rect.Top;
    int bottom = rect.Bottom;
    bool any = false;
    int pos = 0;
    while (pos < len) {
        const std::string rest = text.substr(static_cast<std::size_t>(pos));
        int fit = canvas.FitCharacters(rest, width);
        const int lineHeight = canvas.LineHeight();
        if (static_cast<int>(rest.size()) > fit && fit > 0) {
            // Breaks after the last blank that fits: "hello world" with 8 fitting characters gives
            // "hello " and then "world". A word longer than the line is cut where it stops
            // fitting.
            const std::size_t blank = rest.rfind(' ', static_cast<std::size_t>(fit - 1));
            if (blank != std::string::npos) fit = static_cast<int>(blank) + 1;
        }
        const std::size_t lf = rest.find('\n');
        // A line feed inside the fitting part ends the line and is consumed with it, so an empty
        // line still takes up one line height.
        if (lf != std::string::npos && static_cast<int>(lf) < fit) fit = static_cast<int>(lf) + 1;
        // Taking at least one byte keeps the loop moving. UTF-8 continuation bytes go along, so a
        // two-byte character is not split.
        if (fit <= 0) {
            // Not even one character fits: it goes on a line of its own.
            fit = 1;
            while (fit < static_cast<int>(rest.size()) && (static_cast<unsigned char>(rest[fit]) & 0xC0) == 0x80) ++fit;
        }
        if (!measureOnly) {
            std::string line = rest.substr(0, static_cast<std::size_t>(fit));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            canvas.DrawTextLine({rect.Left, top, rect.Right, top + lineHeight}, line, 0);
        }
        top += lineHeight;
        bottom = top;
        any = true;
        pos += fit;
    }
    if (any) rect.Bottom = bottom;
    return any ? bottom : rect.Top;
}
