/*
 * Small stateless text helpers for integer conversion, joining and line breaks.
 */
#include "metadata/MetadataText.h"

int StrToIntDef(const std::string& text, int fallback)
{
    int value = fallback;
    // The fallback is returned explicitly, so the result does not depend on what a failed parse
    // leaves in value.
    return TryParseInt(text, value) ? value : fallback;
}

std::string IntToStr(long long value)
{
    return std::to_string(value);
}

std::string JoinText(const std::vector<std::string>& texts, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        if (i > 0)
            text += separator;
        text += texts[i];
    }
    return text;
}

std::string ConvertLineBreaksToCRLF(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Existing CRLF pairs stay unchanged: "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}
