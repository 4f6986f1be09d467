#pragma once
// TColor values (0x00BBGGRR, system colours with the high byte 0xFF) as
// QColors, and the sunken and raised edges of the classic control look.

#include "settings/ControlTypes.h"

#include <cstdint>

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;

// A TColor as QColor; system colours are taken from the palette (the
// application's when none is given). clNone gives a transparent colour.
QColor TColorToQColor(TColor color, const QPalette& palette);
QColor TColorToQColor(TColor color);
// A plain 0x00BBGGRR value as QColor (the high byte is not looked at).
inline QColor BgrToQColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
// A QColor as plain TColor (0x00BBGGRR).
TColor QColorToTColor(const QColor& color);

// The palette with disabled texts that stay readable: the disabled text,
// button text and window text are a mid grey that keeps a contrast of at
// least 4.5:1 to the disabled button and base faces (the styles' own light
// grey on the grey button face of a disabled combo box can hardly be read).
QPalette WithReadableDisabledText(const QPalette& palette);
// The contrast ratio of two colours (1 to 21, from their relative luminance).
double ColourContrastRatio(const QColor& a, const QColor& b);

// Edge parts, combinable as in the classic edge drawing.
enum TRQEdge : unsigned {
    edRaisedOuter = 0x1,
    edSunkenOuter = 0x2,
    edRaisedInner = 0x4,
    edSunkenInner = 0x8,
    edRaised = edRaisedOuter | edRaisedInner,
    edSunken = edSunkenOuter | edSunkenInner,
};
// Draws the edge round the rectangle (outer ring on the rectangle, inner ring
// one pixel further in) and returns the rectangle inside it.
QRect DrawEdgeRect(QPainter& painter, const QRect& rect, unsigned edge);
