#pragma once
// Character sets of DICOM data sets. Texts inside the program are UTF-8; a
// data set holds the values of its text VRs (SH, LO, ST, LT, PN, UC, UT) in
// the repertoire that its Specific Character Set (0008,0005) names, ISO 2022
// code extensions included. Every conversion between the two goes through
// DCMTK's DcmSpecificCharacterSet; files, DICOMDIRs, C-STORE objects, C-FIND
// keys and answers, and print objects all use the functions here.
//
// Writing: a data set declares "ISO_IR 100" and holds Latin-1 bytes when
// every text fits Latin-1, else it declares "ISO_IR 192" and holds UTF-8. A
// data set whose texts are all ASCII keeps what it declares (or nothing).
//
// Reading: values are decoded by the Specific Character Set of their item
// (an item without one takes its enclosing data set's). Bytes the declared
// set cannot decode, and non-ASCII bytes under no declared set, are kept as
// UTF-8 where they are valid UTF-8 and taken as Latin-1 otherwise, so nothing
// is lost.

#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcvr.h>

class DcmItem;

inline constexpr const char* kDicomCharsetLatin1 = "ISO_IR 100";
inline constexpr const char* kDicomCharsetUtf8 = "ISO_IR 192";

// True for the VRs whose values the Specific Character Set governs.
bool IsDicomCharacterSetVR(DcmEVR vr);

// The whole value (every value with its backslashes) in UTF-8, decoded from
// the set(s) named by specificCharacterSet (the text of (0008,0005), values
// separated by backslashes).
// Plain ASCII comes back as it was given, without a copy when moved in.
std::string DicomTextToUtf8(std::string bytes, const std::string& specificCharacterSet, DcmEVR vr);

// The UTF-8 text in the named single set (no code extensions); false when a
// character does not exist there or the text is not UTF-8 (out is then the
// text unchanged).
bool Utf8ToDicomText(const std::string& utf8, const std::string& targetCharacterSet, DcmEVR vr, std::string& out);

// The Specific Character Set that governs the item: its own (0008,0005),
// else the one its enclosing data set handed down.
std::string DicomItemCharacterSet(DcmItem& item, const std::string& inherited);

// Collects the UTF-8 texts a data set will hold and names the set to write.
class TDicomCharacterSetChoice {
public:
    void Add(const std::string& utf8);
    // "" while every text is ASCII; else "ISO_IR 100" when every text fits
    // Latin-1, else "ISO_IR 192".
    std::string Chosen() const;

private:
    bool m_NonAscii = false;
    bool m_AllLatin1 = true;
};

// Encodes the data set whose text values hold UTF-8 (whatever it declares):
// chooses the set as above, converts every text value (sequence items too)
// and declares the set in (0008,0005) of the data set and of every item that
// carries one. An all-ASCII data set is left as it is. False (error set)
// when a value could not be converted; the data set is then unchanged.
bool EncodeDicomTexts(DcmItem& dataset, std::string* error = nullptr);
