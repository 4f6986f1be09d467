/*
 * Builds the windows of three modal dialogs and carries the user's choice from their widgets back
 * into the dialog objects. Buttons and double clicks end the hosting dialog through Finish; each
 * ShowModal schedules OnFormShown, runs the base class's modal loop and, in the two list dialogs,
 * then reads the selection from the form. Sensors are found again by their index in Listed, images
 * by their GUID. In the list dialogs an accepted result without a usable row is turned into a
 * rejection, and the earlier choice stays.
 */
#include "options/qt/CaptureDialogShells.h"

#include "controls/qt/QtText.h"
#include "database/DatabaseInterface.h"
#include "database/Patient.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/SeriesInfo.h"
#include "settings/Translator.h"

#include <cmath>
#include <list>

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {


// Ends the modal host of a form with the result.
void Finish(QWidget* form, int result)
{
    // The form is a plain widget inside its host, so the dialog to end is found through window().
    // Without a QDialog there, nothing happens.
    if (auto* dialog = qobject_cast<QDialog*>(form->window()))
        dialog->done(result);
}

// Runs the handler on the open form once the modal loop is running.
template <class TForm, class TDialog>
void CallWhenShown(TDialog* dialog, const std::function<void(TForm&)>& handler)
{
    // The handler argument just decides whether a call is scheduled. The lambda reads OnFormShown
    // again when it fires, so a handler cleared in the meantime is not called.
    TForm* form = dialog->OpenForm();
    if (!handler || !form)
        return;
    // A zero timer fires from the event loop, which here is the modal loop the caller starts next.
    // With the form as context object, the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, form, [dialog, form] {
        if (dialog->OnFormShown)
            dialog->OnFormShown(*form);
    });
}

// Row index kept with each list item, so that sorting does not lose it.
constexpr int kRowRole = Qt::UserRole + 1;

}  // namespace

// ---- the wireless sensor selector ----

TRQZentaMCaptureDevSelectorForm::TRQZentaMCaptureDevSelectorForm(QWidget* parent) : TRQCustomForm(parent)
{
    setWindowTitle(TranslatedText("Select device"));
    ListViewDevices = new QTreeWidget(this);
    ListViewDevices->setRootIsDecorated(false);
    ListViewDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewDevices->setHeaderLabels({TranslatedText("Name"), TranslatedText("Sensor type")});
    // Sorting makes the order on screen differ from the order given to SetRows, which is why a row
    // number from the view must not be used as an index into the list.
    ListViewDevices->setSortingEnabled(true);
    ListViewDevices->sortByColumn(0, Qt::AscendingOrder);
    ListViewDevices->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ButtonCapture = new QPushButton(TranslatedText("Capture"), this);
    ButtonCapture->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    ButtonRefresh = new QPushButton(TranslatedText("Refresh"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonRefresh);
    buttons->addStretch(1);
    buttons->addWidget(ButtonCapture);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListViewDevices, 1);
    layout->addLayout(buttons);
    TimerInit = new QTimer(this);
    // Set up here but not started; ShowModal starts it, and its timeout takes the same OnRefresh
    // path as the "Refresh" button.
    TimerInit->setInterval(100);
    TimerInit->setSingleShot(true);

    connect(TimerInit, &QTimer::timeout, this, [this] {
        if (OnRefresh)
            OnRefresh();
    });
    connect(ButtonRefresh, &QPushButton::clicked, this, [this] {
        if (OnRefresh)
            OnRefresh();
    });
    connect(ButtonCapture, &QPushButton::clicked, this, [this] {
        if (SelectedRow() >= 0)
            Finish(this, QDialog::Accepted);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { Finish(this, QDialog::Rejected); });
    // The clicked item is ignored; what counts is the selection, as with "Capture", so both ways
    // of confirming agree.
    connect(ListViewDevices, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        if (SelectedRow() >= 0)
            Finish(this, QDialog::Accepted);
    });
    connect(ListViewDevices, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Nothing is selected yet, so this starts "Capture" disabled until SetRows selects a row.
    UpdateButtons();
}

void TRQZentaMCaptureDevSelectorForm::SetRows(const std::vector<TRQZentaMSensorRow>& rows)
{
    ListViewDevices->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(ListViewDevices, {ToQString(rows[i].Name), ToQString(rows[i].SensorType)});
        // Keeps the position in rows with the item. Given "B", "A", the view shows "A" first, yet
        // that item still answers 1, its index in the caller's list.
        item->setData(0, kRowRole, static_cast<int>(i));
    }
    // This is the first item in sorted order, not necessarily rows[0]. An empty list gives null,
    // which leaves nothing selected and "Capture" disabled.
    if (QTreeWidgetItem* first = ListViewDevices->topLevelItem(0))
        ListViewDevices->setCurrentItem(first);
    UpdateButtons();
}

