/*
 * Joins a line edit, a selection model and a separate list window. Keys go from the edit to the
 * model, which decides whether they are consumed, passed on or leave the field; a changed index
 * comes back through OnIndexChanged and updates both list and text. Focus drives the display: the
 * focus handlers set focused_, and Visibility passes it to the list and starts or stops the timer
 * that keeps the list in place. The entries are held by the list as well as handed to the model,
 * so they should be changed through SetDropDownItems.
 */
#include "controls/qt/EditBox.h"

#include "controls/qt/QtColors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

TRQEditBoxDropDown::TRQEditBoxDropDown(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

int TRQEditBoxDropDown::RowHeight() const
{
    return fontMetrics().boundingRect(QStringLiteral("X")).height() + 2;
}

QSize TRQEditBoxDropDown::ListSize() const
{
    int width = 0;
    for (const std::string& item : items_) {
        width = std::max(width, fontMetrics().horizontalAdvance(QString::fromStdString(item)));
    }
    // The 8 extra pixels match the 4-pixel text inset in paintEvent, once on each side. With three
    // entries, the widest 60 pixels, and rows of 12, the list is 68 by 36.
    return QSize(items_.empty() ? 0 : width + 8, static_cast<int>(items_.size()) * RowHeight());
}

void TRQEditBoxDropDown::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    // Keeps the index inside a shorter list: index 4 with three new entries becomes 2, and with
    // none it becomes -1, meaning no choice.
    if (index_ >= static_cast<int>(items_.size())) {
        index_ = static_cast<int>(items_.size()) - 1;
    }
    UpdateSize();
}

void TRQEditBoxDropDown::UpdateSize()
{
    const QSize size = ListSize();
    resize(size);
    // visible_ holds the wish and is left alone here, so a list that is empty now can still appear
    // when SetItems brings entries.
    setVisible(visible_ && !size.isEmpty());
    update();
}

void TRQEditBoxDropDown::SetVisible(bool visible)
{
    visible_ = visible;
    UpdateSize();
}

void TRQEditBoxDropDown::SetColor(TColor color)
{
    color_ = color;
    update();
}

void TRQEditBoxDropDown::SetItemColor(TColor color)
{
    itemColor_ = color;
    update();
}

void TRQEditBoxDropDown::SetItemIndex(int index)
{
    // The index is not checked against the entries; one outside the range simply highlights no row
    // in paintEvent.
    index_ = index;
    update();
}

void TRQEditBoxDropDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TColorToQColor(color_, palette()));
    const int row = RowHeight();
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const QRect r(0, i * row, width(), row);
        if (i == index_) {
            painter.fillRect(r, TColorToQColor(itemColor_, palette()));
            painter.setPen(Qt::white);
        } else {
            painter.setPen(Qt::black);
        }
        // Keeps the text of one row out of its neighbours. Clipping must be switched off again
        // before the next row, or its background fill would be cut to this row.
        painter.setClipRect(r);
        painter.drawText(r.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(items_[static_cast<std::size_t>(i)]));
        painter.setClipping(false);
    }
    // Drawn last, since the row fills span the full width and would cover the frame.
    DrawEdgeRect(painter, rect(), edRaisedOuter);
}

TRQEditBox::TRQEditBox(QWidget* parent) : QLineEdit(parent), dropDown_(new TRQEditBoxDropDown(this))
{
    timer_.setInterval(100);
    // The edit gets no move event when the window around it is dragged, so the position is
    // refreshed ten times a second while the list is wanted.
    connect(&timer_, &QTimer::timeout, this, [this]() { Position(); });
    model_.OnIndexChanged = [this](int index) {
        Visibility();
        dropDown_->SetItemIndex(index);
        // A negative index clears the highlight but leaves the typed text as it is.
        if (index >= 0) {
            setText(QString::fromStdString(model_.GetActiveItem()));
            setCursorPosition(static_cast<int>(text().size()));
            deselect();
        }
    };
}

TRQEditBox::~TRQEditBox()
{
    timer_.stop();
    delete dropDown_;
}

void TRQEditBox::SetDropDownItems(const std::vector<std::string>& items)
{
    // The list gets the entries before the model, so an index reported while the model takes them
    // would refer to rows the list already has.
    dropDown_->SetItems(items);
    model_.SetItems(items);
}

void TRQEditBox::SetFocusLeft()
{
    setFocus();
    setCursorPosition(0);
    deselect();
}

void TRQEditBox::SetFocusRight()
{
    setFocus();
    setCursorPosition(static_cast<int>(text().size()));
    deselect();
}

void TRQEditBox::Position()
{
    dropDown_->move(mapToGlobal(QPoint(0, height())));
}

void TRQEditBox::Visibility()
{
    Position();
    dropDown_->SetVisible(focused_);
    // GetVisible returns the wish, not whether the window is on screen. The timer therefore also
    // runs for an empty list, which is then in place when entries arrive.
    if (dropDown_->GetVisible()) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void TRQEditBox::keyPressEvent(QKeyEvent* event)
{
    TRQEditBoxModel::TKey key = TRQEditBoxModel::keyOther;
    switch (event->key()) {
    case Qt::Key_Left: key = TRQEditBoxModel::keyLeft; break;
    case Qt::Key_Right: key = TRQEditBoxModel::keyRight; break;
    case Qt::Key_Up: key = TRQEditBoxModel::keyUp; break;
    case Qt::Key_Down: key = TRQEditBoxModel::keyDown; break;
    case Qt::Key_Escape: key = TRQEditBoxModel::keyEscape; break;
    default: break;
    }
    // The keypad modifier is left out on purpose of the test: on macOS Qt sets it for ordinary
    // arrow keys.
    const bool modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The model must see the caret where the key found it, so it is asked before the base class
    // moves the caret.
    const TRQEditBoxModel::TKeyResult result =
        model_.KeyDown(key, modifiers, cursorPosition(), static_cast<int>(text().size()));
    if (result == TRQEditBoxModel::krConsumed) {
        event->accept();
        return;
    }
    // The exit handlers run after the base class has finished with the key, so they are free to
    // move the focus to another edit.
    QLineEdit::keyPressEvent(event);
    if (result == TRQEditBoxModel::krExitToLeft && OnExitToLeft) {
        OnExitToLeft(this);
    } else if (result == TRQEditBoxModel::krExitToRight && OnExitToRight) {
        OnExitToRight(this);
    }
}

void TRQEditBox::focusInEvent(QFocusEvent* event)
{
    // Visibility reads this flag, so it must be set first.
    focused_ = true;
    Visibility();
    QLineEdit::focusInEvent(event);
    if (OnGetFocus) {
        OnGetFocus(this);
    }
}

void TRQEditBox::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    Visibility();
    QLineEdit::focusOutEvent(event);
    if (OnFocusLost) {
        // Qt has already switched its focus widget by now, so this names the receiver; it is null
        // if no widget of the application has the focus.
        OnFocusLost(this, QApplication::focusWidget());
    }
}

void TRQEditBox::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    Position();
}

void TRQEditBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    Position();
}
