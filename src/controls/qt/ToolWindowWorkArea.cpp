/*
 * Computes the rectangle in which tool windows first appear: a registered callback's answer cut to
 * the primary screen, else that screen's available area, else 1024 by 768.
 */
#include "controls/qt/ToolWindowWorkArea.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::function<QRect()>& ToolAreaProvider()
{
    static std::function<QRect()> provider;
    return provider;
}

}  // namespace

void SetToolWindowWorkArea(std::function<QRect()> provider) { ToolAreaProvider() = std::move(provider); }

TRQSizedRect ToolWindowWorkArea()
{
    QRect screen(0, 0, 1024, 768);
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screen = primary->availableGeometry();
    }
    QRect area = screen;
    if (ToolAreaProvider()) {
        const QRect document = ToolAreaProvider()();
        // Only what the screen shows of the document area.
        if (document.isValid() && !document.isEmpty()) {
            // A document area wholly off the primary screen, say on a second monitor, is kept
            // uncut.
            const QRect visible = document.intersected(screen);
            area = visible.isEmpty() ? document : visible;
        }
    }
    return TRQSizedRect{area.x(), area.y(), area.width(), area.height()};
}
