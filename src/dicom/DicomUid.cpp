// UIDs of studies, series, images, frames of reference and irradiation
// events, made from GUIDs under the brand edition's organisation root.

#include "dicom/DicomUid.h"

#include <charconv>
#include <cstdint>

#include "coretal/EditionMarker.h"
#include "image/Guid.h"

std::string DicomUidRoot()
{
    return IsQuentarVariant() ? "1.2.999.731." : "1.2.999.604871.";
}

std::string MakeDicomUid(unsigned kind, const CGuid& guid)
{
    tGuidBytes bytes = guid.GetUuid();
    std::uint32_t second = static_cast<std::uint32_t>(bytes.data2) + static_cast<std::uint32_t>(bytes.data3) * 65536u;
    unsigned long long last = 0;
    for (int i = 7; i >= 0; --i) {
        last = last << 8 | bytes.data4[i];
    }
    // "<root><kind>.<data1>.<second>.<last>" in decimal, at most 63
    // characters (the longest a 64-byte C text holds), written without a
    // format parse: a start makes one of these for every series it reads.
    std::string uid;
    uid.reserve(64);  // the longest a UID is written
    uid += DicomUidRoot();
    char digits[24];
    auto append = [&uid, &digits](auto value) {
        uid.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
    };
    append(kind);
    uid += '.';
    append(static_cast<unsigned long>(bytes.data1));
    uid += '.';
    append(static_cast<unsigned long>(second));
    uid += '.';
    append(last);
    if (uid.size() > 63) {
        uid.resize(63);
    }
    return uid;
}

namespace {
std::string FreshUid(unsigned kind)
{
    return MakeDicomUid(kind, CGuid(0));
}
}  // namespace

std::string CreateStudyInstanceUid() { return FreshUid(dukStudyInstance); }
std::string CreateSeriesInstanceUid() { return FreshUid(dukSeriesInstance); }
std::string CreateFrameOfReferenceUid() { return FreshUid(dukFrameOfReference); }
std::string CreateIrradiationEventUid() { return FreshUid(dukIrradiationEvent); }

std::string GuidToStudyInstanceUid(const CGuid& guid) { return MakeDicomUid(dukStudyInstance, guid); }
std::string GuidToSeriesInstanceUid(const CGuid& guid) { return MakeDicomUid(dukSeriesInstance, guid); }
std::string GuidToSopInstanceUid(const CGuid& guid) { return MakeDicomUid(dukSopInstance, guid); }
