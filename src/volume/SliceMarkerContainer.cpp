/*
 * Keeps the markers in a vector in insertion order and answers reads outside the range with -1 or
 * clNone instead of failing.
 */
#include "volume/SliceMarkerContainer.h"

void TZQMSliceMarkerContainer::Add(int slice, TColor color) { markers.push_back({slice, color}); }

int TZQMSliceMarkerContainer::Remove(TColor color)
{
    int removed = 0;
    // Runs from the back, so an erase shifts entries that were already examined; going forward
    // would skip the one after a match.
    for (int i = Count() - 1; i >= 0; --i) {
        if (markers[static_cast<std::size_t>(i)].color == color) {
            markers.erase(markers.begin() + i);
            ++removed;
        }
    }
    return removed;
}

bool TZQMSliceMarkerContainer::Clear()
{
    const bool had = !markers.empty();
    markers.clear();
    return had;
}

int TZQMSliceMarkerContainer::GetSlice(int index) const
{
    return index < 0 || index >= Count() ? -1 : markers[static_cast<std::size_t>(index)].slice;
}

TColor TZQMSliceMarkerContainer::GetColor(int index) const
{
    return index < 0 || index >= Count() ? clNone : markers[static_cast<std::size_t>(index)].color;
}

void TZQMSliceMarkerContainer::Assign(const TZQMSliceMarkerContainer* other)
{
    // Self-assignment has to leave before Clear, which would empty the source.
    if (other == this)
        return;
    Clear();
    if (!other)
        return;
    for (int i = 0; i < other->Count(); ++i)
        Add(other->GetSlice(i), other->GetColor(i));
}
