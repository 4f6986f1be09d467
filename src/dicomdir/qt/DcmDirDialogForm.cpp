/*
 * Builds the dialog around a TDcmDirBrowser and passes the browser's callbacks, button clicks and
 * edits of the file field on to std::function members that the owner may leave empty. Loading
 * records through the form also refreshes the modality combo box, which is filled only when the
 * browser reports CT. The controls have fixed coordinates for one design size, and PlaceControls
 * shifts or stretches them by the difference from it. Moves and resizes keep SizeInfo up to date,
 * and SaveSettings writes that rather than the live geometry. SetSettings has to come before
 * LoadSettings and SaveSettings, because both return at once while the section name is empty.
 */
#include "dicomdir/qt/DcmDirDialogForm.h"

#include "controls/qt/QtText.h"
#include "coretal/TextConversions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQErrorDialog.h"
#include "controls/qt/RQHint.h"
#include "controls/qt/RQSizeGrip.h"
#include "coretal/XmlTreeNode.h"
#include "dicomdir/qt/DcmDirBrowser.h"
#include "settings/Translator.h"

namespace {


// The client size that the coordinates in PlaceControls are written for; at exactly this size dw
// and dh are 0.
constexpr int kDesignWidth = 537;
constexpr int kDesignHeight = 504;

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values, so the lambda takes unsigned char; a plain
    // char above 127 could arrive negative.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A decimal width; 0 when the text is no number.
int ParseWidth(const std::string& text)
{
    const std::string trimmed = TrimWhiteSpace(text);
    int value = 0;
    auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The number must fill the whole trimmed text: "120" gives 120, while "120px", an empty text
    // or a value too large for int gives 0. A minus sign is accepted, so callers test for a width
    // above 0.
    if (ec != std::errc() || end != trimmed.data() + trimmed.size())
        return 0;
    return value;
}

// Enter in the file name field raises the file button's event.
class TEnterFilter : public QObject {
public:
    // The parent owns the filter, so nobody has to delete it.
    TEnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), OnEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OnEnter();
                // Returning true swallows the key, so neither the line edit nor the dialog's own
                // Enter handling sees it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> OnEnter;
};

}  // namespace

TDcmDirDialogForm::TDcmDirDialogForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ToQString(Translate("Import DICOMDIR")));
    // This comes to 537 by 504, the design size, so the offsets in PlaceControls do not go
    // negative while the minimum is respected.
    setMinimumSize(545 - 8, 515 - 11);
    resize(kDesignWidth, kDesignHeight);

    LabelDir = new QLabel(ToQString(Translate("Select DICOMDIR file:")), this);
    EditDir = new QLineEdit(this);
    btnSelectDir = new QToolButton(this);
    btnSelectDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnAddPatients = new QPushButton(ToQString(Translate("Add patients")), this);
    Panel = new QWidget(this);
    btnPerform = new QPushButton(ToQString(Translate("Create DICOMDIR")), this);
    cbAnonymize = new QCheckBox(ToQString(Translate("Anonymize")), this);
    LabelModalities = new QLabel(ToQString(Translate("3D modality")), this);
    ComboBoxModalities = new QComboBox(this);
    btnClose = new QPushButton(ToQString(Translate("Close")), this);
    // Both stay hidden until UpdateModalities finds a reason to show them.
    LabelModalities->hide();
    ComboBoxModalities->hide();
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed
    // elsewhere in the dialog would then click one of them.
    btnPerform->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    btnAddPatients->setAutoDefault(false);

    SizeGrip = new TRQSizeGrip(this);
    Browser = new TDcmDirBrowser(Panel);
    // The owner's member is tested when the event arrives, not here, so the owner can set or
    // replace its callbacks after construction.
    Browser->OnStartLoadingImages = [this](TDcmDirBrowser*, const TDirItemList& images) {
        if (OnStartLoadingImages)
            OnStartLoadingImages(this, images);
    };
    Browser->OnStopLoadingImages = [this](TDcmDirBrowser*) {
        if (OnStopLoadingImages)
            OnStopLoadingImages(this);
    };
    // An error is never dropped: without an OnError handler it is shown in a dialog.
    Browser->OnError = [this](void*, TRQError& error) {
        if (OnError)
            OnError(this, error);
        else
            ShowErrorDialog(error);
    };

    Hint = new TRQHint(this);
    Hint->SetShowProgressBar(true);
    Hint->SetPositionType(hptCenter);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        Hint->SetXPosition(screen->geometry().width() / 2);
        Hint->SetYPosition(screen->geometry().height() / 2);
    }

    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(btnPerform, &QPushButton::clicked, this, [this] {
        if (OnPerformClick)
            OnPerformClick(this);
    });
    connect(btnSelectDir, &QToolButton::clicked, this, [this] {
        if (OnSelectDirClick)
            OnSelectDirClick(this);
    });
    connect(btnAddPatients, &QPushButton::clicked, this, [this] {
        if (OnAddPatientsClick)
            OnAddPatientsClick(this);
    });
    connect(EditDir, &QLineEdit::textChanged, this, [this] {
        if (OnDirChange)
            OnDirChange(this);
    });
    EditDir->installEventFilter(new TEnterFilter(EditDir, [this] {
        if (OnSelectDirClick)
            OnSelectDirClick(this);
    }));
    // The order matters, because PlaceControls reads the PerformWidth and CloseWidth computed
    // here. The explicit placement is needed too, since Qt holds back the resize event of a hidden
    // widget until it is shown.
    AdjustButtonWidths();
    PlaceControls();
}

