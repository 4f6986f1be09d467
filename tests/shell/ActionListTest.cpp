/*
 * Checks the built-in action table, the container that serves it, and the built-in menu, toolbar
 * and settings XML. The table tests fix counts, names and starting states, while the container
 * tests cover lookup, execution and change reports. The document tests parse the XML with
 * CXmlTreeNode and look up the action names found there in a TRQActionContainer, so an action
 * renamed in the table alone fails here. Each test that touches actions builds its own container,
 * so a state changed in one test does not reach another.
 */
#include "shell/ActionTable.h"
#include "shell/DefaultXml.h"
#include "shell/RQActionContainer.h"

#include "coretal/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

TEST(ActionList, ThreeHundredFourUniqueNamesInSeventeenCategories)
{
    const auto& table = GetActionTable();
    ASSERT_EQ(table.size(), 304u);
    // Sets drop duplicates, so a size equal to the row count at the end proves that no name occurs
    // twice.
    std::set<std::string> names;
    std::set<std::string> folded;
    std::set<std::string> categories;
    for (const TRQActionInfo& info : table) {
        std::string name = info.Name;
        // With start position 0, rfind can match at index 0 and nowhere else. It therefore works
        // as a prefix test: 0 means the name begins with "Action", and a name without that prefix
        // gives npos.
        EXPECT_EQ(name.rfind("Action", 0), 0u) << name;
        names.insert(name);
        std::string lower = name;
        for (char& c : lower) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which a plain char can hold.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        folded.insert(lower);
        categories.insert(info.Category);
    }
    EXPECT_EQ(names.size(), 304u);
    EXPECT_EQ(folded.size(), 304u);  // no two names differ only in letter case
    EXPECT_EQ(categories.size(), 17u);
}

TEST(ActionList, ShortcutsAndDesignStates)
{
    TRQActionContainer actions;
    int shortcuts = 0;
    for (int i = 0; i < actions.GetActionCount(); ++i) {
        shortcuts += actions.GetAction(i)->ShortCut.empty() ? 0 : 1;
    }
    EXPECT_EQ(shortcuts, 29);
    EXPECT_EQ(actions.FindAction("ActionCopyToClipboard_Image")->ShortCut, "Shift+Ctrl+C");
    EXPECT_EQ(actions.FindAction("ActionRecaptureLastImage")->ShortCut, "Backspace");
    EXPECT_FALSE(actions.FindAction("ActionSaveImage")->GetEnabled());
    EXPECT_FALSE(actions.FindAction("ActionOpenImage")->GetEnabled());
    EXPECT_TRUE(actions.FindAction("ActionToggleImageController")->GetChecked());
    EXPECT_TRUE(actions.FindAction("ActionToggleStatusView")->GetChecked());
    EXPECT_FALSE(actions.FindAction("ActionVKTLanguageChanged")->GetVisible());
    EXPECT_EQ(actions.FindAction("ActionFilterEdgeDetectDiag1")->Caption, "Diagonal \\");
    // One hint yields two texts: false asks for the short part, true for the longer description.
    EXPECT_EQ(actions.FindAction("ActionUndo")->GetHintPart(false), "Undo");
    EXPECT_EQ(actions.FindAction("ActionUndo")->GetHintPart(true), "Undo last operation");
    EXPECT_EQ(actions.FindAction("ActionExportAndLaunchZovuzRQ")->Hint, "Launch REQUANT Kindrel");
    EXPECT_EQ(actions.FindAction("ActionShowStudyList")->Hint, "");
}

TEST(ActionList, LookupIsExactAndExecutionReachesTheOneHandler)
{
    TRQActionContainer actions;
    // Lookup neither folds case nor trims, so a lower-case spelling and a trailing space both give
    // null.
    EXPECT_EQ(actions.FindAction("actionexit"), nullptr);
    EXPECT_EQ(actions.FindAction("ActionExit "), nullptr);
    ASSERT_NE(actions.FindAction("ActionExit"), nullptr);
    actions.FindAction("ActionExit")->Execute();  // unassigned: nothing happens
    std::vector<std::string> executed;
    actions.OnActionExecute = [&](TRQAction* action) { executed.push_back(action->GetName()); };
    for (int i = 0; i < actions.GetActionCount(); ++i) {
        actions.GetAction(i)->Execute();
    }
    // The count includes actions that start disabled, such as ActionSaveImage, so Execute does not
    // hold a disabled action back from the handler.
    ASSERT_EQ(executed.size(), 304u);
    EXPECT_EQ(executed.front(), "ActionEndCapture_ZORV");
}

