// UIDs of studies, series, images, frames of reference and irradiation
// events, made from GUIDs under the brand edition's organisation root.

#include "dicom/DicomUid.h"

#include <cstdint>
#include <cstdio>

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
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%s%u.%lu.%lu.%llu", DicomUidRoot().c_str(), kind,
                  static_cast<unsigned long>(bytes.data1), static_cast<unsigned long>(second), last);
    return buffer;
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
