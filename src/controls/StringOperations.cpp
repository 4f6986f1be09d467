/*
 * Splits, measures, searches, converts, loads and saves byte-string texts, and builds the one-line
 * text that describes a captured image. The functions share no state; those that can fail say so
 * in their bool result and reset their output first or on failure, so an earlier value never
 * lingers there. BuildLogParameterText depends on its order of steps: escape the values, count
 * their cost, cut, then quote and join.
 */
#include "controls/StringOperations.h"

#include "coretal/AtomicFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Cuts an escaped value to at most count characters without leaving half an
// escape (an odd run of backslashes) at its end.
std::string CutEscaped(const std::string& value, std::size_t count)
{
    if (value.size() <= count)
        return value;
    std::string cut = value.substr(0, count);
    std::size_t backslashes = 0;
    while (backslashes < cut.size() && cut[cut.size() - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 1)
        cut.pop_back();
    return cut;
}

}  // namespace

std::size_t FindFirstSeparator(const std::string& text, const std::string& separators)
{
    const std::size_t pos = text.find_first_of(separators);
    return pos == std::string::npos ? 0 : pos + 1;
}

bool SplitStringToVector(const std::string& text, const std::string& separators, bool trim,
                         std::vector<std::string>& pieces, bool skipEmpty)
{
    pieces.clear();
    std::vector<std::string> split;
    SplitString(text, separators, &split);
    for (const std::string& piece : split) {
        // Without skipEmpty the trim flag has no effect.
        if (skipEmpty && (trim ? TrimText(piece) : piece).empty())
            continue;
        pieces.push_back(piece);
    }
    return !pieces.empty();
}

// ConvertLineBreaksToCRLF: the one definition is the metadata folder's
// (metadata/MetadataText.cpp), which this library builds on.

std::string ShortenTextToWidth(const std::string& text, const TTextWidthFunction& width, int maxWidth)
{
    // Without a width function nothing can be measured, so the text comes back uncut.
    if (!width || width(text) <= maxWidth)
        return text;
    std::string rest = text;
    if (!rest.empty())
        rest.pop_back();
    // The dots are measured together with the rest, as they take room too. The whole text is known
    // to be too wide, so one byte has already gone before the first measurement.
    while (!rest.empty() && width(rest + "...") > maxWidth)
        rest.pop_back();
    return rest.empty() ? std::string() : rest + "...";
}

int GetMaxLineWidth(const std::string& text, const TTextWidthFunction& width)
{
    int result = 0;
    if (!width)
        return 0;
    for (const std::string& line : SplitTextLines(text))
        result = std::max(result, width(line));
    return result;
}

int IndexOfString(const std::string& text, const std::vector<std::string>& list, bool caseSensitive)
{
    int index = -1;
    // The bool result can be dropped because FindString sets index to -1 when nothing matches.
    FindString(text, list, caseSensitive, index);
    return index;
}

bool FindString(const std::string& text, const std::vector<std::string>& list, bool caseSensitive, int& index)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (caseSensitive ? list[i] == text : SameTextIgnoringCase(list[i], text)) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = -1;
    return false;
}

bool BytesToHexString(const unsigned char* bytes, int count, std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    text.clear();
    // A null pointer with count 0 is an empty block and succeeds with an empty text.
    if (count < 0 || (!bytes && count > 0))
        return false;
    text.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        // High half first: the byte 0x3F gives 3, then F.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return true;
}

bool HexStringToBytes(const std::string& text, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (text.size() % 2 != 0)
        return false;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return 0;
    };
    const std::size_t n = text.size() / 2;
    bytes.reserve(n + 1);
    // 0A1B2C gives 10, 27 and 44, and the padding below adds a 0. A non-digit does not fail the
    // call: 1G gives 16 * 1 + 0 = 16.
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<unsigned char>(16 * value(text[2 * i]) + value(text[2 * i + 1])));
    if (n % 2 == 1)
        bytes.push_back(0);
    return true;
}

