#include "controls/ToolbarXml.h"
#include "shell/ActionIcons.h"
#include "shell/ActionTable.h"
#include "shell/DefaultXml.h"
#include "shell/RQActionContainer.h"
#include "shell/qt/QtActionList.h"

#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

// The icon drawn at toolbar size: how many pixels are not transparent, and
// how many distinct colours they have (a blank or a one-colour square fails).
struct TRendered {
    int Opaque = 0;
    int Colours = 0;
};

TRendered Render(const QIcon& icon, int size = 32)
{
    TRendered result;
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 64) {
                ++result.Opaque;
                colours.insert(pixel);
            }
        }
    }
    result.Colours = static_cast<int>(colours.size());
    return result;
}

// The actions that have a button on the built-in toolbars.
std::vector<std::string> ToolbarButtonActions()
{
    std::vector<std::string> names;
    CSafePtr<CXmlTreeNode> tree = ParseToolbarXml(DefaultToolbarXml());
    for (int t = 0; tree->GetChild("Toolbar", t).Get(); ++t) {
        tXmlTreeNodePtr toolbar = tree->GetChild("Toolbar", t);
        for (int b = 0; toolbar->GetChild("Button", b).Get(); ++b) {
            TRQToolButtonInfo info;
            if (GetButtonInfo(*toolbar->GetChild("Button", b), info) && !info.ActionName.empty()) {
                names.push_back(info.ActionName);
            }
        }
    }
    return names;
}

}  // namespace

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

TEST(QtActionList, EveryToolbarButtonsActionHasAPictureThatIsDrawn)
{
    qttest::EnsureQtApplication();
    TRQActionContainer actions;
    QWidget window;
    TRQQtActionList list(&actions, &window);
    const std::vector<std::string> buttons = ToolbarButtonActions();
    ASSERT_GE(buttons.size(), 15u);
    for (const std::string& name : buttons) {
        QAction* action = list.FindQAction(QString::fromStdString(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_FALSE(action->icon().isNull()) << name << " has no picture";
        const TRendered drawn = Render(action->icon());
        EXPECT_GT(drawn.Opaque, 30) << name << " draws blank";
        EXPECT_GT(drawn.Colours, 1) << name;
    }
    // Actions without a chosen symbol stay text-only.
    EXPECT_TRUE(list.FindQAction("ActionStartCapture_Cendro")->icon().isNull());
}

TEST(QtActionList, TheIconTableNamesExistingActionsAndDrawableSymbols)
{
    qttest::EnsureQtApplication();
    std::set<std::string> names;
    for (const TRQActionInfo& info : GetActionTable()) {
        names.insert(info.Name);
    }
    std::set<std::string> seen;
    for (const TRQActionIconInfo& info : GetActionIconTable()) {
        EXPECT_TRUE(names.count(info.Action)) << info.Action << " is not an action";
        EXPECT_TRUE(seen.insert(info.Action).second) << info.Action << " is listed twice";
        EXPECT_EQ(GetActionIconName(info.Action), info.Icon);
        EXPECT_GT(Render(ActionIcon(info.Action), 22).Opaque, 8) << info.Action << " (" << info.Icon << ")";
    }
    EXPECT_EQ(GetActionIconName("ActionNoSuchAction"), "");
    EXPECT_TRUE(ActionIcon("ActionNoSuchAction").isNull());
    // The program's icon, which its windows and the document windows show.
    const TRendered program = Render(ProgramIcon(), 48);
    EXPECT_GT(program.Opaque, 300);
    EXPECT_GT(program.Colours, 2);
}

// A disabled toolbar symbol is drawn faint: far lighter than the enabled one
// on the toolbar's face, so that a button the user cannot use does not look
// usable; the enabled symbol is unchanged.
TEST(QtActionList, DisabledSymbolsAreDrawnFaint)
{
    qttest::EnsureQtApplication();
    const QColor face(0xEF, 0xEF, 0xEF);
    auto meanOnFace = [&](const QIcon& icon, QIcon::Mode mode) {
        QImage canvas(22, 22, QImage::Format_ARGB32);
        canvas.fill(face);
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, icon.pixmap(QSize(22, 22), mode));
        painter.end();
        // The mean darkness of the symbol's own pixels (those of the
        // normal picture that are not transparent).
        const QImage normal = icon.pixmap(QSize(22, 22), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
        double sum = 0;
        int count = 0;
        for (int y = 0; y < canvas.height() && y < normal.height(); ++y) {
            for (int x = 0; x < canvas.width() && x < normal.width(); ++x) {
                if (qAlpha(normal.pixel(x, y)) > 200) {
                    sum += face.lightness() - qGray(canvas.pixel(x, y));
                    ++count;
                }
            }
        }
        return count ? sum / count : 0.0;
    };
    for (const char* name : {"ActionUndo", "ActionRestoreOriginal", "ActionFilterNoiseReduction", "ActionPointTool",
                             "ActionOLGMultiLineMeasureTool"}) {
        const QIcon icon = ActionIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        const double enabled = meanOnFace(icon, QIcon::Normal);
        const double disabled = meanOnFace(icon, QIcon::Disabled);
        EXPECT_GT(enabled, 120.0) << name;
        EXPECT_LT(disabled, enabled * 0.45) << name;
        EXPECT_GT(disabled, 8.0) << name << ": the disabled symbol should still show";
    }
}

// A key of the actions works while one of the program's tool windows (a
// window of its own without a parent, as the image control is) has the
// keyboard, as it does in the actions' own window; a window with a parent of
// its own is left alone (its owner's window decides what keys do there).
TEST(QtActionList, KeysWorkWhileAToolWindowOfTheProgramHasTheKeyboard)
{
    qttest::EnsureQtApplication();
    TRQActionContainer actions;
    QWidget window;
    TRQQtActionList list(&actions, &window);
    QAction* print = list.FindQAction("ActionPrint");
    ASSERT_NE(print, nullptr);
    ASSERT_EQ(print->shortcut(), QKeySequence("Ctrl+P"));
    print->setEnabled(true);
    int printed = 0;
    QObject::connect(print, &QAction::triggered, [&] { ++printed; });
    window.show();
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(120, 80);
    tool.show();
    QWidget owned(&window, Qt::Tool);
    owned.resize(120, 80);
    owned.show();
    auto activate = [](QWidget& target) {
        target.activateWindow();
        return QTest::qWaitForWindowActive(&target);
    };

    ASSERT_TRUE(activate(tool));
    QTest::keyClick(&tool, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 1) << "Ctrl+P in the tool window did nothing";
    EXPECT_TRUE(tool.actions().contains(print));
    ASSERT_TRUE(activate(window));
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 2);
    ASSERT_TRUE(activate(owned));
    EXPECT_FALSE(owned.actions().contains(print));
}
