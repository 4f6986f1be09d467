/*
 * Asks the user what to expose next and keeps the answer in the dialog object. Execute builds a
 * modal form, loads its settings, fills its selector through the callbacks and runs it; the form
 * reports the choice through OnContinue just before it closes. A usable default can answer without
 * the window being shown. The form exists only while Execute runs, so the setters store their
 * value and also pass it on when a form is open.
 */
#include "fullmouth/qt/IntraCaptureDialog.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "documents/DocumentMessages.h"
#include "settings/Translator.h"

namespace {


// Width in pixels kept free to the right of the splitter.
constexpr int kSplitterMinSize = 100;

}  // namespace

// ---- form ----

TRQIntraCaptureForm::TRQIntraCaptureForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("IntraCaptureForm");
    setWindowTitle(TranslatedText("Intraoral Exposure Selection"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(263, 200);
    resize(255, 175);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    Panel = new QWidget(this);
    Panel->setObjectName("Panel");
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    FSelector = new TRQTemplateSelector(Panel);
    panelLayout->addWidget(FSelector);
    layout->addWidget(Panel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 10, 0);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    btnContinue = new QPushButton(TranslatedText("Continue"), this);
    btnContinue->setObjectName("btnContinue");
    btnContinue->setToolTip(TranslatedText("Continue image capturing with the selected template"));
    btnCancel = new QPushButton(TranslatedText("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip(TranslatedText("Abort image capturing"));
    // Both buttons as wide as the wider caption needs, at least 80 pixels.
    const QFontMetrics metrics(btnContinue->font());
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int width = std::max(
        80, std::max(metrics.horizontalAdvance(btnContinue->text()), metrics.horizontalAdvance(btnCancel->text())) +
                2 * edge + 6);
    btnContinue->setFixedSize(width, 25);
    btnCancel->setFixedSize(width, 25);
    // Stays disabled until the selector reports a checked entry through OnListChange.
    btnContinue->setEnabled(false);
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnContinue, &QPushButton::clicked, this, [this]() { btnContinueClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this]() { btnCancelClick(); });
    FSelector->OnDoubleClick = [this](TRQTemplateSelector*) { btnContinueClick(); };
    FSelector->OnSplitterMove = [this](TRQTemplateSelector*) { UpdateConstraints(); };
    FSelector->OnListChange = [this](TRQTemplateSelector*, int, bool checked) { btnContinue->setEnabled(checked); };
    // Comes last because it reads the width of the Cancel button and the splitter position.
    UpdateConstraints();
}

TRQIntraCaptureForm::~TRQIntraCaptureForm() = default;

void TRQIntraCaptureForm::UpdateConstraints()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The widest of three needs wins: with the splitter at 200 the window must be at least 300
    // wide. As this runs again on each splitter move, the preview keeps its room.
    setMinimumWidth(std::max({263, 2 * frame + 2 * btnCancel->width() + 26,
                              FSelector->GetSplitterPosition() + kSplitterMinSize}));
}

void TRQIntraCaptureForm::KeepPlacement()
{
    // The placement recorded for the settings: the bounds while the window
    // is narrower than the screen, else only "maximized".
    const QScreen* screen = this->screen();
    if (screen && screen->availableGeometry().width() > width()) {
        const QRect g = geometry();
        SizeInfo = TRQSizeInfo(g.left(), g.top(), g.width(), g.height(), false);
    } else {
        // Only the flag changes; the last normal bounds stay in SizeInfo and are saved with it.
        SizeInfo.Maximized = true;
    }
}

void TRQIntraCaptureForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Events that arrive while the window is hidden are not recorded, so placing it from the
    // settings leaves SizeInfo alone.
    if (isVisible()) {
        KeepPlacement();
    }
}

void TRQIntraCaptureForm::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (isVisible()) {
        KeepPlacement();
    }
}

void TRQIntraCaptureForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Laid out now: the list keeps its width and the preview the rest.
    FSelector->SetSplitterPosition(SplitterPosition);
}

