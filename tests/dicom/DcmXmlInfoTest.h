#pragma once
// Helpers of the data set XML tests: short data set texts and a listing of
// the current level that shows kinds, tags, values and marks at a glance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"

namespace dcmxmltest {

constexpr TDicomTag kPatientId(0x0010, 0x0020);
constexpr TDicomTag kPatientsName(0x0010, 0x0010);
constexpr TDicomTag kReferencedImages(0x0008, 0x1140);
constexpr TDicomTag kReferencedSopInstance(0x0008, 0x1155);

// A dicom_tag element with the value in a CDATA section; extra attributes
// (already formatted, with a leading blank) follow group and element.
inline std::string Tag(const char* group, const char* element, const std::string& value,
                       const std::string& extra = std::string())
{
    return std::string("<dicom_tag group=\"") + group + "\" element=\"" + element + "\"" + extra + "><![CDATA[" +
           value + "]]></dicom_tag>";
}

inline std::string Item(const std::string& content) { return "<dicom_item>" + content + "</dicom_item>"; }

inline std::string Sequence(const char* group, const char* element, const std::string& items,
                            const std::string& extra = std::string())
{
    return std::string("<dicom_sequence group=\"") + group + "\" element=\"" + element + "\"" + extra + ">" + items +
           "</dicom_sequence>";
}

// One line per child of the current level: "tag GGGG,EEEE=value", "seq
// GGGG,EEEE(n)" with the number of items, "item", then " deleted" and
// " override" when marked; "?" for a child that cannot be described.
inline std::vector<std::string> Listing(const TDcmXmlInfo& info)
{
    static const char kDigits[] = "0123456789ABCDEF";
    auto hex4 = [](std::uint16_t n) {
        std::string s;
        for (int shift = 12; shift >= 0; shift -= 4)
            s += kDigits[(n >> shift) & 0xF];
        return s;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < info.GetElementCount(); ++i) {
        TDcmElementInfo element;
        tXmlTreeNodePtr node;
        info.GetElementNode(i, node);
        if (!info.GetElementInfo(i, element)) {
            lines.push_back("?");
            continue;
        }
        std::string line;
        const std::string tag = hex4(element.Tag.group) + "," + hex4(element.Tag.element);
        if (element.Kind == detItem) {
            line = "item";
        } else if (element.Kind == detTag) {
            line = "tag " + tag + "=" + node->GetValue();
        } else {
            int items = 0;
            for (std::size_t k = 0; k < node->GetChildCount(); ++k)
                items += node->GetChildAt(k)->GetName() == "dicom_item" ? 1 : 0;
            line = "seq " + tag + "(" + std::to_string(items) + ")";
        }
        if (element.Deleted)
            line += " deleted";
        if (!node->AttributeValue("override").empty())
            line += " override";
        lines.push_back(line);
    }
    return lines;
}

// The XML text of an empty data set as the node writer gives it.
inline std::string EmptyItemXml() { return CXmlTreeNode("dicom_item").GetXml(); }

// The built-in dictionary, loaded once for the whole test program.
class DcmXmlInfoWithDictionary : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureDefaultDcmDictionaryLoaded(); }
};

}  // namespace dcmxmltest
