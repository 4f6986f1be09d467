/*
 * Checks how toolbar layouts and placements are read from XML, how a placement is written back,
 * and how number texts become styles, menu types and docks. GetToolbarInfo merges two elements:
 * the layout gives caption and buttons, and an optional placement gives visibility and docking.
 * Unreadable numbers turn into 0 and do not fail the read, whereas an element of the wrong name
 * makes the call return false.
 */
#include "controls/ToolbarXml.h"

#include "ControlsFixtureFiles.h"

#include "settings/IniWrapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The result is the outermost element itself, so tests hand it straight to the readers. Empty or
// broken text must still yield a node, because one test dereferences the result unchecked.
CSafePtr<CXmlTreeNode> Parse(const std::string& text)
{
    return ParseToolbarXml(text);
}

}  // namespace

TEST(ToolbarXml, ButtonStylesAndTheirExtraFields)
{
    // The checks below address toolbars and buttons by position, so reordering the fixture shifts
    // them.
    CSafePtr<CXmlTreeNode> layout = Parse(controlstest::ReadFixture("toolbars_layout.xml"));
    tXmlTreeNodePtr system = layout->GetChild("Toolbar", 0);
    ASSERT_TRUE(system.Get());
    TRQToolbarInfo info;
    ASSERT_TRUE(GetToolbarInfo(*system, nullptr, info));
    EXPECT_EQ(info.Caption, "System");
    // Asserted, because the lines below index Buttons up to 4.
    ASSERT_EQ(info.Buttons.size(), 5u);
    EXPECT_EQ(info.Buttons[0].Style, rqtbsNormal);
    EXPECT_EQ(info.Buttons[1].Style, rqtbsCheck);
    EXPECT_EQ(info.Buttons[2].Style, rqtbsSeparator);
    // Slots count each item, the dash included: it takes slot 2, and ActionUndo closes the list in
    // slot 8.
    const TRQToolButtonInfo& multi = info.Buttons[3];
    EXPECT_EQ(multi.Style, rqtbsMultiAction);
    // Nine items, trimmed; the tenth text stays empty.
    EXPECT_EQ(multi.Texts[2], "-");
    EXPECT_EQ(multi.Texts[4], "ActionInvert");
    EXPECT_EQ(multi.Texts[8], "ActionUndo");
    EXPECT_EQ(multi.Texts[9], "");
    EXPECT_EQ(info.Buttons[4].Texts[0], "ActionFilterList");
    for (const TRQToolButtonInfo& button : info.Buttons) {
        EXPECT_TRUE(button.Visible);
        EXPECT_EQ(button.DefaultWidth, 0);  // only style 7 reads sizes
    }

    TRQToolbarInfo graphics;
    ASSERT_TRUE(GetToolbarInfo(*layout->GetChild("Toolbar", 1), nullptr, graphics));
    const TRQToolButtonInfo& grid = graphics.Buttons[2];
    EXPECT_EQ(grid.Style, rqtbsGridSelect);
    EXPECT_EQ(grid.DefaultWidth, 2);
    EXPECT_EQ(grid.DefaultHeight, 3);  // default
    EXPECT_EQ(grid.MaxWidth, 4);
    EXPECT_EQ(grid.MaxHeight, 4);
    EXPECT_EQ(grid.MinSelection, 0);
    EXPECT_EQ(grid.MaxSelection, 9);
}

