// Tags, private tags, their text forms and the coded words of DICOM values.

#include "dicom/DicomTag.h"

#include "image/dicom/DicomValueText.h"
#include "settings/ValueConversions.h"

// Bits 8 to 15 of the packed tag, where a stored element carries its block number, are dropped:
// 0x00291042 gives group 0x0029 and element 0x42, and `block` stays 0.
TDicomPrivateTag::TDicomPrivateTag(std::uint32_t packed, const std::string& aCreator)
    : group(static_cast<std::uint16_t>(packed >> 16)),
      element(static_cast<std::uint8_t>(packed & 0xFF)),
      creator(aCreator)
{
}

TDicomPrivateTag::TDicomPrivateTag(std::uint16_t aGroup, std::uint16_t aElement, const std::string& aCreator)
    : group(aGroup), element(static_cast<std::uint8_t>(aElement & 0xFF)), creator(aCreator)
{
}

namespace {

// Reads "0x" followed by hexadecimal digits only; -1 when the text is not
// such a number or its value exceeds 16 bits.
long HexWordOrMinusOne(const std::string& text)
{
    // The prefix must be a lower-case "0x" with at least one digit after it. A bare "0x" fails
    // here, which is how both tag parsers below refuse an empty group or element.
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0) {
        return -1;
    }
    long value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return -1;
        }
        // At most 0xFFFF enters this step, so the result stays within 0xFFFFF and cannot overflow
        // `long`. For "0x0010" the value runs 0, 0, 1, 16.
        value = value * 16 + digit;
        if (value > 0xFFFF) {
            // Leading zeros keep the value small; anything above a word is
            // out of range however long the text is.
            return -1;
        }
    }
    return value;
}

}  // namespace

bool StrToDicomTag(const std::string& text, TDicomTag& tag)
{
    tag = TDicomTag();
    std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    std::string first = TrimText(text.substr(0, comma));
    std::string second = TrimText(text.substr(comma + 1));
    // The prefix is added only when the part has no "0x" anywhere: "0010" becomes "0x0010", while
    // "100x" stays as it is and HexWordOrMinusOne refuses it.
    if (first.find("0x") == std::string::npos) {
        first.insert(0, "0x");
    }
    if (second.find("0x") == std::string::npos) {
        second.insert(0, "0x");
    }
    long group = HexWordOrMinusOne(first);
    long element = HexWordOrMinusOne(second);
    if (group < 0 || element < 0) {
        return false;
    }
    // Both parts are checked before this assignment, so a bad element cannot leave a tag with only
    // its group set. "0x8, 20" gives group 0x0008 and element 0x0020.
    tag = TDicomTag(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element));
    return true;
}

std::string DicomTagToStr(TDicomTag tag)
{
    return TagNumberToText(tag.group, false) + "," + TagNumberToText(tag.element, false);
}

bool DicomTagToStr(TDicomTag tag, std::string& text)
{
    text = DicomTagToStr(tag);
    return true;
}

bool ParseAtValue(const std::string& text, std::uint32_t& value)
{
    std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    // Stricter than StrToDicomTag: nothing is trimmed and the prefix is always added. "0010,0020"
    // gives 0x00100020, but "0x0010,0020" fails on its second "x" and "0010, 0020" on the blank.
    // On failure `value` keeps what the caller had in it.
    long group = HexWordOrMinusOne("0x" + text.substr(0, comma));
    long element = HexWordOrMinusOne("0x" + text.substr(comma + 1));
    if (group < 0 || element < 0) {
        return false;
    }
    // The cast comes before the shift because `long` has 32 bits on some platforms, where a group
    // of 0x8000 or more shifted by 16 would not fit.
    value = static_cast<std::uint32_t>(group) << 16 | static_cast<std::uint32_t>(element);
    return true;
}

std::string FormatAtValue(std::uint32_t value)
{
    return DicomTagToStr(TDicomTag(value));
}

std::string TransferSyntaxToUid(TDicomTransferSyntax syntax)
{
    // The code is the index, so the order of the rows is part of the contract: code 5 is the UID
    // ending in 4.50. A new syntax needs its row and a higher kDicomTransferSyntaxCount together;
    // a count above the number of rows would leave null pointers, from which no std::string may be
    // built.
    static const char* const uids[kDicomTransferSyntaxCount] = {
        "",
        "1.2.840.10008.1.2",
        "1.2.840.10008.1.2.1",
        "1.2.840.10008.1.2.1.99",
        "1.2.840.10008.1.2.2",
        "1.2.840.10008.1.2.4.50",
        "1.2.840.10008.1.2.4.51",
        "1.2.840.10008.1.2.4.52",
        "1.2.840.10008.1.2.4.53",
        "1.2.840.10008.1.2.4.54",
        "1.2.840.10008.1.2.4.55",
        "1.2.840.10008.1.2.4.56",
        "1.2.840.10008.1.2.4.57",
        "1.2.840.10008.1.2.4.58",
        "1.2.840.10008.1.2.4.59",
        "1.2.840.10008.1.2.4.60",
        "1.2.840.10008.1.2.4.61",
        "1.2.840.10008.1.2.4.62",
        "1.2.840.10008.1.2.4.63",
        "1.2.840.10008.1.2.4.64",
        "1.2.840.10008.1.2.4.65",
        "1.2.840.10008.1.2.4.66",
        "1.2.840.10008.1.2.4.70",
        "1.2.840.10008.1.2.4.80",
        "1.2.840.10008.1.2.4.81",
        "1.2.840.10008.1.2.5",
    };
    // A code outside the table names no transfer syntax.
    return syntax < kDicomTransferSyntaxCount ? uids[syntax] : "";
}

namespace {

// The first pair whose key equals the text ignoring case gives its value.
struct TCodedWord {
    const char* key;
    const char* value;
};

// Returns a pointer into the table or the fallback itself, never a copy; the callers pass literals
// and turn the result into a std::string at once.
template <std::size_t N>
const char* LookUpWord(const TCodedWord (&table)[N], const std::string& text, const char* fallback)
{
    for (const TCodedWord& word : table) {
        if (SameTextIgnoringCase(text, word.key)) {
            return word.value;
        }
    }
    return fallback;
}

const TCodedWord kDicomSexWords[] = {{"M", "male"}, {"F", "female"}, {"O", "other"}};
const TCodedWord kSexDicomWords[] = {{"male", "M"}, {"female", "F"}, {"other", "O"}};
// "CREATED" (written for "waiting") reads back as "waiting" through the
// fallback; "POSTINTERPRET" is read but never written.
const TCodedWord kDicomStatusWords[] = {
    {"VERIFIED", "verified"}, {"COMPLETED", "stored"}, {"POSTINTERPRET", "stored"}, {"INCOMPLETE", "captured"}};
// Not an exact inverse of the table above: "POSTINTERPRET" reads as "stored", and "stored" is
// written as "COMPLETED".
const TCodedWord kStatusDicomWords[] = {
    {"verified", "VERIFIED"}, {"stored", "COMPLETED"}, {"captured", "INCOMPLETE"}, {"waiting", "CREATED"}};

}  // namespace

std::string DicomSexToText(const std::string& dicomSex)
{
    return LookUpWord(kDicomSexWords, dicomSex, "");
}

std::string TextToDicomSex(const std::string& text)
{
    return LookUpWord(kSexDicomWords, text, "");
}

std::string DicomStudyStatusToText(const std::string& dicomStatus)
{
    return LookUpWord(kDicomStatusWords, dicomStatus, "waiting");
}

std::string TextToDicomStudyStatus(const std::string& text)
{
    return LookUpWord(kStatusDicomWords, text, "");
}
