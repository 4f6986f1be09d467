/*
 * Runs the patient search dialog around a search model that holds the criteria, hits, selection
 * and sort order, while the window holds controls and settings. A command first copies the
 * controls into the model and then calls one of its methods; the model answers through callbacks
 * that rebuild the rows, show the selection, rewrite the criteria or close the window. A small
 * table model feeds the list and asks the search model for a patient when a cell is drawn. The
 * flag rebuilding_ keeps selection changes made by the window itself from travelling back to the
 * search model. Closing goes through CloseWith, which stores the result and the settings before it
 * ends the modal loop.
 */
#include "patients/qt/FormPatientSearch.h"

#include "controls/qt/QtText.h"
#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include "controls/qt/DateEdits.h"
#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQSizeGrip.h"
#include "settings/Translator.h"

namespace {

// The rows are 28 pixels apart: an edit of 22 and a gap of 6, so 8, 36, 64 and 92.
constexpr int kRowTop[] = {8, 36, 64, 92};
constexpr int kEditHeight = 22;

}  // namespace

// The hit list's rows as the view sees them: the search model's shown rows,
// their texts made on request. The row count and the ID choice of the ID
// column are taken when the rows are reset (after every change of the search
// model's rows), so that the texts stay those of that moment, as the column
// captions do.
class TPatientSearchRows : public QAbstractTableModel {
public:
    TPatientSearchRows(const TRQPatientSearchModel& search, QObject* parent)
        : QAbstractTableModel(parent), search_(search)
    {
    }

    // Must follow a change of the search model's rows, since rowCount repeats the old number until
    // then. The begin and end calls make the view drop its old indexes, which may point past the
    // new end.
    void Reset(int idChoice)
    {
        beginResetModel();
        rows_ = search_.GetRowCount();
        idChoice_ = idChoice;
        endResetModel();
    }

    void SetCaption(int column, const QString& caption)
    {
        // ReadControls sets the ID caption on each command, so an unchanged text returns here
        // without making the header repaint. A column out of range is ignored.
        if (column < 0 || column >= kPatientSearchColumnCount || captions_[column] == caption) {
            return;
        }
        captions_[column] = caption;
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    // The table is flat, so a valid parent, which means a cell, has no rows of its own.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : kPatientSearchColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.column() >= kPatientSearchColumnCount) {
            return {};
        }
        // A row the search model no longer holds (its rows are changing) shows nothing.
        CSafePtr<CPatient> patient = search_.RowPatient(index.row());
        if (!patient.Get()) {
            return {};
        }
        // Uses the ID choice kept by Reset, not the search model's: ReadControls may already have
        // overwritten that one while the old hits are still shown.
        return ToQString(PatientRowText(*patient, index.column(), idChoice_, search_.Translate));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < kPatientSearchColumnCount) {
            return captions_[section];
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Telling the tree view that rows have no children spares it from asking for them.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

private:
    const TRQPatientSearchModel& search_;
    int rows_ = 0;
    int idChoice_ = psidPatientID;
    QString captions_[kPatientSearchColumnCount];
};

