/*
 * Converts DICOM element values to text and back, and VR codes to names and back.
 * DicomElementValueText asks the element's typed accessors in a fixed order, and the first one
 * that yields something decides the form: plain text, tag pairs, hexadecimal or numbers joined by
 * backslashes. PutDicomElementValue goes the other way and chooses by the VR alone, so the forms
 * the two use for a VR have to stay in step. The VR functions share one constant table, and
 * lookups by code go through an index built on first use.
 */
#include "image/dicom/DicomValueText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dctagkey.h>

#include "coretal/TextConversions.h"
#include "image/dicom/DicomHex.h"

namespace {

// One VR with its DCMTK code, its two-letter name and the answer IsStandardVrCode gives for it. UN
// has a name but does not count as standard.
struct VrName
{
    DcmEVR code;
    const char* name;
    bool standard;
};

// Every VR that has a name here. OF keeps no name, as the stored XML always
// had it; the VRs added to DICOM after the first table (OD, OL, OV, SV, UC,
// UR, UV) are named and standard so that they survive a round trip.
constexpr VrName kVrNames[] = {
    {EVR_AE, "AE", true}, {EVR_AS, "AS", true}, {EVR_AT, "AT", true}, {EVR_CS, "CS", true},
    {EVR_DA, "DA", true}, {EVR_DS, "DS", true}, {EVR_DT, "DT", true}, {EVR_FL, "FL", true},
    {EVR_FD, "FD", true}, {EVR_IS, "IS", true}, {EVR_LO, "LO", true}, {EVR_LT, "LT", true},
    {EVR_OB, "OB", true}, {EVR_OD, "OD", true}, {EVR_OL, "OL", true}, {EVR_OV, "OV", true},
    {EVR_OW, "OW", true}, {EVR_PN, "PN", true}, {EVR_SH, "SH", true}, {EVR_SL, "SL", true},
    {EVR_SQ, "SQ", true}, {EVR_SS, "SS", true}, {EVR_ST, "ST", true}, {EVR_SV, "SV", true},
    {EVR_TM, "TM", true}, {EVR_UC, "UC", true}, {EVR_UI, "UI", true}, {EVR_UL, "UL", true},
    {EVR_UR, "UR", true}, {EVR_US, "US", true}, {EVR_UT, "UT", true}, {EVR_UV, "UV", true},
    {EVR_UN, "UN", false},
};

const VrName* FindVrInList(int code)
{
    for (const VrName& vr : kVrNames)
        if (static_cast<int>(vr.code) == code)
            return &vr;
    return nullptr;
}

// The list's first entry for each code below 256, looked up once.
const VrName* FindVr(int code)
{
    // A static local is initialised once even when several threads make the first call, and it is
    // only read afterwards, so no lock is needed. Codes without an entry stay null.
    static const std::array<const VrName*, 256> byCode = [] {
        std::array<const VrName*, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[c] = FindVrInList(c);
        return table;
    }();
    if (code >= 0 && code < 256)
        return byCode[code];
    return FindVrInList(code);
}

// VRs whose 8-bit arrays are characters.
bool IsCharacterVr(std::uint8_t vr)
{
    switch (static_cast<DcmEVR>(vr)) {
    case EVR_AE: case EVR_AS: case EVR_CS: case EVR_DA: case EVR_DS: case EVR_DT: case EVR_IS:
    case EVR_LO: case EVR_LT: case EVR_PN: case EVR_SH: case EVR_ST: case EVR_TM: case EVR_UI:
        return true;
    default:
        return false;
    }
}

// A DcmElement accessor for the single value at a position counted from zero.
template <class T> using Getter = OFCondition (DcmElement::*)(T&, const unsigned long);

// Number of successive positions at which the single-value accessor succeeds.
// The accessors answer for the positions below the value length divided by
// the value size, so that count is tried first (the last position in reach and
// the first past it); other elements are counted one position at a time.
template <class T> unsigned long CountValues(DcmElement& element, Getter<T> get)
{
    T value{};
    // Eight bytes of 16-bit values give the guess 4: position 3 answers and position 4 does not,
    // so two calls settle the count. A guess of 0, or one that either call contradicts, leads to
    // the slow count from position 0.
    const unsigned long guess = element.getLength() / sizeof(T);
    if (guess > 0 && (element.*get)(value, guess - 1).good() && (element.*get)(value, guess).bad())
        return guess;
    unsigned long count = 0;
    while ((element.*get)(value, count).good())
        ++count;
    return count;
}

// The backslash is DICOM's separator between values: the numbers 1, 2 and 3 give 1\2\3, and a
// count of 0 gives an empty text.
template <class T, class Convert>
std::string JoinValues(const T* values, unsigned long count, Convert convert)
{
    std::string text;
    for (unsigned long i = 0; i < count; ++i) {
        if (i)
            text += '\\';
        text += convert(values[i]);
    }
    return text;
}

// Tries one typed array accessor; true when it yielded at least one value.
template <class T>
bool TryArray(DcmElement& element, OFCondition (DcmElement::*getArray)(T*&), Getter<T> get,
              const T*& values, unsigned long& count)
{
    // The array stays the element's own storage. It must not be freed, and it can be used only
    // while the element lives and keeps its value.
    T* array = nullptr;
    if ((element.*getArray)(array).bad() || !array)
        return false;
    count = CountValues<T>(element, get);
    values = array;
    return count > 0;
}

// The characters up to the first NUL.
std::string TextBeforeNul(const char* chars, std::size_t count)
{
    return std::string(chars, strnlen(chars, count));
}

// Tries 6 to 17 significant digits and takes the first text that reads back as the same value. For
// the double 1234567, six digits give 1.23457e+06, which reads back as 1234570, so seven digits
// are used and the text is 1234567. NaN does not even equal itself, so value != value accepts it
// at the first try.
template <class F> std::string ShortestFloatText(F value)
{
    char buffer[64];
    // The %g form with 6 digits unless that loses the value.
    for (int precision = 6; precision <= 17; ++precision) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        if (ec != std::errc())
            break;
        F back{};
        auto parsed = std::from_chars(buffer, end, back);
        if (parsed.ec == std::errc() && (back == value || value != value))
            return std::string(buffer, end);
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// The longest 64-bit number takes 20 characters, so the buffer is large enough. to_chars writes no
// closing NUL, which is why the string is built from the range up to end.
template <class I> std::string IntegerText(I value)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string VrCodeToName(int code) { return std::string(VrCodeName(code)); }

// The view points to a string literal of kVrNames, so it stays valid for the whole run. A code
// without a name gives an empty view.
std::string_view VrCodeName(int code)
{
    const VrName* vr = FindVr(code);
    return vr ? std::string_view(vr->name) : std::string_view();
}

// Case and surrounding blanks do not matter, so " ob " gives the code of OB. A name that is not in
// the table gives kDicomVrUnknown.
std::uint8_t VrNameToCode(std::string name)
{
    TrimBlanksLeft(name);
    TrimBlanksRight(name);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const VrName& vr : kVrNames)
        if (name == vr.name)
            return static_cast<std::uint8_t>(vr.code);
    return kDicomVrUnknown;
}

// False for UN as well as for a code that is not in the table.
bool IsStandardVrCode(std::uint8_t code)
{
    const VrName* vr = FindVr(code);
    return vr && vr->standard;
}

// Writes the digits backwards from the end of the buffer and then pads to four: 16 becomes 10 and
// then 0010. The do loop runs at least once, so 0 gives 0000. A negative number is taken as
// unsigned and has eight digits, which still fit.
std::string TagNumberToText(int number, bool prefix)
{
    // "%04X", with "0x" in front when asked.
    static const char digits[] = "0123456789ABCDEF";
    char buffer[16];
    char* end = buffer + sizeof buffer;
    char* p = end;
    auto value = static_cast<unsigned>(number);
    do {
        *--p = digits[value & 0xF];
        value >>= 4;
    } while (value);
    while (end - p < 4)
        *--p = '0';
    std::string text = prefix ? "0x" : "";
    return text.append(p, end);
}

// No overload takes int or a narrower type, so small integers have to be cast first or the call is
// ambiguous. float has its own overload because 0.1f, widened to double, would come out as
// 0.10000000149011612 instead of 0.1.
std::string ValueToText(long value) { return IntegerText(value); }
std::string ValueToText(unsigned long value) { return IntegerText(value); }
std::string ValueToText(long long value) { return IntegerText(value); }
std::string ValueToText(unsigned long long value) { return IntegerText(value); }
std::string ValueToText(double value) { return ShortestFloatText(value); }
std::string ValueToText(float value) { return ShortestFloatText(value); }

// Reads a number by C's prefix rules: 0x0010 gives 16, 010 is octal and gives 8, and text without
// a number gives 0. Results that need more than 32 bits are held at 0xFFFFFFFF.
unsigned long ReadCNumber(const std::string& text)
{
    // The tree's own form, "0x" and up to eight hexadecimal digits, is read
    // directly; anything else goes through the C library.
    if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The size check above admits at most eight digits, so the value fits in 32 bits and needs
        // no overflow test.
        unsigned long value = 0;
        std::size_t i = 2;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else
                break;
            value = value * 16 + digit;
        }
        // A character that is no hexadecimal digit ends the loop early. strtoull then reads the
        // part before it, so 0x12G gives 18.
        if (i == text.size())
            return value;
    }
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(value);
}

