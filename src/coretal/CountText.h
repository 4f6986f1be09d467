#pragma once
// Messages that carry a count: the translated text's "%d" replaced by the
// number. The text is outside input (a translation dictionary), so it is
// never used as a printf format.

#include <string>

// Every "%d" of text replaced by count.
std::string FillCount(const std::string& text, int count);
