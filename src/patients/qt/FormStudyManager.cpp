/*
 * Builds the window that lists a patient's studies and turns clicks, keys and window moves into
 * calls on the owning manager. The model decides cell texts, row order, icons and usable buttons;
 * the code here copies those answers into the tree list and reads column widths and the selection
 * back. Items carry the index of their row in the model, which stays the same when the list is
 * sorted, so display position and model row must not be mixed up. The flags rebuilding_, placing_
 * and disposing_ keep changes made by the code itself from being taken for the user's.
 */
#include "patients/qt/FormStudyManager.h"

#include "controls/qt/QtText.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/qt/QtColors.h"
#include "controls/qt/RQHint.h"
#include "patients/PatientErrors.h"
#include "patients/qt/FormStudyManagerColumns.h"
#include "patients/qt/PatientEditorSlots.h"
#include "settings/Translator.h"

namespace {

// Errors of the window's commands go to the error dialog.
template <class Body>
void Guard(const char* function, Body&& body)
{
    GuardedSlot("TRQStudyManager", function, [](TRQError& error) { ShowPatientErrorDialog(error); }, body);
}


// Item data role that holds the item's index into the model's rows. It is set on column 0 only, so
// a reader must ask column 0 whatever cell it starts from.
constexpr int kRowRole = Qt::UserRole + 1;

// The 12 x 12 state pictures: 0 active study, 1 sort ascending, 2 sort
// descending, 3 active study opened read-only.
QIcon StateImage(int index)
{
    QPixmap pixmap(12, 12);
    // Starts transparent, so an index without a case gives an empty picture. Callers test for a
    // negative index first and use a null icon then.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
        p.setPen(QPen(QColor(0, 96, 0), 1));
        p.setBrush(QColor(0, 176, 0));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        break;
    case 1: {
        QPainterPath up;
        up.moveTo(6, 2);
        up.lineTo(11, 10);
        up.lineTo(1, 10);
        up.closeSubpath();
        p.fillPath(up, QColor(80, 80, 80));
        break;
    }
    case 2: {
        QPainterPath down;
        down.moveTo(1, 2);
        down.lineTo(11, 2);
        down.lineTo(6, 10);
        down.closeSubpath();
        p.fillPath(down, QColor(80, 80, 80));
        break;
    }
    case 3:
        p.setPen(QPen(QColor(128, 96, 0), 1));
        p.setBrush(QColor(240, 200, 0));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(QColor(96, 64, 0), 1.5));
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

// The button glyphs (drawn, in the enabled and the disabled look).
QIcon ButtonGlyph(int button)
{
    QIcon icon;
    // One icon gets both looks, so setEnabled alone switches between them and UpdateButtons need
    // not touch the glyphs.
    for (bool enabled : {true, false}) {
        QPixmap pixmap(24, 24);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = enabled ? QColor(30, 60, 140) : QColor(150, 150, 150);
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        switch (button) {
        case IRQStudyManager::smbNew:  // a sheet with a plus
            p.drawRect(QRectF(5, 3, 12, 17));
            p.drawLine(QPointF(16, 14), QPointF(22, 14));
            p.drawLine(QPointF(19, 11), QPointF(19, 17));
            break;
        case IRQStudyManager::smbEdit:  // a pencil
            p.drawLine(QPointF(5, 19), QPointF(18, 6));
            p.drawLine(QPointF(4, 20), QPointF(8, 19));
            break;
        case IRQStudyManager::smbDelete:  // a cross
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case IRQStudyManager::smbActivate:  // a tick
            p.drawLine(QPointF(5, 12), QPointF(10, 18));
            p.drawLine(QPointF(10, 18), QPointF(19, 6));
            break;
        case IRQStudyManager::smbMove:  // an arrow to the right
            p.drawLine(QPointF(4, 12), QPointF(19, 12));
            p.drawLine(QPointF(14, 7), QPointF(19, 12));
            p.drawLine(QPointF(14, 17), QPointF(19, 12));
            break;
        default:  // clean up: a broom
            p.drawLine(QPointF(17, 3), QPointF(11, 13));
            p.drawLine(QPointF(6, 13), QPointF(16, 13));
            p.drawLine(QPointF(6, 13), QPointF(4, 20));
            p.drawLine(QPointF(11, 13), QPointF(10, 20));
            p.drawLine(QPointF(16, 13), QPointF(16, 20));
            break;
        }
        // Painting has to end before the pixmap is handed over, so that the icon does not take one
        // with an active painter.
        p.end();
        icon.addPixmap(pixmap, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

// Cell colours: the default study's rows on silver, status cells in the
// colour of their status, the marked study's text in the marker colour.
class TStudyCellDelegate : public QStyledItemDelegate {
public:
    TStudyCellDelegate(TFormStudyManager* form) : QStyledItemDelegate(form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        // The cell being painted may be in any column, but the row index is stored in column 0.
        const int row = index.siblingAtColumn(0).data(kRowRole).toInt();
        const TRQStudyCellColors colors = form_->Model().CellColors(row, index.column());
        const bool selected = opt.state & QStyle::State_Selected;
        // Filled before the base class paints, so that text and icon land on top of the colour. A
        // selected row is left out to keep the usual selection highlight.
        if (colors.HasBackground && !selected) {
            painter->fillRect(opt.rect, TColorToQColor(static_cast<TColor>(colors.Background)));
        }
        if (colors.Marker) {
            const QColor marker = TColorToQColor(static_cast<TColor>(form_->Model().Colors.Marker));
            opt.palette.setColor(QPalette::Text, marker);
            opt.palette.setColor(QPalette::WindowText, marker);
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    TFormStudyManager* form_;
};

}  // namespace

// Widgets are made first and filled last: Retranslate, RebuildList and UpdateButtons reach into
// buttons_, popup_ and list_, so they have to stay at the end. The connections name this as their
// context object, so Qt drops them together with the window.
TFormStudyManager::TFormStudyManager(TRQStudyManager& owner, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(owner), model_(&owner)
{
    setObjectName("FormStudyManager");
    // Closing hides the window but does not delete it; its lifetime is in the hands of whoever
    // holds it, or of DisposeLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    model_.Translate = [](const std::string& text) { return ::Translate(text); };
    resize(320, 232);
    setMinimumSize(kStudyManagerMinWidth, kStudyManagerMinHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    list_ = new QTreeWidget(this);
    list_->setObjectName("ListView");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(12, 12));
    list_->setItemDelegate(new TStudyCellDelegate(this));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without tracking, mouse moves arrive only while a button is held, and the row hints shown by
    // eventFilter would not follow the pointer.
    list_->setMouseTracking(true);
    // Two filters for two kinds of event: the viewport receives the mouse, the list itself
    // receives the keys.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(false);
    list_->header()->setMinimumSectionSize(10);
    list_->header()->setStretchLastSection(false);
    layout->addWidget(list_, 1);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    // The loop index is the button number used throughout: it picks the glyph, the slot in
    // buttons_, the name, the hint and the bit in UsableButtons. A new button needs all of them
    // extended, along with each loop that ends at 6.
    for (int b = 0; b < 6; ++b) {
        auto* button = new QToolButton(this);
        button->setFixedSize(36, 36);
        button->setIcon(ButtonGlyph(b));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        buttons_[static_cast<std::size_t>(b)] = button;
        column->addWidget(button);
    }
    static const char* const kNames[] = {"SpeedButtonNew",      "SpeedButtonEdit", "SpeedButtonDelete",
                                         "SpeedButtonActivate", "SpeedButtonMove", "SpeedButtonClean"};
    for (int b = 0; b < 6; ++b) {
        buttons_[static_cast<std::size_t>(b)]->setObjectName(kNames[b]);
    }
    column->addStretch(1);
    layout->addLayout(column);

    popup_ = new QMenu(this);
    // Texts stay empty until Retranslate, which finds the two actions by position: 0 is the
    // columns entry, 1 the refresh entry. Keep that order when adding entries.
    QAction* columns = popup_->addAction(QString());
    columns->setObjectName("MIColumns");
    QAction* refresh = popup_->addAction(QString());
    refresh->setObjectName("MIRefresh");
    connect(columns, &QAction::triggered, this,
            [this] { Guard("TFormStudyManager::MIColumnsClick", [this] { owner_.EditColumnSet(); }); });
    connect(refresh, &QAction::triggered, this,
            [this] { Guard("TFormStudyManager::MIRefreshClick", [this] { owner_.Refresh(); }); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(list_->viewport()->mapToGlobal(pos)); });

    // Looked up at the moment of the click, so each command works on the row selected then and not
    // on the one selected when the window was built.
    auto selected = [this] { return model_.GuidOfRow(SelectedRow()); };
    connect(buttons_[IRQStudyManager::smbNew], &QToolButton::clicked, this,
            [this] { Guard("TFormStudyManager::SpeedButtonNewClick", [this] { owner_.CreateStudy(); }); });
    connect(buttons_[IRQStudyManager::smbEdit], &QToolButton::clicked, this, [this, selected] {
        if (SelectedRow() >= 0) {
            Guard("TFormStudyManager::SpeedButtonEditClick", [&] {
                bool success = false;
                owner_.EditOne(selected(), success);
            });
        }
    });
    connect(buttons_[IRQStudyManager::smbDelete], &QToolButton::clicked, this, [this, selected] {
        if (SelectedRow() >= 0) {
            Guard("TFormStudyManager::SpeedButtonDeleteClick", [&] { owner_.DeleteOne(selected()); });
        }
    });
    connect(buttons_[IRQStudyManager::smbMove], &QToolButton::clicked, this, [this, selected] {
        if (SelectedRow() >= 0) {
            Guard("TFormStudyManager::SpeedButtonMoveClick", [&] { owner_.MoveOne(selected()); });
        }
    });
    connect(buttons_[IRQStudyManager::smbActivate], &QToolButton::clicked, this, [this] {
        const int row = SelectedRow();
        if (row < 0) {
            return;
        }
        // Activation can change both the mark in column 0 and the set of usable buttons, so both
        // are brought up to date afterwards.
        Guard("TFormStudyManager::SpeedButtonActivateClick", [&] { model_.ActivateSelected(row); });
        MarkActive();
        UpdateButtons();
    });
    connect(buttons_[IRQStudyManager::smbClean], &QToolButton::clicked, this,
            [this] { Guard("TFormStudyManager::SpeedButtonCleanClick", [this] { owner_.CleanUp(); }); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // RebuildList and ReorderItems empty the list on the way, which can also change the
        // selection. Reacting to that would compute the buttons for a half-filled list.
        if (!rebuilding_) {
            UpdateButtons();
        }
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Goes by the item that was clicked, not by the selection, and does nothing when the model
        // has no row for it.
        if (TRQStudyInfoContainer* row = model_.Rows.Items(RowOf(item))) {
            Guard("TFormStudyManager::ListViewDblClick", [&] { owner_.StudyDoubleClicked(row->Study); });
        }
    });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The model is told first, because the header arrows and the item order are both read back
        // from it.
        model_.ColumnClick(section);
        UpdateSortMarks();
        ReorderItems();
    });

    hint_ = new TRQHint(this);
    hint_->SetPositionType(hptBottomLeft);
    hint_->SetAutoHide(false);

    Retranslate();
    RebuildList();
    UpdateButtons();
}

TFormStudyManager::~TFormStudyManager() = default;

QToolButton* TFormStudyManager::Button(IRQStudyManager::Button button) const
{
    // Any number outside 0 to 5 gives null, so 6 does not read past the array.
    return button >= 0 && button < 6 ? buttons_[static_cast<std::size_t>(button)] : nullptr;
}

// Gives -1 for a null item. An item without the role would read as row 0, so RebuildList sets the
// role before it adds the item.
int TFormStudyManager::RowOf(const QTreeWidgetItem* item) const { return item ? item->data(0, kRowRole).toInt() : -1; }

int TFormStudyManager::SelectedRow() const
{
    // The list allows a single selection, so the first entry is the only one. -1 stands for no
    // selection and is passed on to the model as such.
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    return items.isEmpty() ? -1 : RowOf(items.first());
}

void TFormStudyManager::Retranslate()
{
    setWindowTitle(ToQString(::Translate("Study manager")));
    static const char* const kHints[] = {"New|Create new study",
                                         "Edit|Edit selected study",
                                         "Delete|Delete selected study",
                                         "Activate|Activate selected study",
                                         "Move|Move selected study to another patient",
                                         "Clean up|Delete all stored studies"};
    for (int b = 0; b < 6; ++b) {
        // The whole string with its bar is the translation key, so it is split only after
        // translation: "New|Create new study" gives the tip "New" and the status text "Create new
        // study". A translation has to keep the bar, or the status text is empty.
        const QString text = ToQString(::Translate(kHints[b]));
        // The short hint shows as the tip, the long one in the status line.
        buttons_[static_cast<std::size_t>(b)]->setToolTip(text.section('|', 0, 0));
        buttons_[static_cast<std::size_t>(b)]->setStatusTip(text.section('|', 1));
    }
    popup_->actions()[0]->setText(ToQString(::Translate("Columns...")));
    popup_->actions()[1]->setText(ToQString(::Translate("Refresh list")));
}

void TFormStudyManager::changeEvent(QEvent* event)
{
    // Captions and cells are produced by the model as finished text, so a new language needs the
    // whole list built again, not just the fixed labels.
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        RebuildList();
    }
    QWidget::changeEvent(event);
}

// Throws all items away and makes them anew from the model. Column widths are taken from the model
// too, so a caller that wants to keep the widths on screen has to call StoreColumnWidths first, as
// SetStudies does. The selection is lost here; SetStudies restores it by GUID.
void TFormStudyManager::RebuildList()
{
    rebuilding_ = true;
    list_->clear();
    const int visible = model_.Columns.GetVisibleCount();
    // The tree keeps one column even when no column is visible, since column 0 carries the row
    // index and the state icon. The header is hidden in that case.
    list_->setColumnCount(std::max(visible, 1));
    QStringList captions;
    for (int c = 0; c < visible; ++c) {
        captions << ToQString(model_.ColumnCaption(c));
    }
    list_->setHeaderLabels(captions);
    list_->header()->setVisible(visible > 0);
    for (int c = 0; c < visible; ++c) {
        list_->setColumnWidth(c, model_.Columns.GetVisibleColumn(c)->Width);
    }
    UpdateSortMarks();
    // Has to run before Order() and Cells() are read below, so that the items show the present
    // rows.
    model_.Rebuild();
    for (int r : model_.Order()) {
        auto* item = new QTreeWidgetItem();
        // Cells() is indexed by model row, not by position on screen. With an order of 2, 0, 1 the
        // top item shows the texts of row 2 and carries 2 in its role.
        const auto& texts = model_.Cells()[static_cast<std::size_t>(r)];
        for (int c = 0; c < visible; ++c) {
            item->setText(c, ToQString(texts[static_cast<std::size_t>(c)]));
        }
        item->setData(0, kRowRole, r);
        list_->addTopLevelItem(item);
    }
    MarkActive();
    rebuilding_ = false;
}

// Moves the existing items into the model's present order without making new ones, so texts and
// icons stay as they are. Order() has to name the row of each item, since an item is put back only
// when its row comes up. Taking items out drops the selection, so it is remembered by GUID and set
// again at the end, after rebuilding_ is cleared, so that the buttons follow it.
void TFormStudyManager::ReorderItems()
{
    const std::string selected = GetSelectedStudyGuid();
    rebuilding_ = true;
    QList<QTreeWidgetItem*> items;
    while (list_->topLevelItemCount() > 0) {
        // Taking an item out passes it to the caller without deleting it, which is what allows it
        // to be added again below.
        items << list_->takeTopLevelItem(0);
    }
    for (int r : model_.Order()) {
        for (QTreeWidgetItem* item : items) {
            if (RowOf(item) == r) {
                list_->addTopLevelItem(item);
            }
        }
    }
    rebuilding_ = false;
    SelectStudy(selected);
}

void TFormStudyManager::UpdateSortMarks()
{
    QTreeWidgetItem* header = list_->headerItem();
    for (int c = 0; c < list_->columnCount(); ++c) {
        // A negative index means that the column shows no sort arrow; the null icon also clears an
        // arrow left from an earlier sort.
        const int image = model_.HeaderImage(c);
        header->setIcon(c, image < 0 ? QIcon() : StateImage(image));
    }
}

// Goes over all items rather than just the new active one, so that the mark of the study active
// before is removed in the same pass.
void TFormStudyManager::MarkActive()
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const int image = model_.ImageIndex(RowOf(item));
        item->setIcon(0, image < 0 ? QIcon() : StateImage(image));
    }
}

void TFormStudyManager::UpdateButtons()
{
    // Selection changes can still arrive between DisposeLater and the deletion; the model is left
    // alone then.
    if (disposing_) {
        return;
    }
    model_.ComputeUsableButtons(SelectedRow());
    for (int b = 0; b < 6; ++b) {
        // Bit b of the mask belongs to button b: a mask of 5 (binary 101) enables buttons 0 and 2
        // and disables the other four.
        buttons_[static_cast<std::size_t>(b)]->setEnabled((model_.UsableButtons & (1u << b)) != 0);
    }
}

void TFormStudyManager::StoreColumnWidths()
{
    const int visible = model_.Columns.GetVisibleCount();
    for (int c = 0; c < visible && c < list_->columnCount(); ++c) {
        model_.Columns.GetVisibleColumn(c)->Width = list_->columnWidth(c);
    }
}

void TFormStudyManager::SetShowCloseButton(bool show)
{
    // CustomizeWindowHint turns off the default title bar buttons, so the close button appears
    // only when it is asked for below.
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (show) {
        flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    }
    const bool visible = isVisible();
    // Changing the flags makes Qt hide the window, so one that was visible has to be shown again.
    setWindowFlags(flags);
    if (visible) {
        QWidget::show();
    }
}

void TFormStudyManager::SetPatientPresent(bool present)
{
    if (present == model_.PatientPresent) {
        return;
    }
    model_.PatientPresent = present;
    UpdateButtons();
}

void TFormStudyManager::SetColumns(const TRQStudyManagerColumnList& columns)
{
    // The new set brings its own widths, so those on screen are not stored first. Assigning before
    // the rebuild lets the list take its captions and widths from the new set.
    model_.Columns.Assign(columns);
    RebuildList();
}

const TRQStudyManagerColumnList& TFormStudyManager::GetColumns()
{
    // The user may have dragged column borders since the last store, so the widths are fetched
    // before the list is handed out. The reference is to the model's own set and changes with it.
    StoreColumnWidths();
    return model_.Columns;
}

bool TFormStudyManager::SetStudies(const TRQStudyInfoContainerList& rows, const std::string& activeGuid, bool readOnly)
{
    // Row indexes mean something else once the rows are replaced, so the selection is carried over
    // as a GUID. It and the widths have to be read before the model and the list change.
    const std::string selected = GetSelectedStudyGuid();
    StoreColumnWidths();
    model_.SetStudies(rows, activeGuid, readOnly);
    RebuildList();
    // Needed in its own right: selection signals are ignored during the rebuild, and SelectStudy
    // is skipped when nothing was selected before.
    UpdateButtons();
    if (!selected.empty()) {
        SelectStudy(selected);
    }
    return true;
}

bool TFormStudyManager::SetActiveStudy(bool readOnly, const TStudyPtr& study)
{
    // A null study means that none is active. That counts as success, so the result is true.
    if (!study.Get()) {
        model_.ActiveStudy.Reset();
        model_.ActiveReadOnly = false;
        MarkActive();
        return true;
    }
    bool found = false;
    for (int r = 0; r < model_.Rows.Count(); ++r) {
        // Compares the study objects themselves, not their GUIDs: another object for the same
        // study does not count as found.
        if (model_.Rows.Items(r)->Study.Get() == study.Get()) {
            found = true;
        }
    }
    if (found) {
        model_.ActiveStudy = study;
        model_.ActiveReadOnly = readOnly;
        MarkActive();
    } else {
        // Not one of the window's records: no row shows the mark.
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            list_->topLevelItem(i)->setIcon(0, QIcon());
        }
    }
    return found;
}

