/*
 * Measures the wrapped text first, sizes a canvas to it, then draws and converts to grey.
 */
#include "controls/qt/TextBitmap.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

QImage RenderTextBitmap(const std::string& text, int width, int height)
{
    if (text.empty() || width < 1) {
        return QImage();
    }
    // For 1400 x 700 the scale is 2: font 40, margin 20, text width 1360. The height has no other
    // use.
    const double scale = std::max(width, height) / 700.0;
    const int fontHeight = std::max(1, static_cast<int>(std::lround(20 * scale)));
    const int margin = std::max(1, static_cast<int>(std::lround(10 * scale)));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(fontHeight);
    const QString content = QString::fromStdString(text);
    const int textWidth = std::max(1, width - 2 * margin);
    const QFontMetrics metrics(font);
    // The very tall rectangle leaves the height open; the flags must match those of drawText, or
    // the lines could wrap differently from the measurement.
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content);
    QImage canvas(width, bounds.height() + 2 * margin, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The inner block ends the painter before the canvas is converted.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(margin, margin, textWidth, bounds.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content);
    }
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}
