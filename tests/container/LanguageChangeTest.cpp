/*
 * Checks the two parts of a language change. SetVKTLanguage stores a language id in the registry,
 * compares it with what reads back and returns the id it chose; RunLanguageChange passes a
 * language through a set of optional callbacks in a fixed order. The tests replace the registry
 * with in-memory stores and the callbacks with lambdas that append a tag to one list, so order and
 * arguments can be compared as text.
 */
#include "container/LanguageChange.h"

#include "platform/Registry.h"
#include "settings/RQRegistry.h"
#include "settings/Translator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A registry whose values do not stick: what is written never reads back.
class ForgetfulRegistry : public platform::MemoryRegistry {
public:
    // Claims success while storing nothing, so the loss can be noticed by reading the value back
    // but not from the result of the write.
    bool WriteValue(platform::RegistryRoot, const std::string&, const std::string&,
                    const platform::RegistryValue&) override
    {
        return true;
    }
};

}  // namespace

TEST(LanguageChange, ScannerTakesItsOwnLanguagesOnlyAndEnglishOtherwise)
{
    // The id asked for and the id expected in the registry. Five ids are taken as they are; the
    // others, including 0 and -1, become 1033.
    struct Case {
        int id;
        int written;
    } cases[] = {{1029, 1029}, {1031, 1031}, {1033, 1033}, {1041, 1041}, {1053, 1053},
                 {1046, 1033}, {1043, 1033}, {2052, 1033}, {0, 1033},    {-1, 1033}};
    for (const Case& c : cases) {
        // A new store for each case keeps an earlier id from satisfying the read-back.
        auto store = std::make_shared<platform::MemoryRegistry>();
        TRQRegistry registry(true, store);
        std::vector<TRQError> reports;
        EXPECT_EQ(SetVKTLanguage(registry, c.id, [&](TRQError& e) { reports.push_back(e); }), c.written) << c.id;
        EXPECT_EQ(registry.GetForcedLocalizationId(), c.written) << c.id;
        EXPECT_TRUE(reports.empty()) << c.id;
    }
}

TEST(LanguageChange, ValueThatDoesNotReadBackIsASilentWarning)
{
    // The registry-free edition (the wrapper disabled) and a store that drops
    // its values both answer something else than was written.
    auto disabled = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry off(true, disabled);
    off.Disabled = true;
    auto forgetful = std::make_shared<ForgetfulRegistry>();
    TRQRegistry dropping(true, forgetful);
    for (TRQRegistry* registry : {&off, &dropping}) {
        std::vector<TRQErrorMessage> reports;
        // The fallback is chosen before the write, and the chosen id is returned even when it did
        // not stick: 1046 gives 1033 here.
        EXPECT_EQ(SetVKTLanguage(*registry, 1046, [&](TRQError& e) { reports.push_back(e.ErrorMessage); }), 1033);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Type, 1);
        EXPECT_TRUE(reports[0].Silent);
        EXPECT_EQ(reports[0].Message, "Failed setting VKT language to registry.");
        EXPECT_EQ(reports[0].Component, "TRQComponentContainer");
        EXPECT_EQ(reports[0].Function, "SetVKTLanguage");
        // The details name the id that was to be written, not the 1046 that was asked for.
        EXPECT_EQ(reports[0].Details, "1033");
    }
}

