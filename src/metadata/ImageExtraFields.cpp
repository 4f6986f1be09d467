/*
 * Reads and writes a few small fields of an image's XML and turns an exposure category into a text
 * and a colour. The functions keep no state between calls and work on the node they are given, so
 * they can be called in any order.
 */
#include "metadata/ImageExtraFields.h"

#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"
#include "metadata/SettingsBridge.h"

using namespace xmlfields;

std::string ExposureLevelText(int doseCategory)
{
    static const char* const kLevels[] = {"Too Low", "Low", "OK", "High", "Too High"};
    if (doseCategory <= 0)
        return std::string();
    // Categories 1 to 5 map to table entries 0 to 4, so 3 gives "OK"; this check and the one above
    // keep the index inside the table.
    if (doseCategory > 5)
        return "Unknown exposure category";
    return TranslateText("Exposure Level") + ": " + TranslateText(kLevels[doseCategory - 1]);
}

TExposureColor ExposureLevelColor(int doseCategory)
{
    using namespace exposurecolor;
    switch (doseCategory)
    {
    case 1:
    case 5: return Red;
    case 2:
    case 4: return Yellow;
    case 3: return Lime;
    default: return BtnFace;
    }
}

bool IsOriginalSigned(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrTrimmed(xml, "general", "original_is_signed") == "1";
}

void SetOriginalSigned(const CSafePtr<CXmlTreeNode>& xml, bool isSigned)
{
    WriteGroupAttr(xml, "general", "original_is_signed", isSigned ? "1" : "0");
}

bool GetMarStatusText(const CSafePtr<CXmlTreeNode>& xml, std::string& text)
{
    const tXmlTreeNodePtr device = Element(xml, "device_data");
    // On false the caller's text is left as it was, both for a missing attribute and for a value
    // other than "0" or "1".
    if (!HasAttrChild(device, "mar_enabled"))
        return false;
    const std::string label = IsQuentarEditionRunning() ? "QMAR" : "MAR";
    const std::string value = TrimText(AttrText(device, "mar_enabled"));
    if (value == "1")
        text = label + " enabled";
    else if (value == "0")
        text = label + " disabled";
    else
        return false;
    return true;
}

bool GetExtraFileType(const CSafePtr<CXmlTreeNode>& xml, std::string& type)
{
    // The attribute sits on the passed node itself, not in a group below it.
    type = TrimText(AttrText(xml, "type"));
    return !type.empty();
}

void SetExtraFileType(const CSafePtr<CXmlTreeNode>& xml, const std::string& type)
{
    WriteAttr(xml, "type", type);
}
