/*
 * Keeps named actions, each with a list of sub-actions and the index of the selected one, and
 * reports selections through optional callbacks. An action must be added before its sub-actions,
 * and a sub-action before its index can be selected. Lookups by name go through FindAction, a
 * linear, case-sensitive search.
 */
#include "controls/qt/RQMultiSelectActionContainer.h"

int TRQMultiSelectActionContainer::FindAction(const QString& name) const
{
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

// The result points into actions_, so do not keep it across a change to the container.
const TRQMultiSelectActionInfo* TRQMultiSelectActionContainer::Find(const QString& name) const
{
    const int index = FindAction(name);
    return index < 0 ? nullptr : &actions_[static_cast<std::size_t>(index)];
}

bool TRQMultiSelectActionContainer::AddAction(const QString& name, const QString& listActionName)
{
    // Refusing duplicates keeps names unique, so the first match in FindAction is the only one.
    if (FindAction(name) >= 0)
        return false;
    TRQMultiSelectActionInfo info;
    info.Name = name;
    info.ListActionName = listActionName;
    actions_.push_back(std::move(info));
    return true;
}

bool TRQMultiSelectActionContainer::AddSubAction(const QString& name, QAction* subAction)
{
    const int index = FindAction(name);
    if (index < 0 || !subAction)
        return false;
    // Caption and hint are copied now; later changes to the QAction's text do not reach the stored
    // entry.
    actions_[static_cast<std::size_t>(index)].SubActions.push_back(
        TRQMultiSelectSubActionInfo{subAction, subAction->text(), subAction->toolTip()});
    return true;
}

bool TRQMultiSelectActionContainer::GetSubActionInfo(const QString& name, TRQMultiSelectSubActionInfo& info) const
{
    info = TRQMultiSelectSubActionInfo();
    const TRQMultiSelectActionInfo* action = Find(name);
    if (!action || action->SelectedIndex < 0 || action->SelectedIndex >= static_cast<int>(action->SubActions.size()))
        return false;
    info = action->SubActions[static_cast<std::size_t>(action->SelectedIndex)];
    return true;
}

bool TRQMultiSelectActionContainer::GetSelectedObject(const QString& name, QAction*& action) const
{
    action = nullptr;
    TRQMultiSelectSubActionInfo info;
    if (!GetSubActionInfo(name, info))
        return false;
    // True means only that the index names an entry; the pointer itself is not tested.
    action = info.Action.data();
    return true;
}

bool TRQMultiSelectActionContainer::SetSelectedIndex(const QString& name, int index, bool notify)
{
    const int position = FindAction(name);
    if (position < 0)
        return false;
    TRQMultiSelectActionInfo& action = actions_[static_cast<std::size_t>(position)];
    if (index < 0 || index >= static_cast<int>(action.SubActions.size()))
        return false;
    // Stored before the callbacks, so a handler that queries the container gets the new selection.
    // Selecting the current index again still reports it, and notify false holds back OnSelect but
    // not OnChange.
    action.SelectedIndex = index;
    const TRQMultiSelectSubActionInfo& sub = action.SubActions[static_cast<std::size_t>(index)];
    // Copies: a handler may change the container.
    const QString caption = sub.Caption, hint = sub.Hint, list = action.ListActionName;
    if (OnChange)
        OnChange(this, name, caption, hint);
    if (notify && OnSelect)
        OnSelect(this, list, index);
    return true;
}

void TRQMultiSelectActionContainer::NotifyAllSelections()
{
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        // A copy and an index, not a reference or iterator, keep the loop valid if a handler adds
        // actions; those are visited in the same pass.
        const TRQMultiSelectActionInfo action = actions_[i];
        if (OnAddSubAction)
            for (const auto& sub : action.SubActions)
                OnAddSubAction(this, action.ListActionName, sub.Caption);
        // Comes after the captions, so the listener has the entries before the index. The index is
        // passed on unchecked, even when it names no entry.
        if (OnSelect)
            OnSelect(this, action.ListActionName, action.SelectedIndex);
    }
}

void TRQMultiSelectActionContainer::RefreshAll()
{
    if (!OnChange)
        return;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const TRQMultiSelectActionInfo action = actions_[i];
        // Actions without a valid selection are skipped, as they have no caption to show.
        if (action.SelectedIndex >= 0 && action.SelectedIndex < static_cast<int>(action.SubActions.size())) {
            const auto& sub = action.SubActions[static_cast<std::size_t>(action.SelectedIndex)];
            OnChange(this, action.Name, sub.Caption, sub.Hint);
        }
    }
}
