#include "database/FMSeries.h"

#include "database/RecordXml.h"

CXmlGuidRecord::CXmlGuidRecord(const std::string& rootName, bool writeGuid)
    : node(new CXmlTreeNode(rootName))
{
    if (writeGuid) {
        WriteGuidNode(*node, GetGuid());
    }
}

CXmlGuidRecord::CXmlGuidRecord(const CXmlGuidRecord& other)
    : CGuidObject(other.GetGuid()), node(new CXmlTreeNode(*other.node))
{
}

CXmlGuidRecord::~CXmlGuidRecord() = default;

std::string CXmlGuidRecord::GetValue(const std::string& name) const { return node->GetAttributeChildValue(name); }

void CXmlGuidRecord::SetValue(const std::string& name, const std::string& text)
{
    WriteValueChild(*node, name, text);
}

tXmlTreeNodePtr CXmlGuidRecord::GetXmlNode()
{
    WriteGuidNode(*node, GetGuid());
    return node;
}

std::string CXmlGuidRecord::GetXml() { return GetXmlNode()->GetXml(); }

void CXmlGuidRecord::SetXml(const std::string& text)
{
    const std::string name = node->GetName();
    node->ParseXml(text, false);
    if (node->GetName().empty()) {
        node->SetName(name);
    }
    WriteGuidNode(*node, GetGuid());
}

CFMSeries::CFMSeries() : CGuidObject(), CXmlGuidRecord("full_mouth_series", true) {}
CFMSeries::CFMSeries(const CGuid& guid) : CGuidObject(guid), CXmlGuidRecord("full_mouth_series", true) {}
CFMSeries::CFMSeries(const CFMSeries& other) : CGuidObject(other.GetGuid()), CXmlGuidRecord(other) {}
CFMSeries::~CFMSeries() = default;

CFMSTemplate::CFMSTemplate() : CGuidObject(), CXmlGuidRecord("full_mouth_series_template", true) {}
CFMSTemplate::CFMSTemplate(const CGuid& guid)
    : CGuidObject(guid), CXmlGuidRecord("full_mouth_series_template", true)
{
}
CFMSTemplate::~CFMSTemplate() = default;

CDeviceCheckData::CDeviceCheckData() : CGuidObject(), CXmlGuidRecord("device_check_data", true) {}
CDeviceCheckData::~CDeviceCheckData() = default;

CImplantLibrary::CImplantLibrary() : CGuidObject(), CXmlGuidRecord("ImplantGroup", true) {}
CImplantLibrary::~CImplantLibrary() = default;
