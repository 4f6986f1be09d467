/*
 * Shows the DICOM settings in a tabbed dialog and passes edits to a dialog model that applies
 * them. The constructor wires the model and builds one tab per component; showing the form copies
 * the model into the controls, and Apply copies the controls back before the model applies them.
 * Until then an edit only leaves a change mark in the model. The Loading flag separates edits by
 * the user from values the form sets itself, and the network panels come from a page creator that
 * the caller supplies.
 */
#include "dicomconv/qt/FormDcmConfig.h"

#include "controls/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include "controls/qt/RQHint.h"
#include "dicomconv/DcmDataUtils.h"
#include "metadata/ImageEnums.h"
#include "settings/AppInfo.h"
#include "settings/Translator.h"

namespace {


QCheckBox* CheckBox(QWidget* parent, const char* caption, int x, int y, int width = 520)
{
    auto* box = new QCheckBox(TranslatedText(caption), parent);
    box->setGeometry(x, y, width, 22);
    return box;
}

// The order of the items matters: the model exchanges the selected index with the box, not its
// text, so inserting an item in the middle shifts the meaning of those after it.
QComboBox* FixedList(QWidget* parent, std::initializer_list<const char*> items, int x, int y, int width)
{
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    for (const char* item : items)
        box->addItem(TranslatedText(item));
    box->setGeometry(x, y, width, 24);
    return box;
}

QLabel* Label(QWidget* parent, const char* caption, int x, int y, int width = 520)
{
    auto* label = new QLabel(TranslatedText(caption), parent);
    label->setGeometry(x, y, width, 20);
    return label;
}

// Indexed by the component's number when the tabs are built, so the order must follow the enum and
// a new page needs its caption at the same position.
const char* const kPageCaptions[] = {"General", "SOP Classes",    "Worklist",   "Storage",
                                     "Print",   "Query/Retrieve", "Storage SCP"};

}  // namespace

TDcmQtRestartHint::TDcmQtRestartHint() : HintControl(std::make_unique<TRQHint>())
{
    HintControl->SetPositionType(hptCenter);
    HintControl->SetAutoHide(false);
    HintControl->SetShowProgressBar(true);
    HintControl->SetProgressMax(10000);
    HintControl->SetAutoProgress(true);
    HintControl->SetAutoProgressStyle(apsDeccelerating);
    // The interval and the step are only starting values; Show replaces both for each display.
    HintControl->SetAutoProgressInterval(2000);
    HintControl->SetAutoProgressStep(6);
}

TDcmQtRestartHint::~TDcmQtRestartHint() = default;

void TDcmQtRestartHint::Show(const std::string& text, int intervalMs, int step)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the rectangle is empty and the hint is placed at 0, 0. On a screen of 1920
    // x 1080 at the origin it goes to 960, 540.
    const QRect area = screen ? screen->geometry() : QRect();
    HintControl->SetHintText(QString::fromStdString(text));
    HintControl->SetXPosition(area.x() + area.width() / 2);
    HintControl->SetYPosition(area.y() + area.height() / 2);
    // Reset before the hint becomes visible, so that a second display does not begin with the
    // progress of the last one.
    HintControl->SetProgressPos(0);
    HintControl->SetAutoProgressInterval(intervalMs);
    HintControl->SetAutoProgressStep(step);
    HintControl->SetHintVisible(true);
}

void TDcmQtRestartHint::SetProgress(int position) { HintControl->SetProgressPos(position); }

void TDcmQtRestartHint::Hide() { HintControl->SetHintVisible(false); }

