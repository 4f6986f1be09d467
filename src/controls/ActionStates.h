#pragma once
// The states that menus and drop-downs derive from their entries after every
// enabling or visibility change: a submenu is shown while one of its
// non-separator entries is shown and enabled while one is enabled; the
// entries of the menu bar itself stay enabled.

#include <vector>

enum TRQMenuStateKind {
    rqmsEntry = 0,         // an action entry or any other leaf
    rqmsSeparator = 1,
    rqmsSubmenu = 2,       // a submenu (its entries in Children, maybe none)
    rqmsLanguageMenu = 3,  // the language submenu
    rqmsToolbarMenu = 4,   // the toolbar submenu
};

struct TRQMenuStateNode {
    TRQMenuStateKind Kind = rqmsEntry;
    bool Enabled = true;
    bool Visible = true;
    std::vector<TRQMenuStateNode> Children;
};

// Derives the state of one submenu from its entries, nested submenus first.
// At top level the entry's enabled state becomes true.
void DeriveSubmenuState(TRQMenuStateNode& submenu, bool topLevel, bool languageMenuEnabled,
                        bool toolbarMenuEnabled);
// Runs the rule on every top-level entry of the menu bar (each counts as a
// submenu, so one without entries is hidden).
void DeriveMenuBarStates(std::vector<TRQMenuStateNode>& menuBar, bool languageMenuEnabled, bool toolbarMenuEnabled);
// A multi-action drop-down is enabled while one of its non-separator entries is.
bool DeriveMultiActionEnabled(const std::vector<TRQMenuStateNode>& entries);