TFormPatientSearch::TFormPatientSearch(TRQPatientSearch& owner, QWidget* parent)
    : QDialog(parent), owner_(owner), model_(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    resize(609, 510);
    // Set before the controls are made, because the choice lists and column captions below are
    // produced through it.
    model_.Translate = [this](const std::string& text) { return Tr(text); };

    panelCriteria_ = new QWidget(this);
    auto label = [this](const char* text) { return new QLabel(ToQString(Tr(text)), panelCriteria_); };
    labelLastName_ = label("Last name");
    labelFirstName_ = label("First name / Initials");
    labelDoB_ = label("Date of birth");
    labelLastImage_ = label("Last image");
    labelModality_ = label("Image modalities");
    editLastName_ = new QLineEdit(panelCriteria_);
    editFirstName_ = new QLineEdit(panelCriteria_);
    editInitials_ = new QLineEdit(panelCriteria_);
    datePicker_ = new TDateEditPicker(panelCriteria_);
    datePicker_->SetHint("%DATEFORMAT%");
    idSelector_ = new QComboBox(panelCriteria_);
    for (const std::string& item : IDChoices(model_.Translate)) {
        idSelector_->addItem(ToQString(item));
    }
    editID_ = new QLineEdit(panelCriteria_);
    lastImage_ = new QComboBox(panelCriteria_);
    for (const std::string& item : NewestImageChoices(model_.Translate)) {
        lastImage_->addItem(ToQString(item));
    }
    // Starts with no period chosen. ReadControls passes this -1 on as it is, whereas the ID and
    // modality indexes are raised to at least 0.
    lastImage_->setCurrentIndex(-1);
    modality_ = new QComboBox(panelCriteria_);
    // ModalityTexts runs parallel to the combo box: entry i holds the xml text for item i. Both
    // must be filled in the same loop, or the index read from the box would point at another
    // modality.
    model_.ModalityTexts.clear();
    for (const auto& [display, xml] : ModalityChoices(owner_.SearchModalities, model_.Translate)) {
        modality_->addItem(ToQString(display));
        model_.ModalityTexts.push_back(xml);
    }
    modality_->setCurrentIndex(0);
    buttonSearch_ = new QPushButton(ToQString(Tr("Search")), panelCriteria_);

    rows_ = new TPatientSearchRows(model_, this);
    int column = 0;
    for (const std::string& caption : SearchColumnCaptions(model_.Translate)) {
        rows_->SetCaption(column++, ToQString(caption));
    }
    list_ = new QTreeView(this);
    list_->setModel(rows_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    // One row height for all: the view does not measure every row of a long list.
    list_->setUniformRowHeights(true);
    // The search model does the sorting. With the view's own sorting off, clickable headers and
    // the sort mark have to be switched on by hand.
    list_->setSortingEnabled(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(true);
    // The viewport is watched for painting the empty list text, the list itself for focus changes;
    // both arrive in eventFilter.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    buttonNew_ = new QPushButton(ToQString(Tr("New")), this);
    buttonDelete_ = new QPushButton(ToQString(Tr("Delete")), this);
    buttonInfo_ = new QPushButton(ToQString(Tr("Info")), this);
    buttonCleanUp_ = new QPushButton(ToQString(Tr("Clean Up")), this);
    buttonOpen_ = new QPushButton(this);
    buttonClose_ = new QPushButton(ToQString(Tr("Close")), this);
    grip_ = new TRQSizeGrip(this);
    // Buttons in a QDialog are auto default by nature, so a focused one would take over Enter.
    // Turned off, Enter follows the explicit default, which eventFilter moves between Search and
    // Open.
    for (QPushButton* b : {buttonNew_, buttonDelete_, buttonInfo_, buttonCleanUp_, buttonOpen_, buttonClose_}) {
        b->setAutoDefault(false);
    }
    buttonSearch_->setAutoDefault(false);
    buttonSearch_->setDefault(true);

    // Delays the message until control is back in the event loop, so the modal dialog does not
    // open inside the model's callback. Another start within the 50 ms restarts the timer, which
    // leaves one message.
    timer_.setSingleShot(true);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timer_.stop();
        ShowInformationDialog(Tr("Too many patients matched the given criteria. All patients will not be shown."));
    });

    // Model to window.
    model_.OnRowsChanged = [this] { RebuildRows(); };
    model_.OnSelectionChanged = [this] {
        ShowSelection();
        UpdateButtons();
    };
    model_.OnCriteriaChanged = [this] { WriteControls(); };
    model_.OnFocus = [this](bool toList) {
        if (toList) {
            list_->setFocus();
        } else {
            editLastName_->setFocus();
        }
    };
    model_.OnTooManyHits = [this] { timer_.start(); };
    model_.OnClose = [this](int result) { CloseWith(result); };

    // Window to model; every command reads the controls first.
    auto command = [this](void (TRQPatientSearchModel::*verb)()) {
        return [this, verb] {
            try {
                ReadControls();
                (model_.*verb)();
            } catch (const std::exception& e) {
                TRQError error(e, 2, "TRQPatientSearch", "TFormPatientSearch", "", false);
                owner_.HandleErrorMessage(error);
            } catch (...) {
                TRQError error("Unknown exception.", 2, "TRQPatientSearch", "TFormPatientSearch", "", false);
                owner_.HandleErrorMessage(error);
            }
        };
    };
    connect(buttonSearch_, &QPushButton::clicked, this, command(&TRQPatientSearchModel::Search));
    connect(buttonNew_, &QPushButton::clicked, this, command(&TRQPatientSearchModel::New));
    connect(buttonDelete_, &QPushButton::clicked, this, command(&TRQPatientSearchModel::Delete));
    connect(buttonInfo_, &QPushButton::clicked, this, command(&TRQPatientSearchModel::Info));
    connect(buttonCleanUp_, &QPushButton::clicked, this, command(&TRQPatientSearchModel::CleanUp));
    connect(buttonOpen_, &QPushButton::clicked, this, command(&TRQPatientSearchModel::Open));
    connect(buttonClose_, &QPushButton::clicked, this, [this] { CloseWith(rqsmCancel); });
    connect(list_, &QTreeView::doubleClicked, this,
            [open = command(&TRQPatientSearchModel::Open)](const QModelIndex&) { open(); });
    // activated fires on a choice by the user, not on setCurrentIndex, so WriteControls can change
    // the period without starting a search.
    connect(lastImage_, &QComboBox::activated, this, command(&TRQPatientSearchModel::Search));
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (rebuilding_) {
            return;
        }
        QModelIndexList selected = list_->selectionModel()->selectedRows();
        // No selected row is passed on as -1.
        model_.SelectRow(selected.isEmpty() ? -1 : selected.front().row());
    });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        try {
            model_.ColumnClick(column);
            // The header moves its own sort mark on a click. Writing it again from the model keeps
            // it true to the order the model really uses.
            UpdateHeaderMarks();
        } catch (const std::exception& e) {
            TRQError error(e, 2, "TRQPatientSearch", "TFormPatientSearch::ListViewColumnClick", "", false);
            owner_.HandleErrorMessage(error);
        }
    });

    // Construction order: lists, arrangement, minimum size, settings, buttons, texts.
    Arrange();
    // Button width depends on the font and the translated captions, so the minimum window width is
    // worked out here instead of being a constant.
    QFontMetrics metrics(font());
    int buttonWidth = ArrangeSearchButtons([&](const std::string& t) { return metrics.horizontalAdvance(ToQString(t)); },
                                           model_.Translate, 8, width())
                          .Width;
    setMinimumSize(PatientSearchMinimumWidth(4, buttonWidth), kPatientSearchMinimumHeight);

    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    TRQIniWrapperPtr ini = GetIniWrapper(owner_.SaveSettingsTo);
    settings_ = ReadPatientSearchSettings(ini.Get(), owner_.SettingsPath, area.width(), area.height());
    // Comes after setMinimumSize, so Qt raises a stored size that is too small. It also comes
    // before maximizing, so that the window has a normal rectangle to return to.
    setGeometry(settings_.Placement.Left, settings_.Placement.Top, settings_.Placement.Width,
                settings_.Placement.Height);
    if (settings_.Placement.Maximized) {
        setWindowState(Qt::WindowMaximized);
    }
    idSelector_->setCurrentIndex(settings_.SearchID);
    rows_->SetCaption(pscID, ToQString(IDColumnCaption(settings_.SearchID, model_.Translate)));
    for (int i = 0; i < kPatientSearchColumnCount; ++i) {
        list_->setColumnWidth(i, settings_.ColumnWidths[i]);
    }
    // No command has run ReadControls yet, so the stored choice is handed to the model directly,
    // matching the combo box and the caption set above.
    model_.IDChoice = settings_.SearchID;
    model_.SetSort(settings_.SortColumn, settings_.SortAscending);
    UpdateHeaderMarks();

    // Takes away just the title bar button. Escape and the Close button still reach CloseWith,
    // where the model's CanClose decides.
    if (owner_.ForceSelect) {
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    UpdateButtons();
    auto [caption, openText] = SearchModeTexts(owner_.Mode, model_.Translate);
    setWindowTitle(ToQString(caption));
    buttonOpen_->setText(ToQString(openText));
    labelLastImage_->setVisible(owner_.AllowSearchByImageDate);
    lastImage_->setVisible(owner_.AllowSearchByImageDate);
}

