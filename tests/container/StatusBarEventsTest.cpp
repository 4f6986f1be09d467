/*
 * Runs the container against a recording popup and a real status bar model to pin down two
 * behaviours: how progress values from several objects become one bar position, and which clicks
 * open the store status popup. Progress enters through ProgressInfo, is merged there and reaches
 * the bar along with a repaint callback. Clicks enter through RQStatusBarExStatusBarClick and
 * leave through OnPopupStoreStatus, provided a popup has been set up first.
 */
#include "container/RQComponentContainer.h"

#include "controls/MainStatusBarModel.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

namespace status_bar_events_test {

namespace {

// A popup menu that records the items it is given.
class CRecordingPopup : public IRQPopupMenu {
public:
    void Clear() override { Items.push_back("clear"); }
    IRQPopupMenu* AddSubMenu(const std::string& caption) override
    {
        Items.push_back("sub:" + caption);
        // Returning the same object puts the entries of a submenu into the one list, in the order
        // they were added.
        return this;
    }
    void AddAction(TRQAction* action) override { Items.push_back(action->GetName()); }
    void AddSeparator() override { Items.push_back("-"); }
    std::vector<std::string> Items;
};

}  // namespace

TEST(StatusBarEvents, TheProgressBarShowsTheHighestProgressAndHidesWhenEmpty)
{
    TRQComponentContainer container;
    TRQStatusBarExModel bar;
    container.StatusBar = &bar;
    int repaints = 0;
    container.OnRepaintStatusBar = [&] { ++repaints; };
    container.CreateProgressInfoContainer();
    ASSERT_NE(container.ProgressInfo, nullptr);
    EXPECT_FALSE(bar.GetProgressBarVisible());

    int a = 0;
    int b = 0;
    // The addresses of a and b act as keys for two independent progress sources; the integers' own
    // values play no part.
    container.ProgressInfo->SetProgress(&a, 30);
    EXPECT_TRUE(bar.GetProgressBarVisible());
    EXPECT_EQ(bar.GetProgressBarPos(), 30);
    container.ProgressInfo->SetProgress(&b, 80);
    container.ProgressInfo->SetProgress(&a, 50);
    // Object a has just moved from 30 to 50, but b still stands at 80, so the maximum wins over
    // the latest value.
    EXPECT_EQ(bar.GetProgressBarPos(), 80);
    // One repaint for each SetProgress call, including the third, which left the position at 80.
    EXPECT_EQ(repaints, 3);
    container.ProgressInfo->RemoveObject(&b);
    EXPECT_EQ(bar.GetProgressBarPos(), 50);
    container.ProgressInfo->RemoveObject(&a);
    EXPECT_FALSE(bar.GetProgressBarVisible());
    EXPECT_EQ(bar.GetProgressBarPos(), 0);
    // The two removals add one repaint between them, taking the count from 3 to 4.
    EXPECT_EQ(repaints, 4);

    // Without a status bar nothing is shown and nothing fails.
    container.StatusBar = nullptr;
    container.ProgressInfo->SetProgress(&a, 10);
    EXPECT_EQ(repaints, 4);
}

TEST(StatusBarEvents, TheStoreStatusPopupOpensOnLeftOrRightClicksOfItsPanel)
{
    TRQComponentContainer container;
    CRecordingPopup popup;
    container.CreateStoreStatusPopup(&popup);
    EXPECT_EQ(popup.Items, (std::vector<std::string>{"clear", "ActionImageStored", "ActionImageNotStored"}));

    std::vector<std::string> shown;
    container.OnPopupStoreStatus = [&](IRQPopupMenu* menu, int x, int y) {
        EXPECT_EQ(menu, &popup);
        shown.push_back(std::to_string(x) + "," + std::to_string(y));
    };
    struct Row {
        int button, panel;
        bool opens;
    };
    // Buttons 1 and 2 open the popup on panel 13; button 3 and the neighbouring panels 12 and 14
    // must not.
    const Row rows[] = {{1, 13, true}, {2, 13, true}, {3, 13, false}, {1, 12, false}, {2, 14, false}};
    for (const Row& row : rows) {
        // The trace number joins both inputs: button 2 on panel 14 shows as 214.
        SCOPED_TRACE(row.button * 100 + row.panel);
        shown.clear();
        container.RQStatusBarExStatusBarClick(row.button, 40, 5, row.panel);
        EXPECT_EQ(shown.size(), row.opens ? 1u : 0u);
    }
    // The last row opened nothing and left the list empty, so one more accepted click is needed
    // before back() may be read.
    container.RQStatusBarExStatusBarClick(1, 40, 5, 13);
    EXPECT_EQ(shown.back(), "40,5");
}

TEST(StatusBarEvents, WithoutAPopupAClickOpensNothing)
{
    TRQComponentContainer container;
    int shown = 0;
    container.OnPopupStoreStatus = [&](IRQPopupMenu*, int, int) { ++shown; };
    container.RQStatusBarExStatusBarClick(1, 0, 0, 13);
    // Covers a null popup as well as the popup that was never created, tried one line earlier.
    container.CreateStoreStatusPopup(nullptr);
    container.RQStatusBarExStatusBarClick(1, 0, 0, 13);
    EXPECT_EQ(shown, 0);
}

}  // namespace status_bar_events_test
