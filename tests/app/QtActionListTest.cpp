#include "shell/RQActionContainer.h"
#include "shell/qt/QtActionList.h"

#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include <gtest/gtest.h>

TEST(QtActionList, QActionsMirrorTheSharedActionsAndExecuteThem)
{
    qttest::EnsureQtApplication();
    TRQActionContainer actions;
    QWidget window;
    TRQQtActionList list(&actions, &window);
    ASSERT_EQ(list.GetQActions().size(), 304u);
    EXPECT_EQ(window.actions().size(), 304);
    QAction* copy = list.FindQAction("ActionCopyToClipboard_Image");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "Entire Image");
    EXPECT_EQ(copy->toolTip(), "Copy full image to clipboard");
    EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+Shift+C"));
    EXPECT_FALSE(list.FindQAction("ActionOpenImage")->isEnabled());

    // Model to view.
    TRQAction* controller = actions.FindAction("ActionToggleImageController");
    QAction* qcontroller = list.QActionOf(controller);
    EXPECT_TRUE(qcontroller->isChecked());
    int changes = 0;
    QObject::connect(qcontroller, &QAction::changed, [&] { ++changes; });
    controller->SetChecked(false);
    controller->SetEnabled(false);
    controller->SetCaption("Controller");
    EXPECT_FALSE(qcontroller->isChecked());
    EXPECT_FALSE(qcontroller->isEnabled());
    EXPECT_EQ(qcontroller->text(), "Controller");
    EXPECT_GT(changes, 0);  // views of the action see it change

    // View to model: a trigger executes the action once, with a selector's tag;
    // the check mark stays the action's.
    std::vector<std::pair<std::string, int>> executed;
    actions.OnActionExecute = [&](TRQAction* action) { executed.push_back({action->GetName(), action->Tag}); };
    controller->SetEnabled(true);
    qcontroller->trigger();
    EXPECT_FALSE(qcontroller->isChecked());
    QAction* colour = list.FindQAction("ActionOLGColor");
    colour->setProperty("Tag", 0x0000FF);
    colour->trigger();
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0].first, "ActionToggleImageController");
    EXPECT_EQ(executed[1], (std::pair<std::string, int>{"ActionOLGColor", 0x0000FF}));
}
