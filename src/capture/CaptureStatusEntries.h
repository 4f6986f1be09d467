#pragma once
// The entries of the capture status dialog: one per device kind, which of
// them are shown, and the measures of a shown entry.

#include <array>
#include <set>
#include <string>

struct TRQCaptureDeviceDisplayInfo {
    std::string Title;
    bool Active = false;
    signed char StatusKind = 0;
    std::string Text;
    bool Visible = false;
    int Height = 0;
    int TextTop = 0;
};

constexpr int kCaptureStatusEntryCount = 29;
using TRQCaptureStatusEntries = std::array<TRQCaptureDeviceDisplayInfo, kCaptureStatusEntryCount>;

// Visible = Active and StatusKind in 0..12 and in the shown kinds; answers
// whether any entry is visible.
bool UpdateEntryVisibility(TRQCaptureStatusEntries& entries, const std::set<int>& shownStatusKinds);

// Measures an entry from the heights of its title and of its wrapped text:
// the sum plus 6, at least 80; the text starts below the title, the spare
// room split above and below it.
void MeasureEntry(TRQCaptureDeviceDisplayInfo& entry, int titleHeight, int textHeight);

// All status kinds, 0 to 12.
std::set<int> AllCaptureStatusKinds();
