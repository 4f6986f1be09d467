#include "shell/qt/QtPopupMenu.h"

#include <QAction>
#include <QMenu>

#include "shell/qt/QtActionList.h"

TRQQtPopupMenu::TRQQtPopupMenu(QMenu* menu, const TRQQtActionList* actions) : Menu(menu), Actions(actions) {}

TRQQtPopupMenu::~TRQQtPopupMenu() = default;

namespace {

// Marks the sub-menus made here, so that a later clearing of the menu frees
// them whoever made them (their menu items belong to them, not to the menu).
const char* const kMadeSubMenu = "madePopupSubMenu";

}  // namespace

void TRQQtPopupMenu::Clear()
{
    SubMenus.clear();
    if (Menu) {
        // Frees the separators made here; the shared QActions are only taken
        // off the menu.
        Menu->clear();
        for (QMenu* sub : Menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            if (sub->property(kMadeSubMenu).toBool())
                delete sub;
    }
}

IRQPopupMenu* TRQQtPopupMenu::AddSubMenu(const std::string& caption)
{
    QMenu* sub = Menu ? Menu->addMenu(QString::fromStdString(caption)) : nullptr;
    if (sub)
        sub->setProperty(kMadeSubMenu, true);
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
