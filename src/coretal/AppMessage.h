#pragma once
// Plain-text report of one exception or one description of an exception
// (what happened, when, in which module, on which computer, for which user).

#include <cstdint>
#include <ctime>
#include <string>

#include "coretal/ModuleDesc.h"
#include "coretal/ParamStr.h"

// The descriptor used when a report has no module: {0, "Unknown", "Unknown"}.
const sModuleDesc& GetUnknownModuleDesc();

struct sExceptionDesc
{
    sExceptionDesc();

    std::uint32_t ErrorNumber = 0;
    std::uint32_t ModuleId = 0;
    sModuleDesc ModuleDesc;
    CParamStr Text;
    std::time_t Time = 0;
    std::uint32_t ThreadId = 0;
    std::uint32_t ExceptionId = 0;
};

std::string BuildApplicationMessage(const sExceptionDesc& desc);
// Inserts four spaces after every newline (also after a final one).
void IndentContinuationLines(std::string& text);

namespace platform {
// Identifier of the calling thread (the kernel's thread id).
std::uint32_t GetCurrentThreadId();
}  // namespace platform
