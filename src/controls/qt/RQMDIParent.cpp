#include "controls/qt/RQMDIParent.h"

#include "controls/qt/BitmapHelpers.h"
#include "controls/qt/RQMDIChild.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// The area's child that holds the widget; null for a widget elsewhere.
TRQMDIChild* ChildHolding(TRQMDIParent* area, QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* child = qobject_cast<TRQMDIChild*>(w))
            return child->mdiArea() == area ? child : nullptr;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Watches the application's mouse presses: a press anywhere inside one of the
// area's document windows (but on its caption buttons) activates it. A wheel
// turn inside a document window scrolls the area while a window sticks out of
// it, so that the part outside stays reachable.
class TRQMDIPressFilter : public QObject {
public:
    explicit TRQMDIPressFilter(TRQMDIParent* area) : QObject(area), area_(area) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // The window's own frame passes the turn on to the area anyway.
            TRQMDIChild* child = ChildHolding(area_, widget);
            return child && widget != child && area_->ScrollByWheel(static_cast<QWheelEvent*>(event));
        }
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        if (TRQMDIChild* child = ChildHolding(area_, static_cast<QWidget*>(watched)))
            area_->ChildPressed(child, static_cast<QWidget*>(watched), mouse->globalPosition().toPoint());
        return false;
    }

private:
    TRQMDIParent* area_;
};

}  // namespace

void TRQMDIParent::ChildPressed(TRQMDIChild* child, QWidget* receiver, const QPoint& globalPos)
{
    if (receiver == child) {
        const QStyle::SubControl control = child->TitleBarControlAt(child->mapFromGlobal(globalPos));
        if (control == QStyle::SC_TitleBarMinButton || control == QStyle::SC_TitleBarMaxButton ||
            control == QStyle::SC_TitleBarCloseButton || control == QStyle::SC_TitleBarNormalButton)
            return;
    }
    // Until the press has been handled (and has given the focus).
    pressing_ = true;
    pressedChild_ = child;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pressing_ = false;
            pressedChild_ = nullptr;
        },
        Qt::QueuedConnection);
    ActivateChild(child);
}

TRQMDIParent::TRQMDIParent(QWidget* parent) : QMdiArea(parent)
{
    const QColor background = palette().color(QPalette::Dark);
    topColor_ = background;
    bottomColor_ = background;
    setFrameShape(QFrame::NoFrame);
    // A window that grows beyond the area (a fitted image zoomed in) stays
    // reachable: the area scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    // Presses anywhere inside a document window activate it; the window's
    // own widgets take them first, so the area watches the application.
    pressFilter_ = new TRQMDIPressFilter(this);
    qApp->installEventFilter(pressFilter_);
    // The area's own activation (the keyboard's window cycling, the focus
    // entering a window, its choice after a close) goes through
    // ActivateChild too, so that one active child exists: the one in front
    // with the active title, which the handlers hear of. "None" (the main
    // window lost the focus) keeps the active child; so does the area's
    // activation of a window whose state changes (it activates a window it
    // minimises), which the window's own state change settles.
    connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        auto* child = qobject_cast<TRQMDIChild*>(window);
        if (!child || !child->created_ || child->released_ || child->changingState_ || child->isHidden())
            return;
        if (pressing_ && child == pressedChild_ && activeChild_ && activeChild_ != child) {
            // The press opened another window (a slot's picture in a window
            // of its own): the keyboard focus that the press then gives to
            // the window pressed does not take the activation back.
            QPointer<TRQMDIChild> opened = activeChild_.data();
            QMetaObject::invokeMethod(
                this,
                [opened] {
                    if (opened)
                        opened->SetActivation(true);
                },
                Qt::QueuedConnection);
            return;
        }
        ActivateChild(child);
    });
}

TRQMDIParent::~TRQMDIParent()
{
    qApp->removeEventFilter(pressFilter_);
    // The windows going with the area's widget part activate nothing here.
    disconnect(this, &QMdiArea::subWindowActivated, this, nullptr);
    closing_ = true;
    // The windows are destroyed with the area's widget part; from now on they
    // no longer belong to this area.
    for (QMdiSubWindow* window : subWindowList())
        if (auto* child = qobject_cast<TRQMDIChild*>(window)) {
            child->area_ = nullptr;
            child->areaWidget_ = nullptr;
        }
}

const IRQSystemMetrics& TRQMDIParent::Metrics() const { return metrics_ ? *metrics_ : GetRQSystemMetrics(); }

void TRQMDIParent::SetBevelInner(TBevelCut value)
{
    bevelInner_ = value;
    viewport()->update();
}

