/*
 * Keeps a text with named or numbered parameters and puts their values in place of its %name%
 * placeholders, on a copy made at each request.
 */
#include "coretal/ParamStr.h"

#include "coretal/TranslationHook.h"

CParamStr::CParamStr(const std::string& text) : Text(text) {}

CParamStr::CParamStr(const std::string& text, const std::string& param1) : Text(text)
{
    SetParam(std::string(), param1);
}

CParamStr::CParamStr(const CParamStr& other) : Text(other.Text), Params(other.Params), ParamCount(other.ParamCount)
{
}

CParamStr& CParamStr::operator=(const CParamStr& other)
{
    Text = other.Text;
    Params = other.Params;
    ParamCount = other.ParamCount;
    return *this;
}

void CParamStr::SetParam(const std::string& name, const std::string& value)
{
    Params[NextParamName(name)] = value;
}

std::string CParamStr::NextParamName(const std::string& name)
{
    // A given name leaves the counter alone: unnamed, "file", unnamed are stored as "1", "file",
    // "2".
    if (!name.empty())
        return name;
    ++ParamCount;
    return std::to_string(ParamCount);
}

std::string CParamStr::GetText(const std::string& templ) const
{
    // Translation comes before filling, so the hook gets the text with its placeholders, not the
    // values.
    std::string text = TranslateByHook(templ.empty() ? Text : templ);
    FillPlaceholders(text);
    return text;
}

std::string CParamStr::GetUntranslatedText(const std::string& templ) const
{
    std::string text = templ.empty() ? Text : templ;
    FillPlaceholders(text);
    return text;
}

void CParamStr::FillPlaceholders(std::string& text) const
{
    std::size_t scan = 0;
    while (scan < text.size()) {
        std::size_t open = text.find('%', scan);
        if (open == std::string::npos)
            return;
        if (open > 0 && text[open - 1] == '%') {
            scan = open + 1;
            continue;
        }
        std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos)
            return;
        auto it = Params.find(text.substr(open + 1, close - open - 1));
        // An unknown name stays in the text with both its percent signs.
        if (it == Params.end()) {
            scan = close + 1;
            continue;
        }
        text.replace(open, close - open + 1, it->second);
        // Scanning resumes behind the inserted value, so placeholders inside it are not expanded:
        // "%1%!" with the value "%2%" gives "%2%!" and goes on at index 3.
        scan = open + it->second.size();
    }
}
