#pragma once

// Small builders for image and series XML used by the metadata tests.

#include "coretal/XmlTreeNode.h"
#include "settings/AppInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace mdtest {

inline tXmlTreeNodePtr NewXml(const std::string& root = "image")
{
    return tXmlTreeNodePtr(new CXmlTreeNode(root));
}

// Parses an XML text; the modified flags are cleared.
inline tXmlTreeNodePtr ParseXml(const std::string& text)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(text, true)) << text;
    return node;
}

// Element path below the root, created by hand (not through the accessors).
inline tXmlTreeNodePtr Path(const tXmlTreeNodePtr& root, std::initializer_list<const char*> names)
{
    tXmlTreeNodePtr node = root;
    for (const char* name : names)
    {
        std::size_t pos = 0;
        if (!node->FindChild(name, false, nullptr, 0, pos))
            pos = node->AppendChild(name, false);
        node = node->GetChildAt(pos);
    }
    return node;
}

// Appends an attribute child with raw text below the element path.
inline void PutAttr(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path, const std::string& name,
                    const std::string& text)
{
    tXmlTreeNodePtr group = Path(root, path);
    group->GetChildAt(group->AppendChild(name, true))->SetText(text);
}

inline tXmlTreeNodePtr FindAttrNode(const tXmlTreeNodePtr& node, const std::string& name)
{
    std::size_t pos = 0;
    if (!node.Get() || !node->FindChild(name, true, nullptr, 0, pos))
        return tXmlTreeNodePtr();
    return node->GetChildAt(pos);
}

inline bool HasTag(const tXmlTreeNodePtr& node, const std::string& name)
{
    std::size_t pos = 0;
    return node->FindAttribute(name, pos);
}

// True when any node of the tree carries the modified flag.
inline bool AnyModified(const CXmlTreeNode& node)
{
    if (node.IsModified())
        return true;
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        if (AnyModified(*node.GetChildAt(i)))
            return true;
    return false;
}

inline void ClearModified(const tXmlTreeNodePtr& node)
{
    node->SetModifiedDeep(false);
}

// Sets the edition and device-brand flags of the shared application
// information for the life of the object, then restores them.
class EditionFlags
{
public:
    EditionFlags(bool quentar, bool ostrel, bool halvik, bool lomvar, bool vendral)
        : saved{Info().IsQuentar, Info().ShowOstrelDevices, Info().ShowHalvikDevices, Info().ShowLomvarDevices,
                Info().ShowVendralDevices}
    {
        Apply(quentar, ostrel, halvik, lomvar, vendral);
    }
    ~EditionFlags() { Apply(saved[0], saved[1], saved[2], saved[3], saved[4]); }

private:
    static TRQAppInfo& Info() { return GetRQAppInfo(); }
    static void Apply(bool quentar, bool ostrel, bool halvik, bool lomvar, bool vendral)
    {
        Info().IsQuentar = quentar;
        Info().ShowOstrelDevices = ostrel;
        Info().ShowHalvikDevices = halvik;
        Info().ShowLomvarDevices = lomvar;
        Info().ShowVendralDevices = vendral;
    }
    bool saved[5];
};

} // namespace mdtest
