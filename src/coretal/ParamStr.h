#pragma once
// Message template with named parameters ("File %1% is not d32 format").
// Templates are translated first, then parameters are inserted.

#include <cstdint>
#include <map>
#include <string>

class CParamStr
{
public:
    explicit CParamStr(const std::string& text = std::string());
    CParamStr(const std::string& text, const std::string& param1);
    CParamStr(const CParamStr& other);
    CParamStr& operator=(const CParamStr& other);
    virtual ~CParamStr() {}

    // The given template (or Text when empty), translated, with the
    // parameters filled in.
    std::string GetText(const std::string& templ = std::string()) const;
    // The same without translation.
    std::string GetUntranslatedText(const std::string& templ = std::string()) const;
    // A non-empty name is returned unchanged; an empty one gets the next
    // automatic number ("1", "2", ...).
    std::string NextParamName(const std::string& name);
    // Replaces the placeholders of text in place.
    void FillPlaceholders(std::string& text) const;
    // Sets the value of a parameter; an empty name takes the next number.
    void SetParam(const std::string& name, const std::string& value);

    std::string Text;
    std::map<std::string, std::string> Params;
    std::uint32_t ParamCount = 0;
};
