/*
 * Reads and changes INI files whose bytes are Windows-1252, while callers pass and receive UTF-8.
 * Each query loads the whole file again into a list of lines, finds the section's index range and
 * scans the key lines inside it, so no parsed content is kept between calls. Names are converted
 * to the code page before they are compared with the lines. A write edits that same list, which
 * keeps the other lines in place, and then replaces the file through a temporary file and a
 * rename. The one state shared by all objects is the hook called before that rename, guarded by a
 * mutex.
 */
#include "bridges/IniFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Unicode code points of the Windows-1252 bytes 0x80 to 0x9F; 0 where the
// code page leaves the byte undefined (it then maps to the same code point).
const char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A function-local static is built on first use, so the mutex and the hook below are ready even
// when another file's static initialiser sets the hook.
std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}
std::function<bool(const std::string&)>& BeforeRename()
{
    static std::function<bool(const std::string&)> hook;
    return hook;
}

// Three bytes are enough here, since the largest code point passed in comes from the table above
// and lies below 0x10000. The euro sign 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Strips spaces and tabs at both ends. Text made up of blanks alone needs the early return,
// because substr would throw on a start of npos.
std::string TrimIniBlanks(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Folds the letters a to z and nothing else, so accented letters must match exactly. Working
// bytewise, it serves code-page text and, in ReadSections, UTF-8 text alike.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// A section line gives its name; anything else gives false.
bool SectionName(const std::string& line, std::string& name)
{
    // Text after the first "]" is ignored: "[ Main ] x" gives "Main". "[]" counts as a section
    // with an empty name and so still ends the section before it.
    std::string t = TrimIniBlanks(line);
    if (t.size() < 2 || t.front() != '[') return false;
    std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = TrimIniBlanks(t.substr(1, close - 1));
    return true;
}

// A KEY=value line gives its key and value (both on-disk text).
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    std::string t = TrimIniBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". An empty value is
    // accepted, an empty key is not.
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = TrimIniBlanks(t.substr(0, eq));
    value = TrimIniBlanks(t.substr(eq + 1));
    return !key.empty();
}

// Index range [begin, end) of the lines of the first section with the name;
// begin is the section line itself. False when there is none.
bool FindSection(const std::vector<std::string>& lines, const std::string& section, std::size_t& begin,
                 std::size_t& end)
{
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (SectionName(lines[i], name) && SameName(name, section)) {
            begin = i;
            // The range runs to the next section line or the end of the file. A later section with
            // the same name is not merged in, so its keys stay out of reach of lookups.
            end = i + 1;
            while (end < lines.size() && !SectionName(lines[end], name)) ++end;
            return true;
        }
    }
    return false;
}

// The limit counts on-disk bytes. Cutting before the conversion matters: one byte is one character
// there, whereas a cut in UTF-8 could split a character.
std::string CutValue(const std::string& onDisk)
{
    return TRQIniFile::Cp1252ToUtf8(onDisk.size() > TRQIniFile::MaxValueLength
                                        ? onDisk.substr(0, TRQIniFile::MaxValueLength)
                                        : onDisk);
}

}  // namespace

TRQIniFile::TRQIniFile(std::string fileName) : FileName(std::move(fileName)) {}

// The hook applies to every object in the process; an empty function removes it.
void TRQIniFile::SetBeforeRenameHook(std::function<bool(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    BeforeRename() = std::move(hook);
}

std::string TRQIniFile::StripControl(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

std::string TRQIniFile::Cp1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) c = kCp1252High[b - 0x80];
        AppendUtf8(out, c);
    }
    return out;
}

