/*
 * Looks children up by name or specifier, then unlinks, returns, appends or writes them by
 * position. The two removers accept an empty node and give back an empty pointer. The other two
 * use the node unchecked, so it must not be empty.
 */
#include "image/XmlChildren.h"

CSafePtr<CXmlTreeNode> RemoveAttributeChild(const CSafePtr<CXmlTreeNode>& node, const std::string& name)
{
    if (!node.Get()) return CSafePtr<CXmlTreeNode>();
    std::size_t pos = 0;
    // The true flag asks for an attribute child; GetOrAddElementChild passes false for elements.
    if (!node->FindChild(name, true, nullptr, 0, pos)) return CSafePtr<CXmlTreeNode>();
    CSafePtr<CXmlTreeNode> child = node->GetChildAt(pos);
    return child.Get() ? node->RemoveNode(child) : CSafePtr<CXmlTreeNode>();
}

CSafePtr<CXmlTreeNode> RemoveChildBySpecifier(const CSafePtr<CXmlTreeNode>& node, const std::string& specifier,
                                              int index)
{
    if (!node.Get()) return CSafePtr<CXmlTreeNode>();
    CSafePtr<CXmlTreeNode> child = node->GetChild(specifier, index);
    return child.Get() ? node->RemoveNode(child) : CSafePtr<CXmlTreeNode>();
}

CSafePtr<CXmlTreeNode> GetOrAddElementChild(const CSafePtr<CXmlTreeNode>& node, const std::string& name)
{
    std::size_t pos = 0;
    if (node->FindChild(name, false, nullptr, 0, pos)) return node->GetChildAt(pos);
    return node->GetChildAt(node->AppendChild(name, false));
}

void SetAttributeChildText(const CSafePtr<CXmlTreeNode>& node, const std::string& name, const std::string& text)
{
    std::size_t pos = 0;
    // Found or just appended, pos ends up as the child's index in the list below.
    if (!node->FindChild(name, true, nullptr, 0, pos)) pos = node->AppendChild(name, true);
    // Through the list: a pointer copy would lock and mark the child shared.
    if (CXmlTreeNode* child = (*node->GetChildren())[pos].Get()) child->SetText(text);
}
