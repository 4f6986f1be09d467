/*
 * Writes template XML to Windows-1252 files with CR LF line ends and reads such files back as
 * UTF-8. Writing converts the text, normalises its lines and then saves atomically; reading checks
 * the size, normalises the lines and converts last. Failures come back as false with a text, and
 * neither direction checks that the content is XML.
 */
#include "fullmouth/TemplateFiles.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "coretal/AtomicFile.h"
#include "settings/Translator.h"

std::string Utf8ToWindows1252(const std::string& text)
{
    // ASCII bytes are the same in both encodings, so such text needs no converter.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return text;
    }
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return text;
    }
    std::string out;
    // iconv takes a non-const pointer and moves it along, so it works on a copy.
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof(buffer);
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Appended before the error check, because iconv may have converted part of the input
        // before it stopped. E2BIG only means that the buffer is full, and the next round goes on
        // from the advanced input.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the code page lacks (or broken UTF-8): "?" for
            // the whole sequence.
            out += '?';
            // Skips the lead byte and the continuation bytes (10xxxxxx) after it, so a two-byte
            // Cyrillic letter gives one "?". At least one byte is skipped, which keeps the loop
            // moving.
            std::size_t skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) {
                ++skip;
            }
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

std::string TemplateFileText(const std::string& xml)
{
    const std::string converted = Utf8ToWindows1252(xml);
    std::string text;
    std::string line;
    std::istringstream lines(converted);
    // Splits at LF and drops a CR before it, so both kinds of line end come out alike. The last
    // line gets an ending too: "a\nb" becomes "a\r\nb\r\n".
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        text += line + "\r\n";
    }
    return text;
}

bool WriteTemplateFile(const std::string& path, const std::string& xml, std::string& error)
{
    try {
        SaveFileAtomically(path, TemplateFileText(xml));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool ReadTemplateFile(const std::string& path, std::string& xml, std::string& message)
{
    xml.clear();
    message.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        message = Translate("The file could not be read.");
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // Checked before the buffer is allocated; a failed tellg gives -1 and is refused here as well.
    if (size < 0 || static_cast<std::size_t>(size) > kMaxTemplateFileSize) {
        message = Translate("The file is too large to be a template.");
        return false;
    }
    file.seekg(0, std::ios::beg);
    std::string raw(static_cast<std::size_t>(size), '\0');
    file.read(raw.data(), size);
    // The lines, joined with CR LF.
    std::string joined;
    std::string line;
    std::istringstream lines(raw);
    bool first = true;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The separator goes in front of each line but the first, so a final line end is lost:
        // "a\r\nb\r\n" becomes "a\r\nb".
        joined += (first ? "" : "\r\n") + line;
        first = false;
    }
    xml = CodePageToUtf8(joined, 1252);
    return true;
}
