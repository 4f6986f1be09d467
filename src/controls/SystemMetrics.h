#pragma once
// System metrics (frame thickness, caption height, scroll-bar size ...) behind
// a small interface: the GUI reads them from the widget style, tests inject
// fixed values. Frame thicknesses of a form by its border style.

#include "settings/ControlTypes.h"

// Metric indices of the window system.
enum TRQSystemMetric : int {
    SM_CYCAPTION = 4,
    SM_CXFIXEDFRAME = 7,
    SM_CYFIXEDFRAME = 8,
    SM_CYVSCROLL = 20,
    SM_CXHSCROLL = 21,
    SM_CXSIZE = 30,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CXEDGE = 45,
    SM_CXSMICON = 49,
    SM_CYSMCAPTION = 51,
    SM_CXMINIMIZED = 57,
};

class IRQSystemMetrics {
public:
    virtual ~IRQSystemMetrics() = default;
    virtual int GetSystemMetric(int index) const = 0;
};

// Fixed values: frame 4, caption 19 (small caption 15), scroll bars 17,
// fixed frame 3, caption button 18, edge 2, small icon 16, minimized 160.
class TRQFixedSystemMetrics : public IRQSystemMetrics {
public:
    int GetSystemMetric(int index) const override;
};

// The metrics in use (the fixed values until the GUI installs its own); the
// installed object is not owned and must outlive its use.
const IRQSystemMetrics& GetRQSystemMetrics();
void SetRQSystemMetrics(const IRQSystemMetrics* metrics);

enum TFormBorderStyle : int { bsNone = 0, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// Thickness of a form's frame on each side (the caption counts into Top).
TRect GetFormFrameRect(TFormBorderStyle style, const IRQSystemMetrics& metrics = GetRQSystemMetrics());
