#pragma once
// The entries of a document window's popup menu, generated anew at each
// opening: sub-menus, shared actions by name and separators.

#include <string>
#include <vector>

class TRQAction;

// One generated popup-menu entry: 0 sub-menu (Text is its caption), 1 action
// item (Text is the action's name), 2 separator.
struct TRQPopupMenuItemInfo {
    TRQPopupMenuItemInfo() = default;
    TRQPopupMenuItemInfo(int kind, std::string text) : Kind(kind), Text(std::move(text)) {}
    // Appends an action entry to the sub-menu.
    void AddAction(const std::string& name) { SubItems.emplace_back(1, name); }
    bool operator==(const TRQPopupMenuItemInfo&) const = default;

    int Kind = 1;
    std::string Text;
    std::vector<TRQPopupMenuItemInfo> SubItems;
};

// The entries of the popup of a form kind (1 single image, 2 stack, 3
// full-mouth series, 4 projection series, 5 reconstruction series) for the
// area clicked ("Image", "StackImage", "EmptySlot", "ImageSlot"). The list is
// emptied first; a pair that has no popup leaves it empty.
void BuildImagePopupMenu(int formKind, std::vector<TRQPopupMenuItemInfo>& items, const std::string& area);

// A document window's popup menu, filled anew at each opening.
class IRQPopupMenu {
public:
    virtual ~IRQPopupMenu() = default;
    // Frees the items made for the previous opening.
    virtual void Clear() = 0;
    // A sub-menu with the caption as given; its entries go to the result.
    virtual IRQPopupMenu* AddSubMenu(const std::string& caption) = 0;
    // An item showing and executing the shared action.
    virtual void AddAction(TRQAction* action) = 0;
    virtual void AddSeparator() = 0;
};