void TRQMDIParent::SetBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    viewport()->update();
}

void TRQMDIParent::SetBevelWidth(int value)
{
    bevelWidth_ = std::max(0, value);
    viewport()->update();
}

void TRQMDIParent::SetBorderStyle(TRQMDIBorderStyle value)
{
    borderStyle_ = value;
    if (value == mbsMDI) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    viewport()->update();
}

void TRQMDIParent::SetLogo(const QImage& logo)
{
    logo_ = logo;
    logoCopy_ = logo.isNull() ? QImage() : logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    viewport()->update();
}

void TRQMDIParent::SetShowLogo(bool value)
{
    if (showLogo_ == value)
        return;
    showLogo_ = value;
    viewport()->update();
}

void TRQMDIParent::SetTopColor(const QColor& value)
{
    if (topColor_ == value)
        return;
    topColor_ = value;
    viewport()->update();
}

void TRQMDIParent::SetBottomColor(const QColor& value)
{
    if (bottomColor_ == value)
        return;
    bottomColor_ = value;
    viewport()->update();
}

void TRQMDIParent::SetWindowMenu(QMenu* menu)
{
    windowMenu_ = menu;
    menuItems_.clear();
}

TRQWindowOpenMode TRQMDIParent::GetOpenMode(const QString& name) const
{
    for (const auto& item : openModes_)
        if (item.first == name)
            return item.second;
    return TRQWindowOpenMode();
}

void TRQMDIParent::SetOpenMode(const QString& name, const TRQWindowOpenMode& mode)
{
    for (auto& item : openModes_) {
        if (item.first == name) {
            item.second = mode;
            return;
        }
    }
    openModes_.emplace_back(name, mode);
}

TRQCaptionColor TRQMDIParent::GetCaptionColor(const QString& name) const
{
    for (const auto& item : captionColors_)
        if (item.first == name)
            return item.second;
    return TRQCaptionColor();
}

void TRQMDIParent::SetCaptionColor(const QString& name, const TRQCaptionColor& color)
{
    bool found = false;
    for (auto& item : captionColors_) {
        if (item.first == name) {
            item.second = color;
            found = true;
        }
    }
    if (!found)
        captionColors_.emplace_back(name, color);
    for (TRQMDIChild* child : Children()) {
        child->GetCaptionColor();
        child->UpdateCaption();
    }
}

QList<TRQMDIChild*> TRQMDIParent::Children() const
{
    QList<TRQMDIChild*> result;
    for (QMdiSubWindow* window : subWindowList(QMdiArea::StackingOrder))
        if (auto* child = qobject_cast<TRQMDIChild*>(window); child && !child->released_)
            result.push_back(child);
    return result;
}

int TRQMDIParent::GetChildCount() const { return static_cast<int>(Children().size()); }

TRQMDIChild* TRQMDIParent::GetMDIChild(int index) const
{
    const QList<TRQMDIChild*> children = Children();
    return index >= 0 && index < children.size() ? children[index] : nullptr;
}

QWidget* TRQMDIParent::GetChildForm(int index) const
{
    TRQMDIChild* child = GetMDIChild(index);
    return child ? child->Form() : nullptr;
}

namespace {

// Whether the window shows maximised (a minimised window keeps the flag of
// the state it is restored to).
bool ShowsMaximised(const TRQMDIChild* child)
{
    return child && child->isMaximized() && !child->isMinimized() && !child->isHidden();
}

}  // namespace

void TRQMDIParent::ActivateChild(TRQMDIChild* child)
{
    if (child == activeChild_)
        return;
    TRQMDIChild* previous = activeChild_;
    if (previous && OnChildDeactivate)
        OnChildDeactivate(this, previous->Form());
    // While a window is maximised the area keeps its windows maximised: the
    // one activated takes its place, and the one it replaces is restored
    // behind it (so that the buttons in the menu bar are the active one's).
    QList<TRQMDIChild*> maximised;
    if (child && !ShowsMaximised(child))
        for (TRQMDIChild* other : Children())
            if (other != child && ShowsMaximised(other))
                maximised.push_back(other);
    activeChild_ = child;
    for (TRQMDIChild* other : maximised)
        other->showNormal();
    if (child) {
        // Shown as it will be before it is announced: the handlers read its
        // picture's zoom at its size.
        if (!maximised.isEmpty())
            child->showMaximized();
        else if (child->isMinimized())
            child->showNormal();
        child->SetActivation(true);
    }
    for (TRQMDIChild* other : Children())
        if (other != child)
            other->SetActivation(false);
    UpdateWindowMenuCheck();
    if (OnChildActivate)
        OnChildActivate(this, child ? child->Form() : nullptr);
}

