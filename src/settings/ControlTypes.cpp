/*
 * Turns a stored 0x00BBGGRR colour into 0x00RRGGBB by swapping its red and blue bytes, with fixed
 * values for system colours.
 */
#include "settings/ControlTypes.h"

std::uint32_t ColorToRGB(TColor color)
{
    // clNone is 0x1FFFFFFF, so without this test its low three bytes would come out as white.
    if (color == clNone) return 0;
    if ((color & 0xFF000000u) == 0xFF000000u) {
        switch (color & 0xFFu) {
        case 0x05: return 0xFFFFFF; // window
        case 0x08: return 0x000000; // window text
        case 0x0C: return 0xABABAB; // application workspace
        case 0x0F: return 0xF0F0F0; // button face
        case 0x10: return 0xA0A0A0; // button shadow
        case 0x12: return 0x000000; // button text
        default: return 0xC0C0C0;
        }
    }
    const std::uint32_t r = color & 0xFF;
    const std::uint32_t g = (color >> 8) & 0xFF;
    const std::uint32_t b = (color >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}
