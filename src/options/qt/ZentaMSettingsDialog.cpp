/*
 * Edits the capture settings, the network adapter and the preselected sensors, and lists adapters
 * and sensors afresh while the window is open. LoadSettings fills Values and Edited; CreateForm
 * shows Values, an accepted ShowModal stores the form's state in Edited, and Apply copies Edited
 * to Values and saves. Refresh, started by a timer after opening or by the button, switches to the
 * waiting panel, lists adapters at once and sensors on a later pass of the event loop. The form
 * keeps the settings it was given in Shown and lays the controls' state over them, so checks of
 * unlisted sensors survive.
 */
#include "options/qt/ZentaMSettingsDialog.h"

#include "controls/qt/QtText.h"
#include "controls/qt/TrackBar.h"
#include "settings/Translator.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {


// The index of the sensor behind a list item.
constexpr int kSensorRole = Qt::UserRole + 1;

TRQTrackBar* ZentaMTrackBar(QWidget* parent, int low, int high, int step)
{
    auto* bar = new TRQTrackBar(parent);
    bar->SetMinValue(low);
    bar->SetMaxValue(high);
    bar->SetValueSpacing(step);
    bar->setMinimumSize(220, 40);
    // Room for three digits at the right end.
    bar->SetValueWidth(36);
    return bar;
}

bool Contains(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The stack of one sensor size: the check list (preselected sensors), the
// plain list (chosen at capture start) and the "Refreshing..." panel.
QStackedWidget* SensorStack(QWidget* parent, QListWidget*& checkList, QListWidget*& list)
{
    auto* stack = new QStackedWidget(parent);
    checkList = new QListWidget(stack);
    list = new QListWidget(stack);
    auto* refreshing = new QLabel(TranslatedText("Refreshing..."), stack);
    refreshing->setAlignment(Qt::AlignCenter);
    refreshing->setAutoFillBackground(true);
    refreshing->setFrameShape(QFrame::StyledPanel);
    // The order of adding gives the page numbers ShowLists relies on: 0 for the check list, 1 for
    // the plain list, 2 for the panel.
    stack->addWidget(checkList);
    stack->addWidget(list);
    stack->addWidget(refreshing);
    stack->setMinimumHeight(80);
    return stack;
}

// The association texts checked in the list, in list order.
std::vector<std::string> CheckedSensors(const QListWidget* list, const std::vector<TRQZentaMSensorRow>& sensors)
{
    std::vector<std::string> checked;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // Rows of one size are not numbered like the whole sensor vector, so the item carries its
        // own index into it; the range test below skips an index that does not fit the vector.
        const int index = item->data(kSensorRole).toInt();
        if (item->checkState() == Qt::Checked && index >= 0 && index < static_cast<int>(sensors.size()))
            checked.push_back(sensors[static_cast<std::size_t>(index)].Association);
    }
    return checked;
}

// The stored checks with those of the listed sensors of the size replaced by
// the list's: a sensor out of reach keeps its check.
std::vector<std::string> MergeChecks(const std::vector<std::string>& stored, const QListWidget* list,
                                     const std::vector<TRQZentaMSensorRow>& sensors, bool large)
{
    // Say the stored checks are A and B, and the list shows B unchecked and C checked. A is not
    // listed and stays, B is listed and drops out, C is added from the list, which gives A, C.
    std::vector<std::string> merged;
    for (const std::string& association : stored) {
        const bool listed = std::any_of(sensors.begin(), sensors.end(), [&](const TRQZentaMSensorRow& row) {
            return row.Large == large && row.Association == association;
        });
        if (!listed)
            merged.push_back(association);
    }
    for (const std::string& association : CheckedSensors(list, sensors))
        if (!Contains(merged, association))
            merged.push_back(association);
    return merged;
}

}  // namespace

