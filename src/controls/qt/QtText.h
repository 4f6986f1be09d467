#pragma once
// Text between the program's UTF-8 strings and the Qt strings widgets take,
// and captions or messages in the user's language.

#include "settings/Translator.h"

#include <QString>

#include <string>

inline QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string ToStdString(const QString& text)
{
    return text.toStdString();
}

inline QString TranslatedText(const std::string& text)
{
    return QString::fromStdString(Translate(text));
}

inline QString TranslatedText(const char* text)
{
    return TranslatedText(std::string(text));
}