int TRQZentaMCaptureDevSelectorForm::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListViewDevices->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->data(0, kRowRole).toInt();
}

void TRQZentaMCaptureDevSelectorForm::UpdateButtons() { ButtonCapture->setEnabled(SelectedRow() >= 0); }

TRQZentaMCaptureDevSelector::TRQZentaMCaptureDevSelector() { InitializeDefaults(); }

// The form is released while the members still exist, since its OnRefresh callback points back to
// this object.
TRQZentaMCaptureDevSelector::~TRQZentaMCaptureDevSelector() { FreeForm(); }

void TRQZentaMCaptureDevSelector::GetDefaultSizeInfo(TRQSizeInfo& info)
{
    info = TRQSizeInfo(594, 478, 412, 243, false);
}

void TRQZentaMCaptureDevSelector::SetInputs(bool flag, bool smallAllowed, bool largeAllowed)
{
    Flag = flag;
    // Both limits take effect at the next Refresh, which passes them to the filter; a list already
    // shown stays as it is.
    SmallAllowed = smallAllowed;
    LargeAllowed = largeAllowed;
}

bool TRQZentaMCaptureDevSelector::CreateForm()
{
    auto* form = new TRQZentaMCaptureDevSelectorForm;
    // The start timer and the "Refresh" button both arrive here, so the first listing and later
    // ones are filled the same way.
    form->OnRefresh = [this] { Refresh(); };
    SetForm(form);
    return true;
}

TRQZentaMCaptureDevSelectorForm* TRQZentaMCaptureDevSelector::OpenForm() const
{
    return dynamic_cast<TRQZentaMCaptureDevSelectorForm*>(GetForm());
}

void TRQZentaMCaptureDevSelector::Refresh()
{
    TRQZentaMCaptureDevSelectorForm* form = OpenForm();
    if (!form)
        return;
    form->BusyStart();
    // The filtered list is kept, not the raw one, because the form's row indexes refer to exactly
    // what SetRows receives. If the filter drops the first of three sensors, index 0 means the
    // second of them both in the form and in Listed.
    Listed = FilterZentaMSensors(ListSensors ? ListSensors() : std::vector<TRQZentaMSensorRow>(), SmallAllowed,
                                 LargeAllowed);
    form->SetRows(Listed);
    form->BusyEnd();
}

int TRQZentaMCaptureDevSelector::ShowModal()
{
    // Starts without rows from an earlier run, so until the first Refresh no index can match a
    // sensor from back then.
    Listed.clear();
    // Started before the modal loop, but its timeout can be delivered only once an event loop
    // runs, so the sensors are listed with the window already open.
    if (TRQZentaMCaptureDevSelectorForm* form = OpenForm())
        form->TimerInit->start();
    CallWhenShown<TRQZentaMCaptureDevSelectorForm>(this, OnFormShown);
    const int result = TRQCustomModalDialog::ShowModal();
    // Fetched again after the loop instead of reusing the earlier pointer; a form that is gone
    // counts as no selection.
    TRQZentaMCaptureDevSelectorForm* form = OpenForm();
    const int row = form ? form->SelectedRow() : -1;
    // The results are written just for an accepted, valid row. In other cases the association,
    // name and size of an earlier choice stay as they were.
    if (result == QDialog::Accepted && row >= 0 && row < static_cast<int>(Listed.size())) {
        Association = Listed[static_cast<std::size_t>(row)].Association;
        SensorName = Listed[static_cast<std::size_t>(row)].Name;
        LargeSensor = Listed[static_cast<std::size_t>(row)].Large;
        return result;
    }
    // Accepted without a valid row is reported as Rejected, or the caller would take the old
    // association for a new choice. Other results pass through unchanged.
    return result == QDialog::Accepted ? QDialog::Rejected : result;
}

