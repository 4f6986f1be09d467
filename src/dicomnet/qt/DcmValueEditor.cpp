/*
 * Connects the widgets of a one-attribute editor to a model that decides the texts, which controls
 * are enabled and whether OK is allowed. User edits go to the model, and Refresh copies the
 * model's state back; the Filling flag keeps that copying from being taken for user input. The
 * widgets get their first values in showEvent, not in the constructor, and OK closes the dialog
 * only when the model accepts.
 */
#include "dicomnet/qt/DcmValueEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "dicomnet/DcmNetMessages.h"

TFormDcmValueEditor::TFormDcmValueEditor(TDcmValueEditorModel& model, QWidget* parent) : QDialog(parent), Model(model)
{
    setFixedSize(468, 152);
    auto label = [this](const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->move(x, y);
    };
    label("Tag", 8, 12);
    label("Value", 8, 42);
    label("VR", 128, 12);
    label("Name", 242, 12);
    EditTag = new QLineEdit(this);
    EditTag->setGeometry(48, 8, 70, 21);
    ComboBoxVR = new QComboBox(this);
    ComboBoxVR->setGeometry(152, 8, 80, 21);
    // Rows follow VRList because the row number is exchanged with the model in both directions, as
    // VRIndexChanged and VRIndex.
    for (const auto& vr : TDcmValueEditorModel::VRList())
        ComboBoxVR->addItem(QString::fromStdString(vr));
    EditName = new QLineEdit(this);
    EditName->setGeometry(280, 8, 180, 21);
    MemoValue = new QPlainTextEdit(this);
    MemoValue->setGeometry(48, 40, 412, 72);
    MemoValue->setLineWrapMode(QPlainTextEdit::NoWrap);
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setGeometry(292, 120, 80, 24);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(tr("Cancel"), this);
    ButtonCancel->setGeometry(380, 120, 80, 24);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditTag, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (Filling)
            return;
        Model.TagTextChanged(text.toStdString());
        // The model may change other fields in answer to a new tag, so all the widgets are
        // reloaded, not just this one.
        Refresh();
    });
    connect(ComboBoxVR, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (Filling)
            return;
        Model.VRIndexChanged(index);
        Refresh();
    });
    // Unlike the tag and VR handlers, this one passes the text on without reloading the widgets.
    connect(EditName, &QLineEdit::textEdited, this,
            [this](const QString& text) { Model.NameTextChanged(text.toStdString()); });
    connect(MemoValue, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike textEdited, textChanged is also emitted for setPlainText, so without this check
        // Refresh would send the model's own text back to it as a user edit.
        if (!Filling)
            Model.ValueTextChanged(MemoValue->toPlainText().toStdString());
    });
}

QWidget* TFormDcmValueEditor::ControlOf(TDcmValueEditorControl control) const
{
    switch (control) {
    case vecTag:
        return EditTag;
    case vecVR:
        return ComboBoxVR;
    case vecName:
        return EditName;
    case vecValue:
        return MemoValue;
    default:
        // Covers vecNone: callers take the null as a request to leave the focus alone.
        return nullptr;
    }
}

void TFormDcmValueEditor::Refresh()
{
    Filling = true;
    const auto& c = Model.Controls();
    setWindowTitle(QString::fromStdString(Model.GetCaption()));
    // Text is replaced only when it differs, because setText moves the cursor to the end and would
    // disturb someone typing in the middle of the tag.
    if (EditTag->text().toStdString() != c.TagText)
        EditTag->setText(QString::fromStdString(c.TagText));
    ComboBoxVR->setCurrentIndex(c.VRIndex);
    if (EditName->text().toStdString() != c.NameText)
        EditName->setText(QString::fromStdString(c.NameText));
    // The same check matters more here, since setPlainText also clears the undo history.
    if (MemoValue->toPlainText().toStdString() != c.ValueText)
        MemoValue->setPlainText(QString::fromStdString(c.ValueText));
    EditTag->setEnabled(c.TagEnabled);
    ComboBoxVR->setEnabled(c.VREnabled);
    EditName->setEnabled(c.NameEnabled);
    MemoValue->setEnabled(c.ValueEnabled);
    MemoValue->setReadOnly(c.ValueLocked);
    QPalette palette = MemoValue->palette();
    palette.setColor(QPalette::Base, c.ValueLocked ? QColor(240, 240, 240) : QColor(255, 255, 255));
    MemoValue->setPalette(palette);
    Filling = false;
}

void TFormDcmValueEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show comes before Refresh so that any state it sets in the model is what appears. It also
    // names the control to focus, which is skipped if disabled, as a disabled widget cannot take
    // the focus.
    const TDcmValueEditorControl focus = Model.Show();
    Refresh();
    if (QWidget* w = ControlOf(focus); w && w->isEnabled())
        w->setFocus();
}

void TFormDcmValueEditor::ButtonOKClick()
{
    std::string message;
    TDcmValueEditorControl focus = vecNone;
    // On refusal the dialog stays open with the entered values. The model may name a control to
    // correct; vecNone leaves the focus where it is.
    if (Model.Accept(message, focus)) {
        accept();
        return;
    }
    // A refusal can come without a text, in which case no message box appears.
    if (!message.empty())
        dcmnetmsg::Ask(message, mtWarning, ButtonBit(mbOK), mrOk);
    if (QWidget* w = ControlOf(focus); w && w->isEnabled())
        w->setFocus();
}

bool TFormDcmValueEditor::Execute() { return exec() == QDialog::Accepted; }

bool ExecuteDcmValueEditor(TDcmValueEditorModel& model, QWidget* parent)
{
    TFormDcmValueEditor form(model, parent);
    return form.Execute();
}
