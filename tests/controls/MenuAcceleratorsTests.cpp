#include "controls/MenuAccelerators.h"

#include <gtest/gtest.h>

namespace {

TRQMenuCaptionNode Node(const std::string& caption, std::vector<TRQMenuCaptionNode> children = {})
{
    TRQMenuCaptionNode node;
    node.PlainCaption = caption;
    node.Children = std::move(children);
    return node;
}

}  // namespace

TEST(MenuAccelerators, EachLevelHasItsOwnTable)
{
    std::vector<TRQMenuCaptionNode> bar = {
        Node("File", {Node("Print"), Node("Patient"), Node("Paste")}),
        Node("Patient", {Node("Print")}),
        Node("Image"),
        Node("View"),
        Node("Diagnose"),
        Node("Graphics"),
        Node("Measure"),
        Node("Window"),
        Node("Help"),
    };
    GenerateShortCuts(bar);
    const char* topLevel[] = {"&File", "&Patient", "&Image", "&View", "&Diagnose", "&Graphics", "&Measure",
                              "&Window", "&Help"};
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i].Caption, topLevel[i]);
    }
    // Print and Patient on one level: &Print and P&atient; Paste takes the next free letter.
    EXPECT_EQ(bar[0].Children[0].Caption, "&Print");
    EXPECT_EQ(bar[0].Children[1].Caption, "P&atient");
    EXPECT_EQ(bar[0].Children[2].Caption, "Pa&ste");
    // Below a submenu whose level already used P, Print still gets &Print.
    EXPECT_EQ(bar[1].Children[0].Caption, "&Print");
}

TEST(MenuAccelerators, CharactersThatQualify)
{
    struct Case {
        const char* plain;
        const char* result;
    } cases[] = {
        {"3 x 3", "&3 x 3"},
        {"  open", "  &open"},
        {"Save & close", "&Save && close"},  // a literal "&" shows as itself
        {"\xC3\x84nderung", "\xC3\x84&nderung"},  // bytes from 128 on never qualify
        {"...", "..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        TRQAcceleratorTable table{};
        EXPECT_EQ(AddMenuAccelerator(c.plain, table), c.result) << c.plain;
    }
    // Upper and lower case are different characters; used ones are skipped.
    TRQAcceleratorTable table{};
    EXPECT_EQ(AddMenuAccelerator("Open", table), "&Open");
    EXPECT_EQ(AddMenuAccelerator("open", table), "&open");
    EXPECT_EQ(AddMenuAccelerator("Oo", table), "Oo");
    EXPECT_EQ(EscapeMenuAmpersands("a&&b"), "a&&&&b");
}

TEST(MenuAccelerators, LanguagesWithoutAccelerators)
{
    struct Case {
        std::uint16_t id;
        bool none;
    } cases[] = {{0x0419, true},  {0x0411, true}, {0x0412, true}, {0x0804, true}, {0x7C04, true},
                 {0x0409, false}, {0x0407, false}, {0x041A, false}, {0x0000, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageWithoutAccelerators(c.id), c.none) << std::hex << c.id;
    }
}
