#include "documents/qt/RQCustomForm.h"

#if defined(QL_HAVE_CONTROLS_QT)
#include "controls/qt/ToolWindowLayer.h"
#endif

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>

namespace {

TRQWindowRect ToWindowRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const TRQWindowRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The frame (title bar and borders) the window manager last put round a
// window of its own; a window that has not shown yet is placed by its frame
// with these, since the window manager puts the frame where a new window is
// asked to be.
QMargins& LearnedFrameMargins()
{
    static QMargins margins;
    return margins;
}

// The frame of a shown window of its own; none while the window manager has
// not framed it.
std::optional<QMargins> FrameMarginsOf(const QWidget* window)
{
    if (!window->isWindow() || !window->isVisible())
        return std::nullopt;
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame == inner)
        return std::nullopt;
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// The frame a window that has not shown yet will get: the one the window
// manager last put round one of the program's windows of their own (the
// main window's, before any other showed).
QMargins ExpectedFrameMargins()
{
    if (!LearnedFrameMargins().isNull())
        return LearnedFrameMargins();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (const std::optional<QMargins> frame = FrameMarginsOf(top))
            return *frame;
    return {};
}

}  // namespace

TRQCustomForm::TRQCustomForm(QWidget* parent) : QWidget(parent)
{
    SizeInfo = TRQSizeInfo(x(), y(), width(), height(), false);
}

TRQCustomForm::~TRQCustomForm() = default;

QWidget* TRQCustomForm::WindowWidget() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<TRQCustomForm*>(this);
}

TRQFormRect TRQCustomForm::FrameWidths() const
{
    QWidget* window = WindowWidget();
    if (window == this) {
        if (!isWindow())
            return {};
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    }
    // A sub-window not shown yet has not laid its form out: its contents
    // margins (the frame and the title bar) are where the form will stand.
    if (!window->isVisible()) {
        const QMargins margins = window->contentsMargins();
        if (!margins.isNull())
            return {margins.left(), margins.top(), margins.right(), margins.bottom()};
    }
    // The form's position inside its sub-window gives the frame widths.
    const QPoint topLeft = mapTo(window, QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), window->width() - width() - topLeft.x(),
            window->height() - height() - topLeft.y()};
}

void TRQCustomForm::WatchWindow()
{
    QWidget* window = WindowWidget();
    if (window == this || window == WatchedWindow)
        return;
    if (WatchedWindow)
        WatchedWindow->removeEventFilter(this);
    WatchedWindow = window;
    WatchedWindow->installEventFilter(this);
}

void TRQCustomForm::showEvent(QShowEvent* event)
{
    WatchWindow();
    QWidget::showEvent(event);
    SettlePendingPlace();
}

void TRQCustomForm::SettlePendingPlace()
{
    const std::optional<QMargins> frame = FrameMarginsOf(this);
    if (!frame)
        return;
    LearnedFrameMargins() = *frame;
    if (!PendingClientCorner)
        return;
    const QPoint wanted = *PendingClientCorner;
    PendingClientCorner.reset();
    // The frame was other than expected: its corner moves so that the client
    // stands where it was asked to (once the window manager's own placing
    // is over).
    if (geometry().topLeft() != wanted) {
        const QPoint corner = wanted - QPoint(frame->left(), frame->top());
        const int placing = PlaceCount;
        QTimer::singleShot(0, this, [this, corner, placing]() {
            // Unless the window was placed again meanwhile.
            if (placing == PlaceCount)
                move(corner);
        });
    }
}

