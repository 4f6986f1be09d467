// Runs after the main-window tests in the program: the shared translator keeps
// the first dictionary loaded, and those tests load a damaged one first.
// Before any Qt header: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include "ControlsToolbarAdapter.h"
#include "FormMain.h"
#include "LanguageChangeBinding.h"

#include "container/RQComponentContainer.h"
#include "controls/qt/ToolbarContainer.h"
#include "settings/Translator.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

TEST(LanguageEvents, CharsetsOfCodePages)
{
    struct Case {
        int codePage;
        int charset;
    } cases[] = {{1252, 0}, {1250, 238}, {1251, 204}, {1253, 161}, {932, 128}, {936, 134}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CharsetOfCodePage(c.codePage), c.charset) << c.codePage;
    }
}

TEST(LanguageEvents, AChosenLanguageReachesTheContainerAndTheTranslator)
{
    qttest::EnsureQtApplication();
    fs::path program = fs::temp_directory_path() / ("ql-language-program-" + std::to_string(getpid()));
    fs::create_directories(program);
    CMldWriter writer;
    ASSERT_TRUE(CMldWriter::WriteFile((program / "Translations.mld").string(), writer.Build()));
    {
        CFakeMessages messages;
        TRQMainFormOptions options;
        options.ProgramFolder = program.string() + "/";
        options.Messages = &messages;
        TFormMain form(options);
        ASSERT_FALSE(form.StartupFailed());
        auto* toolbars = dynamic_cast<TRQControlsToolbarAdapter*>(form.GetContainer()->Components.Toolbars);
        ASSERT_NE(toolbars, nullptr);
        ASSERT_TRUE(static_cast<bool>(toolbars->GetContainer()->OnLanguageChanged));
        form.GetContainer()->Language = "none yet";
        // The toolbar container reports the language its menu switched to.
        toolbars->GetContainer()->OnLanguageChanged(toolbars->GetContainer(), "German");
        EXPECT_EQ(form.GetContainer()->Language, "German");
        EXPECT_EQ(GetRQTranslator().GetLanguageId(), toolbars->GetContainer()->GetCurrentLangID());
        EXPECT_EQ(GetRQTranslator().GetFontCharset(), 1);  // the Western set, stored as 1
        // The scanner control's own language change takes the action road.
        toolbars->GetContainer()->OnVKTLanguageChanged(toolbars->GetContainer());
        const auto& executed = form.GetExecutedActions();
        EXPECT_NE(std::find(executed.begin(), executed.end(), "ActionVKTLanguageChanged"), executed.end());
        ASSERT_TRUE(static_cast<bool>(toolbars->GetContainer()->OnToolbarMoved));
        // The reports of the change are silent: nothing reaches the user.
        EXPECT_TRUE(messages.Messages.empty());
    }
    fs::remove_all(program);
}