void TRQIntraCaptureForm::LoadSettings()
{
    // SaveSettingsTo and SettingsPath must be set before this call. Without a settings store the
    // window keeps its built-in size.
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get()) {
        return;
    }
    TRQSizeInfo info(0, 0, 640, 480, false);
    if (settings->ReadSizeInfo(SettingsPath, "", info, info)) {
        setGeometry(info.Left, info.Top, info.Width, info.Height);
        SizeInfo = info;
    }
    int splitter = 100;
    if (settings->ReadInteger(SettingsPath, "SplitterPos", splitter, 100)) {
        // Also kept in the member, because showEvent applies it once more when the window has its
        // real width.
        SplitterPosition = splitter;
        FSelector->SetSplitterPosition(splitter);
    }
}

void TRQIntraCaptureForm::SaveSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get()) {
        return;
    }
    // The bounds are those last recorded while the window was visible, since it is already hidden
    // when Execute saves. If it was never shown, the loaded bounds go back unchanged.
    settings->WriteSizeInfo(SettingsPath, "", SizeInfo);
    settings->WriteInteger(SettingsPath, "SplitterPos", FSelector->GetSplitterPosition());
}

void TRQIntraCaptureForm::SetDefaultTemplate(const TRQSelectorDefault& info)
{
    FSelector->SetDefaultTemplate(info);
    FSelector->update();
}

void TRQIntraCaptureForm::btnContinueClick()
{
    const TRQIntraCaptureFormat format = FSelector->GetSelectedFormat();
    const long orientation = FSelector->GetSelectedSingleOrientation();
    TTemplatePtr templ;
    // For the other formats the callback gets an empty template.
    if (format == icfTemplate) {
        templ = FSelector->GetSelectedTemplate();
    }
    if (OnContinue) {
        // Must come before done, so that the choice has reached the dialog when exec returns.
        OnContinue(format, orientation, templ);
    }
    // With nothing selected the window stays open; a double click can lead here while the button
    // is disabled.
    if (format != icfNone) {
        done(QDialog::Accepted);
    }
}

void TRQIntraCaptureForm::btnCancelClick() { done(QDialog::Rejected); }

// ---- dialog ----

TRQIntraCaptureDialog::TRQIntraCaptureDialog()
{
    DefaultTemplate.Format = icfNone;
    DefaultTemplate.Orientation = 7;
    SetCaption("");
}

TRQIntraCaptureDialog::~TRQIntraCaptureDialog() { delete form; }

void TRQIntraCaptureDialog::HandleErrorMessage(TRQError& error)
{
    // A handler receives silent errors too; the Silent flag only suppresses the message box used
    // when there is no handler.
    if (OnError) {
        OnError(error);
    } else if (!error.ErrorMessage.Silent) {
        docmsg::Show(Translate(error.ErrorMessage.Message), docmsg::Error, docmsg::Ok);
    }
}

TIntraTemplateList TRQIntraCaptureDialog::GetTemplateList()
{
    TIntraTemplateList list;
    if (OnGetTemplateList) {
        OnGetTemplateList(list);
    }
    return list;
}

TTemplatePtr TRQIntraCaptureDialog::GetContinueTemplate()
{
    TTemplatePtr templ;
    if (OnGetContinueTemplate) {
        OnGetContinueTemplate(templ);
    }
    return templ;
}

// Fetches the list anew and compares the GUID text exactly. When nothing matches, templ is left as
// it was.
bool TRQIntraCaptureDialog::GetTemplate(const std::string& id, TTemplatePtr& templ)
{
    for (const TTemplatePtr& candidate : GetTemplateList()) {
        if (candidate.Get() && candidate->GetGuid().GetString() == id) {
            templ = candidate;
            return true;
        }
    }
    return false;
}

void TRQIntraCaptureDialog::SetSettingsPath(const std::string& path)
{
    SettingsPath = path;
    // The closing backslash lets the form name be appended directly: "Dialogs" becomes
    // "Dialogs\IntraCaptureForm". An empty path stays empty.
    if (!SettingsPath.empty() && SettingsPath.back() != '\\') {
        SettingsPath += '\\';
    }
    if (form) {
        form->SettingsPath = SettingsPath + "IntraCaptureForm";
    }
}

void TRQIntraCaptureDialog::SetShowSingleIntras(bool value)
{
    ShowSingleIntras = value;
    if (form) {
        form->Selector()->SetShowSingleIntras(value);
    }
}

void TRQIntraCaptureDialog::SetSensorImageSetName(const std::string& name)
{
    if (name == SensorImageSetName) {
        return;
    }
    SensorImageSetName = name;
    if (form) {
        form->Selector()->SetSensorImageSetName(name);
    }
}

