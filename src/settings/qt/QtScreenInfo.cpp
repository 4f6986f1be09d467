/*
 * Reads the screen rectangles from Qt and answers with an empty list or 0 while there is no
 * application object or no primary screen to ask.
 */
#include "settings/qt/QtScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TRQRect ToRect(const QRect& rect)
{
    // The far edges are computed from the size because QRect::right() and bottom() lie one pixel
    // short: a screen 1920 wide at 0 gives 1920 here, where right() gives 1919.
    return TRQRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

std::vector<IRQScreenInfo::Monitor> CQtScreenInfo::GetMonitors() const
{
    std::vector<Monitor> monitors;
    if (QGuiApplication::instance() == nullptr) {
        return monitors;
    }
    // The primary screen first, as the fitting rules expect.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        monitors.push_back({ToRect(primary->geometry()), ToRect(primary->availableGeometry())});
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            monitors.push_back({ToRect(screen->geometry()), ToRect(screen->availableGeometry())});
        }
    }
    return monitors;
}

int CQtScreenInfo::GetScreenWidth() const
{
    QScreen* primary = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return primary != nullptr ? primary->geometry().width() : 0;
}

int CQtScreenInfo::GetScreenHeight() const
{
    QScreen* primary = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return primary != nullptr ? primary->geometry().height() : 0;
}
