#include "controls/qt/ToolWindowLayer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

class TToolWindowLayer : public QObject {
public:
    explicit TToolWindowLayer(QWidget* tool) : QObject(tool), tool_(tool) { tool->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == tool_) {
            if (event->type() == QEvent::WindowBlocked)
                Blocked();
            else if (event->type() == QEvent::WindowUnblocked || event->type() == QEvent::Hide)
                Unblocked();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Blocked()
    {
        QWindow* own = tool_->windowHandle();
        QWindow* modal = QGuiApplication::modalWindow();
        if (!own || !modal || modal == own || !own->flags().testFlag(Qt::WindowStaysOnTopHint))
            return;
        // The box first takes the top layer, then the tool window leaves it,
        // so the tool window never shows over the box between the two.
        if (!modal->flags().testFlag(Qt::WindowStaysOnTopHint))
            modal->setFlag(Qt::WindowStaysOnTopHint, true);
        own->setFlag(Qt::WindowStaysOnTopHint, false);
        lowered_ = true;
    }

    void Unblocked()
    {
        if (!lowered_)
            return;
        lowered_ = false;
        if (QWindow* own = tool_->windowHandle())
            own->setFlag(Qt::WindowStaysOnTopHint, true);
    }

    QWidget* tool_;
    bool lowered_ = false;
};

}  // namespace

void KeepBelowModalWindows(QWidget* toolWindow)
{
    if (toolWindow)
        new TToolWindowLayer(toolWindow);
}