// ---- the simple image dialog ----

TRQSimpleImageForm::TRQSimpleImageForm(QWidget* parent) : TRQCustomForm(parent)
{
    // Sorting is not switched on for this list, so the images keep the order in which they are
    // given.
    ListViewImages = new QTreeWidget(this);
    ListViewImages->setRootIsDecorated(false);
    ListViewImages->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewImages->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewImages->setHeaderLabels({TranslatedText("Date"), TranslatedText("Time"), TranslatedText("Program")});
    ListViewImages->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListViewImages, 1);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        // A row with an empty GUID can be selected but not confirmed, because the GUID is the
        // value the dialog hands back.
        if (!SelectedGuid().empty())
            Finish(this, QDialog::Accepted);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { Finish(this, QDialog::Rejected); });
    connect(ListViewImages, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        if (!SelectedGuid().empty())
            Finish(this, QDialog::Accepted);
    });
    connect(ListViewImages, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TRQSimpleImageForm::SetRows(const std::vector<TRQSimpleImageRow>& rows, const std::string& selectedGuid)
{
    ListViewImages->clear();
    for (const TRQSimpleImageRow& row : rows) {
        auto* item =
            new QTreeWidgetItem(ListViewImages, {ToQString(row.Date), ToQString(row.Time), ToQString(row.Program)});
        item->setData(0, kRowRole, ToQString(row.Guid));
        // An empty preset selects nothing, even if a row has an empty GUID too. Should several
        // rows share the GUID, the last one ends up selected.
        if (!selectedGuid.empty() && row.Guid == selectedGuid)
            ListViewImages->setCurrentItem(item);
    }
    UpdateButtons();
}

std::string TRQSimpleImageForm::SelectedGuid() const
{
    const QList<QTreeWidgetItem*> selected = ListViewImages->selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->data(0, kRowRole).toString().toStdString();
}

void TRQSimpleImageForm::UpdateButtons() { ButtonOK->setEnabled(!SelectedGuid().empty()); }

TRQSimpleImageDialog::TRQSimpleImageDialog() { InitializeDefaults(); }

TRQSimpleImageDialog::~TRQSimpleImageDialog() { FreeForm(); }

void TRQSimpleImageDialog::GetDefaultSizeInfo(TRQSizeInfo& info) { info = TRQSizeInfo(300, 200, 420, 300, false); }

void TRQSimpleImageDialog::SetValue(const std::string& value)
{
    // While a form exists the call is dropped without notice. The open window took its
    // preselection from Value already, and a confirmed row will overwrite it.
    if (!GetForm())
        Value = value;
}

std::vector<TRQSimpleImageRow> TRQSimpleImageDialog::FilterRows(const std::vector<TRQSimpleImageRow>& rows) const
{
    // Without the filter, undated rows are offered too.
    if (!DateFilter)
        return rows;
    // Compared in whole seconds, so that both ends are met exactly.
    auto seconds = [](TDateTime moment) { return std::llround(moment * 86400.0); };
    // A day count of 45000.5 becomes 3888043200 seconds. An upper end of plain 45000.0 is the
    // midnight that starts that day (3888000000), so an image taken at noon is left out; to
    // include the whole day, DateTo needs a time part. If the ends are reversed, nothing is kept.
    const long long from = seconds(DateFrom), to = seconds(DateTo);
    std::vector<TRQSimpleImageRow> kept;
    for (const TRQSimpleImageRow& row : rows) {
        // Dated is tested first because an undated row carries the moment 0.0, which would pass a
        // range that starts at the default 0.0.
        if (row.Dated && seconds(row.Moment) >= from && seconds(row.Moment) <= to)
            kept.push_back(row);
    }
    return kept;
}

bool TRQSimpleImageDialog::CreateForm()
{
    auto* form = new TRQSimpleImageForm;
    // The caption is read when the form is built, so it has to be set before Execute.
    form->setWindowTitle(ToQString(Caption));
    SetForm(form);
    return true;
}

TRQSimpleImageForm* TRQSimpleImageDialog::OpenForm() const { return dynamic_cast<TRQSimpleImageForm*>(GetForm()); }

int TRQSimpleImageDialog::ShowModal()
{
    // The images are requested anew for this run and filtered before they are shown. If the filter
    // removes the row of the preset Value, nothing is selected and "OK" stays disabled until the
    // user picks a row.
    if (TRQSimpleImageForm* form = OpenForm())
        form->SetRows(FilterRows(ListImages ? ListImages() : std::vector<TRQSimpleImageRow>()), Value);
    CallWhenShown<TRQSimpleImageForm>(this, OnFormShown);
    const int result = TRQCustomModalDialog::ShowModal();
    TRQSimpleImageForm* form = OpenForm();
    const std::string chosen = form ? form->SelectedGuid() : std::string();
    if (result == QDialog::Accepted && !chosen.empty()) {
        Value = chosen;
        return result;
    }
    // As in the sensor selector, a confirmation without a chosen image counts as a rejection, so
    // Value is not mistaken for a new choice.
    return result == QDialog::Accepted ? QDialog::Rejected : result;
}

TRQSimpleImageSelector::TRQSimpleImageSelector()
{
    // The two providers are looked up when the dialog lists its images, so they may be set after
    // construction. The callback holds this pointer, so the selector must stay at its address
    // while the dialog can call it.
    Dialog.ListImages = [this] {
        return PanoramaRows(GetDatabase ? GetDatabase() : nullptr,
                            GetActivePatient ? GetActivePatient() : CSafePtr<CPatient>());
    };
}

bool TRQSimpleImageSelector::Execute()
{
    // The selector's fields are copied over on each run, so values set directly on Dialog for
    // these five inputs are overwritten.
    Dialog.Caption = Caption;
    Dialog.SetValue(SelectedGuid);
    Dialog.DateFilter = DateFilter;
    Dialog.DateFrom = DateFrom;
    Dialog.DateTo = DateTo;
    // On cancel the function returns before the assignment below, and SelectedGuid keeps the
    // preselection.
    if (!Dialog.Execute())
        return false;
    SelectedGuid = Dialog.GetValue();
    return true;
}

std::vector<TRQSimpleImageRow> TRQSimpleImageSelector::PanoramaRows(TRQDatabaseInterface* database,
                                                                    const CSafePtr<CPatient>& patient)
{
    std::vector<TRQSimpleImageRow> rows;
    std::list<CSafePtr<CImageSeries>> panoramas;
    // The order matters: the query runs only with a database and a patient at hand. A failed query
    // gives the same empty list as a patient without panoramas.
    if (!database || !patient.Get() || !database->GetSeries("panorama", panoramas, patient))
        return rows;
    for (const CSafePtr<CImageSeries>& series : panoramas) {
        if (!series.Get())
            continue;
        TRQSimpleImageRow row;
        row.Guid = series->GetGuid().GetString();
        std::string date, time, kind;
        // These texts are for parsing; the ones shown in the row come from
        // GetSeriesDateTimeDisplay below and are not parsed.
        GetSeriesDateTime(series->GetInfo(), date, time, kind);
        TDateTime day = 0.0, clock = 0.0;
        // Both parts must parse. Day 45000 and a clock value of 0.25 give the moment 45000.25, six
        // in the morning; if either part fails, the row stays in the list as undated.
        row.Dated = TryIsoTextToDate(date, day) && TryIsoTextToTime(time, clock);
        row.Moment = row.Dated ? day + clock : 0.0;
        GetSeriesDateTimeDisplay(series->GetInfo(), row.Date, row.Time, kind);
        // The programme's display name; its message where it has no name.
        try {
            if (series->GetImageCount() > 0) {
                // The first image speaks for the whole series.
                const CSafePtr<CXmlTreeNode> info = series->GetImageInfo(0);
                row.Program = GetProgramDisplayName(info);
                if (row.Program.empty()) {
                    std::string code, name, position;
                    // Just the fourth output is kept; the other three variables are there to
                    // satisfy the call.
                    GetProgramData(info, code, name, row.Program, position);
                }
            }
        } catch (...) {
            // An exception costs the row its programme text, not its place in the list. Clearing
            // also removes a text that was partly filled in.
            row.Program.clear();
        }
        rows.push_back(row);
    }
    return rows;
}

// ---- the capture timeout question ----

TRQTimeoutDialogForm::TRQTimeoutDialogForm(QWidget* parent) : TRQCustomForm(parent)
{
    setWindowTitle(TranslatedText("Capturing timeout"));
    ImageIcon = new QLabel(this);
    // The icon is drawn at the size the current style uses in message boxes.
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ImageIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side, side));
    ImageIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    LabelTimedOut = new QLabel(TranslatedText("Capturing timed out for the following devices:"), this);
    LabelDevices = new QLabel(this);
    LabelDevices->setIndent(12);
    LabelRestart = new QLabel(TranslatedText("Would you like to restart image capturing?"), this);
    ButtonYes = new QPushButton(TranslatedText("Yes"), this);
    ButtonYes->setDefault(true);
    ButtonNo = new QPushButton(TranslatedText("No"), this);

    auto* texts = new QVBoxLayout;
    texts->addWidget(LabelTimedOut);
    texts->addWidget(LabelDevices);
    texts->addWidget(LabelRestart);
    texts->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(ImageIcon);
    body->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonYes);
    buttons->addWidget(ButtonNo);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // "Yes" and "No" map to the accepted and rejected results, which ShowModal passes on
    // unchanged.
    connect(ButtonYes, &QPushButton::clicked, this, [this] { Finish(this, QDialog::Accepted); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { Finish(this, QDialog::Rejected); });
}