TEST(ToolbarXml, StyleKeepsTheLowSignedByte)
{
    // Only the low eight bits survive, read as signed: 383 is 0x17F and gives 0x7F = 127, while
    // 384 is 0x180 and gives 0x80 = -128. A leading $ is accepted, and text that is no number
    // gives 0.
    struct Case {
        const char* style;
        int expected;
    } cases[] = {{"256", 0}, {"-1", -1}, {"257", 1}, {"7", 7}, {"abc", 0}, {"", 0}, {"$7", 7}, {"383", 127},
                 {"384", -128}};
    for (const Case& c : cases) {
        CSafePtr<CXmlTreeNode> button =
            Parse(std::string("<Button><ActionName>A</ActionName><Style>") + c.style + "</Style></Button>");
        TRQToolButtonInfo info;
        // An odd style does not make the read fail; the button is still returned with the
        // converted value.
        ASSERT_TRUE(GetButtonInfo(*button, info));
        EXPECT_EQ(info.Style, c.expected) << c.style;
    }
    // The element name alone causes the refusal here, since the Style child is valid.
    CSafePtr<CXmlTreeNode> other = Parse("<Knopf><Style>1</Style></Knopf>");
    TRQToolButtonInfo info;
    EXPECT_FALSE(GetButtonInfo(*other, info));
}

TEST(ToolbarXml, PlacementQuirks)
{
    // Visible is true only for the text 1 after trimming, so "true" counts as hidden. Docking
    // outside 0 to 4 falls back to 0, as 9 and -1 show, whereas FloatLeft may be negative.
    struct Case {
        const char* placement;
        bool visible;
        int docking;
        int floatLeft;
        int dockRow;
    } cases[] = {
        {"<Visible>1</Visible><Docking>3</Docking><DockRow>1</DockRow>", true, 3, 0, 1},
        {"<Visible> 1 </Visible><Docking> 4 </Docking><FloatLeft> -50 </FloatLeft>", true, 4, -50, 0},
        {"<Visible>true</Visible><Docking>2</Docking>", false, 2, 0, 0},
        {"<Visible>0</Visible><Docking>9</Docking>", false, 0, 0, 0},
        {"<Docking>-1</Docking><FloatLeft>x</FloatLeft>", false, 0, 0, 0},
        {"<Docking>abc</Docking>", false, 0, 0, 0},
    };
    // This layout holds nothing but a caption, so the values checked in the loop come from the
    // placement or from defaults.
    CSafePtr<CXmlTreeNode> layout = Parse("<Toolbar><Caption>System</Caption></Toolbar>");
    for (const Case& c : cases) {
        CSafePtr<CXmlTreeNode> placement =
            Parse(std::string("<Toolbar><Caption>System</Caption>") + c.placement + "</Toolbar>");
        TRQToolbarInfo info;
        ASSERT_TRUE(GetToolbarInfo(*layout, placement.Get(), info));
        EXPECT_EQ(info.Visible, c.visible) << c.placement;
        EXPECT_EQ(info.Docking, c.docking) << c.placement;
        EXPECT_EQ(info.FloatLeft, c.floatLeft) << c.placement;
        EXPECT_EQ(info.DockRow, c.dockRow) << c.placement;
    }
    // Without a placement: hidden, floating, at (0, 0).
    TRQToolbarInfo none;
    ASSERT_TRUE(GetToolbarInfo(*layout, nullptr, none));
    EXPECT_FALSE(none.Visible);
    EXPECT_EQ(none.Docking, 0);
    EXPECT_EQ(none.FloatLeft, 0);
    EXPECT_EQ(none.FloatTop, 0);
    CSafePtr<CXmlTreeNode> notToolbar = Parse("<Bar><Caption>System</Caption></Bar>");
    EXPECT_FALSE(GetToolbarInfo(*notToolbar, nullptr, none));
}

