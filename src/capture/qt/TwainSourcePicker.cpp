/*
 * Shows the given TWAIN identities in a modal list and returns the row the user accepted. Rows are
 * added in the order of the vector and never sorted, so a row number is also the index into that
 * vector, which Pick relies on.
 */
#include "capture/qt/TwainSourcePicker.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "settings/Translator.h"

namespace {

// Stops at 34 characters, so a name that fills the array without a terminating zero is not read
// past its end.
QString Field(const char (&text)[34]) { return QString::fromUtf8(text, static_cast<int>(strnlen(text, 34))); }

}  // namespace

TTwainSourcePicker::TTwainSourcePicker(const std::vector<TW_IDENTITY>& sources, QWidget* parent) : QDialog(parent)
{
    setObjectName("TwainSourcePicker");
    setWindowTitle(QString::fromStdString(Translate("Select Source")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString(Translate("Sources:")), this));
    List = new QListWidget(this);
    for (const TW_IDENTITY& s : sources) {
        QString text = Field(s.ProductName);
        // If either part is empty, trimming removes the joining space; if both are, no brackets
        // are added.
        const QString maker = (Field(s.Manufacturer) + " " + Field(s.ProductFamily)).trimmed();
        if (!maker.isEmpty()) {
            text += "  (" + maker + ")";
        }
        List->addItem(text);
    }
    layout->addWidget(List);
    auto* buttons = new QDialogButtonBox(this);
    SelectButton = buttons->addButton(QString::fromStdString(Translate("Select")), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromStdString(Translate("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(List, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(List, &QListWidget::currentRowChanged, this, [this](int row) { SelectButton->setEnabled(row >= 0); });
    if (!sources.empty()) {
        List->setCurrentRow(0);
    }
    // An empty list never changes its current row, so the handler above would not disable the
    // button.
    SelectButton->setEnabled(!sources.empty());
    resize(360, 260);
}

int TTwainSourcePicker::GetChosen() const { return List->currentRow(); }

void TTwainSourcePicker::SetChosen(int index) { List->setCurrentRow(index); }

bool TTwainSourcePicker::Pick(const std::vector<TW_IDENTITY>& sources, std::size_t& chosen)
{
    TTwainSourcePicker picker(sources);
    // A negative row means nothing is selected. On false, chosen keeps its old value.
    if (picker.exec() != QDialog::Accepted || picker.GetChosen() < 0) {
        return false;
    }
    chosen = static_cast<std::size_t>(picker.GetChosen());
    return true;
}
