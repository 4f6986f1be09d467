/*
 * Turns the XML of a DICOM data set into an editable tree of nodes and back, and carries out the
 * user's adding, editing, deleting, restoring and moving on it. SetXml parses into nodes below a
 * hidden root node, and GetXml writes them out in their present order. In override mode the state
 * of a change lives on the top-level node: nested changes mark their topmost ancestor, and a
 * deleted top-level node that the original data set also holds stays in the tree with a status.
 * Load the tree first and the original second, because SetXml clears the original. Menu and mouse
 * handlers share the context node, which also serves as the node being dragged.
 */
#include "dicomnet/DcmXmlViewerModel.h"

#include "coretal/TextConversions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "coretal/XmlTreeNode.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomVR.h"
#include "settings/Translator.h"

namespace {
// Compares byte by byte without regard to case. The casts to unsigned char are needed because
// tolower is undefined for negative char values, which bytes of non-ASCII text can give.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "0X00ab" -> "0x00AB": the first two characters lower-cased, the next four
// upper-cased, anything beyond the sixth dropped.
std::string NormaliseNumber(const std::string& text)
{
    std::string t = TrimWhiteSpace(text);
    if (t.size() > 6)
        t.resize(6);
    // The first two characters are the "0x" prefix and go to lower case, the digits to upper case,
    // so that numbers from XML look like those HexWord makes: "0X7fe0" becomes "0x7FE0".
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        t[i] = static_cast<char>(i < 2 ? std::tolower(c) : std::toupper(c));
    }
    return t;
}

// Reads hexadecimal after a "0x" prefix and decimal otherwise, so "0x0010" gives 16 but "0010"
// gives 10. On failure value is left untouched.
bool ReadNumber(const std::string& text, std::uint16_t& value)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    long number = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        number = std::strtol(begin + 2, &end, 16);
    else
        number = std::strtol(begin, &end, 10);
    // The whole text must be consumed: "12a" stops at the "a" and is refused, as is "0x" alone,
    // which is read as decimal and stops at the "x". The range check keeps the later cast to 16
    // bits from cutting anything off.
    if (end == nullptr || *end != '\0' || end == begin || number < 0 || number > 0xFFFF)
        return false;
    value = static_cast<std::uint16_t>(number);
    return true;
}

// Writes the form the nodes store, for example 16 as "0x0010". That is six characters and the
// terminator, so the buffer of eight is enough for any 16-bit value.
std::string HexWord(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Orders by group, then by element. The values are widened to int before subtracting, so the
// difference can be negative and cannot overflow. Items have no tag of their own and compare equal
// to each other.
int CompareTags(const TDcmXmlViewerNode& a, const TDcmXmlViewerNode& b)
{
    const TDicomTag ta = a.Data.GetTag();
    const TDicomTag tb = b.Data.GetTag();
    if (ta.group != tb.group)
        return static_cast<int>(ta.group) - static_cast<int>(tb.group);
    return static_cast<int>(ta.element) - static_cast<int>(tb.element);
}
}  // namespace

const char* DcmXmlViewerCommandCaption(TDcmXmlViewerCommand command)
{
    switch (command) {
    case vcAddAttribute:
        return "Add attribute";
    case vcAddItem:
        return "Add item";
    case vcEditAttribute:
        return "Edit attribute";
    case vcDeleteSequence:
        return "Delete sequence";
    case vcDeleteItem:
        return "Delete item";
    case vcDeleteAttribute:
        return "Delete attribute";
    case vcRestoreOriginal:
        return "Restore original value";
    }
    return "";
}

// Parses the stored texts anew on each call, so Group and Element remain the only record of the
// tag. If either text cannot be read, the result is the empty tag and not a half-filled one.
TDicomTag TDcmXmlItemData::GetTag() const
{
    if (Type == xitItem)
        return {};
    std::uint16_t group = 0;
    std::uint16_t element = 0;
    if (!ReadNumber(Group, group) || !ReadNumber(Element, element))
        return {};
    return {group, element};
}

bool TDcmXmlItemData::IsDeleted() const { return SameText(Status, "deleted"); }
bool TDcmXmlItemData::IsOverridden() const { return SameText(Override, "image"); }

