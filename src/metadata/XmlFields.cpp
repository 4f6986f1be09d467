/*
 * Gives the metadata accessors one set of lookups and writes on XML nodes, holding no state of its
 * own. One family passes shared pointers and returns an empty one for a missing node; the other
 * works on node references and avoids copying child pointers. Attribute writes go through
 * FindOrAppendAttrNode, so a repeated write updates the existing child instead of adding a second.
 * Texts pass through as stored except in GroupAttrTrimmed.
 */
#include "metadata/XmlFields.h"

#include "metadata/MetadataText.h"

namespace xmlfields {

// The lookups below read and write through the child lists in place: a copy
// of a child pointer costs a lock on copy and on release, and marks the child
// as shared, so that later releases keep locking.

CXmlTreeNode* FindElementNode(const CXmlTreeNode& parent, const std::string& name)
{
    std::size_t pos = 0;
    if (!parent.FindChildBySpecifier(name, 0, pos))
        return nullptr;
    // The raw pointer does not own the node: it is valid only while the parent keeps the child, so
    // it must not be stored or used after a removal.
    return (*parent.GetChildren())[pos].Get();
}

CXmlTreeNode& AddElementNode(CXmlTreeNode& parent, const std::string& name)
{
    std::size_t pos = 0;
    if (!parent.FindChild(name, false, nullptr, 0, pos))
        pos = parent.AppendChild(name, false);
    // The child list is fetched after a possible append, so pos is valid for both the found and
    // the new child.
    return *(*parent.GetChildren())[pos];
}

bool RemoveAttrChildNode(CXmlTreeNode& node, const std::string& name)
{
    std::size_t pos = 0;
    if (!node.FindChild(name, true, nullptr, 0, pos))
        return false;
    // Unlinked as RemoveAttributeChild does (only a present child is copied).
    const tXmlTreeNodePtr child = node.GetChildAt(pos);
    // The local pointer keeps the node alive while it is being unlinked; without another holder it
    // is released when the function returns.
    node.RemoveNode(child);
    return true;
}

namespace {

// Follows the pattern of AddElementNode, but with the attribute flag set in both calls, so an
// element child of the same name is neither found nor overwritten.
CXmlTreeNode& FindOrAppendAttrNode(CXmlTreeNode& node, const std::string& name)
{
    std::size_t pos = 0;
    if (!node.FindChild(name, true, nullptr, 0, pos))
        pos = node.AppendChild(name, true);
    return *(*node.GetChildren())[pos];
}

} // namespace

tXmlTreeNodePtr Element(const tXmlTreeNodePtr& parent, const std::string& name)
{
    if (!parent.Get())
        return tXmlTreeNodePtr();
    return parent->GetChild(name, 0);
}

tXmlTreeNodePtr ElementPath(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path)
{
    tXmlTreeNodePtr node = root;
    for (const char* name : path)
    {
        // Element accepts an empty parent, so the break below only saves further steps; a gap
        // yields an empty pointer either way.
        node = Element(node, name);
        if (!node.Get())
            break;
    }
    return node;
}

tXmlTreeNodePtr AddElement(const tXmlTreeNodePtr& parent, const std::string& name)
{
    return GetOrAddElementChild(parent, name);
}

// The root must be set, as AddElement requires; it is not tested here. Elements already present
// are reused, so calling it twice adds nothing new.
tXmlTreeNodePtr AddElementPath(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path)
{
    tXmlTreeNodePtr node = root;
    for (const char* name : path)
        node = AddElement(node, name);
    return node;
}

tXmlTreeNodePtr AttrChild(const tXmlTreeNodePtr& node, const std::string& name)
{
    std::size_t pos = 0;
    if (!node.Get() || !node->FindChild(name, true, nullptr, 0, pos))
        return tXmlTreeNodePtr();
    return node->GetChildAt(pos);
}

bool HasAttrChild(const tXmlTreeNodePtr& node, const std::string& name)
{
    std::size_t pos = 0;
    // Answers true for a child with empty text as well, a case that AttrText cannot tell from a
    // missing child.
    return node.Get() && node->FindChildConst(name, true, nullptr, 0, pos);
}

std::string AttrText(const tXmlTreeNodePtr& node, const std::string& name)
{
    return node.Get() ? node->GetAttributeChildValue(name) : std::string();
}

std::string GroupAttrText(const tXmlTreeNodePtr& xml, const char* group, const std::string& name)
{
    // The raw pointer is used only within this call, while xml still holds the tree that owns the
    // group.
    const CXmlTreeNode* node = xml.Get() ? FindElementNode(*xml, group) : nullptr;
    return node ? node->GetAttributeChildValue(name) : std::string();
}

std::string GroupAttrTrimmed(const tXmlTreeNodePtr& xml, const char* group, const std::string& name)
{
    return TrimText(GroupAttrText(xml, group, name));
}

void WriteAttr(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text)
{
    if (node.Get())
        FindOrAppendAttrNode(*node, name).SetText(text);
}

void WriteAttrCData(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text)
{
    if (node.Get())
        FindOrAppendAttrNode(*node, name).SetCDataText(text);
}

void WriteGroupAttr(const tXmlTreeNodePtr& xml, const char* group, const std::string& name, const std::string& text)
{
    if (!xml.Get())
        return;
    // The group is settled first because the attribute child is attached to it; a missing group is
    // therefore created even when the text is empty.
    FindOrAppendAttrNode(AddElementNode(*xml, group), name).SetText(text);
}

void SetTagAttr(const tXmlTreeNodePtr& node, const std::string& name, const std::string& value)
{
    node->AttributeValueRef(name) = value;
    // The value is assigned through a reference, after the node's own call has returned, so the
    // change is marked by hand. It is marked even when the new value equals the old one.
    node->SetModified(true);
}

void RemoveTagAttr(CXmlTreeNode& node, const std::string& name)
{
    tXmlNodeAttributes* attributes = node.GetAttributes();
    std::size_t pos = 0;
    // A node may have no attribute list at all, so the pointer is tested before the search, and a
    // node without the attribute stays unmarked.
    if (!attributes || !node.FindAttribute(name, pos))
        return;
    attributes->erase(attributes->begin() + static_cast<std::ptrdiff_t>(pos));
    node.SetModified(true);
}

void WriteAttrWithKind(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text,
                       const std::string& kind)
{
    WriteAttr(node, name, text);
    // WriteAttr has just made sure that the child exists, so it can be used below without a test.
    // This holds only for a set node, which the caller must supply.
    const tXmlTreeNodePtr child = AttrChild(node, name);
    if (!kind.empty())
        SetTagAttr(child, "type", kind);
    else
        RemoveTagAttr(*child, "type");
}

void ReadDateTimeKind(const tXmlTreeNodePtr& node, const char* dateName, const char* timeName, std::string& date,
                      std::string& time, std::string& kind)
{
    date.clear();
    time.clear();
    kind.clear();
    if (!node.Get())
        return;
    std::size_t pos = 0;
    if (node->FindChild(dateName, true, nullptr, 0, pos)) {
        // One lookup serves both the text and its type. The reference avoids copying the child
        // pointer and is used only inside this block.
        const CXmlTreeNode& dateNode = *(*node->GetChildren())[pos];
        date = dateNode.GetValue();
        kind = dateNode.AttributeValue("type");
    }
    // The kind comes from the date alone: without a date child it stays empty, even if the time
    // child carries a type.
    time = AttrText(node, timeName);
}

std::string ElementText(const tXmlTreeNodePtr& node)
{
    return node.Get() ? node->GetValue() : std::string();
}

std::string PlainNumber(double value)
{
    return FloatToPlainStr(value, -1, false);
}

bool ReadNumber(const std::string& text, double& value)
{
    // The text is passed on untrimmed and the result is not tested for being finite, two steps
    // that TryParseVTReal adds around the same conversion.
    return TryStrToFloatAnySeparator(text, value, 0.0);
}

bool ReadInt(const std::string& text, int& value)
{
    return TryParseInt(text, value);
}

} // namespace xmlfields