TEST(ToolbarXml, PlacementFoundByCaptionIgnoringCaseLastWins)
{
    // Two entries match "System" when case is ignored; their DockRow of 1 or 5 tells which one was
    // returned.
    CSafePtr<CXmlTreeNode> placement = Parse(
        "<Toolbars><Toolbar><Caption>SYSTEM</Caption><DockRow>1</DockRow></Toolbar>"
        "<Toolbar><Caption>Other</Caption></Toolbar>"
        "<Toolbar><Caption>system</Caption><DockRow>5</DockRow></Toolbar></Toolbars>");
    tXmlTreeNodePtr found = FindToolbarPlacement(*placement, "System");
    ASSERT_TRUE(found.Get());
    EXPECT_EQ(ChildText(*found, "DockRow"), "5");
    // No match gives a null pointer, which GetToolbarInfo accepts as "no placement".
    EXPECT_EQ(FindToolbarPlacement(*placement, "Missing").Get(), nullptr);
    // Empty or broken placement texts give an empty tree.
    EXPECT_EQ(FindToolbarPlacement(*Parse(""), "System").Get(), nullptr);
    EXPECT_EQ(FindToolbarPlacement(*Parse("<Toolbars><Toolbar>"), "System").Get(), nullptr);
}

TEST(ToolbarXml, SaveToolbarSettingsWritesChildrenAndMarksOnlyChanges)
{
    // Visible already holds the value to be saved, while the other placement children do not exist
    // yet and must be created.
    CSafePtr<CXmlTreeNode> element = Parse("<Toolbar><Caption>System</Caption><Visible>1</Visible></Toolbar>");
    // Clearing the flag on the whole subtree first means that IsModified reports only what the
    // save did.
    element->SetModifiedDeep(false);
    TRQToolbarPlacement placement;
    placement.Visible = true;
    placement.Docking = 3;
    placement.FloatLeft = -5;
    placement.DockRow = 1;
    ASSERT_TRUE(SaveToolbarSettings(*element, placement));
    EXPECT_TRUE(element->IsModified());
    EXPECT_EQ(ChildText(*element, "Visible"), "1");
    EXPECT_EQ(ChildText(*element, "Docking"), "3");
    EXPECT_EQ(ChildText(*element, "FloatLeft"), "-5");
    EXPECT_EQ(ChildText(*element, "DockRow"), "1");
    // FloatWidth was not set above, yet its default is written out too.
    EXPECT_EQ(ChildText(*element, "FloatWidth"), "0");
    // Writing the same values again changes nothing.
    element->SetModifiedDeep(false);
    // This relies on the first save: the children now exist with equal texts, so nothing may be
    // marked.
    ASSERT_TRUE(SaveToolbarSettings(*element, placement));
    EXPECT_FALSE(element->IsModified());
    // Read back, the placement is the one written.
    CSafePtr<CXmlTreeNode> layout = Parse("<Toolbar><Caption>System</Caption></Toolbar>");
    TRQToolbarInfo info;
    // The saved element serves directly as the placement.
    ASSERT_TRUE(GetToolbarInfo(*layout, element.Get(), info));
    EXPECT_TRUE(info.Visible);
    EXPECT_EQ(info.Docking, 3);
    EXPECT_EQ(info.FloatLeft, -5);
    CSafePtr<CXmlTreeNode> other = Parse("<Bar/>");
    EXPECT_FALSE(SaveToolbarSettings(*other, placement));
}

TEST(ToolbarXml, MenuTypesAndMenuBarDocks)
{
    // Menu types are cut to a signed byte as styles are: 262 - 256 = 6.
    struct Case {
        const char* type;
        int expected;
    } cases[] = {{"0", 0}, {"6", 6}, {"-1", -1}, {"262", 6}, {"", 0}, {"x", 0}};
    for (const Case& c : cases) {
        CSafePtr<CXmlTreeNode> item = Parse(std::string("<Item><Type>") + c.type + "</Type></Item>");
        EXPECT_EQ(MenuItemType(*item), c.expected) << c.type;
    }
    // Codes 1 to 4 map to 0 to 3, and other codes, such as 0 and 5, map to 2. The low byte is
    // taken before that choice: 257 becomes 1 and gives 0, where an uncut 257 would give 2.
    struct Dock {
        int docking;
        int index;
    } docks[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 2}, {5, 2}, {259, 2}, {257, 0}};
    for (const Dock& d : docks) {
        EXPECT_EQ(MenuBarDockIndex(d.docking), d.index) << d.docking;
    }
}
