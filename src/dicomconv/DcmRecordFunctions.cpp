// Tests on directory records of DICOMDIR data sets.

#include <cstdlib>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"

bool TDcmDataUtils::IsDicomDirRecordInUse(const CSafePtr<TDcmXmlInfo>& dataSet)
{
    constexpr TDicomTag kRecordInUseFlag(0x0004, 0x1410);
    if (!dataSet.Get() || !dataSet->TagExists(kRecordInUseFlag))
        return true;
    const std::string text = dataSet->GetTagValue(kRecordInUseFlag);
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return true;  // no number: 0xFFFF
    const std::string trimmed = text.substr(begin, end - begin + 1);
    char* stop = nullptr;
    long value = std::strtol(trimmed.c_str(), &stop, 10);
    if (stop == trimmed.c_str() || *stop != '\0')
        return true;
    return value != 0;
}
