#include "metadata/XmlFields.h"

#include "metadata/MetadataText.h"

namespace xmlfields {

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
    return node.Get() && node->FindChildConst(name, true, nullptr, 0, pos);
}

std::string AttrText(const tXmlTreeNodePtr& node, const std::string& name)
{
    return node.Get() ? node->GetAttributeChildValue(name) : std::string();
}

std::string GroupAttrText(const tXmlTreeNodePtr& xml, const char* group, const std::string& name)
{
    return AttrText(Element(xml, group), name);
}

std::string GroupAttrTrimmed(const tXmlTreeNodePtr& xml, const char* group, const std::string& name)
{
    return TrimText(GroupAttrText(xml, group, name));
}

namespace {

tXmlTreeNodePtr FindOrAppendAttr(const tXmlTreeNodePtr& node, const std::string& name)
{
    std::size_t pos = 0;
    if (!node->FindChild(name, true, nullptr, 0, pos))
        pos = node->AppendChild(name, true);
    return node->GetChildAt(pos);
}

} // namespace

void WriteAttr(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text)
{
    if (node.Get())
        FindOrAppendAttr(node, name)->SetText(text);
}

void WriteAttrCData(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text)
{
    if (node.Get())
        FindOrAppendAttr(node, name)->SetCDataText(text);
}

void WriteGroupAttr(const tXmlTreeNodePtr& xml, const char* group, const std::string& name, const std::string& text)
{
    if (!xml.Get())
        return;
    WriteAttr(AddElement(xml, group), name, text);
}

void SetTagAttr(const tXmlTreeNodePtr& node, const std::string& name, const std::string& value)
{
    node->AttributeValueRef(name) = value;
    node->SetModified(true);
}

void RemoveTagAttr(CXmlTreeNode& node, const std::string& name)
{
    tXmlNodeAttributes* attributes = node.GetAttributes();
    std::size_t pos = 0;
    if (!attributes || !node.FindAttribute(name, pos))
        return;
    attributes->erase(attributes->begin() + static_cast<std::ptrdiff_t>(pos));
    node.SetModified(true);
}

void WriteAttrWithKind(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text,
                       const std::string& kind)
{
    WriteAttr(node, name, text);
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
    date = AttrText(node, dateName);
    time = AttrText(node, timeName);
    const tXmlTreeNodePtr dateNode = AttrChild(node, dateName);
    if (dateNode.Get())
        kind = dateNode->AttributeValue("type");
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
    return TryStrToFloatAnySeparator(text, value, 0.0);
}

bool ReadInt(const std::string& text, int& value)
{
    return TryParseInt(text, value);
}

} // namespace xmlfields
