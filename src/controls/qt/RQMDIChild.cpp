/*
 * Runs one document window inside a TRQMDIParent area. Activation goes through the area: showing,
 * hiding and state changes call its ActivateChild or DeactivateChild, which call back
 * SetActivation here. Sizes pass through FrameRect, which separates the form's client size from
 * the outer size, and frame drags pass through ProposeSizing before they are applied. The flags
 * created_, released_, changingState_ and keepingPlace_ keep the event handlers from reacting to
 * events that the window's own work sets off. The open group and full size are read in showEvent,
 * so they are set before show().
 */
#include "controls/qt/RQMDIChild.h"

#include "controls/StringOperations.h"
#include "controls/WindowSizing.h"
#include "controls/qt/RQErrorDialog.h"
#include "controls/qt/RQMDIParent.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace {

// Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so an RGB value of
// 0xFF8000 becomes (255, 128, 0).
QColor ToQColor(TColor color)
{
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

TRQMDIChild::TRQMDIChild(QWidget* form, QWidget* parent) : QMdiSubWindow(parent)
{
    // Closing only hides the window; hideEvent then decides by releaseOnClose_ whether it is
    // deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    if (form) {
        caption_ = form->windowTitle();
        setWidget(form);
        form->installEventFilter(this);
    }
    // Drops the title that the base class takes over from the form. A title left here would be
    // drawn by the style underneath the caption that paintEvent draws.
    setWindowTitle(QString());
}

TRQMDIChild::~TRQMDIChild()
{
    if (GetMDIParent())
        GetMDIParent()->ChildLeaving(this);
}

// areaWidget_ becomes null when the area is destroyed, while the raw area_ would dangle, so other
// methods ask here instead of reading area_. The result can be null at any time and is checked at
// each use.
TRQMDIParent* TRQMDIChild::GetMDIParent() const { return areaWidget_ ? area_ : nullptr; }

void TRQMDIChild::SetMDIParent(TRQMDIParent* area)
{
    if (GetMDIParent() == area)
        return;
    if (GetMDIParent())
        GetMDIParent()->removeSubWindow(this);
    area_ = area;
    areaWidget_ = area;
    if (area_) {
        // The hidden state is read before joining and put back afterwards, so that sizing and
        // activation wait for the caller's own show().
        const bool hidden = isHidden();
        area_->addSubWindow(this);
        if (hidden)
            hide();
        GetCaptionColor();
    }
}

void TRQMDIChild::SetCaptionColorGroup(const QString& group)
{
    captionColorGroup_ = group;
    GetCaptionColor();
}

// Stores the size without resizing anything. If either value is zero or negative,
// ForceOwnerToAspectRatio does nothing.
void TRQMDIChild::SetFullSize(int width, int height)
{
    fullWidth_ = width;
    fullHeight_ = height;
}

void TRQMDIChild::SetCaptionText(const QString& caption)
{
    caption_ = caption;
    update();
}

QColor TRQMDIChild::CurrentCaptionColor() const
{
    if (groupColor_)
        return active_ ? activeColor_ : inactiveColor_;
    return active_ ? palette().color(QPalette::Active, QPalette::HighlightedText)
                   : palette().color(QPalette::Inactive, QPalette::WindowText);
}

// The TRect holds four thicknesses, not a rectangle. With no contents margins it is built from the
// style: a frame of 4 and a title of 24 give {4, 24, 4, 4}, so an outer size of 400 x 300 has a
// client size of 392 x 272.
TRect TRQMDIChild::FrameRect() const
{
    const QMargins m = contentsMargins();
    if (!m.isNull())
        return TRect{m.left(), m.top(), m.right(), m.bottom()};
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    QStyleOptionTitleBar option;
    InitTitleBarOption(option);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    return TRect{frame, title, frame, frame};
}

void TRQMDIChild::SetClientSize(int width, int height)
{
    const TRect frame = FrameRect();
    resize(width + frame.Left + frame.Right, height + frame.Top + frame.Bottom);
}

