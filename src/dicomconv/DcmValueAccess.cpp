#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"

void EnsureDcmConversionDictionary() { EnsureDefaultDcmDictionaryLoaded(); }

std::string ConvertToDicom(TDicomTag tag, const std::string& value)
{
    std::string dicom;
    GetDefaultDcmDictionary().ValueToDicom(tag, value, dicom);
    return dicom;
}

std::string ReadDicomValue(TDcmXmlInfo& info, TDicomTag tag)
{
    std::string value;
    GetDefaultDcmDictionary().ValueFromDicom(tag, info.GetTagValue(tag), value);
    return value;
}

std::vector<std::string> ReadDicomValues(TDcmXmlInfo& info, TDicomTag tag)
{
    std::vector<std::string> values;
    GetDefaultDcmDictionary().ValuesFromDicom(tag, info.GetTagValue(tag), &values);
    return values;
}

void WriteDicomValue(TDcmXmlInfo& info, TDicomTag tag, const std::string& value)
{
    info.SetTagValue(ConvertToDicom(tag, value), tag);
}

void WriteDicomValues(TDcmXmlInfo& info, TDicomTag tag, const std::vector<std::string>& values)
{
    std::string dicom;
    GetDefaultDcmDictionary().ValuesToDicom(tag, &values, dicom);
    info.SetTagValue(dicom, tag);
}
