/*
 * Gives typed access to the storage state and pixel sizes in an image's XML. Status values pass
 * through text conversions on their way to and from the "general" group. Pixel sizes can come from
 * the "calibration" or "device_data" group, and each getter has its own order of preference, while
 * the setters write to "calibration" alone. The pixel and voxel functions share the same width and
 * height fields, so a change through one is seen by the other.
 */
#include "metadata/ImageStorage.h"

#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"
#include "settings/DateTimeConv.h"

using namespace xmlfields;

namespace {

const char* const kStorageGeneral = "general";
const char* const kCalibration = "calibration";
const char* const kStorageDeviceData = "device_data";

// Both sizes of the group; the height is parsed only when the width parsed.
bool ReadSizePair(const tXmlTreeNodePtr& group, const char* widthName, const char* heightName, double& width,
                  double& height)
{
    if (!group.Get())
        return false;
    return ReadNumber(TrimText(AttrText(group, widthName)), width) &&
           ReadNumber(TrimText(AttrText(group, heightName)), height);
}

} // namespace

TRQStoreStatus GetStoreStatus(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToStoreStatus(GroupAttrTrimmed(xml, kStorageGeneral, "store_status"));
}

void SetStoreStatus(const CSafePtr<CXmlTreeNode>& xml, TRQStoreStatus status)
{
    WriteGroupAttr(xml, kStorageGeneral, "store_status", StoreStatusToText(status));
}

TRQCommitmentStatus GetCommitmentStatus(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToCommitmentStatus(GroupAttrTrimmed(xml, kStorageGeneral, "commitment_status"));
}

void SetCommitmentStatus(const CSafePtr<CXmlTreeNode>& xml, TRQCommitmentStatus status)
{
    WriteGroupAttr(xml, kStorageGeneral, "commitment_status", CommitmentStatusToText(status));
}

void SetCommitmentStatusDate(const CSafePtr<CXmlTreeNode>& xml, const std::string& date)
{
    WriteGroupAttr(xml, kStorageGeneral, "commitment_status_date", date);
}

void SetCommitmentStatusTime(const CSafePtr<CXmlTreeNode>& xml, const std::string& time)
{
    WriteGroupAttr(xml, kStorageGeneral, "commitment_status_time", time);
}

// Date and time are stored as two separate ISO texts taken from the one value, so both describe
// the same moment as the status.
void SetCommitmentStatusAndTime(const CSafePtr<CXmlTreeNode>& xml, TRQCommitmentStatus status, TDateTime dateTime)
{
    SetCommitmentStatus(xml, status);
    SetCommitmentStatusDate(xml, DateToIsoText(dateTime));
    SetCommitmentStatusTime(xml, TimeToIsoText(dateTime));
}

void SetRetrieveAeTitle(const CSafePtr<CXmlTreeNode>& xml, const std::string& aeTitle)
{
    WriteGroupAttr(xml, kStorageGeneral, "retrieve_ae_title", aeTitle);
}

bool GetOriginalFlag(const CSafePtr<CXmlTreeNode>& xml)
{
    // Only the number 1 means original. A missing or non-numeric value falls back to 0, and a
    // stored 2 gives false as well.
    return StrToIntDef(GroupAttrTrimmed(xml, kStorageGeneral, "original"), 0) == 1;
}

void SetOriginalFlag(const CSafePtr<CXmlTreeNode>& xml, bool original)
{
    WriteGroupAttr(xml, kStorageGeneral, "original", original ? "1" : "0");
}

// The calibration group wins over the device data, whether or not it is marked as calibrated. The
// mark is just reported alongside the size.
bool GetPixelSize(const CSafePtr<CXmlTreeNode>& xml, double& width, double& height, bool& calibrated)
{
    calibrated = false;
    const tXmlTreeNodePtr calibration = Element(xml, kCalibration);
    if (calibration.Get())
    {
        // The calibrated mark is compared as stored, without trimming.
        calibrated = AttrText(calibration, "calibrated") == "1";
        if (ReadSizePair(calibration, "pixel_width", "pixel_height", width, height))
            return true;
    }
    const tXmlTreeNodePtr device = Element(xml, kStorageDeviceData);
    if (device.Get())
    {
        // The mark read above belongs to the calibration group, whose size was not usable, so it
        // must not be reported with the device's size.
        calibrated = false;
        if (ReadSizePair(device, "pixel_width", "pixel_height", width, height))
            return true;
    }
    // A width may already have been stored by a pair whose height did not parse, so both outputs
    // are cleared before reporting failure.
    width = 0.0;
    height = 0.0;
    calibrated = false;
    return false;
}

