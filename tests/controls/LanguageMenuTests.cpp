/*
 * Checks the language menu helpers against an in-memory dictionary: building the sorted list,
 * finding a language by name or by locale, and reading the current language id. Each test that
 * needs a dictionary takes a fresh one from Sample(), so a changed current index does not leak
 * into another test. Indices are one-based positions in the sample table, with 0 kept for a
 * built-in entry that has no row there.
 */
#include "controls/LanguageMenu.h"

#include <gtest/gtest.h>

namespace language_menu_tests {

namespace {

struct FakeLanguage {
    std::string english;
    std::string native;
    std::string iso;
    std::string country;
    std::uint16_t id;
    bool supported = true;
};

class FakeDictionary : public IRQLanguageDictionary {
public:
    explicit FakeDictionary(std::vector<FakeLanguage> languages) : languages_(std::move(languages)) {}
    bool Open() override { return true; }
    // One more than the rows, because index 0 counts too: the seven sample rows give 8, with valid
    // indices 0 to 7.
    int GetLanguageCount() const override { return static_cast<int>(languages_.size()) + 1; }
    std::string GetEnglishName(int i) const override { return At(i).english; }
    std::string GetNativeName(int i) const override { return At(i).native; }
    std::string GetIsoLanguage(int i) const override { return At(i).iso; }
    std::string GetIsoCountry(int i) const override { return At(i).country; }
    // Index 0 has no row, so its id is supplied here; At(0) would give 0.
    std::uint16_t GetLanguageId(int i) const override { return i == 0 ? 1033 : At(i).id; }
    int GetCurrentIndex() const override { return current; }
    void SetCurrentIndex(int i) override { current = i; }
    bool IsCodePageSupported(int i) const override { return At(i).supported; }

    int current = 0;

private:
    const FakeLanguage& At(int i) const
    {
        // Static because At() returns a reference that must outlive the call. Its strings are
        // empty, but supported keeps its default of true, so index 0 passes the code page check.
        static const FakeLanguage none{};
        return i >= 1 && i <= static_cast<int>(languages_.size()) ? languages_[static_cast<std::size_t>(i - 1)]
                                                                  : none;
    }
    std::vector<FakeLanguage> languages_;
};

// The tests hard-code positions from this table (German is 1, "English" is 4), so add new rows at
// the end or adjust the expected indices.
FakeDictionary Sample()
{
    return FakeDictionary({
        {"German", "Deutsch", "de", "DE", 0x0407},
        {"Serbo-Croatian, Latin", "Srpski", "sr", "SP", 0x081A},
        {"english", "English", "en", "GB", 0x0809},
        {"English", "English", "en", "US", 0x0409},
        {"Finnish", "Suomi", "fi", "FI", 0x040B},
        {"Serbo-Croatian, Latin (Croatia)", "Hrvatski", "hr", "HR", 0x041A},
        {"Thai", "Thai", "th", "TH", 0x041E, false},
    });
}

}  // namespace

TEST(LanguageMenu, EnglishFirstThenByDisplayName)
{
    FakeDictionary dictionary = Sample();
    const TLanguageInfoVector languages = CollectLanguages(dictionary, nullptr);
    std::vector<std::string> captions;
    for (const TLanguageInfo& language : languages) {
        captions.push_back(LanguageCaption(language));
    }
    // "English" exactly comes first; "english" sorts with the others (case ignored,
    // stable, so it keeps its place among equal names).
    const std::vector<std::string> expected = {"English (English)", "Croatian (Hrvatski)", "english (English)",
                                               "Finnish (Suomi)",   "German (Deutsch)",    "Serbian (Srpski)",
                                               "Thai (Thai)"};
    EXPECT_EQ(captions, expected);
    // Index holds the dictionary position, not the place in the sorted list: the first item came
    // from row 4.
    EXPECT_EQ(languages[0].Index, 4);
}

TEST(LanguageMenu, FindByNameTakesTheLastSupportedMatch)
{
    FakeDictionary dictionary = Sample();
    EXPECT_EQ(FindLanguageByName(dictionary, "german"), 1);
    EXPECT_EQ(FindLanguageByName(dictionary, "ENGLISH"), 4);  // "english" and "English": the last
    EXPECT_EQ(FindLanguageByName(dictionary, "Thai"), -1);    // not supported
    EXPECT_EQ(FindLanguageByName(dictionary, "Klingon"), -1);
}

TEST(LanguageMenu, FindByLocale)
{
    FakeDictionary dictionary = Sample();
    EXPECT_EQ(FindLanguageByLocale(dictionary, "de", "DE"), 1);
    // Rows 3 and 4 share the language code, so the country decides; case is ignored in both codes.
    EXPECT_EQ(FindLanguageByLocale(dictionary, "EN", "us"), 4);
    EXPECT_EQ(FindLanguageByLocale(dictionary, "de", "AT"), -1);
    EXPECT_EQ(FindLanguageByLocale(dictionary, "th", "TH"), -1);
    // Entry 0 has empty codes and counts as supported, so a plain comparison that included it
    // would return 0.
    EXPECT_EQ(FindLanguageByLocale(dictionary, "", ""), -1);  // the C locale has no language code
}

TEST(LanguageMenu, CurrentLanguageId)
{
    EXPECT_EQ(CurrentLanguageId(nullptr), 1033);
    FakeDictionary dictionary = Sample();
    EXPECT_EQ(CurrentLanguageId(&dictionary), 1033);
    dictionary.current = 1;
    EXPECT_EQ(CurrentLanguageId(&dictionary), 0x0407);
    EXPECT_EQ(LanguageDisplayName("SERBO-CROATIAN, LATIN"), "Serbian");
    // The whole name has to be compared: this one begins with the Serbian entry's full name, and a
    // prefix match would give "Serbian".
    EXPECT_EQ(LanguageDisplayName("Serbo-Croatian, Latin (Croatia)"), "Croatian");
    EXPECT_EQ(LanguageDisplayName("Croatian"), "Croatian");
}

}  // namespace language_menu_tests
