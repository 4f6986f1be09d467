// The popup menus of the document windows and the texts of the actions that
// follow the active image form (undo, slice-angle adjustment and lock).

#include "container/RQComponentContainer.h"

#include "settings/Translator.h"

// Fills popup menus from item descriptions and keeps the texts of some actions in step with the
// active image form. A menu is emptied first, then the OnBuildPopupMenu hook supplies a list for
// the form's kind and area, and BuildPopupMenuItem turns that list into entries, recursing into
// sub-menus. The text updates read the active image form, fall back to default texts without one,
// and go through ChangeActionTexts. The remaining handlers pass multi-select items and check marks
// to the toolbar container when there is one.
void TRQComponentContainer::RQFormManagerBuildPopupMenu(IRQDocumentForm* form, IRQPopupMenu* popup,
                                                        const std::string& area)
{
    if (!popup) {
        return;
    }
    // Clearing comes before the kind check, so a form of kind rqfkNone or an unset hook leaves an
    // empty menu, not the entries of the last call.
    popup->Clear();
    int kind = TRQFormManager::GetFormKind(form);
    if (!OnBuildPopupMenu || kind == rqfkNone) {
        return;
    }
    std::vector<TRQPopupMenuItemInfo> items;
    OnBuildPopupMenu(this, kind, items, area);
    for (const TRQPopupMenuItemInfo& entry : items) {
        BuildPopupMenuItem(popup, entry);
    }
}

// Returns whether the entry gave an item: Kind 0 makes a sub-menu, 1 an action looked up by the
// name in entry.Text, 2 a separator. The results of child entries are not looked at, so an unknown
// action is just left out of its sub-menu.
bool TRQComponentContainer::BuildPopupMenuItem(IRQPopupMenu* owner, const TRQPopupMenuItemInfo& entry)
{
    if (!owner) {
        return false;
    }
    switch (entry.Kind) {
    case 0: {
        // The sub-menu is made even when none of its entries gives an item.
        IRQPopupMenu* sub = owner->AddSubMenu(entry.Text);
        for (const TRQPopupMenuItemInfo& child : entry.SubItems) {
            BuildPopupMenuItem(sub, child);
        }
        return true;
    }
    case 1:
        if (TRQAction* action = FindAction(entry.Text)) {
            owner->AddAction(action);
            return true;
        }
        return false;
    case 2:
        owner->AddSeparator();
        return true;
    default:
        return false;
    }
}

bool TRQComponentContainer::ChangeActionTexts(const std::string& name, const std::string& caption,
                                              const std::string& hint)
{
    TRQAction* action = FindAction(name);
    if (!action) {
        return false;
    }
    action->SetCaption(caption);
    action->SetHint(hint);
    return true;
}

// The two flags choose the texts together: with adjusting set and locked clear, the actions read
// Cancel Slice Angle Adjustment and Apply Slice Angle Adjustment; with both set, the second reads
// Unlock Slice Angle, since locked is tested first.
void TRQComponentContainer::UpdateSliceAngleActionTexts()
{
    struct Texts {
        const char* Caption;
        const char* Hint;
    };
    static const Texts kAdjust{"Adjust Slice Angle", "Adjust slice angle|Adjust slice angle"};
    static const Texts kCancel{"Cancel Slice Angle Adjustment",
                               "Cancel slice angle adjustment|Cancel slice angle adjustment"};
    static const Texts kLock{"Lock Slice Angle", "Lock slice angle|Lock slice angle"};
    static const Texts kUnlock{"Unlock Slice Angle", "Unlock slice angle|Unlock slice angle"};
    static const Texts kApply{"Apply Slice Angle Adjustment",
                              "Apply adjustment and lock slice angle|Apply adjustment and lock slice angle"};
    const Texts* adjust = &kAdjust;
    const Texts* lock = &kLock;
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        bool adjusting = form->GetDisplayProperty("SliceAngleAdjustment");
        bool locked = form->GetDisplayProperty("SliceAngleLocked");
        adjust = adjusting ? &kCancel : &kAdjust;
        lock = locked ? &kUnlock : (adjusting ? &kApply : &kLock);
    }
    ChangeActionTexts("ActionAdjustSliceAngle", Translate(adjust->Caption), Translate(adjust->Hint));
    ChangeActionTexts("ActionLockSliceAngle", Translate(lock->Caption), Translate(lock->Hint));
}

void TRQComponentContainer::UpdateUndoActionTexts()
{
    std::string caption;
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        // The form's text is used as it comes, without Translate; the fallback and the second half
        // of the hint are translated here.
        caption = form->GetUndoText();
    } else {
        caption = Translate("Undo");
    }
    ChangeActionTexts("ActionUndo", caption, caption + "|" + Translate("Undo last operation"));
}

void TRQComponentContainer::RQMultiSelectActionContainerChange(const std::string& action, const std::string& caption,
                                                               const std::string& hint)
{
    ChangeActionTexts(action, Translate(caption), Translate(hint));
}

void TRQComponentContainer::RQMultiSelectActionContainerAddItem(const std::string& action, const std::string& caption)
{
    if (ToolbarContainer) {
        ToolbarContainer->AddMultiSelectItem(action, caption);
    }
}

void TRQComponentContainer::RQMultiSelectActionContainerSelect(const std::string& action, int index)
{
    if (ToolbarContainer) {
        ToolbarContainer->SetMultiSelectIndex(action, index, false);
    }
}

void TRQComponentContainer::MouseButtonSwapperChange(bool swapped)
{
    if (ToolbarContainer) {
        ToolbarContainer->SetActionCheck("ActionMouseButtonSwap", swapped);
    }
}
