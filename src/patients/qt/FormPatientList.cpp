/*
 * Shows the owner's patients as a one-column list with a toolbar and turns user actions into calls
 * on the owner. Rows hold a name and a GUID text, not a patient, so a command looks the selected
 * GUID up again in the owner's current patients. The owner drives the other direction through the
 * IRQPatientListDialog methods, which refill, recolour or close the window. The window ends
 * through Finish, which clears owner_, stores the placement, tells the owner and schedules its own
 * deletion; methods that need the owner return early from then on.
 */
#include "patients/qt/FormPatientList.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/qt/QtColors.h"
#include "settings/IniWrapper.h"

namespace {

// Qt leaves the roles from Qt::UserRole upward to the application, so the GUID cannot collide with
// the text, font and colour stored on the same item.
constexpr int kGuidRole = Qt::UserRole + 1;

// Changes one role in a copy of the widget's palette, so its other colours survive. A child such
// as the toolbar need not paint its palette background by itself, hence the auto fill.
void SetBackground(QWidget* widget, TRQPatientListColor color, QPalette::ColorRole role)
{
    QPalette palette = widget->palette();
    palette.setColor(role, TColorToQColor(color, palette));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

TFormPatientList::TFormPatientList(TRQPatientList& owner, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(&owner)
{
    // A close must not free the window by itself: Finish does that after the owner has been told.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Patientlist");
    setMaximumSize(500, 500);
    setMinimumHeight(50);
    resize(200, 233);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(1);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setColumnWidth(0, 196);
    layout->addWidget(list_, 1);
    toolbar_ = new QToolBar(this);
    toolbar_->setFixedHeight(30);
    layout->addWidget(toolbar_);

    // The order must match the values of TRQPatientListButton. Index i becomes items_[i], which is
    // later read as items_[plbOpen] and so on, and UpdateVisibleButtons casts the same i back to
    // the enum.
    const struct {
        const char* caption;
        const char* hint;
        void (TFormPatientList::*click)();
    } items[] = {{"Open", "Open patient", &TFormPatientList::OpenClick},
                 {"New", "Create new patient", &TFormPatientList::NewClick},
                 {"Edit", "Edit patient", &TFormPatientList::EditClick},
                 {"Activate", "Activate patient", &TFormPatientList::ActivateClick},
                 {"Close", "Close patient", &TFormPatientList::CloseClick}};
    for (int i = 0; i < 5; ++i) {
        QAction* action = toolbar_->addAction(QString::fromLatin1(items[i].caption));
        action->setToolTip(QString::fromLatin1(items[i].hint));
        action->setStatusTip(QString::fromLatin1(items[i].hint));
        // Copied out because the table is a local of this constructor, while the lambda below runs
        // on later clicks.
        auto click = items[i].click;
        connect(action, &QAction::triggered, this, [this, click] { Guard([&] { (this->*click)(); }); });
        items_[i] = action;
    }
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabledButtons(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { Guard([&] { ActivateClick(); }); });

    // The list is still empty here, so Edit, Activate and Close start disabled whatever the
    // owner's mask says.
    UpdateVisibleButtons();
    UpdateEnabledButtons();
}

TFormPatientList::~TFormPatientList() { owner_ = nullptr; }

// Qt does not support exceptions that leave a slot, so they end here. The body may itself close
// the window and clear owner_, which is why owner_ is tested again before reporting; with no owner
// left the exception is dropped.
void TFormPatientList::Guard(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        if (owner_) {
            TRQError error(e, 2, "TRQPatientList", "TFormPatientList", "", false);
            owner_->HandleErrorMessage(error);
        }
    } catch (...) {
        if (owner_) {
            TRQError error("Unknown exception.", 2, "TRQPatientList", "TFormPatientList", "", false);
            owner_->HandleErrorMessage(error);
        }
    }
}

// Rebuilds the rows from nothing, so the user's selection is lost and the row buttons are
// recomputed afterwards. The catch sits between the two setUpdatesEnabled calls: if reading a
// patient fails, the loop ends, the rows made so far stay, and painting is still switched on
// again.
void TFormPatientList::UpdateList()
{
    if (!owner_) {
        return;
    }
    list_->setUpdatesEnabled(false);
    list_->clear();
    try {
        for (const CSafePtr<CPatient>& patient : owner_->GetPatients()) {
            auto* item = new QTreeWidgetItem(list_);
            item->setText(0, QString::fromStdString(patient->GetFullName(true)));
            // Sorting reorders the rows, so a row number says nothing about the place in
            // GetPatients. This text is the link back to the patient.
            item->setData(0, kGuidRole, QString::fromStdString(patient->GetGuid().GetString()));
        }
    } catch (...) {
        TRQError error("Cannot create patientlist.", 2, "TRQPatientList", "TFormPatientList::UpdateList", "", false);
        owner_->HandleErrorMessage(error);
    }
    list_->sortItems(0, Qt::AscendingOrder);
    list_->setUpdatesEnabled(true);
    UpdateEnabledButtons();
    RepaintList();
}

void TFormPatientList::ClearList()
{
    list_->clear();
    UpdateEnabledButtons();
}

void TFormPatientList::UpdateVisibleButtons()
{
    if (!owner_) {
        return;
    }
    for (int i = 0; i < 5; ++i) {
        items_[i]->setVisible(
            (owner_->GetVisibleButtons() & PatientListButtonBit(static_cast<TRQPatientListButton>(i))) != 0);
    }
    // Allows 30 pixels for each visible button: three give a minimum width of 90, all five 150.
    setMinimumWidth(owner_->GetVisibleButtonCount() * 30);
}

// Combines the owner's mask with the selection. Open and New need no row; the other three need a
// selected row as well as their bit.
void TFormPatientList::UpdateEnabledButtons()
{
    if (!owner_) {
        return;
    }
    TRQPatientListButtons enabled = owner_->GetEnabledButtons();
    bool row = !list_->selectedItems().isEmpty();
    auto has = [&](TRQPatientListButton b) { return (enabled & PatientListButtonBit(b)) != 0; };
    items_[plbOpen]->setEnabled(has(plbOpen));
    items_[plbNew]->setEnabled(has(plbNew));
    items_[plbEdit]->setEnabled(row && has(plbEdit));
    items_[plbActivate]->setEnabled(row && has(plbActivate));
    items_[plbClose]->setEnabled(row && has(plbClose));
}

// Marks the active patient without touching rows or selection, so it serves when just the active
// GUID or its colour has changed.
void TFormPatientList::RepaintList()
{
    if (!owner_) {
        return;
    }
    std::string active = owner_->GetActivePatientGuid();
    QColor color = TColorToQColor(owner_->GetActivePatientColor(), list_->palette());
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        bool isActive = SamePatientGuid(item->data(0, kGuidRole).toString().toStdString(), active);
        QFont font = list_->font();
        font.setBold(isActive);
        item->setFont(0, font);
        // An empty QVariant removes a colour set earlier, so a row that is no longer active falls
        // back to the list's normal text colour.
        item->setData(0, Qt::ForegroundRole, isActive ? QVariant(color) : QVariant());
    }
    list_->viewport()->update();
}

void TFormPatientList::SetDialogColor(TRQPatientListColor color)
{
    SetBackground(this, color, QPalette::Window);
    SetBackground(toolbar_, color, QPalette::Window);
}

void TFormPatientList::SetListColor(TRQPatientListColor color)
{
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, TColorToQColor(color, palette));
    list_->setPalette(palette);
}

