/*
 * Keeps one chosen index into a list of suggestions, with -1 for no choice. Keys that move or drop
 * the choice go through SetDropDownIndex, which limits the index and calls OnIndexChanged only on
 * a real change, while SetItems pulls back a choice that the new list no longer reaches.
 */
#include "controls/EditBoxModel.h"

#include <algorithm>

void TRQEditBoxModel::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    // With no choice and an empty list, -1 >= 0 is false, so no change is reported.
    if (index_ >= static_cast<int>(items_.size())) {
        index_ = static_cast<int>(items_.size()) - 1;
        if (OnIndexChanged) {
            OnIndexChanged(index_);
        }
    }
}

void TRQEditBoxModel::SetDropDownIndex(int value)
{
    const int next = value < 0 ? -1 : std::min(value, static_cast<int>(items_.size()) - 1);
    if (next == index_) {
        return;
    }
    index_ = next;
    if (OnIndexChanged) {
        OnIndexChanged(index_);
    }
}

std::string TRQEditBoxModel::GetActiveItem() const
{
    return index_ >= 0 && index_ < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index_)]
                                                                   : std::string();
}

TRQEditBoxModel::TKeyResult TRQEditBoxModel::KeyDown(TKey key, bool modifiers, int caret, int textLength)
{
    if (modifiers) {
        SetDropDownIndex(-1);
        return krInherited;
    }
    switch (key) {
    case keyLeft:
        return caret == 0 ? krExitToLeft : krInherited;
    case keyRight:
        return caret == textLength ? krExitToRight : krInherited;
    case keyUp:
        // From entry 0 this gives -1, so Up drops the choice there; at -1 nothing changes.
        SetDropDownIndex(index_ - 1);
        return krConsumed;
    case keyDown:
        SetDropDownIndex(index_ + 1);
        return krConsumed;
    case keyEscape:
        SetDropDownIndex(-1);
        return krConsumed;
    case keyOther:
        break;
    }
    SetDropDownIndex(-1);
    return krInherited;
}
