/*
 * Draws the information overlay with Qt and offers mouse input to it before the layers below.
 * Paint and DrawTo both let Info lay out its primitives with a TRQQtTextMeasurer and hand them to
 * PaintOverlayPrimitives, the first on the canvas's pixel buffer, the second on a painter supplied
 * by the caller. Measuring and painting build their fonts through the same ToQFont, so the layout
 * agrees with the text drawn.
 */
#include "view/qt/InfoOverlayLayer.h"

#include <QFontMetrics>
#include <QImage>

#include <functional>
#include <string>
#include <unordered_map>

namespace {

// Red sits in the highest of the three bytes: 0xFF8000 gives red 255, green 128, blue 0.
QColor ToQColor(TColor color)
{
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

QFont TRQQtTextMeasurer::ToQFont(const TRQFont& font)
{
    QFont result(QString::fromStdString(font.Name));
    // The sign of Height is dropped, so -12 and 12 both give 12 pixels, and 0 is raised to 1
    // because Qt accepts only pixel sizes above zero. The cache keys in TextWidth and TextHeight
    // repeat this formula and must change together with it.
    result.setPixelSize(std::max(1, font.Height < 0 ? -font.Height : font.Height));
    result.setBold(font.Bold);
    return result;
}

namespace {

// A text's width in a font, by the font's name, pixel size and weight (what
// ToQFont takes from it) and the text. A layout of many slots measures the
// same few texts (dates, captions) in the same few fonts over and over, and
// each measure that builds its font anew looks the font up in the font
// database: the widths are kept per thread, a few thousand at most.
struct TWidthKey {
    std::string Name;
    int PixelSize;
    bool Bold;
    std::string Text;
    // Compares all four fields, so keys whose hashes collide still keep separate entries.
    bool operator==(const TWidthKey&) const = default;
};

struct TWidthKeyHash {
    std::size_t operator()(const TWidthKey& key) const noexcept
    {
        std::size_t h = std::hash<std::string>()(key.Text);
        h ^= std::hash<std::string>()(key.Name) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        // Size and weight share one number without overlapping: 12 pixels gives 24 for regular and
        // 25 for bold.
        h ^= static_cast<std::size_t>(key.PixelSize) * 2 + (key.Bold ? 1 : 0) + (h << 6) + (h >> 2);
        return h;
    }
};

constexpr std::size_t kMaxKeptWidths = 4096;

} // namespace

int TRQQtTextMeasurer::TextWidth(const TRQFont& font, const std::string& text) const
{
    // One map per thread, so lookups and inserts need no lock.
    thread_local std::unordered_map<TWidthKey, int, TWidthKeyHash> widths;
    TWidthKey key{font.Name, std::max(1, font.Height < 0 ? -font.Height : font.Height), font.Bold, text};
    if (const auto found = widths.find(key); found != widths.end())
        return found->second;
    const int width = QFontMetrics(ToQFont(font)).horizontalAdvance(QString::fromStdString(text));
    // A full map is emptied as a whole instead of tracking which entries are old: with 4096 widths
    // kept, the next new key clears them and becomes the only entry.
    if (widths.size() >= kMaxKeptWidths)
        widths.clear();
    widths.emplace(std::move(key), width);
    return width;
}

int TRQQtTextMeasurer::TextHeight(const TRQFont& font, const std::string&) const
{
    // The height is the font's, whatever the text: kept as the widths are.
    thread_local std::unordered_map<TWidthKey, int, TWidthKeyHash> heights;
    TWidthKey key{font.Name, std::max(1, font.Height < 0 ? -font.Height : font.Height), font.Bold, std::string()};
    if (const auto found = heights.find(key); found != heights.end())
        return found->second;
    const int height = QFontMetrics(ToQFont(font)).height();
    if (heights.size() >= kMaxKeptWidths)
        heights.clear();
    heights.emplace(std::move(key), height);
    return height;
}

void PaintOverlayPrimitives(QPainter& painter, const std::vector<TRQOverlayPrimitive>& primitives,
                            const TRQImageInfoOverlay& overlay)
{
    // Primitives are painted in list order, so a later one covers an earlier one where they
    // overlap.
    for (const auto& p : primitives) {
        switch (p.Kind) {
        case TRQOverlayPrimitive::pkLine:
        case TRQOverlayPrimitive::pkRect: {
            QPen pen(ToQColor(p.PenColor));
            pen.setWidth(p.PenWidth);
            pen.setStyle(p.PenStyle == TRQPenStyle::psDot ? Qt::DotLine : p.PenStyle == TRQPenStyle::psDash ? Qt::DashLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A QRect made from two points includes the second point, hence the -1: Left 10 and
            // Right 20 give a width of 10. With a one-pixel pen, drawRect then puts the right edge
            // on pixel 20.
            if (p.Kind == TRQOverlayPrimitive::pkLine)
                painter.drawLine(p.Coords.Left, p.Coords.Top, p.Coords.Right, p.Coords.Bottom);
            else
                painter.drawRect(QRect(QPoint(p.Coords.Left, p.Coords.Top),
                                       QPoint(p.Coords.Right - 1, p.Coords.Bottom - 1)));
            break;
        }
        case TRQOverlayPrimitive::pkText: {
            const QFont font = TRQQtTextMeasurer::ToQFont(p.Font);
            painter.setFont(font);
            painter.setPen(ToQColor(p.TextColor));
            // drawText expects the baseline, while Coords.Top is the upper edge of the text; the
            // font's ascent is the distance between them.
            painter.drawText(p.Coords.Left, p.Coords.Top + QFontMetrics(font).ascent(),
                             QString::fromStdString(p.Text));
            break;
        }
        case TRQOverlayPrimitive::pkIcon: {
            const auto& list = overlay.GetImages(static_cast<TRQOverlayPlace>(p.Place));
            // An index outside the place's list skips just this icon; the break leaves the switch
            // and the loop goes on.
            if (p.IconIndex < 0 || p.IconIndex >= list.Count())
                break;
            const auto& pixels = list.Icons[static_cast<std::size_t>(p.IconIndex)];
            // QImage reads Width x Height pixels from the memory it is given, so a shorter list
            // would be read past its end: a 16 x 16 icon needs at least 256 entries.
            if (pixels.size() < static_cast<std::size_t>(list.Width) * static_cast<std::size_t>(list.Height))
                break;
            // The image wraps the list's pixels without copying them; they belong to the overlay
            // and must stay in place until drawImage returns.
            const QImage icon(reinterpret_cast<const uchar*>(pixels.data()), list.Width, list.Height,
                              list.Width * 4, QImage::Format_ARGB32);
            painter.drawImage(p.Coords.Left, p.Coords.Top, icon);
            break;
        }
        }
    }
}

TRQInfoOverlayLayer::TRQInfoOverlayLayer()
{
    Info.OnInvalidate = [this] { Invalidate(); };
    Info.OnRepaint = [this] {
        Invalidate();
        Update();
    };
}

void TRQInfoOverlayLayer::SetBounds(int left, int top, int width, int height)
{
    // Info holds its own copy of the size, which has to follow every change of the layer's bounds.
    TRQGraphicControl::SetBounds(left, top, width, height);
    Info.Width = width;
    Info.Height = height;
}

void TRQInfoOverlayLayer::DrawTo(QPainter& painter, int x, int y) const
{
    TRQQtTextMeasurer measurer;
    // The position goes into the layout itself, so the caller's painter is not moved.
    PaintOverlayPrimitives(painter, Info.Draw(measurer, x, y), Info);
}

void TRQInfoOverlayLayer::Paint(TRQCanvas& canvas)
{
    TRQPixelBuffer& buffer = canvas.Buffer();
    if (buffer.Width() <= 0 || buffer.Height() <= 0)
        return;
    // What the overlay shows, found before a painter is set up on the
    // buffer: most views show nothing here (a slot of a series window),
    // and each painter would cost more than the rest of the view's paint.
    TRQQtTextMeasurer measurer;
    // Laid out at (0, 0) because the painter is shifted to the layer's origin further down.
    const std::vector<TRQOverlayPrimitive> primitives = Info.Draw(measurer, 0, 0);
    if (primitives.empty())
        return;
    // Wraps the canvas's pixels, so the painting lands directly in the buffer and nothing is
    // copied back. The painter is declared after the image and is therefore destroyed first, as Qt
    // requires.
    QImage image(reinterpret_cast<uchar*>(buffer.Bits()), buffer.Width(), buffer.Height(), buffer.Width() * 4,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    const TRect clip = canvas.ClipRect();
    // The shift comes before the clip because setClipRect works in the painter's current
    // coordinates; in the other order the clip would not move with the origin.
    painter.translate(canvas.OriginX(), canvas.OriginY());
    painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    PaintOverlayPrimitives(painter, primitives, Info);
}

void TRQInfoOverlayLayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TRQGraphicControl::MouseDown(button, shift, x, y);
    // True from the overlay means that it leaves the input to the layers below; without a handler
    // the input ends here. Moves and releases follow the same rule.
    if (Info.ButtonDown(button, shift, x, y) && BelowMouseDown)
        BelowMouseDown(button, shift, x, y);
}

void TRQInfoOverlayLayer::MouseMove(TShiftState shift, int x, int y)
{
    TRQGraphicControl::MouseMove(shift, x, y);
    if (Info.MouseMove(shift, x, y) && BelowMouseMove)
        BelowMouseMove(shift, x, y);
}

void TRQInfoOverlayLayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TRQGraphicControl::MouseUp(button, shift, x, y);
    if (Info.ButtonUp(button, shift, x, y) && BelowMouseUp)
        BelowMouseUp(button, shift, x, y);
}