void TRQTimeoutDialogForm::SetDevices(const std::vector<std::string>& devices)
{
    QStringList lines;
    for (const std::string& device : devices)
        lines << ToQString(device);
    // One label holds all the names, separated by line breaks; an empty list leaves it blank.
    LabelDevices->setText(lines.join('\n'));
}

TRQTimeoutDialog::TRQTimeoutDialog() { InitializeDefaults(); }

TRQTimeoutDialog::~TRQTimeoutDialog() { FreeForm(); }

void TRQTimeoutDialog::GetDefaultSizeInfo(TRQSizeInfo& info) { info = TRQSizeInfo(400, 300, 380, 190, false); }

bool TRQTimeoutDialog::CreateForm()
{
    auto* form = new TRQTimeoutDialogForm;
    // The names are copied into the label when the form is built, so Devices must be filled before
    // Execute; later changes do not reach an open window.
    form->SetDevices(Devices);
    SetForm(form);
    return true;
}

TRQTimeoutDialogForm* TRQTimeoutDialog::OpenForm() const { return dynamic_cast<TRQTimeoutDialogForm*>(GetForm()); }

int TRQTimeoutDialog::ShowModal()
{
    // There is no selection to read back here, so the result of the modal loop is the whole
    // answer.
    CallWhenShown<TRQTimeoutDialogForm>(this, OnFormShown);
    return TRQCustomModalDialog::ShowModal();
}
