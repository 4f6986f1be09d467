/*
 * Builds the patient editor's window and links its controls to the model, which decides on states,
 * colours and buttons. Texts travel from the model through WriteControls and come back through
 * ReadControls when Save is clicked. Button clicks call the model, and the model answers through
 * callbacks that rewrite the fields, apply a state, move the focus or close the window. The
 * constructor creates the controls and sets these callbacks before it starts the model. ShowModal
 * then restores the placement, runs the dialog and stores the placement again.
 */
#include "patients/qt/FormPatientEditor.h"

#include "controls/qt/ComboBox.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/qt/DateEdits.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/RQSizeGrip.h"
#include "patients/qt/PatientEditorSlots.h"
#include "settings/Translator.h"

namespace {


// Changes only the Base role of the widget's own palette, in all colour groups, so the text colour
// and the other roles stay as they are.
void SetBase(QWidget* widget, unsigned color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, TColorToQColor(static_cast<TColor>(color)));
    widget->setPalette(palette);
}

QFrame* Panel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

}  // namespace

TFormPatientEditor::TFormPatientEditor(TRQPatientEditor& owner, QWidget* parent)
    : QDialog(parent), owner_(owner), model_(owner)
{
    setObjectName("FormPatientEditor");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(540, 470);
    resize(542, 520);
    model_.Translate = [](const std::string& text) { return ::Translate(text); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);

    // The patient's names and identifiers.
    QFrame* panelPatient = Panel(this);
    panelPatient->setObjectName("PanelPatient");
    auto* grid = new QGridLayout(panelPatient);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Puts a label and its control side by side; the column is 0 or 2, so the controls fall into
    // columns 1 and 3, which stretch.
    auto row = [&](int r, int column, QWidget* label, QWidget* control) {
        grid->addWidget(label, r, column);
        grid->addWidget(control, r, column + 1);
    };
    row(0, 0, AddLabel(panelPatient, "Last name"), AddEdit(panelPatient, pefLastName));
    // The label was created inside the call above, so it is fetched back from the grid. The
    // position must match the one given to row, because the static_cast does not check what kind
    // of widget it finds there.
    labels_[pefLastName] = static_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    row(0, 2, AddLabel(panelPatient, "Prefix"), AddEdit(panelPatient, pefPrefix));
    labels_[pefPrefix] = static_cast<QLabel*>(grid->itemAtPosition(0, 2)->widget());
    row(1, 0, AddLabel(panelPatient, "First name"), AddEdit(panelPatient, pefFirstName));
    labels_[pefFirstName] = static_cast<QLabel*>(grid->itemAtPosition(1, 0)->widget());
    row(1, 2, AddLabel(panelPatient, "Middle initial"), AddEdit(panelPatient, pefMiddleInitials));
    labels_[pefMiddleInitials] = static_cast<QLabel*>(grid->itemAtPosition(1, 2)->widget());
    date_ = new TDateEditPicker(panelPatient);
    date_->setObjectName("DateEditPickerDoB");
    date_->SetHint("%DATEFORMAT%");
    labels_[pefDateOfBirth] = AddLabel(panelPatient, "Date of birth");
    row(2, 0, labels_[pefDateOfBirth], date_);
    row(2, 2, AddLabel(panelPatient, "Suffix"), AddEdit(panelPatient, pefSuffix));
    labels_[pefSuffix] = static_cast<QLabel*>(grid->itemAtPosition(2, 2)->widget());
    gender_ = new TRQComboBox(panelPatient);
    gender_->setObjectName("ComboBoxGender");
    gender_->SetSelectOnly(true);
    // Focus given to the outer widget, by FocusTarget or the tab order, passes on to the combo box
    // inside it.
    gender_->setFocusProxy(gender_->Combo());
    labels_[pefGender] = AddLabel(panelPatient, "Gender");
    row(3, 0, labels_[pefGender], gender_);
    labelLastImage_ = AddLabel(panelPatient, "Last image");
    editLastImage_ = new QLineEdit(panelPatient);
    editLastImage_->setObjectName("EditLastImage");
    // Display only: ApplyState never makes it editable and ReadControls does not read it back.
    editLastImage_->setReadOnly(true);
    row(3, 2, labelLastImage_, editLastImage_);
    row(4, 0, AddLabel(panelPatient, "Patient ID"), AddEdit(panelPatient, pefPatientID));
    labels_[pefPatientID] = static_cast<QLabel*>(grid->itemAtPosition(4, 0)->widget());
    row(4, 2, AddLabel(panelPatient, "Social Security"), AddEdit(panelPatient, pefSocialSecurity));
    labels_[pefSocialSecurity] = static_cast<QLabel*>(grid->itemAtPosition(4, 2)->widget());
    editBridge_ = new QLineEdit(panelPatient);
    editBridge_->setObjectName("EditThirdPartySWID");
    // The bridge ID is not one of the fields in edits_, so its length limit is set here, and
    // WriteControls, ReadControls and ApplyState each treat it separately.
    editBridge_->setMaxLength(kBridgeIDMaxLength);
    row(5, 0, AddLabel(panelPatient, "PatID (Bridge)"), editBridge_);
    root->addWidget(panelPatient);

    // Providers.
    QFrame* panelProvider = Panel(this);
    panelProvider->setObjectName("PanelProvider");
    auto* providers = new QGridLayout(panelProvider);
    providers->setContentsMargins(0, 0, 0, 0);
    providers->setColumnStretch(1, 1);
    providers->setColumnStretch(3, 1);
    labels_[pefProvider1] = AddLabel(panelProvider, "Provider 1");
    labels_[pefProvider2] = AddLabel(panelProvider, "Provider 2");
    providers->addWidget(labels_[pefProvider1], 0, 0);
    providers->addWidget(AddEdit(panelProvider, pefProvider1), 0, 1);
    providers->addWidget(labels_[pefProvider2], 0, 2);
    providers->addWidget(AddEdit(panelProvider, pefProvider2), 0, 3);
    root->addWidget(panelProvider);

    // Contact data: address on the left, phones and mail on the right.
    QFrame* panelContact = Panel(this);
    panelContact->setObjectName("PanelContact");
    auto* contact = new QGridLayout(panelContact);
    contact->setContentsMargins(0, 0, 0, 0);
    contact->setColumnStretch(1, 1);
    contact->setColumnStretch(3, 1);
    // The loop below walks both tables together with a fixed bound of 5, so they must keep the
    // same number of entries as that bound.
    const std::pair<TRQPatientEditorField, const char*> left[] = {
        {pefAddress1, "Address 1"}, {pefAddress2, "Address 2"}, {pefCity, "City"}, {pefZip, "Zip"}, {pefState, "State"}};
    const std::pair<TRQPatientEditorField, const char*> right[] = {{pefHomePhone, "Home phone"},
                                                                   {pefWorkPhone, "Work phone"},
                                                                   {pefFax, "Fax"},
                                                                   {pefEmail1, "Email 1"},
                                                                   {pefEmail2, "Email 2"}};
    for (int i = 0; i < 5; ++i) {
        labels_[left[i].first] = AddLabel(panelContact, left[i].second);
        contact->addWidget(labels_[left[i].first], i, 0);
        contact->addWidget(AddEdit(panelContact, left[i].first), i, 1);
        labels_[right[i].first] = AddLabel(panelContact, right[i].second);
        contact->addWidget(labels_[right[i].first], i, 2);
        contact->addWidget(AddEdit(panelContact, right[i].first), i, 3);
    }
    root->addWidget(panelContact);

    // Tooth map type.
    QFrame* panelToothMap = Panel(this);
    panelToothMap->setObjectName("PanelToothMap");
    auto* toothMap = new QHBoxLayout(panelToothMap);
    toothMap->setContentsMargins(0, 0, 0, 0);
    toothMap->setSpacing(40);
    toothMap->addWidget(AddLabel(panelToothMap, "Toothmap Type"));
    permanent_ = new QRadioButton(panelToothMap);
    permanent_->setObjectName("RadioButtonTMPermanent");
    // The radio buttons are created without a caption; being listed in texts_ is what makes
    // Retranslate give them one.
    texts_.push_back({permanent_, "Permanent"});
    deciduous_ = new QRadioButton(panelToothMap);
    deciduous_->setObjectName("RadioButtonTMDeciduous");
    texts_.push_back({deciduous_, "Deciduous"});
    toothMap->addWidget(permanent_);
    toothMap->addWidget(deciduous_);
    toothMap->addStretch(1);
    root->addWidget(panelToothMap);

    labels_[pefNotes] = AddLabel(this, "Notes");
    root->addWidget(labels_[pefNotes]);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName("MemoNotes");
    // The stretch factor lets the notes take up the height the window gains, while the panels keep
    // theirs.
    root->addWidget(notes_, 1);

    // Buttons: Edit and Save share the left place, Close and Cancel the right.
    auto* buttons = new QHBoxLayout();
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default in Qt, so Enter would press whichever has the
        // focus. With this off, Enter goes to the button that ApplyState marks as default.
        b->setAutoDefault(false);
        texts_.push_back({b, text});
        return b;
    };
    // All five buttons exist from the start; ApplyState shows those that belong to the current
    // state.
    buttonEdit_ = button("ButtonEdit", "Edit");
    buttonSave_ = button("ButtonSave", "Save");
    buttonOpen_ = button("ButtonOpen", "Open");
    buttonClose_ = button("ButtonClose", "Close");
    buttonCancel_ = button("ButtonCancel", "Cancel");
    buttons->addWidget(buttonEdit_);
    buttons->addWidget(buttonSave_);
    buttons->addStretch(1);
    buttons->addWidget(buttonOpen_);
    buttons->addWidget(buttonClose_);
    buttons->addWidget(buttonCancel_);
    buttons->addSpacing(12);
    root->addLayout(buttons);
    grip_ = new TRQSizeGrip(this);

    // A local of the constructor, so the slots below capture it by value; a reference would dangle
    // once the constructor returns.
    auto report = [this](TRQError& error) { owner_.HandleErrorMessage(error); };
    connect(buttonEdit_, &QPushButton::clicked, this,
            [this, report] { GuardedSlot("TRQPatientEditor", "TFormPatientEditor::ButtonEditClick", report, [this] {
                                 model_.Edit();
                             }); });
    connect(buttonSave_, &QPushButton::clicked, this, [this, report] {
        GuardedSlot("TRQPatientEditor", "TFormPatientEditor::ButtonSaveClick", report, [this] {
            // The model sees nothing of what was typed until this call, so it must come before
            // Save.
            ReadControls();
            model_.Save();
        });
    });
    connect(buttonCancel_, &QPushButton::clicked, this, [this, report] {
        GuardedSlot("TRQPatientEditor", "TFormPatientEditor::ButtonCancelEditClick", report,
                    [this] { model_.Cancel(); });
    });
    connect(buttonOpen_, &QPushButton::clicked, this, [this] { model_.Open(); });
    connect(buttonClose_, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Set before Start at the end of the constructor, so that a notification sent while the model
    // starts already reaches the window. The model is a member, so the captured pointer stays
    // valid for as long as the callbacks exist.
    model_.OnFieldsChanged = [this] { WriteControls(); };
    model_.OnStateChanged = [this] { ApplyState(); };
    model_.OnFocus = [this](int target) { FocusTarget(target); };
    model_.OnClose = [this](int result) { done(result); };

    // Required labels are bold.
    for (int f = 0; f < kPatientEditorFieldCount; ++f) {
        // Entries of labels_ may be null. This is decided once, so a change of the required fields
        // while the window is open does not alter the labels.
        if (labels_[f] && model_.IsRequired(static_cast<TRQPatientEditorField>(f))) {
            QFont font = labels_[f]->font();
            font.setBold(true);
            labels_[f]->setFont(font);
        }
    }
    setTabOrder(edits_[pefLastName], edits_[pefFirstName]);
    const std::vector<QWidget*> order = {edits_[pefFirstName], date_->Edit(), gender_, edits_[pefPatientID],
                                         edits_[pefSocialSecurity], editBridge_, edits_[pefProvider1],
                                         edits_[pefProvider2], edits_[pefAddress1], edits_[pefAddress2],
                                         edits_[pefCity], edits_[pefZip], edits_[pefState], edits_[pefHomePhone],
                                         edits_[pefWorkPhone], edits_[pefFax], edits_[pefEmail1], edits_[pefEmail2],
                                         permanent_, deciduous_};
    // Linked pair by pair from front to back, because setTabOrder places the second widget
    // straight after the first. A new control has to be inserted at its place in the list, not
    // linked on its own afterwards.
    for (std::size_t i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // Labels and buttons have no captions before this call, and it also fills the gender list,
    // which must exist before WriteControls can select an entry.
    Retranslate();
    model_.Start();
}

TFormPatientEditor::~TFormPatientEditor() = default;

QString TFormPatientEditor::Tr(const char* text) const { return ToQString(::Translate(text)); }

// Creates the label empty and records its untranslated text, from which Retranslate sets the
// caption now and after each change of language.
QLabel* TFormPatientEditor::AddLabel(QWidget* parent, const char* text)
{
    auto* label = new QLabel(parent);
    texts_.push_back({label, text});
    return label;
}

// Registers the edit under its field, which is how the loops over the fields find it; a second
// call for the same field would replace the first edit there. A limit of 0 or less leaves Qt's own
// maximum in force.
QLineEdit* TFormPatientEditor::AddEdit(QWidget* parent, TRQPatientEditorField field)
{
    auto* edit = new QLineEdit(parent);
    if (int max = PatientEditorMaxLength(field); max > 0) {
        edit->setMaxLength(max);
    }
    edits_[static_cast<std::size_t>(field)] = edit;
    return edit;
}

void TFormPatientEditor::Retranslate()
{
    setWindowTitle(Tr("Patient info"));
    for (auto& [widget, text] : texts_) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // The recorded text is translated afresh each time, never the caption on display, so
            // switching languages repeatedly loses nothing.
            label->setText(Tr(text));
        } else if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
            b->setText(Tr(text));
        }
    }
    // Remembered because SetItems below replaces the entries; the same index then selects the same
    // gender in the new language.
    const int gender = gender_->GetItemIndex();
    std::vector<std::string> genders;
    // The order is part of the data: the model holds the index, not the word, so 1 is male, 2
    // female and 3 other. Reordering the entries would change what a stored index shows.
    for (const char* item : {"", "male", "female", "other"}) {
        genders.push_back(ToStdString(Tr(item)));
    }
    gender_->SetItems(genders);
    // With no entry selected, as on the first call, the first one is taken.
    gender_->SetItemIndex(gender < 0 ? 0 : gender);
    // The caption of this button depends on the state, so it is set after the loop, which has just
    // given it the fixed text.
    if (buttonClose_) {
        buttonClose_->setText(ToQString(::Translate(model_.GetButtons().CloseCaption)));
    }
}

void TFormPatientEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
    }
    QDialog::changeEvent(event);
}

void TFormPatientEditor::WriteControls()
{
    for (int f = 0; f < kPatientEditorFieldCount; ++f) {
        // Fields shown by other controls, such as the date, the gender and the notes, have no line
        // edit and are null here; they are handled below.
        if (edits_[f]) {
            edits_[f]->setText(ToQString(model_.Texts[f]));
        }
    }
    editBridge_->setText(ToQString(model_.ThirdPartyID));
    editLastImage_->setText(ToQString(model_.LastImage));
    // A valid ISO date is handed to the picker as a date. Otherwise the text is passed on as it
    // stands, so an entry that is not a date still reaches the control.
    QDate date = QDate::fromString(ToQString(model_.DateOfBirthIso), Qt::ISODate);
    if (date.isValid()) {
        date_->SetDate(date);
    } else {
        date_->SetDateString(model_.DateOfBirthText);
    }
    gender_->SetItemIndex(model_.Gender);
    (model_.Deciduous ? deciduous_ : permanent_)->setChecked(true);
    // The reverse of the conversion in ReadControls, so notes stored with CR LF come back
    // unchanged from a round trip; a lone LF comes back as CR LF.
    notes_->setPlainText(ToQString(model_.Texts[pefNotes]).replace("\r\n", "\n"));
}

