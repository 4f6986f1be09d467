/*
 * Copies both limits from the settings' shared screen information at each call.
 */
#include "view/ScreenLimits.h"

#include "settings/SizeInfo.h"

void GetMaxTrackSize(int& width, int& height)
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    width = screen.GetMaxTrackWidth();
    height = screen.GetMaxTrackHeight();
}
