/*
 * Builds the modal study editor and moves values between its controls and a model held by the
 * window, which does the checking and saving. Construction only lays out the controls and hooks up
 * the model's callbacks; the study is loaded on the first show event, when every callback is
 * already in place. WriteControls carries model fields to the controls and ReadControls carries
 * them back, so the two must stay in step field by field. Saving reads the controls first, then
 * lets the model decide whether the window may close. Moves and resizes are reported to the owner
 * as they happen. The additional tags page is filled by a viewer from a replaceable process-wide
 * factory and stays empty when none is set.
 */
#include "patients/qt/FormStudyEditor.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/qt/DateEdits.h"
#include "controls/qt/NameEditor.h"
#include "controls/qt/RQSizeGrip.h"
#include "patients/PatientErrors.h"
#include "patients/qt/PatientEditorSlots.h"
#include "settings/Translator.h"

namespace {

QString Tr(const char* text) { return ToQString(::Translate(text)); }

// The function-local static is created on first use, so the factory can be set during start-up of
// other code without depending on initialization order. It starts out empty, which the constructor
// tests for.
TRQStudyTagViewerFactory& ViewerFactory()
{
    static TRQStudyTagViewerFactory factory;
    return factory;
}

}  // namespace

// Replaces the factory for editors constructed afterwards; a window already built keeps the viewer
// it has.
void SetStudyTagViewerFactory(TRQStudyTagViewerFactory factory) { ViewerFactory() = std::move(factory); }