// The element decides which accessor answers; vr only chooses how the values found are written. An
// accessor that fails or finds no value passes on to the next, so a changed order can change the
// text of an element that answers more than one of them.
std::string DicomElementValueText(DcmElement& element, std::uint8_t vr)
{
    char* chars = nullptr;
    Uint32 charCount = 0;
    if (element.getString(chars, charCount).good() && chars)
        return TextBeforeNul(chars, charCount);

    DcmTagKey tag;
    // The tags (0028,0010) and (0028,0011) become 0028,0010\0028,0011, the form the AT branch of
    // PutDicomElementValue splits again.
    if (element.getTagVal(tag, 0).good()) {
        std::string text;
        for (unsigned long i = 0; element.getTagVal(tag, i).good(); ++i) {
            if (i)
                text += '\\';
            text += TagNumberToText(tag.getGroup(), false) + "," + TagNumberToText(tag.getElement(), false);
        }
        return text;
    }

    unsigned long count = 0;
    const Uint8* bytes = nullptr;
    if (TryArray<Uint8>(element, &DcmElement::getUint8Array, &DcmElement::getUint8, bytes, count)) {
        // The 8-bit array has three forms: hexadecimal for OB and UN, characters up to the first
        // NUL for a character VR, and decimal numbers for any other.
        if (vr == EVR_OB || vr == EVR_UN) {
            std::string text;
            DicomBytesToHex(bytes, text, static_cast<int>(count));
            return text;
        }
        if (IsCharacterVr(vr))
            return TextBeforeNul(reinterpret_cast<const char*>(bytes), count);
        return JoinValues(bytes, count, [](Uint8 v) { return ValueToText(static_cast<unsigned long>(v)); });
    }
    const Uint16* words = nullptr;
    if (TryArray<Uint16>(element, &DcmElement::getUint16Array, &DcmElement::getUint16, words, count)) {
        if (vr == EVR_OW) {
            std::string text;
            DicomWordsToHex(words, text, static_cast<int>(count), true);
            return text;
        }
        return JoinValues(words, count, [](Uint16 v) { return ValueToText(static_cast<unsigned long>(v)); });
    }
    const Sint16* signedWords = nullptr;
    if (TryArray<Sint16>(element, &DcmElement::getSint16Array, &DcmElement::getSint16, signedWords, count)) {
        if (vr == EVR_OW) {
            // The conversion to unsigned keeps the bits, so -1 becomes 0xFFFF and signed storage
            // gives the same hexadecimal text as unsigned storage.
            std::vector<std::uint16_t> raw(signedWords, signedWords + count);
            std::string text;
            DicomWordsToHex(raw.data(), text, static_cast<int>(count), true);
            return text;
        }
        return JoinValues(signedWords, count, [](Sint16 v) { return ValueToText(static_cast<long>(v)); });
    }
    const Uint32* longs = nullptr;
    if (TryArray<Uint32>(element, &DcmElement::getUint32Array, &DcmElement::getUint32, longs, count))
        return JoinValues(longs, count, [](Uint32 v) { return ValueToText(static_cast<unsigned long>(v)); });
    const Sint32* signedLongs = nullptr;
    if (TryArray<Sint32>(element, &DcmElement::getSint32Array, &DcmElement::getSint32, signedLongs, count))
        return JoinValues(signedLongs, count, [](Sint32 v) { return ValueToText(static_cast<long>(v)); });
    const Float32* floats = nullptr;
    if (TryArray<Float32>(element, &DcmElement::getFloat32Array, &DcmElement::getFloat32, floats, count))
        return JoinValues(floats, count, [](Float32 v) { return ValueToText(static_cast<float>(v)); });
    const Float64* doubles = nullptr;
    if (TryArray<Float64>(element, &DcmElement::getFloat64Array, &DcmElement::getFloat64, doubles, count))
        return JoinValues(doubles, count, [](Float64 v) { return ValueToText(static_cast<double>(v)); });
    const Uint64* veryLongs = nullptr;
    if (TryArray<Uint64>(element, &DcmElement::getUint64Array, &DcmElement::getUint64, veryLongs, count))
        return JoinValues(veryLongs, count, [](Uint64 v) { return ValueToText(static_cast<unsigned long long>(v)); });
    const Sint64* signedVeryLongs = nullptr;
    if (TryArray<Sint64>(element, &DcmElement::getSint64Array, &DcmElement::getSint64, signedVeryLongs, count))
        return JoinValues(signedVeryLongs, count, [](Sint64 v) { return ValueToText(static_cast<long long>(v)); });
    // An element in which no accessor finds a value, such as an empty one, ends up here.
    return "";
}

