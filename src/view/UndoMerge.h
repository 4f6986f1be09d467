// The merge of the view's four undo histories into one newest operation: the
// source with the newest time stamp wins; on equal stamps the overlay
// graphics win over the filter, the filter over the image, the image over the
// ROIs. A stamp of 0 means that the source has nothing to undo.
#pragma once

#include <cstdint>
#include <string>

#include "processing/RQFilter.h"
#include "processing/RQUndoOperation.h"
#include "view/UberImageTypes.h"

TRQUndoSource ChooseUndoSource(std::int64_t image, std::int64_t roi, std::int64_t filter, std::int64_t graphics);

// What the filter reports as its newest operation, for the caption of a free
// preset that stands for the filter step.
struct TRQFilterUndoKind
{
    bool Present = false;
    TRQUndoOperationType UndoType = uotFilter;
    TFilterOperationType FilterType = fotFir;
    std::string Caption;
};

// The caption text (before translation) for the chosen source's newest
// operation: the source's own caption, except that a free preset of the grey
// display stands for an emboss filter (its caption) or a removal of filters
// ("restore original image"), and deleting all ROIs reads "delete all".
std::string UndoOperationCaption(TRQUndoSource source, TRQUndoOperationType type, const std::string& sourceCaption,
                                 bool greyDisplay, const TRQFilterUndoKind& filter);