TDcmDirDialogForm::~TDcmDirDialogForm()
{
    OnStartLoadingImages = nullptr;
    OnStopLoadingImages = nullptr;
    OnClose = nullptr;
}

void TDcmDirDialogForm::AdjustButtonWidths()
{
    // Translated captions can outgrow the design widths, so each button gets its text width plus
    // 22 pixels, but at least 130 or 75. A caption of 140 pixels makes btnPerform 162 wide.
    const QFontMetrics metrics(font());
    PerformWidth = std::max(130, metrics.horizontalAdvance(btnPerform->text()) + 6 + 16);
    CloseWidth = std::max(75, metrics.horizontalAdvance(btnClose->text()) + 6 + 16);
}

void TDcmDirDialogForm::PlaceControls()
{
    // The extra room is added to widths for controls that stretch and to positions for those that
    // follow the right or bottom edge. At a width of 637, dw is 100: EditDir grows to 460 and
    // btnSelectDir moves to x 475.
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    LabelDir->setGeometry(8, 8, std::max(100, 360 + dw), 18);
    EditDir->setGeometry(8, 32, 360 + dw, 21);
    btnSelectDir->setGeometry(375 + dw, 32, 23, 22);
    btnAddPatients->setGeometry(447 + dw, 32, 83, 25);
    Panel->setGeometry(8, 72, 520 + dw, 371 + dh);
    // Relative to Panel, the browser's parent, hence the origin 0, 0.
    Browser->setGeometry(0, 0, Panel->width(), Panel->height());
    btnPerform->setGeometry(8, 471 + dh, PerformWidth, 25);
    // Keeps a gap of 14 pixels after btnPerform: at its minimum width of 130 both terms are 152,
    // and at 160 the check box moves to 182.
    cbAnonymize->setGeometry(std::max(152, 8 + PerformWidth + 14), 474 + dh, 97, 17);
    LabelModalities->setGeometry(269 + std::max(0, PerformWidth - 130), 456 + dh, 113, 16);
    ComboBoxModalities->setGeometry(269 + std::max(0, PerformWidth - 130), 474 + dh, 113, 21);
    // The Close button keeps its right edge.
    btnClose->setGeometry(452 + 75 - CloseWidth + dw, 471 + dh, CloseWidth, 25);
    SizeGrip->move(width() - SizeGrip->width(), height() - SizeGrip->height());
    SizeGrip->raise();
}

void TDcmDirDialogForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceControls();
    FormCanResize();
}

void TDcmDirDialogForm::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    FormCanResize();
}

void TDcmDirDialogForm::FormCanResize()
{
    // Remembers the bounds only while the window is narrower than the screen and not maximized.
    // Otherwise just the flag changes, so SizeInfo still holds the last normal bounds. With no
    // screen the limit is 1048576, which lets the width test pass.
    const QScreen* screen = this->screen();
    const int screenWidth = screen ? screen->geometry().width() : 1 << 20;
    if (width() < screenWidth && !isMaximized())
        SizeInfo = TRQSizeInfo(x(), y(), width(), height(), false);
    else
        SizeInfo.Maximized = true;
}

