#pragma once
// Messages that carry a count: the translated text's "%d" replaced by the
// number. The text is outside input (a translation dictionary), so it is
// never used as a printf format.

#include <string>

// The first "%d" of text replaced by count; anything else in the text,
// other conversions included, stays as it is.
std::string FillCount(const std::string& text, int count);
