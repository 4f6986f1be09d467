#pragma once
// Helpers that find, write and unlink children of image and series XML nodes.
// Shared by the image container, the series, the extra files and the
// metadata accessors.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

// Unlinks the attribute child NAME (<Attribute name="NAME">) of the node and
// returns it; the node is marked modified. Empty pointer when there is none.
CSafePtr<CXmlTreeNode> RemoveAttributeChild(const CSafePtr<CXmlTreeNode>& node, const std::string& name);

// Unlinks the index-th child matching the specifier and returns it; empty
// pointer when there is none.
CSafePtr<CXmlTreeNode> RemoveChildBySpecifier(const CSafePtr<CXmlTreeNode>& node, const std::string& specifier,
                                              int index);

// The element child NAME of the node, appended when missing.
CSafePtr<CXmlTreeNode> GetOrAddElementChild(const CSafePtr<CXmlTreeNode>& node, const std::string& name);

// Writes the text of the attribute child NAME (appended when missing) as plain
// text; a child that already holds exactly that text, without children and
// without the CDATA mark, is left alone and not marked modified.
void SetAttributeChildText(const CSafePtr<CXmlTreeNode>& node, const std::string& name, const std::string& text);