void TDcmDirDialogForm::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

void TDcmDirDialogForm::done(int result)
{
    // A visible dialog that is accepted, rejected, closed or aborted ends up here, so OnClose is
    // raised from this one place, after the base class has set the result and hidden the window.
    QDialog::done(result);
    if (OnClose)
        OnClose(this);
}

// ---- Browser and modes ----

void TDcmDirDialogForm::SetXml(const std::string& xml)
{
    Browser->SetXml(xml);
    // The combo box depends on the records in the browser, so each way of loading them must be
    // followed by this call.
    UpdateModalities();
}

void TDcmDirDialogForm::SetXmlTree(const CSafePtr<CXmlTreeNode>& tree)
{
    Browser->SetXmlTree(tree);
    UpdateModalities();
}

void TDcmDirDialogForm::SetDicomDirRecords(const TDicomDirRecordsPtr& records)
{
    Browser->SetDicomDirRecords(records);
    UpdateModalities();
}

bool TDcmDirDialogForm::AddPatientXml(const std::string& xml)
{
    const bool result = Browser->AddPatient(xml);
    // Runs even when AddPatient reports failure; the caller still gets that result.
    UpdateModalities();
    return result;
}

void TDcmDirDialogForm::UpdatePatientCheckBoxes() { Browser->UpdatePatientCheckBoxes(); }
std::string TDcmDirDialogForm::GetResultXml() const { return Browser->GetResultXml(); }

void TDcmDirDialogForm::Clear()
{
    // Clearing a field that holds text emits textChanged, so OnDirChange runs here before the
    // browser is emptied.
    EditDir->clear();
    Browser->ClearGui();
}

void TDcmDirDialogForm::SetModalityNames(const std::vector<std::string>& names)
{
    ModalityNames = names;
    UpdateModalities();
}

int TDcmDirDialogForm::GetModalityIndex() const { return ComboBoxModalities->currentIndex(); }
void TDcmDirDialogForm::SetModalityIndex(int index) { ComboBoxModalities->setCurrentIndex(index); }
bool TDcmDirDialogForm::IsAnonymizeChecked() const { return cbAnonymize->isChecked(); }

void TDcmDirDialogForm::SetDialogMode(TDcmDirDialogMode mode)
{
    DialogMode = mode;
    UpdateModalities();
}

void TDcmDirDialogForm::UpdateModalities()
{
    // Must be read before clear() wipes the combo box. If the box is empty, as after a call
    // without CT, DefaultModality is used instead, so an earlier choice does not survive a spell
    // without CT.
    const std::string remembered =
        ComboBoxModalities->count() > 0 ? ComboBoxModalities->currentText().toStdString() : DefaultModality;
    ComboBoxModalities->clear();
    std::vector<std::string> modalities;
    Browser->GetActiveModalities(modalities);
    // Ignores case and surrounding blanks, so " CT " counts as well.
    const bool hasCt =
        std::any_of(modalities.begin(), modalities.end(), [](const std::string& m) { return Lower(TrimWhiteSpace(m)) == "ct"; });
    if (hasCt) {
        int select = 0;
        for (std::size_t i = 0; i < ModalityNames.size(); ++i) {
            ComboBoxModalities->addItem(ToQString(ModalityNames[i]));
            // Without a match the first entry stays selected; if names differ only in case, the
            // last match wins.
            if (Lower(ModalityNames[i]) == Lower(remembered))
                select = static_cast<int>(i);
        }
        if (ComboBoxModalities->count() > 0)
            ComboBoxModalities->setCurrentIndex(select);
    }
    // The box may be filled and still hidden: it shows only in export mode, with CT present and at
    // least one name to choose from.
    const bool show = hasCt && DialogMode == dddmExport && !ModalityNames.empty();
    ComboBoxModalities->setVisible(show);
    ComboBoxModalities->setEnabled(show);
    LabelModalities->setVisible(show);
}

