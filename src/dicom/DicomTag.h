#pragma once
// DICOM attribute tags, private tags, their text forms, the transfer-syntax
// codes and the coded words for patient sex and study status. All of it is
// plain values and free functions without state.

#include <cstdint>
#include <string>

// An attribute tag: 16-bit group and 16-bit element. As one 32-bit number a
// tag is group << 16 | element.
struct TDicomTag {
    std::uint16_t group = 0;
    std::uint16_t element = 0;

    constexpr TDicomTag() = default;
    constexpr TDicomTag(std::uint16_t aGroup, std::uint16_t aElement) : group(aGroup), element(aElement) {}
    constexpr explicit TDicomTag(std::uint32_t packed)
        : group(static_cast<std::uint16_t>(packed >> 16)), element(static_cast<std::uint16_t>(packed & 0xFFFF)) {}

    constexpr std::uint32_t Packed() const { return static_cast<std::uint32_t>(group) << 16 | element; }
    constexpr bool operator==(const TDicomTag&) const = default;
};

// A private tag: the odd group, the element's offset inside the creator's
// block (the low byte of the element as a data set stores it), the creator
// code that owns the block and the block number (the high byte of the stored
// element; filled by the caller, not used by dictionary lookups).
struct TDicomPrivateTag {
    std::uint16_t group = 0;
    std::uint8_t element = 0;
    std::string creator;
    std::uint8_t block = 0;

    TDicomPrivateTag() = default;
    // group = high 16 bits, element = low 8 bits of the packed tag; block 0.
    TDicomPrivateTag(std::uint32_t packed, const std::string& aCreator);
    // The element is cut to its low byte; block 0.
    TDicomPrivateTag(std::uint16_t aGroup, std::uint16_t aElement, const std::string& aCreator);
};

// "gggg,eeee" or with "0x" in front of either part, blanks around the parts
// allowed. The tag is set to the zero tag first and keeps it on failure.
bool StrToDicomTag(const std::string& text, TDicomTag& tag);
// Four upper-case hexadecimal digits of group and element joined by ",".
std::string DicomTagToStr(TDicomTag tag);
bool DicomTagToStr(TDicomTag tag, std::string& text);  // always true

// The text form of an attribute-tag (AT) value: "gggg,eeee" hexadecimal;
// the value is group << 16 | element.
bool ParseAtValue(const std::string& text, std::uint32_t& value);
std::string FormatAtValue(std::uint32_t value);

// Transfer syntaxes coded 0 to 25 (0: none).
using TDicomTransferSyntax = std::uint8_t;
constexpr TDicomTransferSyntax kDicomTransferSyntaxCount = 26;
// The UID text of a code; "" for 0 and for codes above 25.
std::string TransferSyntaxToUid(TDicomTransferSyntax syntax);

// Patient sex: "M"/"F"/"O" and the record words "male"/"female"/"other",
// both directions ignoring case; anything else gives "".
std::string DicomSexToText(const std::string& dicomSex);
std::string TextToDicomSex(const std::string& text);

// Study status: DICOM Study Status ID to the study record's status word
// ("waiting" for anything unknown) and back ("" for an unknown word).
std::string DicomStudyStatusToText(const std::string& dicomStatus);
std::string TextToDicomStudyStatus(const std::string& text);
