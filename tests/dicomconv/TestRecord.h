#pragma once
// A record for the conversion tests that keeps its values the way the folder
// database's records do: attribute children of its root element, written only
// when they change, plain or CDATA.

#include <string>

#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmRecordAccess.h"
#include "image/Guid.h"

class TTestRecord : public TDcmRecordAccess {
public:
    explicit TTestRecord(const std::string& rootName, const CGuid& guid = CGuid(0)) : node(rootName), guid(guid) {}

    std::string GetValue(const std::string& name) const override { return node.GetAttributeChildValue(name); }
    void SetValue(const std::string& name, const std::string& text) override { Write(name, text, false); }
    void SetCDataValue(const std::string& name, const std::string& text) override { Write(name, text, true); }
    CXmlTreeNode& GetDcmRecordNode() override { return node; }
    std::string GetDcmRecordGuidText() const override { return guid.GetString(); }

    // The attribute child itself (null when missing), to look at its CDATA mark.
    tXmlTreeNodePtr ValueNode(const std::string& name) const
    {
        std::size_t pos = 0;
        return node.FindChild(name, true, nullptr, 0, pos) ? node.GetChildAt(pos) : tXmlTreeNodePtr();
    }

    CXmlTreeNode node;
    CGuid guid;

private:
    void Write(const std::string& name, const std::string& text, bool cdata)
    {
        std::size_t pos = 0;
        if (!node.FindChild(name, true, nullptr, 0, pos)) {
            pos = node.AppendChild(name, true);
            node.SetModified(true);
        }
        if (cdata)
            node.GetChildAt(pos)->SetCDataText(text);
        else
            node.GetChildAt(pos)->SetText(text);
    }
};