// Decodes one UTF-8 sequence per pass and looks its code point up in the code page. E2 82 AC gives
// 0x20AC, which is entry 0 of the table and so byte 0x80. A character without a code-page byte
// becomes "?", so the conversion can lose text.
std::string TRQIniFile::Utf8ToCp1252(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        bool ok = i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (n & 0x3F);
        }
        // A truncated or broken sequence costs one "?" for its lead byte, and decoding resumes at
        // the very next byte, so valid text after it survives.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            // Undefined slots stand for themselves, as in Cp1252ToUtf8, so a byte such as 0x81
            // survives a round trip.
            char32_t high = kCp1252High[k] != 0 ? kCp1252High[k] : static_cast<char32_t>(0x80 + k);
            if (high == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

bool TRQIniFile::Load(std::vector<std::string>& lines) const
{
    lines.clear();
    FILE* f = std::fopen(FileName.c_str(), "rb");
    // A missing file counts as an empty one, which lets the first write create it. Any other
    // failure returns false, so that WriteString does not replace content it could not read.
    if (f == nullptr) return errno == ENOENT;
    std::string content;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) return false;
    std::size_t start = 0;
    // Accepts CR LF and bare LF. A final line without a line end is kept, and a final line end
    // adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give two lines.
    while (start < content.size()) {
        std::size_t lf = content.find('\n', start);
        std::string line = content.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return true;
}

bool TRQIniFile::Store(const std::vector<std::string>& lines) const
{
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // overwrites the X's in place, so temp then holds the real name.
    std::string temp = FileName + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        // write may accept fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what was done.
        ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<std::size_t>(w);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    if (ok && fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) {
        std::function<bool(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(HookMutex());
            // The hook is copied under the lock and called after its release, so a hook that calls
            // SetBeforeRenameHook does not deadlock. A false result cancels the rename, and the
            // old file stays as it was.
            hook = BeforeRename();
        }
        ok = (!hook || hook(temp)) && std::rename(temp.c_str(), FileName.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string folder = FileName;
    std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : folder.substr(0, slash));
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place here, so a failure to sync the folder does not turn the
    // result into false.
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// The default stands for an unreadable file, a missing section and a missing key alike. A key
// present with an empty value gives the empty string instead. Of duplicate keys the first wins.
std::string TRQIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const
{
    std::vector<std::string> lines;
    if (!Load(lines)) return defaultValue;
    std::string sec = Utf8ToCp1252(section), wanted = Utf8ToCp1252(key);
    std::size_t begin = 0, end = 0;
    if (!FindSection(lines, sec, begin, end)) return defaultValue;
    std::string k, v;
    for (std::size_t i = begin + 1; i < end; ++i)
        if (KeyLine(lines[i], k, v) && SameName(k, wanted)) return CutValue(v);
    return defaultValue;
}

bool TRQIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    // The marker serves as the default, so getting it back means that no value was found.
    const std::string marker("\x01\x02");
    return ReadString(section, key, marker) != marker;
}

bool TRQIniFile::SectionExists(const std::string& section) const
{
    std::vector<std::string> lines;
    std::size_t begin = 0, end = 0;
    return Load(lines) && FindSection(lines, Utf8ToCp1252(section), begin, end);
}

std::vector<std::string> TRQIniFile::ReadSections() const
{
    std::vector<std::string> lines, names;
    if (!Load(lines)) return names;
    std::string name;
    for (const std::string& line : lines) {
        if (!SectionName(line, name)) continue;
        bool seen = false;
        // Repeated sections are listed once, in the spelling of their first appearance.
        for (const std::string& n : names) seen = seen || SameName(n, Cp1252ToUtf8(name));
        if (!seen) names.push_back(Cp1252ToUtf8(name));
    }
    return names;
}

// Values come in file order, and duplicate keys are kept, unlike in ReadString.
std::vector<std::pair<std::string, std::string>> TRQIniFile::ReadSectionValues(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> lines;
    std::size_t begin = 0, end = 0;
    if (!Load(lines) || !FindSection(lines, Utf8ToCp1252(section), begin, end)) return values;
    std::string k, v;
    for (std::size_t i = begin + 1; i < end; ++i)
        if (KeyLine(lines[i], k, v)) values.emplace_back(Cp1252ToUtf8(k), CutValue(v));
    return values;
}

bool TRQIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Line ends are removed first, so that a name or value cannot spill into a further line of the
    // file.
    std::string sec = TrimIniBlanks(Utf8ToCp1252(StripControl(section)));
    std::string k = TrimIniBlanks(Utf8ToCp1252(StripControl(key)));
    std::string v = Utf8ToCp1252(StripControl(value));
    // A "]" would end the section name early and a "=" would move the key's end.
    if (sec.empty() || k.empty() || sec.find(']') != std::string::npos || k.find('=') != std::string::npos)
        return false;
    std::vector<std::string> lines;
    if (!Load(lines)) return false;
    std::string newLine = k + "=" + v;
    std::size_t begin = 0, end = 0;
    if (!FindSection(lines, sec, begin, end)) {
        // Sets the new section off with one blank line, unless the file is empty or already ends
        // in a blank one.
        if (!lines.empty() && !TrimIniBlanks(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + sec + "]");
        lines.push_back(newLine);
        return Store(lines);
    }
    std::string lk, lv;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (KeyLine(lines[i], lk, lv) && SameName(lk, k)) {
            // Replaces the first matching line whole, including the key's old spelling and
            // spacing.
            lines[i] = newLine;
            return Store(lines);
        }
    }
    // After the section's last non-blank line.
    std::size_t at = end;
    while (at > begin + 1 && TrimIniBlanks(lines[at - 1]).empty()) --at;
    // With the section line at index 3, keys at 4 and 5, a blank at 6 and end 7, the new line goes
    // in at 6, keeping the blank before the next section. In an empty section it lands directly
    // under the section line.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), newLine);
    return Store(lines);
}
