#pragma once

// Text helpers of the metadata accessors beside the typed conversions of the
// settings library (TrimText, TryParseInt, SameTextIgnoringCase, ...).

#include "settings/ValueConversions.h"

#include <string>

// The integer value of the text, or the fallback when it is no integer.
int StrToIntDef(const std::string& text, int fallback);

// Decimal text of an integer ("-" for negative values, no leading zeros).
std::string IntToStr(long long value);

// Inserts a carriage return before every line feed that does not follow one.
std::string ConvertLineBreaksToCRLF(const std::string& text);
