// Single values read out of a data set text: the patient GUID, the Series
// Instance UID, the patient name and the orientation of a slice stack.

#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomVR.h"
#include "image/Guid.h"
#include "settings/ValueConversions.h"

namespace {

constexpr TDicomTag kOtherPatientIds(0x0010, 0x1000);
constexpr TDicomTag kPatientName(0x0010, 0x0010);
constexpr TDicomTag kSeriesInstanceUid(0x0020, 0x000E);
constexpr TDicomTag kImagePosition(0x0020, 0x0032);
constexpr TDicomTag kImageOrientation(0x0020, 0x0037);

// Direction code of an axis vector, compared exactly: 1 foot_to_head,
// 2 head_to_foot, 3 left_to_right, 4 right_to_left, 5 anterior_to_posterior,
// 6 posterior_to_anterior; 0 for any other vector.
char VectorDirection(double x, double y, double z)
{
    if (x == 0 && y == 0 && z == 1)
        return 1;
    if (x == 0 && y == 0 && z == -1)
        return 2;
    if (x == -1 && y == 0 && z == 0)
        return 3;
    if (x == 1 && y == 0 && z == 0)
        return 4;
    if (x == 0 && y == 1 && z == 0)
        return 5;
    if (x == 0 && y == -1 && z == 0)
        return 6;
    return 0;
}

// The direction of the three values from first on; 0 when one is no number.
char ValuesDirection(const std::vector<std::string>& values, std::size_t first)
{
    double v[3] = {};
    for (std::size_t i = 0; i < 3; ++i)
        if (!TryStrToFloatAnySeparator(values[first + i], v[i], 0.0))
            return 0;
    return VectorDirection(v[0], v[1], v[2]);
}

}  // namespace

bool TDcmDataUtils::GetPatientGuidFromDicomData(const std::string& xml, std::string& guid) const
{
    guid.clear();
    try {
        TDcmXmlInfo info(xml);
        return GetPatientGuidFromDicomData(info, guid);
    } catch (...) {
        // A data set that cannot be read carries no GUID.
    }
    guid.clear();
    return false;
}

bool TDcmDataUtils::GetPatientGuidFromDicomData(TDcmXmlInfo& info, std::string& guid) const
{
    guid.clear();
    // Written now as a private element; data sets of earlier versions carry
    // it as the second Other Patient ID.
    guid = ReadPatientGuidTag(info);
    if (!guid.empty())
        return true;
    const std::vector<std::string> ids = ReadDicomValues(info, kOtherPatientIds);
    tGuidBytes bytes;
    if (ids.size() >= 2 && CGuid::TextToBytes(ids[1], bytes)) {
        guid = ids[1];
        return true;
    }
    return false;
}

bool TDcmDataUtils::GetStudyGuidFromDicomData(const std::string&, std::string& guid) const
{
    guid.clear();
    return false;
}

std::string TDcmDataUtils::GetSeriesInstanceUid(const CSafePtr<CXmlTreeNode>& seriesXml) const
{
    std::string xml;
    GetSeriesDicomData(seriesXml, xml);
    return GetSeriesInstanceUidFromDicomData(xml);
}

std::string TDcmDataUtils::GetSeriesInstanceUidFromDicomData(const std::string& xml) const
{
    TDcmXmlInfo info(xml);
    return ReadDicomValue(info, kSeriesInstanceUid);
}

std::string TDcmDataUtils::GetPatientNameFromDicomData(const std::string& xml) const
{
    if (xml.empty())
        return std::string();
    TDcmXmlInfo info(xml);
    std::string last, first, middle, prefix, suffix;
    ConversionDictionary().PersonNameFromDicom(kPatientName, info.GetTagValue(kPatientName), last, first, middle,
                                                  prefix, suffix);
    return FormatPersonNameForDisplay(last, first, middle, prefix, suffix);
}

void TDcmDataUtils::GetPatientOrientationFromDicomData(char& horz, char& vert, const CSafePtr<TDcmXmlInfo>& first,
                                                       const CSafePtr<TDcmXmlInfo>& second, char& sliceOrder) const
{
    horz = 0;
    vert = 0;
    sliceOrder = 0;
    std::vector<std::string> orientation, firstPosition, secondPosition;
    if (first.IsValid()) {
        orientation = ReadDicomValues(*first, kImageOrientation);
        firstPosition = ReadDicomValues(*first, kImagePosition);
    }
    if (second.IsValid())
        secondPosition = ReadDicomValues(*second, kImagePosition);

    if (orientation.size() == 6) {
        horz = ValuesDirection(orientation, 0);
        vert = ValuesDirection(orientation, 3);
    }
    if (firstPosition.size() != 3 || secondPosition.size() != 3)
        return;
    // The stack runs along the one axis whose coordinate text differs.
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (firstPosition[i] == secondPosition[i])
            continue;
        if (axis >= 0)
            return;
        axis = i;
    }
    if (axis < 0)
        return;
    double from = 0;
    double to = 0;
    if (!TryStrToFloatAnySeparator(firstPosition[axis], from, 0.0) ||
        !TryStrToFloatAnySeparator(secondPosition[axis], to, 0.0))
        return;
    static constexpr char kIncreasing[] = {4, 5, 1};
    static constexpr char kDecreasing[] = {3, 6, 2};
    sliceOrder = to > from ? kIncreasing[axis] : kDecreasing[axis];
}
