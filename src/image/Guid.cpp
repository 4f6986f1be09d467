/*
 * Holds a GUID as binary fields, as text or as both, and converts between them on demand. One made
 * from a kind starts with its fields and is formatted when GetText first needs it; one made from
 * text keeps its spelling and is parsed by GetUuid. Equality compares the fields, so two spellings
 * that parse alike are equal.
 */
#include "image/Guid.h"

#include "image/ImageFiles.h"

#include "coretal/GuidText.h"

#include <cstring>
#include <random>

bool tGuidBytes::operator==(const tGuidBytes& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof data4) == 0;
}

namespace {

// One generator per thread, seeded on that thread's first call, so drawing numbers needs no lock.
std::mt19937_64& Generator()
{
    thread_local std::mt19937_64 generator([] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }());
    return generator;
}

// Writes the lowest digits of value, highest first and zero-padded: 0x1A with 4 digits gives
// "001a".
void AppendHex(std::string& out, std::uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 0xF];
}

} // namespace

// Kind 0 makes a random GUID, 1 the all-zero one, and any other value the one with every bit set.
CGuid::CGuid(unsigned char kind)
{
    if (kind == 0) {
        std::uint64_t hi = Generator()();
        std::uint64_t lo = Generator()();
        unsigned char raw[16];
        std::memcpy(raw, &hi, 8);
        std::memcpy(raw + 8, &lo, 8);
        // Only the high four bits change: 0xAB becomes 0x4B, so the third group of the text starts
        // with 4.
        raw[6] = static_cast<unsigned char>((raw[6] & 0x0F) | 0x40); // version 4
        raw[8] = static_cast<unsigned char>((raw[8] & 0x3F) | 0x80); // RFC 4122 variant
        // Joined by shifts, first byte highest, so the result is the same on any byte order: 12 34
        // 56 78 gives 0x12345678. TextToBytes joins its bytes the same way.
        bytes.data1 = static_cast<std::uint32_t>(raw[0]) << 24 | static_cast<std::uint32_t>(raw[1]) << 16 |
                      static_cast<std::uint32_t>(raw[2]) << 8 | raw[3];
        bytes.data2 = static_cast<std::uint16_t>(raw[4] << 8 | raw[5]);
        bytes.data3 = static_cast<std::uint16_t>(raw[6] << 8 | raw[7]);
        std::memcpy(bytes.data4, raw + 8, 8);
    } else if (kind == 1) {
        bytes = tGuidBytes{};
    } else {
        bytes.data1 = 0xFFFFFFFFu;
        bytes.data2 = 0xFFFF;
        bytes.data3 = 0xFFFF;
        std::memset(bytes.data4, 0xFF, sizeof bytes.data4);
    }
}

void CGuid::CText::Assign(std::string_view value)
{
    if (value.size() <= kInline) {
        // Short text lives in the object without an allocation; dropping Long leaves a single
        // holder of the value.
        Long.reset();
        std::memcpy(Inline, value.data(), value.size());
        Size = static_cast<std::uint8_t>(value.size());
    } else {
        Long = std::make_unique<std::string>(value);
        Size = 0;
    }
}

CGuid::CGuid(const std::string& textForm) : bytesValid(false), text(textForm) {}

CGuid::CGuid(const CGuid& other) : bytesValid(other.bytesValid), text(other.text)
{
    // Without bytesValid the fields hold nothing worth copying, since the copy can parse them
    // again from its text.
    if (other.bytesValid) bytes = other.bytes;
}

CGuid& CGuid::operator=(const CGuid& other)
{
    if (this != &other) {
        bytesValid = other.bytesValid;
        text = other.text;
        if (other.bytesValid) bytes = other.bytes;
    }
    return *this;
}

CGuid::~CGuid() = default;

std::string CGuid::GetString() const
{
    return std::string(GetText());
}

std::string_view CGuid::GetText() const
{
    // Formats once and keeps the result, even though the method is const. The view points into
    // this object, so it must not outlive it or a later assignment to it.
    if (text.Empty()) text.Assign(BytesToText(GetUuid()));
    return text.View();
}

tGuidBytes CGuid::GetUuid() const
{
    if (bytesValid) return bytes;
    // bytesValid stays false, so a GUID made from text is parsed at each call. Text that does not
    // parse yields the all-zero GUID and so compares equal to it.
    if (!TextToBytes(text.View(), bytes)) bytes = tGuidBytes{};
    return bytes;
}

bool CGuid::operator==(const CGuid& other) const
{
    return GetUuid() == other.GetUuid();
}

std::string CGuid::BytesToText(const tGuidBytes& b)
{
    std::string out;
    // 32 hex digits and 4 hyphens, grouped 8-4-4-4-12.
    out.reserve(36);
    AppendHex(out, b.data1, 8);
    out += '-';
    AppendHex(out, b.data2, 4);
    out += '-';
    AppendHex(out, b.data3, 4);
    out += '-';
    AppendHex(out, b.data4[0], 2);
    AppendHex(out, b.data4[1], 2);
    out += '-';
    for (int i = 2; i < 8; ++i) AppendHex(out, b.data4[i], 2);
    return out;
}

bool CGuid::TextToBytes(std::string_view t, tGuidBytes& b)
{
    unsigned char raw[16];
    // Parsing goes into raw first, so b is untouched on failure.
    if (!GuidTextBytes(t, raw)) return false;
    b.data1 = static_cast<std::uint32_t>(raw[0]) << 24 | static_cast<std::uint32_t>(raw[1]) << 16 |
              static_cast<std::uint32_t>(raw[2]) << 8 | raw[3];
    b.data2 = static_cast<std::uint16_t>(raw[4] << 8 | raw[5]);
    b.data3 = static_cast<std::uint16_t>(raw[6] << 8 | raw[7]);
    std::memcpy(b.data4, raw + 8, 8);
    return true;
}

bool GuidTextEqual(const std::string& a, const std::string& b)
{
    return EqualsIgnoringAsciiCase(a, b);
}

CGuidObject::CGuidObject() : guid(0) {}
CGuidObject::CGuidObject(const CGuid& g) : guid(g) {}
CGuidObject::~CGuidObject() = default;
