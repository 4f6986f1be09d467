#pragma once

// Text helpers of the metadata accessors beside the typed conversions of the
// settings library (TrimText, TryParseInt, SameTextIgnoringCase, ...).

#include "settings/ValueConversions.h"

#include <string>
#include <vector>

// The integer value of the text, or the fallback when it is no integer.
int StrToIntDef(const std::string& text, int fallback);

// Decimal text of an integer ("-" for negative values, no leading zeros).
std::string IntToStr(long long value);

// The texts joined with the separator between them.
std::string JoinText(const std::vector<std::string>& texts, const std::string& separator);

// Inserts a carriage return before every line feed that does not follow one.
std::string ConvertLineBreaksToCRLF(const std::string& text);
