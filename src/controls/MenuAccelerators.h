#pragma once
// Accelerator letters of menu captions. Each level of a menu (the entries of
// the menu bar, the entries of one submenu) has its own table of used
// characters; an entry gets "&" before the first ASCII letter or digit of its
// caption that no earlier entry of its level took. Upper and lower case are
// different characters. A literal "&" of a caption is doubled so that it shows
// as itself.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The characters taken on one level.
using TRQAcceleratorTable = std::array<bool, 256>;

// Doubles every "&" of the text.
std::string EscapeMenuAmpersands(const std::string& text);
// The caption (plain, without accelerator) made ready for a menu: "&" doubled
// and, when a character qualifies, "&" put before it and the character marked
// taken in the table.
std::string AddMenuAccelerator(const std::string& plainCaption, TRQAcceleratorTable& table);

// A menu level as plain captions with their sub-levels (for the tests and for
// the widget layer, which mirrors its menus into this tree).
struct TRQMenuCaptionNode {
    std::string PlainCaption;
    std::string Caption;  // result
    bool Separator = false;
    std::vector<TRQMenuCaptionNode> Children;
};

// Gives every entry of the level its caption with accelerator; the entries of
// each submenu form a level of their own, handled before the next entry.
void GenerateShortCuts(std::vector<TRQMenuCaptionNode>& level);

// Languages whose menus get no accelerators: Chinese (primary 4), Japanese
// (17), Korean (18), Russian (25), and the identifier 0x7C04.
bool LanguageWithoutAccelerators(std::uint16_t languageId);
