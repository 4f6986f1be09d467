/*
 * Holds the state and rules of the implant form without any widgets: a two-level tree of groups
 * and implants, the current selection, the preview lines and the fields for a new custom implant.
 * DoShow builds the group nodes, and a group's implants are fetched through OnRefreshGroup when
 * its node is first expanded or searched. Tree nodes carry just names; UpdateSelectedImplant
 * resolves the selected node to XML by looking up group and implant name in LoadedImplants. Adding
 * and deleting change the group's XML first, then ask OnUpdateGroup to store it, and undo the
 * change when that fails. Selected is a raw pointer into the tree, so it has to be cleared before
 * or together with the node it points to.
 */
#include "overlay/ImplantDialogForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "graphics/GraphicImplant.h"
#include "settings/ValueConversions.h"

// Returns -1, 0 or 1. Bytes are compared unsigned, so those above 127 sort after ASCII, and a
// shorter text comes before a longer one that begins with it: "Hip" is less than "hip 2".
int CompareTextIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

TOVGImplantTreeNode* TOVGImplantTreeNode::AddChild(const std::string& text)
{
    auto child = std::make_unique<TOVGImplantTreeNode>();
    child->Text = text;
    child->Parent = this;
    Children.push_back(std::move(child));
    // The tree owns the node through its unique_ptr, so this pointer stays valid while further
    // children are added and ends when the node is erased.
    return Children.back().get();
}

void MarkImplantGroup(const tXmlTreeNodePtr& implant, const std::string& name)
{
    if (!implant.Get())
        return;
    std::size_t pos = 0;
    // A group name already present is kept. FindLoadedImplant passes over implants that have none,
    // so each implant is marked before it can be looked up.
    if (!implant->FindChild("ImplantGroupDisplayName", true, nullptr, 0, pos))
        implant->SetAttributeChildValue("ImplantGroupDisplayName", name);
}

namespace {

std::string GroupName(const TImplantGroupPtr& group)
{
    return group.Get() ? group->GetImplantGroupDisplayName() : std::string();
}

tXmlTreeNodePtr GroupXml(const TImplantGroupPtr& group)
{
    return group.Get() ? group->GetXmlPtr() : tXmlTreeNodePtr();
}

bool ParseSize(const std::string& text, double& value)
{
    value = 0.0;
    if (!TryStrToFloatAnySeparator(text, value, 0.0)) {
        value = 0.0;
        return false;
    }
    return true;
}

void AppendNumber(std::string& out, double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point on any system: 12.5 becomes
    // "12.500". A value too long for the buffer is written as zero.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (ec == std::errc())
        out.append(buffer, end);
    else
        out += "0.000";
}

}  // namespace

TOVGImplantDialogFormModel::TOVGImplantDialogFormModel() = default;

TOVGImplantDialogFormModel::~TOVGImplantDialogFormModel()
{
    Selected = nullptr;
    Tree.clear();
    GroupDataList.clear();
}

bool TOVGImplantDialogFormModel::IsNumberEditChar(char c)
{
    // Backspace has to pass or the edit could not be corrected. Both decimal separators are
    // allowed because ParseSize takes either; a minus sign is not.
    return (c >= '0' && c <= '9') || c == '\b' || c == ',' || c == '.';
}

