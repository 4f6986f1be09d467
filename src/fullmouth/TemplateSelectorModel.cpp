/*
 * Translates list rows into entries and back. SelectorEntryAt takes the leading rows off an index,
 * and DefaultSelectorEntry adds the same offsets up, so both must keep to the row order that
 * EntryCount adds up.
 */
#include "fullmouth/TemplateSelectorModel.h"

// In the order of kSingleOrientations; the two arrays share their index.
const char* const kSingleCaptions[4] = {"Single (left)", "Single (upper)", "Single (right)", "Single (lower)"};

TRQSelectorEntry SelectorEntryAt(const TRQSelectorLayout& layout, int index)
{
    TRQSelectorEntry entry;
    if (index < 0 || index >= layout.EntryCount()) {
        return entry;
    }
    if (layout.HasContinue && index == 0) {
        entry.Format = icfContinue;
        return entry;
    }
    int k = index - (layout.HasContinue ? 1 : 0);
    if (layout.ShowSingles && k < 4) {
        entry.Format = icfSingle;
        entry.Orientation = static_cast<long>(kSingleOrientations[k]);
        return entry;
    }
    entry.Format = icfTemplate;
    // With the continue row and the singles shown, index 6 gives k = 5 and template 1;
    // DefaultSelectorEntry gets back to 1 + 4 + 1 = 6.
    entry.TemplateIndex = k - (layout.ShowSingles ? 4 : 0);
    return entry;
}

int DefaultSelectorEntry(const TRQSelectorLayout& layout, TRQIntraCaptureFormat format,
                         const std::vector<std::string>& templateIds, const std::string& templateId,
                         unsigned long orientation)
{
    const int offset = layout.HasContinue ? 1 : 0;
    if (format == icfTemplate) {
        for (std::size_t k = 0; k < templateIds.size(); ++k) {
            if (templateIds[k] == templateId) {
                return offset + (layout.ShowSingles ? 4 : 0) + static_cast<int>(k);
            }
        }
        return -1;
    }
    if (format == icfSingle && layout.ShowSingles) {
        for (int k = 0; k < 4; ++k) {
            if (kSingleOrientations[k] == orientation) {
                return offset + k;
            }
        }
    }
    return -1;
}
