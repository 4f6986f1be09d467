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
