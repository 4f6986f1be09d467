/*
 * Turns toolbar and menu XML into plain records and writes toolbar placements back into their
 * elements. A caller parses a document, looks up the placement by caption and passes it with the
 * layout element to the toolbar reader, which reads each button in turn. Missing or unreadable
 * numbers become defaults instead of errors; the record readers return false only for an element
 * of the wrong name. The menu bar's placement goes through the settings wrapper instead of XML.
 */
#include "controls/ToolbarXml.h"

#include "settings/IniWrapper.h"
#include "settings/ValueConversions.h"

CSafePtr<CXmlTreeNode> ParseToolbarXml(const std::string& text)
{
    CSafePtr<CXmlTreeNode> tree(new CXmlTreeNode());
    if (TrimText(text).empty()) {
        return tree;
    }
    if (!tree->ParseXml(text, true)) {
        // A fresh tree replaces the one used for parsing, so nothing a failed parse may have left
        // in it reaches the caller.
        tree = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    }
    return tree;
}

std::string ChildText(const CXmlTreeNode& node, const std::string& name)
{
    return node.GetChildValue(name);
}

int ChildInteger(const CXmlTreeNode& node, const std::string& name, int defaultValue, bool trim)
{
    std::string text = ChildText(node, name);
    if (trim) {
        text = TrimText(text);
    }
    int value = defaultValue;
    // The default is returned explicitly on failure, so the result does not depend on what a
    // failed parse leaves in value.
    if (text.empty() || !TryParseInt(text, value)) {
        return defaultValue;
    }
    return value;
}

// Values outside a byte wrap instead of being rejected: 261 gives 5 and 200 gives -56. A button
// whose Style is 261 is therefore read as a multi-action button.
std::int8_t LowSignedByte(int value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu));
}

bool GetButtonInfo(const CXmlTreeNode& button, TRQToolButtonInfo& info)
{
    if (TrimText(button.GetName()) != "Button") {
        return false;
    }
    // The reset comes after the name check: a rejected element leaves the caller's record
    // untouched, an accepted one starts without texts or sizes from an earlier button.
    info = TRQToolButtonInfo();
    info.ActionName = ChildText(button, "ActionName");
    info.Style = LowSignedByte(ChildInteger(button, "Style", 0));
    info.Visible = true;
    if (info.Style == rqtbsMultiSelect) {
        info.Texts[0] = ChildText(button, "ListActionName");
    } else if (info.Style == rqtbsMultiAction) {
        for (int i = 0; i < kToolButtonTextCount; ++i) {
            tXmlTreeNodePtr item = button.GetChild("Item", i);
            // The first missing Item ends the list, and the remaining texts stay empty. Items
            // beyond the tenth are not read.
            if (item.Get() == nullptr) {
                break;
            }
            info.Texts[static_cast<std::size_t>(i)] = TrimText(item->GetValue());
        }
    } else if (info.Style == rqtbsGridSelect) {
        info.DefaultWidth = ChildInteger(button, "DefaultWidth", 3);
        info.DefaultHeight = ChildInteger(button, "DefaultHeight", 3);
        info.MaxWidth = ChildInteger(button, "MaxWidth", 255);
        info.MaxHeight = ChildInteger(button, "MaxHeight", 255);
        info.MinSelection = ChildInteger(button, "MinSelection", 0);
        info.MaxSelection = ChildInteger(button, "MaxSelection", 0);
    }
    return true;
}

