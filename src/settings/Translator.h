#pragma once
// The program's translator: holds the translations of one MLD dictionary and
// answers, for an English text, its translation into the current language.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct TRQTranslatorFileHeader {
    std::string Magic;
    std::uint32_t TranslationSectionOffset = 0;
    std::uint32_t InfoSectionOffset = 0;
};

struct TRQTranslatorLanguage {
    std::uint16_t PrimaryId = 0;
    std::uint16_t SubId = 0;
    std::string IsoLanguage;
    std::string IsoCountry;
    std::uint16_t CodePage = 0;
    std::string EnglishName;
    std::string NativeName;

    // (SubId << 10) | PrimaryId, as 16 bits.
    std::uint16_t GetLanguageId() const;
};

struct TRQTranslatorTranslation {
    std::string SourceText;
    std::vector<std::string> Texts;  // one per language, "" where none
};

using TRQTranslatorLanguageVector = std::vector<TRQTranslatorLanguage>;
using TRQTranslatorTranslationVector = std::vector<TRQTranslatorTranslation>;

class TRQTranslator {
public:
    TRQTranslator();

    std::string Translate(const std::string& text);
    // Ignored once a dictionary is loaded.
    void SetFileName(const std::string& fileName);
    // Reads the whole dictionary; false (and nothing loaded) when the file is
    // missing, unreadable or damaged. True at once when already loaded.
    bool Open();
    // Forgets the dictionary read (and its file name): the next SetFileName
    // and Open start afresh. The language chosen stays.
    void Close();
    void SetLanguage(std::uint16_t languageId);
    // 0 is stored as 1 (the default character set).
    void SetCharset(std::uint8_t charset);

    bool IsLoaded() const { return Loaded.load(); }
    std::string GetFileName() const;
    std::uint16_t GetLanguageId() const;
    int GetLanguageIndex() const;
    std::uint8_t GetFontCharset() const { return FontCharset.load(); }
    TRQTranslatorLanguageVector GetLanguages() const;
    std::size_t GetTranslationCount() const;

    // The reading order given to forms; set by the component container.
    std::atomic<bool> RightToLeft{false};

    // Placeholder helpers (public for the tests of their rules).
    static void CollectPlaceholders(const std::string& text, std::vector<std::string>& list);
    static bool PlaceholdersMatch(const std::string& source, const std::string& translation);

private:
    void UpdateLanguageIndex();
    bool TranslateByIndex(const std::string& text, int index, std::string& result) const;
    bool ReadDictionary(const std::string& content);

    std::string FileName;
    std::atomic<bool> Loaded{false};
    std::uint16_t LanguageId = 1033;
    std::atomic<std::uint8_t> FontCharset{1};
    int LanguageIndex = -1;
    TRQTranslatorLanguageVector Languages;
    TRQTranslatorTranslationVector Translations;
    mutable std::recursive_mutex Synchronizer;
};

TRQTranslator& GetRQTranslator();
// The shared translator's translation of the text.
std::string Translate(const std::string& text);

// Converts 8-bit text of a Windows code page to UTF-8 (0 counts as 1252,
// 65001 is UTF-8 already). Bytes the code page does not define become "?".
std::string CodePageToUtf8(const std::string& text, unsigned codePage);
