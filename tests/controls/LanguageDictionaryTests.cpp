/*
 * Runs the real translator and the toolbar container together on a dictionary file written by the
 * test itself. The container lists the dictionary's languages in its menu; when one is chosen it
 * reports the change, the callback switches the translator, and the menu texts follow. The file
 * has to exist before the translator opens it, and the dictionary must be set before the menu is
 * loaded.
 */
#include "controls/qt/ToolbarContainer.h"

#include "settings/Translator.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

CMldWriter::Language Language(std::uint16_t primary, std::uint16_t sub, const char* iso, const char* country,
                              const char* english, const char* native)
{
    CMldWriter::Language language;
    language.primaryId = primary;
    language.subId = sub;
    language.isoLanguage = iso;
    language.isoCountry = country;
    language.englishName = english;
    language.nativeName = native;
    return language;
}

}  // namespace

// The program's translator as the language menu's dictionary: a dictionary
// written in the MLD layout, switched by name and by locale, translating the
// menus it built.
TEST(LanguageDictionary, TranslatorDrivesTheLanguageMenu)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CMldWriter writer;
    writer.AddLanguage(Language(9, 1, "en", "US", "English", "English"));
    writer.AddLanguage(Language(7, 1, "de", "DE", "German", "Deutsch"));
    writer.AddLanguage(Language(11, 1, "fi", "FI", "Finnish", "Suomi"));
    writer.AddLanguage(Language(26, 1, "sr", "SP", "Serbo-Croatian, Latin", "Srpski"));
    writer.AddLanguage(Language(25, 1, "ru", "RU", "Russian", "Russkij"));
    // The translations stand in the order in which the languages were added: English, German,
    // Finnish, Serbian, Russian. The English slot is empty because the key itself is the English
    // text.
    writer.AddEntry(CMldWriter::Entry{"File", "", "", {"", "Datei", "Tiedosto", "Datoteka", "Fajl"}});
    writer.AddEntry(CMldWriter::Entry{"Fit", "", "", {"", "Einpassen", "", "", ""}});
    const std::string file = dir.filePath(QStringLiteral("Translations.mld")).toStdString();
    ASSERT_TRUE(CMldWriter::WriteFile(file, writer.Build()));
    // This is a reference to the program's one shared translator, so whatever the test sets on it
    // outlasts the test.
    TRQTranslator& translator = GetRQTranslator();
    translator.SetFileName(file);
    ASSERT_TRUE(translator.Open());

    QMainWindow window;
    auto* fit = new QAction(QStringLiteral("Fit"), &window);
    fit->setObjectName(QStringLiteral("ActionFit"));
    TRQToolbarContainer container(&window);
    container.SetActionList({fit});
    container.SetDictionary(&translator);
    container.SetHideUnsupportedLanguages(false);
    std::vector<std::string> changes;
    container.OnLanguageChanged = [&](TRQToolbarContainer* sender, std::string language) {
        changes.push_back(language);
        // As the owner does: the program's translator follows the container.
        GetRQTranslator().SetLanguage(static_cast<std::uint16_t>(sender->GetCurrentLangID()));
    };
    // Supplies the menu as XML. The value "ActionFit" is the object name given to the action
    // above, which is how the entry finds it in the action list.
    container.OnGetDefaultMenuXml = [](TRQToolbarContainer*, std::string& xml) {
        xml = "<MainMenu><Item><Type>2</Type><Value>File</Value><Item><Value>ActionFit</Value></Item></Item>"
              "<Item><Type>4</Type><Value>Language</Value></Item></MainMenu>";
    };
    container.LoadMenuA();
    QMenu* languages = container.GetLanguageMenuItem();
    QStringList captions;
    for (QAction* entry : languages->actions()) {
        captions << QString::fromStdString(TRQToolbarContainer::GetPlainCaption(entry));
    }
    // The captions come sorted by name, not in the order of the file, and "Serbo-Croatian, Latin"
    // is listed as "Serbian".
    EXPECT_EQ(captions.join(','), QStringLiteral("English (English),Finnish (Suomi),German (Deutsch),"
                                                 "Russian (Russkij),Serbian (Srpski)"));
    // The pointer is kept across the language changes below, which works because the entries are
    // retranslated in place, not rebuilt.
    QAction* fileEntry = container.GetMenuBar()->actions()[0];
    EXPECT_EQ(fileEntry->text(), QStringLiteral("&File"));

    // The name is passed by reference: it is matched without regard to case and comes back in the
    // dictionary's spelling.
    std::string name = "german";
    ASSERT_TRUE(container.SetLanguage(name));
    EXPECT_EQ(name, "German");
    // The identifier combines both parts of the language: sublanguage 1 shifted left by 10 bits is
    // 0x0400, plus primary language 7.
    EXPECT_EQ(container.GetCurrentLangID(), 0x0407);
    EXPECT_EQ(fileEntry->text(), QStringLiteral("&Datei"));
    EXPECT_EQ(fileEntry->menu()->actions()[0]->text(), QStringLiteral("&Einpassen"));
    // By the system's locale codes; Russian menus get no accelerators.
    ASSERT_TRUE(container.SetSystemLanguage("ru", "RU"));
    EXPECT_EQ(changes.back(), "Russian");
    EXPECT_EQ(fileEntry->text(), QStringLiteral("Fajl"));
    // Untranslated texts stay English.
    EXPECT_EQ(fileEntry->menu()->actions()[0]->text(), QStringLiteral("Fit"));
    ASSERT_TRUE(container.SetSystemLanguage("fi", "FI"));
    EXPECT_EQ(fileEntry->text(), QStringLiteral("&Tiedosto"));
    // Language and country must both match: German is present, but with country DE, so AT is
    // refused.
    EXPECT_FALSE(container.SetSystemLanguage("de", "AT"));
    // Leave the shared translator untranslated for the other tests.
    translator.SetLanguage(0);
}
