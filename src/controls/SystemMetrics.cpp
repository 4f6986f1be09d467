/*
 * Answers metric queries from an installed provider or from fixed fallback values, and derives a
 * form's frame thicknesses from them. The provider is one pointer shared by the whole program, so
 * a change reaches later GetRQSystemMetrics calls, while references handed out earlier still name
 * the old object.
 */
#include "controls/SystemMetrics.h"

namespace {

const IRQSystemMetrics* gMetrics = nullptr;

}  // namespace

int TRQFixedSystemMetrics::GetSystemMetric(int index) const
{
    switch (index) {
    case SM_CYCAPTION:
        return 19;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return 3;
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
        return 17;
    case SM_CXSIZE:
        return 18;
    case SM_CXEDGE:
        return 2;
    case SM_CXSMICON:
        return 16;
    case SM_CXMINIMIZED:
        return 160;
    default:
        return 0;
    }
}

const IRQSystemMetrics& GetRQSystemMetrics()
{
    static const TRQFixedSystemMetrics fixed;
    // Installing null brings the fixed values back.
    return gMetrics ? *gMetrics : fixed;
}

void SetRQSystemMetrics(const IRQSystemMetrics* metrics) { gMetrics = metrics; }

TRect GetFormFrameRect(TFormBorderStyle style, const IRQSystemMetrics& m)
{
    switch (style) {
    case bsSingle:
    case bsDialog: {
        const int x = m.GetSystemMetric(SM_CXFIXEDFRAME), y = m.GetSystemMetric(SM_CYFIXEDFRAME);
        // The rectangle holds four thicknesses, not coordinates. With the fixed values this gives
        // 3, 3 + 19 = 22, 3, 3; a sizeable form gets 4, 23, 4, 4.
        return TRect{x, y + m.GetSystemMetric(SM_CYCAPTION), x, y};
    }
    case bsSizeable: {
        const int x = m.GetSystemMetric(SM_CXFRAME), y = m.GetSystemMetric(SM_CYFRAME);
        return TRect{x, y + m.GetSystemMetric(SM_CYCAPTION), x, y};
    }
    case bsToolWindow: {
        const int x = m.GetSystemMetric(SM_CXFIXEDFRAME), y = m.GetSystemMetric(SM_CYFIXEDFRAME);
        return TRect{x, y + m.GetSystemMetric(SM_CYSMCAPTION), x, y};
    }
    case bsSizeToolWin: {
        const int x = m.GetSystemMetric(SM_CXFRAME), y = m.GetSystemMetric(SM_CYFRAME);
        return TRect{x, y + m.GetSystemMetric(SM_CYSMCAPTION), x, y};
    }
    default:
        return TRect{};
    }
}