std::string TFormStudyManager::GetSelectedStudyGuid() const { return model_.GuidOfRow(SelectedRow()); }

void TFormStudyManager::SelectStudy(const std::string& guid)
{
    // Cleared first, so an unknown GUID leaves nothing selected. If several rows match, the first
    // one on screen is taken. The selection signals sent here update the buttons through the
    // handler set in the constructor.
    list_->clearSelection();
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (SameGuidText(model_.GuidOfRow(RowOf(item)), guid)) {
            item->setSelected(true);
            list_->setCurrentItem(item);
            break;
        }
    }
}

void TFormStudyManager::SetMarkedStudy(const std::string& guid)
{
    if (guid == model_.MarkedStudy) {
        return;
    }
    model_.MarkedStudy = guid;
    // A repaint is enough, because the delegate asks the model for the colours each time it paints
    // a cell.
    list_->viewport()->update();
}

void TFormStudyManager::SetColors(const TRQStudyManagerColors& colors)
{
    if (colors == model_.Colors) {
        return;
    }
    model_.Colors = colors;
    list_->viewport()->update();
}

void TFormStudyManager::SetKeepDefaultOnTop(bool keep)
{
    if (keep == model_.KeepDefaultOnTop) {
        return;
    }
    model_.KeepDefaultOnTop = keep;
    // Only the order changes, so the items are moved and not rebuilt, which also keeps the
    // selection.
    model_.Sort();
    ReorderItems();
}

