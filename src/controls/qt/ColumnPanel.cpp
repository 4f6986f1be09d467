/*
 * Two frames work together here: a left-aligned column that can size itself to its children, and a
 * container that computes the widths of its left-aligned children and lets its alignment layout
 * put them side by side. The column follows its children through an event filter installed on
 * them, which leads back to FitToContent. The container arranges on a resize event or a SetBounds
 * call, and arranging_ keeps one SetBounds call from arranging twice.
 */
#include "controls/qt/ColumnPanel.h"

#include "controls/AlignLayout.h"
#include "controls/qt/ControlAlign.h"

#include <QChildEvent>
#include <QResizeEvent>

TColumnPanel::TColumnPanel(QWidget* parent) : QFrame(parent)
{
    SetControlAlign(this, alLeft);
}

void TColumnPanel::SetWidthPercentage(int value)
{
    widthPercentage_ = ClampWidthPercentage(value);
}

void TColumnPanel::SetAutoSize(bool value)
{
    if (value == autoSize_) {
        return;
    }
    // The flag must be set before FitToContent runs, as that returns at once while it is false.
    autoSize_ = value;
    if (autoSize_) {
        // Children that were added while AutoSize was off have no filter yet. Installing it again
        // on a child that has one does not double it.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            child->installEventFilter(this);
        }
        FitToContent();
    }
}

// With children ending at x = 80 and x = 120, a BorderWidth of 2 and no bevel, a left-aligned
// panel becomes 122 wide and keeps its height. Without visible children it shrinks to the frame
// alone.
void TColumnPanel::FitToContent()
{
    if (!autoSize_) {
        return;
    }
    int right = 0;
    int bottom = 0;
    for (const QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isVisibleTo also counts children of a panel that is not on screen yet, so the size is
        // right before the first show.
        if (child->isVisibleTo(this)) {
            right = std::max(right, child->x() + child->width());
            bottom = std::max(bottom, child->y() + child->height());
        }
    }
    const int frame = BorderWidth + BevelWidth;
    const TAlign align = GetControlAlign(this);
    const int newWidth = (align == alNone || align == alLeft || align == alRight) ? right + frame : width();
    const int newHeight = (align == alNone || align == alTop || align == alBottom) ? bottom + frame : height();
    // A resize can move children and so come back here through eventFilter; the comparison ends
    // that once the size fits.
    if (newWidth != width() || newHeight != height()) {
        resize(newWidth, newHeight);
    }
}

bool TColumnPanel::event(QEvent* event)
{
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        if (autoSize_) {
            if (event->type() == QEvent::ChildAdded) {
                // ChildAdded can arrive while the child is still being constructed, before it has
                // its final size. The filter reports its later moves and resizes.
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            }
            FitToContent();
        }
    }
    return handled;
}

bool TColumnPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Filters stay installed when AutoSize is switched off or a child gets another parent, so both
    // conditions are tested for each event.
    if (autoSize_ && watched->parent() == this) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            FitToContent();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

TMultiColumnPanel::TMultiColumnPanel(QWidget* parent) : QFrame(parent)
{
    // Given as the parent, the panel owns the layout. The layout places only widgets that were
    // added to it.
    new TRQAlignLayout(this);
}

namespace {

// A child at y = 10 with height 40 and widths of 1 and 1 give 52; a column without shown children
// gives 2.
int ContentHeight(const QWidget* panel, int borderWidth, int bevelWidth)
{
    int bottom = 0;
    for (const QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden()) {
            bottom = std::max(bottom, child->y() + child->height());
        }
    }
    return bottom + borderWidth + bevelWidth;
}

}  // namespace

void TMultiColumnPanel::SetBounds(int left, int top, int width, int height)
{
    if (AdjustHeight) {
        std::vector<int> contents;
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* column = qobject_cast<TColumnPanel*>(child);
            if (column && !column->isHidden() && (column->GetAutoSize() || GetControlAlign(column) == alLeft)) {
                contents.push_back(ContentHeight(column, column->BorderWidth, column->BevelWidth));
            }
        }
        height = AdjustedPanelHeight(height, contents, BorderWidth, BevelWidth, minimumHeight());
    }
    // setGeometry can call resizeEvent before it returns. The flag suppresses the arranging there,
    // and the explicit call below also covers a move without a change of size.
    arranging_ = true;
    setGeometry(left, top, width, height);
    arranging_ = false;
    ArrangeColumns();
}

void TMultiColumnPanel::ArrangeColumns()
{
    std::vector<TRQColumnInfo> columns;
    std::vector<QWidget*> widgets;
    // columns and widgets grow in step, so widths[i] belongs to widgets[i]. A left-aligned child
    // that is no TColumnPanel is entered with a percentage of 0.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (GetControlAlign(child) != alLeft) {
            continue;
        }
        auto* column = qobject_cast<TColumnPanel*>(child);
        columns.push_back(TRQColumnInfo{column != nullptr, column ? column->GetWidthPercentage() : 0});
        widgets.push_back(child);
    }
    std::vector<int> widths;
    if (!ColumnWidths(width(), BorderWidth, BevelWidth, columns, widths)) {
        return;
    }
    // The widths must be set before the layout runs, because TRQAlignLayout starts from the
    // current geometry of each widget.
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        widgets[i]->resize(widths[i], widgets[i]->height());
    }
    if (layout()) {
        layout()->setGeometry(contentsRect().marginsRemoved(QMargins(BorderWidth + BevelWidth, BorderWidth + BevelWidth,
                                                                     BorderWidth + BevelWidth,
                                                                     BorderWidth + BevelWidth)));
    }
}

void TMultiColumnPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (!arranging_) {
        ArrangeColumns();
    }
}
