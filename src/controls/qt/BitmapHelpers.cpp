/*
 * Paints gradients, blended bitmaps and LUT-mapped images on a caller's painter, and converts,
 * turns and creates bitmaps. Drawing code changes painter state only between save and restore, so
 * callers get their painter back as they set it. Conversions between QImage and CImage go through
 * one fixed pixel format per case, because the two differ in row padding and channel order.
 * Turning to an orientation builds on that conversion, while rotation by a free angle is left to a
 * QPainter transform.
 */
#include "controls/qt/BitmapHelpers.h"

#include "controls/Gradient.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/BitmapOperations.h"
#include "filtrix/Lut.h"
#include "image/Image.h"

void FillGradient(QPainter* canvas, const QColor& start, const QColor& end, const QRect& rect, bool vertical)
{
    if (!canvas || rect.width() <= 0 || rect.height() <= 0)
        return;
    // The mask drops the alpha byte, leaving plain 0xRRGGBB values for the interpolation; the
    // lines are drawn opaque.
    const std::uint32_t from = start.rgb() & 0xFFFFFF;
    const std::uint32_t to = end.rgb() & 0xFFFFFF;
    const int n = vertical ? rect.height() : rect.width();
    canvas->save();
    for (int k = 0; k < n; ++k) {
        const QColor colour = QColor::fromRgb(GradientLineColor(from, to, k, n));
        if (vertical)
            canvas->fillRect(QRect(rect.left(), rect.top() + k, rect.width(), 1), colour);
        else
            canvas->fillRect(QRect(rect.left() + k, rect.top(), 1, rect.height()), colour);
    }
    canvas->restore();
}

bool DrawBitmapBlended(const QImage& bitmap, QPainter* canvas, int opacity, const QRect& rect)
{
    if (bitmap.isNull() || !canvas || !canvas->isActive())
        return false;
    // Having nothing to draw counts as success; false is kept for an unusable bitmap or painter.
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    canvas->save();
    // The opacity replaces the one set on the painter rather than multiplying it. A value of 120
    // becomes about 0.47, and values outside 0 to 255 are clamped first.
    canvas->setOpacity(std::clamp(opacity, 0, 255) / 255.0);
    canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas->drawImage(rect.topLeft(), bitmap, QRect(0, 0, rect.width(), rect.height()));
    canvas->restore();
    return true;
}

bool DrawBitmapBlendedAt(const QImage& bitmap, QPainter* canvas, int opacity, int left, int top)
{
    return DrawBitmapBlended(bitmap, canvas, opacity, QRect(left, top, bitmap.width(), bitmap.height()));
}

void PaintGradientWithLogo(const QImage* logo, QPainter* canvas, const QColor& top, const QColor& bottom,
                           const QRect& rect)
{
    FillGradient(canvas, top, bottom, rect, true);
    if (logo && !logo->isNull() && canvas) {
        // QRect::right() and bottom() name the last pixel inside, one less than the edge needed
        // here. With left 0, width 800 and a logo 200 wide, the logo starts at x = 600.
        const int right = rect.left() + rect.width();
        const int lower = rect.top() + rect.height();
        DrawBitmapBlendedAt(*logo, canvas, 120, right - logo->width(), lower - logo->height());
    }
}

QImage CreateColorSelectBitmap(unsigned color)
{
    const auto fromTColor = [](unsigned c) {
        return QColor::fromRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>((c >> 16) & 0xFF));
    };
    const unsigned yellow = 0x00FFFF;
    // The background must differ from the sample colour, because every pixel equal to it is
    // cleared at the end. A yellow sample on yellow would vanish with its surroundings.
    const QColor background = color == yellow ? QColor(Qt::white) : QColor(Qt::yellow);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        const QColor shadow(0x50, 0x50, 0x50);
        // Rectangles include their left and top edge and exclude the right and bottom one.
        painter.fillRect(QRect(7, 7, 20, 20), shadow);
        painter.fillRect(QRect(6, 6, 20, 20), shadow);
        // Painted from back to front: black covers 5 to 24 and the colour 6 to 23, which leaves an
        // outline one pixel wide. The shadow squares stay visible only up to pixel 26 on the right
        // and below.
        painter.fillRect(QRect(5, 5, 20, 20), Qt::black);
        painter.fillRect(QRect(6, 6, 18, 18), fromTColor(color));
    }
    // The fill colour (that of the bottom-left pixel) becomes transparent.
    const QRgb transparent = image.pixel(0, 31);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent) {
                line[x] = 0;
            }
        }
    }
    return image;
}

