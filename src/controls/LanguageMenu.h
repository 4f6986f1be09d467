#pragma once
// The languages of the translation dictionary as the language menu offers
// them, and the searches by name and by system locale. The dictionary is the
// program's translator (TRQTranslator): its index 0 is the source language of
// the texts, which is never offered; indexes 1 … count − 1 are the languages it
// translates into.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TRQTranslator;

struct TLanguageInfo {
    std::string EnglishName;
    std::string DisplayName;
    std::string NativeName;
    int Index = 0;
};
using TLanguageInfoVector = std::vector<TLanguageInfo>;

// What the language menu needs of a dictionary.
class IRQLanguageDictionary {
public:
    virtual ~IRQLanguageDictionary() = default;
    virtual bool Open() = 0;
    // Languages including the source language at index 0.
    virtual int GetLanguageCount() const = 0;
    virtual std::string GetEnglishName(int index) const = 0;
    virtual std::string GetNativeName(int index) const = 0;
    virtual std::string GetIsoLanguage(int index) const = 0;
    virtual std::string GetIsoCountry(int index) const = 0;
    // (sub-language << 10) | primary language.
    virtual std::uint16_t GetLanguageId(int index) const = 0;
    // Index of the current language; 0 (the source language) when none of the
    // translated ones is selected.
    virtual int GetCurrentIndex() const = 0;
    virtual void SetCurrentIndex(int index) = 0;
    // Whether the system can show the language and supports it. Qt draws every
    // script from Unicode fonts, so both hold for every language here.
    virtual bool IsCodePageSupported(int) const { return true; }
    virtual bool IsSystemSupported(int) const { return true; }
};

// The translator as a dictionary.
class TRQTranslatorDictionary : public IRQLanguageDictionary {
public:
    explicit TRQTranslatorDictionary(TRQTranslator& translator) : translator_(translator) {}
    bool Open() override;
    int GetLanguageCount() const override;
    std::string GetEnglishName(int index) const override;
    std::string GetNativeName(int index) const override;
    std::string GetIsoLanguage(int index) const override;
    std::string GetIsoCountry(int index) const override;
    std::uint16_t GetLanguageId(int index) const override;
    int GetCurrentIndex() const override;
    void SetCurrentIndex(int index) override;
    TRQTranslator& GetTranslator() const { return translator_; }

private:
    TRQTranslator& translator_;
};

// Orders display names ignoring letter case: negative, 0 or positive.
using TRQTextCompare = std::function<int(const std::string&, const std::string&)>;
// ASCII comparison without letter case (the widget layer passes a collator).
int CompareTextIgnoringCase(const std::string& a, const std::string& b);

// "Croatian" for "Serbo-Croatian, Latin (Croatia)", "Serbian" for
// "Serbo-Croatian, Latin" (letter case ignored), else the English name.
std::string LanguageDisplayName(const std::string& englishName);
// Languages 1 … count − 1, "English" first, the others by display name
// (stable, so equal names keep the dictionary order).
TLanguageInfoVector CollectLanguages(const IRQLanguageDictionary& dictionary, const TRQTextCompare& compare);
// The menu caption: display name, " (", native name, ")".
std::string LanguageCaption(const TLanguageInfo& info);
// Whether the language passes both support tests.
bool LanguageSupported(const IRQLanguageDictionary& dictionary, int index);
// The last supported language whose English name equals the name ignoring
// letter case; -1 when none.
int FindLanguageByName(const IRQLanguageDictionary& dictionary, const std::string& name);
// The first supported language of the given ISO 639 language and ISO 3166
// country codes (letter case ignored); -1 when none or when the language
// code is empty.
int FindLanguageByLocale(const IRQLanguageDictionary& dictionary, const std::string& isoLanguage,
                         const std::string& isoCountry);
// The Windows language identifier of the current language, 1033 without a
// dictionary.
std::uint16_t CurrentLanguageId(const IRQLanguageDictionary* dictionary);