void TOVGImplantDialogFormModel::DoShow()
{
    // Stable sort by display name, without letter case.
    std::vector<TImplantGroupPtr> groups(ImplantGroups.begin(), ImplantGroups.end());
    std::vector<std::string> names;
    // The names are read once here, and indices are sorted instead of the groups, so the
    // comparison does not ask a group for its name again and again.
    for (const TImplantGroupPtr& g : groups)
        names.push_back(GroupName(g));
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return CompareText(names[a], names[b]) < 0; });
    ImplantGroups.clear();
    for (std::size_t i : order)
        ImplantGroups.push_back(groups[i]);

    // Built once: showing the model again keeps the existing nodes and what they have loaded.
    if (!ImplantGroups.empty() && Tree.empty()) {
        for (const TImplantGroupPtr& group : ImplantGroups) {
            auto data = std::make_unique<TOVGImplantGroupData>();
            auto node = std::make_unique<TOVGImplantTreeNode>();
            node->Text = GroupName(group);
            // Node and data point at each other with raw pointers; Tree owns the one and
            // GroupDataList the other, so both lists have to live equally long.
            node->Data = data.get();
            data->Node = node.get();
            data->Group = group;
            // The placeholder gives the unloaded group a child, and LoadGroupImplants replaces it.
            node->AddChild(kImplantLoadingText);
            GroupDataList.push_back(std::move(data));
            Tree.push_back(std::move(node));
        }
    }
    // The preselection may load its group right here. If its node is not found, Selected is null
    // and SelectedImplant stays as it was handed in.
    SelectImplantNode(SelectedImplant);
    if (Selected) {
        UpdateSelectedImplant();
        UpdatePreview();
    }
    UpdateControls();
    ModelChanged();
}

bool TOVGImplantDialogFormModel::Expanding(TOVGImplantTreeNode* node)
{
    if (!node)
        return false;
    // Implant nodes have nothing to load, so only group nodes go to LoadGroup, whose failure
    // refuses the expansion.
    if (node->Level() != 0)
        return true;
    const bool allowed = LoadGroup(node);
    ModelChanged();
    return allowed;
}

bool TOVGImplantDialogFormModel::LoadGroup(TOVGImplantTreeNode* node)
{
    if (!node || node->Level() != 0 || !node->Data)
        return false;
    TOVGImplantGroupData& data = *node->Data;
    // A group is fetched successfully once; after a failure Loaded stays false and the placeholder
    // stays in place, so the next attempt asks the handler again.
    if (data.Loaded)
        return true;
    bool ok = false;
    if (OnRefreshGroup)
        OnRefreshGroup(this, data.Group, ok);
    data.Loaded = ok;
    if (ok) {
        // The name is read again, since the refresh may have changed it; FindLoadedImplant later
        // compares this text with the name marked on the implants.
        node->Text = GroupName(data.Group);
        LoadGroupImplants(node, data.Group);
    }
    return data.Loaded;
}

void TOVGImplantDialogFormModel::LoadGroupImplants(TOVGImplantTreeNode* node, const TImplantGroupPtr& group)
{
    // Has to come before the children are cleared, or Selected would point to a freed node.
    if (Selected && Selected->Parent == node)
        Selected = nullptr;
    node->Children.clear();
    const tXmlTreeNodePtr xml = GroupXml(group);
    const std::string groupName = GroupName(group);
    if (!xml.Get())
        return;
    for (const tXmlTreeNodePtr& implant : xml->GetMatchingChildren("graphic")) {
        // Marking first ties the XML to this group, so equal display names in two groups can be
        // told apart.
        MarkImplantGroup(implant, groupName);
        LoadedImplants.push_back(implant);
        node->AddChild(implant->GetAttributeChildValue("displayname"));
    }
}

void TOVGImplantDialogFormModel::SelectNode(TOVGImplantTreeNode* node) { Selected = node; }

// Finds the node by group and display name, both compared exactly, loading same-named groups one
// after the other until one holds the implant. An empty reference or a missing name leaves the
// selection alone; a search without a hit clears it.
void TOVGImplantDialogFormModel::SelectImplantNode(const tXmlTreeNodePtr& xml)
{
    if (!xml.Get())
        return;
    const std::string name = xml->GetAttributeChildValue("displayname");
    const std::string group = xml->GetAttributeChildValue("ImplantGroupDisplayName");
    if (name.empty() || group.empty())
        return;
    // Gathered before the loop below, because LoadGroup can rewrite a root's Text.
    std::vector<TOVGImplantTreeNode*> candidates;
    for (const auto& root : Tree)
        if (root->Text == group)
            candidates.push_back(root.get());
    TOVGImplantTreeNode* found = nullptr;
    for (TOVGImplantTreeNode* candidate : candidates) {
        if (!LoadGroup(candidate))
            continue;
        for (const auto& child : candidate->Children)
            if (child->Text == name) {
                found = child.get();
                break;
            }
        if (found)
            break;
    }
    SelectNode(found);
}