// The counterpart of WriteControls; a control added to one needs its line in the other, or its
// value is lost on saving or never shown.
void TFormPatientEditor::ReadControls()
{
    for (int f = 0; f < kPatientEditorFieldCount; ++f) {
        if (edits_[f]) {
            model_.Texts[f] = ToStdString(edits_[f]->text());
        }
    }
    model_.ThirdPartyID = ToStdString(editBridge_->text());
    // Runs before the text, the validity and the date are taken from the picker, so all three are
    // read after the check.
    date_->CheckDateEdit();
    model_.DateOfBirthText = ToStdString(date_->Edit()->text());
    // Filled only when the picker is not empty and holds a valid date. Otherwise it is empty and
    // DateOfBirthText alone carries the entry, which WriteControls then falls back on.
    model_.DateOfBirthIso =
        !date_->IsEmpty() && date_->IsValid() && date_->GetDate().isValid() ? ToStdString(date_->GetDate().toString(Qt::ISODate))
                                                                            : std::string();
    model_.Gender = gender_->GetItemIndex();
    model_.Deciduous = deciduous_->isChecked();
    // The notes keep the window's line breaks as CR LF.
    model_.Texts[pefNotes] = ToStdString(notes_->toPlainText().replace("\n", "\r\n"));
}

// Brings the controls into line with the model's state without touching field contents, so it can
// run at any time after the controls exist.
void TFormPatientEditor::ApplyState()
{
    const bool editing = model_.IsEditing();
    for (int f = 0; f < kPatientEditorFieldCount; ++f) {
        if (edits_[f]) {
            // Read-only instead of disabled, so the text can still be selected and copied while
            // viewing.
            edits_[f]->setReadOnly(!editing);
            SetBase(edits_[f], model_.FieldColor(static_cast<TRQPatientEditorField>(f)));
        }
    }
    date_->Edit()->setReadOnly(!editing);
    // The picker's button is a separate control that the read-only edit does not cover, so it
    // needs its own switch.
    date_->Button()->setEnabled(editing);
    SetBase(date_->Edit(), model_.FieldColor(pefDateOfBirth));
    // Grey read-only text while viewing, the combo box while editing.
    gender_->SetEditingColor(static_cast<TColor>(owner_.EditingColor));
    gender_->SetReadOnlyColor(static_cast<TColor>(owner_.ReadOnlyColor));
    gender_->SetReadOnly(!editing);
    notes_->setReadOnly(!editing);
    SetBase(notes_, model_.FieldColor(pefNotes));
    // Radio buttons have no read-only mode, so they are disabled instead.
    permanent_->setEnabled(editing);
    deciduous_->setEnabled(editing);
    // The bridge ID follows its own rule in the model and not the editing flag used for the other
    // fields.
    editBridge_->setReadOnly(!model_.IsBridgeIDEditable());
    SetBase(editBridge_, model_.BridgeIDColor());
    SetBase(editLastImage_, owner_.ReadOnlyColor);

    const TRQPatientEditorButtons b = model_.GetButtons();
    labelLastImage_->setVisible(b.LastImage);
    editLastImage_->setVisible(b.LastImage);
    buttonEdit_->setVisible(b.Edit);
    buttonSave_->setVisible(b.Save);
    buttonOpen_->setVisible(b.Open);
    buttonClose_->setVisible(b.Close);
    buttonCancel_->setVisible(b.Cancel);
    buttonClose_->setText(ToQString(::Translate(b.CloseCaption)));
    // The mark is first taken from all five buttons, then given to Save or Open, so no button
    // keeps it from an earlier state.
    for (QPushButton* button : {buttonEdit_, buttonSave_, buttonOpen_, buttonClose_, buttonCancel_}) {
        button->setDefault(false);
    }
    (b.Default == pebSave ? buttonSave_ : buttonOpen_)->setDefault(true);
}