void SetPixelSize(const CSafePtr<CXmlTreeNode>& xml, double width, double height, bool calibrated)
{
    if (!xml.Get())
        return;
    const tXmlTreeNodePtr calibration = AddElement(xml, kCalibration);
    WriteAttr(calibration, "pixel_width", PlainNumber(width));
    WriteAttr(calibration, "pixel_height", PlainNumber(height));
    // A depth left from an earlier voxel size would be combined with the new width and height.
    // Without it, GetVoxelSize returns false until a full voxel size is set.
    RemoveAttributeChild(calibration, "pixel_depth");
    WriteAttr(calibration, "calibrated", calibrated ? "1" : "0");
}

// All three sizes must come from the calibration group. There is no fallback to the device data,
// unlike in GetPixelSize, and on failure everything is reset to zero.
bool GetVoxelSize(const CSafePtr<CXmlTreeNode>& xml, double& width, double& height, double& depth,
                  bool& calibrated)
{
    const tXmlTreeNodePtr calibration = Element(xml, kCalibration);
    if (calibration.Get())
    {
        calibrated = AttrText(calibration, "calibrated") == "1";
        if (ReadSizePair(calibration, "pixel_width", "pixel_height", width, height) &&
            ReadNumber(TrimText(AttrText(calibration, "pixel_depth")), depth))
            return true;
    }
    width = height = depth = 0.0;
    calibrated = false;
    return false;
}

void SetVoxelSize(const CSafePtr<CXmlTreeNode>& xml, double width, double height, double depth, bool calibrated)
{
    if (!xml.Get())
        return;
    const tXmlTreeNodePtr calibration = AddElement(xml, kCalibration);
    // Width and height go into the fields that SetPixelSize uses, so GetPixelSize returns them
    // too.
    WriteAttr(calibration, "pixel_width", PlainNumber(width));
    WriteAttr(calibration, "pixel_height", PlainNumber(height));
    WriteAttr(calibration, "pixel_depth", PlainNumber(depth));
    WriteAttr(calibration, "calibrated", calibrated ? "1" : "0");
}

// Tries the device's physical size, then the calibration, then the device's plain pixel size. The
// physical flag is true just for the first source, so a true result alone does not mean that the
// size is physical.
bool GetPhysicalPixelSize(const CSafePtr<CXmlTreeNode>& xml, double& width, double& height, bool& physical)
{
    const tXmlTreeNodePtr device = Element(xml, kStorageDeviceData);
    if (ReadSizePair(device, "physical_pixel_width", "physical_pixel_height", width, height))
    {
        physical = true;
        return true;
    }
    physical = false;
    if (ReadSizePair(Element(xml, kCalibration), "pixel_width", "pixel_height", width, height))
        return true;
    if (ReadSizePair(device, "pixel_width", "pixel_height", width, height))
        return true;
    width = 0.0;
    height = 0.0;
    return false;
}

bool GetPixelPitchClass(const CSafePtr<CXmlTreeNode>& xml, bool& fine)
{
    double width = 0.0, height = 0.0;
    bool calibrated = false;
    // A size marked as calibrated is refused, as is a missing one. A size from the calibration
    // group whose mark is not "1" is still classified.
    if (!GetPixelSize(xml, width, height, calibrated) || calibrated)
        return false;
    // The bounds are exclusive and both sides must fall in the same band: 0.03 by 0.03 is fine,
    // 0.06 by 0.06 is coarse, while 0.03 by 0.06 or a width of exactly 0.035 gives false.
    auto inside = [](double v, double lo, double hi) { return v > lo && v < hi; };
    if (inside(width, 0.025, 0.035) && inside(height, 0.025, 0.035))
    {
        fine = true;
        return true;
    }
    if (inside(width, 0.055, 0.065) && inside(height, 0.055, 0.065))
    {
        fine = false;
        return true;
    }
    return false;
}
