#pragma once
// Text helpers shared by the whole program: splitting, line breaks, texts that
// must fit a width, hexadecimal texts, whole-file texts and the quoted
// key-value text of a capture log entry. Texts are byte strings; widths come
// from a width function (the font's advance of a text), so the helpers stay
// free of any screen.
//
// SplitString, SplitTextLines and IndentLines live in settings/ValueConversions.h,
// ConvertLineBreaksToCRLF (a CR before every LF that has none) in metadata/MetadataText.h.

#include "metadata/MetadataText.h"  // ConvertLineBreaksToCRLF
#include "settings/ValueConversions.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Width in pixels of a text in some font.
using TTextWidthFunction = std::function<int(const std::string&)>;

// Position (from 1) of the first character of text that is one of the
// separators; 0 when none occurs.
std::size_t FindFirstSeparator(const std::string& text, const std::string& separators);

// SplitString into a vector, leaving out empty pieces with skipEmpty (with trim
// the emptiness is judged on the trimmed piece; pieces are stored as split).
// True when the vector is not empty.
bool SplitStringToVector(const std::string& text, const std::string& separators, bool trim,
                         std::vector<std::string>& pieces, bool skipEmpty);

// The text as it is when it fits maxWidth, otherwise cut at the end and
// followed by "..." so that it fits; empty when not even one character fits.
std::string ShortenTextToWidth(const std::string& text, const TTextWidthFunction& width, int maxWidth);
// The largest width of the text's lines; 0 for an empty text.
int GetMaxLineWidth(const std::string& text, const TTextWidthFunction& width);

// Index of the first element equal to text (with or without ASCII letter
// case); -1 when none.
int IndexOfString(const std::string& text, const std::vector<std::string>& list, bool caseSensitive);
bool FindString(const std::string& text, const std::vector<std::string>& list, bool caseSensitive, int& index);

// Two upper-case hexadecimal digits per byte. False (empty text) for null
// bytes with a count above 0 or a negative count.
bool BytesToHexString(const unsigned char* bytes, int count, std::string& text);
// Two characters per byte (non-digits count 0); an odd character count fails.
// An odd byte count is padded with one zero byte, so the length is even.
bool HexStringToBytes(const std::string& text, std::vector<unsigned char>& bytes);

// Largest file LoadStringFromFile reads.
inline constexpr std::size_t kMaxStringFileSize = 64u * 1024u * 1024u;
// The whole file up to its first zero byte; false (empty text) when it is
// missing, unreadable or larger than kMaxStringFileSize.
bool LoadStringFromFile(const std::string& fileName, std::string& text);
// Writes the text's bytes as they are; the file is replaced atomically, so a
// failed save leaves the old file whole.
bool SaveStringToFile(const std::string& fileName, const std::string& text);

// A backslash before every double quote and every backslash.
std::string EscapeQuotesAndBackslashes(const std::string& text);
// Appends [blank]key="value".
void AppendQuotedParameter(std::string& text, const std::string& key, const std::string& value);
// The one-line description of a captured image for the log (at most 255
// characters): PNa, PID, Mod, Src, Exp (exposure1\exposure2\exposure3), Prg,
// Dos and IGu, empty values left out, the name cut to what the rest leaves.
std::string BuildLogParameterText(const std::string& name, const std::string& id, const std::string& modality,
                                  const std::string& source, const std::string& exposure1, const std::string& exposure2,
                                  const std::string& exposure3, const std::string& program, const std::string& dose,
                                  const std::string& imageGuid);
