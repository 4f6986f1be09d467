/*
 * Builds one line of key="value" fields from the log fields, shortening the patient name when the
 * line would grow too long. Values are escaped first and measured afterwards, because the added
 * backslashes count towards the length. The room left for the name follows from the number of
 * filled fields and the length of the others, and only then is the text joined.
 */
#include "container/ImageLogDescription.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

constexpr long kMaxDescriptionLength = 255;

// UTF-8 continuation bytes have the form 10xxxxxx, so masking the top two bits and comparing with
// 0x80 finds them.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (code points) of a UTF-8 text; a stray continuation byte is not
// counted as a character of its own.
long CharacterCount(const std::string& text)
{
    long count = 0;
    for (char c : text) {
        if (!IsContinuationByte(c)) {
            ++count;
        }
    }
    return count;
}

// The first count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, long count)
{
    // The room for the name can come out zero or negative, which leaves no characters at all.
    if (count <= 0) {
        return std::string();
    }
    long seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuationByte(text[i])) {
            // The cut falls on the lead byte of the first character too many, so the last kept
            // character keeps all its continuation bytes.
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

}  // namespace

std::string EscapeLogValue(const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string BuildImageLogDescription(const TRQImageLogFields& fields)
{
    std::string exposure;
    // One filled part is enough to write both separators, which keeps the positions readable: 70,
    // 8 and no time give 70\8\, escaped later to 70\\8\\.
    if (!fields.KV.empty() || !fields.MA.empty() || !fields.Time.empty()) {
        exposure = fields.KV + "\\" + fields.MA + "\\" + fields.Time;
    }
    std::vector<std::pair<const char*, std::string>> values = {
        {"PNa", EscapeLogValue(fields.Name)},     {"PID", EscapeLogValue(fields.PatientId)},
        {"Mod", EscapeLogValue(fields.Modality)}, {"Src", EscapeLogValue(fields.Source)},
        {"Exp", EscapeLogValue(exposure)},        {"Prg", EscapeLogValue(fields.Program)},
        {"Dos", EscapeLogValue(fields.Dose)},     {"IGu", EscapeLogValue(fields.ImageGuid)},
    };
    long fieldCount = 0;
    long otherLength = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].second.empty()) {
            ++fieldCount;
            // Index 0 is the name, whose length is what gets fitted, so PNa must stay first in the
            // list.
            if (i != 0) {
                otherLength += CharacterCount(values[i].second);
            }
        }
    }
    std::string& name = values[0].second;
    if (!name.empty()) {
        // Each field takes its key, "=", two quotes and a separating blank.
        long room = kMaxDescriptionLength + 1 - 7 * fieldCount - otherLength;
        // The 7 relies on three-letter keys, and the added 1 on the last field having no blank
        // after it. With a name and a ten-character PID, room is 256 - 14 - 10 = 232, and the line
        // is 238 + 1 + 16 = 255 characters.
        if (CharacterCount(name) > room) {
            name = FirstCharacters(name, room);
            std::size_t run = 0;
            while (run < name.size() && name[name.size() - 1 - run] == '\\') {
                ++run;
            }
            // In escaped text a whole backslash is a pair, so an odd run at the end means the cut
            // took the character that the last one escapes. Left in place, it would escape the
            // closing quote.
            if (run % 2 == 1) {
                name.pop_back();
            }
        }
    }
    std::string description;
    for (const auto& [key, value] : values) {
        // This also drops a name that was cut down to nothing.
        if (value.empty()) {
            continue;
        }
        if (!description.empty()) {
            description += ' ';
        }
        description += std::string(key) + "=\"" + value + "\"";
    }
    return description;
}
