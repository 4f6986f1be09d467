/*
 * A combo box and a read-only line edit lie in one stacked layout, and the page in front is itself
 * the read-only state. ComboBoxChange copies the combo's text into the field and then fires
 * OnChange; the combo's text signal leads there when the user edits. SetItemIndex and Clear block
 * that signal and call ComboBoxChange once themselves, while SetItems and SetText block it and
 * leave the field and the handler alone.
 */
#include "controls/qt/ComboBox.h"

#include "controls/qt/QtColors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedLayout>

TRQComboBox::TRQComboBox(QWidget* parent)
    : QWidget(parent), combo_(new QComboBox(this)), field_(new QLineEdit(this)), stack_(new QStackedLayout(this))
{
    resize(100, 21);
    combo_->setEditable(true);
    field_->setReadOnly(true);
    stack_->addWidget(field_);
    stack_->addWidget(combo_);
    stack_->setCurrentWidget(field_);
    SetEditingColor(editingColor_);
    SetReadOnlyColor(readOnlyColor_);
    connect(combo_, &QComboBox::currentTextChanged, this, [this]() { ComboBoxChange(); });
}

std::vector<std::string> TRQComboBox::GetItems() const
{
    std::vector<std::string> items;
    for (int i = 0; i < combo_->count(); ++i) {
        items.push_back(combo_->itemText(i).toStdString());
    }
    return items;
}

void TRQComboBox::SetItems(const std::vector<std::string>& items)
{
    QSignalBlocker block(combo_);
    // The text is saved because clear() also empties the edit line. Adding the first item to an
    // empty combo selects it, so the index is set back to -1 before the text returns. A
    // select-only combo ends with nothing selected.
    const QString text = combo_->currentText();
    combo_->clear();
    for (const std::string& item : items) {
        combo_->addItem(QString::fromStdString(item));
    }
    combo_->setCurrentIndex(-1);
    if (combo_->isEditable()) {
        combo_->setEditText(text);
    }
}

std::string TRQComboBox::GetText() const
{
    return combo_->currentText().toStdString();
}

void TRQComboBox::SetText(const std::string& text)
{
    if (GetSelectOnly()) {
        return;
    }
    QSignalBlocker block(combo_);
    combo_->setEditText(QString::fromStdString(text));
}

bool TRQComboBox::GetSelectOnly() const
{
    return !combo_->isEditable();
}

void TRQComboBox::SetSelectOnly(bool selectOnly)
{
    if (!selectOnly) {
        combo_->setEditable(true);
        return;
    }
    // Typed text that belongs to no item cannot be kept in a select-only combo. It is removed
    // first, and the handler hears of it once.
    if (combo_->currentIndex() < 0 && !combo_->currentText().isEmpty()) {
        {
            QSignalBlocker block(combo_);
            combo_->setEditText(QString());
        }
        ComboBoxChange();
    }
    QSignalBlocker block(combo_);
    // The index is read before the edit line goes and is set again afterwards, so the selected
    // item survives the switch.
    const int index = combo_->currentIndex();
    combo_->setEditable(false);
    combo_->setCurrentIndex(index);
}

bool TRQComboBox::GetReadOnly() const
{
    return stack_->currentWidget() == field_;
}

void TRQComboBox::SetReadOnly(bool readOnly)
{
    // The casts give both branches one type, which the conditional operator needs.
    stack_->setCurrentWidget(readOnly ? static_cast<QWidget*>(field_) : static_cast<QWidget*>(combo_));
}

void TRQComboBox::SetEditingColor(TColor color)
{
    editingColor_ = color;
    QPalette pal = combo_->palette();
    pal.setColor(QPalette::Base, TColorToQColor(color, pal));
    combo_->setPalette(pal);
}

void TRQComboBox::SetReadOnlyColor(TColor color)
{
    readOnlyColor_ = color;
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Base, TColorToQColor(color, pal));
    field_->setPalette(pal);
}

int TRQComboBox::GetItemIndex() const
{
    return combo_->currentIndex();
}

void TRQComboBox::SetItemIndex(int index)
{
    // Choosing the current index again fires no OnChange.
    if (index == combo_->currentIndex()) {
        return;
    }
    {
        QSignalBlocker block(combo_);
        combo_->setCurrentIndex(index);
    }
    ComboBoxChange();
}

void TRQComboBox::Clear()
{
    {
        QSignalBlocker block(combo_);
        combo_->clear();
        combo_->setEditText(QString());
    }
    ComboBoxChange();
}

void TRQComboBox::ComboBoxChange()
{
    // The field is updated before the handler runs, so a handler that calls ReadOnlyText gets the
    // new text.
    field_->setText(combo_->currentText());
    if (OnChange) {
        OnChange(this);
    }
}

std::string TRQComboBox::ReadOnlyText() const
{
    return field_->text().toStdString();
}