// Moves the tree selection and the enabled states but not SelectedImplant or the preview, which
// follow in Click or KeyUp.
void TOVGImplantDialogFormModel::SelectionChanged(TOVGImplantTreeNode* node)
{
    Selected = node;
    UpdateControls();
}

void TOVGImplantDialogFormModel::Click()
{
    // A click on a group node keeps the implant chosen before, whereas KeyUp resets it there.
    if (Selected && Selected->Level() == 1) {
        UpdateSelectedImplant();
        UpdatePreview();
    }
    UpdateControls();
}

void TOVGImplantDialogFormModel::KeyUp()
{
    UpdateSelectedImplant();
    UpdatePreview();
    UpdateControls();
}

void TOVGImplantDialogFormModel::DoubleClick(double now) { LastDoubleClickTime = now; }

void TOVGImplantDialogFormModel::MouseUp(bool leftButton, double now)
{
    // Closing waits for the button release after the double click. With a double click at 10.0, a
    // release at 10.1 confirms (10.0 > 9.9) and one at 10.3 does not (10.0 < 10.1).
    if (Selected && Selected->Level() == 1 && leftButton && LastDoubleClickTime > now - 0.2)
        OkClick();
}

tXmlTreeNodePtr TOVGImplantDialogFormModel::FindLoadedImplant(const std::string& group,
                                                              const std::string& implant) const
{
    for (const tXmlTreeNodePtr& node : LoadedImplants) {
        std::size_t pos = 0;
        // Both names must exist as children before their values are compared; the first match in
        // loading order wins.
        if (!node.Get() || !node->FindChild("ImplantGroupDisplayName", true, nullptr, 0, pos) ||
            !node->FindChild("displayname", true, nullptr, 0, pos))
            continue;
        if (SameText(node->GetAttributeChildValue("ImplantGroupDisplayName"), group) &&
            SameText(node->GetAttributeChildValue("displayname"), implant))
            return node;
    }
    return tXmlTreeNodePtr();
}

TImplantGroupPtr TOVGImplantDialogFormModel::FindImplantGroup(const std::string& name) const
{
    for (const TImplantGroupPtr& group : ImplantGroups)
        if (SameText(GroupName(group), name))
            return group;
    return TImplantGroupPtr();
}

// Resolves the selected implant node to its loaded XML. A group node, no selection or an unknown
// name, such as the loading placeholder, resets SelectedImplant and answers false.
bool TOVGImplantDialogFormModel::UpdateSelectedImplant()
{
    if (Selected && Selected->Level() == 1) {
        tXmlTreeNodePtr found = FindLoadedImplant(Selected->Parent->Text, Selected->Text);
        if (found.Get()) {
            SelectedImplant = found;
            return true;
        }
    }
    SelectedImplant.Reset();
    return false;
}