void TFormPatientList::SetSystemMenu(bool value)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowCloseButtonHint, value);
    flags.setFlag(Qt::WindowSystemMenuHint, value);
    // Read before setWindowFlags, because Qt hides a window whose flags change; without the show
    // below it would vanish.
    bool shown = isVisible();
    setWindowFlags(flags);
    if (shown) {
        show();
    }
}

// Setting a flag that is already set changes nothing, so it is taken away first and then set
// again. This hides the window, so a visible one is shown and raised afterwards.
void TFormPatientList::ForceStayOnTop()
{
    bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) {
        show();
        raise();
    }
}

// A row out of range gives an empty string.
QString TFormPatientList::RowGuid(int row) const
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->data(0, kGuidRole).toString() : QString();
}

// Gives an empty pointer when no row is selected, the owner is gone, or the patient has left the
// owner's list since the rows were built. Callers must test Get().
CSafePtr<CPatient> TFormPatientList::SelectedPatient() const
{
    QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty() || !owner_) {
        return CSafePtr<CPatient>();
    }
    std::string guid = selected.front()->data(0, kGuidRole).toString().toStdString();
    for (const CSafePtr<CPatient>& patient : owner_->GetPatients()) {
        if (SamePatientGuid(patient->GetGuid().GetString(), guid)) {
            return patient;
        }
    }
    return CSafePtr<CPatient>();
}