// Searches the parent's list, so the result is right only until the list next changes. The hidden
// root has no parent and gives -1.
int TDcmXmlViewerNode::GetIndex() const
{
    if (!Parent)
        return -1;
    for (std::size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

TDcmXmlViewerModel::TDcmXmlViewerModel() : Original(std::make_unique<TDcmXmlInfo>())
{
    // The editor calls back into ValidateValue while it is open, which relies on Adding and
    // EditParent having been set before. The captured this stays valid because the unique_ptr
    // member and the declared destructor leave the model neither copyable nor movable.
    Editor.OnValidate = [this](TDcmValueEditorModel*, std::string& value, bool& ok, TDicomTag tag) {
        ValidateValue(value, ok, tag);
    };
}

TDcmXmlViewerModel::~TDcmXmlViewerModel() = default;

void TDcmXmlViewerModel::SetDictionaryName(const std::string& name) { DictionaryName = name; }

void TDcmXmlViewerModel::TreeChanged()
{
    if (OnTreeChanged)
        OnTreeChanged(this);
}

void TDcmXmlViewerModel::SetChanged()
{
    if (OnChanged)
        OnChanged(this);
}

// Empties the tree but keeps the original data set, unlike SetXml. The two node pointers are reset
// first because the nodes they may point to are destroyed here.
void TDcmXmlViewerModel::Clear()
{
    ContextNode = nullptr;
    EditParent = nullptr;
    Root.Children.clear();
    TreeChanged();
}

// Makes a node's data from one XML element. For an element name other than the three handled here
// known becomes false, and AddChildren then skips that element with everything below it.
TDcmXmlItemData TDcmXmlViewerModel::BuildRecord(const CXmlTreeNode& element, bool& known) const
{
    TDcmXmlItemData data;
    known = true;
    const std::string& name = element.GetName();
    if (SameText(name, "dicom_sequence"))
        data.Type = xitSequence;
    else if (SameText(name, "dicom_item"))
        data.Type = xitItem;
    else if (SameText(name, "dicom_tag"))
        data.Type = xitTag;
    else {
        known = false;
        return data;
    }
    if (data.Type == xitItem)
        return data;
    data.Group = NormaliseNumber(element.AttributeValue("group"));
    data.Element = NormaliseNumber(element.AttributeValue("element"));
    const TDicomTag tag = data.GetTag();
    const TDicomDictionary& dictionary = GetDefaultDcmDictionary();
    data.XmlName = element.AttributeValue("name");
    // A name given in the XML wins; the dictionary, which answers 0 on success, only fills a gap.
    // The display name goes the other way: dictionary first, XML name as the fallback.
    if (data.XmlName.empty() && dictionary.GetTagXmlName(tag, data.XmlName) != 0)
        data.XmlName.clear();
    if (dictionary.GetTagName(tag, data.DisplayName) != 0 || data.DisplayName.empty())
        data.DisplayName = data.XmlName;
    data.VR = element.AttributeValue("vr");
    TDicomVR vr = vrUN;
    if (data.VR.empty() && dictionary.GetTagVR(tag, vr) == 0)
        data.VR = VrToText(vr);
    data.Override = element.AttributeValue("override");
    data.Status = element.AttributeValue("status");
    // Only plain attributes carry a value; the content of a sequence is held in its child nodes.
    if (data.Type == xitTag)
        data.Value = element.GetValue();
    return data;
}

// A null parent means the top level. The returned pointer stays valid when the list grows or is
// sorted, since the list holds owning pointers and the node itself does not move.
TDcmXmlViewerNode* TDcmXmlViewerModel::AddNode(TDcmXmlViewerNode* parent, const TDcmXmlItemData& data)
{
    TDcmXmlViewerNode* owner = Owner(parent);
    auto node = std::make_unique<TDcmXmlViewerNode>();
    node->Data = data;
    node->Parent = owner;
    owner->Children.push_back(std::move(node));
    return owner->Children.back().get();
}

void TDcmXmlViewerModel::AddChildren(const CXmlTreeNode& element, TDcmXmlViewerNode* parent)
{
    const tXmlTreeNodeList* children = element.GetChildren();
    if (!children)
        return;
    for (const auto& child : *children) {
        // Attributes can appear among an element's children and are passed over, as BuildRecord
        // has already read those it needs by name.
        if (!child.Get() || child->IsAttributeChild())
            continue;
        bool known = false;
        const TDcmXmlItemData data = BuildRecord(*child, known);
        if (!known)
            continue;
        TDcmXmlViewerNode* node = AddNode(parent, data);
        if (data.Type != xitTag)
            AddChildren(*child, node);
    }
}

void TDcmXmlViewerModel::SetXml(const std::string& xml)
{
    // The original belongs to the data set being replaced, so it goes too; SetOriginalXml has to
    // follow SetXml, not come before it.
    Original->Clear();
    CXmlTreeNode root;
    if (!xml.empty())
        root.ParseXml(xml);
    ContextNode = nullptr;
    EditParent = nullptr;
    Root.Children.clear();
    AddChildren(root, nullptr);
    if (OrderStyle == vosSortByTag)
        SortAll();
    TreeChanged();
}

// The reverse of BuildRecord, working down through the children. The display name is not written,
// as it is looked up again on loading. Override and status appear only when set, so an unchanged
// attribute carries neither.
tXmlTreeNodePtr TDcmXmlViewerModel::BuildElement(const TDcmXmlViewerNode* node) const
{
    const TDcmXmlItemData& d = node->Data;
    const char* name = d.Type == xitItem ? "dicom_item" : (d.Type == xitSequence ? "dicom_sequence" : "dicom_tag");
    tXmlTreeNodePtr element(new CXmlTreeNode(name));
    if (d.Type != xitItem) {
        element->AttributeValueRef("group") = d.Group;
        element->AttributeValueRef("element") = d.Element;
        element->AttributeValueRef("name") = d.XmlName;
        element->AttributeValueRef("vr") = d.VR;
        if (!d.Override.empty())
            element->AttributeValueRef("override") = d.Override;
        if (!d.Status.empty())
            element->AttributeValueRef("status") = d.Status;
    }
    if (d.Type == xitTag) {
        if (!d.Value.empty())
            element->SetCDataText(d.Value);
    } else {
        for (const auto& child : node->Children)
            element->AddChildNode(BuildElement(child.get()));
    }
    return element;
}

std::string TDcmXmlViewerModel::GetXml() const
{
    CXmlTreeNode root("dicom_item");
    for (const auto& child : Root.Children)
        root.AddChildNode(BuildElement(child.get()));
    return root.GetXml();
}

std::string TDcmXmlViewerModel::GetOriginalXml() const { return Original->GetXml(); }

void TDcmXmlViewerModel::SetOriginalXml(const std::string& xml) { Original->SetXml(xml); }

// The sort is stable, which matters for the items of a sequence: they all compare equal and must
// keep their order, since an item's position is part of the data.
void TDcmXmlViewerModel::SortChildren(TDcmXmlViewerNode* node)
{
    std::stable_sort(node->Children.begin(), node->Children.end(),
                     [](const auto& a, const auto& b) { return CompareTags(*a, *b) < 0; });
    for (auto& child : node->Children)
        SortChildren(child.get());
}

void TDcmXmlViewerModel::SortAll() { SortChildren(&Root); }

void TDcmXmlViewerModel::SetOrderStyle(TDcmXmlViewerOrderStyle style)
{
    if (style == OrderStyle)
        return;
    OrderStyle = style;
    // Changing to custom order leaves the nodes as they stand, so the user starts moving from the
    // sorted order; the earlier order is not brought back.
    if (style == vosSortByTag) {
        SortAll();
        TreeChanged();
    }
}

// Climbs until the parent is the hidden root, the only node without a parent of its own. A
// top-level node is therefore its own ancestor.
TDcmXmlViewerNode* TDcmXmlViewerModel::TopLevelAncestor(TDcmXmlViewerNode* node)
{
    if (!node)
        return nullptr;
    while (node->Parent && node->Parent->Parent)
        node = node->Parent;
    return node;
}

std::string TDcmXmlViewerModel::NodeText(const TDcmXmlViewerNode* node)
{
    const TDcmXmlItemData& d = node->Data;
    if (d.Type == xitItem)
        return "Item";
    // Cuts off the "0x" prefix, so group "0x0010" and element "0x0020" show as "0010,0020"
    // followed by the display name. A text of two characters or fewer gives an empty part.
    const std::string group = d.Group.size() > 2 ? d.Group.substr(2, 4) : std::string();
    const std::string element = d.Element.size() > 2 ? d.Element.substr(2, 4) : std::string();
    std::string text = group + "," + element + " " + d.DisplayName;
    if (d.Type == xitTag)
        text += ": " + d.Value;
    return text;
}

// The state comes from the top-level ancestor, so a whole branch shows it; deleted takes
// precedence over overridden. An attribute (2) below an overridden sequence gives 2 + 6 = 8, a
// deleted sequence 0 + 3 = 3.
int TDcmXmlViewerModel::ImageIndex(const TDcmXmlViewerNode* node)
{
    const TDcmXmlViewerNode* top = TopLevelAncestor(const_cast<TDcmXmlViewerNode*>(node));
    int offset = 0;
    if (top->Data.IsDeleted())
        offset = 3;
    else if (top->Data.IsOverridden())
        offset = 6;
    return static_cast<int>(node->Data.Type) + offset;
}

TDcmRgb TDcmXmlViewerModel::TextColor(const TDcmXmlViewerNode* node, bool selected) const
{
    if (EditMode != vemOverride)
        return {0, 0, 0};
    const TDcmXmlViewerNode* top = TopLevelAncestor(const_cast<TDcmXmlViewerNode*>(node));
    // Deleted is tested first and has one grey whether selected or not; the other states change
    // colour with the selection.
    if (top->Data.IsDeleted())
        return {192, 192, 192};
    if (top->Data.IsOverridden())
        return selected ? TDcmRgb{166, 202, 240} : TDcmRgb{0, 0, 255};
    return selected ? TDcmRgb{255, 255, 255} : TDcmRgb{0, 0, 0};
}

// An override covers a top-level attribute as a whole, so a change deep inside a sequence marks
// the sequence at the top. Outside override mode nothing is marked.
void TDcmXmlViewerModel::MarkOverride(TDcmXmlViewerNode* node)
{
    if (EditMode != vemOverride || !node)
        return;
    TopLevelAncestor(node)->Data.Override = "image";
}

void TDcmXmlViewerModel::ValidateValue(std::string& value, bool& ok, TDicomTag tag)
{
    ok = true;
    // The duplicate check applies only while adding; when editing, the node's own tag is in the
    // list and would be refused. A top-level node with status "deleted" is still in the list, so
    // its tag counts as existing.
    if (Adding) {
        const TDcmXmlViewerNode* owner = EditParent ? EditParent : &Root;
        for (const auto& child : owner->Children)
            if (child->Data.Type != xitItem && child->Data.GetTag() == tag) {
                ok = false;
                break;
            }
        // A duplicate ends the validation here, so OnValidateValue is not asked about a tag that
        // cannot be added.
        if (!ok) {
            if (ShowWarning)
                ShowWarning(Translate("Tag already exists."));
            return;
        }
    }
    if (OnValidateValue) {
        bool valueOK = true;
        bool valueFixed = false;
        OnValidateValue(this, tag, value, valueOK, valueFixed);
        ok = valueOK;
    }
}

void TDcmXmlViewerModel::AddAttribute(TDcmXmlViewerNode* parent)
{
    // Attributes can go only to the top level (null) or into an item; a sequence holds items, not
    // attributes.
    if (parent && parent->Data.Type != xitItem)
        return;
    // Both must be set before the editor runs, because ValidateValue reads them to find the
    // siblings to check against.
    EditParent = parent;
    Adding = true;
    Editor.SetMode(vedAddTag);
    Editor.Tag = TDicomTag();
    Editor.VR.clear();
    Editor.DisplayName.clear();
    Editor.XmlName.clear();
    Editor.Value.clear();
    const bool accepted = ExecuteEditor && ExecuteEditor(Editor);
    if (!accepted)
        return;
    TDcmXmlItemData data;
    // A VR of "SQ" makes the new node a sequence, which starts without items and drops any value
    // typed in the editor.
    data.Type = Editor.VR == "SQ" ? xitSequence : xitTag;
    data.Value = data.Type == xitTag ? Editor.Value : std::string();
    data.Group = HexWord(Editor.Tag.group);
    data.Element = HexWord(Editor.Tag.element);
    data.XmlName = Editor.XmlName;
    data.DisplayName = Editor.DisplayName;
    data.VR = Editor.VR;
    if (!parent && EditMode == vemOverride)
        data.Override = "image";
    TDcmXmlViewerNode* node = AddNode(parent, data);
    SetChanged();
    MarkOverride(node);
    if (OrderStyle == vosSortByTag)
        SortAll();
    TreeChanged();
}

void TDcmXmlViewerModel::AddItem(TDcmXmlViewerNode* sequence)
{
    if (!sequence || sequence->Data.Type != xitSequence)
        return;
    // An item has no tag, name or value, so no editor is needed and the new item goes to the end
    // of the sequence. No sorting follows, since items compare equal.
    TDcmXmlItemData data;
    data.Type = xitItem;
    TDcmXmlViewerNode* item = AddNode(sequence, data);
    SetChanged();
    MarkOverride(item);
    TreeChanged();
}

void TDcmXmlViewerModel::EditAttribute(TDcmXmlViewerNode* node)
{
    if (!node || node->Data.Type != xitTag)
        return;
    // The hidden root is never handed on as a parent; null stands for the top level here as in
    // AddAttribute.
    EditParent = node->Parent == &Root ? nullptr : node->Parent;
    Adding = false;
    Editor.SetMode(vedEditTag);
    Editor.Tag = node->Data.GetTag();
    Editor.VR = node->Data.VR;
    Editor.DisplayName = node->Data.DisplayName;
    Editor.XmlName = node->Data.XmlName;
    Editor.Value = node->Data.Value;
    const bool accepted = ExecuteEditor && ExecuteEditor(Editor);
    if (!accepted)
        return;
    SetChanged();
    // Only the value is taken back from the editor; tag, VR and names stay as they were, so the
    // order of the nodes is not affected.
    node->Data.Value = Editor.Value;
    MarkOverride(node);
    TreeChanged();
}

bool TDcmXmlViewerModel::OriginalHolds(const TDcmXmlViewerNode* node) const
{
    // The original keeps a position among opened sequences; closing them makes the lookup start
    // from its top level. The answer is therefore meaningful for top-level nodes, and the callers
    // test for those first.
    Original->CloseAll();
    const TDicomTag tag = node->Data.GetTag();
    return Original->TagExists(tag) || Original->SequenceExists(tag);
}

// Destroys the node, so the pointer passed in must not be used afterwards. The context and edit
// pointers are cleared if they point to it; descendants need no check because DeleteNode removes
// them one by one beforehand.
void TDcmXmlViewerModel::RemoveNode(TDcmXmlViewerNode* node)
{
    TDcmXmlViewerNode* parent = node->Parent;
    auto& list = parent->Children;
    if (ContextNode == node)
        ContextNode = nullptr;
    if (EditParent == node)
        EditParent = nullptr;
    list.erase(std::remove_if(list.begin(), list.end(), [node](const auto& child) { return child.get() == node; }),
               list.end());
}

void TDcmXmlViewerModel::DeleteNode(TDcmXmlViewerNode* node)
{
    if (!node)
        return;
    // Children are never top-level, so each call removes its node and the loop ends. Each removal
    // also raises OnChanged and OnTreeChanged: deleting a sequence with two empty items raises
    // both three times, and the handlers see the tree in between.
    while (!node->Children.empty())
        DeleteNode(node->Children.back().get());
    const bool topLevel = node->Parent == &Root;
    // A top-level node the original holds is kept and marked, so that the exported XML records the
    // deletion and the node can be restored. A node that was only added has nothing to record and
    // is removed.
    if (topLevel && EditMode == vemOverride && OriginalHolds(node)) {
        node->Data.Status = "deleted";
        node->Data.Value.clear();
    } else {
        if (!topLevel)
            MarkOverride(node);
        RemoveNode(node);
    }
    SetChanged();
    TreeChanged();
}

void TDcmXmlViewerModel::DeleteSequence(TDcmXmlViewerNode* node)
{
    if (node && node->Data.Type == xitSequence)
        DeleteNode(node);
}

void TDcmXmlViewerModel::DeleteItem(TDcmXmlViewerNode* node)
{
    if (node && node->Data.Type == xitItem)
        DeleteNode(node);
}

void TDcmXmlViewerModel::DeleteAttribute(TDcmXmlViewerNode* node)
{
    if (node && node->Data.Type == xitTag)
        DeleteNode(node);
}

void TDcmXmlViewerModel::RestoreOriginal(TDcmXmlViewerNode* node)
{
    if (!node)
        return;
    Original->CloseAll();
    const TDicomTag tag = node->Data.GetTag();
    if (node->Data.Type == xitTag) {
        // Restoring takes over the original's value and drops both marks. An attribute the
        // original does not hold has nothing to return to and is deleted.
        if (Original->TagExists(tag)) {
            node->Data.Value = Original->GetTagValue(tag);
            node->Data.Status.clear();
            node->Data.Override.clear();
            TreeChanged();
        } else {
            DeleteNode(node);
        }
    } else if (node->Data.Type == xitSequence) {
        // The present children go first, or the restored ones would be added next to them.
        while (!node->Children.empty())
            DeleteNode(node->Children.back().get());
        // Cleared only after the children are gone, because deleting them in override mode marks
        // this sequence as overridden again.
        node->Data.Status.clear();
        node->Data.Override.clear();
        if (Original->OpenSequence(false, tag)) {
            CXmlTreeNode sequence;
            sequence.ParseXml(Original->GetCurrentItemXml());
            AddChildren(sequence, node);
            Original->CloseSequence();
            // Only this branch was refilled, so only it needs sorting; the sequence itself has
            // kept its place.
            if (OrderStyle == vosSortByTag)
                SortChildren(node);
            TreeChanged();
        } else {
            DeleteNode(node);
        }
    }
}

// Without a context node only adding at the top level is offered. A deleted node can be restored
// but not edited or deleted again.
std::vector<TDcmXmlViewerCommand> TDcmXmlViewerModel::MenuCommands(TDcmXmlViewerNode* context) const
{
    if (!context)
        return {vcAddAttribute};
    const TDcmXmlItemData& d = context->Data;
    // Restoring needs all three: a top-level node, an override mark and a counterpart in the
    // original. The lookup comes last so that it runs only when the cheaper tests hold.
    const bool restorable = context->Parent == &Root && d.IsOverridden() && OriginalHolds(context);
    switch (d.Type) {
    case xitSequence:
        if (d.IsDeleted())
            return {vcAddAttribute, vcRestoreOriginal};
        if (restorable)
            return {vcAddAttribute, vcAddItem, vcDeleteSequence, vcRestoreOriginal};
        return {vcAddAttribute, vcAddItem, vcDeleteSequence};
    case xitItem:
        return {vcAddItem, vcAddAttribute, vcDeleteItem};
    case xitTag:
        if (d.IsDeleted())
            return {vcAddAttribute, vcRestoreOriginal};
        if (restorable)
            return {vcAddAttribute, vcEditAttribute, vcDeleteAttribute, vcRestoreOriginal};
        return {vcAddAttribute, vcEditAttribute, vcDeleteAttribute};
    }
    return {};
}

void TDcmXmlViewerModel::RunMenuCommand(TDcmXmlViewerCommand command)
{
    TDcmXmlViewerNode* node = ContextNode;
    // Gives null instead of the hidden root, so neither the events nor the commands ever receive
    // the root.
    auto parentOf = [this](TDcmXmlViewerNode* n) { return n->Parent == &Root ? nullptr : n->Parent; };
    // Stays true when no handler is set, so commands are allowed unless an OnAllow event refuses.
    bool allow = true;
    switch (command) {
    case vcAddAttribute: {
        TDcmXmlViewerNode* target = nullptr;
        if (node)
            target = node->Data.Type == xitItem ? node : parentOf(node);
        if (OnAllowAdd)
            OnAllowAdd(this, target, allow);
        if (allow)
            AddAttribute(target);
        break;
    }
    case vcAddItem: {
        if (!node || node->Data.Type == xitTag)
            break;
        // On an item the new one is added to the same sequence, as a sibling.
        TDcmXmlViewerNode* target = node->Data.Type == xitSequence ? node : parentOf(node);
        if (OnAllowAdd)
            OnAllowAdd(this, target, allow);
        if (allow)
            AddItem(target);
        break;
    }
    case vcEditAttribute:
        if (!node || node->Data.Type != xitTag)
            break;
        if (OnAllowEdit)
            OnAllowEdit(this, node, node->Data.Type, node->Data.GetTag(), allow);
        if (allow)
            EditAttribute(node);
        break;
    case vcDeleteSequence:
    case vcDeleteItem:
    case vcDeleteAttribute: {
        const TDcmXmlItemType wanted =
            command == vcDeleteSequence ? xitSequence : (command == vcDeleteItem ? xitItem : xitTag);
        if (!node || node->Data.Type != wanted)
            break;
        if (OnAllowDelete)
            OnAllowDelete(this, node, node->Data.Type, node->Data.GetTag(), allow);
        if (allow)
            DeleteNode(node);
        break;
    }
    // Restoring asks no OnAllow event; RestoreOriginal itself handles a null node.
    case vcRestoreOriginal:
        RestoreOriginal(node);
        break;
    }
}

bool TDcmXmlViewerModel::MouseDown(TDcmXmlViewerNode* node, TDcmMouseButton button, bool& dragStart)
{
    dragStart = false;
    if (EditMode != vemNoEdit) {
        // The node may be null here: a right press on empty space clears the context, and the menu
        // then offers adding at the top level.
        if (button == dmbRight) {
            ContextNode = node;
            return true;
        }
        if (button == dmbLeft && node && node->Parent == &Root && OrderStyle == vosCustom) {
            // Remembers the dragged node for DragDrop, which takes it from the context node.
            ContextNode = node;
            dragStart = true;
        }
        return false;
    }
    if (node && OnClickElement)
        OnClickElement(this, node, node->Data.Type, node->Data.GetTag(), TopLevelAncestor(node)->Data.GetTag(), button);
    return false;
}

// In an edit mode a double click opens the editor, for attributes only and after OnAllowEdit;
// without editing it is just reported together with the top-level tag.
void TDcmXmlViewerModel::DoubleClick(TDcmXmlViewerNode* selected)
{
    if (!selected)
        return;
    if (EditMode != vemNoEdit) {
        if (selected->Data.Type != xitTag)
            return;
        bool allow = true;
        if (OnAllowEdit)
            OnAllowEdit(this, selected, selected->Data.Type, selected->Data.GetTag(), allow);
        if (allow)
            EditAttribute(selected);
        return;
    }
    if (OnDoubleClickElement)
        OnDoubleClickElement(this, selected, selected->Data.Type, selected->Data.GetTag(),
                             TopLevelAncestor(selected)->Data.GetTag());
}

// Only top-level positions accept a drop; a null target means behind the last node.
bool TDcmXmlViewerModel::CanDropOn(TDcmXmlViewerNode* target, int x) const
{
    if (EditMode == vemNoEdit || OrderStyle != vosCustom || x <= 0)
        return false;
    return !target || target->Parent == &Root;
}

void TDcmXmlViewerModel::DragDrop(TDcmXmlViewerNode* target)
{
    TDcmXmlViewerNode* dragged = ContextNode;
    // Cleared before any check, so an abandoned drop leaves no dragged node behind.
    ContextNode = nullptr;
    if (!dragged || dragged->Parent != &Root || (target && target->Parent != &Root))
        return;
    if (target == dragged)
        return;
    auto& list = Root.Children;
    const int from = dragged->GetIndex();
    // Insertion is always in front of target, so a move downwards aims at the node after it. In A
    // B C D, A dropped on C aims at D and gives B C A D; D dropped on B gives A D B C. Dropped on
    // the last node, the target becomes null and the node goes to the end.
    if (target && target->GetIndex() > from) {
        const int next = target->GetIndex() + 1;
        target = next < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(next)].get() : nullptr;
    }
    if (!target && from == static_cast<int>(list.size()) - 1) {
        if (list.size() == 1)
            return;
    }
    // Ownership is taken out before the slot is erased, otherwise the erase would destroy the
    // node.
    std::unique_ptr<TDcmXmlViewerNode> moving = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    if (target)
        list.insert(list.begin() + target->GetIndex(), std::move(moving));
    else
        list.push_back(std::move(moving));
    SetChanged();
    TreeChanged();
}
