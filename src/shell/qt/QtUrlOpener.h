#pragma once
// Opens an address with the desktop's handler (QDesktopServices): a web page
// by its URL, a file by its path. Nothing goes through a shell, so no part
// of the text is ever read as a command.

#include <QUrl>

#include "shell/RoutinePorts.h"

class TRQQtUrlOpener : public IRQUrlOpener {
public:
    // False for an empty text or when the desktop could not open it.
    bool OpenUrl(const std::string& url) override;
    // The URL the text stands for: a text with a scheme ("https://...",
    // "file:...") as it is, anything else as a local file path.
    static QUrl ToUrl(const std::string& text);
};
