#include "controls/GridSelectorModel.h"

#include <gtest/gtest.h>

namespace {

const TRect kWork{0, 0, 1000, 800};

TRQGridPopupModel Popup()
{
    TRQGridPopupModel popup;
    popup.WorkArea = kWork;
    return popup;
}

}  // namespace

TEST(GridSelectorModel, SettingsAreClamped)
{
    TRQGridSelectorModel model;
    model.SetGridSize(0);
    EXPECT_EQ(model.GetGridSize(), 1);
    model.SetGridSize(500);
    EXPECT_EQ(model.GetGridSize(), 100);
    model.SetMaxWidth(2);
    EXPECT_EQ(model.GetDefaultWidth(), 2);
    model.SetMaxWidth(999);
    EXPECT_EQ(model.GetMaxWidth(), 255);
    model.SetDefaultWidth(400);
    EXPECT_EQ(model.GetDefaultWidth(), 255);
    model.SetMinCellSelectCount(5);
    model.SetMaxCellSelectCount(0);
    EXPECT_EQ(model.GetMinCellSelectCount(), 0);
    model.SetMaxCellSelectCount(3);
    model.SetMinCellSelectCount(5);
    EXPECT_EQ(model.GetMaxCellSelectCount(), 5);
    model.SetMaxCellSelectCount(70000);
    EXPECT_EQ(model.GetMaxCellSelectCount(), 65536);
}

TEST(GridSelectorModel, OpensUpwardsNearTheBottom)
{
    TRQGridSelectorModel model;
    TRQGridPopupModel popup = Popup();
    const TRect button{100, 740, 138, 778};  // 38 pixels high near the bottom
    model.Open(popup, button);
    EXPECT_TRUE(popup.GetPlacement().GrowRight);
    EXPECT_FALSE(popup.GetPlacement().GrowDown);
    EXPECT_EQ(popup.GetGridWidth(), 3);
    EXPECT_EQ(popup.GetGridHeight(), 3);
    const TRect bounds = popup.GetBounds();
    EXPECT_EQ(bounds.Bottom, 740);
    EXPECT_EQ(bounds.Height(), 3 * 20 + 22);
    // Size box at the top, cells filling from the bottom.
    EXPECT_EQ(popup.SizeBoxRect().Top, 1);
    EXPECT_EQ(popup.CellRect(0, 0).Bottom, bounds.Height());
    // Room enough below: grows down from the button's bottom-left corner.
    TRQGridPopupModel down = Popup();
    model.Open(down, TRect{100, 100, 120, 120});
    EXPECT_TRUE(down.GetPlacement().GrowDown);
    EXPECT_EQ(down.GetBounds().Top, 120);
    EXPECT_EQ(down.GetBounds().Left, 100);
}

TEST(GridSelectorModel, DragSelectsWithinTheLimits)
{
    TRQGridSelectorModel model;
    model.SetMaxCellSelectCount(4);
    TRQGridPopupModel popup = Popup();
    const TRect button{100, 100, 120, 120};
    model.Open(popup, button);
    // Cells beyond four show as invalid.
    EXPECT_TRUE(popup.IsCellAllowed(1, 1));
    EXPECT_FALSE(popup.IsCellAllowed(2, 1));
    // A diagonal drag to 3 x 3 selects 2 x 2.
    model.Drag(popup, button, 2 * 20 + 5, 20 + 2 * 20 + 5);
    EXPECT_EQ(popup.GetSelectedWidth(), 2);
    EXPECT_EQ(popup.GetSelectedHeight(), 2);
    EXPECT_EQ(popup.SizeText(), "2x2");
}

TEST(GridSelectorModel, DragNeverShrinksTheGridAndCancelsOverTheButton)
{
    TRQGridSelectorModel model;
    TRQGridPopupModel popup = Popup();
    const TRect button{100, 100, 120, 120};
    model.Open(popup, button);
    model.Drag(popup, button, 5 * 20 + 5, 20 + 4 * 20 + 5);
    EXPECT_EQ(popup.GetGridWidth(), 6);
    EXPECT_EQ(popup.GetGridHeight(), 5);
    EXPECT_EQ(popup.SizeText(), "6x5");
    model.Drag(popup, button, 25, 20 + 25);
    EXPECT_EQ(popup.GetGridWidth(), 6);
    EXPECT_EQ(popup.GetSelectedWidth(), 2);
    EXPECT_EQ(popup.GetSelectedHeight(), 2);
    // Over the button (rows 0) nothing is selected; the release cancels.
    model.Drag(popup, button, 10, 10);
    EXPECT_EQ(popup.GetSelectedWidth(), 0);
    EXPECT_EQ(popup.GetSelectedHeight(), 0);
    EXPECT_EQ(popup.SizeText(), "");
}

TEST(GridSelectorModel, SearchesEndWithoutADirectionOrRows)
{
    TRQGridSelectorModel model;
    model.SetMinCellSelectCount(6);
    TRQGridPopupModel popup = Popup();
    const TRect button{100, 100, 120, 120};
    model.Open(popup, button);
    // Exactly at the grid's origin: no direction to extend along.
    model.Drag(popup, button, 0, 20);
    EXPECT_EQ(popup.GetSelectedWidth(), 1);
    EXPECT_EQ(popup.GetSelectedHeight(), 1);
    // Over the button with a minimum: no endless extension, a cancel instead.
    model.Drag(popup, button, 10, 5);
    EXPECT_EQ(popup.GetSelectedWidth(), 0);
    // Along the diagonal the minimum is reached.
    model.Drag(popup, button, 15, 35);
    EXPECT_GE(popup.GetSelectedWidth() * popup.GetSelectedHeight(), 6);
}
