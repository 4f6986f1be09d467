// UIDs of studies, series, images, frames of reference and irradiation
// events, made from GUIDs under the brand edition's organisation root.

#include "dicom/DicomUid.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "coretal/EditionMarker.h"
#include "image/Guid.h"

namespace {
std::string_view UidRoot() { return IsQuentarVariant() ? "1.2.999.731." : "1.2.999.604871."; }
}  // namespace

std::string DicomUidRoot() { return std::string(UidRoot()); }

namespace {

// "<root><kind>.<data1>.<second>.<last>" in decimal into `text`, at most 63
// characters (the longest a 64-byte C text holds); its length. The root and
// four numbers of at most 20 digits with their dots fit the buffer.
std::size_t WriteDicomUid(unsigned kind, const CGuid& guid, char (&text)[128])
{
    tGuidBytes bytes = guid.GetUuid();
    std::uint32_t second = static_cast<std::uint32_t>(bytes.data2) + static_cast<std::uint32_t>(bytes.data3) * 65536u;
    unsigned long long last = 0;
    for (int i = 7; i >= 0; --i) {
        last = last << 8 | bytes.data4[i];
    }
    const std::string_view root = UidRoot();
    char* at = std::copy(root.begin(), root.end(), text);
    char* const end = text + sizeof(text);
    auto number = [&at, end](auto value, bool dot) {
        at = std::to_chars(at, end, value).ptr;
        if (dot && at < end) {
            *at++ = '.';
        }
    };
    number(kind, true);
    number(static_cast<unsigned long>(bytes.data1), true);
    number(static_cast<unsigned long>(second), true);
    number(last, false);
    return std::min<std::size_t>(static_cast<std::size_t>(at - text), 63);
}

}  // namespace

std::string MakeDicomUid(unsigned kind, const CGuid& guid)
{
    // Written into a buffer and made a text once: a start makes one of these
    // for every series it reads.
    char text[128];
    return std::string(text, WriteDicomUid(kind, guid, text));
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

void CreateSeriesInstanceUidIn(std::string& uid)
{
    char text[128];
    uid.assign(text, WriteDicomUid(dukSeriesInstance, CGuid(0), text));
}

std::string GuidToStudyInstanceUid(const CGuid& guid) { return MakeDicomUid(dukStudyInstance, guid); }
std::string GuidToSeriesInstanceUid(const CGuid& guid) { return MakeDicomUid(dukSeriesInstance, guid); }
std::string GuidToSopInstanceUid(const CGuid& guid) { return MakeDicomUid(dukSopInstance, guid); }
