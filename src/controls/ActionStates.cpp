/*
 * Works out from the entries inside them whether submenus are shown and enabled, recursing from
 * the menu bar down. Nested submenus are settled before their parent reads them, so one pass over
 * the tree is enough. Results go into the nodes in place, while the multi-action test only reads.
 */
#include "controls/ActionStates.h"

namespace {

bool IsSubmenu(TRQMenuStateKind kind)
{
    return kind == rqmsSubmenu || kind == rqmsLanguageMenu || kind == rqmsToolbarMenu;
}

}  // namespace

void DeriveSubmenuState(TRQMenuStateNode& submenu, bool topLevel, bool languageMenuEnabled, bool toolbarMenuEnabled)
{
    bool enabled = false;
    bool visible = false;
    for (TRQMenuStateNode& entry : submenu.Children) {
        if (IsSubmenu(entry.Kind)) {
            // Has to run before the entry's flags are read below, since it overwrites them; the
            // parent would otherwise combine stale values.
            DeriveSubmenuState(entry, false, languageMenuEnabled, toolbarMenuEnabled);
        }
        if (entry.Kind != rqmsSeparator) {
            enabled = enabled || entry.Enabled;
            visible = visible || entry.Visible;
        }
    }
    // The two switches can only take enabling away; visibility ignores them.
    if (submenu.Kind == rqmsLanguageMenu) {
        enabled = enabled && languageMenuEnabled;
    } else if (submenu.Kind == rqmsToolbarMenu) {
        enabled = enabled && toolbarMenuEnabled;
    }
    submenu.Visible = visible;
    submenu.Enabled = topLevel ? true : enabled;
}

void DeriveMenuBarStates(std::vector<TRQMenuStateNode>& menuBar, bool languageMenuEnabled, bool toolbarMenuEnabled)
{
    for (TRQMenuStateNode& entry : menuBar) {
        DeriveSubmenuState(entry, true, languageMenuEnabled, toolbarMenuEnabled);
    }
}

bool DeriveMultiActionEnabled(const std::vector<TRQMenuStateNode>& entries)
{
    for (const TRQMenuStateNode& entry : entries) {
        if (entry.Kind != rqmsSeparator && entry.Enabled) {
            return true;
        }
    }
    return false;
}
