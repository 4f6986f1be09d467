// The main window's toolbar adapter as the shell's tool-selection port: the
// drawing colour and line width the shell sets show on the toolbar's
// selectors, and the checked entry of a drop-down list is read back.

#include "ControlsToolbarAdapter.h"

#include "controls/qt/ActionProperties.h"
#include "controls/qt/ToolbarContainer.h"
#include "shell/RQActionContainer.h"
#include "shell/qt/QtActionList.h"
#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One toolbar with the drawing colour and line-width selectors and the
// pseudo-colour drop-down (its button runs the toggle, its list the choice).
std::string SelectorToolbars()
{
    return "<Toolbars><Toolbar><Caption>Drawing</Caption>"
           "<Button><ActionName>ActionOLGColor</ActionName><Style>3</Style></Button>"
           "<Button><ActionName>ActionOLGLineWidth</ActionName><Style>4</Style></Button>"
           "<Button><ActionName>ActionTogglePseudo</ActionName><Style>6</Style>"
           "<ListActionName>ActionSetPseudoColor</ListActionName></Button>"
           "</Toolbar></Toolbars>";
}

// The picture on a selector's button.
QImage ButtonPicture(QToolButton* button)
{
    QAction* action = button ? button->defaultAction() : nullptr;
    return action ? action->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// The pixels of a picture that are drawn (not transparent).
int DrawnPixels(const QImage& picture)
{
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return drawn;
}

struct Fixture {
    Fixture()
    {
        window.resize(800, 500);
        window.setCentralWidget(new QWidget());
        qactions = std::make_unique<TRQQtActionList>(&actions, &window);
        adapter = std::make_unique<TRQControlsToolbarAdapter>(&window, &actions, qactions.get(),
                                                               dir.path().toStdString() + "/settings.xml\\Settings\\");
        adapter->GetContainer()->LineWidthOf = [](int index) { return index * 2; };
        actions.OnActionExecute = [this](TRQAction* action) { Executed.push_back(action->GetName()); };
        for (unsigned colour : {0x0000FFu, 0x00FF00u, 0xFF0000u}) {
            adapter->AddColor(colour);
        }
        adapter->LoadToolbars(SelectorToolbars());
        window.show();
    }
    // The shell reaches the adapter only through its ports.
    IRQToolbarSelections& Selections()
    {
        auto* selections = dynamic_cast<IRQToolbarSelections*>(static_cast<IRQToolbarContainer*>(adapter.get()));
        EXPECT_NE(selections, nullptr);
        return *selections;
    }
    int Tag(const char* action) const { return ActionTag(qactions->FindQAction(action)); }

    // The application exists before the first widget member is made.
    struct QtApplication {
        QtApplication() { qttest::EnsureQtApplication(); }
    } application;
    QTemporaryDir dir;
    QMainWindow window;
    TRQActionContainer actions;
    std::unique_ptr<TRQQtActionList> qactions;
    std::unique_ptr<TRQControlsToolbarAdapter> adapter;
    std::vector<std::string> Executed;
};

}  // namespace

TEST(ToolbarSelections, TheColourSelectorShowsTheDrawingColourOfTheShell)
{
    Fixture f;
    TRQToolbarContainer* container = f.adapter->GetContainer();
    ASSERT_EQ(container->GetColorSelectors().size(), 1u);
    TRQColorSelectInfo* selector = container->GetColorSelectors()[0].get();
    QToolButton* button = selector->Item;
    ASSERT_NE(button, nullptr);
    const QImage before = ButtonPicture(button);

    f.Selections().SetActionColor("ActionOLGColor", 0x00FF00, false);
    EXPECT_EQ(selector->Color, 0x00FF00u);
    EXPECT_EQ(f.Tag("ActionOLGColor"), 0x00FF00);
    EXPECT_TRUE(f.Executed.empty());  // mirrored, not run
    const QImage green = ButtonPicture(button);
    EXPECT_NE(green, before);
    bool greenShown = false;
    for (int y = 0; y < green.height() && !greenShown; ++y) {
        for (int x = 0; x < green.width() && !greenShown; ++x) {
            greenShown = green.pixel(x, y) == qRgb(0, 255, 0);
        }
    }
    EXPECT_TRUE(greenShown);

    // With execute the action runs with the colour handed over.
    f.Selections().SetActionColor("ActionOLGColor", 0x0000FF, true);
    EXPECT_EQ(selector->Color, 0x0000FFu);
    EXPECT_EQ(f.Executed, std::vector<std::string>{"ActionOLGColor"});
    // Another action's name reaches no selector.
    f.Selections().SetActionColor("ActionOLGLineWidth", 0xFFFFFF, false);
    EXPECT_EQ(selector->Color, 0x0000FFu);
}