TRQZentaMSettingsDialogForm::TRQZentaMSettingsDialogForm(QWidget* parent) : TRQCustomForm(parent)
{
    setWindowTitle(TranslatedText("ZENTA M Settings"));

    GroupCapturing = new QGroupBox(TranslatedText("Capturing Settings"), this);
    auto* capturing = new QFormLayout(GroupCapturing);
    ComboIntegrationMode = new QComboBox(GroupCapturing);
    // SetValues casts the mode to an index and GetValues casts it back, so the entries must stay
    // in the order of TRQZentaMIntegrationMode, with zimFixedTime last.
    ComboIntegrationMode->addItems({TranslatedText("DC X-ray device"), TranslatedText("AC X-ray device"), TranslatedText("Fixed time")});
    RQTrackBarIntegrationTime = ZentaMTrackBar(GroupCapturing, kZentaMTimeMin, kZentaMTimeMax, kZentaMTimeStep);
    RQTrackBarTimeout = ZentaMTrackBar(GroupCapturing, kZentaMTimeoutMin, kZentaMTimeoutMax, 1);
    capturing->addRow(TranslatedText("Integration Mode"), ComboIntegrationMode);
    capturing->addRow(TranslatedText("Integration Time (ms)"), RQTrackBarIntegrationTime);
    capturing->addRow(TranslatedText("Timeout (min)"), RQTrackBarTimeout);

    GroupAdapter = new QGroupBox(TranslatedText("Network Adapter"), this);
    auto* adapter = new QVBoxLayout(GroupAdapter);
    ComboAdapter = new QComboBox(GroupAdapter);
    adapter->addWidget(ComboAdapter);

    GroupSensors = new QGroupBox(TranslatedText("Sensor Selection"), this);
    auto* sensors = new QVBoxLayout(GroupSensors);
    RadioShowSelection = new QRadioButton(TranslatedText("Show sensor selection dialog when starting capture"), GroupSensors);
    RadioPreselected = new QRadioButton(TranslatedText("Use preselected sensors"), GroupSensors);
    sensors->addWidget(RadioShowSelection);
    sensors->addWidget(RadioPreselected);
    auto* lists = new QHBoxLayout;
    auto* smallColumn = new QVBoxLayout;
    smallColumn->addWidget(new QLabel(TranslatedText("Small Sensors"), GroupSensors));
    StackSmall = SensorStack(GroupSensors, CheckListSmall, ListSmall);
    smallColumn->addWidget(StackSmall, 1);
    auto* largeColumn = new QVBoxLayout;
    largeColumn->addWidget(new QLabel(TranslatedText("Large Sensors"), GroupSensors));
    StackLarge = SensorStack(GroupSensors, CheckListLarge, ListLarge);
    largeColumn->addWidget(StackLarge, 1);
    lists->addLayout(smallColumn);
    lists->addLayout(largeColumn);
    sensors->addLayout(lists, 1);
    ButtonRefresh = new QPushButton(TranslatedText("Refresh"), GroupSensors);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addStretch(1);
    refreshRow->addWidget(ButtonRefresh);
    sensors->addLayout(refreshRow);
    sensors->addWidget(new QLabel(TranslatedText("Sensor Details"), GroupSensors));
    MemoSensorDetails = new QPlainTextEdit(GroupSensors);
    MemoSensorDetails->setReadOnly(true);
    MemoSensorDetails->setMaximumHeight(80);
    sensors->addWidget(MemoSensorDetails);

    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupCapturing);
    layout->addWidget(GroupAdapter);
    layout->addWidget(GroupSensors, 1);
    layout->addLayout(buttons);

    // Only created here; the dialog's ShowModal starts it, so the first refresh begins about 50 ms
    // after that, once an event loop is running.
    TimerInit = new QTimer(this);
    TimerInit->setInterval(50);
    TimerInit->setSingleShot(true);
    connect(TimerInit, &QTimer::timeout, this, [this] {
        if (OnRefresh)
            OnRefresh();
    });
    connect(ButtonRefresh, &QPushButton::clicked, this, [this] {
        if (OnRefresh)
            OnRefresh();
    });
    // The two radio buttons share a parent and exclude each other, so RadioPreselected toggles on
    // a change in either direction and one connection is enough.
    connect(RadioPreselected, &QRadioButton::toggled, this, [this] { ShowLists(); });
    for (QListWidget* list : {CheckListSmall, ListSmall, CheckListLarge, ListLarge})
        connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            // The item is null when a list loses its current row; that and an index outside
            // Sensors both clear the details.
            const int index = item ? item->data(kSensorRole).toInt() : -1;
            ShowDetails(index >= 0 && index < static_cast<int>(Sensors.size())
                            ? &Sensors[static_cast<std::size_t>(index)]
                            : nullptr);
        });
    auto finish = [this](int result) {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(result);
    };
    connect(ButtonOK, &QPushButton::clicked, this, [finish] { finish(QDialog::Accepted); });
    connect(ButtonCancel, &QPushButton::clicked, this, [finish] { finish(QDialog::Rejected); });
    SetValues(Shown);
}

void TRQZentaMSettingsDialogForm::SetValues(const TRQZentaMSettingsValues& values)
{
    // Kept as the base for GetValues and as the source of the checks in FillSensorLists, so it has
    // to be set before the lists are filled.
    Shown = values;
    ComboIntegrationMode->setCurrentIndex(static_cast<int>(values.IntegrationMode));
    RQTrackBarIntegrationTime->SetPosition(values.IntegrationTime);
    RQTrackBarTimeout->SetPosition(values.CaptureTimeout);
    ComboAdapter->setCurrentIndex(FindNetworkAdapter(Adapters, values.AdapterMacAddress));
    (values.UsePreselectedSensors ? RadioPreselected : RadioShowSelection)->setChecked(true);
    FillSensorLists();
}

