#include "shell/qt/QtUrlOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>

QUrl TRQQtUrlOpener::ToUrl(const std::string& text)
{
    const QString value = QString::fromStdString(text).trimmed();
    // A scheme of two letters or more (a single letter before ':' would be
    // a drive, not a scheme).
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(value).hasMatch()) {
        return QUrl(value, QUrl::StrictMode);
    }
    return QUrl::fromLocalFile(QDir::cleanPath(value));
}

bool TRQQtUrlOpener::OpenUrl(const std::string& url)
{
    if (QString::fromStdString(url).trimmed().isEmpty()) {
        return false;
    }
    const QUrl target = ToUrl(url);
    return target.isValid() && QDesktopServices::openUrl(target);
}
