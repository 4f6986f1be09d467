/*
 * Decides which capture status entries are shown and how tall each one is, working on the caller's
 * entries and keeping no state between calls.
 */
#include "capture/CaptureStatusEntries.h"

#include <algorithm>

bool UpdateEntryVisibility(TRQCaptureStatusEntries& entries, const std::set<int>& shownStatusKinds)
{
    bool any = false;
    for (TRQCaptureDeviceDisplayInfo& entry : entries) {
        entry.Visible = entry.Active && entry.StatusKind >= 0 && entry.StatusKind <= 12 &&
                        shownStatusKinds.count(entry.StatusKind) != 0;
        any = any || entry.Visible;
    }
    return any;
}

void MeasureEntry(TRQCaptureDeviceDisplayInfo& entry, int titleHeight, int textHeight)
{
    const int h = textHeight + titleHeight + 6;
    entry.Height = std::max(h, 80);
    // Heights of 20 and 30 give h 56 and Height 80, so the text starts at 20 + 12 = 32.
    entry.TextTop = titleHeight + (entry.Height - h) / 2;
}

std::set<int> AllCaptureStatusKinds()
{
    std::set<int> kinds;
    for (int kind = 0; kind <= 12; ++kind) {
        kinds.insert(kind);
    }
    return kinds;
}
