// libFuzzer harness of the translation dictionary (Translations.mld): the
// input is opened as the program's dictionary, every language is chosen in
// turn and texts are translated, placeholders included.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/Translator.h"
#include "tools/MldWriter.h"

#include "d32/LoaderFuzz.h"

namespace {

// Writes three dictionaries: two languages in single-byte texts, one language in UTF-8, and one
// with neither languages nor entries.
void MakeSeeds(const std::string& folder)
{
    CMldWriter writer;
    CMldWriter::Language german;
    german.primaryId = 7;
    german.isoLanguage = "de";
    german.isoCountry = "DE";
    german.subLanguages = "DEU";
    german.englishName = "German";
    german.nativeName = "Deutsch";
    CMldWriter::Language russian;
    russian.primaryId = 25;
    russian.isoLanguage = "ru";
    russian.isoCountry = "RU";
    russian.codePage = 1251;
    russian.charset = 204;
    russian.englishName = "Russian";
    russian.nativeName = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";
    writer.AddLanguage(german);
    writer.AddLanguage(russian);
    // Translations stand in the order the languages were added, German before Russian. The literal
    // is split after the escape because a hex escape takes in all hex digits that follow, and the
    // f of the next letters is one.
    writer.AddEntry({"Open", "", "", {"\xD6" "ffnen", "\xCE\xF2\xEA\xF0\xFB\xF2\xFC"}});
    writer.AddEntry({"Close", "FormMain", "ButtonClose", {"Schlie\xDF" "en", ""}});
    // The German text swaps the two placeholders and the Russian one repeats %d without %s, which
    // gives PlaceholdersMatch both a reordered and a differing set.
    writer.AddEntry({"Image %d of %s", "", "", {"%s: Bild %d", "%d %d"}});
    writer.AddEntry({"Ends in %", "", "", {"Endet in %", "%%"}});
    writer.AddEntry({"", "", "", {"(leer)", ""}});
    loaderfuzz::WriteSeed(folder, "two_languages.mld", writer.Build());

    CMldWriter utf8;
    CMldWriter::Language greek;
    greek.primaryId = 8;
    greek.isoLanguage = "el";
    greek.isoCountry = "GR";
    greek.codePage = 65001;
    greek.nativeName = "\xCE\x95\xCE\xBB";
    utf8.AddLanguage(greek);
    utf8.AddEntry({"Save", "", "", {"\xCE\x91"}});
    loaderfuzz::WriteSeed(folder, "utf8.mld", utf8.Build());
    loaderfuzz::WriteSeed(folder, "source_only.mld", CMldWriter().Build());
}

const std::string& InputFile()
{
    // The path is made once per process and holds the process id, so parallel fuzzing jobs do not
    // overwrite each other's file. With TMPDIR unset or empty and id 4711 it is
    // /tmp/ql_mldfuzz_4711.mld.
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_mldfuzz_" + std::to_string(getpid()) + ".mld";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = InputFile();
    // The translator opens a file by name, so the input has to reach the disk first; if it cannot
    // be written, the input is passed over.
    if (!loaderfuzz::WriteBytes(path, data, size)) return 0;
    TRQTranslator translator;
    translator.SetFileName(path);
    const bool loaded = translator.Open();
    // Removed before the result is looked at, so a refused dictionary leaves no file behind
    // either.
    std::remove(path.c_str());
    if (!loaded) return 0;
    const std::vector<std::string> texts = {"Open", "Close", "Image %d of %s", "Ends in %", "", "Save", "%s%%%d"};
    for (const TRQTranslatorLanguage& language : translator.GetLanguages()) {
        translator.SetLanguage(language.GetLanguageId());
        for (const std::string& text : texts) {
            const std::string translated = translator.Translate(text);
            (void)TRQTranslator::PlaceholdersMatch(text, translated);
        }
    }
    // This id is fixed rather than taken from the dictionary's list, to try a choice the list need
    // not contain.
    translator.SetLanguage(0xFFFF);
    (void)translator.Translate("Open");
    return 0;
}
