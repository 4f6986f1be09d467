#pragma once
// Template files (*.FMS): the XML text of one capture template in the
// Windows-1252 character set, no byte-order mark, every line ended with
// CR LF. Inside the program the text is UTF-8.

#include <string>

// Largest template file the import reads.
inline constexpr std::size_t kMaxTemplateFileSize = 1024 * 1024;

// UTF-8 text in Windows-1252; characters the code page lacks become "?".
std::string Utf8ToWindows1252(const std::string& text);

// The file's text for the template XML: converted, each line ended CR LF.
std::string TemplateFileText(const std::string& xml);
// Writes the template file (atomically); false when it could not be written.
bool WriteTemplateFile(const std::string& path, const std::string& xml, std::string& error);

// Reads a template file: its lines joined with CR LF, converted to UTF-8,
// whether or not they parse. A file over 1 MB is refused with the reason
// "The file is too large to be a template."; a file that cannot be read
// gives its reason.
bool ReadTemplateFile(const std::string& path, std::string& xml, std::string& message);