TEST(LanguageChange, StepsRunInOrderWithTheTranslatorsValues)
{
    TRQTranslator translator;
    // One list shared by the callbacks, since separate records would not show the order between
    // them.
    std::vector<std::string> calls;
    std::vector<TRQErrorMessage> reports;
    std::string containerLanguage;
    TRQLanguageChangeSteps steps;
    steps.SetContainerLanguage = [&](const std::string& name) {
        containerLanguage = name;
        calls.push_back("language");
    };
    steps.Translator = &translator;
    steps.Report = [&](TRQError& e) {
        reports.push_back(e.ErrorMessage);
        calls.push_back("report");
    };
    steps.SetSecondCharsetType = [&](bool second) { calls.push_back(second ? "second:1" : "second:0"); };
    steps.UpdatePseudoColorTranslations = [&] { calls.push_back("pseudocolor"); };
    steps.RepaintForms = [&] { calls.push_back("repaint"); };
    steps.UpdateWindowMenu = [&] { calls.push_back("windowmenu"); };
    steps.RetranslateRetrieveStatus = [&] { calls.push_back("retrieve"); };
    steps.TranslateStatusBar = [&] { calls.push_back("statusbar"); };
    steps.RetranslateFileFilters = [&] { calls.push_back("filters"); };
    steps.UpdateStudyStatusBar = [&] { calls.push_back("study"); };
    steps.TranslateCaptureStatusTexts = [&] { calls.push_back("capture"); };
    steps.SetVKTLanguage = [&](int id) { calls.push_back("vkt:" + std::to_string(id)); };
    steps.SetLanguageGlobals = [&](std::uint8_t charset, bool second) {
        // to_string promotes the byte to int, so character set 128 is logged as the number and not
        // as a character.
        calls.push_back("globals:" + std::to_string(charset) + "," + (second ? "1" : "0"));
    };
    steps.RefreshMultiSelectActions = [&] { calls.push_back("multiselect"); };
    steps.SetDeviceCheckLanguage = [&](int id) { calls.push_back("devicecheck:" + std::to_string(id)); };
    steps.SetReconstructionLanguage = [&](const std::string& name) { calls.push_back("reco:" + name); };
    steps.RetranslateNavigatorTitles = [&] { calls.push_back("navigator"); };

    // The values are the name, the language id, the character set and the character set type; type
    // 0 gives a false second-type flag, type 2 a true one.
    RunLanguageChange({"German", 1031, 0, 0}, steps);
    EXPECT_EQ(containerLanguage, "German");
    EXPECT_EQ(translator.GetLanguageId(), 1031);
    EXPECT_EQ(translator.GetFontCharset(), 1);  // 0 is kept as 1
    ASSERT_EQ(reports.size(), 1u);
    // The report shows character set 1 although 0 was passed, so the translator has to take its
    // values before the message is built.
    EXPECT_EQ(reports[0].Message, "Using language 1031 with character set 1");
    EXPECT_EQ(reports[0].Type, 0);
    EXPECT_TRUE(reports[0].Silent);
    EXPECT_EQ(reports[0].Component, "");
    EXPECT_EQ(reports[0].Function, "");
    EXPECT_EQ(reports[0].Details, "");
    // The globals step receives the original 0, not the translator's 1. The id and the name are
    // handed to the scanner, device check and reconstruction steps unchanged.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"language", "report", "second:0", "pseudocolor", "repaint", "windowmenu",
                                        "retrieve", "statusbar", "filters", "study", "capture", "vkt:1031",
                                        "globals:0,0", "multiselect", "devicecheck:1031", "reco:German", "navigator"}));

    // A character set of the second type sets both flags; the byte goes on as given.
    calls.clear();
    RunLanguageChange({"Japanese", 1041, 128, 2}, steps);
    EXPECT_EQ(translator.GetFontCharset(), 128);
    // The reports are not cleared between the two runs, so the newest one is at the back.
    EXPECT_EQ(reports.back().Message, "Using language 1041 with character set 128");
    // Positions follow the full list above: index 2 is the second-type flag, index 12 the globals.
    EXPECT_EQ(calls[2], "second:1");
    EXPECT_EQ(calls[12], "globals:128,1");
}

TEST(LanguageChange, MissingComponentsArePassedOverSilently)
{
    TRQTranslator translator;
    std::vector<std::string> calls;
    TRQLanguageChangeSteps steps;  // only the repaint and the scanner language
    // Steps that are not set have to be tested before they are called; the two that are set still
    // run in their usual order.
    steps.RepaintForms = [&] { calls.push_back("repaint"); };
    // Receives 1046 itself, because the fallback to 1033 belongs to SetVKTLanguage and not to the
    // sequence of steps.
    steps.SetVKTLanguage = [&](int id) { calls.push_back("vkt:" + std::to_string(id)); };
    RunLanguageChange({"Portuguese", 1046, 0, 0}, steps);
    EXPECT_EQ(calls, (std::vector<std::string>{"repaint", "vkt:1046"}));

    // Without a translator its steps and the report are left out too.
    std::vector<TRQError> reports;
    // A report callback alone is not enough: the message is made from the translator's values, and
    // this set of steps has no translator.
    steps.Report = [&](TRQError& e) { reports.push_back(e); };
    RunLanguageChange({"English", 1033, 0, 0}, steps);
    EXPECT_TRUE(reports.empty());
}
