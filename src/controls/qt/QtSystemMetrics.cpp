/*
 * Answers system metrics from the widget style's pixel metrics and falls back to fixed_ without a
 * style or for other indexes.
 */
#include "controls/qt/QtSystemMetrics.h"

#include <QApplication>
#include <QStyle>

int TRQStyleSystemMetrics::GetSystemMetric(int index) const
{
    // Read again on each call, so a later change of the application's style takes effect.
    const QStyle* style = style_ ? style_ : QApplication::style();
    if (!style)
        return fixed_.GetSystemMetric(index);
    switch (index) {
    case SM_CYCAPTION:
        return style->pixelMetric(QStyle::PM_TitleBarHeight);
    case SM_CXFRAME:
    case SM_CYFRAME:
        return style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
        return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXSMICON:
        return style->pixelMetric(QStyle::PM_SmallIconSize);
    default:
        return fixed_.GetSystemMetric(index);
    }
}
