#pragma once
// A list's item delegate that draws the default entry bold and the others as
// any list item draws them (the template lists: the template select dialog's
// and the full-mouth form's).

#include <QStyledItemDelegate>

#include <functional>
#include <utility>

class TDefaultBoldDelegate : public QStyledItemDelegate {
public:
    // `defaultRow` answers the row of the default entry when an item is drawn.
    TDefaultBoldDelegate(QObject* parent, std::function<int()> defaultRow)
        : QStyledItemDelegate(parent), DefaultRow(std::move(defaultRow))
    {
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(index.row() == DefaultRow());
    }

private:
    std::function<int()> DefaultRow;
};
