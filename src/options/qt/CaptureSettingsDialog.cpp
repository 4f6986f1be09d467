/*
 * Lets the user edit the list of image viewer programs and the automatic opening after a capture,
 * or shows the exposure window when DefaultExposure is set. The viewer form works on its own copy
 * of the settings and edits single entries through its EditViewer callback, by default a
 * TRQApplicationForm. After an accepted run the form's state goes to Edited; Apply then moves it
 * to Values and saves. LoadSettings and SetViewers fill both copies, so an Apply without edits
 * changes nothing. The window size is kept separately for the two modes.
 */
#include "options/qt/CaptureSettingsDialog.h"

#include "controls/qt/QtText.h"
#include "image/Guid.h"
#include "settings/Translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {


void FinishSettingsForm(QWidget* form, int result)
{
    // The form is not a dialog itself; it ends the one that hosts it, and without such a host the
    // call does nothing.
    if (auto* dialog = qobject_cast<QDialog*>(form->window()))
        dialog->done(result);
}

QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// ---- "Application" ----

TRQApplicationForm::TRQApplicationForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(TranslatedText("Application"));
    ComboType = new QComboBox(this);
    // Entries are added in enum order, and SetViewer and GetViewer convert between combo index and
    // type by a plain cast. This holds while ivtNone is 0 and the values up to ivtOther have no
    // gaps.
    for (int type = ivtNone; type <= ivtOther; ++type)
        ComboType->addItem(ToQString(ImageViewerTypeToText(static_cast<TRQImageViewerType>(type))));
    EditName = new QLineEdit(this);
    EditPath = new QLineEdit(this);
    ButtonBrowse = new QPushButton(TranslatedText("Browse"), this);
    EditParameters = new QLineEdit(this);
    LabelPlaceholder = new QLabel("[image_file] = " + TranslatedText("Name of the image file"), this);
    EditSample = new QLineEdit(this);
    EditSample->setReadOnly(true);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);

    auto* path = new QHBoxLayout;
    path->addWidget(EditPath, 1);
    path->addWidget(ButtonBrowse);
    auto* form = new QFormLayout;
    form->addRow(ComboType);
    form->addRow(TranslatedText("Application Name"), EditName);
    form->addRow(TranslatedText("Path"), path);
    form->addRow(TranslatedText("Command line parameters"), EditParameters);
    form->addRow(QString(), LabelPlaceholder);
    form->addRow(QString(), EditSample);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(OkCancelRow(ButtonOK, ButtonCancel));
    resize(460, 230);

    // A replaceable callback, with the system's file dialog as the default. An empty result means
    // cancelled, and the path field then keeps its text.
    AskProgramFile = [this](const std::string& current) {
        return QFileDialog::getOpenFileName(this, TranslatedText("Application"), ToQString(current)).toStdString();
    };
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] {
        const std::string file = AskProgramFile ? AskProgramFile(EditPath->text().toStdString()) : std::string();
        if (!file.empty())
            EditPath->setText(ToQString(file));
    });
    // Typing in any of the three fields refreshes the sample line and the state of "OK" at once.
    for (QLineEdit* edit : {EditName, EditPath, EditParameters})
        connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(ComboType, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (ButtonOK->isEnabled())
            accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Loads an empty viewer, so the sample and "OK" are in a defined state even before a caller
    // passes one in.
    SetViewer(TRQImageViewerInfo());
}

void TRQApplicationForm::SetViewer(const TRQImageViewerInfo& viewer)
{
    // The whole record is kept, so that members without a widget here, such as Guid, come back
    // unchanged from GetViewer.
    Viewer = viewer;
    ComboType->setCurrentIndex(static_cast<int>(viewer.Type));
    EditName->setText(ToQString(viewer.Name));
    EditPath->setText(ToQString(viewer.ExeName));
    EditParameters->setText(ToQString(viewer.CmdLineParams));
    // Needed although the widgets have change signals: a setter that receives the value already
    // shown emits none.
    Update();
}

TRQImageViewerInfo TRQApplicationForm::GetViewer() const
{
    TRQImageViewerInfo viewer = Viewer;
    // A combo without a current entry reports -1, which becomes 0 before the cast.
    viewer.Type = static_cast<TRQImageViewerType>(std::max(0, ComboType->currentIndex()));
    // Name and path lose blanks at both ends, while the parameters below are kept exactly as
    // typed.
    viewer.Name = EditName->text().trimmed().toStdString();
    viewer.ExeName = EditPath->text().trimmed().toStdString();
    viewer.CmdLineParams = EditParameters->text().toStdString();
    return viewer;
}