// ---- images and grey bitmaps ----

namespace {

QList<QRgb> GreyTable()
{
    QList<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, i, i));
    return table;
}

// A palette counts as grey when each entry has equal red, green and blue, in whatever order the
// entries stand. Index values are therefore not levels yet, and callers convert to Grayscale8
// before using the bytes.
bool IsGrey(const QImage& bitmap)
{
    if (bitmap.format() == QImage::Format_Grayscale8) return true;
    if (bitmap.format() != QImage::Format_Indexed8) return false;
    for (QRgb c : bitmap.colorTable())
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

} // namespace

void SetGrayscalePalette(QImage& bitmap)
{
    if (bitmap.isNull()) return;
    // Converting first turns the bytes into grey levels, which then serve unchanged as indices
    // into a palette where entry i is level i. Colour bitmaps are reduced to grey on the way.
    QImage grey = bitmap.convertToFormat(QImage::Format_Grayscale8);
    QImage indexed(grey.width(), grey.height(), QImage::Format_Indexed8);
    indexed.setColorTable(GreyTable());
    // Copied row by row and only for the visible width, since QImage pads its rows to 32 bits: a
    // row 5 pixels wide takes 8 bytes.
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(indexed.scanLine(y), grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
    bitmap = indexed;
}

bool BitmapToImage(const QImage& bitmap, CSafePtr<CImage>& image)
{
    if (bitmap.isNull()) return false;
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (IsGrey(bitmap)) {
        const QImage grey = bitmap.convertToFormat(QImage::Format_Grayscale8);
        CSafePtr<CImage> result(new CImage(w, h, 8, 1, CImage::TypeGrey));
        unsigned char* out = result->GetFrameBuffer(0);
        // The image's rows are packed without padding, so row y starts at y * w, whereas the
        // bitmap's rows must be fetched one at a time.
        for (int y = 0; y < h; ++y) std::memcpy(out + static_cast<std::size_t>(y) * w, grey.constScanLine(y), w);
        result->orientation = 7;
        image = result;
        return true;
    }
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    CSafePtr<CImage> result(new CImage(w, h, 8, 3, CImage::TypeColour));
    unsigned char* out = result->GetFrameBuffer(0);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Packed offset of three bytes per pixel: at width 5, pixel (2, 1) starts at (1 * 5 +
            // 2) * 3 = 21. Alpha is not carried over.
            unsigned char* p = out + (static_cast<std::size_t>(y) * w + x) * 3;
            p[0] = static_cast<unsigned char>(qBlue(in[x]));
            p[1] = static_cast<unsigned char>(qGreen(in[x]));
            p[2] = static_cast<unsigned char>(qRed(in[x]));
        }
    }
    result->orientation = 7;
    image = result;
    return true;
}

QImage ReorientBitmap(const QImage& bitmap, unsigned orientation)
{
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return QImage();
    CSafePtr<CImage> image;
    if (!BitmapToImage(bitmap, image)) return QImage();
    image->SetOrientation(orientation);
    // Size and buffer are read after SetOrientation so that they describe the turned image; a
    // quarter turn exchanges width and height.
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    const unsigned char* in = image->GetFrameBuffer(0);
    QImage result(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (image->bytesPerPixel == 1)
                out[x] = qRgb(in[i], in[i], in[i]);
            else
                out[x] = qRgb(in[i * 3 + 2], in[i * 3 + 1], in[i * 3]);
        }
    }
    return result;
}