void TFormPatientList::OpenClick()
{
    if (owner_ && owner_->OnOpenPatient) {
        owner_->OnOpenPatient(owner_);
    }
}

void TFormPatientList::NewClick()
{
    if (owner_ && owner_->OnNewPatient) {
        owner_->OnNewPatient(owner_);
    }
}

void TFormPatientList::EditClick()
{
    CSafePtr<CPatient> patient = SelectedPatient();
    if (owner_ && owner_->OnEditPatient && patient.Get()) {
        owner_->OnEditPatient(owner_, patient);
    }
}

// Just hands the GUID to the owner. The bold mark follows when RepaintList reads the active GUID
// back.
void TFormPatientList::ActivateClick()
{
    CSafePtr<CPatient> patient = SelectedPatient();
    if (owner_ && patient.Get()) {
        owner_->SetActivePatientGuid(patient->GetGuid().GetString());
    }
}

void TFormPatientList::CloseClick()
{
    CSafePtr<CPatient> patient = SelectedPatient();
    if (owner_ && patient.Get()) {
        owner_->ClosePatient(patient->GetGuid().GetString());
    }
}

// Places the window on its first show only. SetSystemMenu and ForceStayOnTop show it again, and
// without placed_ each of those calls would throw it back to the stored position.
void TFormPatientList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_ || !owner_) {
        return;
    }
    placed_ = true;
    // Without an ini wrapper these values are used as they are: top left corner, 200 by 300.
    TRQSizeInfo info(0, 0, 200, 300, false);
    if (TRQIniWrapperPtr ini = GetIniWrapper(owner_->SaveSettingsTo); ini.Get()) {
        ini->ReadSizeInfo(owner_->SettingsPath, "", info, TRQSizeInfo(0, 0, 200, 300, false));
    }
    // The stored maximized state is not applied.
    setWindowState(Qt::WindowNoState);
    setGeometry(info.Left, info.Top, info.Width, info.Height);
}

void TFormPatientList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The column follows the viewport less 6 pixels, so 200 gives 194; the maximum keeps a very
    // narrow list from asking for a negative width.
    list_->setColumnWidth(0, std::max(0, list_->viewport()->width() - 6));
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen the limit is 1048576 pixels, so the size counts as a normal one.
    int screenWidth = screen ? screen->geometry().width() : 1 << 20;
    if (width() < screenWidth) {
        placement_ = TRQSizeInfo(x(), y(), width(), height(), false);
    } else {
        // At full screen width just the flag changes, and the last narrower rectangle stays
        // stored.
        placement_.Maximized = true;
    }
}

// Runs once, whichever way the close began. owner_ is cleared before DialogClosed, so a call that
// comes back into this window from there finds no owner and returns.
void TFormPatientList::Finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    TRQPatientList* owner = owner_;
    owner_ = nullptr;
    if (owner) {
        if (TRQIniWrapperPtr ini = GetIniWrapper(owner->SaveSettingsTo); ini.Get()) {
            ini->WriteSizeInfo(owner->SettingsPath, "", placement_);
        }
        owner->DialogClosed();
    }
    hide();
    // Deferred because this can run inside the window's own closeEvent, where deleting at once
    // would pull the object from under its caller.
    deleteLater();
}

void TFormPatientList::closeEvent(QCloseEvent* event)
{
    if (finished_) {
        event->accept();
        return;
    }
    // Refuses the close while the owner both forbids it and counts as visible. If GetVisible is
    // already false, the close goes through even though closing is not allowed.
    if (owner_ && !owner_->GetAllowClose() && owner_->GetVisible()) {
        event->ignore();
        return;
    }
    event->ignore();  // Finish hides and frees the window itself
    Finish();
}

// Skips the GetAllowClose test of closeEvent: that rule binds the user, not this call.
void TFormPatientList::CloseDialog() { Finish(); }

// The window has no parent and frees itself through Finish, so the returned pointer must not be
// used once DialogClosed has been called. show runs showEvent before the caller receives the
// pointer.
TRQPatientListDialogFactory PatientListWindowFactory()
{
    return [](TRQPatientList& owner) -> IRQPatientListDialog* {
        auto* form = new TFormPatientList(owner);
        form->show();
        return form;
    };
}