void TRQMDIParent::DeactivateChild(TRQMDIChild* child)
{
    if (!child)
        return;
    if (child == activeChild_)
        activeChild_ = nullptr;
    // A maximised window that closes leaves its place to its successor,
    // maximised in turn; one that is minimised does not.
    const bool wasMaximised = child->isMaximized() && !child->isMinimized();
    child->SetActivation(false);
    // The successor is the frontmost other window; a minimised one only
    // when no other shows in full.
    TRQMDIChild* successor = nullptr;
    TRQMDIChild* minimised = nullptr;
    const QList<TRQMDIChild*> children = Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (*it == child || (*it)->isHidden())
            continue;
        if (!(*it)->isMinimized()) {
            successor = *it;
            break;
        }
        if (!minimised)
            minimised = *it;
    }
    if (!successor)
        successor = minimised;
    if (OnChildDeactivate)
        OnChildDeactivate(this, child->Form());
    if (successor) {
        // One window is active at a time: a window that was active and is not
        // the successor (the frontmost is not always the active one) loses it.
        TRQMDIChild* previous = activeChild_;
        activeChild_ = successor;
        if (previous && previous != successor) {
            previous->SetActivation(false);
            if (OnChildDeactivate)
                OnChildDeactivate(this, previous->Form());
        }
        if (wasMaximised && !ShowsMaximised(successor))
            successor->showMaximized();
        successor->SetActivation(true);
        if (OnChildActivate)
            OnChildActivate(this, successor->Form());
    } else if (activeSubWindow() == child) {
        // No window is active: none shows the active title either.
        setActiveSubWindow(nullptr);
    }
    UpdateWindowMenuCheck();
}

bool TRQMDIParent::ScrollByWheel(const QWheelEvent* wheel)
{
    if (!wheel)
        return false;
    const QPoint delta = wheel->angleDelta();
    const bool sideways =
        std::abs(delta.x()) > std::abs(delta.y()) || (wheel->modifiers() & (Qt::ShiftModifier | Qt::AltModifier));
    QScrollBar* bar = sideways ? horizontalScrollBar() : verticalScrollBar();
    if (!bar || bar->isHidden() || bar->minimum() >= bar->maximum())
        return false;
    const int turn = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (turn == 0)
        return false;
    // Lines per notch of 120, as the system scrolls text.
    const int lines = std::max(1, QApplication::wheelScrollLines());
    const int step = std::max(1, bar->singleStep()) * lines;
    const long long moved = static_cast<long long>(turn) * step / 120;
    bar->setValue(bar->value() - static_cast<int>(moved != 0 ? moved : (turn > 0 ? 1 : -1)));
    return true;
}

int TRQMDIParent::ClientWidth() const { return viewport()->width(); }
int TRQMDIParent::ClientHeight() const { return viewport()->height(); }

void TRQMDIParent::SetChildFormSize(TRQMDIChild* child, const QString& openGroup, const QString&)
{
    if (!child)
        return;
    TRQWindowOpenMode mode = ResolveOpenMode(GetOpenMode(openGroup));
    switch (mode.SizeMode) {
    case 1:
        child->resize(mode.Width, mode.Height);
        SetFormPos(openGroup, child, mode);
        ForceFormToScreen(child);
        break;
    case 2: {
        const TPoint client = PercentClientSize(mode.Percent, child->GetFullWidth(), child->GetFullHeight());
        child->SetClientSize(client.X, client.Y);
        mode.Width = child->width();
        mode.Height = child->height();
        SetFormPos(openGroup, child, mode);
        ForceFormToScreen(child);
        break;
    }
    case 3:
        mode.Width = 0;
        mode.Height = 0;
        SetFormPos(openGroup, child, mode);
        child->resize(std::max(0, ClientWidth() - child->x()), std::max(0, ClientHeight() - child->y()));
        ForceFormToScreen(child);
        break;
    case 4:
        child->resize(mode.Width, mode.Height);
        SetFormPos(openGroup, child, mode);
        child->showMaximized();
        break;
    default:
        break;
    }
}