void TDcmDirDialogForm::SetModeTexts(const std::string& caption, const std::string& label, const std::string& perform)
{
    setWindowTitle(ToQString(caption));
    LabelDir->setText(ToQString(label));
    btnPerform->setText(ToQString(perform));
    // New captions can change the button widths, so they are measured again before the controls
    // are placed.
    AdjustButtonWidths();
    PlaceControls();
}

void TDcmDirDialogForm::SetAddPatientsVisible(bool visible) { btnAddPatients->setVisible(visible); }

void TDcmDirDialogForm::SetAnonymizeState(bool visible, bool checked)
{
    cbAnonymize->setChecked(checked);
    cbAnonymize->setVisible(visible);
}

void TDcmDirDialogForm::SetPerformEnabled(bool enabled) { btnPerform->setEnabled(enabled); }
bool TDcmDirDialogForm::IsPerformEnabled() const { return btnPerform->isEnabled(); }
std::string TDcmDirDialogForm::GetDirText() const { return EditDir->text().toStdString(); }
void TDcmDirDialogForm::SetDirText(const std::string& text) { EditDir->setText(ToQString(text)); }
void TDcmDirDialogForm::SetColorMode(bool color) { Browser->SetColorMode(color ? 0 : 1); }
void TDcmDirDialogForm::SetBreakUpSeries(bool value) { Browser->BreakUpSeriesesWithMultipleImages = value; }

bool TDcmDirDialogForm::InsertThumbnail(const TImagePtr& image, int index, int colorMode)
{
    // A negative mode leaves the choice to the browser's overload without a mode. Otherwise 1
    // means colour here but 0 in the slot list, so 1 becomes 0 and any other value becomes 1,
    // grey-scale.
    if (colorMode < 0)
        return Browser->InsertLoadedImage(image, index);
    return Browser->InsertLoadedImage(image, index, colorMode == 1 ? 0 : 1);
}

// ---- Settings ----

void TDcmDirDialogForm::SetSettings(const std::string& section, TRQIniWrapperType type)
{
    SettingsSection = section;
    SaveSettingsTo = type;
}

void TDcmDirDialogForm::LoadSettings()
{
    if (SettingsSection.empty())
        return;
    TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
    if (!ini.Get())
        return;
    TRQSizeInfo placement;
    ini->ReadSizeInfo(SettingsSection, "", placement, TRQSizeInfo(0, 0, 640, 480, false));
    int vert = 100, horz = 200;
    ini->ReadInteger(SettingsSection, "VerticalSplitterPos", vert, 100);
    ini->ReadInteger(SettingsSection, "HorizontalSplitterPos", horz, 200);
    std::string columns;
    ini->ReadString(SettingsSection, "DicomdirBrowserColumns", columns, "");
    // 0 stands for "nothing stored"; such columns keep their present width below.
    std::vector<int> patWidths(TDcmDirBrowser::kPatColumnCount, 0);
    std::vector<int> studyWidths(TDcmDirBrowser::kStudyColumnCount, 0);
    if (!TrimWhiteSpace(columns).empty()) {
        CXmlTreeNode root;
        if (root.ParseXml(columns)) {
            auto width = [&root](const std::string& name) {
                // A column missing from the stored XML yields 0 rather than an error, so settings
                // with fewer columns still load.
                tXmlTreeNodePtr child = root.GetChild(name);
                return child.Get() ? ParseWidth(child->GetValue()) : 0;
            };
            for (int i = 0; i < TDcmDirBrowser::kPatColumnCount; ++i)
                patWidths[static_cast<std::size_t>(i)] = width(TDcmDirBrowser::GetPatColumnName(i));
            for (int i = 0; i < TDcmDirBrowser::kStudyColumnCount; ++i)
                studyWidths[static_cast<std::size_t>(i)] = width(TDcmDirBrowser::GetStudyColumnName(i));
        }
    }
    setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    // Set by hand because a hidden window gets its move and resize events only when shown; saving
    // before that would otherwise write old bounds. The stored maximized flag is not applied.
    SizeInfo = TRQSizeInfo(placement.Left, placement.Top, placement.Width, placement.Height, false);
    Browser->SetHorzSplitterPos(horz);
    Browser->SetVertSplitterPos(vert);
    for (int i = 0; i < TDcmDirBrowser::kPatColumnCount; ++i)
        if (patWidths[static_cast<std::size_t>(i)] > 0)
            Browser->SetPatColumnWidth(i, patWidths[static_cast<std::size_t>(i)]);
    for (int i = 0; i < TDcmDirBrowser::kStudyColumnCount; ++i)
        if (studyWidths[static_cast<std::size_t>(i)] > 0)
            Browser->SetStudyColumnWidth(i, studyWidths[static_cast<std::size_t>(i)]);
}

