/*
 * Keeps settings in a map for tests, with every typed access passing through text. A flag is
 * written as an integer and an integer as a string, so true is stored as "1"; reads go back along
 * the same chain. Reads return whether the key was present and fill the output with the default
 * when it was not.
 */
#pragma once
// The DICOM network tests' settings store: values in memory under
// "section/key", numbers and flags kept as their text.

#include <cstdlib>
#include <map>
#include <string>

#include "settings/IniWrapper.h"

class TNetSettingsStore : public TRQIniWrapper {
public:
    std::map<std::string, std::string> Values;

    bool ReadString(const std::string& s, const std::string& k, std::string& v, const std::string& d) override
    {
        auto it = Values.find(s + "/" + k);
        v = it == Values.end() ? d : it->second;
        return it != Values.end();
    }
    bool ReadInteger(const std::string& s, const std::string& k, int& v, int d) override
    {
        std::string text;
        const bool found = ReadString(s, k, text, "");
        // Text without a leading number gives 0 here, still reported as found; the default serves
        // missing keys alone.
        v = found ? std::atoi(text.c_str()) : d;
        return found;
    }
    bool ReadBool(const std::string& s, const std::string& k, bool& v, bool d) override
    {
        int value = 0;
        const bool found = ReadInteger(s, k, value, d ? 1 : 0);
        v = value != 0;
        return found;
    }
    bool WriteString(const std::string& s, const std::string& k, const std::string& v) override
    {
        Values[s + "/" + k] = v;
        return true;
    }
    bool WriteInteger(const std::string& s, const std::string& k, int v) override
    {
        return WriteString(s, k, std::to_string(v));
    }
    bool WriteBool(const std::string& s, const std::string& k, bool v) override { return WriteInteger(s, k, v); }
};