// The model gets the same owner as the window. Child widgets belong to their Qt parents, which is
// why the destructor has nothing to delete.
TFormStudyEditor::TFormStudyEditor(TRQStudyEditor& owner, QWidget* parent)
    : QDialog(parent), owner_(owner), model_(owner)
{
    setObjectName("FormStudyEditor");
    setWindowTitle(Tr("Study editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(460, 390);
    resize(604, 492);

    auto* root = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelCommon");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto label = [&](const char* text) { return new QLabel(Tr(text), panel); };
    auto edit = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(name);
        // A length of 0 leaves Qt's default limit in place. A set limit also applies to setText,
        // so with 16 a text of 20 characters is cut to its first 16.
        if (maxLength > 0) {
            e->setMaxLength(maxLength);
        }
        return e;
    };
    patientName_ = edit("EditPatientName", 0);
    patientID_ = edit("EditPatientID", 0);
    // Patient name and ID are for display only: they take no focus, are painted in the button
    // colour, and ReadControls doesn't read them back.
    for (QLineEdit* e : {patientName_, patientID_}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette palette = e->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        e->setPalette(palette);
    }
    date_ = new TDateEditPicker(panel);
    date_->setObjectName("DateEditPicker");
    date_->SetHint("%DATEFORMAT%");
    time_ = new TTimeEdit(panel);
    time_->setObjectName("TimeEdit");
    modality_ = new QComboBox(panel);
    modality_->setObjectName("ComboBoxModality");
    // The combo box must be editable before lineEdit() is used below, since it returns null
    // otherwise. NoInsert keeps typed values out of the drop-down list.
    modality_->setEditable(true);
    modality_->setInsertPolicy(QComboBox::NoInsert);
    modality_->lineEdit()->setMaxLength(16);
    accession_ = edit("EditAccNumber", 16);
    studyID_ = edit("EditStudyID", 16);
    uid_ = edit("EditStudyUID", 64);
    description_ = edit("EditStudyDesc", 64);
    physician_ = new TRQNameEditor(panel);
    physician_->setObjectName("RQNameEditorRefPhys");
    physician_->SetPrefixItems({"Mr.", "Ms.", "Dr."});
    physician_->SetSuffixItems({"Jr.", "Sr."});

    grid->addWidget(label("Patient name"), 0, 0);
    grid->addWidget(patientName_, 0, 1);
    grid->addWidget(label("Patient ID"), 1, 0);
    grid->addWidget(patientID_, 1, 1);
    grid->addWidget(label("Date"), 2, 0);
    grid->addWidget(date_, 2, 1);
    grid->addWidget(label("Time"), 3, 0);
    grid->addWidget(time_, 3, 1);
    grid->addWidget(label("Modality"), 4, 0);
    grid->addWidget(modality_, 4, 1);
    grid->addWidget(label("Accession number"), 0, 2);
    grid->addWidget(accession_, 0, 3);
    grid->addWidget(label("Study ID"), 1, 2);
    grid->addWidget(studyID_, 1, 3);
    grid->addWidget(label("Study Instance UID"), 2, 2);
    grid->addWidget(uid_, 2, 3);
    grid->addWidget(label("Study description"), 3, 2);
    grid->addWidget(description_, 3, 3);
    grid->addWidget(label("Referring physician"), 4, 2, Qt::AlignTop);
    // The name editor spans rows 4 and 5, so it can be taller than the single-line fields beside
    // it.
    grid->addWidget(physician_, 4, 3, 2, 1);
    root->addWidget(panel);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControlAdditionalData");
    comments_ = new QPlainTextEdit(pages_);
    comments_->setObjectName("MemoComments");
    pages_->addTab(comments_, Tr("Comments"));
    auto* tags = new QWidget(pages_);
    tags->setObjectName("PanelTags");
    auto* tagsLayout = new QVBoxLayout(tags);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    // Widget and viewer are checked separately: the widget goes into the layout, while the viewer
    // is the interface the model works with. Its callbacks capture this window, so they must not
    // be called after it is gone.
    if (ViewerFactory()) {
        TRQStudyTagViewerParts parts = ViewerFactory()(tags);
        viewerWidget_ = parts.Widget;
        viewer_ = parts.Viewer;
    }
    if (viewerWidget_) {
        tagsLayout->addWidget(viewerWidget_);
    }
    if (viewer_) {
        viewer_->SetDictionaryName(owner.DictionaryName);
        viewer_->OnValidateTag = [this](TDicomTag tag) { return model_.ValidateTag(tag); };
        viewer_->OnAllowDelete = [this](TRQTagNodeKind kind) { return model_.AllowDelete(kind); };
        model_.Viewer = viewer_;
    }
    pages_->addTab(tags, Tr("Additional Tags"));
    pages_->setCurrentIndex(0);
    root->addWidget(pages_, 1);
    // Connected after the tabs are added and the first one is selected, so building the pages
    // doesn't move the focus. Without a viewer widget the second tab leaves the focus alone.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* target = index == 0 ? static_cast<QWidget*>(comments_) : viewerWidget_;
        if (target) {
            target->setFocus();
        }
    });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    save_ = new QPushButton(Tr("Save"), this);
    save_->setObjectName("ButtonSave");
    save_->setDefault(true);
    cancel_ = new QPushButton(Tr("Cancel"), this);
    cancel_->setObjectName("ButtonCancel");
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    buttons->addSpacing(12);
    root->addLayout(buttons);
    new TRQSizeGrip(this);

    for (const std::string& item : owner.Modalities) {
        modality_->addItem(ToQString(item));
    }
    model_.OnFieldsChanged = [this] { WriteControls(); };
    model_.OnShowComments = [this] { pages_->setCurrentIndex(0); };
    // Maps the model's control names to widgets; an unknown name is ignored. This moves only the
    // focus and doesn't switch tabs, which for the comments is the job of OnShowComments.
    model_.OnFocus = [this](const std::string& control) {
        QWidget* target = control == "date"          ? static_cast<QWidget*>(date_->Edit())
                          : control == "time"        ? static_cast<QWidget*>(time_)
                          : control == "modality"    ? static_cast<QWidget*>(modality_)
                          : control == "accession"   ? static_cast<QWidget*>(accession_)
                          : control == "studyid"     ? static_cast<QWidget*>(studyID_)
                          : control == "uid"         ? static_cast<QWidget*>(uid_)
                          : control == "description" ? static_cast<QWidget*>(description_)
                          : control == "physician"   ? static_cast<QWidget*>(physician_)
                          : control == "comments"    ? static_cast<QWidget*>(comments_)
                                                     : nullptr;
        if (target) {
            target->setFocus();
        }
    };
    // ReadControls has to come first because CheckAndSave works on the model's fields. The window
    // closes only when that returns true; a refusal or an exception skips accept() and leaves the
    // entries on screen.
    connect(save_, &QPushButton::clicked, this, [this] {
        GuardedSlot("TRQStudyEditor", "TFormStudyEditor::ButtonSaveClick",
                    [](TRQError& error) { ShowPatientErrorDialog(error); }, [this] {
                        ReadControls();
                        if (model_.CheckAndSave()) {
                            accept();
                        }
                    });
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

TFormStudyEditor::~TFormStudyEditor() = default;

void TFormStudyEditor::WriteControls()
{
    patientName_->setText(ToQString(model_.PatientName));
    patientID_->setText(ToQString(model_.PatientID));
    // A valid ISO date wins over the text. With DateIso "2024-03-05" the picker gets that date;
    // with an empty DateIso the parse is invalid and DateText is shown as it stands.
    const QDate date = QDate::fromString(ToQString(model_.DateIso), Qt::ISODate);
    if (date.isValid()) {
        date_->SetDate(date);
    } else {
        date_->SetDateString(model_.DateText);
    }
    time_->SetTimeString(model_.TimeText);
    // MatchFixedString ignores case, so "ct" selects a list item "CT" and is read back as "CT". A
    // value not in the list goes into the edit field unchanged.
    const int index = modality_->findText(ToQString(model_.Modality), Qt::MatchFixedString);
    if (index >= 0) {
        modality_->setCurrentIndex(index);
    } else {
        modality_->setEditText(ToQString(model_.Modality));
    }
    accession_->setText(ToQString(model_.AccessionNumber));
    studyID_->setText(ToQString(model_.StudyID));
    uid_->setText(ToQString(model_.StudyUID));
    description_->setText(ToQString(model_.Description));
    physician_->SetLastName(model_.Physician[0]);
    physician_->SetFirstName(model_.Physician[1]);
    physician_->SetInitials(model_.Physician[2]);
    physician_->SetPrefix(model_.Physician[3]);
    physician_->SetSuffix(model_.Physician[4]);
    // The control works with bare line feeds while the model holds CR LF pairs; ReadControls does
    // the reverse, so "a\r\nb" survives the round trip.
    comments_->setPlainText(ToQString(model_.Comments).replace("\r\n", "\n"));
}

// Date and time go to the model twice, as typed text and in ISO form. The ISO form is empty for
// both empty and invalid input, so the text is what tells these apart. The check calls run before
// the values are fetched.
void TFormStudyEditor::ReadControls()
{
    date_->CheckDateEdit();
    model_.DateText = ToStdString(date_->Edit()->text());
    model_.DateIso = !date_->IsEmpty() && date_->IsValid() ? ToStdString(date_->GetDate().toString(Qt::ISODate)) : "";
    time_->CheckTimeEdit();
    model_.TimeText = ToStdString(time_->text());
    // HH gives a 24-hour value with leading zeros, for example "13:05:00" for five past one in the
    // afternoon.
    model_.TimeIso = !time_->IsEmpty() && time_->IsValid() ? ToStdString(time_->GetTime().toString("HH:mm:ss")) : "";
    model_.Modality = ToStdString(modality_->currentText());
    model_.AccessionNumber = ToStdString(accession_->text());
    model_.StudyID = ToStdString(studyID_->text());
    model_.StudyUID = ToStdString(uid_->text());
    model_.Description = ToStdString(description_->text());
    // The order last name, first name, initials, prefix, suffix must match indexes 0 to 4 in
    // WriteControls.
    model_.Physician = {physician_->GetLastName(), physician_->GetFirstName(), physician_->GetInitials(),
                        physician_->GetPrefix(), physician_->GetSuffix()};
    model_.Comments = ToStdString(comments_->toPlainText().replace("\n", "\r\n"));
}

void TFormStudyEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events, for example after being minimized. Loading again would
    // discard unsaved entries, so the flag limits it to the first one, and it is set before the
    // load so that a nested show event can't start a second.
    if (!shown_) {
        shown_ = true;
        model_.LoadFromStudy();
        owner_.SetBusy(false);
    }
}

// Width and height are raised to the window's minimum: a stored 300 by 500 becomes 460 by 500. The
// position is taken over unchanged.
void TFormStudyEditor::SetBounds(const TRQSizeInfo& bounds)
{
    setGeometry(bounds.Left, bounds.Top, std::max(bounds.Width, minimumWidth()),
                std::max(bounds.Height, minimumHeight()));
}

// Reports position and size together, as moveEvent does, so either event gives the owner a
// complete placement. The maximized flag tells it whether the size is that of a maximized window.
void TFormStudyEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    owner_.SetDialogPlacement(x(), y(), width(), height(), isMaximized());
}

void TFormStudyEditor::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    owner_.SetDialogPlacement(x(), y(), width(), height(), isMaximized());
}

// Blocks until the dialog closes. True means the save handler accepted it; Cancel or closing the
// window gives false.
bool TFormStudyEditor::ShowModal() { return exec() == QDialog::Accepted; }

// The caller owns the returned dialog and should destroy it before the parent window, because Qt
// deletes children along with their parent. With no active window the parent is null and the
// dialog stands alone.
TRQStudyEditorFormFactory StudyEditorWindowFactory()
{
    return [](TRQStudyEditor& owner) -> std::unique_ptr<IRQStudyEditorForm> {
        return std::make_unique<TFormStudyEditor>(owner, QApplication::activeWindow());
    };
}
