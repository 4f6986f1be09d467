/*
 * Reads the device_data group of an image's XML and derives facts about the image from it. The
 * plain getters return attributes as trimmed text, while the checks further down combine the
 * program message or code with the image type and the CBCT programme table. Nothing is cached, so
 * each call reads the XML again. The Hounsfield rescale pair is the one thing written here.
 */
#include "metadata/DeviceData.h"

#include "metadata/CbctProgramTable.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/MetadataText.h"
#include "metadata/SettingsBridge.h"
#include "metadata/XmlFields.h"

using namespace xmlfields;

namespace {

const char* const kDeviceData = "device_data";

std::string DeviceText(const tXmlTreeNodePtr& device, const char* field)
{
    return TrimText(AttrText(device, field));
}

bool StartsTextIgnoringCase(const std::string& text, const std::string& prefix)
{
    // The length test makes a text shorter than the prefix fail: "p11VTS 2" starts with "P11vts",
    // "P11" does not.
    return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string ProgramMessage(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrTrimmed(xml, kDeviceData, "program_msg");
}

} // namespace

void GetExposureValues(const CSafePtr<CXmlTreeNode>& xml, std::string& kV, std::string& mA,
                       std::string& exposureTime)
{
    const tXmlTreeNodePtr device = Element(xml, kDeviceData);
    kV = DeviceText(device, "X_ray_tube_kV");
    mA = DeviceText(device, "X_ray_tube_mA");
    exposureTime = DeviceText(device, "exposure_time");
}

void GetProgramData(const CSafePtr<CXmlTreeNode>& xml, std::string& code, std::string& name,
                    std::string& message, std::string& controlPanelPos)
{
    const tXmlTreeNodePtr device = Element(xml, kDeviceData);
    code = DeviceText(device, "program_code");
    name = DeviceText(device, "program_name");
    message = DeviceText(device, "program_msg");
    controlPanelPos = DeviceText(device, "program_control_panel_pos");
}

// The programme table is used if the image type is one of the four below, a CBCT source id exists
// and the code is a number. If one of these fails, the stored program_name is returned. The source
// id is not read for other types.
std::string GetProgramDisplayName(const CSafePtr<CXmlTreeNode>& xml)
{
    // Only the program's code and name are read (the image dialog asks this
    // of every image it shows).
    const tXmlTreeNodePtr device = Element(xml, kDeviceData);
    const TRQImageType type = GetImageModality(xml);
    int sourceId = 0, programCode = 0;
    if ((type == rqitPanorama || type == rqitCephalo || type == rqitCBCTVolume || type == rqitCBCTScout) &&
        GetCbctSourceId(xml, sourceId) && TryParseInt(DeviceText(device, "program_code"), programCode))
        return TranslateText(GetCbctProgramName(programCode));
    return DeviceText(device, "program_name");
}

// The result tells whether there is text, not whether the attribute exists: one that holds just
// blanks gives false and an empty text.
bool GetDeviceDataText(const CSafePtr<CXmlTreeNode>& xml, const std::string& field, std::string& text)
{
    text = GroupAttrTrimmed(xml, kDeviceData, field);
    return !text.empty();
}

bool GetDoseText(const CSafePtr<CXmlTreeNode>& xml, std::string& text)
{
    return GetDeviceDataText(xml, "dose", text);
}

bool GetSeriesExposureTimeText(const CSafePtr<CXmlTreeNode>& xml, std::string& text)
{
    return GetDeviceDataText(xml, "series_exposure_time", text);
}

bool GetSeriesDoseText(const CSafePtr<CXmlTreeNode>& xml, std::string& text)
{
    return GetDeviceDataText(xml, "series_dose", text);
}

bool GetHounsfieldRescale(const CSafePtr<CXmlTreeNode>& xml, double& slope, double& intercept)
{
    const tXmlTreeNodePtr device = Element(xml, kDeviceData);
    // Both numbers are read into locals first, so that a half-filled pair is not applied. A slope
    // of 2 without an intercept yields 1 and 0, which leave values unchanged, and false.
    double s = 0.0, i = 0.0;
    if (device.Get() && ReadNumber(DeviceText(device, "hounsfield_rescale_slope"), s) &&
        ReadNumber(DeviceText(device, "hounsfield_rescale_intercept"), i))
    {
        slope = s;
        intercept = i;
        return true;
    }
    slope = 1.0;
    intercept = 0.0;
    return false;
}

// Both attributes are written together because GetHounsfieldRescale accepts them just as a pair.
void SetHounsfieldRescale(const CSafePtr<CXmlTreeNode>& xml, double slope, double intercept)
{
    WriteGroupAttr(xml, kDeviceData, "hounsfield_rescale_slope", PlainNumber(slope));
    WriteGroupAttr(xml, kDeviceData, "hounsfield_rescale_intercept", PlainNumber(intercept));
}

bool GetDeviceIdentity(const CSafePtr<CXmlTreeNode>& xml, std::string& name, std::string& type,
                       std::string& cameraHwId, std::string& serialNumber)
{
    const tXmlTreeNodePtr device = Element(xml, kDeviceData);
    name = DeviceText(device, "device_name");
    type = DeviceText(device, "device_type");
    cameraHwId = DeviceText(device, "camera_hw_id");
    serialNumber = DeviceText(device, "device_serial_number");
    // True means that the group exists; the single texts may still be empty.
    return device.Get() != nullptr;
}

bool GetExposureDateTime(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time)
{
    const tXmlTreeNodePtr device = Element(xml, kDeviceData);
    date = DeviceText(device, "date_of_exposure");
    time = DeviceText(device, "time_of_exposure");
    return device.Get() != nullptr;
}

// Takes type and message as values, for callers that have already read them.
bool IsPanoramaVtsProgramMsg(TRQImageType type, const std::string& message)
{
    return type == rqitPanorama && StartsTextIgnoringCase(message, "P11vts");
}

bool IsPanoramaVtsProgram(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return false;
    return IsPanoramaVtsProgramMsg(GetImageModality(xml), ProgramMessage(xml));
}

// The image type is not checked; the start of the message decides, ignoring case.
bool IsQaProgram(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!Element(xml, kDeviceData).Get())
        return false;
    const std::string message = ProgramMessage(xml);
    return StartsTextIgnoringCase(message, "P0PanQA") || StartsTextIgnoringCase(message, "P0CephQA");
}