bool LoadStringFromFile(const std::string& fileName, std::string& text)
{
    text.clear();
    struct stat info {};
    // Only regular files go on to fopen; opening a named pipe, for instance, could block.
    if (fileName.empty() || ::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (static_cast<std::size_t>(info.st_size) > kMaxStringFileSize)
        return false;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return false;
    std::string content;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, file);
        content.append(buffer, read);
        // The limit is checked again here because the file can grow after stat has read its size.
        if (content.size() > kMaxStringFileSize) {
            ok = false;
            break;
        }
        // A short read means the end of the file or an error, and ferror tells them apart. A file
        // that fills the last buffer exactly ends with one more read of 0 bytes.
        if (read < sizeof buffer) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok)
        return false;
    const std::size_t zero = content.find('\0');
    if (zero != std::string::npos)
        content.resize(zero);
    text = std::move(content);
    return true;
}

bool SaveStringToFile(const std::string& fileName, const std::string& text)
{
    if (fileName.empty())
        return false;
    // The save reports failure by exception; callers of this function get false instead.
    try {
        SaveFileAtomically(fileName, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string EscapeQuotesAndBackslashes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

// The value is inserted as it is, so the caller must escape it first; a bare quote inside would
// end the value early.
void AppendQuotedParameter(std::string& text, const std::string& key, const std::string& value)
{
    if (!text.empty())
        text += ' ';
    text += key;
    text += "=\"";
    text += value;
    text += '"';
}

std::string BuildLogParameterText(const std::string& name, const std::string& id, const std::string& modality,
                                  const std::string& source, const std::string& exposure1, const std::string& exposure2,
                                  const std::string& exposure3, const std::string& program, const std::string& dose,
                                  const std::string& imageGuid)
{
    constexpr int kMaxText = 255;
    constexpr int kKeyCost = 7;  // blank, three key letters, =, two quotes
    // Joined before escaping, so each separating backslash is doubled in the final text. A missing
    // part keeps its place between the separators; the entry is left out only when all three are
    // empty.
    const std::string exposure = (exposure1.empty() && exposure2.empty() && exposure3.empty())
                                     ? std::string()
                                     : exposure1 + "\\" + exposure2 + "\\" + exposure3;
    const char* keys[] = {"PNa", "PID", "Mod", "Src", "Exp", "Prg", "Dos", "IGu"};
    std::string values[] = {name, id, modality, source, exposure, program, dose, imageGuid};
    // Escaping comes before the counting below, since the added backslashes use up room too.
    for (std::string& value : values)
        value = EscapeQuotesAndBackslashes(value);

    int count = 0;
    int others = 0;
    for (int i = 0; i < 8; ++i) {
        if (values[i].empty())
            continue;
        ++count;
        if (i > 0)
            others += static_cast<int>(values[i].size());
    }
    if (count > 0 && !values[0].empty()) {
        // The first entry has no leading blank, hence the + 1. With a name and an id of 10
        // characters, room is 256 - 14 - 10 = 232, and the text is 238 + 17 = 255 characters long.
        const int room = kMaxText + 1 - kKeyCost * count - others;
        if (room >= 0) {
            values[0] = CutEscaped(values[0], static_cast<std::size_t>(room));
        } else {
            // The other values alone are too long: the name goes, and the
            // longest values are cut until the text fits.
            values[0].clear();
            --count;
            // Dropping the name also frees its key cost, so excess can already be 0 or less and
            // nothing more is cut.
            int excess = kKeyCost * count + others - (kMaxText + 1);
            while (excess > 0) {
                int longest = 1;
                for (int i = 2; i < 8; ++i)
                    if (values[i].size() > values[longest].size())
                        longest = i;
                const int size = static_cast<int>(values[longest].size());
                // CutEscaped may remove one character more than asked, so excess falls by the
                // length really lost. A value cut to nothing is not written, which frees its key
                // cost as well.
                values[longest] = CutEscaped(values[longest], static_cast<std::size_t>(std::max(0, size - excess)));
                excess -= size - static_cast<int>(values[longest].size());
                if (values[longest].empty())
                    excess -= kKeyCost;
            }
        }
    }
    std::string text;
    for (int i = 0; i < 8; ++i)
        if (!values[i].empty())
            AppendQuotedParameter(text, keys[i], values[i]);
    return text;
}
