// libFuzzer harness of the toolbar and menu documents: the input is read as
// the toolbar layout (with the same text as the stored placements), as the
// menu layout whose captions get their accelerators, and as a placement
// document a moved toolbar is written into and read back from.
#include <string>
#include <vector>

#include "controls/MenuAccelerators.h"
#include "controls/ToolbarXml.h"
#include "shell/DefaultXml.h"

#include "d32/LoaderFuzz.h"

namespace {

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "toolbars.xml", DefaultToolbarXml());
    loaderfuzz::WriteSeed(folder, "menu.xml", DefaultMenuXml());
    loaderfuzz::WriteSeed(
        folder, "placement.xml",
        "<Toolbars><Toolbar><Caption>Standard</Caption><Visible>1</Visible><Docking>5</Docking>"
        "<FloatLeft>-2147483648</FloatLeft><FloatTop> 12 </FloatTop><FloatWidth>x</FloatWidth><DockPos>3</DockPos>"
        "<DockRow>1</DockRow><Button><Value>a</Value><Style>263</Style><Text1>one</Text1><Text10>ten</Text10>"
        "<DefaultWidth>3</DefaultWidth><MaxSelection>-1</MaxSelection></Button></Toolbar>"
        "<Item><Type>2</Type><Value>&amp;File</Value><Item><Value>Open</Value></Item><Item><Type>1</Type></Item>"
        "<Item><Type>3</Type><Value>Window</Value><Item><Value>&amp;&amp;</Value></Item></Item></Item></Toolbars>");
}

// The menu levels as the toolbar container builds them: submenus and the
// window menu carry their items, the other menu kinds none.
void ReadMenuLevel(const CXmlTreeNode& parent, std::vector<TRQMenuCaptionNode>& level, int depth)
{
    for (int i = 0;; ++i) {
        tXmlTreeNodePtr item = parent.GetChild("Item", i);
        if (item.Get() == nullptr) break;
        TRQMenuCaptionNode node;
        node.PlainCaption = ChildText(*item, "Value");
        const int type = MenuItemType(*item);
        node.Separator = type == rqmtSeparator;
        if ((type == rqmtSubmenu || type == rqmtWindowMenu) && depth < 64) ReadMenuLevel(*item, node.Children, depth + 1);
        level.push_back(std::move(node));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CSafePtr<CXmlTreeNode> layout = ParseToolbarXml(text);
    CSafePtr<CXmlTreeNode> placements = ParseToolbarXml(text);
    for (int n = 0;; ++n) {
        tXmlTreeNodePtr element = layout->GetChild("Toolbar", n);
        if (element.Get() == nullptr) break;
        const std::string caption = ChildText(*element, "Caption");
        tXmlTreeNodePtr placed = FindToolbarPlacement(*placements, caption);
        TRQToolbarInfo info;
        GetToolbarInfo(*element, placed.Get(), info);
        (void)MenuBarDockIndex(info.Docking);
        if (placed.Get()) {
            TRQToolbarPlacement moved;
            moved.Visible = !info.Visible;
            moved.Docking = (info.Docking + 1) % 5;
            moved.FloatLeft = info.FloatLeft;
            moved.FloatWidth = info.FloatWidth + 1;
            (void)SaveToolbarSettings(*placed, moved);
        }
    }
    volatile std::size_t sink = placements->GetXml().size();
    (void)sink;

    std::vector<TRQMenuCaptionNode> menu;
    ReadMenuLevel(*layout, menu, 0);
    GenerateShortCuts(menu);
    return 0;
}
