/*
 * Builds small dictionary files in memory with CMldWriter, writes them to a scratch folder and
 * checks what TRQTranslator makes of them. A test passes bytes through Load, which names the file
 * and opens it, then picks a language by numeric id and compares Translate with literal UTF-8
 * bytes. Names and translations go into the file in each language's own code page, so the expected
 * strings also prove the conversion. Further tests cover placeholder matching, reopening, closing,
 * damaged files, parallel reads and the code page conversion by itself.
 */
#include "settings/Translator.h"

#include "TestHelpers.h"
#include "support/settings/MldWriter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The numeric language id is made of both parts, (subId << 10) | primaryId. Here that is 1024 + 7
// = 1031, the number the tests pass to SetLanguage.
CMldWriter::Language German()
{
    CMldWriter::Language language;
    language.primaryId = 7;
    language.subId = 1;
    language.isoLanguage = "de";
    language.isoCountry = "DE";
    language.subLanguages = "DEU";
    language.codePage = 1252;
    language.englishName = "German";
    language.nativeName = "Deutsch";
    return language;
}

// By the same formula the id is 1024 + 25 = 1049, written as (1 << 10) | 25 in the tests. Its
// texts must be given as code page 1251 bytes, one byte per letter.
CMldWriter::Language Russian()
{
    CMldWriter::Language language;
    language.primaryId = 25;
    language.subId = 1;
    language.isoLanguage = "ru";
    language.isoCountry = "RU";
    language.codePage = 1251;
    language.charset = 204;
    language.englishName = "Russian";
    language.nativeName = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";  // in code page 1251
    return language;
}

// Two translation languages, duplicate sources and placeholders.
CMldWriter MakeDictionary()
{
    CMldWriter writer;
    // The order of these calls fixes the language index, and the list in each entry below follows
    // it: German first, then Russian.
    writer.AddLanguage(German());
    writer.AddLanguage(Russian());
    // The literal is split after \xD6 because a hex escape takes in every hex digit that follows.
    // Unsplit, the two letters f would become part of the escape.
    writer.AddEntry({"Open", "", "", {"\xD6" "ffnen", "\xCE\xF2\xEA\xF0\xFB\xF2\xFC"}});
    writer.AddEntry({"Close", "FormMain", "ButtonClose", {"Schlie\xDF" "en", ""}});
    // The same source comes twice, first without any translation. A lookup that stopped at the
    // first match would return "Save" instead of "Speichern".
    writer.AddEntry({"Save", "", "", {"", ""}});
    writer.AddEntry({"Save", "", "", {"Speichern", ""}});
    writer.AddEntry({"Image %d of %s", "", "", {"%s: Bild %d", "%d %d"}});
    writer.AddEntry({"Lost %d", "", "", {"Verloren", "%d"}});
    writer.AddEntry({"Ends in %", "", "", {"Endet in %", "%%"}});
    // An empty source is an entry like the others, so Translate("") can return a text.
    writer.AddEntry({"", "", "", {"(leer)", ""}});
    return writer;
}

class Translator : public ::testing::Test {
protected:
    // Each call writes to the same name, so a later dictionary replaces the earlier one in the
    // folder. The check is an EXPECT because a fatal ASSERT can't be used in a function that
    // returns a value.
    std::string Write(const std::string& bytes)
    {
        std::string file = folder_.File("Translations.mld");
        EXPECT_TRUE(CMldWriter::WriteFile(file, bytes));
        return file;
    }

    // The name has to be set before Open. Once a dictionary is loaded a new name is ignored, so a
    // second Load on the same translator needs Close first.
    bool Load(TRQTranslator& translator, const std::string& bytes)
    {
        translator.SetFileName(Write(bytes));
        return translator.Open();
    }

    CScratchFolder folder_;
};

TEST_F(Translator, ReadsLanguagesInFileOrder)
{
    TRQTranslator translator;
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    TRQTranslatorLanguageVector languages = translator.GetLanguages();
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0].IsoLanguage, "de");
    EXPECT_EQ(languages[0].IsoCountry, "DE");
    EXPECT_EQ(languages[0].GetLanguageId(), 1031);
    EXPECT_EQ(languages[0].NativeName, "Deutsch");
    EXPECT_EQ(languages[1].CodePage, 1251);
    EXPECT_EQ(languages[1].EnglishName, "Russian");
    // Seven bytes of code page 1251 become fourteen in UTF-8, two for each Cyrillic letter.
    EXPECT_EQ(languages[1].NativeName, "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");
    // Counts entries, not distinct or translated sources: both "Save" entries and the one with the
    // empty source are among the eight.
    EXPECT_EQ(translator.GetTranslationCount(), 8u);
}

