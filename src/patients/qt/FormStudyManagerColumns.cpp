/*
 * Lets the user tick which columns the study list shows and drag them into another order. The
 * dialog works on its own copy, columns_, and line i of the list stands for column i at all times,
 * so each change to one is made to the other as well. Ticks and moves go into the copy at once;
 * the caller reads it back after OK. Size and position are loaded on request and saved whenever
 * the dialog ends.
 */
#include "patients/qt/FormStudyManagerColumns.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "settings/Translator.h"

TFormStudyManagerColumns::TFormStudyManagerColumns(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormStudyManagerColumns");
    setWindowTitle(QString::fromStdString(Translate("Study manager columns")));
    setMinimumSize(260, 200);
    resize(344, 216);
    auto* layout = new QHBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("CheckListBox");
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout();
    ok_ = new QPushButton(QString::fromStdString(Translate("OK")), this);
    ok_->setObjectName("ButtonOK");
    ok_->setDefault(true);
    ok_->setFixedSize(80, 24);
    cancel_ = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
    cancel_->setObjectName("ButtonCancel");
    cancel_->setFixedSize(80, 24);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Checking a line shows or hides its column.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
        if (filling_) {
            return;
        }
        // The signal does not say what changed, so all lines are read again. Both counts limit the
        // loop.
        for (int i = 0; i < list_->count() && i < columns_.GetCount(); ++i) {
            columns_.GetColumn(i)->SetVisible(list_->item(i)->checkState() == Qt::Checked);
        }
    });
}

void TFormStudyManagerColumns::SetColumns(const TRQStudyManagerColumnList& columns)
{
    columns_.Assign(columns);
    FillList();
}

void TFormStudyManagerColumns::FillList()
{
    // Each new item sends itemChanged from setFlags, before its tick is set. Without the flag the
    // handler would take the column for unticked and hide it, and GetVisible below would then read
    // false.
    filling_ = true;
    list_->clear();
    for (int i = 0; i < columns_.GetCount(); ++i) {
        const TRQStudyManagerColumn* c = columns_.GetColumn(i);
        auto* item = new QListWidgetItem(QString::fromStdString(Translate(c->Caption)), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(c->GetVisible() ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void TFormStudyManagerColumns::showEvent(QShowEvent* event)
{
    // Loses no input, because ticks and moves are already in columns_.
    FillList();
    QDialog::showEvent(event);
}

void TFormStudyManagerColumns::MoveLine(int from, int target)
{
    const int count = list_->count();
    // Here target is a line index, or the line count for a drop below the last line. Moving a line
    // onto itself, or the last line past the end, changes nothing.
    if (from < 0 || from >= count || target == from || (from == count - 1 && target >= count)) {
        return;
    }
    const int destination = std::min(target, count - 1);
    filling_ = true;
    QListWidgetItem* item = list_->takeItem(from);
    list_->insertItem(destination, item);
    list_->setCurrentItem(item);
    filling_ = false;
    // Uses the same two numbers as the list, which keeps line i and column i together.
    columns_.MoveColumn(from, destination);
}

bool TFormStudyManagerColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            // Only lines of this list may be dropped; anything dragged in from elsewhere is
            // refused.
            if (drag->source() != list_) {
                drag->ignore();
                return true;
            }
            if (dragIndex_ < 0) {
                // Notes the dragged line once, when the drag comes in; leaving or dropping resets
                // it to -1 for the next drag.
                dragIndex_ = list_->currentRow();
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QListWidgetItem* over = list_->itemAt(drop->position().toPoint());
            const int target = over ? list_->row(over) : list_->count();
            const int from = dragIndex_ >= 0 ? dragIndex_ : list_->currentRow();
            dragIndex_ = -1;
            // The drop is ours: the line and its column move together.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            MoveLine(from, target);
            return true;
        } else if (event->type() == QEvent::DragLeave) {
            dragIndex_ = -1;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormStudyManagerColumns::LoadPlacement(TRQIniWrapperType store, const std::string& section)
{
    QRect screen(0, 0, 1920, 1080);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        screen = s->availableGeometry();
    }
    // Centred by default: an available area of 1920 by 1080 gives left 784 and top 418.
    TRQSizeInfo placement((screen.width() - 352) / 2, (screen.height() - 243) / 2, 352, 243, false);
    // Kept for SavePlacement, which writes to the same store and section. With an empty section
    // nothing is read or written.
    store_ = store;
    section_ = section;
    if (!section.empty()) {
        if (TRQIniWrapperPtr ini = GetIniWrapper(store); ini.Get()) {
            const TRQSizeInfo defaults = placement;
            ini->ReadSizeInfo(section, "ColumnsDialog", placement, defaults);
        }
    }
    // Stored sizes below the minimum are raised to 260 by 200. The normal bounds are set before
    // maximizing, so restoring the window returns to them.
    setGeometry(placement.Left, placement.Top, std::max(placement.Width, 260), std::max(placement.Height, 200));
    if (placement.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TFormStudyManagerColumns::SavePlacement()
{
    if (section_.empty()) {
        return;
    }
    TRQIniWrapperPtr ini = GetIniWrapper(store_);
    if (!ini.Get()) {
        return;
    }
    // A maximized form keeps the bounds it had before.
    const bool maximized = isMaximized();
    const QRect bounds = maximized ? normalGeometry() : geometry();
    ini->WriteSizeInfo(section_, "ColumnsDialog",
                       TRQSizeInfo(bounds.x(), bounds.y(), bounds.width(), bounds.height(), maximized));
}

void TFormStudyManagerColumns::done(int result)
{
    // OK, Cancel and Escape all end up here, so the placement is saved whatever the result, and
    // while the dialog is still open.
    SavePlacement();
    QDialog::done(result);
}
