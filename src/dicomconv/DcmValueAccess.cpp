/*
 * Converts tag values between DICOM form and display form, and keeps the patient GUID in a private
 * element. Reads take the raw value from the data set and pass it through the shared dictionary;
 * writes convert first and then set the tag. The GUID functions work with two private creator
 * codes, preferring the own one and still recognising the other.
 */
#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DcmXmlInfoLookup.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomTag.h"
#include "image/Guid.h"
#include "image/dicom/DicomConverter.h"

void EnsureDcmConversionDictionary() { EnsureDefaultDcmDictionaryLoaded(); }

const TDicomDictionary& ConversionDictionary()
{
    EnsureDefaultDcmDictionaryLoaded();
    return GetDefaultDcmDictionary();
}

std::string ConvertToDicom(TDicomTag tag, const std::string& value)
{
    std::string dicom;
    ConversionDictionary().ValueToDicom(tag, value, dicom);
    return dicom;
}

std::string ReadDicomValue(TDcmXmlInfo& info, TDicomTag tag)
{
    std::string value;
    ConversionDictionary().ValueFromDicom(tag, info.GetTagValue(tag), value);
    return value;
}

std::vector<std::string> ReadDicomValues(TDcmXmlInfo& info, TDicomTag tag)
{
    std::vector<std::string> values;
    ConversionDictionary().ValuesFromDicom(tag, info.GetTagValue(tag), &values);
    return values;
}

void WriteDicomValue(TDcmXmlInfo& info, TDicomTag tag, const std::string& value)
{
    info.SetTagValue(ConvertToDicom(tag, value), tag);
}

void WriteDicomValues(TDcmXmlInfo& info, TDicomTag tag, const std::vector<std::string>& values)
{
    std::string dicom;
    ConversionDictionary().ValuesToDicom(tag, &values, dicom);
    info.SetTagValue(dicom, tag);
}

namespace {
constexpr std::uint16_t kPatientGuidGroup = 0x000D;
constexpr std::uint8_t kPatientGuidElement = 0x01;

// Strips blanks and line breaks at both ends; DICOM pads text to an even length, so a stored value
// may end in a space. For " AB " the first match is 1 and the last is 2, so substr(1, 2) gives
// "AB"; text of blanks alone gives an empty string.
std::string TrimmedValue(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}  // namespace

TDicomPrivateTag PatientGuidPrivateTag(const std::string& creator)
{
    return TDicomPrivateTag(kPatientGuidGroup, kPatientGuidElement, creator);
}

void WritePatientGuidTag(TDcmXmlInfo& info, const std::string& guid)
{
    // Done before the empty check, because both writing and clearing have to drop this copy.
    info.DeletePrivateTag(PatientGuidPrivateTag(GetOtherPrivateCreatorCode()));
    const TDicomPrivateTag own = PatientGuidPrivateTag(GetOwnPrivateCreatorCode());
    if (guid.empty()) {
        info.DeletePrivateTag(own);
        return;
    }
    info.SetPrivateTagValue(guid, own);
    info.SetPrivateTagVR("LO", own);
}

std::string ReadPatientGuidTag(TDcmXmlInfo& info)
{
    // An own value that is empty or not a GUID does not end the search, so a valid one under the
    // other creator is still found. The text comes back trimmed but otherwise as stored.
    for (const std::string& creator : {GetOwnPrivateCreatorCode(), GetOtherPrivateCreatorCode()}) {
        const std::string text = TrimmedValue(info.GetPrivateTagValue(PatientGuidPrivateTag(creator)));
        tGuidBytes bytes;
        if (!text.empty() && CGuid::TextToBytes(text, bytes))
            return text;
    }
    return std::string();
}

bool CarriesOwnPrivateBlock(const TDcmXmlInfo& info)
{
    const std::string own = GetOwnPrivateCreatorCode();
    const std::string other = GetOtherPrivateCreatorCode();
    const int count = info.GetElementCount();
    for (int i = 0; i < count; ++i) {
        // Described without the creator of a private element (GetElementInfo
        // looks it up among all the elements, for every private one).
        tXmlTreeNodePtr node;
        TDcmElementInfo element;
        // In a private group the elements 0010 to 00FF hold creator names, each reserving a block:
        // 0010 reserves 1000 to 10FF. Data elements such as 1001 are therefore passed over, as are
        // deleted ones.
        if (!info.GetElementNode(i, node) || !dcmxml::DescribeElement(*node, *node, element, false) ||
            element.Kind != detTag || element.Deleted ||
            element.Tag.group != kPatientGuidGroup || element.Tag.element < 0x10 || element.Tag.element > 0xFF)
            continue;
        const std::string creator = TrimmedValue(info.GetTagValue(element.Tag));
        if (creator == own || creator == other)
            return true;
    }
    return false;
}
