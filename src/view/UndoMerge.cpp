/*
 * Finds the newest of four stamps by pairwise knockout and words the caption of the operation
 * found.
 */
#include "view/UndoMerge.h"

TRQUndoSource ChooseUndoSource(std::int64_t i, std::int64_t r, std::int64_t f, std::int64_t g)
{
    // The strict comparisons settle ties: with all four stamps at 5 each test fails and usGraphics
    // results, as it does with four zeros.
    if (r > i) {
        if (r > f)
            return r > g ? usRoi : usGraphics;
        return f > g ? usFilter : usGraphics;
    }
    if (i > f)
        return i > g ? usImage : usGraphics;
    return f > g ? usFilter : usGraphics;
}

std::string UndoOperationCaption(TRQUndoSource source, TRQUndoOperationType type, const std::string& sourceCaption,
                                 bool greyDisplay, const TRQFilterUndoKind& filter)
{
    // Present is tested first because the other filter fields may be mere defaults without it.
    if (source == usImage && greyDisplay && type == uotFreePreset && filter.Present) {
        if (filter.UndoType == uotFilter && filter.FilterType == fotEmboss)
            return filter.Caption;
        if (filter.UndoType == uotRemoveFilters)
            return "restore original image";
    }
    if (source == usRoi && type == uotDeleteAllRois)
        return "delete all";
    return sourceCaption;
}
