/*
 * Provides the modal windows for choosing worklist entries, picking a destination and querying an
 * archive, and the functions that hook them into the network classes. The Bind functions store a
 * callback that builds a form on the stack and runs it, so a form lives for one call only. The
 * worklist form leaves its result in the control, the destination form returns a 1-based number,
 * and the query form works directly on its control while open. In the worklist and study tables
 * the row number is also the index into the data behind it, so the rows must stay in that order.
 */
#include "dicomnet/qt/DcmNetDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace {
// Makes a read-only table in which a click selects a whole row. The number of headers sets the
// number of columns, so a caller's header list must match the columns it fills.
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers)
{
    auto* table = new QTableWidget(parent);
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The item has no owner until setItem hands it to a table, which then deletes it.
QTableWidgetItem* Cell(const std::string& text) { return new QTableWidgetItem(QString::fromStdString(text)); }
}  // namespace

// ---- Worklist ----

TFormWorklistDialog::TFormWorklistDialog(TDcmWorklist& worklist, TDcmtkWorklistControl& control, QWidget* parent)
    : QDialog(parent), Worklist(worklist), Control(control)
{
    setWindowTitle(tr("Worklist"));
    setMinimumSize(500, 300);
    resize(774, 383);
    auto* layout = new QVBoxLayout(this);
    TableItems = MakeTable(
        this, {tr("Patient's Name"), tr("Patient ID"), tr("Date"), tr("Time"), tr("Modality"), tr("Description")});
    TableItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(TableItems, 1);
    auto* buttons = new QHBoxLayout;
    ButtonRequery = new QPushButton(tr("Requery"), this);
    buttons->addWidget(ButtonRequery);
    buttons->addStretch(1);
    ButtonUse = new QPushButton(tr("Use"), this);
    ButtonUse->setDefault(true);
    ButtonClose = new QPushButton(tr("Close"), this);
    buttons->addWidget(ButtonUse);
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);
    // The table is filled from the control's entries after the requery, whatever its outcome, so
    // it shows what the control holds now.
    connect(ButtonRequery, &QPushButton::clicked, this, [this] {
        Worklist.Requery();
        FillItems();
    });
    connect(ButtonUse, &QPushButton::clicked, this, [this] {
        // The set puts the rows in ascending order whatever order they were clicked in: choosing
        // row 4 and then row 1 passes {1, 4}.
        std::set<int> rows;
        for (const QModelIndex& index : TableItems->selectionModel()->selectedRows())
            rows.insert(index.row());
        // The choice must be in the control before the dialog closes, because BindWorklistDialog
        // ignores the result of exec. The flag tells a choice (true) from closing without one
        // (false).
        Control.SetSelection(std::vector<int>(rows.begin(), rows.end()), true);
        accept();
    });
    connect(ButtonClose, &QPushButton::clicked, this, [this] {
        Control.SetSelection({}, false);
        reject();
    });
    FillItems();
}

// Rebuilds the rows in the order of the control's entries, which lets the Use button pass row
// numbers as entry indexes. Setting an item deletes the one that was in the cell, so this can run
// again after a requery.
void TFormWorklistDialog::FillItems()
{
    const auto& entries = Control.GetEntries();
    TableItems->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const auto& e = entries[static_cast<std::size_t>(row)];
        TableItems->setItem(row, 0, Cell(e.PatientName));
        TableItems->setItem(row, 1, Cell(e.PatientId));
        TableItems->setItem(row, 2, Cell(e.ScheduledDate));
        TableItems->setItem(row, 3, Cell(e.ScheduledTime));
        TableItems->setItem(row, 4, Cell(e.Modality));
        TableItems->setItem(row, 5, Cell(e.Description));
    }
    // With no entries there is nothing to use; a later requery that finds some enables the button
    // again.
    ButtonUse->setEnabled(!entries.empty());
}

// The worklist's busy state ends when the window appears, not when it is constructed, so it still
// covers the building and filling of the form.
void TFormWorklistDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Worklist.SetBusy(false);
}