QSize TRQMDIChild::ClientSize() const
{
    const TRect frame = FrameRect();
    return QSize(width() - frame.Left - frame.Right, height() - frame.Top - frame.Bottom);
}

// Returns nothing: it caches the group's colours for CurrentCaptionColor and requests no repaint.
// Without an area the cached values stay; with a disabled group colour they are kept but ignored.
void TRQMDIChild::GetCaptionColor()
{
    if (!GetMDIParent())
        return;
    const TRQCaptionColor color = GetMDIParent()->GetCaptionColor(captionColorGroup_);
    groupColor_ = color.Enabled;
    if (groupColor_) {
        activeColor_ = ToQColor(color.ActiveColor);
        inactiveColor_ = ToQColor(color.InactiveColor);
    }
}

void TRQMDIChild::UpdateCaption() { update(); }

void TRQMDIChild::ForceOwnerToAspectRatio()
{
    if (fullWidth_ <= 0 || fullHeight_ <= 0)
        return;
    // The ratio is fitted to the client size, because the title bar would distort it if the outer
    // size were used.
    const QSize client = ClientSize();
    const TPoint fitted = AspectFitClientSize(client.width(), client.height(), fullWidth_, fullHeight_);
    SetClientSize(fitted.X, fitted.Y);
}

void TRQMDIChild::HandleErrorMessage(TRQError& error)
{
    if (OnError)
        OnError(this, error);
    else
        ShowErrorDialog(error);
}

// Called by the area, which keeps activeChild_ itself. OnActivate and OnDeactivate fire only when
// active_ really changes, so the area can switch off all other windows in a loop without repeated
// notices.
void TRQMDIChild::SetActivation(bool active)
{
    if (active) {
        raise();
        if (TRQMDIParent* area = GetMDIParent()) {
            // Keep the window system's idea of the active window in step
            // without moving the focus unless the area asks for it. A focus
            // inside another document window cannot stay: the area would
            // hand the activation back to that window.
            QWidget* focus = QApplication::focusWidget();
            // This can emit subWindowActivated, whose handler calls ActivateChild. The area has
            // set activeChild_ to this window beforehand, so that nested call returns at once.
            area->setActiveSubWindow(this);
            const TRQMDIChild* focusChild = nullptr;
            // Climbs from the focused widget to the document window holding it. It stops at a
            // top-level window, so a dialog's focus is not credited to the document window that is
            // the dialog's parent.
            for (QWidget* w = focus; w && !focusChild; w = w->isWindow() ? nullptr : w->parentWidget())
                focusChild = qobject_cast<TRQMDIChild*>(w);
            const bool focusInOtherWindow = focusChild && focusChild != this && focusChild->mdiArea() == area;
            if (area->GetFocusOnActivate() || focusInOtherWindow) {
                if (widget())
                    widget()->setFocus(Qt::ActiveWindowFocusReason);
            } else if (focus && focus != QApplication::focusWidget()) {
                // The activation moved the focus away from a widget outside the other document
                // windows, such as a toolbar field, so it is handed back.
                focus->setFocus(Qt::OtherFocusReason);
            }
        }
        const bool was = active_;
        active_ = true;
        if (!was && OnActivate)
            OnActivate(widget());
    } else {
        const bool was = active_;
        active_ = false;
        if (was && OnDeactivate)
            OnDeactivate(widget());
    }
    update();
}

// Describes the title bar for the style's measuring and hit tests. Whether it counts as active
// comes from active_, not from Qt's active window, so it agrees with the caption colour.
void TRQMDIChild::InitTitleBarOption(QStyleOptionTitleBar& option) const
{
    option.initFrom(this);
    const int frame = isMaximized() ? 0 : style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = windowFlags();
    option.titleBarState = windowState();
    option.text = windowTitle();
    option.icon = windowIcon();
    if (active_) {
        option.state |= QStyle::State_Active;
        option.titleBarState |= QStyle::State_Active;
        option.palette.setCurrentColorGroup(QPalette::Active);
    } else {
        option.state &= ~QStyle::State_Active;
        option.palette.setCurrentColorGroup(QPalette::Inactive);
    }
    // The height is asked for last because the style may base it on the flags and state filled in
    // above.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    option.rect = QRect(frame, frame, width() - 2 * frame, title);
}