TEST(ActionList, ChangesAreReportedOnlyWhenStatesChange)
{
    TRQActionContainer actions;
    int changes = 0;
    actions.OnActionChanged = [&](TRQAction*) { ++changes; };
    TRQAction* exit = actions.FindAction("ActionExit");
    // These are the values the action already has, so the three setters must stay silent.
    exit->SetEnabled(true);
    exit->SetChecked(false);
    exit->SetVisible(true);
    EXPECT_EQ(changes, 0);
    exit->SetEnabled(false);
    exit->SetChecked(true);
    exit->SetVisible(false);
    exit->SetCaption("Quit");
    // Three flipped states and one new caption give one report each: 3 + 1 = 4.
    EXPECT_EQ(changes, 4);
}

namespace {

// Walks the menu tree depth first and adds to the caller's list and counter. Neither is reset
// here, because the recursion accumulates into them, so the caller must start windowMenus at 0.
void CollectMenuActions(const CXmlTreeNode& node, std::vector<std::string>& names, int& windowMenus)
{
    for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
        tXmlTreeNodePtr item = node.GetChildAt(i);
        // An item keeps its own Type and Value as child nodes beside its nested items, so other
        // node names have to be passed over.
        if (item->GetName() != "Item") {
            continue;
        }
        // std::stoi throws on text that does not start with a number, so an Item without a numeric
        // Type ends the test instead of being skipped.
        int type = std::stoi(item->GetChildValue("Type"));
        if (type == 0 || type == 6) {
            names.push_back(item->GetChildValue("Value"));
        }
        windowMenus += type == 3 ? 1 : 0;
        CollectMenuActions(*item, names, windowMenus);
    }
}

}  // namespace

TEST(BuiltInDocuments, MenuAndToolbarNameOnlyExistingActions)
{
    TRQActionContainer actions;
    CXmlTreeNode menu;
    ASSERT_TRUE(menu.ParseXml(DefaultMenuXml()));
    EXPECT_EQ(menu.GetName(), "MainMenu");
    EXPECT_EQ(menu.GetChildCount(), 9u);
    std::vector<std::string> names;
    int windowMenus = 0;
    CollectMenuActions(menu, names, windowMenus);
    EXPECT_EQ(windowMenus, 1);
    // The lower bound keeps the loop below from passing on an empty or nearly empty list.
    EXPECT_GT(names.size(), 30u);
    for (const std::string& name : names) {
        EXPECT_NE(actions.FindAction(name), nullptr) << name;
    }

    CXmlTreeNode toolbars;
    ASSERT_TRUE(toolbars.ParseXml(DefaultToolbarXml()));
    tXmlTreeNodePtr bar = toolbars.GetChild("Toolbar");
    ASSERT_TRUE(bar.Get());
    EXPECT_EQ(bar->GetChildValue("Caption"), "System");
    int buttons = 0;
    for (std::size_t i = 0; i < bar->GetChildCount(); ++i) {
        tXmlTreeNodePtr button = bar->GetChildAt(i);
        if (button->GetName() != "Button") {
            continue;
        }
        ++buttons;
        EXPECT_NE(actions.FindAction(button->GetChildValue("ActionName")), nullptr) << button->GetChildValue("ActionName");
        for (std::size_t k = 0; k < button->GetChildCount(); ++k) {
            tXmlTreeNodePtr item = button->GetChildAt(k);
            // A value of "-" names no action, so it is left out of the lookup.
            if (item->GetName() == "Item" && item->GetValue() != "-") {
                EXPECT_NE(actions.FindAction(item->GetValue()), nullptr) << item->GetValue();
            }
        }
        if (button->GetChildValue("Style") == "6") {
            EXPECT_EQ(button->GetChildValue("ListActionName"), "ActionFilterAndChangeSharpening");
        }
    }
    EXPECT_EQ(buttons, 16);
}