TEST_F(Translator, TranslatesIntoTheCurrentLanguageAsUtf8)
{
    TRQTranslator translator;
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    // English is not a translation language: texts come back unchanged.
    EXPECT_EQ(translator.GetLanguageIndex(), -1);
    EXPECT_EQ(translator.Translate("Open"), "Open");

    translator.SetLanguage(1031);
    EXPECT_EQ(translator.GetLanguageIndex(), 0);
    EXPECT_EQ(translator.Translate("Open"), "\xC3\x96" "ffnen");
    EXPECT_EQ(translator.Translate("Close"), "Schlie\xC3\x9F" "en");
    EXPECT_EQ(translator.Translate("Save"), "Speichern");  // first non-empty of two entries
    EXPECT_EQ(translator.Translate("Unknown"), "Unknown");
    EXPECT_EQ(translator.Translate(""), "(leer)");

    translator.SetLanguage((1 << 10) | 25);
    EXPECT_EQ(translator.Translate("Open"), "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C");
    EXPECT_EQ(translator.Translate("Close"), "Close");  // empty translation
    // The Russian text for the empty source is empty too, so the source itself comes back, which
    // is again empty.
    EXPECT_EQ(translator.Translate(""), "");

    // An id that no language in the file has drops the earlier choice: the index returns to -1 and
    // Russian is no longer used.
    translator.SetLanguage(1234);
    EXPECT_EQ(translator.GetLanguageIndex(), -1);
    EXPECT_EQ(translator.Translate("Open"), "Open");
}

TEST_F(Translator, PlaceholdersMustSurvive)
{
    // A translation is used only if it keeps the placeholders of its source. Otherwise the source
    // text is returned, so a caller that formats the result still finds the arguments it passes.
    TRQTranslator translator;
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    translator.SetLanguage(1031);
    EXPECT_EQ(translator.Translate("Image %d of %s"), "%s: Bild %d");  // order may change
    EXPECT_EQ(translator.Translate("Lost %d"), "Lost %d");            // placeholder lost
    EXPECT_EQ(translator.Translate("Ends in %"), "Endet in %");
    translator.SetLanguage((1 << 10) | 25);
    EXPECT_EQ(translator.Translate("Image %d of %s"), "Image %d of %s");  // %s changed into %d
    EXPECT_EQ(translator.Translate("Ends in %"), "Ends in %");            // "%%" is not "%"
}

TEST(TranslatorPlaceholders, CollectAndMatch)
{
    std::vector<std::string> list;
    // "%%" is taken as a pair, so the s behind it is plain text and not a "%s". A lone % at the
    // end counts as a placeholder of its own.
    TRQTranslator::CollectPlaceholders("a %d %%s %", list);
    EXPECT_EQ(list, (std::vector<std::string>{"%d", "%%", "%"}));
    // A % that only the translation has does no harm here, as the source asks for none.
    EXPECT_TRUE(TRQTranslator::PlaceholdersMatch("no placeholder", "100%"));
    EXPECT_TRUE(TRQTranslator::PlaceholdersMatch("%d and %s", "%s und %d"));
    EXPECT_FALSE(TRQTranslator::PlaceholdersMatch("%d and %s", "%d"));
    // The number of placeholders agrees, but %s is missing and the second %d can't replace it.
    EXPECT_FALSE(TRQTranslator::PlaceholdersMatch("%d and %s", "%d %d"));
    EXPECT_TRUE(TRQTranslator::PlaceholdersMatch("50%", "50 %"));
}

TEST_F(Translator, OpenTwiceAndFileNameLockedAfterLoad)
{
    TRQTranslator translator;
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    std::string first = translator.GetFileName();
    translator.SetFileName("/elsewhere.mld");
    EXPECT_EQ(translator.GetFileName(), first);
    // With the file gone, the second Open can succeed only by keeping what is already in memory.
    std::remove(first.c_str());
    EXPECT_TRUE(translator.Open());
}

// Closed, the translator forgets its dictionary: texts come back untranslated
// and the next file is read, a damaged one failing as on a fresh translator.
TEST_F(Translator, CloseForgetsTheDictionaryAndTheNextFileIsRead)
{
    TRQTranslator translator;
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    translator.SetLanguage(1031);
    ASSERT_EQ(translator.Translate("Open"), "\xC3\x96" "ffnen");
    translator.Close();
    EXPECT_FALSE(translator.IsLoaded());
    EXPECT_EQ(translator.GetFileName(), "");
    EXPECT_EQ(translator.GetTranslationCount(), 0u);
    EXPECT_EQ(translator.Translate("Open"), "Open");
    // Close drops the dictionary and the file name but not the chosen language, which the last
    // lines of this test rely on.
    EXPECT_EQ(translator.GetLanguageId(), 1031);
    EXPECT_FALSE(Load(translator, "MLD this is no dictionary"));
    EXPECT_FALSE(translator.IsLoaded());
    // A good file again: the language chosen before applies.
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    EXPECT_EQ(translator.Translate("Open"), "\xC3\x96" "ffnen");
}

