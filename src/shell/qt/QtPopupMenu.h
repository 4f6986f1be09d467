#pragma once
// A document window's popup menu over a QMenu: the entries made at each
// opening are the shared actions' QActions, sub-menus and separators.

#include <memory>
#include <vector>

#include "shell/PopupMenuItem.h"

class QMenu;
class TRQQtActionList;

class TRQQtPopupMenu : public IRQPopupMenu {
public:
    // The menu stays the caller's; the action list gives the QActions.
    TRQQtPopupMenu(QMenu* menu, const TRQQtActionList* actions);
    ~TRQQtPopupMenu() override;

    void Clear() override;
    IRQPopupMenu* AddSubMenu(const std::string& caption) override;
    void AddAction(TRQAction* action) override;
    void AddSeparator() override;

private:
    QMenu* Menu;
    const TRQQtActionList* Actions;
    std::vector<std::unique_ptr<TRQQtPopupMenu>> SubMenus;
};
