#pragma once
// A private-profile INI file as the imaging and practice-management programs
// exchange them: "[SECTION]" lines and "KEY=value" lines.
//
// Rules:
// - Section and key names match without regard to (ASCII) letter case; the
//   first matching section and the first matching key in it win.
// - Every call reads the file anew; nothing is cached, so changes that
//   another program makes are seen by the next call. A missing file reads as
//   empty, and the first write creates it.
// - On disk the text is Windows-1252; inside it is UTF-8. Characters that
//   Windows-1252 cannot hold are written as "?".
// - A value read is cut to 4095 characters. Blanks around names and values
//   are ignored.
// - Lines are written with CR LF; LF and CR LF are both read.
// - CR, LF and NUL are removed from every section, key and value written, so
//   a value can never start a new key or section.
// - A new key goes to the end of its section; a new section to the end of
//   the file.
// - Every write replaces the file as a whole: the new content goes to a
//   temporary file in the same folder, is flushed to disk and then renamed
//   over the old one (mode 0600), so a crash leaves either the old or the new
//   file, never a half-written one.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TRQIniFile {
public:
    static constexpr std::size_t MaxValueLength = 4095;

    explicit TRQIniFile(std::string fileName);

    const std::string& GetFileName() const { return FileName; }

    // The value of the key, or the default when the section or key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Whether the key exists in the section.
    bool ValueExists(const std::string& section, const std::string& key) const;
    bool SectionExists(const std::string& section) const;
    // The section names in file order (a repeated name listed once).
    std::vector<std::string> ReadSections() const;
    // The KEY=value lines of the first matching section, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

    // Writes one key; false when the file could not be replaced (or the key
    // is empty after clean-up).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Test hook: called after the temporary file is complete and before it is
    // renamed over the target; answering false abandons the write as a
    // failing disk would.
    static void SetBeforeRenameHook(std::function<bool(const std::string& tempFile)> hook);

    // Text conversions of the file's code page.
    static std::string Utf8ToCp1252(const std::string& text);
    static std::string Cp1252ToUtf8(const std::string& text);
    // Removes CR, LF and NUL.
    static std::string StripControl(const std::string& text);

private:
    bool Load(std::vector<std::string>& lines) const;
    bool Store(const std::vector<std::string>& lines) const;

    std::string FileName;
};