TEST_F(Translator, CharsetAndDefaults)
{
    TRQTranslator translator;
    // Before any file is loaded the language is 1033, that is (1 << 10) | 9, US English.
    EXPECT_EQ(translator.GetLanguageId(), 1033);
    EXPECT_EQ(translator.GetFontCharset(), 1);
    translator.SetCharset(204);
    EXPECT_EQ(translator.GetFontCharset(), 204);
    // Zero doesn't stay as a charset: it brings back the default of 1.
    translator.SetCharset(0);
    EXPECT_EQ(translator.GetFontCharset(), 1);
    EXPECT_FALSE(translator.IsLoaded());
    EXPECT_EQ(translator.Translate("Open"), "Open");
}

TEST_F(Translator, DamagedDictionariesLoadNothing)
{
    CMldWriter good = MakeDictionary();
    std::string bytes = good.Build();
    // The offsets describe the very bytes built above, so the cuts and patches below hit known
    // places.
    CMldWriter::Layout layout = good.GetLayout();

    CMldWriter wrongMagic = MakeDictionary();
    wrongMagic.SetMagic("MLX");

    // A record of another shape: the further text is not empty.
    CMldWriter shifted;
    CMldWriter::Language odd = German();
    odd.further = "xyz";
    shifted.AddLanguage(odd);
    shifted.AddEntry({"Open", "", "", {"Oeffnen"}});
    std::string shiftedBytes = shifted.Build();

    // The cuts rely on the section order languages, translations, info. Three bytes before the
    // info section is inside the last translation record, five before the translation section
    // inside the last language record.
    const std::pair<const char*, std::string> cases[] = {
        {"wrong magic", wrongMagic.Build()},
        {"empty file", std::string()},
        {"header only", bytes.substr(0, 50)},
        {"ends inside a translation record", bytes.substr(0, layout.infoSectionOffset - 3)},
        {"ends inside a language record", bytes.substr(0, layout.translationSectionOffset - 5)},
        {"translation offset past the end", [&] {
             std::string b = bytes;
             // Bytes 20 and 21 are the low end of the translation section's offset, low byte
             // first. With both at FF it is at least 65535, far behind the end of this small file.
             b[20] = '\xFF';
             b[21] = '\xFF';
             return b;
         }()},
        {"records out of step", [&] {
             // Move the translation section one byte too early.
             std::string b = bytes;
             // An offset of 300, for example, would become 299, hex 12B, stored as 2B and then 01.
             b[20] = static_cast<char>(layout.translationSectionOffset - 1);
             b[21] = static_cast<char>((layout.translationSectionOffset - 1) >> 8);
             return b;
         }()},
    };
    for (const auto& [name, data] : cases) {
        // A fresh translator for each case, so nothing from an earlier one can hide a partial
        // load.
        TRQTranslator translator;
        EXPECT_FALSE(Load(translator, data)) << name;
        EXPECT_FALSE(translator.IsLoaded()) << name;
        EXPECT_TRUE(translator.GetLanguages().empty()) << name;
        EXPECT_EQ(translator.GetTranslationCount(), 0u) << name;
        translator.SetLanguage(1031);
        EXPECT_EQ(translator.Translate("Open"), "Open") << name;
    }
    // A record with a further text is still read when the offsets fit it.
    TRQTranslator translator;
    EXPECT_TRUE(Load(translator, shiftedBytes));
    translator.SetLanguage(1031);
    EXPECT_EQ(translator.Translate("Open"), "Oeffnen");

    TRQTranslator missing;
    missing.SetFileName(folder_.File("none.mld"));
    EXPECT_FALSE(missing.Open());
}

TEST_F(Translator, TranslateFromManyThreads)
{
    TRQTranslator translator;
    ASSERT_TRUE(Load(translator, MakeDictionary().Build()));
    // The language is set before the threads start; from then on they only call Translate.
    translator.SetLanguage(1031);
    std::vector<std::thread> threads;
    // Atomic because all four threads may count a mismatch at the same time. It is read after the
    // joins, when the 8000 calls are done.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (translator.Translate("Save") != "Speichern") {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CodePage, ConvertsToUtf8)
{
    EXPECT_EQ(CodePageToUtf8("plain", 1250), "plain");
    EXPECT_EQ(CodePageToUtf8("\xE9", 1252), "\xC3\xA9");
    // Code page 0 gives the same result as 1252 for this byte.
    EXPECT_EQ(CodePageToUtf8("\xE9", 0), "\xC3\xA9");
    EXPECT_EQ(CodePageToUtf8("\x9A", 1250), "\xC5\xA1");
    EXPECT_EQ(CodePageToUtf8("a\x81z", 1252), "a?z");  // undefined in 1252
    // 65001 is UTF-8 itself, so the two bytes pass through unchanged.
    EXPECT_EQ(CodePageToUtf8("\xC3\xA9", 65001), "\xC3\xA9");
}

}  // namespace