TEST(BuiltInDocuments, SettingsVariantsDifferInThreeValues)
{
    CXmlTreeNode requant;
    CXmlTreeNode quentar;
    ASSERT_TRUE(requant.ParseXml(DefaultSettingsXml(false)));
    ASSERT_TRUE(quentar.ParseXml(DefaultSettingsXml(true)));
    EXPECT_EQ(requant.GetName(), "Settings");
    tXmlTreeNodePtr rg = requant.GetChild("General");
    tXmlTreeNodePtr qg = quentar.GetChild("General");
    EXPECT_EQ(rg->GetChildValue("bg_top_color"), "0x00000000");
    EXPECT_EQ(qg->GetChildValue("bg_top_color"), "0x0000001C");
    EXPECT_EQ(rg->GetChildValue("bg_bottom_color"), "0x00643107");
    EXPECT_EQ(qg->GetChildValue("bg_bottom_color"), "0x000E075A");
    EXPECT_EQ(qg->GetChildValue("image_dialog_rows"), "pan\\ceph\\intra\\fms\\photo\\cbct");
    EXPECT_EQ(rg->GetChildValue("image_dialog_rows"), "pan\\ceph\\intra\\fms\\photo\\volumetric_tomography\\cbct");
    // Everything else is the same: the texts differ exactly at those values.
    std::string r = DefaultSettingsXml(false);
    std::string q = DefaultSettingsXml(true);
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"0x0000001C", "0x00000000"}, {"0x000E075A", "0x00643107"},
             {"photo\\cbct", "photo\\volumetric_tomography\\cbct"}}) {
        // This replaces the first occurrence of the value. If a value is absent, find gives npos
        // and replace throws std::out_of_range, so a changed default cannot slip through. After
        // the three replacements the second variant must equal the first character for character.
        q.replace(q.find(from), from.size(), to);
    }
    EXPECT_EQ(q, r);
}

TEST(BuiltInDocuments, SettingsContentThatOthersReadBack)
{
    CXmlTreeNode doc;
    ASSERT_TRUE(doc.ParseXml(DefaultSettingsXml(false)));
    tXmlTreeNodePtr main = doc.GetChild("MainForm");
    EXPECT_EQ(main->GetChildValue("Width"), "640");
    EXPECT_EQ(main->GetChildValue("Maximized"), "1");
    tXmlTreeNodePtr pan = doc.GetChild("FormManager")->GetChild("projection");
    EXPECT_EQ(pan->GetChildValue("cascade_position_x"), "598");
    EXPECT_EQ(pan->GetChildValue("zoom"), "33");
    tXmlTreeNodePtr general = doc.GetChild("General");
    EXPECT_EQ(general->GetChild("intra_defaults")->GetChild("linear_preset")->GetChildValue("gamma"), "0.69");
    EXPECT_EQ(general->GetChild("dicom_anonymize_tags")->GetChild("anonymize_tags")->GetChildCount(), 146u);
    // The second argument comes back when the node is absent, which shows that the defaults carry
    // no show_slot_titles.
    EXPECT_EQ(general->GetChildValue("show_slot_titles", "missing"), "missing");
    tXmlTreeNodePtr colormaps = doc.GetChild("colormaps");
    ASSERT_EQ(colormaps->GetChildCount(), 11u);
    // The first two colormaps are read by position, so reordering them in the settings breaks
    // these checks.
    std::string hotRed = colormaps->GetChildAt(0)->GetChildValue("RedChannel");
    EXPECT_EQ(hotRed.size(), 512u);
    EXPECT_EQ(hotRed.substr(0, 8), "0305080b");
    std::string coolBlue = colormaps->GetChildAt(1)->GetChildValue("BlueChannel");
    EXPECT_EQ(coolBlue, std::string(512, 'f'));
    tXmlTreeNodePtr print = doc.GetChild("print_settings");
    EXPECT_EQ(print->GetChild("scale_factors")->GetChildCount(), 7u);
    EXPECT_EQ(doc.GetChildValue("SoftwareVersion"), "8.1.0.1");
}
