/*
 * Builds the text of an exception report line by line from a descriptor and the process
 * environment. Lines whose data is missing are left out, and the time, environment and exception
 * id sections swallow their own exceptions so that the rest of the report still gets written.
 */
#include "coretal/AppMessage.h"

#include <cstdio>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
const sModuleDesc g_unknownModule{0, "Unknown", "Unknown"};

// The first variable of the list that is set (Windows name first).
const char* FirstEnv(const char* pszWindows, const char* pszPosix)
{
    // A variable that is set but empty counts as found, so the second name is not tried then.
    const char* p = std::getenv(pszWindows);
    if (!p)
        p = std::getenv(pszPosix);
    return p;
}

std::string Format(const char* pszFormat, unsigned a, unsigned b = 0)
{
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, pszFormat, a, b);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

const sModuleDesc& GetUnknownModuleDesc() { return g_unknownModule; }

// Starting from the shared descriptor with Id 0 makes the report omit its module line until a real
// module is assigned.
sExceptionDesc::sExceptionDesc() : ModuleDesc(g_unknownModule) {}

void IndentContinuationLines(std::string& text)
{
    // The search resumes behind the newline and the four new spaces. In "a\n\nb" the first newline
    // is at 1, the second has moved to 6, and the search from 6 finds it.
    for (std::size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 5))
        text.insert(pos + 1, "    ");
}

std::string BuildApplicationMessage(const sExceptionDesc& desc)
{
    std::string report = "*** Application message ***\n";
    try {
        std::tm local{};
        std::time_t t = desc.Time;
        if (localtime_r(&t, &local)) {
            char buffer[64];
            int n = std::snprintf(buffer, sizeof buffer, "Time: %02d.%02d.%04d %02d:%02d:%02d\n", local.tm_mday,
                                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
            // A line that did not fit the buffer is dropped whole instead of being added cut off.
            if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer)
                report += buffer;
        }
    } catch (...) {
    }
    std::string description = desc.Text.GetUntranslatedText(std::string());
    IndentContinuationLines(description);
    report += "Description: " + description + "\n";
    // One non-zero value is enough to print both lines. The error number appears twice, in decimal
    // and hexadecimal: 10 becomes "10, 0xA".
    if (desc.ModuleId != 0 || desc.ErrorNumber != 0) {
        report += Format("Error module ID: 0x%X", desc.ModuleId) + "\n";
        report += Format("Error number: %u, 0x%X", desc.ErrorNumber, desc.ErrorNumber) + "\n";
    }
    if (desc.ModuleDesc.Id != 0) {
        report += Format("Module description: 0x%X", desc.ModuleDesc.Id);
        // Name may be null, and appending a null pointer to a string is undefined.
        if (desc.ModuleDesc.Name)
            report += std::string(", \"") + desc.ModuleDesc.Name + "\"";
        report += "\n";
    }
    try {
        if (const char* p = FirstEnv("COMPUTERNAME", "HOSTNAME"))
            report += std::string("Computer: ") + p + "\n";
        if (const char* p = FirstEnv("USERNAME", "USER"))
            report += std::string("User: ") + p + "\n";
    } catch (...) {
    }
    try {
        report += Format("Exception id: %u", desc.ExceptionId) + "\n";
    } catch (...) {
    }
    report += "\n";
    return report;
}

namespace platform {
std::uint32_t GetCurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }
}  // namespace platform
