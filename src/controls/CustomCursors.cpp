/*
 * Searches the constant cursor table; returned pointers stay valid throughout.
 */
#include "controls/CustomCursors.h"

const TRQCustomCursorInfo* FindCustomCursor(TCursor number)
{
    for (const auto& info : kCustomCursors)
        if (info.Number == number)
            return &info;
    return nullptr;
}