void TRQIntraCaptureDialog::SetCaption(const std::string& caption)
{
    Caption = caption.empty() ? Translate("Intraoral Exposure Selection") : caption;
    if (form) {
        form->setWindowTitle(QString::fromStdString(Caption));
    }
}

bool TRQIntraCaptureDialog::Abort()
{
    if (form) {
        // The code 3 is neither Accepted nor Rejected, so the waiting Execute returns false. The
        // form is only closed here; Execute deletes it.
        form->done(3);
    }
    return true;
}

bool TRQIntraCaptureDialog::Execute()
{
    SelectedTemplate.Reset();
    SelectedOrientation = 7;
    SelectedFormat = icfNone;
    // exec runs an event loop, so a second call can arrive while the window is open. It is
    // refused, but the results have been reset by then.
    if (form) {
        return false;
    }
    // The default template without asking, when no series is active.
    if (AutoSelectDefault && DefaultTemplate.Format == icfTemplate && !GetContinueTemplate().Get()) {
        TTemplatePtr templ;
        // A default ID that is not in the list falls through to the window, so the user can
        // choose.
        if (GetTemplate(DefaultTemplate.TemplateId, templ)) {
            SelectedTemplate = templ;
            SelectedFormat = DefaultTemplate.Format;
            SelectedOrientation = static_cast<long>(DefaultTemplate.Orientation);
            return true;
        }
    }
    bool result = false;
    form = new TRQIntraCaptureForm(QApplication::activeWindow());
    try {
        form->OnError = [this](TRQError& error) { HandleErrorMessage(error); };
        // Copies the choice into the dialog, where it outlives the form.
        form->OnContinue = [this](TRQIntraCaptureFormat format, long orientation, TTemplatePtr& templ) {
            SelectedFormat = format;
            SelectedOrientation = orientation;
            SelectedTemplate = templ;
        };
        form->SaveSettingsTo = SaveSettingsTo;
        form->SettingsPath = SettingsPath + "IntraCaptureForm";
        form->LoadSettings();
        const TIntraTemplateList list = GetTemplateList();
        form->Selector()->SetTemplateList(std::vector<TTemplatePtr>(list.begin(), list.end()));
        const TTemplatePtr continueTemplate = GetContinueTemplate();
        form->Selector()->SetContinueTemplate(continueTemplate);
        form->Selector()->SetShowSingleIntras(ShowSingleIntras);
        form->Selector()->SetSensorImageSetName(SensorImageSetName);
        form->setWindowTitle(QString::fromStdString(Caption));

        TTemplatePtr single;
        // This shortcut comes later than the one for templates because the selector builds the
        // single exposure, so the form has to exist and be filled although it is not shown. A
        // series to continue or a failed CreateSingleIntra leads to the window.
        if (AutoSelectDefault && DefaultTemplate.Format == icfSingle && ShowSingleIntras && !continueTemplate.Get() &&
            form->Selector()->CreateSingleIntra(DefaultTemplate.Orientation, single)) {
            // The default single exposure without showing the window.
            SelectedTemplate = single;
            SelectedFormat = DefaultTemplate.Format;
            SelectedOrientation = static_cast<long>(DefaultTemplate.Orientation);
            result = true;
        } else {
            form->SetDefaultTemplate(DefaultTemplate);
            if (OnFormShown) {
                // The zero timer fires once exec is running its event loop, so the handler meets a
                // window that is already open. With the form as context, the call is dropped if
                // the form is deleted first.
                QTimer::singleShot(0, form, [this]() {
                    if (form) {
                        OnFormShown(form);
                    }
                });
            }
            result = form->exec() == QDialog::Accepted;
        }
        // Runs after a cancel as well, so the placement is kept whatever the user chose; an
        // exception skips it.
        form->SaveSettings();
    } catch (const std::exception& e) {
        TRQError error(e.what(), 2, "TRQIntraCaptureDialog", "Execute", "", false);
        HandleErrorMessage(error);
        result = false;
    }
    // Reached on the normal path and after a caught exception. Clearing the pointer lets the next
    // Execute run and stops the setters from using a deleted form.
    delete form;
    form = nullptr;
    return result;
}

// Gives up the chosen template without waiting for the next Execute; the selected format and
// orientation stay.
void TRQIntraCaptureDialog::ReleaseTemplates() { SelectedTemplate.Reset(); }
