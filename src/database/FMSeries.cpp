#include "database/FMSeries.h"

#include "database/RecordXml.h"
#include "image/Image.h"

CXmlGuidRecord::CXmlGuidRecord(const std::string& rootName)
{
    // The identity was made by the most-derived class before this body runs.
    node = tXmlTreeNodePtr(new CXmlTreeNode(rootName));
    WriteGuidNode(*node, GetGuid());
}

CXmlGuidRecord::CXmlGuidRecord(const std::string& rootName, const CXmlGuidRecord& other)
{
    node = tXmlTreeNodePtr(new CXmlTreeNode(rootName));
    if (other.node.Get()) {
        *node = *other.node;
    }
}

CXmlGuidRecord::~CXmlGuidRecord() = default;

tXmlTreeNodePtr& CXmlGuidRecord::GetXmlPtr() { return node; }

CFMSeries::CFMSeries() : CGuidObject(), CXmlGuidRecord("full_mouth_series") {}

CFMSeries::CFMSeries(const CGuid& guid) : CGuidObject(guid), CXmlGuidRecord("full_mouth_series") {}

CFMSeries::CFMSeries(const CFMSeries& other)
    : CGuidObject(other.GetGuid()), CXmlGuidRecord("full_mouth_series", other), templateImage(other.templateImage)
{
}

CFMSeries::~CFMSeries() = default;

tXmlTreeNodePtr& CFMSeries::GetXmlPtr() { return node; }

tXmlTreeNodePtr CFMSeries::GetXmlNode() const { return node; }

TImagePtr CFMSeries::GetTemplateImage() { return templateImage; }

void CFMSeries::SetTemplateImage(const TImagePtr& image) { templateImage = image; }

std::string CFMSeries::GetValue(const std::string& name) const
{
    return node.Get() ? node->GetAttributeChildValue(name) : std::string();
}

void CFMSeries::SetValue(const std::string& name, const std::string& text)
{
    WriteValueChild(GetDcmRecordNode(), name, text, false);
}

void CFMSeries::SetCDataValue(const std::string& name, const std::string& text)
{
    WriteValueChild(GetDcmRecordNode(), name, text, true);
}

CXmlTreeNode& CFMSeries::GetDcmRecordNode()
{
    if (!node.Get()) {
        node = tXmlTreeNodePtr(new CXmlTreeNode("full_mouth_series"));
    }
    return *node;
}

CFMSTemplate::CFMSTemplate() : CGuidObject(), CXmlGuidRecord("full_mouth_series_template") {}
CFMSTemplate::~CFMSTemplate() = default;

CDeviceCheckData::CDeviceCheckData() : CGuidObject(), CXmlGuidRecord("device_check_data") {}
CDeviceCheckData::~CDeviceCheckData() = default;

CImplantLibrary::CImplantLibrary() : CGuidObject(), CXmlGuidRecord("ImplantGroup") {}
CImplantLibrary::~CImplantLibrary() = default;

std::string CImplantLibrary::GetImplantGroupDisplayName()
{
    std::size_t pos = 0;
    if (!node->FindChild("ImplantGroupDisplayName", true, nullptr, 0, pos)) {
        node->AppendChild("ImplantGroupDisplayName", true);
        node->SetModified(true);
        return std::string();
    }
    return node->GetAttributeChildValue("ImplantGroupDisplayName");
}
