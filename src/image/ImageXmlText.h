#pragma once
// Whether a text that a file carries in its description slot (a TIFF image
// description, a JPEG 2000 XML box, a native file's information) is this
// program's image XML, told by its first element: the root element "image",
// after an optional byte order mark, XML declaration, comments and document
// type. Other programs write their own texts there (an editor's or a
// camera's name line, another library's JSON, XML of another root): those
// are foreign text, not a damaged description. A text that begins as the
// program's image XML and does not parse is damaged.

#include <string_view>

inline bool IsImageXmlText(std::string_view text)
{
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    for (;;) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) return false;
        if (text.compare(at, 2, "<?") == 0) {
            const std::size_t end = text.find("?>", at + 2);
            if (end == std::string_view::npos) return false;
            at = end + 2;
        } else if (text.compare(at, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", at + 4);
            if (end == std::string_view::npos) return false;
            at = end + 3;
        } else if (text.compare(at, 2, "<!") == 0) {
            const std::size_t end = text.find('>', at + 2);
            if (end == std::string_view::npos) return false;
            at = end + 1;
        } else {
            break;
        }
    }
    if (text.compare(at, 6, "<image") != 0) return false;
    // A text cut right after the element's name is still the program's.
    if (at + 6 == text.size()) return true;
    const char next = text[at + 6];
    return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}