// Maps outline lines to pixels with one scale for both axes, so proportions are kept. The smallest
// y lands on row 0 and x = 0 on the middle column. For a line from (-10,0) to (10,40) in 104 x 84,
// W is 100 and H is 80; the scale is the smaller of 80/40 = 2 and 100/20 = 5, so the result runs
// from (30,0) to (70,80).
std::vector<TOVGPreviewLine> ComputeImplantPreview(const std::list<CGLine>& lines, int width, int height)
{
    std::vector<TOVGPreviewLine> out;
    if (lines.empty())
        return out;
    double minY = 0, maxY = 0, maxAbsX = 0;
    bool first = true;
    for (const CGLine& line : lines)
        for (const CGPoint* p : {&line.start, &line.end}) {
            // A single NaN or infinite coordinate gives an empty preview, since it would spoil the
            // scale and the casts to int.
            if (!std::isfinite(p->x) || !std::isfinite(p->y))
                return out;
            if (first) {
                minY = maxY = p->y;
                first = false;
            }
            // The y range starts from the first point, not from 0, so an outline far from the
            // origin still fills the height. x is measured from 0, which keeps the reference
            // column centred.
            minY = std::min(minY, p->y);
            maxY = std::max(maxY, p->y);
            maxAbsX = std::max(maxAbsX, std::fabs(p->x));
        }
    const double W = width - 4.0;
    const double H = height - 4.0;
    if (W <= 0 || H <= 0)
        return out;
    // One scale that fits the height span into H and both sides of the
    // reference column into W / 2 each.
    double scale = HUGE_VAL;
    if (maxY - minY > 0)
        scale = H / (maxY - minY);
    if (maxAbsX > 0)
        scale = std::min(scale, W / (2.0 * maxAbsX));
    // If all points share one y and have x = 0, neither limit applied and the scale is still
    // infinite, so nothing is drawn.
    if (!std::isfinite(scale) || scale <= 0)
        return out;
    for (const CGLine& line : lines) {
        TOVGPreviewLine l;
        l.x1 = static_cast<int>(line.start.x * scale + W * 0.5);
        l.y1 = static_cast<int>((line.start.y - minY) * scale);
        l.x2 = static_cast<int>(line.end.x * scale + W * 0.5);
        l.y2 = static_cast<int>((line.end.y - minY) * scale);
        out.push_back(l);
    }
    return out;
}

void TOVGImplantDialogFormModel::UpdatePreview()
{
    // Cleared first, so that an empty selection leaves an empty preview.
    PreviewLines.clear();
    if (SelectedImplant.Get()) {
        CGraphicImplant implant;
        implant.ReadXml(SelectedImplant);
        PreviewLines = ComputeImplantPreview(implant.GetLines(), PreviewWidth, PreviewHeight);
    }
}

// Derives the enabled states from the lock, the selection and the edit texts. It has to run after
// any change to these; the setters and event methods end with it.
void TOVGImplantDialogFormModel::UpdateControls()
{
    EditsEnabled = CustomGroupLocked;
    AddNewEnabled = CustomGroupLocked && IsCustomImplantValid();
    // The custom group is found without letter case, as the dialog finds it.
    DeleteEnabled = CustomGroupLocked && Selected && Selected->Level() == 1 &&
                    SameText(Selected->Parent->Text, kCustomImplantsGroupName);
    OkEnabled = Selected && Selected->Level() == 1;
}

bool TOVGImplantDialogFormModel::IsCustomImplantValid() const
{
    double width = 0, height = 0;
    if (!ParseSize(WidthText, width) || !ParseSize(HeightText, height))
        return false;
    // The name needs one character that is not blank, but it is stored untrimmed.
    return !TrimText(NameText).empty() && width > 0.01 && height > 0.01;
}

// A closed rectangle of five points, the last repeating the first, centred on x = 0 with a tenth
// of its height at negative y. For w = 10 and h = 50 the corners are (-5,-5), (5,-5), (5,45) and
// (-5,45); the text begins with "(-5.000;-5.000;0.000)".
std::string TOVGImplantDialogFormModel::BuildOutlinePoints(double w, double h)
{
    const double half = 0.5 * w;
    const double tenth = 0.1 * h;
    const CGPoint points[] = {{-half, -tenth}, {w - half, -tenth}, {w - half, h - tenth}, {-half, h - tenth},
                              {-half, -tenth}};
    std::string text;
    for (const CGPoint& p : points) {
        text += '(';
        AppendNumber(text, p.x);
        text += ';';
        AppendNumber(text, p.y);
        text += ';';
        AppendNumber(text, 0.0);
        text += ')';
    }
    return text;
}

