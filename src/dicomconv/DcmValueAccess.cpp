#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"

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
