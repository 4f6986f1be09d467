/*
 * Keeps settings as text in public maps, so that a test can seed values and afterwards look at
 * what a dialog stored. In the ini store the typed reads end in ReadString and the typed writes in
 * WriteString, so a failure set up there reaches integers and booleans too. Id joins section and
 * key for the lookups in both stores, so a test must use the same section text as the code that
 * reads or writes the setting.
 */
#pragma once
// A settings store over a map of "section|key" to text, with a key whose
// write fails (by refusing or by throwing) for the failure paths; a setting
// saver over such a map for the dialogs.

#include "settings/IniWrapper.h"
#include "settings/SettingSaver.h"
#include "settings/ValueConversions.h"

#include <map>
#include <stdexcept>
#include <string>

class TMapIniWrapper : public TRQIniWrapper {
public:
    std::map<std::string, std::string> Values;
    std::string FailingKey;
    bool ThrowOnFailure = false;
    int Writes = 0;

    static std::string Id(const std::string& section, const std::string& key) { return section + "|" + key; }
    void Put(const std::string& section, const std::string& key, const std::string& text)
    {
        Values[Id(section, key)] = text;
    }
    // The marker lets a comparison tell an absent key from a stored empty text, and looking a key
    // up inserts nothing.
    std::string Get(const std::string& section, const std::string& key) const
    {
        auto it = Values.find(Id(section, key));
        return it == Values.end() ? std::string("<missing>") : it->second;
    }

    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(Id(section, key));
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    // The result says whether the key exists, not whether its text was a number: a stored text
    // that TryParseInt refuses gives defaultValue and still returns true.
    bool ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue) override
    {
        std::string text;
        const bool found = ReadString(section, key, text, std::to_string(defaultValue));
        if (!TryParseInt(text, value))
            value = defaultValue;
        return found;
    }
    // Goes through the integer, so a stored 2 also reads as true.
    bool ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue) override
    {
        int number = 0;
        const bool found = ReadInteger(section, key, number, defaultValue ? 1 : 0);
        value = number != 0;
        return found;
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        // The section plays no part here, so the key fails in whichever section it is written. The
        // check comes before the count and the map, so a failed write keeps the old value and
        // leaves Writes alone.
        if (key == FailingKey) {
            if (ThrowOnFailure)
                throw std::runtime_error("store failure");
            return false;
        }
        ++Writes;
        Values[Id(section, key)] = value;
        return true;
    }
    bool WriteInteger(const std::string& section, const std::string& key, int value) override
    {
        return WriteString(section, key, std::to_string(value));
    }
    bool WriteBool(const std::string& section, const std::string& key, bool value) override
    {
        return WriteString(section, key, value ? "1" : "0");
    }
};

// A setting saver over a map of "section|key" to text; reads answer whether
// the key was there.
class TMapSettingSaver : public TRQCustomSettingSaver {
public:
    std::map<std::string, std::string> Values;
    static std::string Id(const std::string& section, const std::string& key) { return section + "|" + key; }
    std::string Get(const std::string& section, const std::string& key) const
    {
        auto it = Values.find(Id(section, key));
        return it == Values.end() ? std::string("<missing>") : it->second;
    }
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(Id(section, key));
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[Id(section, key)] = value;
        return true;
    }
};
