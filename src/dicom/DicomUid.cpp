// UIDs of studies, series, images, frames of reference and irradiation
// events, made from GUIDs under the brand edition's organisation root.

#include "dicom/DicomUid.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string_view>

#include "coretal/EditionMarker.h"
#include "image/Guid.h"

namespace {
std::string_view UidRoot() { return IsQuentarVariant() ? "1.2.999.731." : "1.2.999.604871."; }
}  // namespace

std::string DicomUidRoot() { return std::string(UidRoot()); }

namespace {

// Two decimal digits of every number below 100, in order.
constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number in decimal at `at` (at most 20 digits), and a dot after it when
// asked; the position after them. Written from its last digit on, two at a
// time, into room of its own first: a start makes a series UID for every
// exported series it reads. (The 32-bit fields are divided in 32 bits.)
template <class tNumber>
char* PutDecimal(char* at, tNumber value, bool dot)
{
    char digits[20];
    char* first = digits + sizeof(digits);
    while (value >= 100) {
        const tNumber rest = value % 100;
        value /= 100;
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * rest, 2);
    }
    if (value >= 10) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * value, 2);
    } else {
        *--first = static_cast<char>('0' + value);
    }
    const std::size_t count = static_cast<std::size_t>(digits + sizeof(digits) - first);
    std::memcpy(at, first, count);
    at += count;
    if (dot) {
        *at++ = '.';
    }
    return at;
}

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
    at = PutDecimal<std::uint32_t>(at, kind, true);
    at = PutDecimal<std::uint32_t>(at, bytes.data1, true);
    at = PutDecimal<std::uint32_t>(at, second, true);
    at = PutDecimal<std::uint64_t>(at, last, false);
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