// The timer and these two callbacks lead back into the window's controls, so they are cut off
// before the members are destroyed.
TFormPatientSearch::~TFormPatientSearch()
{
    timer_.stop();
    model_.OnRowsChanged = nullptr;
    model_.OnSelectionChanged = nullptr;
}

std::string TFormPatientSearch::Tr(const std::string& text) const { return ::Translate(text); }

// Brings the model up to date with the screen. It has to run before a model method that depends on
// the criteria, as the model does not see typing by itself.
void TFormPatientSearch::ReadControls()
{
    model_.LastName = editLastName_->text().toStdString();
    model_.FirstName = editFirstName_->text().toStdString();
    model_.Initials = editInitials_->text().toStdString();
    QDate date = datePicker_->GetDate();
    // An empty or invalid date becomes an empty string. Otherwise the text is year first, whatever
    // the picker displays: 5 March 1980 gives "1980-03-05".
    model_.DateOfBirth =
        (datePicker_->IsEmpty() || !date.isValid()) ? std::string() : date.toString("yyyy-MM-dd").toStdString();
    model_.IDChoice = std::max(0, idSelector_->currentIndex());
    model_.IDText = editID_->text().toStdString();
    model_.PeriodIndex = lastImage_->currentIndex();
    model_.ModalityIndex = std::max(0, modality_->currentIndex());
    rows_->SetCaption(pscID, ToQString(IDColumnCaption(model_.IDChoice, model_.Translate)));
}

