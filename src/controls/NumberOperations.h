#pragma once
// Number conversions that must come out the same everywhere: integer parsing
// with defaults, decimal texts with "." whatever the locale, significant
// digits, and rounding half away from zero for pixel and zoom arithmetic.
//
// The plain decimal text, the any-separator parser, the integer parser and the
// byte sizes live in settings/ValueConversions.h (FloatToPlainText,
// FloatToPlainStr, TryStrToFloatAnySeparator, TryParseInt, FormatByteSize).

#include "settings/ValueConversions.h"

#include <cstdint>
#include <string>

// Integer texts: optional leading blanks and sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow.
// Each writes the value, or the default when the text is invalid or out of the
// range of its type, and answers whether the text was valid.
bool StrToIntWithDefault(const std::string& text, std::int32_t& value, std::int32_t defaultValue);
bool StrToInt16WithDefault(const std::string& text, std::int16_t& value, std::int16_t defaultValue);
bool StrToInt32WithDefault(const std::string& text, std::uint32_t& value, std::uint32_t defaultValue);
bool StrToUInt16WithDefault(const std::string& text, std::uint16_t& value, std::uint16_t defaultValue);

// TryStrToFloatAnySeparator with a float result; a value beyond the float
// range fails.
bool TryStrToSingleAnySeparator(const std::string& text, float& value, float defaultValue);

// Trims characters up to code 32 at both ends and writes every "," as ".".
std::string NormalizeDecimalSeparator(const std::string& text);

// The value with digits significant digit positions (every character of the
// plain text but the point counts, a leading "0" and a minus sign included).
// False and an empty text for digits <= 0 or a value that is not finite.
bool FloatToSignificantDigits(std::string& text, int digits, double value);

// The text parsed (any separator) and written with FloatToSignificantDigits;
// defaultText when either fails.
std::string FormatNumberText(const std::string& text, int digits, const std::string& defaultText);

// The text parsed and written plain, cut (not rounded) to at most maxLength
// characters when its fraction allows; an integer part that is too long stays
// whole. Empty when the text is no number.
std::string LimitNumberTextLength(const std::string& text, int maxLength);

// Rounds half away from zero to a multiple of step (step 1: to an integer).
// A step below 1 counts as 1; negative values round like their mirror image.
double RoundToMultiple(int step, double value);

// RoundToMultiple clamped to the 32-bit range; false when it had to be
// clamped (or the value is not a number, which gives 0).
bool RoundToIntClamped(std::int32_t& value, int step, double number);
