#include "coretal/CountText.h"

std::string FillCount(const std::string& text, int count)
{
    const std::size_t at = text.find("%d");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + std::to_string(count) + text.substr(at + 2);
}
