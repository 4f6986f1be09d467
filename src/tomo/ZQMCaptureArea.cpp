/*
 * Fits a capturing window into its parent, applying the aspect ratio to the area inside the frame.
 */
#include "tomo/ZQMCaptureArea.h"

#include <cmath>

TRQSizeInfo ZQMCaptureAreaSizeInfo(int parentWidth, int parentHeight, const TRQFormRect& frame, double aspectRatio)
{
    const int horizontal = frame.Left + frame.Right;
    const int vertical = frame.Top + frame.Bottom;
    int width = parentWidth - horizontal;
    const int height = parentHeight - vertical;
    // An inner area of 1000 by 800 at ratio 1.0 becomes 800 wide; at 2.0 it needs height 500 and
    // stays.
    if (aspectRatio > 0.0 && std::isfinite(aspectRatio) &&
        height < static_cast<long long>(std::llround(width / aspectRatio))) {
        width = static_cast<int>(std::llround(height * aspectRatio));
    }
    return TRQSizeInfo(0, 0, width + horizontal, height + vertical, true);
}
