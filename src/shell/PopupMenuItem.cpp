/*
 * Fills the entry list of a document window's popup menu from the form kind and the clicked area.
 * BuildImagePopupMenu puts the view commands of the kind first, and AddImageBlock appends the
 * picture commands the kinds share. Entries carry action names only, so order and separators are
 * settled here.
 */
#include "shell/PopupMenuItem.h"

namespace {

void AddAction(std::vector<TRQPopupMenuItemInfo>& items, const char* name) { items.emplace_back(1, name); }
void AddSeparator(std::vector<TRQPopupMenuItemInfo>& items) { items.emplace_back(2, std::string()); }

void AddImageBlock(std::vector<TRQPopupMenuItemInfo>& items, bool markers)
{
    TRQPopupMenuItemInfo copy(0, "Copy To Clipboard");
    copy.AddAction("ActionCopyToClipboard_View");
    copy.AddAction("ActionCopyToClipboard_Image");
    // push_back stores a copy, so the sub-menu must have its entries before this line; later
    // additions to the local would not reach the list.
    items.push_back(copy);
    AddSeparator(items);
    AddAction(items, "ActionEditImageInfo");
    AddAction(items, "ActionEditImageNotes");
    AddSeparator(items);
    AddAction(items, "ActionFitToView");
    AddAction(items, "ActionToggleDrawings");
    AddAction(items, "ActionToggleMeasurements");
    AddAction(items, "ActionToggleImplants");
    if (markers) {
        AddAction(items, "ActionToggleMarkers");
    }
    AddAction(items, "ActionTogglePseudoColor");
    AddAction(items, "ActionToggleRois");
}

}  // namespace

void BuildImagePopupMenu(int formKind, std::vector<TRQPopupMenuItemInfo>& items, const std::string& area)
{
    items.clear();
    switch (formKind) {
    case 1:
        if (area == "Image") {
            AddImageBlock(items, true);
        }
        break;
    case 2:
        if (area == "StackImage") {
            AddAction(items, "ActionToggleImageGroupViewMode");
            AddSeparator(items);
            AddImageBlock(items, true);
        }
        break;
    case 4:
    case 5:
        if (area == "Image") {
            AddAction(items, "ActionSetStackView");
            AddAction(items, "ActionSetMatrixView");
            // Kinds 4 and 5 share this branch but differ twice: 5 gains the cube view, and only 4
            // gets the marker toggle through the flag below.
            if (formKind == 5) {
                AddAction(items, "ActionShowCubeView");
            }
            AddSeparator(items);
            AddImageBlock(items, formKind == 4);
        }
        break;
    default:
        // Full-mouth-series slots and other forms have no popup entries.
        break;
    }
}
