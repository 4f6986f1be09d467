/*
 * Converts colours between TColor and QColor, draws one- or two-ring edges in fixed greys, and
 * adjusts a palette's disabled texts for contrast. System colours are looked up in a palette,
 * other values are split into channels. The palette adjustment measures each candidate text colour
 * with ColourContrastRatio, which in turn rests on the relative luminance of both colours.
 */
#include "controls/qt/QtColors.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

QColor TColorToQColor(TColor color, const QPalette& palette)
{
    if (color == clNone) {
        return QColor(0, 0, 0, 0);
    }
    // The low byte selects the system colour, so 0xFF00000F gives the palette's Button colour. An
    // index without a case here falls through to ColorToRGB.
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
    // This value is read with red in bits 16 to 23, while a plain TColor holds red in its lowest
    // byte.
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor TColorToQColor(TColor color)
{
    return TColorToQColor(color, QApplication::palette());
}

TColor QColorToTColor(const QColor& color)
{
    // Red 0x12, green 0x34 and blue 0x56 give 0x00563412. Alpha is dropped, so the transparent
    // colour made from clNone comes back as 0, not as clNone.
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

namespace {

// The second pair of lines is drawn over the ends of the first, so the top right and bottom left
// corners take the bottomRight colour.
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
    // Each ring that is drawn takes one pixel off every side: edRaised turns 100 by 20 into 96 by
    // 16, and an edge of 0 returns the rectangle unchanged. Where raised and sunken are both set
    // for a ring, raised wins.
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

namespace {

double QtColoursRelativeLuminance(const QColor& colour)
{
    // Undoes the sRGB gamma curve, so that the weighted sum below runs on linear light and reaches
    // from 0 for black to 1 for white.
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

}  // namespace

double ColourContrastRatio(const QColor& a, const QColor& b)
{
    const double la = QtColoursRelativeLuminance(a);
    const double lb = QtColoursRelativeLuminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette WithReadableDisabledText(const QPalette& palette)
{
    QPalette result = palette;
    const QColor faces[] = {palette.color(QPalette::Disabled, QPalette::Button),
                            palette.color(QPalette::Disabled, QPalette::Base),
                            palette.color(QPalette::Disabled, QPalette::Window)};
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        QColor text = palette.color(QPalette::Disabled, role);
        // Towards the enabled text's side of the faces, a step at a time,
        // until every face is readable behind it.
        const QColor enabled = palette.color(QPalette::Active, role);
        // Each step goes an eighth of the way to the enabled colour: a channel of 160 heading for
        // 0 becomes 140, then 122. The limit is needed because the enabled colour itself may lack
        // the contrast, and because integer division can stall the approach (towards 255 it stops
        // at 248). The last colour reached is then used. A text that is readable from the start
        // keeps its colour.
        for (int step = 0; step < 64; ++step) {
            bool readable = true;
            for (const QColor& face : faces)
                readable = readable && ColourContrastRatio(text, face) >= 4.5;
            if (readable)
                break;
            text = QColor((text.red() * 7 + enabled.red()) / 8, (text.green() * 7 + enabled.green()) / 8,
                          (text.blue() * 7 + enabled.blue()) / 8);
        }
        result.setColor(QPalette::Disabled, role, text);
    }
    return result;
}
