#include "shell/qt/QtPopupMenu.h"

#include <QAction>
#include <QMenu>

#include "shell/qt/QtActionList.h"

TRQQtPopupMenu::TRQQtPopupMenu(QMenu* menu, const TRQQtActionList* actions) : Menu(menu), Actions(actions) {}

TRQQtPopupMenu::~TRQQtPopupMenu() = default;

void TRQQtPopupMenu::Clear()
{
    SubMenus.clear();
    if (Menu) {
        // Frees the sub-menus and separators made here; the shared QActions
        // are only taken off the menu.
        Menu->clear();
    }
}

IRQPopupMenu* TRQQtPopupMenu::AddSubMenu(const std::string& caption)
{
    QMenu* sub = Menu ? Menu->addMenu(QString::fromStdString(caption)) : nullptr;
    SubMenus.push_back(std::make_unique<TRQQtPopupMenu>(sub, Actions));
    return SubMenus.back().get();
}

void TRQQtPopupMenu::AddAction(TRQAction* action)
{
    QAction* qaction = Actions ? Actions->QActionOf(action) : nullptr;
    if (Menu && qaction) {
        Menu->addAction(qaction);
    }
}

void TRQQtPopupMenu::AddSeparator()
{
    if (Menu) {
        Menu->addSeparator();
    }
}
