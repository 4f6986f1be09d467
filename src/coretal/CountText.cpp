/*
 * Copies the text and swaps each "%d" for the number; any other "%" passes through unchanged, so
 * "%d of %s" with 3 gives "3 of %s".
 */
#include "coretal/CountText.h"

std::string FillCount(const std::string& text, int count)
{
    const std::string number = std::to_string(count);
    std::string result;
    result.reserve(text.size() + number.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
            result += number;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
