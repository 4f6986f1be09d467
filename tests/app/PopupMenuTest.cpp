/*
 * Fills a real QMenu with the container's image popup entries and checks what the user would get.
 * The container takes the entries from its OnBuildPopupMenu hook, and TRQQtPopupMenu puts them
 * into the menu, using the QActions of the action list. One test follows a trigger from the menu
 * back to the shared action; the other refills one menu repeatedly and counts its sub-menus.
 */
#include "container/RQComponentContainer.h"
#include "shell/qt/QtActionList.h"
#include "shell/qt/QtPopupMenu.h"
#include "shell/ShellFakes.h"

#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(PopupMenu, AnImagePopupOpensAndItsItemRunsTheAction)
{
    qttest::EnsureQtApplication();
    TRQComponentContainer container;
    QWidget window;
    // Declared after the container and the window it is given, so it is destroyed before both.
    TRQQtActionList list(container.GetActionContainer(), &window);
    std::vector<std::string> executed;
    container.GetActionContainer()->OnActionExecute = [&](TRQAction* action) { executed.push_back(action->GetName()); };
    container.OnBuildPopupMenu = [](TRQComponentContainer*, int kind, std::vector<TRQPopupMenuItemInfo>& items,
                                    const std::string& area) { BuildImagePopupMenu(kind, items, area); };
    CFakeForm form(rqfkImage, rqitPanorama);
    QMenu menu;
    // A stale entry: if filling only appended, the count below would be 13, not 12.
    menu.addAction("left over");
    TRQQtPopupMenu popup(&menu, &list);
    container.RQFormManagerBuildPopupMenu(&form, &popup, "Image");

    const QList<QAction*> entries = menu.actions();
    ASSERT_EQ(entries.size(), 12);  // the image block; nothing of the last opening
    ASSERT_NE(entries[0]->menu(), nullptr);
    EXPECT_EQ(entries[0]->text(), "Copy To Clipboard");
    EXPECT_EQ(entries[0]->menu()->actions().size(), 2);
    EXPECT_TRUE(entries[1]->isSeparator());
    // The same QAction object as the list's, not a copy, so triggering it reaches OnActionExecute.
    EXPECT_EQ(entries[5], list.FindQAction("ActionFitToView"));

    // popup() returns at once, where exec() would block the test until the menu closed.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 180000));
    entries[5]->trigger();
    EXPECT_EQ(executed, std::vector<std::string>{"ActionFitToView"});
    menu.hide();

    // A stack form's popup offers its view-mode entry first.
    CFakeForm stack(rqfkImageStack);
    container.RQFormManagerBuildPopupMenu(&stack, &popup, "StackImage");
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(menu.actions().front(), list.FindQAction("ActionToggleImageGroupViewMode"));
}

TEST(PopupMenu, EachOpeningLeavesOnlyItsOwnSubMenu)
{
    qttest::EnsureQtApplication();
    TRQComponentContainer container;
    QWidget window;
    TRQQtActionList list(container.GetActionContainer(), &window);
    container.OnBuildPopupMenu = [](TRQComponentContainer*, int kind, std::vector<TRQPopupMenuItemInfo>& items,
                                    const std::string& area) { BuildImagePopupMenu(kind, items, area); };
    CFakeForm form(rqfkImage, rqitPanorama);
    QMenu menu;
    // Every opening fills the menu through a view of its own, as the windows do.
    for (int opening = 0; opening < 3; ++opening) {
        // Destroyed at the end of each pass while the menu lives on, so a later view meets a
        // sub-menu it did not create.
        TRQQtPopupMenu popup(&menu, &list);
        container.RQFormManagerBuildPopupMenu(&form, &popup, "Image");
    }
    // Sub-menus are children of the menu; without cleanup three openings would leave three.
    const QList<QMenu*> subMenus = menu.findChildren<QMenu*>();
    ASSERT_EQ(subMenus.size(), 1) << "sub-menus of earlier openings are left behind";
    EXPECT_EQ(menu.actions().front()->menu(), subMenus.front());
    EXPECT_EQ(subMenus.front()->actions().size(), 2);
}
