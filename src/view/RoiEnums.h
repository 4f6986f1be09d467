// Lens shapes of the ROI tools and their text in the ROI XML (key roi_shape).
#pragma once

#include <cstdint>
#include <string>

enum TRQRoiToolShape : std::uint8_t
{
    rsSquare = 0,
    rsEllipse = 1,
};

// "rsSquare", "rsEllipse"; the empty text for any other value.
std::string RoiToolShapeToText(TRQRoiToolShape shape);

// rsSquare only for exactly "rsSquare", rsEllipse for any other text; known
// is true when the text is one of the two names (case-sensitive, untrimmed).
TRQRoiToolShape TextToRoiToolShape(const std::string& text, bool& known);