// Hands out the bytes themselves where DicomElementValueText would return them as hexadecimal
// text, so a caller can do without that string. The bytes remain the element's: the caller must
// not free them, nor use them after the element changes. On false both outputs keep their old
// values.
bool DicomElementHexBytes(DcmElement& element, std::uint8_t vr, const std::uint8_t*& bytes, unsigned long& count)
{
    // The accessors DicomElementValueText tries before the 8-bit array must
    // yield nothing.
    if (vr != EVR_OB && vr != EVR_UN)
        return false;
    char* chars = nullptr;
    Uint32 charCount = 0;
    if (element.getString(chars, charCount).good() && chars)
        return false;
    DcmTagKey tag;
    if (element.getTagVal(tag, 0).good())
        return false;
    const Uint8* values = nullptr;
    unsigned long found = 0;
    if (!TryArray<Uint8>(element, &DcmElement::getUint8Array, &DcmElement::getUint8, values, found))
        return false;
    bytes = values;
    count = found;
    return true;
}

// The counterpart of DicomElementValueText, with vr alone deciding how the text is read. A null
// value leaves the element as it is and counts as success.
OFCondition PutDicomElementValue(DcmElement& element, std::uint8_t vr, const char* value)
{
    if (!value)
        return EC_Normal;
    if (vr == EVR_OB || vr == EVR_UN) {
        std::uint8_t* bytes = nullptr;
        int count = 0;
        DicomBytesFromHex(value, &bytes, &count);
        // putUint8Array copies the bytes into the element, so the buffer filled by
        // DicomBytesFromHex can be released at once. It is released with free, not delete; the OW
        // branch below works the same way.
        element.putUint8Array(bytes, static_cast<unsigned long>(count));
        std::free(bytes);
        return EC_Normal;
    }
    if (vr == EVR_OW) {
        std::uint16_t* words = nullptr;
        int count = 0;
        DicomWordsFromHex(value, &words, &count, true);
        element.putUint16Array(words, static_cast<unsigned long>(count));
        std::free(words);
        return EC_Normal;
    }
    if (vr == EVR_AT) {
        std::vector<std::string> pieces;
        SplitBySeparator(value, "\\", pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::vector<std::string> parts;
            if (SplitBySeparator(pieces[i], ",", parts) != 2)
                continue;
            // The parts carry no prefix, so 0x is put in front: 0028,0010 gives group 0x0028 and
            // element 0x0010. Without it ReadCNumber would take the leading zero as the sign of an
            // octal number.
            const auto group = static_cast<Uint16>(ReadCNumber("0x" + parts[0]) & 0xFFFF);
            const auto elem = static_cast<Uint16>(ReadCNumber("0x" + parts[1]) & 0xFFFF);
            element.putTagVal(DcmTagKey(group, elem), static_cast<unsigned long>(i));
        }
        return EC_Normal;
    }
    // For numeric VRs the library splits the text at the backslashes itself, which fits what
    // JoinValues writes.
    return element.putString(value);
}
