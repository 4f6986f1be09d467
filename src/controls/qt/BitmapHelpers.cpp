#include "controls/qt/BitmapHelpers.h"

#include "controls/Gradient.h"

#include <QPainter>

#include <algorithm>

void FillGradient(QPainter* canvas, const QColor& start, const QColor& end, const QRect& rect, bool vertical)
{
    if (!canvas || rect.width() <= 0 || rect.height() <= 0)
        return;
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
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    canvas->save();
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
    const QColor background = color == yellow ? QColor(Qt::white) : QColor(Qt::yellow);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        const QColor shadow(0x50, 0x50, 0x50);
        // Rectangles include their left and top edge and exclude the right and bottom one.
        painter.fillRect(QRect(7, 7, 20, 20), shadow);
        painter.fillRect(QRect(6, 6, 20, 20), shadow);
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
