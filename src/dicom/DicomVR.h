#pragma once
// Value representations (VRs): every DICOM value is held as text in its
// DICOM string form, while records and dialogs hold a display form (dates
// yyyy-mm-dd, times hh:nn:ss, decimals with either separator, person names in
// five parts). Each VR has a converter from the display form to the DICOM
// form and one back, both answering a result code. Failures are reported by
// these codes, never by exceptions.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The VR codes; their texts are the `datatype` values of the dictionary XML.
enum TDicomVR : std::uint8_t {
    vrUN = 0,
    vrAE = 1,
    vrAS = 2,
    vrAT = 3,
    vrCS = 4,
    vrDA = 5,
    vrDS = 6,
    vrDT = 7,
    vrFL = 8,
    vrFD = 9,
    vrIS = 10,
    vrLO = 11,
    vrLT = 12,
    vrOB = 13,
    vrOF = 14,
    vrOW = 15,
    vrPN = 16,
    vrSH = 17,
    vrSL = 18,
    vrSQ = 19,
    vrSS = 20,
    vrST = 21,
    vrTM = 22,
    vrUI = 23,
    vrUL = 24,
    vrUS = 25,
    vrUT = 26,
    vrUS_SS = 27,  // "US/SS": the data set decides
    vrOB_OW = 28,  // "OB/OW": the data set decides
    vrNA = 29,     // "N/A": item and delimitation entries, no value
};
constexpr int kDicomVRCount = 30;

// Result codes of the converters and of every value operation of the
// dictionary.
enum TDicomValueResult : int {
    dvrOk = 0,
    dvrTooLong = 1,          // the output holds the value cut to the maximum
    dvrTooShort = 2,         // AS only
    dvrBadCharacter = 3,     // the output holds the converted part before it
    dvrBadNumber = 4,        // not a number or out of range
    dvrBadAgeUnit = 5,       // AS unit not D, W, M or Y
    dvrBadDateTime = 6,
    dvrBadHexLength = 7,     // OB, OW, OF: digits not a multiple of 2, 4, 8
    dvrTooManyNameParts = 8, // more than four "^"
    dvrBadUid = 9,           // empty component or trailing period
    dvrNoList = 10,
    dvrNoConverter = 11,     // SQ, N/A
    dvrTagNotFound = 12,
    dvrNotPersonName = 13,
};

// The text of a code ("" outside 0..29) and the code of a text (exact,
// case-sensitive; vrUN when no text matches).
std::string VrToText(TDicomVR vr);
TDicomVR TextToVr(const std::string& text);

// Display form to DICOM form: the output is set empty first; with fill true
// a VR that fills appends one blank to an odd-length output.
using TDicomToConverter = int (*)(const std::string& input, std::string& output, bool fill);
// DICOM form to display form.
using TDicomFromConverter = int (*)(const std::string& input, std::string& output);

// Null for SQ, N/A and codes outside the table.
TDicomToConverter GetToDicomConverter(TDicomVR vr);
TDicomFromConverter GetFromDicomConverter(TDicomVR vr);

// For an edit field: converts the display text to the DICOM form (without
// fill) and back into display, and gives the message of a failure. True when
// the first conversion succeeded.
bool ValidateDicomValue(TDicomVR vr, const std::string& input, std::string& output, std::string& message);

// The (translated) message of a result code for a VR.
std::string DicomValueErrorText(int result, TDicomVR vr);

// Multi-valued texts: values separated by backslashes. A null list gives
// dvrNoList; a VR without converter dvrNoConverter. The result is the first
// failure met; failed items still take part.
int ValuesToDicomValue(TDicomVR vr, const std::vector<std::string>* values, std::string& output, bool fill);
int ValuesFromDicomValue(TDicomVR vr, const std::string& input, std::vector<std::string>* values);

// Person names: last (family), first (given), middle name, prefix, suffix.
int PersonNameToDicomValue(std::string& output, bool fill, const std::string& lastName, const std::string& firstName,
                           const std::string& middleName, const std::string& prefix, const std::string& suffix);
// Only the first value counts. A value written in component groups
// (alphabetic=ideographic=phonetic, as Japanese, Korean and Chinese names
// are) fills the parts from one group: the first that is not empty.
int PersonNameFromDicomValue(const std::string& input, std::string& lastName, std::string& firstName,
                             std::string& middleName, std::string& prefix, std::string& suffix);
// The component groups of the first value, split at "=" (one group for a
// name written without them); the groups are not trimmed.
std::vector<std::string> PersonNameGroups(const std::string& input);
// The group PersonNameFromDicomValue reads: the first that holds more than
// blanks and component separators; 0 when none does.
std::size_t PersonNameGroupIndex(const std::vector<std::string>& groups);
// The value to store for a name built from the parts (fromFields, as
// PersonNameToDicomValue writes it) in place of the stored value. The parts
// hold one component group of a name written in groups: while they still
// give that group, the stored value stays whole with every group; a name
// changed in the parts takes that group's place alone, as the other groups
// spelt the former name.
std::string PersonNameKeepingGroups(const std::string& stored, const std::string& fromFields);
// "prefix last, first middle suffix" as a dialog shows it.
std::string FormatPersonNameForDisplay(const std::string& lastName, const std::string& firstName,
                                       const std::string& middleName, const std::string& prefix,
                                       const std::string& suffix);
// "^", else ",", else ";", else " " when the text holds one; else "^".
std::string DetectPersonNameSeparator(const std::string& text);

// A set of byte values; bytes of 0x80 and above are never members.
using TDicomCharSet = std::bitset<256>;
// Builds a set from the characters of the text (bytes >= 0x80 are ignored).
TDicomCharSet MakeDicomCharSet(const std::string& characters);
// The 1-based position of the first character that is a member.
bool FindFirstCharInSet(const std::string& text, std::size_t& position, const TDicomCharSet& set);
// True when every character is a member; else false and the 1-based
// position of the first one that is not.
bool AllCharsInSet(const std::string& text, std::size_t& position, const TDicomCharSet& set);