void TRQMDIParent::SetFormPos(const QString& name, TRQMDIChild* child, TRQWindowOpenMode mode)
{
    if (!child)
        return;
    const IRQSystemMetrics& m = Metrics();
    const int dx = m.GetSystemMetric(SM_CYCAPTION) + m.GetSystemMetric(SM_CXFRAME);
    const int dy = m.GetSystemMetric(SM_CYCAPTION) + m.GetSystemMetric(SM_CYFRAME);
    TPoint position;
    const int left = mode.Left, top = mode.Top;
    if (!PlaceByOpenMode(mode, mode.Width, mode.Height, ClientWidth(), ClientHeight(), nextCascade_, dx, dy, position))
        return;
    child->move(position.X, position.Y);
    if (mode.PositionMode == 3 && (mode.Left != left || mode.Top != top)) {
        for (auto& item : openModes_) {
            if (item.first == name) {
                item.second.Left = mode.Left;
                item.second.Top = mode.Top;
                break;
            }
        }
    }
}

void TRQMDIParent::ForceFormToScreen(TRQMDIChild* child)
{
    if (!child)
        return;
    const QRect g = child->geometry();
    const TRect r =
        ForceRectToClient(TRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}, ClientWidth(), ClientHeight());
    child->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

bool TRQMDIParent::GetFormsForPositioning(QList<TRQMDIChild*>* list) const
{
    if (!list)
        return false;
    list->clear();
    for (TRQMDIChild* child : Children()) {
        bool allow = true;
        if (OnAllowFormPositioningQuery)
            OnAllowFormPositioningQuery(const_cast<TRQMDIParent*>(this), child->Form(), allow);
        if (allow)
            list->push_back(child);
    }
    return !list->isEmpty();
}

void TRQMDIParent::SetChildBounds(TRQMDIChild* child, const TRect& rect)
{
    if (child->isMinimized() || child->isMaximized())
        child->showNormal();
    child->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TRQMDIParent::Cascade()
{
    QList<TRQMDIChild*> list;
    if (!GetFormsForPositioning(&list))
        return;
    const IRQSystemMetrics& m = Metrics();
    const int dx = m.GetSystemMetric(SM_CYCAPTION) + m.GetSystemMetric(SM_CXFRAME);
    const int dy = m.GetSystemMetric(SM_CYCAPTION) + m.GetSystemMetric(SM_CYFRAME);
    std::vector<TPoint> minimums;
    for (TRQMDIChild* child : list) {
        const QSize minimum = child->minimumSizeHint().expandedTo(child->minimumSize());
        minimums.push_back(TPoint{child->minimumWidth() > 0 ? child->minimumWidth() : minimum.width(),
                                  child->minimumHeight() > 0 ? child->minimumHeight() : minimum.height()});
    }
    const std::vector<TRect> rects =
        CascadeRects(static_cast<int>(list.size()), ClientWidth(), ClientHeight(), dx, dy, minimums);
    for (int i = 0; i < list.size(); ++i)
        SetChildBounds(list[i], rects[static_cast<std::size_t>(i)]);
}

void TRQMDIParent::Tile()
{
    QList<TRQMDIChild*> list;
    if (GetFormsForPositioning(&list))
        Tile(list);
}

void TRQMDIParent::Tile(const QList<TRQMDIChild*>& list)
{
    const std::vector<TRect> rects = TileRects(static_cast<int>(list.size()), ClientWidth(), ClientHeight());
    for (std::size_t i = 0; i < rects.size(); ++i)
        SetChildBounds(list[static_cast<int>(i)], rects[i]);
}

void TRQMDIParent::TileForm(TRQMDIChild* child, int index, int count)
{
    if (!child)
        return;
    const std::vector<TRect> rects = TileRects(count, ClientWidth(), ClientHeight());
    if (index >= 0 && static_cast<std::size_t>(index) < rects.size())
        SetChildBounds(child, rects[static_cast<std::size_t>(index)]);
}

void TRQMDIParent::TileHorizontally()
{
    QList<TRQMDIChild*> list;
    if (!GetFormsForPositioning(&list))
        return;
    const std::vector<TRect> rects =
        TileHorizontallyRects(static_cast<int>(list.size()), ClientWidth(), ClientHeight());
    for (std::size_t i = 0; i < rects.size(); ++i)
        SetChildBounds(list[static_cast<int>(i)], rects[i]);
}

void TRQMDIParent::TileVertically()
{
    QList<TRQMDIChild*> list;
    if (!GetFormsForPositioning(&list))
        return;
    const std::vector<TRect> rects = TileVerticallyRects(static_cast<int>(list.size()), ClientWidth(), ClientHeight());
    for (std::size_t i = 0; i < rects.size(); ++i)
        SetChildBounds(list[static_cast<int>(i)], rects[i]);
}

void TRQMDIParent::MinimizeAll()
{
    for (TRQMDIChild* child : Children())
        child->showMinimized();
}

void TRQMDIParent::CloseAll()
{
    QList<QPointer<TRQMDIChild>> children;
    for (TRQMDIChild* child : Children())
        children.push_back(child);
    for (const QPointer<TRQMDIChild>& child : children) {
        if (child)
            child->close();
        QCoreApplication::processEvents();
    }
}

void TRQMDIParent::ForceAllToScreen()
{
    for (TRQMDIChild* child : Children()) {
        ForceFormToScreen(child);
        if (child->GetKeepAspectRatio())
            child->ForceOwnerToAspectRatio();
    }
}

void TRQMDIParent::RefreshActiveChild()
{
    for (TRQMDIChild* child : Children())
        child->UpdateCaption();
}

void TRQMDIParent::UpdateWindowMenu()
{
    if (!windowMenu_)
        return;
    for (const QPointer<QAction>& action : menuItems_) {
        if (action) {
            windowMenu_->removeAction(action);
            delete action.data();
        }
    }
    menuItems_.clear();
    if (!windowMenu_->actions().isEmpty())
        menuItems_.push_back(windowMenu_->addSeparator());
    int number = 1;
    for (TRQMDIChild* child : Children()) {
        QAction* item = windowMenu_->addAction(QString::number(number++) + " " + child->GetCaptionText());
        item->setCheckable(true);
        item->setChecked(child == activeChild_);
        item->setData(QVariant::fromValue(static_cast<QObject*>(child)));
        QPointer<TRQMDIChild> target = child;
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                ActivateChild(target);
        });
        menuItems_.push_back(item);
    }
}