TEST(ToolbarSelections, TheWidthSelectorShowsTheLineWidthOfTheShell)
{
    Fixture f;
    TRQToolbarContainer* container = f.adapter->GetContainer();
    ASSERT_EQ(container->GetWidthSelectors().size(), 1u);
    TRQWidthSelectInfo* selector = container->GetWidthSelectors()[0].get();
    QToolButton* button = selector->Item;
    ASSERT_NE(button, nullptr);
    const int thin = DrawnPixels(ButtonPicture(button));
    ASSERT_GT(thin, 0);

    // Widths 2, 4, 6, 8, 10: 7 lies between 6 and 8, the lower index wins.
    f.Selections().SetActionLineWidth("ActionOLGLineWidth", 7, false);
    EXPECT_EQ(selector->LineWidth, 7);
    EXPECT_EQ(selector->WidthIndex, 3);
    EXPECT_EQ(f.Tag("ActionOLGLineWidth"), 7);
    EXPECT_TRUE(f.Executed.empty());
    EXPECT_GT(DrawnPixels(ButtonPicture(button)), thin);  // a thicker line on the button

    f.Selections().SetActionLineWidth("ActionOLGLineWidth", 1, true);
    EXPECT_EQ(selector->WidthIndex, 1);
    EXPECT_EQ(f.Executed, std::vector<std::string>{"ActionOLGLineWidth"});
}

TEST(ToolbarSelections, TheCheckedEntryOfADropDownIsReadBack)
{
    Fixture f;
    IRQToolbarContainer& toolbars = *f.adapter;
    int index = 7;
    // Nothing checked yet; an action without a drop-down has no answer.
    ASSERT_TRUE(f.Selections().GetMultiSelectIndex("ActionSetPseudoColor", index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(f.Selections().GetMultiSelectIndex("ActionOLGColor", index));

    // The shell lists the colour maps and checks one.
    for (const char* name : {"Hot iron", "Rainbow", "Bone"}) {
        toolbars.AddMultiSelectItem("ActionSetPseudoColor", name);
    }
    const auto& drops = f.adapter->GetContainer()->GetMultiSelectors();
    ASSERT_EQ(drops.size(), 1u);
    ASSERT_EQ(drops[0]->Captions.size(), 3u);
    toolbars.SetMultiSelectIndex("ActionSetPseudoColor", 1, false);
    ASSERT_TRUE(f.Selections().GetMultiSelectIndex("ActionSetPseudoColor", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(f.Executed.empty());
    // An index outside the list checks nothing.
    toolbars.SetMultiSelectIndex("ActionSetPseudoColor", 3, false);
    ASSERT_TRUE(f.Selections().GetMultiSelectIndex("ActionSetPseudoColor", index));
    EXPECT_EQ(index, -1);
}

// The enabled actions the shell hands over reach the states derived from
// them at once: a submenu is enabled exactly while one of its entries is.
TEST(ToolbarSelections, SubmenusFollowTheEnabledActionsOfTheirEntries)
{
    Fixture f;
    f.adapter->LoadMainMenu("<MainMenu><Item><Type>2</Type><Value>Image</Value>"
                            "<Item><Value>ActionUndo</Value></Item>"
                            "<Item><Type>2</Type><Value>Copy To Clipboard</Value>"
                            "<Item><Value>ActionCopyToClipboard_View</Value></Item>"
                            "<Item><Value>ActionCopyToClipboard_Image</Value></Item></Item>"
                            "</Item></MainMenu>");
    QMenuBar* bar = f.window.menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    QMenu* image = bar->actions().front()->menu();
    ASSERT_NE(image, nullptr);
    QAction* copy = nullptr;
    for (QAction* entry : image->actions()) {
        if (entry->menu()) {
            copy = entry;
        }
    }
    ASSERT_NE(copy, nullptr);
    struct Case {
        TRQNameList enabled;
        bool submenuEnabled;
    };
    const Case cases[] = {
        {{"ActionUndo"}, false},
        {{"ActionUndo", "ActionCopyToClipboard_Image"}, true},
        {{}, false},
        {{"ActionCopyToClipboard_View"}, true},
    };
    for (const Case& c : cases) {
        f.adapter->SetEnabledActions(c.enabled);
        EXPECT_EQ(copy->isEnabled(), c.submenuEnabled) << c.enabled.size();
    }
}