void TFormStudyManager::SetShowCleanUpButton(bool show)
{
    model_.ShowCleanUpButton = show;
    buttons_[IRQStudyManager::smbClean]->setVisible(show);
}

void TFormStudyManager::SetEnabledButtons(TRQStudyManagerButtons buttons)
{
    if (buttons == model_.EnabledButtons) {
        return;
    }
    model_.EnabledButtons = buttons;
    UpdateButtons();
}

void TFormStudyManager::SetBounds(const TRQSizeInfo& bounds)
{
    // While the window is visible, setGeometry sends move and resize events before it returns. The
    // flag keeps moveEvent and resizeEvent from reporting the owner's own bounds back to it or
    // correcting them.
    placing_ = true;
    setGeometry(bounds.Left, bounds.Top, std::max(bounds.Width, kStudyManagerMinWidth),
                std::max(bounds.Height, kStudyManagerMinHeight));
    placing_ = false;
}

void TFormStudyManager::ApplyFixedPlace()
{
    if (!fixed_) {
        return;
    }
    // Called from moveEvent and resizeEvent, this move causes another move event; the flag makes
    // that one return early and so ends the recursion.
    placing_ = true;
    const QRect frame = frameGeometry();
    // The fixed point is the lower left corner, so the top follows from the height, frame
    // included: with a bottom of 800 and a frame height of 260 the top is 540. A taller window
    // therefore grows upwards.
    move(fixedLeft_, fixedBottom_ - frame.height());
    placing_ = false;
}