// The pages are built last, because building them uses the tab control and the rows and page list
// of the model.
TFormDcmConfig::TFormDcmConfig(TDcmConfig& config, TPageCreator pageCreator, QWidget* parent)
    : QDialog(parent), Config(config), Hint(std::make_unique<TDcmQtRestartHint>()),
      DialogModel(std::make_unique<TDcmConfigDialogModel>(config)), PageCreator(std::move(pageCreator))
{
    setWindowTitle(TranslatedText("DICOM settings"));
    setFixedSize(572, 656);
    PageControl = new QTabWidget(this);
    PageControl->setGeometry(8, 8, 556, 608);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    ButtonApply = new QPushButton(TranslatedText("Apply"), this);
    ButtonOK->setGeometry(324, 624, 75, 25);
    ButtonCancel->setGeometry(406, 624, 75, 25);
    ButtonApply->setGeometry(488, 624, 75, 25);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { Apply(true); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonApply, &QPushButton::clicked, this, [this] { Apply(false); });

    DialogModel->ShowVtRows = GetRQAppInfo().ShowOstrelDevices;
    // Waits in a nested event loop, so painting, timers and input go on while the model waits.
    // Code that runs during the wait can therefore re-enter the form, which is why the buttons are
    // disabled while the model is busy.
    DialogModel->WaitResponsive = [](int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The services and service programs that the settings name are
    // restarted after a change, with the hint showing the progress.
    DialogModel->Hint = Hint.get();
    // The unit names are read once here, so a dialog that is already open keeps the units it
    // started with.
    DialogModel->ServiceControl = std::make_shared<TDcmSystemdServiceControl>(config.ReadServiceUnits());
    DialogModel->RestartServiceProgram = config.GetServiceProgramRestart();
    DialogModel->OnStateChanged = [this] { UpdateButtons(); };
    BuildPages();
}

// Both callbacks capture this form, so they are detached before its members go away.
TFormDcmConfig::~TFormDcmConfig()
{
    DialogModel->OnStateChanged = nullptr;
    // The network pages outlive the dialog; their changes must not reach it.
    if (TDcmNetConfig* net = Config.GetNetConfig())
        net->OnConfigControlChanged = nullptr;
}

void TFormDcmConfig::BuildPages()
{
    TDcmNetConfig* net = Config.GetNetConfig();
    // Without a network configuration there is nothing to listen to, but the pages are still
    // built.
    if (net)
        net->OnConfigControlChanged = [this](TDcmConfigComponent page) {
            DialogModel->MarkChangedComponent(page);
            UpdateButtons();
        };
    // Reserves a fixed area of the tab for a network page. With no page creator, or when it
    // returns null, the area stays empty and the rest of the tab is unaffected.
    auto networkPanel = [this](TDcmConfigComponent page, QWidget* tab, int top, int height) {
        auto* panel = new QWidget(tab);
        panel->setGeometry(0, top, 550, height);
        if (PageCreator) {
            if (QWidget* content = PageCreator(page, panel))
                content->setGeometry(0, 0, 550, height);
        }
    };
    // Builds a tab for each component, even one that will be hidden, because loading and saving
    // the controls access them without null checks and the tab index has to equal the component's
    // number.
    for (int i = 0; i <= dccStorageScp; ++i) {
        const auto page = static_cast<TDcmConfigComponent>(i);
        auto* tab = new QWidget();
        switch (page) {
        case dccGeneral: {
            networkPanel(page, tab, 0, 360);
            auto* group = new QGroupBox(TranslatedText("Retired Command Elements"), tab);
            group->setGeometry(8, 368, 532, 200);
            Label(group, "Initiator name for command messages", 8, 22, 300);
            EditInitiatorName = new QLineEdit(group);
            // The limit also applies to text set by the program: a longer name from the model is
            // cut to 16 characters on display, and the next apply hands the shortened name back.
            EditInitiatorName->setMaxLength(16);
            EditInitiatorName->setGeometry(320, 20, 200, 22);
            Label(group, "Receiver name for command messages", 8, 50, 300);
            EditReceiverName = new QLineEdit(group);
            EditReceiverName->setMaxLength(16);
            EditReceiverName->setGeometry(320, 48, 200, 22);
            CheckBoxSendLengthToEnd = CheckBox(group, "Send Length to End (0000,0001) in command messages", 8, 80);
            CheckBoxSendRecognitionCode =
                CheckBox(group, "Send Recognition Code (0000,0010) in command messages", 8, 106);
            CheckBoxSendMsgId = CheckBox(group, "Send Message ID (0000,0110) in command response messages", 8, 132);
            CheckBoxSendPriority = CheckBox(group, "Send Priority (0000,0700) in command response messages", 8, 158);
            for (QLineEdit* edit : {EditInitiatorName, EditReceiverName})
                connect(edit, &QLineEdit::textChanged, this, [this] {
                    // Filling the controls from the model fires the same signals as typing does;
                    // without this check, opening the dialog would mark the page as changed.
                    if (!Loading)
                        DialogModel->MarkChangedComponent(dccGeneral);
                });
            for (QCheckBox* box :
                 {CheckBoxSendLengthToEnd, CheckBoxSendRecognitionCode, CheckBoxSendMsgId, CheckBoxSendPriority})
                connect(box, &QCheckBox::toggled, this, [this] {
                    if (!Loading)
                        DialogModel->MarkChangedComponent(dccGeneral);
                });
            break;
        }
        case dccSopClasses: {
            int y = 8;
            // Row r of the model, its label and its box share one index. Hidden rows are therefore
            // created and stored too; skipping them would tie later boxes to the wrong rows.
            for (std::size_t r = 0; r < DialogModel->SopClassRows.size(); ++r) {
                const auto& row = DialogModel->SopClassRows[r];
                auto* label = new QLabel(QString::fromStdString(ImageTypeDisplayText(row.ImageType)), tab);
                auto* box = new QComboBox(tab);
                // Added in the order of the offered types, so the box index is the position within
                // Offered, which the row keeps as Selected.
                for (TDcmExportType type : row.Offered)
                    box->addItem(QString::fromStdString(TDcmDataUtils::ExportTypeToDescription(type)));
                // Projection and reconstruction rows show only when the application setting
                // enables those devices; the other image types show in either case.
                const bool visible = GetRQAppInfo().ShowOstrelDevices ||
                                     (row.ImageType != rqitProjection && row.ImageType != rqitReconstruction);
                label->setGeometry(8, y + 4, 90, 20);
                box->setGeometry(100, y, 350, 24);
                label->setVisible(visible);
                box->setVisible(visible);
                // Only visible rows take up space, so hidden ones leave no gap: with the second of
                // three rows hidden, the first sits at 8 and the third at 36.
                if (visible)
                    y += 28;
                connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
                    if (!Loading)
                        DialogModel->MarkChangedSetting(dccSopClasses);
                });
                SopLabels.push_back(label);
                SopBoxes.push_back(box);
            }
            break;
        }
        case dccWorklist: {
            networkPanel(page, tab, 0, 380);
            Label(tab, "Hide following worklist items:", 8, 388);
            ComboBoxWklistItemVisibility =
                FixedList(tab, {"None", "Older than current date", "Stored (older than current date)"}, 8, 410, 300);
            CheckBoxCopySchedProcStepDesc =
                CheckBox(tab, "Copy Scheduled Procedure Step Description To Study Description", 8, 444);
            CheckBoxCopyReqProcDesc =
                CheckBox(tab, "Copy Requested Procedure Description To Study Description", 8, 470);
            Label(tab, "Study date/time", 8, 500);
            ComboBoxDateTimeForStudies = FixedList(
                tab, {"Use Scheduled Procedure Step date and time", "Use current date and time"}, 8, 522, 350);
            connect(ComboBoxWklistItemVisibility, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
                if (!Loading)
                    DialogModel->MarkChangedComponent(dccWorklist);
            });
            for (QCheckBox* box : {CheckBoxCopySchedProcStepDesc, CheckBoxCopyReqProcDesc})
                connect(box, &QCheckBox::toggled, this, [this] {
                    if (!Loading)
                        DialogModel->MarkChangedSetting(dccWorklist);
                });
            connect(ComboBoxDateTimeForStudies, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
                if (!Loading)
                    DialogModel->MarkChangedSetting(dccWorklist);
            });
            break;
        }
        case dccStorage: {
            CheckBoxStoreOnSave = CheckBox(tab, "Store images automatically when saving", 8, 8);
            CheckBoxCopySlotTitle =
                CheckBox(tab, "Copy slot title to Image Comments (0020,4000) when storing an FMS", 8, 34);
            // Placed between the program's own controls: the panel covers 62 to 502, and the
            // delete list below it starts with its label at 510.
            networkPanel(page, tab, 62, 440);
            LabelDeleteCommittedSeries = Label(tab, "Automatic delete for committed images", 8, 510);
            ComboBoxDeleteCommittedSeries = FixedList(
                tab,
                {"no automatic delete", "delete immediately after commitment", "delete 12 hours after commitment",
                 "delete 24 hours after commitment", "delete 48 hours after commitment"},
                8, 532, 350);
            for (QCheckBox* box : {CheckBoxStoreOnSave, CheckBoxCopySlotTitle})
                connect(box, &QCheckBox::toggled, this, [this] {
                    if (!Loading)
                        DialogModel->MarkChangedSetting(dccStorage);
                });
            connect(ComboBoxDeleteCommittedSeries, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
                if (!Loading)
                    DialogModel->MarkChangedSetting(dccStorage);
            });
            break;
        }
        // The remaining components have no controls of their own here, so the network panel takes
        // the whole tab.
        default:
            networkPanel(page, tab, 0, 580);
            break;
        }
        PageControl->addTab(tab, TranslatedText(kPageCaptions[i]));
        PageWidgets.emplace_back(page, tab);
        // Hides the tab instead of removing it, since removal would shift the indexes of the tabs
        // after it.
        PageControl->setTabVisible(i, DialogModel->HasPage(page));
    }
}