TRQZentaMSettingsValues TRQZentaMSettingsDialogForm::GetValues() const
{
    // Starting from Shown keeps what no control supplies, such as the adapter addresses while no
    // adapter is selected.
    TRQZentaMSettingsValues values = Shown;
    // An empty selection has index -1 and is clamped to 0, the first mode.
    values.IntegrationMode = static_cast<TRQZentaMIntegrationMode>(
        std::clamp(ComboIntegrationMode->currentIndex(), 0, static_cast<int>(zimFixedTime)));
    values.IntegrationTime = RQTrackBarIntegrationTime->GetPosition();
    values.CaptureTimeout = RQTrackBarTimeout->GetPosition();
    const int adapter = ComboAdapter->currentIndex();
    if (adapter >= 0 && adapter < static_cast<int>(Adapters.size())) {
        values.AdapterMacAddress = Adapters[static_cast<std::size_t>(adapter)].MacAddress;
        values.AdapterIpAddress = Adapters[static_cast<std::size_t>(adapter)].IpAddress;
    }
    values.UsePreselectedSensors = RadioPreselected->isChecked();
    values.PreselectedSmall = MergeChecks(Shown.PreselectedSmall, CheckListSmall, Sensors, false);
    values.PreselectedLarge = MergeChecks(Shown.PreselectedLarge, CheckListLarge, Sensors, true);
    return values;
}

void TRQZentaMSettingsDialogForm::SetAdapters(const std::vector<TRQNetworkAdapter>& adapters)
{
    // Read before Adapters changes, because the combo box index refers to the old vector. If the
    // user picked index 1 and the new listing puts that adapter at 0, its MAC address finds it
    // there. Without a selection GetValues returns the stored address, so the first listing is
    // searched for the saved adapter.
    const TRQZentaMSettingsValues current = GetValues();
    Adapters = adapters;
    ComboAdapter->clear();
    for (const TRQNetworkAdapter& adapter : adapters)
        ComboAdapter->addItem(ToQString(NetworkAdapterText(adapter)));
    ComboAdapter->setCurrentIndex(FindNetworkAdapter(Adapters, current.AdapterMacAddress));
}

void TRQZentaMSettingsDialogForm::SetSensors(const std::vector<TRQZentaMSensorRow>& sensors)
{
    // Checks made before the new listing survive it.
    if (CheckListSmall->count() || CheckListLarge->count()) {
        // The items hold indexes into the old Sensors, so the merge must come before the vector is
        // replaced; the result goes into Shown, from which FillSensorLists sets the checks again.
        Shown.PreselectedSmall = MergeChecks(Shown.PreselectedSmall, CheckListSmall, Sensors, false);
        Shown.PreselectedLarge = MergeChecks(Shown.PreselectedLarge, CheckListLarge, Sensors, true);
    }
    Sensors = sensors;
    FillSensorLists();
}

void TRQZentaMSettingsDialogForm::FillSensorLists()
{
    for (QListWidget* list : {CheckListSmall, ListSmall, CheckListLarge, ListLarge})
        list->clear();
    for (std::size_t i = 0; i < Sensors.size(); ++i) {
        const TRQZentaMSensorRow& row = Sensors[i];
        const std::vector<std::string>& checked = row.Large ? Shown.PreselectedLarge : Shown.PreselectedSmall;
        auto* checkItem = new QListWidgetItem(ToQString(row.Name), row.Large ? CheckListLarge : CheckListSmall);
        checkItem->setFlags(checkItem->flags() | Qt::ItemIsUserCheckable);
        checkItem->setCheckState(Contains(checked, row.Association) ? Qt::Checked : Qt::Unchecked);
        // With sensors small, large, small, the small lists get rows 0 and 1 carrying the indexes
        // 0 and 2, so a row number cannot stand in for the index.
        checkItem->setData(kSensorRole, static_cast<int>(i));
        auto* item = new QListWidgetItem(ToQString(row.Name), row.Large ? ListLarge : ListSmall);
        item->setData(kSensorRole, static_cast<int>(i));
    }
    ShowDetails(nullptr);
}

void TRQZentaMSettingsDialogForm::SetRefreshing(bool on)
{
    // Set before ShowLists, which chooses the page by this flag.
    Refreshing = on;
    ButtonRefresh->setEnabled(!on);
    ShowLists();
}

void TRQZentaMSettingsDialogForm::SetSensorsAvailable(bool small, bool large)
{
    // Disabling affects input only; GetValues still merges the checks of a disabled stack, so the
    // choice for an unavailable size is not lost.
    StackSmall->setEnabled(small);
    StackLarge->setEnabled(large);
}

