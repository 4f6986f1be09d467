#pragma once
// System metrics from the widget style (frames and title bars of document
// windows, scroll-bar extent); what the style does not know keeps the fixed
// values.

#include "controls/SystemMetrics.h"

class QStyle;

class TRQStyleSystemMetrics : public IRQSystemMetrics {
public:
    // The application's style when style is null.
    explicit TRQStyleSystemMetrics(const QStyle* style = nullptr) : style_(style) {}
    int GetSystemMetric(int index) const override;

private:
    const QStyle* style_;
    TRQFixedSystemMetrics fixed_;
};