bool IsSlashEProgramMsg(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!Element(xml, kDeviceData).Get())
        return false;
    const std::string message = ProgramMessage(xml);
    // Just the first word counts, or the whole message if it has no blank: "P1/E 70" matches, "P1
    // /E" does not.
    const std::string word = message.substr(0, message.find(' '));
    // A word of one or two characters is taken whole. Subtracting 2 from a shorter size would wrap
    // around and make substr throw.
    const std::string tail = word.size() > 2 ? word.substr(word.size() - 2) : word;
    return SameTextIgnoringCase(tail, "/E");
}

bool IsFlaggedCbctProgram(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return false;
    std::string code, name, message, position;
    GetProgramData(xml, code, name, message, position);
    int sourceId = 0;
    // Without a CBCT source id the code is not looked up, because the same number may belong to
    // another kind of unit.
    if (!GetCbctSourceId(xml, sourceId))
        return false;
    // A code that is no number is looked up as 0.
    return IsCbctCalibrationProgram(StrToIntDef(code, 0));
}

bool IsMeasurableImage(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return false;
    const TRQImageType type = GetImageModality(xml);
    if (type == rqitProjection)
        return false;
    // A scout passes just if its programme carries the table's calibration mark; other scouts are
    // ruled out before the burned items are read.
    if (type == rqitCBCTScout && !IsFlaggedCbctProgram(xml))
        return false;
    TRQBurnedItems burned;
    GetBurnedItems(xml, burned);
    // Either of these burned-in items rules the image out, whatever its type.
    return !burned.Contains(rqbiSliceScout) && !burned.Contains(rqbiMeasurement3D);
}
