/*
 * Finds a child or appends it: each case searches first and appends only when that fails, so pos
 * names the child to return on either path.
 */
#include "coretal/XmlChildLookup.h"

tXmlTreeNodePtr GetChildWithAttribute(CXmlTreeNode& node, const std::string& elementName,
                                      const std::string& attrName, const std::string& attrValue)
{
    std::size_t pos = 0;
    if (elementName == "Attribute" && attrName == "name") {
        if (!node.FindChild(attrValue, true, nullptr, 0, pos))
            pos = node.AppendChild(attrValue, true);
        return node.GetChildAt(pos);
    }
    if (attrName.empty()) {
        if (!node.FindChild(elementName, false, nullptr, 0, pos))
            pos = node.AppendChild(elementName, false);
        return node.GetChildAt(pos);
    }
    // The search reads these conditions in place, while an appended child is handed a heap copy of
    // them.
    tXmlNodeAttributes conditions{tXmlNodeAttribute{attrName, attrValue}};
    if (!node.FindChild(elementName, false, &conditions, 0, pos))
        pos = node.AppendChild(elementName, false, std::make_unique<tXmlNodeAttributes>(conditions));
    return node.GetChildAt(pos);
}