// Image types count from 1 and the boxes from 0, so type 1 gives SopBoxes[0]. Zero, negative
// numbers and types beyond the last box give null.
QComboBox* TFormDcmConfig::SopClassBox(int imageType) const
{
    return imageType >= 1 && imageType <= static_cast<int>(SopBoxes.size()) ? SopBoxes[imageType - 1] : nullptr;
}

// The component's number is the tab index, as hidden tabs keep their place; a hidden page answers
// -1.
int TFormDcmConfig::PageIndex(TDcmConfigComponent page) const
{
    const int index = static_cast<int>(page);
    return PageControl->isTabVisible(index) ? index : -1;
}

void TFormDcmConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PageControl->setCurrentIndex(DialogModel->FirstVisiblePage());
    DialogModel->FormShow();
    // Follows FormShow, so that the controls take the values the model holds after it has run.
    ModelToControls();
    UpdateButtons();
}

// Loading stays set for the whole copy, because each setter may fire a change signal. The network
// panels are not filled here.
void TFormDcmConfig::ModelToControls()
{
    Loading = true;
    TDcmConfigDialogModel& m = *DialogModel;
    EditInitiatorName->setText(QString::fromStdString(m.InitiatorName));
    EditReceiverName->setText(QString::fromStdString(m.ReceiverName));
    CheckBoxSendLengthToEnd->setChecked(m.SendLengthToEnd);
    CheckBoxSendRecognitionCode->setChecked(m.SendRecognitionCode);
    CheckBoxSendMsgId->setChecked(m.SendMessageIdInResponse);
    CheckBoxSendPriority->setChecked(m.SendPriorityInResponse);
    ComboBoxWklistItemVisibility->setCurrentIndex(m.WorklistItemVisibility);
    CheckBoxCopySchedProcStepDesc->setChecked(m.CopySchedProcStepDesc);
    CheckBoxCopyReqProcDesc->setChecked(m.CopyReqProcDesc);
    ComboBoxDateTimeForStudies->setCurrentIndex(m.StudyDateTime);
    CheckBoxStoreOnSave->setChecked(m.StoreOnSave);
    CheckBoxCopySlotTitle->setChecked(m.CopySlotTitleToImageComments);
    ComboBoxDeleteCommittedSeries->setCurrentIndex(m.DeleteCommittedSeries);
    // Relies on the model keeping at least as many rows as there were when the boxes were built,
    // in the same order.
    for (std::size_t r = 0; r < SopBoxes.size(); ++r)
        SopBoxes[r]->setCurrentIndex(m.SopClassRows[r].Selected);
    Loading = false;
}