void TDcmDirDialogForm::SaveSettings()
{
    if (SettingsSection.empty())
        return;
    TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
    if (!ini.Get())
        return;
    // SizeInfo holds the last normal bounds, so a maximized window does not store its full-screen
    // size.
    ini->WriteSizeInfo(SettingsSection, "", SizeInfo);
    ini->WriteInteger(SettingsSection, "VerticalSplitterPos", Browser->GetVertSplitterPos());
    ini->WriteInteger(SettingsSection, "HorizontalSplitterPos", Browser->GetHorzSplitterPos());
    CXmlTreeNode root("DicomdirBrowserColumns");
    // The column names are the element names that LoadSettings looks up, so renaming a column
    // loses its stored width. Patient and study columns share one root.
    for (int i = 0; i < TDcmDirBrowser::kPatColumnCount; ++i)
        root.AddChildWithValue(TDcmDirBrowser::GetPatColumnName(i), std::to_string(Browser->GetPatColumnWidth(i)));
    for (int i = 0; i < TDcmDirBrowser::kStudyColumnCount; ++i)
        root.AddChildWithValue(TDcmDirBrowser::GetStudyColumnName(i), std::to_string(Browser->GetStudyColumnWidth(i)));
    ini->WriteString(SettingsSection, "DicomdirBrowserColumns", root.GetXml());
}

// ---- Windows ----

int TDcmDirDialogForm::ShowModal()
{
    setModal(true);
    // Accepted is tested first, so ddmrAbort has to differ from QDialog::Accepted. Any other
    // result, such as closing the window, counts as cancel.
    return exec() == QDialog::Accepted ? ddmrOk : (result() == ddmrAbort ? ddmrAbort : ddmrCancel);
}

void TDcmDirDialogForm::AbortModal()
{
    // The file dialog runs a nested event loop inside ChooseFile, so it is rejected first, which
    // makes ChooseFile return false. The visibility test avoids raising OnClose for a form that is
    // already closed.
    if (OpenFileDialog)
        OpenFileDialog->reject();
    if (isVisible())
        done(ddmrAbort);
}

bool TDcmDirDialogForm::ChooseFile(bool save, const std::string& folder, const std::string& fileName,
                                   std::string& chosen)
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(ToQString(Translate("DICOMDIR files") + " (*)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The folder is set before the file name, because a relative name is selected within the
    // current directory.
    if (!folder.empty())
        dialog.setDirectory(ToQString(folder));
    if (!fileName.empty())
        dialog.selectFile(ToQString(fileName));
    // Points to a local object, so it is valid only while exec() runs and must be reset right
    // after; AbortModal uses it to end the dialog from outside.
    OpenFileDialog = &dialog;
    const int result = dialog.exec();
    OpenFileDialog = nullptr;
    // On cancel or an empty selection, chosen keeps the caller's value.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().front().toStdString();
    return true;
}

void TDcmDirDialogForm::ShowReadingHint(bool visible, const std::string& text)
{
    // Position and text are reset before the hint appears, so it does not flash the state of the
    // previous run. Hiding ignores text.
    if (visible) {
        Hint->SetProgressPos(0);
        Hint->SetHintText(ToQString(text));
    }
    Hint->SetHintVisible(visible);
}

void TDcmDirDialogForm::SetReadingHintPosition(int position) { Hint->SetProgressPos(position); }
int TDcmDirDialogForm::GetReadingHintMax() const { return Hint->GetProgressMax(); }

int TDcmDirDialogForm::ShowMessage(const std::string& text, bool yesNo)
{
    if (yesNo)
        return ShowMessageDialog(text, mtInformation, ButtonBit(mbYes) | ButtonBit(mbNo));
    return ShowMessageDialog(text, mtInformation, ButtonBit(mbOK));
}
