/*
 * Receives trace lines and debug output and passes them to whatever observer or writer is
 * installed. Log entries go through Notify and are dropped when no observer is set; debug text
 * goes to the writer, or else to standard error if enabled. Observers and debug settings each have
 * their own mutex, held only while the settings are read or changed.
 */
#include "coretal/TraceSink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::uint32_t g_nSharedFlagWord = 0;
std::mutex g_observerMutex;
std::function<void(std::int32_t, const std::string&)> g_openObserver;
std::function<void(std::int32_t, const std::string&)> g_writeObserver;

std::mutex g_debugMutex;
std::function<void(const std::string&)> g_debugWriter;
int g_nDebugEnabled = -1;  // -1: not yet decided from the environment

bool DebugEnabledFromEnvironment()
{
    const char* p = std::getenv("QUENTARLITE_TRACE");
    // Any other text switches tracing on, even "00" or "off".
    return p && *p && std::strcmp(p, "0") != 0;
}
}  // namespace

namespace {
// The observer comes in by reference so that it is copied under the lock. The copy is called after
// the lock is released, so an observer may install or clear observers itself without a deadlock.
void Notify(const std::function<void(std::int32_t, const std::string&)>& installed, std::int32_t n, const char* psz)
{
    std::function<void(std::int32_t, const std::string&)> observer;
    {
        std::lock_guard<std::mutex> guard(g_observerMutex);
        observer = installed;
    }
    if (observer)
        observer(n, psz ? psz : "");
}
}  // namespace

void TraceSinkOpen(std::int32_t nChannel, const char* pszMessage) { Notify(g_openObserver, nChannel, pszMessage); }

void TraceSinkWrite(std::int32_t nHandle, const char* pszLine) { Notify(g_writeObserver, nHandle, pszLine); }

std::int32_t TraceSinkInit(const char*, const char*, std::int32_t, std::int32_t) { return 1; }

// Every handle gets the same word, so a flag changed through one trace shows in all that fetched
// it.
void TraceSinkGetConfig(std::int32_t, std::uint32_t** ppFlagWord)
{
    if (ppFlagWord)
        *ppFlagWord = &g_nSharedFlagWord;
}

void SetTraceSinkOpenObserver(std::function<void(std::int32_t, const std::string&)> observer)
{
    std::lock_guard<std::mutex> guard(g_observerMutex);
    g_openObserver = std::move(observer);
}

void SetTraceSinkWriteObserver(std::function<void(std::int32_t, const std::string&)> observer)
{
    std::lock_guard<std::mutex> guard(g_observerMutex);
    g_writeObserver = std::move(observer);
}

namespace platform {
void OutputDebugString(const std::string& text)
{
    std::function<void(const std::string&)> writer;
    bool bEnabled;
    {
        std::lock_guard<std::mutex> guard(g_debugMutex);
        writer = g_debugWriter;
        // The environment is read once, at the first use that finds no decision yet; later changes
        // to the variable have no effect.
        if (g_nDebugEnabled < 0)
            g_nDebugEnabled = DebugEnabledFromEnvironment() ? 1 : 0;
        bEnabled = g_nDebugEnabled == 1;
    }
    if (writer) {
        writer(text);
        return;
    }
    if (bEnabled) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

// Overrides the environment; when called before the first output, the variable is never read.
void SetDebugOutputEnabled(bool bEnabled)
{
    std::lock_guard<std::mutex> guard(g_debugMutex);
    g_nDebugEnabled = bEnabled ? 1 : 0;
}

bool IsDebugOutputEnabled()
{
    std::lock_guard<std::mutex> guard(g_debugMutex);
    if (g_nDebugEnabled < 0)
        g_nDebugEnabled = DebugEnabledFromEnvironment() ? 1 : 0;
    return g_nDebugEnabled == 1;
}

void SetDebugOutputWriter(std::function<void(const std::string&)> writer)
{
    std::lock_guard<std::mutex> guard(g_debugMutex);
    g_debugWriter = std::move(writer);
}
}  // namespace platform