// The destination is replaced before the source is drawn, so the two must not be the same object.
// A null source gives a 1 x 1 bitmap filled with 0.
void RotateBitmap(const QImage& source, QImage& destination, double angle)
{
    const double a = angle * 2 * M_PI / 360.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const int W = source.width();
    const int H = source.height();
    // The four source corners turned about (0, 0), with y pointing down. For 100 x 50 at 90
    // degrees, x spans 0 to 50 and y spans -100 to 0, giving a 50 x 100 destination. The painter
    // then shifts by (0, 100) to bring the result back to non-negative coordinates.
    const int xs[4] = {0, static_cast<int>(H * s), static_cast<int>(W * c + H * s), static_cast<int>(W * c)};
    const int ys[4] = {0, static_cast<int>(H * c), static_cast<int>(H * c - W * s), static_cast<int>(-W * s)};
    const int minX = std::min(0, *std::min_element(xs, xs + 4));
    const int maxX = std::max(0, *std::max_element(xs, xs + 4));
    const int minY = std::min(0, *std::min_element(ys, ys + 4));
    const int maxY = std::max(0, *std::max_element(ys, ys + 4));
    destination = QImage(std::max(1, maxX - minX), std::max(1, maxY - minY),
                         source.format() == QImage::Format_Invalid ? QImage::Format_RGB32 : source.format());
    if (destination.format() == QImage::Format_Indexed8) destination.setColorTable(source.colorTable());
    // Sets what shows in the corners the turned source leaves uncovered: black for RGB32,
    // transparent for ARGB32, palette entry 0 for an indexed bitmap.
    destination.fill(0);
    if (source.isNull()) return;
    // QPainter cannot paint on an indexed image, so such a bitmap is drawn in RGB32 and then
    // mapped back to the source's palette.
    QImage target = destination.format() == QImage::Format_Indexed8 ? destination.convertToFormat(QImage::Format_RGB32)
                                                                     : destination;
    {
        QPainter painter(&target);
        // x' = c x + s y - minX, y' = -s x + c y - minY
        painter.setTransform(QTransform(c, -s, s, c, -minX, -minY));
        painter.drawImage(0, 0, source);
    }
    destination = destination.format() == QImage::Format_Indexed8
                      ? target.convertToFormat(QImage::Format_Indexed8, source.colorTable())
                      : target;
}

// The height comes before the width in this parameter list, while ImageWithLutTarget takes the
// width first.
void DrawImageWithLut(QPainter* canvas, int left, int top, const QRect* source, bool invert, bool keepAspect,
                      CSafePtr<CLut> lut, CSafePtr<CImage> image, int destinationHeight, int destinationWidth)
{
    if (!canvas || !image.IsValid() || !lut.IsValid()) return;
    const TRect whole{0, 0, static_cast<int>(image->width), static_cast<int>(image->height)};
    TRect s = source ? TRect{source->left(), source->top(), source->left() + source->width(),
                             source->top() + source->height()}
                     : whole;
    // Clipping comes before the target is computed, so the target's proportions follow the part
    // that really exists in the image.
    s = IntersectRect(s, whole);
    if (s.IsEmpty()) return;
    const TRect target = ImageWithLutTarget(left, top, s.Width(), s.Height(), destinationWidth, destinationHeight,
                                            keepAspect);
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> rows = ImageWithLutRows(*image, *lut, s, invert, target, w, h);
    if (w <= 0 || h <= 0) return;
    // The bitmap uses the bytes of rows without copying them, so rows must live until the drawing
    // is done. The explicit line length w is needed because the rows are packed, not padded to 32
    // bits.
    QImage bitmap(rows.data(), w, h, w, QImage::Format_Grayscale8);
    canvas->drawImage(QRect(target.Left, target.Top, target.Width(), target.Height()), bitmap);
}

QImage CreateTextBitmap(const QString& text, int width, int height, QImage::Format format)
{
    // Font and margin scale with the longer side, from 20 and 10 pixels at 700: a side of 1400
    // gives 40 and 20. The font is held at 1 or more, as a pixel size must be positive.
    const double k = std::max(width, height) / 700.0;
    const int fontHeight = std::max(1, static_cast<int>(std::lround(20 * k)));
    const int m = static_cast<int>(std::lround(10 * k));
    QFont font;
    font.setPixelSize(fontHeight);
    const QFontMetrics metrics(font);
    const int measureWidth = std::max(width, 2 * m + 300);
    // The height of 1 << 20 leaves the text practically unlimited room downwards, so the measured
    // height is that of all wrapped lines. Font and flags must match those used for drawing,
    // because the bitmap's height is taken from here.
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, measureWidth - 2 * m, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, text);
    QImage bitmap(std::max(1, width), std::max(1, measured.height() + 2 * m),
                  format == QImage::Format_Invalid ? QImage::Format_RGB32 : format);
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(m, m, width - 2 * m, std::max(height, bitmap.height()) - 2 * m),
                     Qt::AlignLeft | Qt::TextWordWrap, text);
    return bitmap;
}
