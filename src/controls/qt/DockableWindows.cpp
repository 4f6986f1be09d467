/*
 * Adapts two kinds of Qt window to one docking interface that speaks in plain integers. The
 * toolbar adapter keeps no placement of its own and forwards each call to its toolbar, translating
 * just the "no dock" value. The dock widget adapter asks Qt for the live state and keeps beside it
 * what Qt does not hold for it, such as the floating position used while docked. Its window and
 * owner are guarded pointers that turn null when Qt deletes the widgets, so its methods test them
 * before use.
 */
#include "controls/qt/DockableWindows.h"

#include "controls/qt/ToolbarContainer.h"

#include <QDockWidget>
#include <QMainWindow>

TRQToolbarDockable::TRQToolbarDockable(TRQToolbar* toolbar) : toolbar_(toolbar) {}

int TRQToolbarDockable::GetCurrentDock() const
{
    const Qt::ToolBarArea area = toolbar_->GetCurrentArea();
    return area == Qt::NoToolBarArea ? kRQNoDock : static_cast<int>(area);
}

void TRQToolbarDockable::SetCurrentDock(int dock)
{
    // Apart from kRQNoDock the integer is cast unchecked, so it must be the value of one Qt tool
    // bar area.
    toolbar_->SetCurrentArea(dock == kRQNoDock ? Qt::NoToolBarArea : static_cast<Qt::ToolBarArea>(dock));
}

int TRQToolbarDockable::GetFloatingLeft() const
{
    return toolbar_->GetFloatingLeft();
}

int TRQToolbarDockable::GetFloatingTop() const
{
    return toolbar_->GetFloatingTop();
}

void TRQToolbarDockable::SetFloatingPosition(int left, int top)
{
    toolbar_->SetFloatingPosition(left, top);
}

int TRQToolbarDockable::GetFloatingWidth() const
{
    return toolbar_->GetFloatingWidth();
}

void TRQToolbarDockable::SetFloatingWidth(int width)
{
    toolbar_->SetFloatingWidth(width);
}

int TRQToolbarDockable::GetDockPos() const
{
    return toolbar_->GetDockPos();
}

void TRQToolbarDockable::SetDockPos(int position)
{
    toolbar_->SetDockPos(position);
}

int TRQToolbarDockable::GetDockRow() const
{
    return toolbar_->GetDockRow();
}

void TRQToolbarDockable::SetDockRow(int row)
{
    toolbar_->SetDockRow(row);
}

bool TRQToolbarDockable::GetVisible() const
{
    return toolbar_->IsToolbarVisible();
}

void TRQToolbarDockable::SetVisible(bool visible)
{
    toolbar_->SetToolbarVisible(visible);
}

TRQDockWidgetDockable::TRQDockWidgetDockable(QMainWindow* owner, QDockWidget* window) : owner_(owner), window_(window)
{
    // Gives the position getters a starting value before SetFloatingPosition has been called.
    if (window_) {
        FloatLeft = window_->x();
        FloatTop = window_->y();
    }
}

int TRQDockWidgetDockable::GetCurrentDock() const
{
    // Floating is tested before the area is asked for, so a floating window reports kRQNoDock
    // whatever area the main window associates with it.
    if (!window_ || !owner_ || window_->isFloating()) {
        return kRQNoDock;
    }
    const Qt::DockWidgetArea area = owner_->dockWidgetArea(window_);
    return area == Qt::NoDockWidgetArea ? kRQNoDock : static_cast<int>(area);
}

void TRQDockWidgetDockable::SetCurrentDock(int dock)
{
    if (!window_) {
        return;
    }
    // Without an owner there is nothing to dock into, so any requested dock ends in floating.
    if (dock == kRQNoDock || !owner_ || dock == static_cast<int>(Qt::NoDockWidgetArea)) {
        window_->setFloating(true);
        return;
    }
    window_->setFloating(false);
    owner_->addDockWidget(static_cast<Qt::DockWidgetArea>(dock), window_);
}

int TRQDockWidgetDockable::GetFloatingLeft() const
{
    // The live position wins while the window floats; docked or deleted, the stored one is the
    // answer.
    return window_ && window_->isFloating() ? window_->x() : FloatLeft;
}

int TRQDockWidgetDockable::GetFloatingTop() const
{
    return window_ && window_->isFloating() ? window_->y() : FloatTop;
}

void TRQDockWidgetDockable::SetFloatingPosition(int left, int top)
{
    FloatLeft = left;
    FloatTop = top;
    // A docked window is placed by the main window's layout, so the position is just stored then.
    // SetCurrentDock does not apply it: to move the window, call this once it floats.
    if (window_ && window_->isFloating()) {
        window_->move(left, top);
    }
}

int TRQDockWidgetDockable::GetWidth() const
{
    return window_ ? window_->width() : 0;
}

int TRQDockWidgetDockable::GetHeight() const
{
    return window_ ? window_->height() : 0;
}

void TRQDockWidgetDockable::SetWidth(int width)
{
    if (window_) {
        window_->resize(width, window_->height());
    }
}

void TRQDockWidgetDockable::SetHeight(int height)
{
    if (window_) {
        window_->resize(window_->width(), height);
    }
}

bool TRQDockWidgetDockable::GetVisible() const
{
    // isHidden() rather than isVisible(): a window that is merely waiting for its main window to
    // be shown still counts as visible.
    return window_ && !window_->isHidden();
}

void TRQDockWidgetDockable::SetVisible(bool visible)
{
    if (window_) {
        window_->setVisible(visible);
    }
}