QStyle::SubControl TRQMDIChild::TitleBarControlAt(const QPoint& pos) const
{
    QStyleOptionTitleBar option;
    InitTitleBarOption(option);
    if (!option.rect.contains(pos))
        return QStyle::SC_None;
    return style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, pos, this);
}

QRect TRQMDIChild::CaptionRect() const
{
    QStyleOptionTitleBar option;
    InitTitleBarOption(option);
    return style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, this);
}

// The codes equal the Windows WMSZ_ values that go with WM_SIZING. With a style frame of 3, the
// strip is 4 wide and corners reach 16 along each side: in a 400 x 300 window (10, 2) gives 4,
// (50, 2) gives 3 and (2, 50) gives 1.
int TRQMDIChild::FrameEdgeAt(const QPoint& pos) const
{
    if (isMaximized() || isMinimized())
        return 0;
    const int frame = std::max(4, style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this));
    const int corner = frame + 12;
    const bool left = pos.x() < frame, right = pos.x() >= width() - frame;
    const bool top = pos.y() < frame, bottom = pos.y() >= height() - frame;
    const bool nearLeft = pos.x() < corner, nearRight = pos.x() >= width() - corner;
    const bool nearTop = pos.y() < corner, nearBottom = pos.y() >= height() - corner;
    // Corners are tested before plain sides, since a corner point also lies on a side and would
    // otherwise size in one direction only.
    if ((top && nearLeft) || (left && nearTop))
        return 4;
    if ((top && nearRight) || (right && nearTop))
        return 5;
    if ((bottom && nearLeft) || (left && nearBottom))
        return 7;
    if ((bottom && nearRight) || (right && nearBottom))
        return 8;
    if (left)
        return 1;
    if (right)
        return 2;
    if (top)
        return 3;
    if (bottom)
        return 6;
    return 0;
}

QRect TRQMDIChild::ProposeSizing(int edge, const QRect& proposed)
{
    QRect result = proposed;
    if (keepAspectRatio_) {
        const TRect frame = FrameRect();
        const int availableWidth = GetMDIParent() ? GetMDIParent()->ClientWidth() - frame.Left - frame.Right : 1600;
        const int availableHeight = GetMDIParent() ? GetMDIParent()->ClientHeight() - frame.Top - frame.Bottom : 1200;
        const QSize minimumClient = widget() ? widget()->minimumSize() : QSize();
        const QSize maximumClient = widget() ? widget()->maximumSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A form without a minimum gets 100 in that direction. Below, a maximum of QWIDGETSIZE_MAX
        // means no limit in Qt, so the room in the area is used instead.
        const TPoint minimum{minimumClient.width() > 0 ? minimumClient.width() : 100,
                             minimumClient.height() > 0 ? minimumClient.height() : 100};
        const TPoint maximum{
            maximumClient.width() > 0 && maximumClient.width() < QWIDGETSIZE_MAX ? maximumClient.width()
                                                                                 : availableWidth,
            maximumClient.height() > 0 && maximumClient.height() < QWIDGETSIZE_MAX ? maximumClient.height()
                                                                                   : availableHeight};
        // Right and bottom are exclusive here: a QRect at (10, 20) of 300 x 200 becomes {10, 20,
        // 310, 220}. QRect::right() would give 309 and lose a pixel.
        TRect r{result.x(), result.y(), result.x() + result.width(), result.y() + result.height()};
        HandleAspectSizing(WM_SIZING, edge, r, 0, frame, TPoint{fullWidth_, fullHeight_}, minimum, maximum, TRect{});
        // Never above the area's client origin.
        if (GetMDIParent() && r.Top < 0) {
            // Moves the rectangle down without changing its height: top -10 and bottom 190 become
            // 0 and 200. Bottom is changed first because it needs the old top.
            r.Bottom -= r.Top;
            r.Top = 0;
        }
        result = QRect(r.Left, r.Top, r.Width(), r.Height());
    }
    // The hook runs with or without a fixed ratio and has the last word; its result is not
    // corrected again.
    if (OnSizing)
        OnSizing(this, edge, result);
    return result;
}

