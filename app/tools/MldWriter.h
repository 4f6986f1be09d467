#pragma once
// Writes translation dictionaries in the MLD layout (the build writes the
// program's English dictionary with it; tests write their own): header,
// language records (the source language first), translation records and a
// short information section. Texts are given as the bytes to store.

#include <cstdint>
#include <string>
#include <vector>

class CMldWriter {
public:
    struct Language {
        std::uint16_t primaryId = 9;
        std::uint16_t subId = 1;
        std::string isoLanguage = "en";
        std::string isoCountry = "US";
        std::string subLanguages;  // counted string, usually empty or 3 characters
        std::string countries;     // counted string
        std::uint16_t charset = 0;
        std::uint16_t codePage = 1252;
        std::string englishName;
        std::string nativeName;
        std::string further;       // counted string after the names
    };

    struct Entry {
        std::string source;
        std::string formContext;
        std::string componentContext;
        std::vector<std::string> texts;  // one per translation language
    };

    CMldWriter();

    // The source language's record (written first); kept as short as the
    // reader needs it unless changed.
    Language& Source() { return source_; }
    void AddLanguage(const Language& language) { languages_.push_back(language); }
    void AddEntry(const Entry& entry) { entries_.push_back(entry); }
    // Replaces the magic (three bytes).
    void SetMagic(const std::string& magic) { magic_ = magic; }

    // The dictionary bytes.
    std::string Build() const;
    // Writes the bytes to a file; false on failure.
    static bool WriteFile(const std::string& fileName, const std::string& bytes);

    // Offsets of the built file, for tests that damage it.
    struct Layout {
        std::uint32_t translationSectionOffset = 0;
        std::uint32_t infoSectionOffset = 0;
    };
    Layout GetLayout() const;

private:
    static void PutWord(std::string& out, std::uint16_t value);
    static void PutDWord(std::string& out, std::uint32_t value);
    static void PutCounted(std::string& out, const std::string& text);
    static std::string LanguageRecord(const Language& language);
    static std::string EntryRecord(const Entry& entry);

    std::string magic_ = "MLD";
    Language source_;
    std::vector<Language> languages_;
    std::vector<Entry> entries_;
};
