#pragma once
// Text and number conversions: hexadecimal text, UTF-8 handling, blanks,
// numbers and tokens at a moving position, splitting at a separator.
// Numbers are always written and read without the locale.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Hexadecimal text uses the upper-case digits 0-9, A-F only.
std::string ByteToHexText(std::uint8_t byte);
std::string BytesToHexText(std::size_t count, const std::uint8_t* pBytes);
std::uint8_t* HexTextToBytes(const std::string& text, std::size_t maxCount, std::uint8_t* pBytes);
// bBigEndian: digits of bits 12-15, 8-11, 4-7, 0-3; else the low byte first.
std::string WordToHexText(std::uint16_t word, bool bBigEndian);
std::string WordsToHexText(std::size_t count, const std::uint16_t* pWords, bool bBigEndian);
std::uint16_t* HexTextToWords(const std::string& text, std::size_t maxCount, std::uint16_t* pWords, bool bBigEndian);

// Text is UTF-8 inside the program. AnsiToUtf8 gives valid UTF-8 text:
// valid sequences stay, every byte that is not part of a valid sequence is
// taken as an ISO-8859-1 character. Utf8ToAnsi gives the text unchanged.
std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);
// ISO-8859-1 bytes to UTF-8.
std::string Latin1ToUtf8(const std::string& text);

// Blanks are the space and the tab.
void TrimBlanksLeft(std::string& text);
void TrimBlanksRight(std::string& text);
void SkipBlanks(const std::string& text, std::size_t& pos);
// The text without the spaces, tabs and line ends at either end.
std::string TrimWhiteSpace(const std::string& text);

bool ParseDoubleAt(const std::string& text, std::size_t& pos, double defaultValue, double& value);
bool ReadTokenAt(const std::string& text, std::size_t& pos, const std::string& delimiters,
                 const std::string& defaultText, std::string& output, bool bClear, bool bEscapes);
std::size_t SplitBySeparator(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);

// ---- Locale-independent number text ----
std::string IntToText(long long value);
std::string UIntToText(unsigned long long value);
// Shortest text that reads back to the same double ("." as separator).
std::string DoubleToText(double value);
// The value as printf's "%g" with the given precision, in the "C" locale.
std::string DoubleToTextG(double value, int precision = 6);
// The value as printf's "%.Nf" (fixed point, N decimals) in the "C" locale,
// whole at any magnitude.
std::string DoubleToTextFixed(double value, int decimals = 3);
// The whole text must be a number (no blanks, no trailing characters).
bool TextToInt(const std::string& text, long long& value);
bool TextToUInt(const std::string& text, unsigned long long& value);
bool TextToDouble(const std::string& text, double& value);
// strtod / strtol / strtoul in the "C" locale (leading blanks, sign, prefix
// rules of the C library); pEnd receives the end of the number.
double StrToDoubleC(const char* psz, const char** pEnd = nullptr);