bool TRQMDIChild::event(QEvent* event) { return QMdiSubWindow::event(event); }

bool TRQMDIChild::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::WindowTitleChange) {
        // The child keeps the caption; its own title stays empty.
        SetCaptionText(widget()->windowTitle());
        // Returning here keeps the base class from copying the title to the window, while the form
        // still receives the event.
        return false;
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TRQMDIChild::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    if (event->spontaneous() || !GetMDIParent() || released_ || changingState_)
        return;
    // Runs before the sizing, so an open mode that the handler sets is already used by
    // SetChildFormSize.
    if (GetMDIParent()->OnChildShow)
        GetMDIParent()->OnChildShow(GetMDIParent(), widget());
    GetMDIParent()->SetChildFormSize(this, openGroup_, id_);
    GetCaptionColor();
    if (keepAspectRatio_)
        ForceOwnerToAspectRatio();
    if (!created_) {
        // Set before activating, because the area's subWindowActivated handler ignores windows not
        // yet created. Later shows size the window again but skip this block.
        created_ = true;
        GetMDIParent()->ActivateChild(this);
        GetMDIParent()->ChildJoined(this);
    }
}

void TRQMDIChild::hideEvent(QHideEvent* event)
{
    QMdiSubWindow::hideEvent(event);
    // A hidden ancestor also sends this event; isHidden() is true only when this window itself was
    // hidden, which is what counts as a close.
    if (event->spontaneous() || !isHidden() || released_ || changingState_)
        return;
    if (GetMDIParent())
        GetMDIParent()->DeactivateChild(this);
    if (releaseOnClose_) {
        // Set before OnChildClosed so that the area's Children() no longer lists this window when
        // the handler asks. Deletion is deferred because the window's own event is still being
        // handled.
        released_ = true;
        if (GetMDIParent() && GetMDIParent()->OnChildClosed)
            GetMDIParent()->OnChildClosed(GetMDIParent());
        deleteLater();
    }
}

void TRQMDIChild::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange) {
        QMdiSubWindow::changeEvent(event);
        return;
    }
    {
        // State changes can nest; restoring the earlier value keeps an inner change from clearing
        // the flag while the outer one still runs.
        const bool outer = changingState_;
        changingState_ = true;
        QMdiSubWindow::changeEvent(event);
        changingState_ = outer;
    }
    if (!GetMDIParent() || keepingPlace_)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const Qt::WindowStates old = change->oldState();
    // Minimising passes the activation on; leaving the minimised state or becoming maximised takes
    // it. Going from maximised to normal does neither, so a window that ActivateChild restores
    // behind the new one does not grab the activation back.
    if (isMinimized() && !(old & Qt::WindowMinimized))
        GetMDIParent()->DeactivateChild(this);
    else if (!isMinimized() && ((old & Qt::WindowMinimized) || (isMaximized() && !(old & Qt::WindowMaximized))))
        GetMDIParent()->ActivateChild(this);
}

void TRQMDIChild::paintEvent(QPaintEvent* event)
{
    QMdiSubWindow::paintEvent(event);
    if (isMaximized() && GetMDIParent())
        return;
    const QRect rect = CaptionRect();
    if (rect.width() <= 0)
        return;
    QPainter painter(this);
    QFont font = QApplication::font("QMenu");
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(CurrentCaptionColor());
    const QFontMetrics metrics(font);
    // Measured with the same bold font that paints the text, so the shortened caption fits the
    // label.
    const std::string text = ShortenTextToWidth(
        caption_.toStdString(),
        [&metrics](const std::string& t) { return metrics.horizontalAdvance(QString::fromStdString(t)); },
        rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(text));
}