// The reverse of ReadControls, except that the ID choice and the modality are not written back:
// those two boxes keep what the user picked.
void TFormPatientSearch::WriteControls()
{
    editLastName_->setText(ToQString(model_.LastName));
    editFirstName_->setText(ToQString(model_.FirstName));
    editInitials_->setText(ToQString(model_.Initials));
    datePicker_->SetDateString(model_.DateOfBirth.empty() ? std::string() : model_.DateOfBirth);
    if (model_.DateOfBirth.empty()) {
        datePicker_->SetDate(QDate());
    } else {
        // Parses the same pattern that ReadControls writes; the two must change together.
        datePicker_->SetDate(QDate::fromString(ToQString(model_.DateOfBirth), "yyyy-MM-dd"));
    }
    editID_->setText(ToQString(model_.IDText));
    lastImage_->setCurrentIndex(model_.PeriodIndex);
}

// Resets the rows before ShowSelection, which checks the selected row against the new count. The
// reset drops the view's selection, and the flag keeps this from reaching the model as a row
// choice by the user.
void TFormPatientSearch::RebuildRows()
{
    rebuilding_ = true;
    rows_->Reset(model_.IDChoice);
    rebuilding_ = false;
    ShowSelection();
    UpdateHeaderMarks();
    list_->viewport()->update();
}

// Copies the selection from the model to the view, never back: rebuilding_ silences the
// selectionChanged handler, which would otherwise call SelectRow again while the selection is half
// changed.
void TFormPatientSearch::ShowSelection()
{
    rebuilding_ = true;
    QItemSelectionModel* selection = list_->selectionModel();
    selection->clearSelection();
    int row = model_.GetSelectedRow();
    // With 5 rows the valid range is 0 to 4; -1 or a row the view does not have yet leaves nothing
    // selected.
    if (row >= 0 && row < rows_->rowCount()) {
        QModelIndex index = rows_->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollTo(index);
    }
    rebuilding_ = false;
}

