#pragma once
// Process-wide bridge between library code and the application's translator:
// a translation hook and the character set and reading direction of dialogs.

#include <cstdint>
#include <string>

// Writes the translation of pszSource into pszBuffer (at most nSize - 1
// characters and a NUL) and returns its length; with a null buffer it
// returns the length the translation needs.
using tTranslationHook = int (*)(const char* pszSource, char* pszBuffer, int nSize);

void SetTranslationHook(tTranslationHook pHook);
tTranslationHook GetTranslationHook();
// The translation of the text, or the text itself when no hook is set.
// Translations longer than 1999 characters are cut to 1999.
std::string TranslateByHook(const std::string& text);

std::int16_t SetDialogCharset(std::int16_t nCharset);
std::int16_t GetDialogCharset();
std::int16_t SetDialogBiDiMode(std::int16_t nMode);
std::int16_t GetDialogBiDiMode();