// The callback keeps a reference to the control, which must outlive the worklist's use of it. It
// returns when the dialog closes; the selection is then read from the control.
void BindWorklistDialog(TDcmWorklist& worklist, TDcmtkWorklistControl& control)
{
    worklist.ShowDialog = [&control](TDcmWorklist* owner) {
        TFormWorklistDialog form(*owner, control);
        form.exec();
    };
}

// ---- Destination ----

TFormDestinationDialog::TFormDestinationDialog(const std::vector<TDcmNetNode>& nodes, int current, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Destination"));
    auto* layout = new QVBoxLayout(this);
    ListDestinations = new QListWidget(this);
    for (const auto& node : nodes)
        ListDestinations->addItem(
            QString::fromStdString(node.Title + " (" + node.Host + ":" + std::to_string(node.Port) + ")"));
    // Positions are 1-based for the caller and 0-based in the list, so a current of 2 marks row 1.
    // A value outside the list, such as 0, sets no row.
    if (current >= 1 && current <= static_cast<int>(nodes.size()))
        ListDestinations->setCurrentRow(current - 1);
    layout->addWidget(ListDestinations);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click makes its row the current one and accepts, with the same result as selecting
    // it and pressing OK.
    connect(ListDestinations, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Turns the list's row back into the caller's 1-based number: row 1 gives 2, and no current row
// gives 0.
int TFormDestinationDialog::GetChosen() const
{
    return ListDestinations->currentRow() >= 0 ? ListDestinations->currentRow() + 1 : 0;
}

// The returned function gives 0 both for a cancelled dialog and for OK without a current row, so
// callers need to test for one value only.
std::function<int(const std::vector<TDcmNetNode>&, int)> DestinationDialogOfForm()
{
    return [](const std::vector<TDcmNetNode>& nodes, int current) {
        TFormDestinationDialog form(nodes, current);
        return form.exec() == QDialog::Accepted ? form.GetChosen() : 0;
    };
}

// ---- Query/retrieve ----

TFormQueryRetrieve::TFormQueryRetrieve(TDcmtkQRControl& control, TDcmQR& owner, QWidget* parent)
    : QDialog(parent), Control(control), Owner(owner)
{
    setWindowTitle(tr("Query/Retrieve"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EditPatientId = new QLineEdit(this);
    EditPatientName = new QLineEdit(this);
    form->addRow(tr("Patient ID"), EditPatientId);
    form->addRow(tr("Patient's Name"), EditPatientName);
    layout->addLayout(form);
    TableStudies = MakeTable(this, {tr("Patient's Name"), tr("Patient ID"), tr("Study Date"), tr("Description")});
    TableStudies->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(TableStudies, 1);
    LabelMessage = new QLabel(this);
    layout->addWidget(LabelMessage);
    auto* buttons = new QHBoxLayout;
    ButtonFind = new QPushButton(tr("Find"), this);
    ButtonFind->setDefault(true);
    ButtonRetrieve = new QPushButton(tr("Retrieve"), this);
    auto* close = new QPushButton(tr("Close"), this);
    buttons->addWidget(ButtonFind);
    buttons->addWidget(ButtonRetrieve);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(ButtonFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(ButtonRetrieve, &QPushButton::clicked, this, [this] { Retrieve(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The storage SCP's notifications arrive on its thread: shown on ours.
    // The event is changed while the owner is not subscribed, so that no
    // notification reads it meanwhile.
    const bool subscribed = Owner.UnregisterFromStorageScp();
    QPointer<QLabel> label = LabelMessage;
    // Runs on the storage SCP's thread, so it must not touch a widget itself. It copies the text
    // and colour and leaves the label to the queued call.
    Owner.OnMessage = [label](TDcmQR*, const std::string& message, std::uint32_t color) {
        const QString text = QString::fromStdString(message);
        // The lowest byte is red and the third is blue: 0x00FF8000 gives red 0, green 128, blue
        // 255, which the style sheet gets as #0080ff.
        const QColor qcolor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        // The label is the context object, so the queued call runs on the label's thread and is
        // dropped if the label is destroyed first.
        QMetaObject::invokeMethod(
            label.data(),
            [label, text, qcolor] {
                if (label) {
                    label->setStyleSheet(QString("color: %1").arg(qcolor.name()));
                    label->setText(text);
                }
            },
            Qt::QueuedConnection);
    };
    // Subscribes again only if the owner was subscribed before, so opening the dialog does not
    // start notifications by itself.
    if (subscribed)
        Owner.RegisterWithStorageScp();
    // Stays off until Find has a study to offer.
    ButtonRetrieve->setEnabled(false);
}

TFormQueryRetrieve::~TFormQueryRetrieve()
{
    // No notification is on its way to the label once this returns.
    Owner.UnregisterFromStorageScp();
    // Cleared only after unsubscribing, for the same reason as in the constructor: the SCP's
    // thread must not read the handler while it changes.
    Owner.OnMessage = nullptr;
}

void TFormQueryRetrieve::Find()
{
    std::string details;
    bool stopped = false;
    // The old rows go before the query starts. If it fails, the table stays empty and has no
    // current row, so Retrieve does nothing.
    TableStudies->setRowCount(0);
    if (!Control.FindStudies(EditPatientId->text().toStdString(), EditPatientName->text().toStdString(), Studies,
                             details, &stopped)) {
        LabelMessage->setText(tr("Query failed. ") + QString::fromStdString(details));
        ButtonRetrieve->setEnabled(false);
        return;
    }
    TableStudies->setRowCount(static_cast<int>(Studies.size()));
    for (int row = 0; row < static_cast<int>(Studies.size()); ++row) {
        // Row n shows Studies[n], and Retrieve takes the study by the same index.
        const auto& s = Studies[static_cast<std::size_t>(row)];
        TableStudies->setItem(row, 0, Cell(s.PatientName));
        TableStudies->setItem(row, 1, Cell(s.PatientId));
        TableStudies->setItem(row, 2, Cell(s.StudyDate));
        TableStudies->setItem(row, 3, Cell(s.StudyDescription));
    }
    // Selecting the first row also makes it the current one, so Retrieve works at once without a
    // click in the table.
    if (!Studies.empty())
        TableStudies->selectRow(0);
    // A query stopped at the bound says how many answers it kept.
    LabelMessage->setText(stopped ? tr("%1 studies found. The query was stopped there; further answers were not kept.")
                                        .arg(Studies.size())
                                  : tr("%1 studies found.").arg(Studies.size()));
    ButtonRetrieve->setEnabled(!Studies.empty());
}

// Retrieves the study of the current row by its instance UID. The row is checked against Studies
// first, which covers an empty table, where it is -1.
void TFormQueryRetrieve::Retrieve()
{
    const int row = TableStudies->currentRow();
    if (row < 0 || row >= static_cast<int>(Studies.size()))
        return;
    int completed = 0;
    std::string details;
    if (Control.RetrieveStudy(Studies[static_cast<std::size_t>(row)].StudyInstanceUid, completed, details))
        LabelMessage->setText(tr("%1 images retrieved.").arg(completed));
    else
        LabelMessage->setText(tr("Retrieve failed. ") + QString::fromStdString(details));
}

// The callback refers to the owner, which must outlive the control's use of it, and gets the
// control as its argument. It returns 1 however the dialog was closed.
void BindQueryRetrieveDialog(TDcmtkQRControl& control, TDcmQR& owner)
{
    control.ShowDialog = [&owner](TDcmtkQRControl* self, const std::string& patientId, const std::string& name) {
        TFormQueryRetrieve form(*self, owner);
        form.EditPatientId->setText(QString::fromStdString(patientId));
        form.EditPatientName->setText(QString::fromStdString(name));
        // Given a patient ID or a name, the search starts by itself; with both empty the dialog
        // waits for the Find button. The call is queued so that it runs inside the event loop of
        // exec, not before it, while the form on the stack is still alive.
        if (!patientId.empty() || !name.empty())
            QMetaObject::invokeMethod(
                &form, [&form] { form.Find(); }, Qt::QueuedConnection);
        form.exec();
        return 1;
    };
}
