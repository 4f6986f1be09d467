#pragma once
// Hexadecimal texts of binary DICOM values and the line ends of multi-line texts.
// Bytes are two upper-case digits each; 16-bit words four digits each.

#include <cstdint>
#include <string>

// Reads two digits per byte into a buffer from malloc (the caller frees it).
// A text of odd length gives false, no buffer and a count of 0. An odd number
// of bytes gets one zero byte appended so that the value has even length.
bool DicomBytesFromHex(const std::string& text, std::uint8_t** bytes, int* count);

// Reads four digits per word into a buffer from malloc (the caller frees it);
// the digit order follows mostSignificantFirst (see WordsToHexText). A text
// whose length is not a multiple of 4 gives false, no buffer and a count of 0.
bool DicomWordsFromHex(std::string text, std::uint16_t** words, int* count, bool mostSignificantFirst);

// Writes the values as hexadecimal text; false and an empty text on failure.
bool DicomBytesToHex(const std::uint8_t* bytes, std::string& text, int count);
bool DicomWordsToHex(const std::uint16_t* words, std::string& text, int count, bool mostSignificantFirst);

// Puts a carriage return before every line feed that does not follow one.
std::string LfToCrLf(std::string text);
