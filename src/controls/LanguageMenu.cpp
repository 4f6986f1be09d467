/*
 * Gives indexed access to the translator's languages and builds the sorted, captioned list for a
 * language menu from such a dictionary. Indices from 1 up stand for the translator's languages,
 * and index 0 is kept apart, so the loops start at 1 and stop below GetLanguageCount. The free
 * functions work only through IRQLanguageDictionary and hand back the dictionary's indices, not
 * positions in the sorted list.
 */
#include "controls/LanguageMenu.h"

#include "settings/Translator.h"
#include "settings/ValueConversions.h"

#include <algorithm>

bool TRQTranslatorDictionary::Open()
{
    return translator_.Open();
}

int TRQTranslatorDictionary::GetLanguageCount() const
{
    // The extra one accounts for index 0: three languages give a count of 4 and valid indices 1 to
    // 3. Before loading, the count is 0 and the search loops do not run.
    return translator_.IsLoaded() ? static_cast<int>(translator_.GetLanguages().size()) + 1 : 0;
}

namespace {

bool LanguageAt(const TRQTranslator& translator, int index, TRQTranslatorLanguage& language)
{
    // Refusing indices below 1 first keeps the cast below from turning a negative number into a
    // huge one. On false, language is left unchanged.
    if (index < 1) {
        return false;
    }
    TRQTranslatorLanguageVector languages = translator.GetLanguages();
    if (static_cast<std::size_t>(index) > languages.size()) {
        return false;
    }
    language = languages[static_cast<std::size_t>(index - 1)];
    return true;
}

}  // namespace

std::string TRQTranslatorDictionary::GetEnglishName(int index) const
{
    TRQTranslatorLanguage language;
    return LanguageAt(translator_, index, language) ? language.EnglishName : std::string();
}

std::string TRQTranslatorDictionary::GetNativeName(int index) const
{
    TRQTranslatorLanguage language;
    return LanguageAt(translator_, index, language) ? language.NativeName : std::string();
}

std::string TRQTranslatorDictionary::GetIsoLanguage(int index) const
{
    TRQTranslatorLanguage language;
    return LanguageAt(translator_, index, language) ? language.IsoLanguage : std::string();
}

std::string TRQTranslatorDictionary::GetIsoCountry(int index) const
{
    TRQTranslatorLanguage language;
    return LanguageAt(translator_, index, language) ? language.IsoCountry : std::string();
}

std::uint16_t TRQTranslatorDictionary::GetLanguageId(int index) const
{
    TRQTranslatorLanguage language;
    if (LanguageAt(translator_, index, language)) {
        return language.GetLanguageId();
    }
    // Index 0 reports the translator's present language ID; an index outside the list gives 0.
    return index == 0 ? translator_.GetLanguageId() : 0;
}

int TRQTranslatorDictionary::GetCurrentIndex() const
{
    // Shifts the translator's zero-based index to the numbering used here, the reverse of index -
    // 1 in LanguageAt.
    return translator_.GetLanguageIndex() + 1;
}

void TRQTranslatorDictionary::SetCurrentIndex(int index)
{
    TRQTranslatorLanguage language;
    // Index 0 and indices outside the list are ignored, so the present language stays.
    if (LanguageAt(translator_, index, language)) {
        translator_.SetLanguage(language.GetLanguageId());
    }
}

int CompareTextIgnoringCase(const std::string& a, const std::string& b)
{
    const std::string la = LowerText(a);
    const std::string lb = LowerText(b);
    return la < lb ? -1 : (lb < la ? 1 : 0);
}

std::string LanguageDisplayName(const std::string& englishName)
{
    // Whole names are compared, so the shorter name below cannot catch this one.
    if (SameTextIgnoringCase(englishName, "Serbo-Croatian, Latin (Croatia)")) {
        return "Croatian";
    }
    if (SameTextIgnoringCase(englishName, "Serbo-Croatian, Latin")) {
        return "Serbian";
    }
    return englishName;
}

TLanguageInfoVector CollectLanguages(const IRQLanguageDictionary& dictionary, const TRQTextCompare& compare)
{
    TLanguageInfoVector languages;
    for (int i = 1; i < dictionary.GetLanguageCount(); ++i) {
        TLanguageInfo info;
        info.EnglishName = dictionary.GetEnglishName(i);
        info.DisplayName = LanguageDisplayName(info.EnglishName);
        info.NativeName = dictionary.GetNativeName(i);
        // Sorting moves the entries, so each one carries its dictionary index for selecting the
        // language later.
        info.Index = i;
        languages.push_back(std::move(info));
    }
    const TRQTextCompare order = compare ? compare : TRQTextCompare(CompareTextIgnoringCase);
    // English comes first, the rest follow the comparison of display names, so the renamed entries
    // sort under their new names. Equal names keep dictionary order.
    std::stable_sort(languages.begin(), languages.end(), [&order](const TLanguageInfo& a, const TLanguageInfo& b) {
        const bool aEnglish = a.DisplayName == "English";
        const bool bEnglish = b.DisplayName == "English";
        if (aEnglish != bEnglish) {
            return aEnglish;
        }
        // Two English entries must compare as equal; true in both directions would break the
        // strict ordering that the sort requires.
        if (aEnglish) {
            return false;
        }
        return order(a.DisplayName, b.DisplayName) < 0;
    });
    return languages;
}

std::string LanguageCaption(const TLanguageInfo& info)
{
    return info.DisplayName + " (" + info.NativeName + ")";
}

bool LanguageSupported(const IRQLanguageDictionary& dictionary, int index)
{
    return dictionary.IsCodePageSupported(index) && dictionary.IsSystemSupported(index);
}

int FindLanguageByName(const IRQLanguageDictionary& dictionary, const std::string& name)
{
    int found = -1;
    for (int i = 1; i < dictionary.GetLanguageCount(); ++i) {
        if (SameTextIgnoringCase(dictionary.GetEnglishName(i), name) && LanguageSupported(dictionary, i)) {
            // The search goes on after a hit, so the last supported match wins, unlike
            // FindLanguageByLocale, which returns the first.
            found = i;
        }
    }
    return found;
}

int FindLanguageByLocale(const IRQLanguageDictionary& dictionary, const std::string& isoLanguage,
                         const std::string& isoCountry)
{
    // Without this check, an empty language could match an entry that has no ISO language.
    if (isoLanguage.empty()) {
        return -1;
    }
    for (int i = 1; i < dictionary.GetLanguageCount(); ++i) {
        // The country must match too, and an empty one matches only entries with an empty country.
        if (SameTextIgnoringCase(dictionary.GetIsoLanguage(i), isoLanguage) &&
            SameTextIgnoringCase(dictionary.GetIsoCountry(i), isoCountry) && LanguageSupported(dictionary, i)) {
            return i;
        }
    }
    return -1;
}

std::uint16_t CurrentLanguageId(const IRQLanguageDictionary* dictionary)
{
    if (!dictionary) {
        return 1033;
    }
    const std::uint16_t id = dictionary->GetLanguageId(dictionary->GetCurrentIndex());
    // An ID of 0 gets the same fallback as a missing dictionary, so callers never receive 0.
    return id == 0 ? 1033 : id;
}
