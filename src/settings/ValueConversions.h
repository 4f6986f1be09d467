#pragma once
// Conversions between typed values and the texts in which settings, registry
// values and reports hold them. Numbers are written and read without the
// locale: "." is the decimal separator of every text written here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads a floating-point text with "." or "," as decimal separator (leading
// and trailing blanks, sign, digits, fraction, exponent). An empty text or a
// text that is no number fails and leaves the default in the output.
bool TryStrToFloatAnySeparator(const std::string& text, double& value, double defaultValue);

// Writes a number as plain decimal text with "." and no exponent, from its
// 15 significant digits. With decimals below 0 that is all; otherwise the
// fraction is cut to so many digits and, with pad, filled up with zeros.
// A value that is not finite is written "0" and answered false.
bool FloatToPlainText(std::string& text, int decimals, bool pad, double value);
std::string FloatToPlainStr(double value, int decimals, bool pad);

// Clears the list and adds the pieces of the text between any of the
// separator characters (an empty piece between two separators and at the end
// stays); an empty text gives no piece. False when the list is null or empty.
bool SplitString(const std::string& text, const std::string& separators, std::vector<std::string>* list);

// "0x" followed by the value in upper-case hexadecimal, 8 digits.
bool IntToHexString(int value, std::string& text);
std::string IntToHexText(int value);

// An integer text: leading blanks, optional sign, decimal digits, or
// hexadecimal digits after "$", "x" or "0x". False (output unchanged) when the
// text is no 32-bit integer.
bool TryParseInt(const std::string& text, int& value);

// A byte count as "123 B", "1.5 kB", "2.3 MB" ... up to "TB".
std::string FormatByteSize(std::int64_t bytes);

// The lines of a text (CR LF, LF or CR line ends); a last line without its
// line end counts, an empty one does not.
std::vector<std::string> SplitTextLines(const std::string& text);

// Prefixes every line with count blanks, joined with CR LF, the trailing line
// end and blanks removed; count 0 or less gives the text unchanged.
std::string IndentLines(const std::string& text, int count);

// The boolean text of the settings ("1" and "0").
std::string BoolToText(bool value);

// Removes leading and trailing blanks and control characters (code <= 32).
std::string TrimText(const std::string& text);
// The part of the text TrimText gives, in place.
std::string_view TrimTextView(std::string_view text);
// The same, trimming a text the caller gives up in place (no copy).
std::string TrimText(std::string&& text);
// Whether TrimText leaves nothing of the text (read in place).
bool IsBlankText(std::string_view text);
// ASCII lower-case copy.
std::string LowerText(const std::string& text);
// Whole-text comparison without ASCII letter case.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
