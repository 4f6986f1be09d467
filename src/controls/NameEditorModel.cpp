/*
 * Builds the one-line name and lays out its five edit fields by plain string and integer
 * arithmetic, with no state kept between calls.
 */
#include "controls/NameEditorModel.h"

#include "settings/ValueConversions.h"

#include <algorithm>

std::string CombinedName(const std::string& prefix, const std::string& firstName, const std::string& initials,
                         const std::string& lastName, const std::string& suffix)
{
    const std::string line = prefix + " " + firstName + " " + initials + " " + lastName + " " + suffix;
    const std::size_t first = line.find_first_not_of(' ');
    // With all parts empty the line is four blanks, and the substr below needs a real start
    // position.
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

std::array<TRect, 5> NameFieldRects(int width, int height)
{
    // Width 200 gives a = 21 and b = 64; integer division leaves one pixel unused at the right.
    const int a = (width - 8) / 9;
    const int b = (width - 8 - 3 * a) / 2;
    const int c = (height - 15) / 2;
    const int widths[5] = {a, b, a, b, a};
    std::array<TRect, 5> rects{};
    int left = 0;
    for (int i = 0; i < 5; ++i) {
        rects[static_cast<std::size_t>(i)] = TRect{left, c, left + widths[i], c + 15};
        left += widths[i] + 2;
    }
    return rects;
}

int ClampCaptionHeight(int value)
{
    return std::clamp(value, 0, 255);
}
