/*
 * Keeps the hook and the dialog settings in separate atomics, so each can be set and read from
 * different threads, but a charset and a reading mode set together are not seen as one change.
 */
#include "coretal/TranslationHook.h"

#include <atomic>
#include <vector>

namespace {
std::atomic<tTranslationHook> g_pHook{nullptr};
std::atomic<std::int16_t> g_nDialogCharset{0};
std::atomic<std::int16_t> g_nDialogBiDiMode{0};
constexpr int kBufferSize = 2000;
}  // namespace

void SetTranslationHook(tTranslationHook pHook) { g_pHook = pHook; }
tTranslationHook GetTranslationHook() { return g_pHook; }

std::string TranslateByHook(const std::string& text)
{
    std::string result = text;
    // Works on a copy, because the hook may be cleared between the test and the call.
    tTranslationHook pHook = g_pHook;
    if (pHook) {
        std::vector<char> buffer(kBufferSize, '\0');
        pHook(text.c_str(), buffer.data(), kBufferSize);
        // Ends the string even if the hook filled the whole buffer.
        buffer[kBufferSize - 1] = '\0';
        result = buffer.data();
    }
    return result;
}

std::int16_t SetDialogCharset(std::int16_t nCharset)
{
    g_nDialogCharset = nCharset;
    return nCharset;
}
std::int16_t GetDialogCharset() { return g_nDialogCharset; }

std::int16_t SetDialogBiDiMode(std::int16_t nMode)
{
    g_nDialogBiDiMode = nMode;
    return nMode;
}
std::int16_t GetDialogBiDiMode() { return g_nDialogBiDiMode; }