void TRQMDIParent::UpdateWindowMenuCheck()
{
    for (const QPointer<QAction>& action : menuItems_) {
        if (!action || action->isSeparator())
            continue;
        action->setChecked(action->data().value<QObject*>() == activeChild_.data() && activeChild_);
    }
}

void TRQMDIParent::ChildJoined(TRQMDIChild*) { QCoreApplication::postEvent(this, new QEvent(RQM_CHILDRENCHANGED)); }

void TRQMDIParent::ChildLeaving(TRQMDIChild* child)
{
    if (closing_)
        return;
    if (activeChild_ == child)
        activeChild_ = nullptr;
    QCoreApplication::postEvent(this, new QEvent(RQM_CHILDRENCHANGED));
}

bool TRQMDIParent::event(QEvent* event)
{
    if (event->type() == RQM_CHILDRENCHANGED) {
        UpdateWindowMenu();
        return true;
    }
    if (event->type() == QEvent::WindowActivate && isActiveWindow())
        KeepFocusInActiveChild();
    return QMdiArea::event(event);
}

void TRQMDIParent::PaintBackground(QPainter& painter, const QRect& area) const
{
    QRect rect = area;
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone || bevelWidth_ <= 0)
            return;
        if (cut != bvSpace) {
            const QColor shadow = palette().color(QPalette::Dark);
            const QColor light = palette().color(QPalette::Light);
            const QColor topLeft = cut == bvLowered ? shadow : light;
            const QColor bottomRight = cut == bvLowered ? light : shadow;
            for (int i = 0; i < bevelWidth_; ++i) {
                const QRect r = rect.adjusted(i, i, -i, -i);
                painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
                painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
                painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
                painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
            }
        }
        rect.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    };
    if (borderStyle_ == mbsBevel) {
        bevel(bevelOuter_);
        bevel(bevelInner_);
    }
    const QImage* logo = showLogo_ && !logoCopy_.isNull() ? &logoCopy_ : nullptr;
    PaintGradientWithLogo(logo, &painter, topColor_, bottomColor_, rect);
}

void TRQMDIParent::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    PaintBackground(painter, viewport()->rect());
}

void TRQMDIParent::scrollContentsBy(int dx, int dy)
{
    QMdiArea::scrollContentsBy(dx, dy);
    viewport()->update();
}

void TRQMDIParent::KeepFocusInActiveChild()
{
    // The main window, active again (a dialog closed), gives the focus back
    // to the widget that had it last; a window activated meanwhile (one that
    // the dialog opened) keeps the activation, so the focus goes to it.
    TRQMDIChild* active = activeChild_;
    if (!active || active->isHidden() || !active->widget())
        return;
    QWidget* focus = window()->focusWidget();
    if (focus && ChildHolding(this, focus) == active)
        return;
    if (focus && !ChildHolding(this, focus) && !isAncestorOf(focus))
        return;  // the focus is outside the document windows (a toolbar's field)
    active->widget()->setFocus(Qt::ActiveWindowFocusReason);
}