tXmlTreeNodePtr TOVGImplantDialogFormModel::BuildCustomImplantXml() const
{
    // The parse results are not checked here: AddNewClick asks IsCustomImplantValid first. A text
    // that does not parse would count as size 0.
    double width = 0, height = 0;
    ParseSize(WidthText, width);
    ParseSize(HeightText, height);
    tXmlTreeNodePtr node(new CXmlTreeNode("graphic"));
    node->AttributeValueRef("type") = "Implant";
    const std::pair<const char*, std::string> children[] = {
        {"displayname", NameText},   {"ref_x", "0.0"},
        {"ref_y", "0.0"},            {"measure_unit", "mm"},
        {"rotation_angle", "0.0"},   {"pen_style", "0"},
        {"pen_width", "1"},          {"pen_color", "0X00FF0000"},
        {"points", BuildOutlinePoints(width, height)}};
    for (const auto& [name, value] : children) {
        // Appended in this order, the value set even when it is empty.
        const std::size_t pos = node->AppendChild(name, true);
        node->GetChildAt(pos)->SetText(value);
    }
    return node;
}

TOVGImplantTreeNode* TOVGImplantDialogFormModel::CustomGroupNode(const TImplantGroupPtr& group) const
{
    // The group node of the custom group record itself (a same-named node of
    // another level or another group is not it).
    for (const auto& root : Tree)
        if (root->Data && root->Data->Group.Get() == group.Get())
            return root.get();
    // Falls back to the name when no node holds this very record.
    for (const auto& root : Tree)
        if (SameText(root->Text, kCustomImplantsGroupName))
            return root.get();
    return nullptr;
}

bool TOVGImplantDialogFormModel::FireUpdate(const TImplantGroupPtr& group)
{
    bool ok = false;
    if (OnUpdateGroup)
        OnUpdateGroup(this, group, ok);
    return ok;
}

// Appends the node itself, not a copy, so the caller can take it out again by the same pointer
// when the update answers false.
bool TOVGImplantDialogFormModel::AddImplantToGroup(const TImplantGroupPtr& group, const tXmlTreeNodePtr& implant)
{
    const tXmlTreeNodePtr xml = GroupXml(group);
    if (implant.Get() && xml.Get()) {
        xml->SetModified(true);
        xml->AppendNode(implant);
    }
    return FireUpdate(group);
}

void TOVGImplantDialogFormModel::AddNewClick()
{
    if (IsCustomImplantValid()) {
        TImplantGroupPtr group = FindImplantGroup(kCustomImplantsGroupName);
        if (!group.Get()) {
            ShowMessage("Couldn't find custom implant group");
        } else {
            TOVGImplantTreeNode* groupNode = CustomGroupNode(group);
            // The node is added before the store is tried, and the pointer is kept so that a
            // failure can remove exactly this one, even among equal names.
            TOVGImplantTreeNode* added = groupNode ? groupNode->AddChild(NameText) : nullptr;
            const tXmlTreeNodePtr previous = SelectedImplant;
            tXmlTreeNodePtr implant = BuildCustomImplantXml();
            // A deep copy (not through the XML text, which would trim the
            // blanks a name may begin or end with).
            tXmlTreeNodePtr copy(new CXmlTreeNode(*implant));
            // The copy serves as selection and lookup entry while the original goes into the
            // group. The group name is marked on the copy, so the original is handed to the update
            // without it.
            SelectedImplant = copy;
            LoadedImplants.push_back(copy);
            MarkImplantGroup(SelectedImplant, kCustomImplantsGroupName);
            if (!AddImplantToGroup(group, implant)) {
                // Not stored: take it out again, so that the tree shows what
                // the library holds and a later update does not store it.
                const tXmlTreeNodePtr xml = GroupXml(group);
                if (xml.Get())
                    xml->RemoveNode(implant);
                if (added && groupNode) {
                    auto& children = groupNode->Children;
                    for (auto it = children.begin(); it != children.end(); ++it)
                        if (it->get() == added) {
                            // Cleared before the erase frees the node.
                            if (Selected == added)
                                Selected = nullptr;
                            children.erase(it);
                            break;
                        }
                }
                LoadedImplants.erase(std::remove_if(LoadedImplants.begin(), LoadedImplants.end(),
                                                    [&](const tXmlTreeNodePtr& p) { return p.Get() == copy.Get(); }),
                                     LoadedImplants.end());
                SelectedImplant = previous;
                ShowMessage("Save failed.");
            }
        }
    }
    // The fields are emptied in each case, also after a failed save or an invalid entry.
    NameText.clear();
    WidthText.clear();
    HeightText.clear();
    UpdateControls();
    // Selects the new implant on success and the previous one after a failure. If the group was
    // not loaded yet, this loads it and rebuilds its children.
    SelectImplantNode(SelectedImplant);
    if (Selected) {
        UpdateSelectedImplant();
        UpdatePreview();
    }
    UpdateControls();
    ModelChanged();
}

