/*
 * Runs a modal list of archive media and turns its buttons into a yes or no for the caller.
 * Execute builds the form on the stack around its own Selection member, which the form holds by
 * reference, so whatever the selection keeps of the choice outlives the window. Both restore
 * buttons pass the row and the check box to the selection, and Apply turns its answer into a
 * message, a close or nothing. Abort reaches the running window through form_, which Execute sets
 * and clears.
 */
#include "options/qt/RestoreMediaSelector.h"

#include "controls/qt/QtText.h"
#include "controls/qt/RQDialogs.h"
#include "settings/Translator.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {


}  // namespace

TFormRestoreMediaSelector::TFormRestoreMediaSelector(TRQRestoreMediaSelection& selection, QWidget* parent)
    : QDialog(parent), Selection(selection)
{
    setObjectName("TFormRestoreMediaSelector");
    setWindowTitle(TranslatedText("Select media"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(480, 200);
    BrowseFolder = [this] {
        // The browser's prompt names what is asked for.
        return QFileDialog::getExistingDirectory(this, TranslatedText("Select folder")).toStdString();
    };
    ShowInformation = [](const std::string& text) { ShowInformationDialog(text); };

    auto* grid = new QGridLayout(this);
    ListViewMedia = new QTreeWidget(this);
    ListViewMedia->setRootIsDecorated(false);
    ListViewMedia->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewMedia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewMedia->setHeaderLabels({TranslatedText("Label"), TranslatedText("Created"), TranslatedText("Path")});
    ListViewMedia->header()->setMinimumSectionSize(50);
    ListViewMedia->setColumnWidth(0, 130);
    ListViewMedia->setColumnWidth(1, 90);
    ListViewMedia->setColumnWidth(2, 160);
    CheckBoxDoNotCopy = new QCheckBox(TranslatedText("Do not copy image back to database"), this);
    ButtonRestore = new QPushButton(TranslatedText("Restore"), this);
    ButtonRestore->setDefault(true);
    ButtonRestoreFrom = new QPushButton(TranslatedText("Restore from"), this);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    auto* buttons = new QVBoxLayout();
    buttons->addWidget(ButtonRestore);
    buttons->addWidget(ButtonRestoreFrom);
    buttons->addWidget(ButtonCancel);
    buttons->addStretch(1);
    grid->addWidget(ListViewMedia, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(CheckBoxDoNotCopy, 1, 0, 1, 2);
    grid->addWidget(new QSizeGrip(this), 2, 1, Qt::AlignRight | Qt::AlignBottom);
    connect(ButtonRestore, &QPushButton::clicked, this, [this] { ButtonRestoreClick(); });
    connect(ButtonRestoreFrom, &QPushButton::clicked, this, [this] { ButtonRestoreFromClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(560, 260);
    // Without the check box the window gives up its row: a size hint 20 high leaves 260 - 20 - 8 =
    // 232.
    if (!Selection.ShowCopySelection) {
        CheckBoxDoNotCopy->hide();
        resize(width(), height() - CheckBoxDoNotCopy->sizeHint().height() - 8);
    }
    CheckBoxDoNotCopy->setChecked(Selection.OpenOnly);
    // Rows keep the order of MediaList and are not sorted, so a row number names the same medium
    // in both.
    for (const TRQMediaRecord& medium : Selection.MediaList)
        new QTreeWidgetItem(ListViewMedia, QStringList{ToQString(medium.Label), ToQString(medium.Created), ToQString(medium.Path)});
    // Preselecting the first row lets Restore work at once; an empty list has no current item and
    // yields row -1.
    if (ListViewMedia->topLevelItemCount() > 0)
        ListViewMedia->setCurrentItem(ListViewMedia->topLevelItem(0));
}

// Only aChosen closes the window. An answer other than the two tested here leaves it open without
// a message.
void TFormRestoreMediaSelector::Apply(TRQRestoreMediaSelection::TAnswer answer)
{
    if (answer == TRQRestoreMediaSelection::aNoSelection) {
        if (ShowInformation)
            ShowInformation(Translate(TRQRestoreMediaSelection::NoSelectionMessage()));
    } else if (answer == TRQRestoreMediaSelection::aChosen) {
        accept();
    }
}

// The current item can be deselected and still be current, so both are checked; -1 stands for no
// selection.
static int SelectedRow(QTreeWidget* list)
{
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->indexOfTopLevelItem(item) : -1;
}

void TFormRestoreMediaSelector::ButtonRestoreClick()
{
    Apply(Selection.Restore(SelectedRow(ListViewMedia), CheckBoxDoNotCopy->isChecked()));
}

void TFormRestoreMediaSelector::ButtonRestoreFromClick()
{
    const int row = SelectedRow(ListViewMedia);
    // Checked before browsing, so that nobody picks a folder for a missing row.
    if (!Selection.ValidRow(row)) {
        Apply(TRQRestoreMediaSelection::aNoSelection);
        return;
    }
    // A cancelled browser and an unset BrowseFolder both arrive at RestoreFrom as an empty folder.
    const std::string folder = BrowseFolder ? BrowseFolder() : std::string();
    Apply(Selection.RestoreFrom(row, CheckBoxDoNotCopy->isChecked(), folder));
}

TRQRestoreMediaSelector::TRQRestoreMediaSelector() = default;

TRQRestoreMediaSelector::~TRQRestoreMediaSelector() = default;

bool TRQRestoreMediaSelector::Execute()
{
    bool result = false;
    try {
        TFormRestoreMediaSelector form(Selection);
        form_ = &form;
        // The zero timer fires inside exec(), when the form is up. OnFormShown is tested again
        // because it may be cleared in between.
        if (OnFormShown)
            QTimer::singleShot(0, &form, [this, &form] {
                if (OnFormShown)
                    OnFormShown(form);
            });
        result = form.exec() == QDialog::Accepted;
    } catch (...) {
        result = false;
    }
    form_ = nullptr;
    return result;
}

bool TRQRestoreMediaSelector::Abort()
{
    // 3 is not QDialog::Accepted, so the interrupted Execute answers false.
    if (form_)
        form_->done(3);
    return true;
}