void TRQMDIChild::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        // Edges are tested before the caption. A press that starts a drag never reaches the base
        // class, so its own move or resize does not run alongside; caption buttons still go there.
        const int edge = FrameEdgeAt(pos);
        if (edge != 0) {
            drag_ = Drag::Size;
            dragEdge_ = edge;
        } else if (TitleBarControlAt(pos) == QStyle::SC_TitleBarLabel && !isMaximized()) {
            drag_ = Drag::Move;
            if (OnUserMoving)
                OnUserMoving(this);
        }
        if (drag_ != Drag::None) {
            // Global coordinates, since the window moves under the pointer. The geometry is read
            // after OnUserMoving, so a change made by that handler becomes the starting point.
            dragStartGlobal_ = event->globalPosition().toPoint();
            dragStartGeometry_ = geometry();
            event->accept();
            return;
        }
    }
    QMdiSubWindow::mousePressEvent(event);
}

void TRQMDIChild::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None) {
        QMdiSubWindow::mouseMoveEvent(event);
        return;
    }
    // Each move is worked out from the start of the drag, so corrections by ProposeSizing do not
    // add up. From (100, 50) at 400 x 300, edge 7 and a delta of (-20, 30) propose (80, 50) at 420
    // x 330.
    const QPoint delta = event->globalPosition().toPoint() - dragStartGlobal_;
    if (drag_ == Drag::Move) {
        move(dragStartGeometry_.topLeft() + delta);
    } else {
        int left = dragStartGeometry_.left(), top = dragStartGeometry_.top();
        int right = left + dragStartGeometry_.width(), bottom = top + dragStartGeometry_.height();
        switch (dragEdge_) {
        case 1:
            left += delta.x();
            break;
        case 2:
            right += delta.x();
            break;
        case 3:
            top += delta.y();
            break;
        case 4:
            left += delta.x();
            top += delta.y();
            break;
        case 5:
            right += delta.x();
            top += delta.y();
            break;
        case 6:
            bottom += delta.y();
            break;
        case 7:
            left += delta.x();
            bottom += delta.y();
            break;
        case 8:
            right += delta.x();
            bottom += delta.y();
            break;
        default:
            break;
        }
        const QRect proposed = ProposeSizing(dragEdge_, QRect(left, top, right - left, bottom - top));
        setGeometry(proposed);
    }
    event->accept();
}

void TRQMDIChild::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ != Drag::None && event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        dragEdge_ = 0;
        event->accept();
        return;
    }
    QMdiSubWindow::mouseReleaseEvent(event);
}

void TRQMDIChild::leaveEvent(QEvent* event)
{
    QMdiSubWindow::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(widget());
    mouseTracked_ = false;
}

void TRQMDIChild::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    KeepMaximisedPlaceLater();
}

void TRQMDIChild::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    KeepMaximisedPlaceLater();
}

void TRQMDIChild::KeepMaximisedPlaceLater()
{
    // Skips changes caused by a state change or by KeepMaximisedPlace itself. placePending_ lets
    // one queued call cover a move and a resize that arrive together.
    if (changingState_ || keepingPlace_ || placePending_ || !GetMDIParent() || !isMaximized() || isMinimized() ||
        isHidden())
        return;
    placePending_ = true;
    QPointer<TRQMDIChild> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->KeepMaximisedPlace();
        },
        Qt::QueuedConnection);
}

void TRQMDIChild::KeepMaximisedPlace()
{
    // Cleared before the checks so that an early return does not block later requests. The state
    // is checked again because it may have changed while the call was queued.
    placePending_ = false;
    TRQMDIParent* area = GetMDIParent();
    if (!area || released_ || !isMaximized() || isMinimized() || isHidden())
        return;
    const QRect placed = geometry();
    // Filling the viewport exactly is the ordinary maximised place, so there is no other place to
    // remember.
    if (placed == area->viewport()->rect())
        return;
    // Geometry set in the normal state becomes the one restored later: 600 x 400 at (50, 40) is
    // where the window returns after being maximised. The flag keeps changeEvent from activating
    // the window and the geometry events from queuing another round.
    keepingPlace_ = true;
    showNormal();
    setGeometry(placed);
    showMaximized();
    keepingPlace_ = false;
}
