/*
 * Checks which entries the image popup menu gets for a form kind and a display area. The nested
 * menu items are flattened to plain texts and compared with a table of expected lists, in which a
 * shared block follows the entries that belong to one form kind alone.
 */
#include "shell/PopupMenuItem.h"

#include <gtest/gtest.h>

namespace {

// The entries as "name", "-" and "[caption: ...]" texts.
std::vector<std::string> Flatten(const std::vector<TRQPopupMenuItemInfo>& items)
{
    std::vector<std::string> texts;
    for (const TRQPopupMenuItemInfo& item : items) {
        // Kinds 2 and 0 are told apart here; whatever else comes in is shown by its bare text.
        if (item.Kind == 2) {
            texts.push_back("-");
        } else if (item.Kind == 0) {
            std::string text = "[" + item.Text + ":";
            // Recursion puts a submenu on one line with its caption, so it counts as a single
            // entry of the outer list.
            for (const std::string& sub : Flatten(item.SubItems)) {
                text += " " + sub;
            }
            texts.push_back(text + "]");
        } else {
            texts.push_back(item.Text);
        }
    }
    return texts;
}

// Gives twelve entries with the markers toggle and eleven without it. The toggle sits before the
// pseudo-colour entry, and the comparison is sensitive to that order.
std::vector<std::string> ImageBlock(bool markers)
{
    std::vector<std::string> block = {"[Copy To Clipboard: ActionCopyToClipboard_View ActionCopyToClipboard_Image]",
                                      "-",
                                      "ActionEditImageInfo",
                                      "ActionEditImageNotes",
                                      "-",
                                      "ActionFitToView",
                                      "ActionToggleDrawings",
                                      "ActionToggleMeasurements",
                                      "ActionToggleImplants"};
    if (markers) {
        block.push_back("ActionToggleMarkers");
    }
    block.push_back("ActionTogglePseudoColor");
    block.push_back("ActionToggleRois");
    return block;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

TEST(PopupMenu, EntriesByFormKindAndArea)
{
    struct Row {
        int kind;
        const char* area;
        std::vector<std::string> expected;
    };
    // Kind and area have to fit together: kind 1 with "StackImage" or kind 2 with "Image" gives an
    // empty menu, and so does "image", as case matters.
    const Row rows[] = {
        {1, "Image", ImageBlock(true)},
        {2, "StackImage", Join({"ActionToggleImageGroupViewMode", "-"}, ImageBlock(true))},
        {3, "EmptySlot", {}},
        {3, "ImageSlot", {}},
        {4, "Image", Join({"ActionSetStackView", "ActionSetMatrixView", "-"}, ImageBlock(true))},
        {5, "Image", Join({"ActionSetStackView", "ActionSetMatrixView", "ActionShowCubeView", "-"}, ImageBlock(false))},
        {1, "StackImage", {}},
        {2, "Image", {}},
        {0, "Image", {}},
        {1, "image", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + " " + row.area);
        // A list handed in with entries comes back with this call's only.
        std::vector<TRQPopupMenuItemInfo> items(3, TRQPopupMenuItemInfo(1, "ActionStale"));
        BuildImagePopupMenu(row.kind, items, row.area);
        EXPECT_EQ(Flatten(items), row.expected);
    }
    std::vector<TRQPopupMenuItemInfo> reco;
    BuildImagePopupMenu(5, reco, "Image");
    EXPECT_EQ(reco.size(), 15u);  // three view entries, a separator and eleven of the image block
}
