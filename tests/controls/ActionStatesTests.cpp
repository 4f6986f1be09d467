/*
 * Checks how menu states are derived from trees of plain nodes, with no real menu involved. The
 * helpers build entries, separators and nested submenus; DeriveMenuBarStates then rewrites the
 * tree in place, while DeriveMultiActionEnabled only returns a result for a flat list.
 */
#include "controls/ActionStates.h"

#include <gtest/gtest.h>

namespace {

TRQMenuStateNode Entry(bool enabled, bool visible = true)
{
    TRQMenuStateNode node;
    node.Enabled = enabled;
    node.Visible = visible;
    return node;
}

TRQMenuStateNode Separator()
{
    TRQMenuStateNode node;
    node.Kind = rqmsSeparator;
    return node;
}

TRQMenuStateNode Submenu(std::vector<TRQMenuStateNode> children, TRQMenuStateKind kind = rqmsSubmenu)
{
    TRQMenuStateNode node;
    node.Kind = kind;
    node.Children = std::move(children);
    return node;
}

}  // namespace

TEST(ActionStates, SubmenusFollowTheirEntries)
{
    std::vector<TRQMenuStateNode> bar = {
        Submenu({Entry(false), Separator(), Submenu({Entry(false), Entry(false)})}),  // all disabled
        Submenu({Entry(true, false), Separator(), Entry(false, false)}),             // all hidden
        Submenu({}),                                                                  // no entries
        Submenu({Separator()}),                                                       // only a separator
        Submenu({Entry(false), Submenu({Entry(true)})}),                              // one nested enabled
        Submenu({Submenu({Entry(true)}, rqmsLanguageMenu), Submenu({Entry(true)}, rqmsToolbarMenu)}),
    };
    // The two flags switch the language menu off and the toolbar menu on, which is why the two
    // submenus of bar[5] end up different although both hold an enabled entry.
    DeriveMenuBarStates(bar, false, true);
    // The menu bar's own entries stay enabled; nested all-disabled submenus grey.
    EXPECT_TRUE(bar[0].Visible);
    EXPECT_TRUE(bar[0].Enabled);
    // Separators count as children, so index 2 is the nested submenu.
    EXPECT_FALSE(bar[0].Children[2].Enabled);
    EXPECT_TRUE(bar[0].Children[2].Visible);
    // An entry that is enabled but hidden does not keep its menu visible.
    EXPECT_FALSE(bar[1].Visible);
    EXPECT_FALSE(bar[2].Visible);
    EXPECT_FALSE(bar[3].Visible);
    EXPECT_TRUE(bar[4].Children[1].Enabled);
    // The language submenu greys while the language menu is switched off.
    EXPECT_FALSE(bar[5].Children[0].Enabled);
    EXPECT_TRUE(bar[5].Children[0].Visible);
    EXPECT_TRUE(bar[5].Children[1].Enabled);
}

TEST(ActionStates, MultiActionEnabledByNonSeparatorEntries)
{
    EXPECT_FALSE(DeriveMultiActionEnabled({}));
    EXPECT_FALSE(DeriveMultiActionEnabled({Entry(false), Separator(), Entry(false)}));
    EXPECT_TRUE(DeriveMultiActionEnabled({Entry(false), Separator(), Entry(true)}));
    // Enabled is forced on to show that a separator is skipped by its kind, not because it happens
    // to be disabled.
    TRQMenuStateNode enabledSeparator = Separator();
    enabledSeparator.Enabled = true;
    EXPECT_FALSE(DeriveMultiActionEnabled({Entry(false), enabledSeparator}));
}