bool GetToolbarInfo(const CXmlTreeNode& layout, const CXmlTreeNode* placement, TRQToolbarInfo& info)
{
    if (TrimText(layout.GetName()) != "Toolbar") {
        return false;
    }
    info = TRQToolbarInfo();
    info.Caption = ChildText(layout, "Caption");
    // Without a placement the toolbar keeps the record's defaults: hidden, floating, at 0, 0.
    if (placement) {
        // Only the text 1 shows the toolbar; a missing child or a word such as true leaves it
        // hidden.
        info.Visible = TrimText(ChildText(*placement, "Visible")) == "1";
        int docking = ChildInteger(*placement, "Docking", 0, true);
        // The range is checked on the full integer before narrowing. Narrowed first, 259 would
        // become 3 and pass as a valid dock; here it becomes 0, floating.
        info.Docking = static_cast<std::uint8_t>(docking >= 0 && docking <= 4 ? docking : 0);
        info.FloatLeft = ChildInteger(*placement, "FloatLeft", 0, true);
        info.FloatTop = ChildInteger(*placement, "FloatTop", 0, true);
        info.FloatWidth = ChildInteger(*placement, "FloatWidth", 0, true);
        info.DockPos = ChildInteger(*placement, "DockPos", 0, true);
        info.DockRow = ChildInteger(*placement, "DockRow", 0, true);
    }
    for (int i = 0;; ++i) {
        tXmlTreeNodePtr button = layout.GetChild("Button", i);
        if (button.Get() == nullptr) {
            break;
        }
        TRQToolButtonInfo buttonInfo;
        if (GetButtonInfo(*button, buttonInfo)) {
            info.Buttons.push_back(std::move(buttonInfo));
        }
    }
    return true;
}

tXmlTreeNodePtr FindToolbarPlacement(const CXmlTreeNode& placementRoot, const std::string& caption)
{
    tXmlTreeNodePtr found;
    for (int i = 0;; ++i) {
        tXmlTreeNodePtr candidate = placementRoot.GetChild("Toolbar", i);
        if (candidate.Get() == nullptr) {
            break;
        }
        if (SameTextIgnoringCase(ChildText(*candidate, "Caption"), caption)) {
            // The search goes on after a match, so a later duplicate caption replaces an earlier
            // one.
            found = candidate;
        }
    }
    return found;
}

namespace {

// Writes only when the text differs, so saving an unchanged placement does not mark the element as
// modified.
void SetChildText(CXmlTreeNode& element, const std::string& name, const std::string& value)
{
    tXmlTreeNodePtr& child = element.GetOrAddChild(name);
    if (child->GetValue() != value) {
        child->SetText(value);
        element.SetModified(true);
    }
}

}  // namespace

bool SaveToolbarSettings(CXmlTreeNode& element, const TRQToolbarPlacement& placement)
{
    if (TrimText(element.GetName()) != "Toolbar") {
        return false;
    }
    SetChildText(element, "Visible", placement.Visible ? "1" : "0");
    // Docking is written without a range check; GetToolbarInfo later reads anything outside 0 to 4
    // as floating.
    SetChildText(element, "Docking", std::to_string(placement.Docking));
    SetChildText(element, "FloatLeft", std::to_string(placement.FloatLeft));
    SetChildText(element, "FloatTop", std::to_string(placement.FloatTop));
    SetChildText(element, "FloatWidth", std::to_string(placement.FloatWidth));
    SetChildText(element, "DockPos", std::to_string(placement.DockPos));
    SetChildText(element, "DockRow", std::to_string(placement.DockRow));
    return true;
}

TRQMenuBarPlacement ReadMenuBarPlacement(TRQIniWrapper& settings, const std::string& section)
{
    TRQMenuBarPlacement placement;
    settings.ReadInteger(section, "Docking", placement.Docking, 3);
    settings.ReadInteger(section, "DockPos", placement.DockPos, 0);
    settings.ReadInteger(section, "DockRow", placement.DockRow, 0);
    return placement;
}

bool WriteMenuBarPlacement(TRQIniWrapper& settings, const std::string& section, const TRQMenuBarPlacement& placement)
{
    bool ok = settings.WriteInteger(section, "Docking", placement.Docking);
    // The write stands to the left of && so that it is attempted even after an earlier one failed;
    // the result is still false if one of the three fails.
    ok = settings.WriteInteger(section, "DockPos", placement.DockPos) && ok;
    ok = settings.WriteInteger(section, "DockRow", placement.DockRow) && ok;
    return ok;
}

int MenuBarDockIndex(int docking)
{
    // Only the low byte counts: 258 becomes 2 and gives index 1, while 0 and -1 (low byte 255)
    // fall back to index 2.
    int low = static_cast<int>(static_cast<unsigned>(docking) & 0xFFu);
    return low >= 1 && low <= 4 ? low - 1 : 2;
}

int MenuItemType(const CXmlTreeNode& item)
{
    return LowSignedByte(ChildInteger(item, "Type", 0));
}
