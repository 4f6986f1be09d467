/*
 * Checks the exception family and its reports: how a message is built from a template and a path,
 * how later descriptions stack on an exception in flight, and when a report is handed to the log.
 * An exception is built, given more descriptions, then logged or turned into a report text, and
 * the tests compare that text piece by piece or whole. The log observer, the translation hook and
 * the environment variables belong to the whole process, so a test that changes one puts it back
 * before it ends. Two guard objects do this for the observer and the variables, while the hook is
 * reset by hand.
 */
#include "coretal/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <cstring>
#include <ctime>
#include <vector>

#include "coretal/AppMessage.h"
#include "coretal/TraceSink.h"
#include "coretal/TranslationHook.h"

namespace {
constexpr sModuleDesc kTestModule{0x2B580EC7, "CImage D32 import/export", "src"};

// Records what reaches the log back-end's message entry.
class LogRecorder
{
public:
    LogRecorder()
    {
        // The observer holds this object's address, so the recorder must stay in place while it is
        // installed, and the destructor has to take the observer out before the vectors go.
        SetTraceSinkOpenObserver([this](std::int32_t channel, const std::string& text) {
            Channels.push_back(channel);
            Reports.push_back(text);
        });
    }
    ~LogRecorder() { SetTraceSinkOpenObserver(nullptr); }
    // Both vectors grow in the same call, so Channels[i] belongs to Reports[i].
    std::vector<std::int32_t> Channels;
    std::vector<std::string> Reports;
};

// Keeps the report's computer and user lines out unless a test sets them.
class EnvGuard
{
public:
    EnvGuard()
    {
        for (const char* name : {"COMPUTERNAME", "HOSTNAME", "USERNAME", "USER"}) {
            const char* p = std::getenv(name);
            // An empty optional stands for a variable that was not set, which differs from one set
            // to an empty text; the destructor unsets the first and sets the second again.
            Saved.emplace_back(name, p ? std::optional<std::string>(p) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~EnvGuard()
    {
        for (auto& [name, value] : Saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

int UpperHook(const char* pszSource, char* pszBuffer, int nSize)
{
    std::string out = pszSource;
    // Letters outside a to z pass unchanged, and so do "%1%" and blanks; 'p' (112) becomes 'P'
    // (80).
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    std::strncpy(pszBuffer, out.c_str(), static_cast<std::size_t>(nSize - 1));
    return static_cast<int>(out.size());
}

std::string LocalTimeLine(std::time_t t)
{
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions; 5 March 2024 gives
    // "05.03.2024". The time zone is the local one, which the report must use as well for the
    // texts to match.
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Time: %02d.%02d.%04d %02d:%02d:%02d\n", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}
}  // namespace

TEST(ExceptionsTest, WhatFillsPathIntoTranslatedTemplate)
{
    eFileAccessExcpt e(0x202710, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                       "Unknown error on trying to access path %1%", "/data/x.d32");
    EXPECT_STREQ("Unknown error on trying to access path /data/x.d32", e.what());
    SetTranslationHook(UpperHook);
    eFileAccessExcpt e2(0x202710, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                        "Unknown error on trying to access path %1%", "/data/x.d32");
    // The path stays in lower case, which shows that the hook gets the template and the path is
    // filled in afterwards.
    EXPECT_STREQ("UNKNOWN ERROR ON TRYING TO ACCESS PATH /data/x.d32", e2.what());
    SetTranslationHook(nullptr);
}

TEST(ExceptionsTest, AddDescriptionBecomesNewest)
{
    try {
        try {
            throw eD32FileExcpt(0x200001, kTestModule.Id, kTestModule, "Cannot open %1%", "a.d32");
        } catch (eExcptAnyWithDescStack& e) {
            EXPECT_STREQ("Cannot open a.d32", e.what());
            // The handler holds a reference and "throw;" passes on the same object, so the outer
            // handler sees the added description and the object is still an eD32FileExcpt.
            e.AddDescription(0x200002, 0x12345678, kDcmFileModuleDesc, "Series %1% failed", "s1");
            throw;
        }
    } catch (eExcptAnyWithDescStack& e) {
        EXPECT_STREQ("Series s1 failed", e.what());
        // The module ID fills the upper 32 bits and the error number the lower: 0x12345678 and
        // 0x00200002. The ID comes from the second argument, whereas GetModuleDesc answers with
        // the third, so the two can differ.
        EXPECT_EQ(0x1234567800200002ULL, e.GetErrorIds());
        EXPECT_EQ(kDcmFileModuleDesc.Id, e.GetModuleDesc().Id);
        ASSERT_EQ(2u, e.Descriptions.size());
        EXPECT_EQ(0x200001u, e.GetDescription(0).ErrorNumber);
        EXPECT_EQ("Cannot open a.d32", e.GetDescription(0).Text.GetText());
        // Index 5 lies beyond the two descriptions and yields the newest one.
        EXPECT_EQ(0x200002u, e.GetDescription(5).ErrorNumber);
        // Caught by module type as well.
        EXPECT_NE(nullptr, dynamic_cast<eD32FileExcpt*>(&e));
    }
}

TEST(ExceptionsTest, ErrorIdsCombineModuleAndNumber)
{
    eD32FileExcpt e(0x200003, 0x2B580EC7, kTestModule, "t", "p");
    EXPECT_EQ(0x2B580EC700200003ULL, e.GetErrorIds());
}

TEST(ExceptionsTest, LogReachesBackEndOncePerNewDescription)
{
    LogRecorder log;
    eD32FileExcpt e(0x200001, kTestModule.Id, kTestModule, "First %1%", "a");
    e.Log();
    // Nothing was added since the first call, so this one must send no report.
    e.Log();
    ASSERT_EQ(1u, log.Reports.size());
    EXPECT_EQ(-1, log.Channels[0]);
    EXPECT_NE(std::string::npos, log.Reports[0].find("Description: First a\n"));
    e.AddDescription(0x200002, kTestModule.Id, kTestModule, "Second %1%", "b");
    e.Log();
    ASSERT_EQ(2u, log.Reports.size());
    // The first description has been logged already, so the second report carries the new one
    // alone.
    EXPECT_EQ(std::string::npos, log.Reports[1].find("First a"));
    EXPECT_NE(std::string::npos, log.Reports[1].find("Description: Second b\n"));
}

TEST(ExceptionsTest, CopyBeforeLogIsLoggedAgainCopyAfterIsNot)
{
    LogRecorder log;
    eD32FileExcpt e(0x200001, kTestModule.Id, kTestModule, "First %1%", "a");
    // The logged state travels with a copy: this one is taken while nothing is logged and still
    // reports later, the other is taken after Log and stays silent. That makes two reports from
    // three calls.
    eD32FileExcpt before(e);
    e.Log();
    eD32FileExcpt after(e);
    before.Log();
    after.Log();
    EXPECT_EQ(2u, log.Reports.size());
    EXPECT_EQ(e.ExceptionId, after.ExceptionId);
    EXPECT_EQ(e.Time, after.Time);
}

TEST(ExceptionsTest, AutoLogExceptionsLogAtBirthAndOnDescription)
{
    LogRecorder log;
    eOverlayGraphics e(0x200001, kOverlayGraphicsModuleDesc.Id, kOverlayGraphicsModuleDesc, "Bad %1%", "x");
    EXPECT_EQ(1u, log.Reports.size());
    e.AddDescription(0x200002, kOverlayGraphicsModuleDesc.Id, kOverlayGraphicsModuleDesc, "Worse %1%", "y");
    EXPECT_EQ(2u, log.Reports.size());
    // Built without a description, this exception has nothing to report, so the count stays at 2.
    eTwainControl quiet;
    EXPECT_EQ(2u, log.Reports.size());
}

TEST(ExceptionsTest, GenericErrorReportKeepsModuleLines)
{
    EnvGuard env;
    // The module ID is 0 here, yet the report still prints the line as "0x0". The error number
    // appears in decimal and in hexadecimal, 2162687 being 0x20FFFF.
    eD32FileExcpt e(kErrorUnexpected, 0, kTestModule, "Unexpected in %1%", "load");
    std::string report = e.GetReport();
    // The time and the ID are read from the exception itself, so the whole text can be compared
    // even if the clock moves on between the two steps.
    std::string expected = "*** Application message ***\n" + LocalTimeLine(e.Time) +
                           "Description: Unexpected in load\n"
                           "Error module ID: 0x0\n"
                           "Error number: 2162687, 0x20FFFF\n"
                           "Module description: 0x2B580EC7, \"CImage D32 import/export\"\n"
                           "Exception id: " +
                           std::to_string(e.ExceptionId) + "\n\n";
    EXPECT_EQ(expected, report);
}

TEST(ExceptionsTest, PlainExceptionReportHasNoModuleLines)
{
    EnvGuard env;
    ::setenv("USERNAME", "anna", 1);
    eExcptAny e("Plain");
    std::string report = e.GetReport();
    EXPECT_EQ(std::string::npos, report.find("Error module ID"));
    EXPECT_EQ(std::string::npos, report.find("Module description"));
    EXPECT_EQ(std::string::npos, report.find("Computer:"));
    EXPECT_NE(std::string::npos, report.find("Description: Plain\nUser: anna\nException id: "));
}

TEST(AppMessageTest, ReportLayoutCases)
{
    EnvGuard env;
    ::setenv("COMPUTERNAME", "WS1", 1);
    sExceptionDesc d;
    // Each line break in the text is followed by four blanks, the final one too, which leaves a
    // line of blanks only. With a null name the module line ends after the number.
    d.Text = CParamStr("Line one\nline two\n");
    d.ModuleDesc = sModuleDesc{0x10, nullptr, nullptr};
    d.Time = 0;
    d.ExceptionId = 42;
    std::string report = BuildApplicationMessage(d);
    std::string expected = "*** Application message ***\n" + LocalTimeLine(0) +
                           "Description: Line one\n    line two\n    \n"
                           "Module description: 0x10\n"
                           "Computer: WS1\n"
                           "Exception id: 42\n\n";
    EXPECT_EQ(expected, report);

    // A module ID of 0 drops the module line even though a name is given.
    sExceptionDesc named;
    named.ModuleDesc = sModuleDesc{0, "Named", nullptr};
    EXPECT_EQ(std::string::npos, BuildApplicationMessage(named).find("Module description"));
}

TEST(AppMessageTest, SeveralUnreportedDescriptionsConcatenate)
{
    EnvGuard env;
    eD32FileExcpt e(0x200001, kTestModule.Id, kTestModule, "One", "");
    // Neither description has been logged, so the report holds both, the older first.
    e.AddDescription(0x200002, kTestModule.Id, kTestModule, "Two", "");
    std::string report = e.GetReport();
    std::size_t first = report.find("*** Application message ***");
    std::size_t second = report.find("*** Application message ***", first + 1);
    // The position must be valid before going on, because second - 2 is used as an index just
    // below.
    ASSERT_NE(std::string::npos, second);
    EXPECT_EQ("\n\n", report.substr(second - 2, 2));
    EXPECT_LT(report.find("Description: One"), second);
    EXPECT_GT(report.find("Description: Two"), second);
}

TEST(AppMessageTest, IndentContinuationLines)
{
    std::string s = "a\nb\n";
    IndentContinuationLines(s);
    EXPECT_EQ("a\n    b\n    ", s);
}
