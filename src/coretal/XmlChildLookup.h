// Find-or-append lookup of a child element by name and one tag attribute.
#pragma once

#include <string>

#include "coretal/XmlTreeNode.h"

// The first child of node named elementName whose tag attribute attrName has
// the value attrValue; such a child (with that one tag attribute) is appended
// when there is none. The element name "Attribute" with the attribute name
// "name" addresses the attribute child named attrValue; an empty attribute
// name means no attribute condition.
tXmlTreeNodePtr GetChildWithAttribute(CXmlTreeNode& node, const std::string& elementName,
                                      const std::string& attrName, const std::string& attrValue);
