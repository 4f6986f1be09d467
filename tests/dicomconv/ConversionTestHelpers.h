#pragma once
// Small readers shared by the conversion tests.

#include <string>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"

// The attribute child NAME of the element child of the image XML;
// "<missing>" when the element itself is missing.
inline std::string Field(const CSafePtr<CXmlTreeNode>& xml, const char* element, const char* name)
{
    const tXmlTreeNodePtr parent = xml->GetChild(element);
    return parent.IsValid() ? parent->GetAttributeChildValue(name) : std::string("<missing>");
}

inline bool HasField(const CSafePtr<CXmlTreeNode>& xml, const char* element, const char* name)
{
    const tXmlTreeNodePtr parent = xml->GetChild(element);
    std::size_t pos = 0;
    return parent.IsValid() && parent->FindChild(name, true, nullptr, 0, pos);
}

// A stored value without the blank that pads it to even length.
inline std::string Stored(TDcmXmlInfo& info, TDicomTag tag)
{
    std::string value = info.GetTagValue(tag);
    if (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}
