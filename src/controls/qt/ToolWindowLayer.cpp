#include "controls/qt/ToolWindowLayer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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
        if (!modal->flags().testFlag(Qt::WindowStaysOnTopHint)) {
            modal->setFlag(Qt::WindowStaysOnTopHint, true);
            lifted_ = modal;
        }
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
        // A modal window kept for later (hidden now) shows as it was made
        // the next time.
        if (lifted_)
            lifted_->setFlag(Qt::WindowStaysOnTopHint, false);
        lifted_.clear();
    }

    QWidget* tool_;
    bool lowered_ = false;
    QPointer<QWindow> lifted_;  // the modal window this one put on top
};

}  // namespace

void KeepBelowModalWindows(QWidget* toolWindow)
{
    if (toolWindow)
        new TToolWindowLayer(toolWindow);
}