// Removes the first implant of that name from LoadedImplants and from the group's XML, then asks
// for the update. On failure both entries return to their old positions: a child taken from index
// 2 goes back to index 2, so the order of the group is unchanged.
bool TOVGImplantDialogFormModel::RemoveImplantFromGroup(const TImplantGroupPtr& group, const std::string& name)
{
    // What is taken out, to be put back where it was when the update fails.
    tXmlTreeNodePtr loaded = FindLoadedImplant(GroupName(group), name);
    std::size_t loadedIndex = LoadedImplants.size();
    for (std::size_t i = 0; i < LoadedImplants.size(); ++i)
        if (LoadedImplants[i].Get() == loaded.Get() && loaded.Get()) {
            loadedIndex = i;
            LoadedImplants.erase(LoadedImplants.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    const tXmlTreeNodePtr xml = GroupXml(group);
    tXmlTreeNodePtr removed;
    std::size_t removedIndex = 0;
    if (xml.Get() && xml->GetChildren()) {
        tXmlTreeNodeList& children = *xml->GetChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            const tXmlTreeNodePtr& child = children[i];
            // Attribute children share this list with the implants, so they are ruled out before
            // the name is compared.
            if (child.Get() && !child->IsAttributeChild() && child->GetName() == "graphic" &&
                child->GetAttributeChildValue("displayname") == name) {
                removed = child;
                removedIndex = i;
                children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
                xml->SetModified(true);
                break;
            }
        }
    }
    if (FireUpdate(group))
        return true;
    // Not stored: the group's XML and the loaded implants as they were.
    if (removed.Get() && xml.Get()) {
        tXmlTreeNodeList& children = *xml->GetChildren();
        // The index is capped at the current size, because the update handler may have shortened
        // the list.
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(removedIndex, children.size())),
                        removed);
    }
    if (loaded.Get())
        LoadedImplants.insert(LoadedImplants.begin() + static_cast<std::ptrdiff_t>(loadedIndex), loaded);
    return false;
}

void TOVGImplantDialogFormModel::DeleteClick()
{
    if (Selected && Selected->Parent && SameText(Selected->Parent->Text, kCustomImplantsGroupName)) {
        TImplantGroupPtr group = FindImplantGroup(kCustomImplantsGroupName);
        // The name is passed by reference to the node's own text, so the node may be erased only
        // after this call returns.
        if (RemoveImplantFromGroup(group, Selected->Text)) {
            auto& siblings = Selected->Parent->Children;
            for (auto it = siblings.begin(); it != siblings.end(); ++it)
                if (it->get() == Selected) {
                    siblings.erase(it);
                    break;
                }
            // The node was freed just above, and UpdateControls reads Selected next.
            Selected = nullptr;
        } else {
            ShowMessage("Delete failed.");
        }
    }
    UpdateControls();
    ModelChanged();
}

void TOVGImplantDialogFormModel::OkClick()
{
    // Resolved anew from the tree, so the answer matches the selected node and not an earlier
    // click. On a group node the form stays open with the message.
    if (UpdateSelectedImplant()) {
        HideAndCloseOk();
        return;
    }
    ShowMessage("Failed to set selected implant.");
}

void TOVGImplantDialogFormModel::SetNameText(const std::string& text)
{
    NameText = text;
    // Runs on each edit, so the add button follows the texts as they become valid or invalid.
    UpdateControls();
}

void TOVGImplantDialogFormModel::SetWidthText(const std::string& text)
{
    WidthText = text;
    UpdateControls();
}

void TOVGImplantDialogFormModel::SetHeightText(const std::string& text)
{
    HeightText = text;
    UpdateControls();
}
