#pragma once
// The entries of the template selector: "Continue Active FMS" (when the
// active series can be continued), the four single intraoral exposures
// (when shown), then the capture templates; what an entry stands for, and
// which entry is the default.

#include <string>
#include <vector>

enum TRQIntraCaptureFormat : unsigned char { icfNone = 0, icfSingle = 1, icfTemplate = 2, icfContinue = 3 };

// The orientation codes of the singles, in list order (left, upper, right,
// lower).
inline constexpr unsigned long kSingleOrientations[4] = {7, 1, 4, 2};
// Their captions, untranslated.
extern const char* const kSingleCaptions[4];

struct TRQSelectorLayout {
    bool HasContinue = false;
    bool ShowSingles = false;
    int TemplateCount = 0;

    int EntryCount() const { return (HasContinue ? 1 : 0) + (ShowSingles ? 4 : 0) + TemplateCount; }
};

struct TRQSelectorEntry {
    TRQIntraCaptureFormat Format = icfNone;
    // The template's position in the template list (icfTemplate).
    int TemplateIndex = -1;
    // The single exposure's orientation (icfSingle), else -1.
    long Orientation = -1;
};

TRQSelectorEntry SelectorEntryAt(const TRQSelectorLayout& layout, int index);

// The list entry of the default: the template whose ID equals the given one
// exactly (icfTemplate), the single exposure of the orientation (icfSingle,
// singles shown), -1 otherwise. The entry itself carries the bold mark.
int DefaultSelectorEntry(const TRQSelectorLayout& layout, TRQIntraCaptureFormat format,
                         const std::vector<std::string>& templateIds, const std::string& templateId,
                         unsigned long orientation);