// Follows the model's choice of cancel key: the Cancel button for pebCancel, the Close button for
// any other value.
QPushButton* TFormPatientEditor::CancelButton() const
{
    return model_.GetButtons().CancelKey == pebCancel ? buttonCancel_ : buttonClose_;
}

// The target is either one of the kFocus constants or a field number, both carried in the same
// int. The constants and the fields without a line edit are tested first, and the range check
// guards the array access for the rest. A target without a widget leaves the focus where it is.
void TFormPatientEditor::FocusTarget(int target)
{
    QWidget* widget = nullptr;
    if (target == kFocusOpen) {
        widget = buttonOpen_;
    } else if (target == kFocusClose) {
        widget = buttonClose_;
    } else if (target == kFocusBridgeID) {
        widget = editBridge_;
    } else if (target == pefDateOfBirth) {
        // The focus goes to the edit inside the picker, the same widget that the tab order uses.
        widget = date_->Edit();
    } else if (target == pefGender) {
        widget = gender_;
    } else if (target == pefNotes) {
        widget = notes_;
    } else if (target >= 0 && target < kPatientEditorFieldCount) {
        widget = edits_[static_cast<std::size_t>(target)];
    }
    if (widget) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void TFormPatientEditor::reject()
{
    // Escape answers the cancel button of the state: Cancel while editing,
    // Close otherwise.
    if (model_.IsEditing()) {
        // QDialog::reject is not called, so Escape during editing closes the window only if the
        // model asks for it through OnClose.
        model_.Cancel();
    } else {
        done(mrCancel);
    }
}

void TFormPatientEditor::closeEvent(QCloseEvent* event)
{
    if (model_.IsEditing()) {
        // Closing the window while editing cancels the edit first, so the
        // owner can release the record.
        model_.Cancel();
        // If the window is still shown and still editing after Cancel, the edit was not given up
        // and the window stays open. If Cancel has already closed it through OnClose, the event
        // goes on as usual.
        if (isVisible() && model_.IsEditing()) {
            event->ignore();
            return;
        }
    }
    // For a visible dialog Qt's handler calls reject, which finds no edit in progress here and
    // ends the dialog with mrCancel.
    QDialog::closeEvent(event);
}

int TFormPatientEditor::ShowModal()
{
    // Used only when Qt reports no primary screen, so that LoadPlacement still gets a usable size.
    QRect screen(0, 0, 1920, 1080);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        screen = s->availableGeometry();
    }
    TRQSizeInfo placement = model_.LoadPlacement(screen.width(), screen.height());
    // A stored size below the window's minimum is raised to it: 400 x 300 becomes 540 x 470.
    setGeometry(placement.Left, placement.Top, std::max(placement.Width, minimumWidth()),
                std::max(placement.Height, minimumHeight()));
    if (placement.Maximized) {
        // Set after the geometry, so that the window has a normal size to return to when it is
        // restored.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // A zero timer fires only once the event loop of exec runs, so the busy state ends when the
    // dialog is up. A direct call would end it before the window appears.
    QTimer::singleShot(0, this, [this] { owner_.DoBusyEnd(); });
    int result = exec();
    // Stored whatever the result, so a cancelled dialog keeps its new place and size as well.
    model_.SavePlacement(TRQSizeInfo(x(), y(), width(), height(), isMaximized()));
    // Callers see only mrOk, mrAbort or mrCancel; any other code from exec is turned into
    // mrCancel.
    return result == mrOk || result == mrAbort ? result : mrCancel;
}

void TFormPatientEditor::Abort() { model_.Abort(); }

TRQPatientEditorFormFactory PatientEditorWindowFactory()
{
    return [](TRQPatientEditor& owner) -> std::unique_ptr<IRQPatientEditorForm> {
        // The active window is looked up at each call of the factory, not when the factory is
        // handed out. The caller owns the new window through the unique_ptr and must release it
        // before the parent goes, since a Qt parent deletes its children too.
        return std::make_unique<TFormPatientEditor>(owner, QApplication::activeWindow());
    };
}
