#pragma once
// Multi-select actions: a toolbar button whose action runs one of several
// sub-actions, with a drop-down list beside it from which the user picks
// which one. The container keeps the sub-actions and the selection; the
// toolbars follow it through the three events.

#include <QAction>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

struct TRQMultiSelectSubActionInfo {
    QPointer<QAction> Action;  // not owned
    QString Caption;
    QString Hint;
};

struct TRQMultiSelectActionInfo {
    QString Name;
    QString ListActionName;
    int SelectedIndex = -1;
    std::vector<TRQMultiSelectSubActionInfo> SubActions;
};

class TRQMultiSelectActionContainer {
public:
    TRQMultiSelectActionContainer() = default;

    // Index of the first action with the name (exact), or -1.
    int FindAction(const QString& name) const;
    // False when the name exists; otherwise a new action without selection.
    bool AddAction(const QString& name, const QString& listActionName);
    // Appends the action with its current text and tool tip; the selection
    // does not change. False for an unknown name or a null action.
    bool AddSubAction(const QString& name, QAction* subAction);
    // The selected sub-action (info reset first); false without a valid selection.
    bool GetSubActionInfo(const QString& name, TRQMultiSelectSubActionInfo& info) const;
    bool GetSelectedObject(const QString& name, QAction*& action) const;
    // Selects sub-action index: OnChange, then with notify OnSelect. False
    // (nothing changed) for an unknown name or an index out of range.
    bool SetSelectedIndex(const QString& name, int index, bool notify);
    // Fills the drop-downs: per action OnAddSubAction per sub-action, then OnSelect.
    void NotifyAllSelections();
    // OnChange for every action with a selection (after a language change).
    void RefreshAll();

    const std::vector<TRQMultiSelectActionInfo>& Actions() const { return actions_; }

    std::function<void(TRQMultiSelectActionContainer* sender, const QString& actionName, const QString& caption,
                       const QString& hint)>
        OnChange;
    std::function<void(TRQMultiSelectActionContainer* sender, const QString& listActionName, const QString& caption)>
        OnAddSubAction;
    std::function<void(TRQMultiSelectActionContainer* sender, const QString& listActionName, int index)> OnSelect;

private:
    const TRQMultiSelectActionInfo* Find(const QString& name) const;
    std::vector<TRQMultiSelectActionInfo> actions_;
};
