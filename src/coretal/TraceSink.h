#pragma once
// Entries of the log back-end. The back-end of this program keeps nothing:
// lines and application messages are discarded, registration hands out
// handle 1 and one shared flag word that starts at 0.

#include <cstdint>
#include <functional>
#include <string>

void TraceSinkOpen(std::int32_t nChannel, const char* pszMessage);
void TraceSinkWrite(std::int32_t nHandle, const char* pszLine);
std::int32_t TraceSinkInit(const char* pszModule, const char* pszSubsystem, std::int32_t nReserved, std::int32_t nEnabled);
void TraceSinkGetConfig(std::int32_t nHandle, std::uint32_t** ppFlagWord);

// Observers for tests: called with what the back-end receives (null clears).
void SetTraceSinkOpenObserver(std::function<void(std::int32_t, const std::string&)> observer);
void SetTraceSinkWriteObserver(std::function<void(std::int32_t, const std::string&)> observer);

namespace platform {
// Stand-in for the debugger output: writes to standard error, but only when
// tracing is switched on (environment QUENTARLITE_TRACE not empty and not
// "0", or SetDebugOutputEnabled(true)).
void OutputDebugString(const std::string& text);
void SetDebugOutputEnabled(bool bEnabled);
bool IsDebugOutputEnabled();
// Replaces the stderr writer (tests); an empty function restores it. A
// replaced writer receives every text, whether tracing is on or not.
void SetDebugOutputWriter(std::function<void(const std::string&)> writer);
}  // namespace platform