void TRQApplicationForm::Update()
{
    // The path is trimmed as in GetViewer, so the sample is built from the values that would be
    // handed back.
    EditSample->setText(
        ToQString(SampleCommandLine(EditPath->text().trimmed().toStdString(), EditParameters->text().toStdString())));
    // A viewer needs its type, a name and a program.
    ButtonOK->setEnabled(ComboType->currentIndex() > ivtNone && !EditName->text().trimmed().isEmpty() &&
                         !EditPath->text().trimmed().isEmpty());
}

// ---- "Image Viewer Settings" ----

TRQImageViewerSettingsForm::TRQImageViewerSettingsForm(QWidget* parent) : TRQCustomForm(parent)
{
    setWindowTitle(TranslatedText("Image Viewer Settings"));
    GroupApplications = new QGroupBox(TranslatedText("Applications"), this);
    ListViewViewers = new QTreeWidget(GroupApplications);
    ListViewViewers->setRootIsDecorated(false);
    ListViewViewers->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewViewers->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewViewers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewViewers->setHeaderLabels({TranslatedText("Name"), TranslatedText("Path"), TranslatedText("Additional Settings")});
    ButtonAdd = new QPushButton(TranslatedText("Add"), GroupApplications);
    ButtonEdit = new QPushButton(TranslatedText("Edit"), GroupApplications);
    ButtonDelete = new QPushButton(TranslatedText("Delete"), GroupApplications);
    auto* side = new QVBoxLayout;
    side->addWidget(ButtonAdd);
    side->addWidget(ButtonEdit);
    side->addWidget(ButtonDelete);
    side->addStretch(1);
    auto* applications = new QHBoxLayout(GroupApplications);
    applications->addWidget(ListViewViewers, 1);
    applications->addLayout(side);

    CheckAutoOpen = new QCheckBox(TranslatedText("Open captured 3D images automatically to application"), this);
    ComboAutoOpenViewer = new QComboBox(this);
    ComboAutoOpenViewer->setMinimumWidth(160);
    auto* autoOpen = new QHBoxLayout;
    autoOpen->addWidget(CheckAutoOpen);
    autoOpen->addWidget(ComboAutoOpenViewer, 1);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupApplications, 1);
    layout->addLayout(autoOpen);
    layout->addLayout(OkCancelRow(ButtonOK, ButtonCancel));

    // The default editor, which the owner may replace. It writes to the viewer just on acceptance,
    // and the callers rely on false meaning that nothing is to be changed.
    EditViewer = [this](TRQImageViewerInfo& viewer) {
        TRQApplicationForm form(this);
        form.SetViewer(viewer);
        if (form.exec() != QDialog::Accepted)
            return false;
        viewer = form.GetViewer();
        return true;
    };
    connect(ButtonAdd, &QPushButton::clicked, this, [this] {
        TRQImageViewerInfo viewer;
        // Assigned before editing, because the automatic opening refers to a viewer by GUID, and
        // its name and row can change.
        viewer.Guid = CGuid().GetString();
        if (!EditViewer || !EditViewer(viewer))
            return;
        Values.Viewers.push_back(viewer);
        // The choice must be read before FillAutoOpen, which clears the combo box that holds it.
        const std::string chosen = GetValues().AutoOpenViewerGuid;
        // Selects the new viewer: with three entries after the insertion, that is row 2.
        FillViewers(static_cast<int>(Values.Viewers.size()) - 1);
        FillAutoOpen(chosen);
    });
    auto edit = [this] {
        const int index = SelectedViewer();
        if (index < 0 || !EditViewer)
            return;
        // The editor gets a copy, so cancelling leaves the list entry as it was.
        TRQImageViewerInfo viewer = Values.Viewers[static_cast<std::size_t>(index)];
        if (!EditViewer(viewer))
            return;
        Values.Viewers[static_cast<std::size_t>(index)] = viewer;
        const std::string chosen = GetValues().AutoOpenViewerGuid;
        FillViewers(index);
        FillAutoOpen(chosen);
    };
    connect(ButtonEdit, &QPushButton::clicked, this, edit);
    connect(ListViewViewers, &QTreeWidget::itemDoubleClicked, this, edit);
    connect(ButtonDelete, &QPushButton::clicked, this, [this] {
        const int index = SelectedViewer();
        if (index < 0)
            return;
        const std::string chosen = GetValues().AutoOpenViewerGuid;
        Values.Viewers.erase(Values.Viewers.begin() + index);
        // The selection stays at the same row or moves to the new last one: deleting row 2 of
        // three gives min(2, 1) = 1. Deleting the sole viewer gives -1, which selects nothing.
        FillViewers(std::min(index, static_cast<int>(Values.Viewers.size()) - 1));
        // If the deleted viewer was the one chosen for automatic opening, its GUID is no longer
        // found and the first candidate takes its place.
        FillAutoOpen(chosen);
    });
    connect(ListViewViewers, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(CheckAutoOpen, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { FinishSettingsForm(this, QDialog::Accepted); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { FinishSettingsForm(this, QDialog::Rejected); });
    SetValues(Values);
}

void TRQImageViewerSettingsForm::SetValues(const TRQCaptureSettingsValues& values)
{
    // Stored first, since both fill methods below build their rows from Values and not from the
    // argument.
    Values = values;
    CheckAutoOpen->setChecked(values.AutoOpenViewerAfterCapture);
    FillViewers(values.Viewers.empty() ? -1 : 0);
    FillAutoOpen(values.AutoOpenViewerGuid);
}

TRQCaptureSettingsValues TRQImageViewerSettingsForm::GetValues() const
{
    TRQCaptureSettingsValues values = Values;
    // The viewer list in Values is already current, as adding, editing and deleting change it
    // directly; the check box and the combo box are read here.
    values.AutoOpenViewerAfterCapture = CheckAutoOpen->isChecked();
    // An empty combo box yields an empty GUID. The GUID is returned even when the check box is
    // off, so the choice survives switching the option off.
    values.AutoOpenViewerGuid = ComboAutoOpenViewer->currentData().toString().toStdString();
    return values;
}

void TRQImageViewerSettingsForm::FillViewers(int selected)
{
    ListViewViewers->clear();
    // The tree owns the new items. They follow the order of Values.Viewers and the list is not
    // sorted, so a row number is also the index into that vector; the edit and delete handlers
    // depend on this.
    for (const TRQImageViewerInfo& viewer : Values.Viewers)
        new QTreeWidgetItem(ListViewViewers,
                            {ToQString(GetImageViewerDisplayName(viewer)), ToQString(viewer.ExeName), ToQString(viewer.CmdLineParams)});
    // For -1 or a row past the end, topLevelItem returns null and nothing is selected.
    if (QTreeWidgetItem* item = ListViewViewers->topLevelItem(selected))
        ListViewViewers->setCurrentItem(item);
    UpdateButtons();
}

void TRQImageViewerSettingsForm::FillAutoOpen(const std::string& guid)
{
    ComboAutoOpenViewer->clear();
    // The candidates need not match the list row for row, so each entry carries its viewer's GUID
    // instead of relying on its position.
    for (const TRQImageViewerInfo* viewer : AutoOpenCandidates(Values.Viewers))
        ComboAutoOpenViewer->addItem(ToQString(GetImageViewerDisplayName(*viewer)), ToQString(viewer->Guid));
    // The chosen viewer stays chosen; without it the first one is offered.
    const int index = ComboAutoOpenViewer->findData(ToQString(guid));
    // A GUID that is not found gives -1, which becomes 0 with two candidates and stays -1 with
    // none.
    ComboAutoOpenViewer->setCurrentIndex(index >= 0 ? index : ComboAutoOpenViewer->count() ? 0 : -1);
    UpdateButtons();
}

int TRQImageViewerSettingsForm::SelectedViewer() const
{
    QTreeWidgetItem* item = ListViewViewers->currentItem();
    // An item can be current without being selected, for example after its selection was removed,
    // so both are required.
    return item && item->isSelected() ? ListViewViewers->indexOfTopLevelItem(item) : -1;
}

void TRQImageViewerSettingsForm::UpdateButtons()
{
    const bool selected = SelectedViewer() >= 0;
    ButtonEdit->setEnabled(selected);
    ButtonDelete->setEnabled(selected);
    // The combo box needs both the option switched on and at least one candidate to choose from.
    ComboAutoOpenViewer->setEnabled(CheckAutoOpen->isChecked() && ComboAutoOpenViewer->count() > 0);
}

// ---- "Default Exposure Values" ----

TRQDefaultExposureValuesForm::TRQDefaultExposureValuesForm(QWidget* parent) : TRQCustomForm(parent)
{
    setWindowTitle(TranslatedText("Default Exposure Values"));
    PageControl = new QTabWidget(this);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(OkCancelRow(ButtonOK, ButtonCancel));
    connect(ButtonOK, &QPushButton::clicked, this, [this] { FinishSettingsForm(this, QDialog::Accepted); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { FinishSettingsForm(this, QDialog::Rejected); });
}

// ---- the dialog ----

TRQCaptureSettingsDialog::TRQCaptureSettingsDialog() { InitializeDefaults(); }

TRQCaptureSettingsDialog::~TRQCaptureSettingsDialog() { FreeForm(); }

// This is the viewer window's size; CreateForm replaces it with the size that fits the mode.
void TRQCaptureSettingsDialog::GetDefaultSizeInfo(TRQSizeInfo& info) { info = ViewerSizeInfo; }

void TRQCaptureSettingsDialog::SetViewers(const TRQImageViewerInfoVector& viewers)
{
    // Both copies are set, or a later Apply would bring back the previous list from Edited.
    Values.Viewers = viewers;
    Edited.Viewers = viewers;
}

bool TRQCaptureSettingsDialog::LoadSettings()
{
    if (SettingsPath.empty() || !Saver.Get())
        return false;
    // Copies serve as defaults, because the members themselves receive the sizes read.
    const TRQSizeInfo viewer = ViewerSizeInfo;
    const TRQSizeInfo exposure = ExposureSizeInfo;
    bool ok = Saver->ReadSizeInfo(SettingsPath, "CBCTDialog", ViewerSizeInfo, viewer);
    // The call stands before "&& ok" on purpose: the other way round, one failed read would skip
    // the following ones. SaveSettings does the same for its writes.
    ok = Saver->ReadSizeInfo(SettingsPath, "Dialog", ExposureSizeInfo, exposure) && ok;
    ok = LoadCaptureSettings(*Saver, SettingsPath, Values) && ok;
    // Done even after a failed read, so that both copies agree in any case.
    Edited = Values;
    return ok;
}

bool TRQCaptureSettingsDialog::SaveSettings()
{
    if (SettingsPath.empty() || !Saver.Get())
        return false;
    bool ok = Saver->WriteSizeInfo(SettingsPath, "CBCTDialog", ViewerSizeInfo);
    ok = Saver->WriteSizeInfo(SettingsPath, "Dialog", ExposureSizeInfo) && ok;
    ok = SaveCaptureSettings(*Saver, SettingsPath, Values) && ok;
    return ok;
}

void TRQCaptureSettingsDialog::Apply()
{
    // The edits take effect in memory even when saving fails; the result of SaveSettings is not
    // passed on.
    Values = Edited;
    SaveSettings();
}

bool TRQCaptureSettingsDialog::CreateForm()
{
    // Picks the size for the mode. ShowModal stores it back by the same flag, so DefaultExposure
    // must not change while the window is open.
    SizeInfo = DefaultExposure ? ExposureSizeInfo : ViewerSizeInfo;
    if (DefaultExposure) {
        SetForm(new TRQDefaultExposureValuesForm);
        return true;
    }
    auto* form = new TRQImageViewerSettingsForm;
    // The form starts from Values, not from Edited, so changes that were accepted but never
    // applied do not show up at the next opening.
    form->SetValues(Values);
    // When unset, the form keeps its built-in editor.
    if (EditViewer)
        form->EditViewer = EditViewer;
    SetForm(form);
    return true;
}

int TRQCaptureSettingsDialog::ShowModal()
{
    TRQCustomForm* form = OpenForm();
    // Checked again inside the timer's callback, as the handler may have been cleared before the
    // modal loop delivers it.
    if (OnFormShown && form)
        QTimer::singleShot(0, form, [this, form] {
            if (OnFormShown)
                OnFormShown(*form);
        });
    // After the run SizeInfo goes back to the member of the current mode whatever the result, so a
    // cancelled window keeps its size too. It reaches the settings with the next SaveSettings.
    const int result = TRQCustomModalDialog::ShowModal();
    // The cast yields null for the exposure window, so Edited changes only when the viewer window
    // was accepted.
    if (auto* viewers = dynamic_cast<TRQImageViewerSettingsForm*>(OpenForm()); viewers && result == QDialog::Accepted)
        Edited = viewers->GetValues();
    (DefaultExposure ? ExposureSizeInfo : ViewerSizeInfo) = SizeInfo;
    return result;
}
