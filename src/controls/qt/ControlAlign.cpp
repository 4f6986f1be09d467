/*
 * The alignment of a control lives in a dynamic property, so any QWidget can carry one without a
 * special base class. The layout copies the bounds of its shown widgets into a list, has
 * ArrangeAligned work on that list and writes the results back. SetControlAlign changes the
 * property and runs the parent's layout at once.
 */
#include "controls/qt/ControlAlign.h"

#include <QVariant>
#include <QWidget>

TRQAlignLayout::TRQAlignLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TRQAlignLayout::~TRQAlignLayout()
{
    // The layout owns its items but not the widgets in them. takeAt returns null on an empty list,
    // which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TRQAlignLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* TRQAlignLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* TRQAlignLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int TRQAlignLayout::count() const
{
    return static_cast<int>(items_.size());
}

QSize TRQAlignLayout::sizeHint() const
{
    // Reporting the parent's present size means the layout asks for no other size.
    return parentWidget() ? parentWidget()->size() : QSize();
}

QSize TRQAlignLayout::minimumSize() const
{
    return QSize(0, 0);
}

void TRQAlignLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    std::vector<TRQAlignItem> placed;
    std::vector<QWidget*> widgets;
    for (QLayoutItem* item : items_) {
        QWidget* widget = item->widget();
        // Hidden widgets take up no space and keep their geometry.
        if (!widget || widget->isHidden()) {
            continue;
        }
        const QRect g = widget->geometry();
        // QRect::right() is left + width - 1, so the edges are computed: left 10 and width 50 give
        // a right edge of 60, not 59.
        placed.push_back(TRQAlignItem{GetControlAlign(widget), TRect{g.left(), g.top(), g.left() + g.width(),
                                                                      g.top() + g.height()}});
        widgets.push_back(widget);
    }
    ArrangeAligned(TRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()}, placed);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const TRect& b = placed[i].Bounds;
        widgets[i]->setGeometry(b.Left, b.Top, b.Width(), b.Height());
    }
}

TAlign GetControlAlign(const QWidget* control)
{
    return control ? static_cast<TAlign>(control->property("RQAlign").toInt()) : alNone;
}

void SetControlAlign(QWidget* control, TAlign align)
{
    if (!control || GetControlAlign(control) == align) {
        return;
    }
    const QRect bounds = control->geometry();
    control->setProperty("RQAlign", static_cast<int>(align));
    if (align == alNone) {
        control->setGeometry(bounds);
    }
    if (QWidget* parent = control->parentWidget(); parent && parent->layout()) {
        // The layout is run directly instead of waiting for a posted layout request, so the new
        // places hold on return.
        parent->layout()->invalidate();
        parent->layout()->setGeometry(parent->rect());
    }
}
