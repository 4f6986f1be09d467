#include "controls/qt/QtColors.h"

#include <QApplication>
#include <QPainter>

QColor TColorToQColor(TColor color, const QPalette& palette)
{
    if (color == clNone) {
        return QColor(0, 0, 0, 0);
    }
    if ((color & 0xFF000000u) == 0xFF000000u) {
        switch (color & 0xFFu) {
        case 0x04: return palette.color(QPalette::Window);           // menu
        case 0x05: return palette.color(QPalette::Base);             // window
        case 0x07: return palette.color(QPalette::WindowText);       // menu text
        case 0x08: return palette.color(QPalette::Text);             // window text
        case 0x0D: return palette.color(QPalette::Highlight);        // highlight
        case 0x0E: return palette.color(QPalette::HighlightedText);  // highlight text
        case 0x0F: return palette.color(QPalette::Button);           // button face
        case 0x10: return palette.color(QPalette::Dark);             // button shadow
        case 0x11: return palette.color(QPalette::PlaceholderText);  // grey text
        case 0x12: return palette.color(QPalette::ButtonText);       // button text
        case 0x14: return palette.color(QPalette::Light);            // button highlight
        case 0x15: return palette.color(QPalette::Shadow);           // dark shadow
        case 0x16: return palette.color(QPalette::Midlight);         // 3D light
        case 0x17: return palette.color(QPalette::ToolTipText);      // info text
        case 0x18: return palette.color(QPalette::ToolTipBase);      // info background
        default: break;
        }
    }
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor TColorToQColor(TColor color)
{
    return TColorToQColor(color, QApplication::palette());
}

TColor QColorToTColor(const QColor& color)
{
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

namespace {

void Ring(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(r.left(), r.bottom(), r.left(), r.top());
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.setPen(bottomRight);
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

}  // namespace

QRect DrawEdgeRect(QPainter& painter, const QRect& rect, unsigned edge)
{
    const QColor light(0xE3, 0xE3, 0xE3);
    const QColor highlight(0xFF, 0xFF, 0xFF);
    const QColor shadow(0xA0, 0xA0, 0xA0);
    const QColor darkShadow(0x69, 0x69, 0x69);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QRect r = rect;
    if (edge & (edRaisedOuter | edSunkenOuter)) {
        if (edge & edRaisedOuter) {
            Ring(painter, r, light, darkShadow);
        } else {
            Ring(painter, r, shadow, highlight);
        }
        r.adjust(1, 1, -1, -1);
    }
    if (edge & (edRaisedInner | edSunkenInner)) {
        if (edge & edRaisedInner) {
            Ring(painter, r, highlight, shadow);
        } else {
            Ring(painter, r, darkShadow, light);
        }
        r.adjust(1, 1, -1, -1);
    }
    painter.restore();
    return r;
}