// Counterpart of ModelToControls: a setting added to one has to be added to the other, or edits
// are lost or the control shows a stale value.
void TFormDcmConfig::ControlsToModel()
{
    TDcmConfigDialogModel& m = *DialogModel;
    m.InitiatorName = EditInitiatorName->text().toStdString();
    m.ReceiverName = EditReceiverName->text().toStdString();
    m.SendLengthToEnd = CheckBoxSendLengthToEnd->isChecked();
    m.SendRecognitionCode = CheckBoxSendRecognitionCode->isChecked();
    m.SendMessageIdInResponse = CheckBoxSendMsgId->isChecked();
    m.SendPriorityInResponse = CheckBoxSendPriority->isChecked();
    m.WorklistItemVisibility = ComboBoxWklistItemVisibility->currentIndex();
    m.CopySchedProcStepDesc = CheckBoxCopySchedProcStepDesc->isChecked();
    m.CopyReqProcDesc = CheckBoxCopyReqProcDesc->isChecked();
    m.StudyDateTime = ComboBoxDateTimeForStudies->currentIndex();
    m.StoreOnSave = CheckBoxStoreOnSave->isChecked();
    m.CopySlotTitleToImageComments = CheckBoxCopySlotTitle->isChecked();
    m.DeleteCommittedSeries = ComboBoxDeleteCommittedSeries->currentIndex();
    for (std::size_t r = 0; r < SopBoxes.size(); ++r) {
        m.SopClassRows[r].Selected = SopBoxes[r]->currentIndex();
        // Asks for isHidden because isVisible is also false for a box on a tab that is not in
        // front; such a row would wrongly count as hidden.
        m.SopClassRows[r].Visible = !SopBoxes[r]->isHidden();
    }
}