bool TRQCustomForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WatchedWindow) {
        switch (event->type()) {
        case QEvent::Move:
            if (Moving || (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
                Moving = false;
                StoreSizeInfo();
            }
            break;
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            StoreSizeInfo();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TRQCustomForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    SettlePendingPlace();
    // A window of its own is moved by the window system when the user drags
    // its title bar (the program's own moves do not come from it).
    if (WindowWidget() == this && (Moving || (isWindow() && event->spontaneous()))) {
        Moving = false;
        StoreSizeInfo();
    }
}

void TRQCustomForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (WindowWidget() == this)
        StoreSizeInfo();
}

void TRQCustomForm::SetSizeGrip(bool on)
{
    if (on == GetSizeGrip())
        return;
    if (on) {
        SizeGripControl = new QSizeGrip(this);
        SizeGripControl->resize(SizeGripControl->sizeHint());
        SizeGripControl->move(width() - SizeGripControl->width(), height() - SizeGripControl->height());
        SizeGripControl->show();
    } else {
        delete SizeGripControl;
        SizeGripControl = nullptr;
    }
}

void TRQCustomForm::SetKeepAspectRatio(bool on)
{
    if (Sizing.SetKeepAspectRatio(on))
        ApplySizeConstraints();
}

void TRQCustomForm::SetAspectRatio(int x, int y)
{
    if (Sizing.SetAspectRatio(x, y))
        ApplySizeConstraints();
}

void TRQCustomForm::SetAspectMargins(int left, int top, int right, int bottom)
{
    if (Sizing.SetAspectMargins(left, top, right, bottom))
        ApplySizeConstraints();
}

void TRQCustomForm::SetMinimumSize(int width, int height)
{
    if (Sizing.SetMinimumSize(width, height))
        ApplySizeConstraints();
}

void TRQCustomForm::SetMaximumSize(int width, int height)
{
    if (Sizing.SetMaximumSize(width, height))
        ApplySizeConstraints();
}

void TRQCustomForm::SetSizeInfo(const TRQSizeInfo& info)
{
    QWidget* window = WindowWidget();
    const QRect current = WindowRect();
    SizeInfoChanged = info.Left != current.x() || info.Top != current.y() || info.Width != current.width() ||
                      info.Height != current.height() || info.Maximized != window->isMaximized();
    PlaceWindow(QRect(info.Left, info.Top, info.Width, info.Height));
    if (info.Maximized)
        window->showMaximized();
    if (SizeInfoChanged) {
        // The program placed the window: record it as given.
        SizeInfo.Left = info.Left;
        SizeInfo.Top = info.Top;
        StoreSizeInfo();
    }
    ApplySizeConstraints();
}

void TRQCustomForm::PlaceWindow(const QRect& rect)
{
    QWidget* window = WindowWidget();
    ++PlaceCount;
    if (window == this && isWindow() && !isVisible()) {
        // Not shown yet: the window manager will put its frame where the
        // window is asked to be, so it is placed by its frame's corner.
        const QMargins frame = ExpectedFrameMargins();
        resize(rect.size());
        move(rect.topLeft() - QPoint(frame.left(), frame.top()));
        PendingClientCorner = rect.topLeft();
        return;
    }
    PendingClientCorner.reset();
    if (window == this && isWindow()) {
        // Shown: moved by its frame's corner too (a window manager takes a
        // framed window's asked place as its frame's), with the frame it has.
        const QMargins frame = FrameMarginsOf(this).value_or(ExpectedFrameMargins());
        if (size() != rect.size())
            resize(rect.size());
        const QPoint corner = rect.topLeft() - QPoint(frame.left(), frame.top());
        if (pos() != corner)
            move(corner);
        return;
    }
    window->setGeometry(rect);
}

QRect TRQCustomForm::WindowRect() const
{
    QWidget* window = WindowWidget();
    if (window == this && PendingClientCorner && !isVisible())
        return QRect(*PendingClientCorner, size());
    return window->geometry();
}

void TRQCustomForm::StoreSizeInfo()
{
    QWidget* window = WindowWidget();
    if (window->isMinimized()) {
        SizeInfo.Maximized = false;
    } else if (window->isMaximized()) {
        SizeInfo.Maximized = true;
    } else {
        const QRect r = WindowRect();
        SizeInfo = TRQSizeInfo(r.x(), r.y(), r.width(), r.height(), false);
    }
    if (OnSizeInfoChanged)
        OnSizeInfoChanged(this);
    SizeInfoChanged = false;
}

void TRQCustomForm::ApplySizeConstraints()
{
    QWidget* window = WindowWidget();
    if (window->isMaximized() || window->isMinimized())
        return;
    // The visible part of the area the window lies in (a window of its own:
    // the screen's work area).
    TRQWindowRect work;
    if (auto* area = window->parentWidget())
        work = {0, 0, area->width(), area->height()};
    else if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        work = ToWindowRect(screen->availableGeometry());
    // A window of its own has its client's rectangle for geometry and the
    // window system's frame around it; a sub-window's geometry is its frame's.
    const TRQWindowRect current = ToWindowRect(WindowRect());
    const TRQWindowRect next = window == this ? Sizing.ApplyClientConstraints(current, FrameWidths(), work)
                                              : Sizing.ApplyConstraints(current, FrameWidths(), width(), height(), work);
    if (next.Width() > 0 && next.Height() > 0 && ToQRect(next) != WindowRect())
        PlaceWindow(ToQRect(next));
}

bool TRQCustomForm::GetSizingBounds(QRect& bounds)
{
    bounds = QRect();
    return false;
}

void TRQCustomForm::HandleSizing(int edge, QRect& proposed)
{
    QRect bounds;
    const bool hasBounds = GetSizingBounds(bounds);
    TRQWindowRect rect = ToWindowRect(proposed);
    Sizing.HandleSizing(edge, rect, FrameWidths(), hasBounds, ToWindowRect(bounds));
    proposed = ToQRect(rect);
}

void TRQCustomForm::BusyStart()
{
    if (++BusyCount == 1 && OnBusyStart)
        OnBusyStart(this);
}

void TRQCustomForm::BusyEnd(bool force)
{
    if (BusyCount == 0)
        return;
    BusyCount = force ? 0 : BusyCount - 1;
    if (BusyCount == 0 && OnBusyEnd)
        OnBusyEnd(this);
}

bool TRQCustomForm::AbortModal()
{
    for (QWidget* w = this; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(3);  // abort
            return true;
        }
    return true;
}

void TRQCustomForm::FitToWorkArea()
{
    QWidget* window = WindowWidget();
    TRQWindowRect work;
    if (auto* area = window->parentWidget()) {
        work = {0, 0, area->width(), area->height()};
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        work = ToWindowRect(screen->availableGeometry());
    } else {
        return;
    }
    const TRQWindowRect next = TRQFormSizing::FitToWorkArea(ToWindowRect(window->geometry()), work, 136, 39);
    window->setGeometry(ToQRect(next));
}

bool TRQCustomForm::BeginUpdate()
{
    if (Sizing.BeginUpdate())
        WindowWidget()->setUpdatesEnabled(false);
    return true;
}

bool TRQCustomForm::EndUpdate()
{
    const bool wasLocked = Sizing.GetUpdateLockCount() > 0;
    const bool zero = Sizing.EndUpdate();
    if (zero && wasLocked)
        WindowWidget()->setUpdatesEnabled(true);
    return zero;
}

void TRQCustomForm::DoFormError(const TRQError& error)
{
    if (OnFormError)
        OnFormError(this, error);
}

TRQCustomToolForm::TRQCustomToolForm(QWidget* parent) : TRQCustomForm(parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
#if defined(QL_HAVE_CONTROLS_QT)
    KeepBelowModalWindows(this);
#endif
}
