#include "database/FMSeries.h"

#include <algorithm>
#include <cctype>
#include <climits>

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

bool ReadTemplateInt(const std::string& text, long long& value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long result = 0;
    std::size_t digits = 0;
    bool overflow = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (result <= INT_MAX) {
            result = result * 10 + (text[i] - '0');
        }
        overflow = overflow || result > static_cast<long long>(INT_MAX) + (negative ? 1 : 0);
        ++digits;
        ++i;
    }
    std::size_t rest = i;
    while (rest < n && static_cast<unsigned char>(text[rest]) <= ' ') {
        ++rest;
    }
    value = negative ? -result : result;
    return digits > 0 && rest == n && !overflow;
}

long long ReadTemplateSlotCount(const CXmlTreeNode& templateNode, bool* countError)
{
    long long count = 0;
    const bool read = ReadTemplateInt(templateNode.GetAttributeChildValue("slot_count"), count);
    if (countError)
        *countError = !read;
    // Every slot is a window: a count from a file is held to the elements
    // the template holds.
    const long long present = static_cast<long long>(templateNode.GetChildCount());
    return std::clamp<long long>(count, 0, present);
}

std::vector<std::string> ReadTemplateSlotSeriesGuids(const CXmlTreeNode& templateNode)
{
    std::vector<std::string> guids;
    const long long count = ReadTemplateSlotCount(templateNode);
    for (long long index = 1; index <= count; ++index) {
        tXmlTreeNodePtr slot = templateNode.GetChildByAttribute("slot", "index", std::to_string(index));
        std::string guid = slot.Get() ? slot->GetAttributeChildValue("guid") : std::string();
        if (!guid.empty())
            guids.push_back(std::move(guid));
    }
    return guids;
}

std::vector<std::string> GetFMSSlotSeriesGuids(const CFMSeries& series)
{
    const tXmlTreeNodePtr node = series.GetXmlNode();
    const tXmlTreeNodePtr templ = node.Get() ? node->GetChild("full_mouth_series_template") : tXmlTreeNodePtr();
    return templ.Get() ? ReadTemplateSlotSeriesGuids(*templ) : std::vector<std::string>();
}