// Derives all enabled states from the model, so it can be called at any point after a change.
// While the model is busy the tabs are locked along with the buttons, which keeps the settings
// from being edited during an apply.
void TFormDcmConfig::UpdateButtons()
{
    if (!ButtonApply)
        return;
    const bool busy = DialogModel->IsBusy();
    ButtonApply->setEnabled(!busy && DialogModel->IsApplyEnabled());
    ButtonOK->setEnabled(!busy);
    ButtonCancel->setEnabled(!busy);
    PageControl->setEnabled(!busy);
    // The label and the list are switched together, so no caption stands without its list.
    const bool deleteVisible = DialogModel->IsDeleteListVisible();
    LabelDeleteCommittedSeries->setVisible(deleteVisible);
    ComboBoxDeleteCommittedSeries->setVisible(deleteVisible);
}

// The controls are copied first, since the model applies its own fields and does not see the
// widgets. If applying fails the dialog stays open with the entries kept, even after OK.
void TFormDcmConfig::Apply(bool closeOnSuccess)
{
    ControlsToModel();
    const bool ok = DialogModel->ApplySettings();
    // Refreshed after success and failure alike, as applying may change whether there is anything
    // left to apply.
    UpdateButtons();
    if (ok && closeOnSuccess)
        accept();
}

// Blocks until the dialog closes. The result is true after OK with a successful apply; closing
// with Cancel gives false, even if Apply was used before.
bool RunDcmConfigDialog(TDcmConfig& config, TFormDcmConfig::TPageCreator pageCreator)
{
    TFormDcmConfig form(config, std::move(pageCreator));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        form.move((area.width() - form.width()) / 2, (area.height() - form.height()) / 2);
    }
    return form.exec() == QDialog::Accepted;
}