void TFormStudyManager::SetFixedPlace(int left, int bottom)
{
    if (left == fixedLeft_ && bottom == fixedBottom_) {
        return;
    }
    fixedLeft_ = left;
    fixedBottom_ = bottom;
    // Does nothing but keep the two values while the window is not fixed; SetFixed(true) applies
    // them later.
    ApplyFixedPlace();
}

void TFormStudyManager::SetFixed(bool fixed)
{
    if (fixed == fixed_) {
        return;
    }
    fixed_ = fixed;
    ApplyFixedPlace();
}

void TFormStudyManager::Show()
{
    // Shown first, because the size of the window frame is known only once the window is on
    // screen, and the fixed place is worked out from it.
    show();
    ApplyFixedPlace();
}

void TFormStudyManager::DisposeLater()
{
    // Set before hide(), so that events from hiding and any that follow no longer reach the owner.
    // The deletion waits for the event loop, so a handler of this window may still be running. A
    // holder of the pointer has to release it instead of deleting it as well.
    disposing_ = true;
    hint_->SetHintVisible(false);
    hide();
    deleteLater();
}

void TFormStudyManager::closeEvent(QCloseEvent* event)
{
    if (!disposing_) {
        // The user closed the window: the manager takes the widths and lets
        // the window go.
        StoreColumnWidths();
        // Runs after StoreColumnWidths, so that the owner finds the present widths in the model.
        // FormClosed comes last, and the base class still works on this object afterwards, so the
        // owner must not delete it on the spot; DisposeLater is the way to do that.
        owner_.StoreFormColumns();
        owner_.FormClosed();
    }
    QWidget::closeEvent(event);
}

