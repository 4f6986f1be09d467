/*
 * Default pan and coordinate conversions, built on the pure virtual setters and sizes of the
 * interface.
 */
#include "view/RQImageStubInterface.h"

#include <cmath>

void TRQImageStubInterface::SetPanPosition(int x, int y)
{
    SetPanPosX(x);
    SetPanPosY(y);
}

int TRQImageStubInterface::RelativeToPixelY(Currency fraction)
{
    return static_cast<int>(CurrencyToInt(CurrencyMultiply(fraction, CurrencyFromInt(GetOriginalHeight()))));
}

int TRQImageStubInterface::RelativeToPixelX(Currency fraction)
{
    return static_cast<int>(CurrencyToInt(CurrencyMultiply(fraction, CurrencyFromInt(GetOriginalWidth()))));
}

// The cast avoids integer division. Converting back can lose a pixel: 1 of 3 gives 0.3333, and
// 0.3333 x 3 = 0.9999 truncates to 0.
Currency TRQImageStubInterface::PixelToRelativeY(int pixel)
{
    const int size = GetOriginalHeight();
    if (size == 0) return 0;
    return CurrencyFromDouble(static_cast<double>(pixel) / size);
}

Currency TRQImageStubInterface::PixelToRelativeX(int pixel)
{
    const int size = GetOriginalWidth();
    if (size == 0) return 0;
    return CurrencyFromDouble(static_cast<double>(pixel) / size);
}
