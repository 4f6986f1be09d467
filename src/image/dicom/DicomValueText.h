#pragma once
// Texts of DICOM element values in dicom_data XML: value representation (VR)
// codes and names, tag numbers, numbers, and the value of an element per VR in
// both directions. VR codes are the DICOM library's DcmEVR numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcvr.h>

class DcmElement;
class OFCondition;

// The code that stands for "no VR named": the data dictionary's VR of the tag.
constexpr std::uint8_t kDicomVrUnknown = EVR_UNKNOWN;

// Two-letter name of a code; "" for codes without a name (OF, the library's
// internal kinds, kDicomVrUnknown and anything out of range).
std::string VrCodeToName(int code);
// The same name without a copy.
std::string_view VrCodeName(int code);

// Code of a name, ignoring blanks and tabs at both ends and letter case;
// kDicomVrUnknown when no name matches.
std::uint8_t VrNameToCode(std::string name);

// True for the named VRs other than UN.
bool IsStandardVrCode(std::uint8_t code);

// "%04X" of the number, with "0x" in front when prefix is set.
std::string TagNumberToText(int number, bool prefix);

// Numbers as text without the locale. Integers in decimal. Floating-point
// values in the shortest %g form that reads back to the same value, so that
// FL and FD values survive the trip through the XML.
std::string ValueToText(long value);
std::string ValueToText(unsigned long value);
std::string ValueToText(long long value);
std::string ValueToText(unsigned long long value);
std::string ValueToText(double value);
std::string ValueToText(float value);

// Reads a number written with C base detection (strtoul base 0): "0x" hex,
// a leading 0 octal, else decimal; no digits read as 0, overflow saturates.
unsigned long ReadCNumber(const std::string& text);

// The text of an element's value for the VR code settled for it; ends before
// the first NUL. The first typed accessor of the library that yields data
// decides: characters, attribute tags, then 8-bit, 16-bit, 32-bit, float and
// 64-bit arrays.
std::string DicomElementValueText(DcmElement& element, std::uint8_t vr);

// The bytes of an element of VR OB or UN whose value text is their
// hexadecimal text (the 8-bit array is the first accessor that yields data);
// false for any other element or VR, leaving bytes and count alone.
bool DicomElementHexBytes(DcmElement& element, std::uint8_t vr, const std::uint8_t*& bytes, unsigned long& count);

// Stores a value text into a freshly made element by the VR chosen for it:
// hexadecimal bytes for OB and UN, hexadecimal words for OW, "gggg,eeee"
// pieces for AT, the library's string setter for every other VR. Returns the
// string setter's status; the byte, word and tag setters report nothing.
OFCondition PutDicomElementValue(DcmElement& element, std::uint8_t vr, const char* value);