void TFormStudyManager::keyPressEvent(QKeyEvent* event)
{
    // Serves the case where the focus is outside the list; F5 pressed in the list is handled by
    // eventFilter.
    if (event->key() == Qt::Key_F5) {
        Guard("TFormStudyManager::FormKeyDown", [this] { owner_.Refresh(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormStudyManager::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (placing_ || disposing_) {
        return;
    }
    // A fixed window does not move away from its place.
    if (fixed_) {
        const QRect frame = frameGeometry();
        // Left, top, right, bottom. Right and bottom are left plus width and top plus height, one
        // more than QRect::right() and bottom() give. Fixed at left 10 and bottom 800 with a 320
        // by 260 frame, the place is 10, 540, 330, 800.
        const TRQPlaceRect current{fixedLeft_, fixedBottom_ - frame.height(), fixedLeft_ + frame.width(), fixedBottom_};
        const TRQPlaceRect proposed{frame.left(), frame.top(), frame.left() + frame.width(),
                                    frame.top() + frame.height()};
        const TRQPlaceRect place = CorrectStudyManagerPlace(proposed, current, true, true, 0);
        if (!(place == proposed)) {
            ApplyFixedPlace();
        }
    }
    // Comes after the correction, so the owner hears of the place where the window ended up.
    owner_.SetDialogBounds(x(), y(), width(), height(), false);
}

void TFormStudyManager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (placing_ || disposing_) {
        return;
    }
    // A new height would shift the lower edge, so a fixed window is put back on its corner before
    // the bounds are reported.
    ApplyFixedPlace();
    owner_.SetDialogBounds(x(), y(), width(), height(), false);
}

bool TFormStudyManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            // The position is relative to the viewport, as itemAt expects. Below the last row
            // there is no item, and the hint is hidden.
            QTreeWidgetItem* item = list_->itemAt(move->position().toPoint());
            const TRQStudyInfoContainer* row = item ? model_.Rows.Items(RowOf(item)) : nullptr;
            if (row && !row->HintText.empty()) {
                const QPoint global = move->globalPosition().toPoint();
                hint_->SetHintText(ToQString(row->HintText));
                hint_->SetXPosition(global.x());
                // The hint takes screen coordinates and is placed 4 pixels above the pointer: a
                // pointer at y 300 gives 296.
                hint_->SetYPosition(global.y() - 4);
                hint_->SetHintVisible(true);
            } else {
                hint_->SetHintVisible(false);
            }
        } else if (event->type() == QEvent::Leave) {
            hint_->SetHintVisible(false);
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
        Guard("TFormStudyManager::FormKeyDown", [this] { owner_.Refresh(); });
        // Consumed here, since an F5 the list leaves unused would go on to the window's
        // keyPressEvent and refresh a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TRQStudyManagerFormFactory StudyManagerWindowFactory()
{
    return [](TRQStudyManager& owner) -> std::unique_ptr<IRQStudyManagerForm> {
        // Made without a parent, so the returned pointer alone owns the window.
        return std::make_unique<TFormStudyManager>(owner);
    };
}

TRQStudyManagerColumnsEditor StudyManagerColumnsChooser()
{
    return [](TRQStudyManager& owner, TRQStudyManagerColumnList& columns) {
        // A modal dialog on the stack that edits its own copy of the columns. The caller's set is
        // overwritten only after OK; on any other result it stays as it was and false is returned.
        TFormStudyManagerColumns chooser(QApplication::activeWindow());
        chooser.SetDictionaryName(owner.GetDictionaryName());
        chooser.SetColumns(columns);
        chooser.LoadPlacement(owner.SaveSettingsTo, owner.SettingsPath);
        if (chooser.exec() != QDialog::Accepted) {
            return false;
        }
        columns.Assign(chooser.Columns());
        return true;
    };
}
