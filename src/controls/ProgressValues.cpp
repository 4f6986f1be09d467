/*
 * Tracks progress by job object and collapses nested starts and ends into single events. State is
 * updated before a callback runs, so handlers see the new values.
 */
#include "controls/ProgressValues.h"

#include <algorithm>

int TRQProgressInfoContainer::GetMaxProgress() const
{
    int result = 0;
    for (const Item& item : items_)
        result = std::max(result, item.Progress);
    return result;
}

int TRQProgressInfoContainer::IndexOf(const void* object) const
{
    // Objects are compared by address and never dereferenced.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Object == object)
            return static_cast<int>(i);
    return -1;
}

void TRQProgressInfoContainer::SetProgress(const void* object, int value)
{
    int index = IndexOf(object);
    if (index < 0) {
        items_.push_back(Item{object, 0});
        index = static_cast<int>(items_.size()) - 1;
    }
    items_[static_cast<std::size_t>(index)].Progress = value;
    if (OnChange)
        OnChange(this);
}

void TRQProgressInfoContainer::RemoveObject(const void* object)
{
    const int index = IndexOf(object);
    if (index < 0)
        return;
    items_.erase(items_.begin() + index);
    if (OnChange)
        OnChange(this);
}

void TRQStartEndNotifier::Start()
{
    // The count is tested before the increment, so only the step from 0 to 1 fires.
    if (Count++ == 0 && OnStart)
        OnStart(Owner);
}

void TRQStartEndNotifier::End(bool force)
{
    // Surplus calls stop here, keeping the count from going negative and OnEnd from firing twice.
    if (Count <= 0)
        return;
    Count = force ? 0 : Count - 1;
    if (Count == 0 && OnEnd)
        OnEnd(Owner);
}
