#include "controls/qt/ColumnPanel.h"

#include "controls/AlignLayout.h"
#include "controls/qt/ControlAlign.h"

#include <QResizeEvent>

TColumnPanel::TColumnPanel(QWidget* parent) : QFrame(parent)
{
    SetControlAlign(this, alLeft);
}

void TColumnPanel::SetWidthPercentage(int value)
{
    widthPercentage_ = ClampWidthPercentage(value);
}

TMultiColumnPanel::TMultiColumnPanel(QWidget* parent) : QFrame(parent)
{
    new TRQAlignLayout(this);
}

namespace {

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
            if (column && !column->isHidden() && (column->AutoSize || GetControlAlign(column) == alLeft)) {
                contents.push_back(ContentHeight(column, column->BorderWidth, column->BevelWidth));
            }
        }
        height = AdjustedPanelHeight(height, contents, BorderWidth, BevelWidth, minimumHeight());
    }
    arranging_ = true;
    setGeometry(left, top, width, height);
    arranging_ = false;
    ArrangeColumns();
}

void TMultiColumnPanel::ArrangeColumns()
{
    std::vector<TRQColumnInfo> columns;
    std::vector<QWidget*> widgets;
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
