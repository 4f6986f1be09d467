/*
 * Checks how CParamStr fills placeholders such as %1% with parameters, and how a translation hook
 * changes a template before it is filled. The hooks defined here give fixed answers, so the
 * expected texts can be worked out by hand. The hook in use is state shared by the whole process:
 * a test sets it through HookGuard or clears it first, because TranslateByHook and GetText depend
 * on it.
 */
#include "coretal/ParamStr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "coretal/TranslationHook.h"

namespace {
struct FillCase
{
    const char* Template;
    const char* Expected;
};

// FillCase supplies a template and its full expected text; the parameters are the same for every
// case and are set in the test body.
class FillPlaceholdersTest : public ::testing::TestWithParam<FillCase>
{
};

// A hook that turns "File %1% not found." into German and leaves others alone.
int GermanHook(const char* pszSource, char* pszBuffer, int nSize)
{
    std::string out = std::strcmp(pszSource, "File %1% not found.") == 0 ? "Datei %1% nicht gefunden." : pszSource;
    if (pszBuffer) {
        std::strncpy(pszBuffer, out.c_str(), static_cast<std::size_t>(nSize - 1));
        // strncpy adds no end mark when the text fills all nSize - 1 places, so the last byte is
        // set by hand. This needs nSize to be at least 1.
        pszBuffer[nSize - 1] = '\0';
    }
    // The length is that of the whole translation without its end mark, also when the buffer is
    // null or the copy was cut short.
    return static_cast<int>(out.size());
}

// The comma expression ends the buffer at its first byte and then yields 0; with a null buffer
// nothing is written.
int EmptyHook(const char*, char* pszBuffer, int) { return pszBuffer ? (pszBuffer[0] = '\0', 0) : 0; }

// Reports 3000 characters but writes just nSize of them, which must be no more than the 3000 that
// out holds.
int LongHook(const char*, char* pszBuffer, int nSize)
{
    std::string out(3000, 'x');
    if (pszBuffer)
        std::memcpy(pszBuffer, out.data(), static_cast<std::size_t>(nSize));  // no NUL: the caller must end it
    return 3000;
}

// The destructor clears the hook instead of bringing back an earlier one, so an inner guard would
// leave an outer one without its hook.
class HookGuard
{
public:
    explicit HookGuard(tTranslationHook hook) { SetTranslationHook(hook); }
    ~HookGuard() { SetTranslationHook(nullptr); }
};

TEST_P(FillPlaceholdersTest, FillsWithParameterOneAndTwo)
{
    CParamStr p("ignored", "C:\\img\\a.d32");
    // X holds text that looks like a placeholder: filling "%X%" must give "%1%" and not go on to
    // the path, as filled values are not scanned again.
    p.Params["X"] = "%1%";
    std::string text = GetParam().Template;
    p.FillPlaceholders(text);
    EXPECT_EQ(GetParam().Expected, text);
}

// A lone percent sign and an unknown name stay as written. In "%2%%1%" the unknown %2% comes
// first, and the %1% after it is left unfilled too.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillPlaceholdersTest,
    ::testing::Values(FillCase{"File %1% is not d32 format", "File C:\\img\\a.d32 is not d32 format"},
                      FillCase{"%1% and %1%", "C:\\img\\a.d32 and C:\\img\\a.d32"},
                      FillCase{"missing %2% stays", "missing %2% stays"},
                      FillCase{"value %X% holds a placeholder", "value %1% holds a placeholder"},
                      FillCase{"100% sure", "100% sure"},
                      FillCase{"%%1%", "%%1%"},
                      FillCase{"%2%%1%", "%2%%1%"},
                      FillCase{"", ""},
                      FillCase{"%1%", "C:\\img\\a.d32"}));

TEST(ParamStrTest, GivenTemplateReplacesOwnTextButKeepsParameters)
{
    CParamStr p("Own %1%", "v");
    EXPECT_EQ("Own v", p.GetUntranslatedText(""));
    EXPECT_EQ("Other v", p.GetUntranslatedText("Other %1%"));
}

// An empty name asks for the next number, while a given name comes back as it is and leaves
// ParamCount alone: "", "name", "" give 1, name, 2.
TEST(ParamStrTest, NextParamNameCountsOnlyEmptyNames)
{
    CParamStr p("t");
    EXPECT_EQ("1", p.NextParamName(""));
    EXPECT_EQ("name", p.NextParamName("name"));
    EXPECT_EQ("2", p.NextParamName(""));
    EXPECT_EQ(2u, p.ParamCount);
}

TEST(ParamStrTest, CopyKeepsTemplateAndParameters)
{
    CParamStr p("a %1% %2%", "x");
    // The constructor's value "x" already took the name 1, so this empty name becomes 2 and fills
    // %2%.
    p.SetParam("", "y");
    CParamStr copy(p);
    EXPECT_EQ("a x y", copy.GetUntranslatedText());
}

TEST(ParamStrTest, GetTextTranslatesTemplateBeforeFilling)
{
    HookGuard guard(GermanHook);
    // The value contains the template itself. Filling first would hand the hook a text it doesn't
    // know, and scanning the value again would replace the %1% inside it.
    CParamStr p("File %1% not found.", "/x/File %1% not found.");
    EXPECT_EQ("Datei /x/File %1% not found. nicht gefunden.", p.GetText());
    EXPECT_EQ("File /x/File %1% not found. not found.", p.GetUntranslatedText());
}

TEST(TranslationHookTest, NoHookGivesArgument)
{
    SetTranslationHook(nullptr);
    EXPECT_EQ("", TranslateByHook(""));
    EXPECT_EQ("Hello", TranslateByHook("Hello"));
}

TEST(TranslationHookTest, EmptyAndOverlongTranslations)
{
    {
        HookGuard guard(EmptyHook);
        EXPECT_EQ("", TranslateByHook("Hello"));
    }
    {
        HookGuard guard(LongHook);
        // 1999 of the 3000 characters come back, cut and ended by the caller although the hook
        // wrote no NUL.
        EXPECT_EQ(std::string(1999, 'x'), TranslateByHook("Hello"));
    }
}

TEST(TranslationHookTest, DialogSettersReturnTheirValue)
{
    EXPECT_EQ(178, SetDialogCharset(178));
    EXPECT_EQ(178, GetDialogCharset());
    EXPECT_EQ(1, SetDialogBiDiMode(1));
    EXPECT_EQ(1, GetDialogBiDiMode());
    // Charset and direction outlast the test, so both are set to 0 again.
    SetDialogCharset(0);
    SetDialogBiDiMode(0);
}

}  // namespace