// Moves the mark only. With the view's sorting off, this does not reorder rows.
void TFormPatientSearch::UpdateHeaderMarks()
{
    list_->header()->setSortIndicator(model_.GetSortColumn(),
                                      model_.GetSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFormPatientSearch::UpdateButtons()
{
    TRQPatientSearchButtons b = model_.GetButtons();
    buttonNew_->setEnabled(b.NewEnabled);
    buttonDelete_->setEnabled(b.DeleteEnabled);
    buttonInfo_->setEnabled(b.InfoEnabled);
    buttonCleanUp_->setEnabled(b.CleanUpEnabled);
    buttonOpen_->setEnabled(b.OpenEnabled);
    buttonClose_->setEnabled(b.CloseEnabled);
    buttonNew_->setVisible(b.NewVisible);
    buttonDelete_->setVisible(b.DeleteVisible);
    buttonInfo_->setVisible(b.InfoVisible);
    buttonCleanUp_->setVisible(b.CleanUpVisible);
}

// Places the controls by hand, so it has to run again on each resize. Text widths are measured in
// the current font and language, which lets longer translated labels push the edits to the right.
void TFormPatientSearch::Arrange()
{
    QFontMetrics metrics(font());
    auto textWidth = [&](const std::string& t) { return metrics.horizontalAdvance(ToQString(t)); };
    int panelWidth = width();
    // The last row ends the panel: 92 + 22 + 8 gives a height of 122.
    panelCriteria_->setGeometry(0, 0, panelWidth, kRowTop[3] + kEditHeight + 8);
    // The 48 is the width of the initials edit and must equal the one used in its setGeometry call
    // below.
    TRQSearchCriteriaLayout c = ArrangeSearchCriteria(textWidth, model_.Translate, panelWidth, 48);
    labelLastName_->setGeometry(8, kRowTop[0], c.LabelWidth, kEditHeight);
    labelFirstName_->setGeometry(8, kRowTop[1], c.LabelWidth, kEditHeight);
    labelDoB_->setGeometry(8, kRowTop[2], c.LabelWidth, kEditHeight);
    editLastName_->setGeometry(c.EditLeft, kRowTop[0], c.EditWidth, kEditHeight);
    editFirstName_->setGeometry(c.EditLeft, kRowTop[1], std::max(0, c.FirstNameWidth), kEditHeight);
    editInitials_->setGeometry(c.InitialsLeft, kRowTop[1], 48, kEditHeight);
    datePicker_->setGeometry(c.EditLeft, kRowTop[2], c.EditWidth, kEditHeight);
    idSelector_->setGeometry(8, kRowTop[3], c.LabelWidth, kEditHeight);
    editID_->setGeometry(c.EditLeft, kRowTop[3], c.EditWidth, kEditHeight);
    int right = std::max(textWidth(Tr("Last image")), textWidth(Tr("Image modalities")));
    labelLastImage_->setGeometry(c.RightLabelLeft, kRowTop[0], right, kEditHeight);
    lastImage_->setGeometry(c.ChoiceLeft, kRowTop[0], std::max(0, c.ChoiceWidth), kEditHeight);
    labelModality_->setGeometry(c.RightLabelLeft, kRowTop[1], right, kEditHeight);
    modality_->setGeometry(c.ChoiceLeft, kRowTop[1], std::max(0, c.ChoiceWidth), kEditHeight);
    buttonSearch_->setGeometry(c.SearchLeft, kRowTop[3], c.SearchWidth, kEditHeight + 2);

    TRQSearchButtonLayout b = ArrangeSearchButtons(textWidth, model_.Translate, 8, panelWidth);
    // Keeps the 25 pixel buttons 8 pixels above the lower edge: a window height of 510 puts them
    // at 477.
    int buttonTop = height() - 8 - 25;
    buttonNew_->setGeometry(b.NewLeft, buttonTop, b.Width, 25);
    buttonDelete_->setGeometry(b.DeleteLeft, buttonTop, b.Width, 25);
    buttonInfo_->setGeometry(b.InfoLeft, buttonTop, b.Width, 25);
    buttonCleanUp_->setGeometry(b.CleanUpLeft, buttonTop, b.Width, 25);
    buttonOpen_->setGeometry(b.OpenLeft, buttonTop, b.Width, 25);
    buttonClose_->setGeometry(b.CloseLeft, buttonTop, b.Width, 25);
    // QRect::bottom is the last row inside the rectangle, hence the 1: a panel of height 122 at
    // top 0 has its bottom at 121, and the list starts at 122.
    int listTop = panelCriteria_->geometry().bottom() + 1;
    // The list takes what is left. At 609 by 510 that is 593 wide and 477 - 8 - 122 = 347 high;
    // the maximum guards against negative sizes in a small window.
    list_->setGeometry(8, listTop, std::max(0, panelWidth - 16), std::max(0, buttonTop - 8 - listTop));
    grip_->ForceToBottomRight();
}

void TFormPatientSearch::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (isMaximized()) {
        // Changes the flag alone, so the last normal rectangle is kept and saved with it.
        settings_.Placement.Maximized = true;
    } else {
        settings_.Placement = TRQSizeInfo(x(), y(), width(), height(), false);
    }
    Arrange();
}

bool TFormPatientSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Draws the hint for an empty list straight onto the viewport. The result of the base filter
    // is returned, so the view still gets its paint event; with no rows it has no text to put over
    // the hint.
    if (watched == list_->viewport() && event->type() == QEvent::Paint && rows_->rowCount() == 0) {
        bool handled = QDialog::eventFilter(watched, event);
        QPainter painter(list_->viewport());
        // drawText takes the baseline, so adding the ascent puts the top of the text 20 pixels
        // down.
        painter.drawText(QPoint(2, 20 + painter.fontMetrics().ascent()), ToQString(model_.EmptyListText()));
        return handled;
    }
    // Enter opens the chosen patient while the list has focus and starts a search elsewhere. The
    // old default is cleared before the new one is set, in both directions.
    if (watched == list_ && event->type() == QEvent::FocusIn) {
        buttonSearch_->setDefault(false);
        buttonOpen_->setDefault(true);
    } else if (watched == list_ && event->type() == QEvent::FocusOut) {
        buttonOpen_->setDefault(false);
        buttonSearch_->setDefault(true);
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPatientSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being minimized; the automatic
    // search belongs to the first time.
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    // The automatic search runs once the window is on screen.
    QTimer::singleShot(0, this, [this] {
        try {
            ReadControls();
            model_.Shown();
        } catch (const std::exception& e) {
            TRQError error(e, 2, "TRQPatientSearch", "TFormPatientSearch::FormShow", "", false);
            owner_.HandleErrorMessage(error);
        }
    });
}

// Collects the values that are not tracked while the window is open. The placement is already
// current, because resizeEvent keeps it.
void TFormPatientSearch::WriteSettings()
{
    settings_.SortColumn = model_.GetSortColumn();
    settings_.SortAscending = model_.GetSortAscending();
    for (int i = 0; i < kPatientSearchColumnCount; ++i) {
        settings_.ColumnWidths[i] = list_->columnWidth(i);
    }
    settings_.SearchID = std::max(0, idSelector_->currentIndex());
    TRQIniWrapperPtr ini = GetIniWrapper(owner_.SaveSettingsTo);
    WritePatientSearchSettings(ini.Get(), owner_.SettingsPath, settings_);
}

// If the model refuses, nothing is stored and the window stays open. modalResult_ is set before
// done, since ShowModal reads it as soon as exec returns. QDialog's own result knows just accepted
// and rejected, so cancel and abort would look the same there.
void TFormPatientSearch::CloseWith(int result)
{
    if (!model_.CanClose()) {
        return;
    }
    modalResult_ = result;
    WriteSettings();
    done(result == rqsmOK ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog calls this on Escape. Going through CloseWith means the settings are saved and CanClose
// is asked on that way out too.
void TFormPatientSearch::reject() { CloseWith(rqsmCancel); }

void TFormPatientSearch::closeEvent(QCloseEvent* event)
{
    if (!model_.CanClose()) {
        event->ignore();
        return;
    }
    // The event is ignored even when closing is allowed, because done, called from CloseWith,
    // takes the window off the screen.
    event->ignore();
    CloseWith(rqsmCancel);
}

// Starts from rqsmNone, so a result left by an earlier run is not returned. exec blocks until
// CloseWith calls done.
int TFormPatientSearch::ShowModal()
{
    modalResult_ = rqsmNone;
    exec();
    return modalResult_;
}

// Also subject to CanClose: if the model refuses, this returns with the window still open.
void TFormPatientSearch::Abort() { CloseWith(rqsmAbort); }

// The caller owns the form, which is not shown until ShowModal. The form keeps a reference to the
// owner, so the owner has to outlive it.
TRQPatientSearchFormFactory PatientSearchWindowFactory()
{
    return [](TRQPatientSearch& owner) -> std::unique_ptr<IRQPatientSearchForm> {
        return std::make_unique<TFormPatientSearch>(owner);
    };
}