void TRQZentaMSettingsDialogForm::ShowLists()
{
    // Refreshing outranks the radio buttons, so switching them during a refresh keeps the panel in
    // view.
    const int page = Refreshing ? 2 : RadioPreselected->isChecked() ? 0 : 1;
    StackSmall->setCurrentIndex(page);
    StackLarge->setCurrentIndex(page);
}

void TRQZentaMSettingsDialogForm::ShowDetails(const TRQZentaMSensorRow* row)
{
    if (!row) {
        MemoSensorDetails->clear();
        return;
    }
    MemoSensorDetails->setPlainText(TranslatedText("Name") + ": " + ToQString(row->Name) + "\n" + TranslatedText("Sensor type") + ": " +
                                    ToQString(row->SensorType) + "\n" + ToQString(row->Association));
}

TRQZentaMSettingsDialog::TRQZentaMSettingsDialog()
{
    InitializeDefaults();
    ListAdapters = [] { return ListNetworkAdapters(); };
}

TRQZentaMSettingsDialog::~TRQZentaMSettingsDialog() { FreeForm(); }

void TRQZentaMSettingsDialog::GetDefaultSizeInfo(TRQSizeInfo& info) { info = TRQSizeInfo(582, 141, 436, 599, false); }

void TRQZentaMSettingsDialog::SetSensorsAvailable(bool small, bool large)
{
    // Remembered as well as passed on, so that CreateForm can apply the flags to a form opened
    // later.
    SmallAvailable = small;
    LargeAvailable = large;
    if (TRQZentaMSettingsDialogForm* form = OpenForm())
        form->SetSensorsAvailable(small, large);
}

bool TRQZentaMSettingsDialog::LoadSettings()
{
    bool ok = TRQCustomModalDialog::LoadSettings();
    // Without a path or a saver Values stays as the base class left it. The load stands before ok
    // in the expression, so it runs even if the base class failed; the other order would skip it.
    if (!SettingsPath.empty() && Saver.Get())
        ok = LoadZentaMSettings(*Saver, SettingsPath, Values) && ok;
    // Equal from the start, so Apply without an accepted window saves the loaded values unchanged.
    Edited = Values;
    return ok;
}

bool TRQZentaMSettingsDialog::SaveSettings()
{
    bool ok = TRQCustomModalDialog::SaveSettings();
    if (!SettingsPath.empty() && Saver.Get())
        ok = SaveZentaMSettings(*Saver, SettingsPath, Values) && ok;
    return ok;
}

void TRQZentaMSettingsDialog::Apply()
{
    Values = Edited;
    SaveSettings();
}

bool TRQZentaMSettingsDialog::CreateForm()
{
    auto* form = new TRQZentaMSettingsDialogForm;
    // Values and not Edited: changes accepted but not yet applied are not shown when the form is
    // created again.
    form->SetValues(Values);
    form->SetSensorsAvailable(SmallAvailable, LargeAvailable);
    form->OnRefresh = [this] { Refresh(); };
    SetForm(form);
    return true;
}

TRQZentaMSettingsDialogForm* TRQZentaMSettingsDialog::OpenForm() const
{
    return dynamic_cast<TRQZentaMSettingsDialogForm*>(GetForm());
}

void TRQZentaMSettingsDialog::Refresh()
{
    TRQZentaMSettingsDialogForm* form = OpenForm();
    // The timer and the button both lead here, so a refresh already running must not be started
    // twice.
    if (!form || form->IsRefreshing())
        return;
    form->SetRefreshing(true);
    form->SetAdapters(ListAdapters ? ListAdapters() : std::vector<TRQNetworkAdapter>());
    // The lists are filled once the "Refreshing..." panel has been painted.
    QTimer::singleShot(0, form, [this] {
        // With the form as the timer's context, Qt drops this callback once that form is
        // destroyed.
        TRQZentaMSettingsDialogForm* open = OpenForm();
        if (!open)
            return;
        open->SetSensors(ListSensors ? ListSensors() : std::vector<TRQZentaMSensorRow>());
        // Comes last, so that the panel gives way to lists already filled and the button works
        // again.
        open->SetRefreshing(false);
    });
}

int TRQZentaMSettingsDialog::ShowModal()
{
    TRQZentaMSettingsDialogForm* form = OpenForm();
    if (form)
        form->TimerInit->start();
    // The zero timer fires once an event loop runs, so the hook gets the form after the base
    // ShowModal has been entered.
    if (OnFormShown && form)
        QTimer::singleShot(0, form, [this, form] {
            if (OnFormShown)
                OnFormShown(*form);
        });
    const int result = TRQCustomModalDialog::ShowModal();
    // The form is looked up again, as it may no longer exist after the modal run; a result other
    // than Accepted leaves Edited as it was.
    if (result == QDialog::Accepted && (form = OpenForm()))
        Edited = form->GetValues();
    return result;
}
